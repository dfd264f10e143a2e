// COlvexYoutubeConverter: the task list's round trip through the history: the rows rebuilt from
// the task records at start, a row's record read when its title arrives, and the rows' states
// written back at close.
//
// Decisions kept here:
// - Nothing runs at start: a task stored as downloading or queued shows as not started.
// - A finished task of mode "now" is a library item; every other record is a task row, the
//   newest on top.
// - A history that could not be read, or was damaged, is told once after the window shows:
//   what was read, and where the damaged file was kept. The task manager never writes over a
//   file it could not read or keep aside.
// - A failed write of the history is told once ("the task list could not be saved: REASON");
//   after a write succeeds again, the next failure is told again. The close path asks whether
//   to quit when its final save fails.
#include <vector>

#include <QTimer>

#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "mainwindow.h"
#include "platform/config.h"
#include "skin/messagebox.h"
#include "taskwidget.h"
#include "wtreeitem.h"

QString COlvexYoutubeConverter::HistorySaveFailedText(const QString& reason)
{
    return tr("the task list could not be saved: %1").arg(reason);
}

void COlvexYoutubeConverter::historySaved(bool ok, QString reason)
{
    AssertGuiThread("historySaved");
    if (ok) {
        m_bHistoryFailureTold = false;
        return;
    }
    // The close path tells its own failure, with the choice to stay.
    if (m_bHistoryFailureTold || g_bExitApp) return;
    m_bHistoryFailureTold = true;
    CMessageBox box(g_strTitle, HistorySaveFailedText(reason), false, CMessageBox::IconError,
                    CMessageBox::ButtonsOk, false, this);
    box.show();
}

namespace {

// What the user is told about the history read at start; empty when it read as it should.
QString LoadReportText(const CXMLHistory::LoadReport& report)
{
    using R = CXMLHistory::LoadReport;
    if (report.outcome == R::Unreadable)
        return COlvexYoutubeConverter::tr(
                   "The task list could not be read (%1). It is left as it is and will not be "
                   "saved over.")
            .arg(report.reason);
    if (report.outcome != R::Damaged) return QString();
    QString text = COlvexYoutubeConverter::tr(
                       "The task list was damaged (%1). %2 tasks were read, %3 could not be read.")
                       .arg(report.reason)
                       .arg(report.records)
                       .arg(report.lost);
    if (report.keptAs.isEmpty())
        return text +
               COlvexYoutubeConverter::tr(
                   " The damaged file could not be kept aside, so it will not be saved over.");
    return text +
           COlvexYoutubeConverter::tr(" The damaged file was kept as %1.").arg(report.keptAs);
}

}  // namespace

void COlvexYoutubeConverter::LoadVideoInfo()
{
    CXMLHistory::LoadReport report;
    m_pDown->LoadFromFile(g_Config->GetXMLFile(), &report);
    const QString told = LoadReportText(report);
    if (!told.isEmpty()) {
        // After the window shows: the box needs its parent on screen, and the start goes on.
        QTimer::singleShot(0, this, [this, told] {
            CMessageBox box(g_strTitle, told, false, CMessageBox::IconWarning,
                            CMessageBox::ButtonsOk, false, this);
            box.show();
        });
    }
    const int count = m_pDown->count();
    struct Row {
        CDownloadInfo info;
        int state;
        int progress;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    QList<CDownloadInfo> library;  // newest first
    for (int i = 0; i < count; ++i) {
        CXMLInfo* record = m_pDown->item(i);
        int state = m_pDown->getState(record);
        // Nothing runs at start: a task stored as downloading or queued (the program ended
        // without its close path) shows as not started, so Start works on it.
        if (IsActiveDownload(state)) state = TS_INITIAL;
        m_scratch = CDownloadInfo();
        m_scratch.dtDate = m_pDown->getDownLoadDate(record);
        m_scratch.strDownUrl = m_pDown->getOrgWebSite(record);
        m_scratch.llSize = m_pDown->getVideoSize(record);
        m_scratch.strTitle = m_pDown->getTitle(record);
        m_scratch.strMD5 = m_pDown->getMD5(record);
        m_scratch.strFileName = m_pDown->getSaveAsFileName(record);
        m_scratch.llDuration = m_pDown->getDuration(record);
        m_scratch.strSavePath = m_pDown->getSaveAsPath(record);
        m_scratch.strPerfileName =
            state == TS_FINISHED ? m_pDown->getSaveAsExt(record) : m_pDown->getProFileExt(record);
        m_scratch.strImgPath = m_pDown->getImagePath(record);
        m_scratch.nFileId = -1;
        m_scratch.bOrgFormat = m_pDown->getOrgFormat(record);
        if (state == TS_FINISHED && m_pDown->getDownLoadNow(record) == DM_NOW) {
            library.prepend(m_scratch);
            continue;
        }
        rows.push_back({m_scratch, state, m_pDown->getProgress(record)});
    }
    // Each record goes on top of the ones before it, so the newest is first. The rows are
    // appended newest first, which gives that order without moving every row at each insert.
    m_taskWidget->setUpdatesEnabled(false);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CWTreeItem* row = m_taskWidget->insertTaskItemDown(
            &it->info, it->info.strPerfileName, 1, m_taskWidget->count(),
            static_cast<TStateInfo>(it->state), it->progress);
        row->setisDownload(DM_RESTORED);
        m_taskWidget->setProgress(row, it->progress, it->state != TS_CONVERT_INTERRUPTED);
    }
    m_taskWidget->setUpdatesEnabled(true);
    // As if each finished task had been added on top of the ones before it, in one go.
    m_libWidget->addLibraryItems(library);
    if (m_taskWidget->count() > 0) m_taskWidget->setCurrentItem(m_taskWidget->item(0));
    if (count > 0)
        ShowTask();
    else
        setAllBtnState(false);
    m_taskWidget->setTreeViewStype(false, false);
}

void COlvexYoutubeConverter::saveDownloadItemState()
{
    for (int i = 0; i < m_taskWidget->count(); ++i) {
        CWTreeItem* row = m_taskWidget->item(i);
        CXMLInfo* record = m_pDown->getXMLInfo(row->getMD5());
        if (!record) continue;
        int progress = m_taskWidget->progressOf(row);
        int state = row->getItemState();
        switch (state) {
            case TS_INITIAL:
            case TS_QUEUED:
            case TS_PAUSED:
                state = TS_PAUSED;
                break;
            case TS_CONVERT_WAITING:
                state = TS_CONVERT_INTERRUPTED;
                break;
            case TS_FINISHED:
                progress = 10000;
                break;
            default:
                break;
        }
        m_pDown->setState(record, state);
        m_pDown->setProgress(row->getMD5(), progress);
    }
}
void COlvexYoutubeConverter::UpdateVideoInfo(QString key)
{
    AssertGuiThread("UpdateVideoInfo");
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    if (!record) return;
    m_scratch = CDownloadInfo();
    m_scratch.dtDate = m_pDown->getDownLoadDate(record);
    m_scratch.strDownUrl = m_pDown->getOrgWebSite(record);
    m_scratch.llSize = m_pDown->getVideoSize(record);
    m_scratch.strTitle = m_pDown->getTitle(record);
    m_scratch.strMD5 = key;
    m_scratch.strFileName = m_pDown->getFileName(record);
    m_scratch.llDuration = m_pDown->getDuration(record);
    m_scratch.strSavePath = m_pDown->getSaveAsPath(record);
    m_scratch.strPerfileName = m_pDown->getProFileExt(record);
    m_scratch.strPlanSource = m_pDown->getPlanSource(record);
    m_scratch.nFileId = -1;
    updateDownListInfo(&m_scratch);
}

void COlvexYoutubeConverter::updateDownListInfo(CDownloadInfo* info)
{
    if (CWTreeItem* row = getTreeItem(info->strMD5)) m_taskWidget->updateItemInfo(row, info);
}

void COlvexYoutubeConverter::CopyItem(CDownloadInfo* info, CWTreeItem* row)
{
    info->dtDate = row->getDownloadDate();
    info->strMD5 = row->getMD5();
    info->strTitle = row->getFileTitle();
    info->strDownUrl = row->getDownUrl();
    info->strFileName = row->getFileName();
    info->strSavePath = row->getSavePath();
    info->strImgPath = row->getImgPath();
    info->llSize = row->getFileSize();
    info->llDuration = row->getFileDuration();
    info->strPerfileName = row->getPerfileName();
    info->nFileId = row->getFileId();
    info->nWorkId = row->GetWorkID();
    info->bOrgFormat = row->getOrgFormat();
}
