// COlvexYoutubeConverter: download control. Engine events become queued signals; their slots
// and the task commands run on the GUI thread.
//
// Decisions kept here:
// - A row in a download state changes through engine events only while it is downloading or
//   queued (IsActiveDownload); a paused, stopped or failed row ignores late events of the
//   request being destroyed. Only the end of a download (code 4) also reaches a paused row.
// - The code-4 hand-over to the converter runs in convertHandOver, queued right after the
//   progress signal of the same event, so the tree and the conversion lists are only touched
//   on the GUI thread.
// - Start, Start all and Retry share one state switch (startRow).
// - "Queue" sends a task to the back of the queue: it is stopped (its slot goes to the next
//   waiting task) and queued again behind every waiting task.
// - Deleting a task, by any path, leaves nothing behind: no request, no queue entry, no
//   conversion run, no waiting conversion.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "links.h"
#include "mainwindow.h"
#include "platform/config.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "treewidget.h"
#include "wtreeitem.h"

namespace {

bool isOneOf(int state, std::initializer_list<int> states)
{
    for (int s : states)
        if (s == state) return true;
    return false;
}

}  // namespace

// ---- engine events (engine threads: signals only) ----

int COlvexYoutubeConverter::Download_RecvStateCallback(void* owner, const char* szKey, int code,
                                                       const void* payload)
{
    if (g_bExitApp || !owner) return 0;
    auto* self = static_cast<COlvexYoutubeConverter*>(owner);
    const QString key = QString::fromLocal8Bit(szKey ? szKey : "");
    const auto* p = static_cast<const tagStatePayload*>(payload);
    const double value = p ? p->dValue : 0.0;
    const QString text = p && p->szText && p->nTextLen > 0
                             ? QString::fromLocal8Bit(p->szText, p->nTextLen)
                             : QString();
    auto fail = [&](const QString& reason) {
        emit self->sendChangeState(key, reason, FAIL_DOWNLOAD);
    };
    switch (code) {
        case DOWNLOAD_STATE_NONE:
            // Final: an unsupported site, or an information-only task without thumbnail.
            fail(tr("NONE"));
            break;
        case DOWNLOAD_STATE_PARSE_FAIL:
            emit self->sendChangeState(key, tr("Failed"), FAIL_PARSE);
            break;
        case DOWNLOAD_STATE_DOWNLOAD_START:
        case DOWNLOAD_STATE_RESTART:
            emit self->sglUpdateItemStart(key);
            break;
        case DOWNLOAD_STATE_DOWNLOAD_SUCCESS:
            emit self->sglUpdateDownloadUI(key, DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 100.0);
            emit self->sglConvertHandOver(key);
            break;
        case DOWNLOAD_STATE_PROGRESS:
            if (!g_bAddDownUrl) emit self->sglUpdateDownloadUI(key, DOWNLOAD_STATE_PROGRESS, value);
            break;
        case DOWNLOAD_STATE_SPEED:
            if (static_cast<long long>(value) > 0) emit self->sglUpdateSpeed(key, value);
            break;
        case DOWNLOAD_STATE_DOWNLOAD_FAIL:
            fail(text.isEmpty() ? tr("Failed") : text);
            break;
        case DOWNLOAD_STATE_TITLE:
            emit self->sglUpdateInfo(key);
            break;
        case DOWNLOAD_STATE_THUMBNAIL_SUCCESS:
            if (self->m_pDown && self->m_pDown->getDownLoadNow(key) == DM_LATER)
                emit self->sglUpdateDownloadUI(key, kThumbnailEndsTask, 100.0);
            emit self->sglUpdateImgMap(key);
            break;
        case DOWNLOAD_STATE_THUMBNAIL_FAIL:
            // Final for an information-only task: it has nothing more to produce.
            if (self->m_pDown && self->m_pDown->getDownLoadNow(key) == DM_LATER)
                fail("thumbnail fail");
            break;
        case DOWNLOAD_STATE_FILE_SIZE:
            emit self->sglUpdateVideoSize(key, value);
            break;
        case DOWNLOAD_STATE_RESUME_UNSUPPORTED:
            fail(tr("Does not support the resumable transmission(downloading)"));
            break;
        case DOWNLOAD_STATE_DISK_FULL:
            fail(tr("Not enough disk space"));
            break;
        case DOWNLOAD_STATE_UNUSED:
            fail(tr("Do not use"));
            break;
        default:
            break;
    }
    return 0;
}

CWTreeItem* COlvexYoutubeConverter::getTreeItem(const QString& key) const
{
    return m_taskWidget->findItem(key);
}

// ---- adding tasks ----

void COlvexYoutubeConverter::DownloadVideoFile(QStringList HttpList, Profile_Desc desc,
                                               QString strSavePath, QString strPerfile,
                                               int nDownLoadNow, bool bOrgFormat)
{
    Q_UNUSED(strPerfile);
    AssertGuiThread("DownloadVideoFile");
    // A folder that is empty once its trailing separators are gone ("/" or nothing) names no
    // output folder; the task manager would keep such a task waiting for ever.
    QString folder = strSavePath.trimmed();
    while (folder.endsWith('/')) folder.chop(1);
    if (folder.isEmpty()) {
        CMessageBox box(g_strTitle, tr("Please choose a folder to save the videos in."), false,
                        CMessageBox::IconError, CMessageBox::ButtonsOk, false, this);
        box.show();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    g_bAddDownUrl = true;
    for (const QString& raw : HttpList) {
        const QString address = raw.trimmed();
        if (address.isEmpty()) continue;
        const QString key = CDown::GetURLToMD5(address);
        m_scratch = CDownloadInfo();
        m_scratch.dtDate = now;
        m_scratch.strMD5 = key;
        m_scratch.strDownUrl = address;
        m_scratch.strSavePath = strSavePath;
        m_scratch.strPerfileName = bOrgFormat ? QString("flv") : desc.fileTypeExt;
        m_scratch.bOrgFormat = bOrgFormat;
        if (isHaveDownloaded(key)) {
            g_bDelFile = false;
            CMessageBox box(tr("Duplicated task detected"),
                            address + tr(" is already in the list,do you want to redownload?"),
                            true, CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, true,
                            this);
            if (box.show() != CMessageBox::IDYES || !DeleteVideo(key)) continue;
        }
        CWTreeItem* row = m_taskWidget->addTaskItemDown(&m_scratch, m_scratch.strPerfileName, 1,
                                                        TS_QUEUED, 0, nDownLoadNow);
        Profile_Desc copy = desc;
        m_pDown->DoDownVideo(address, strSavePath, &copy, nDownLoadNow, bOrgFormat);
        if (!m_pDown->getXMLInfo(key)) {
            m_taskWidget->setItemState(row, TS_FAILED, true);
            m_taskWidget->setStateReason(row, tr("The task could not be created."));
        }
    }
    m_pDown->SaveHistorySoon();
    m_taskWidget->setTreeViewStype(false, false);
    ShowTask2();
    g_bAddDownUrl = false;
}

bool COlvexYoutubeConverter::isHaveDownloaded(const QString& key)
{
    return libraryHasKey(key) || getTreeItem(key) != nullptr;
}

bool COlvexYoutubeConverter::DeleteVideo(const QString& key)
{
    if (libraryHasKey(key)) {
        // The item leaves the library with its record: the task starts again in the list.
        removeLibraryTask(key, false);
        m_libWidget->removeSourceRow(m_libWidget->sourceRowOfKey(key));
        m_libWidget->updadeShow();
        return true;
    }
    if (CWTreeItem* row = getTreeItem(key)) {
        removeTaskEverywhere(row, NextWaiting::Starts);
        return true;
    }
    return false;
}

// ---- event slots (GUI thread) ----

void COlvexYoutubeConverter::updateDownloadPercent(QString key, int state, double value)
{
    AssertGuiThread("updateDownloadPercent");
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    const int rowState = row->getItemState();
    const bool finished = state == DOWNLOAD_STATE_DOWNLOAD_SUCCESS &&
                          isOneOf(rowState, {TS_DOWNLOADING, TS_QUEUED, TS_PAUSED, TS_STOPPED});
    if (!IsActiveDownload(rowState) && !finished) return;
    probeDuration(row);
    m_taskWidget->setProgress(row, static_cast<int>(value * 100.0), true);
    m_taskWidget->setItemState(row, state == kThumbnailEndsTask ? TS_FINISHED : TS_DOWNLOADING,
                               false);
}

void COlvexYoutubeConverter::updateImgMapUI(QString key)
{
    AssertGuiThread("updateImgMapUI");
    CWTreeItem* row = getTreeItem(key);
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    if (!row || !record) return;
    const QString path = m_pDown->getImagePath(record);
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    m_taskWidget->setVideoImage(row, path);
}

void COlvexYoutubeConverter::updateSpeedUi(QString key, double speed)
{
    AssertGuiThread("updateSpeedUi");
    CWTreeItem* row = getTreeItem(key);
    if (!row || !IsActiveDownload(row->getItemState())) return;
    m_taskWidget->setSpeed(row, speed);
}

void COlvexYoutubeConverter::updateVideoSizeUi(QString key, double size)
{
    AssertGuiThread("updateVideoSizeUi");
    if (CWTreeItem* row = getTreeItem(key))
        m_taskWidget->setItemVideoSize(row, static_cast<long long>(size));
}

void COlvexYoutubeConverter::ChangeItemState(QString key, QString text, int state)
{
    AssertGuiThread("ChangeItemState");
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    if (state == FAIL_PARSE || state == FAIL_DOWNLOAD) {
        if (!IsActiveDownload(row->getItemState())) return;
        m_taskWidget->setItemState(row, TS_FAILED, true);
        m_taskWidget->setStateReason(row, text);
        if (m_taskWidget->currentItem() == row) applyRowRule(row);
        return;
    }
    m_taskWidget->setItemState(row, TS_PAUSED, true);
    if (queuedTaskList.removeAll(key) > 0) {
        m_taskWidget->setItemState(row, TS_QUEUED, false);
        m_pDown->ReDownLoad(row->getDownUrl(), key);
    }
}

void COlvexYoutubeConverter::updateItemStartUi(QString key)
{
    AssertGuiThread("updateItemStartUi");
    CWTreeItem* row = getTreeItem(key);
    if (!row || !IsActiveDownload(row->getItemState())) return;
    m_taskWidget->setItemState(row, TS_DOWNLOADING, false);
    row->setVideoTime(false);  // a new run probes its file once
    if (CXMLInfo* record = m_pDown->getXMLInfo(key)) row->setFileName(m_pDown->getFileName(record));
    if (m_taskWidget->currentItem() == row) applyRowRule(row);
}

void COlvexYoutubeConverter::convertHandOver(QString key)
{
    AssertGuiThread("convertHandOver");
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    // The complete file's picture size, for a later conversion's choice to download again.
    const QString file = m_pDown->getFileName(m_pDown->getXMLInfo(key));
    if (!file.isEmpty()) probeFile(key, file, false);
    if (row->getOrgFormat()) {
        // The copy in the output folder is the product: without it the task failed.
        const QString copy = m_pDown->getSaveAsFileName(key);
        if (copy.isEmpty() || !QFileInfo(copy).isFile()) {
            m_taskWidget->setItemState(row, TS_FAILED, true);
            m_taskWidget->setStateReason(row,
                                         tr("The copy in the output folder could not be made."));
            return;
        }
        emit sglUpdateItemCovertUI(key, CONVERT_NOTHING_TO_DO, -1);
        return;
    }
    tagConvertInfo info;
    if (!m_pDown->getConvertInfo(key, &info)) return;
    int fileId = -1;
    int workId = -1;
    m_pConvert->ConvertVideo(&info, fileId, workId);
    if (fileId >= 0 && workId >= 0) {
        m_convertFailed.removeAll(key);
        g_convetList.append({key, fileId, workId});
    }
    // A start refused with -6 keeps its planned output too: the start from the waiting list
    // writes there.
    if (workId >= 0 || workId == -MDES_ERR_OVER_MAX_RUN)
        m_pDown->ReNameSaveAsFileName(key, info.strDstFile, info.desc.fileTypeExt);
    emit sglUpdateItemCovertUI(key, fileId, workId);
}

// ---- commands ----

void COlvexYoutubeConverter::restartDownload(CWTreeItem* row)
{
    // The row shows "Queued" before the task manager is called, so a refusal it reports
    // (queued to this thread) ends the row as failed, not as queued.
    const QString key = row->getMD5();
    queuedTaskList.removeAll(key);
    row->setVideoTime(false);
    m_taskWidget->setItemState(row, TS_QUEUED, false);
    m_pDown->ReDownLoad(row->getDownUrl(), key);
}

void COlvexYoutubeConverter::startRow(CWTreeItem* row, StartCommand command)
{
    switch (row->getItemState()) {
        case TS_INITIAL:
        case TS_PAUSED:
        case TS_STOPPED:
        case TS_FAILED:
            if (command == StartCommand::Start) m_taskWidget->setProgress(row, 0, true);
            restartDownload(row);
            break;
        case TS_DOWNLOADING:
            // Start leaves a running download alone; Start all and Retry show it queued.
            if (command != StartCommand::Start) m_taskWidget->setItemState(row, TS_QUEUED, false);
            break;
        case TS_QUEUED:
            m_taskWidget->setItemState(row, TS_QUEUED, false);
            if (command == StartCommand::Start) m_taskWidget->setProgress(row, 0, true);
            break;
        case TS_CONVERT_WAITING:
        case TS_CONVERT_FAILED:
        case TS_CONVERT_INTERRUPTED:
            emit sglReStartConverter(row);
            break;
        case TS_CONVERT_PAUSED:
            if (row->GetWorkID() >= 0) {
                m_pConvert->Resume(row->GetWorkID());
                m_taskWidget->setItemState(row, TS_CONVERTING, false);
            } else {
                emit sglReStartConverter(row);
            }
            break;
        default:  // converting, finished: nothing to start
            break;
    }
    m_btnStart->setEnabled(false);
    m_btnPause->setEnabled(true);
}

void COlvexYoutubeConverter::TaskItemStart(CWTreeItem* row)
{
    if (row) startRow(row, StartCommand::Start);
}

void COlvexYoutubeConverter::DownloadItemStartAll()
{
    for (int i = 0; i < m_taskWidget->count(); ++i)
        startRow(m_taskWidget->item(i), StartCommand::StartAll);
}

void COlvexYoutubeConverter::DownloadItemRetry()
{
    if (CWTreeItem* row = m_taskWidget->currentItem()) startRow(row, StartCommand::Retry);
}

void COlvexYoutubeConverter::TaskItemPause(CWTreeItem* row)
{
    if (!row) return;
    const int state = row->getItemState();
    if (state == TS_CONVERTING || state == TS_CONVERT_WAITING) {
        if (row->GetWorkID() >= 0) m_pConvert->Pause(row->GetWorkID());
        if (state == TS_CONVERT_WAITING) waitConvertList.removeAll(row->getMD5());
        m_taskWidget->setItemState(row, TS_CONVERT_PAUSED, true);
    } else if (IsActiveDownload(state)) {
        m_pDown->Stop(row->getMD5(), false);
        m_taskWidget->setItemState(row, TS_PAUSED, true);
    }
    m_btnStart->setEnabled(true);
    m_btnPause->setEnabled(false);
}

void COlvexYoutubeConverter::DownloadItemPauseAll()
{
    for (int i = 0; i < m_taskWidget->count(); ++i) {
        CWTreeItem* row = m_taskWidget->item(i);
        const int state = row->getItemState();
        const QString key = row->getMD5();
        if (isOneOf(state, {TS_CONVERTING, TS_CONVERT_WAITING, TS_CONVERT_PAUSED})) {
            if (g_bExitApp) {
                if (state != TS_CONVERT_WAITING && row->GetWorkID() >= 0)
                    m_pConvert->Skip(row->GetWorkID());
                m_taskWidget->setItemState(row, TS_CONVERT_INTERRUPTED, true);
            } else if (state != TS_CONVERT_PAUSED) {
                if (state == TS_CONVERTING && row->GetWorkID() >= 0)
                    m_pConvert->Pause(row->GetWorkID());
                m_taskWidget->setItemState(row, TS_CONVERT_PAUSED, true);
            }
            if (state == TS_CONVERT_WAITING) waitConvertList.removeAll(key);
        } else if (IsActiveDownload(state)) {
            // The row shows what the task now is: paused, whether or not the window closes.
            m_pDown->StopAll(key, g_bExitApp);
            m_taskWidget->setItemState(row, TS_PAUSED, true);
        }
        m_btnStart->setEnabled(true);
        m_btnPause->setEnabled(false);
    }
}

void COlvexYoutubeConverter::removeTaskEverywhere(CWTreeItem* row, NextWaiting next)
{
    const QString key = row->getMD5();
    const int state = row->getItemState();
    // Stopping also takes the key out of the waiting list, whatever the row shows.
    if (next == NextWaiting::Starts)
        m_pDown->Stop(key, false);
    else
        m_pDown->StopAll(key, false);
    if (isOneOf(state, {TS_CONVERTING, TS_CONVERT_WAITING, TS_CONVERT_PAUSED}) &&
        row->GetWorkID() >= 0)
        m_pConvert->Skip(row->GetWorkID());
    waitConvertList.removeAll(key);
    queuedTaskList.removeAll(key);
    for (int i = g_convetList.size() - 1; i >= 0; --i)
        if (g_convetList[i].strKey == key) g_convetList.removeAt(i);
    m_pDown->remove(key, true);
    m_taskWidget->DeleteTaskItem(&row);
}

void COlvexYoutubeConverter::applyListStyle()
{
    if (m_taskWidget->count() < 7) {
        m_taskWidget->setTreeViewStype(false, false);
        m_bLongList = false;
    } else if (!m_bLongList) {
        m_taskWidget->setTreeViewStype(true, true);
        m_bLongList = true;
    }
}

void COlvexYoutubeConverter::DownloadItemDelete(CWTreeItem* row)
{
    if (!row) return;
    if (g_Config->getCheckShow() == 1) {
        // The question runs an event loop, in which the row may go (a conversion that ends
        // moves its task into the library): the row is found again by its key afterwards.
        const QString key = row->getMD5();
        CMessageBox box(
            g_strTitle, tr("Are you sure you want to remove the selected task from the list?"),
            true, CMessageBox::IconInformation, CMessageBox::ButtonsNoYesDontShow, true, this);
        if (box.show() != CMessageBox::IDYES) return;
        row = getTreeItem(key);
        if (!row) return;
    }
    const int index = m_taskWidget->indexOf(row);
    removeTaskEverywhere(row, NextWaiting::Starts);
    m_pDown->SaveHistorySoon();
    applyListStyle();
    if (m_taskWidget->count() == 0) {
        ShowTask2();
    } else if (CWTreeItem* next = m_taskWidget->item(index)) {
        m_taskWidget->setCurrentItem(next);
        applyRowRule(next);
        setMoveupMovedownState(next);
    }
}

void COlvexYoutubeConverter::btnTaskDelete()
{
    // Keys, not rows: a row may go while the question is open (see DownloadItemDelete).
    QStringList keys;
    for (CWTreeItem* row : m_taskWidget->selectedItems()) keys << row->getMD5();
    if (keys.isEmpty()) return;
    CMessageBox box(g_strTitle, tr("Do you want to delete the selected item(s)?"), false,
                    CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, false, this);
    if (box.show() != CMessageBox::IDYES) return;
    for (const QString& key : keys)
        if (CWTreeItem* row = getTreeItem(key)) removeTaskEverywhere(row, NextWaiting::Starts);
    m_pDown->SaveHistorySoon();
    applyListStyle();
    if (m_taskWidget->count() == 0) ShowTask2();
}

void COlvexYoutubeConverter::downloadItemDeleteAll()
{
    CMessageBox box(g_strTitle, tr(" you sure you want to empty the task list ?"), false,
                    CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, false, this);
    if (box.show() == CMessageBox::IDYES) {
        g_bAddDownUrl = true;
        while (m_taskWidget->count() > 0)
            removeTaskEverywhere(m_taskWidget->item(0), NextWaiting::StaysWaiting);
        m_pDown->SaveHistorySoon();
        m_taskWidget->setTreeViewStype(false, false);
        m_bLongList = false;
    }
    ShowTask2();
    g_bAddDownUrl = false;
}

void COlvexYoutubeConverter::downloadItemStart()
{
    TaskItemStart(m_taskWidget->currentItem());
}

void COlvexYoutubeConverter::downloadItemPause()
{
    TaskItemPause(m_taskWidget->currentItem());
}

void COlvexYoutubeConverter::DownloadItemDelete()
{
    DownloadItemDelete(m_taskWidget->currentItem());
}

void COlvexYoutubeConverter::btnTaskStart()
{
    for (CWTreeItem* row : m_taskWidget->selectedItems()) TaskItemStart(row);
}

void COlvexYoutubeConverter::btnTaskPause()
{
    for (CWTreeItem* row : m_taskWidget->selectedItems()) TaskItemPause(row);
}

void COlvexYoutubeConverter::downloadItemQueue()
{
    CWTreeItem* row = m_taskWidget->currentItem();
    if (!row) return;
    const QString key = row->getMD5();
    m_pDown->Stop(key, false);
    action("actQueue")->setEnabled(false);
    if (!IsActiveDownload(row->getItemState())) return;
    restartDownload(row);
}

namespace {

// Moves the current row, whole, by delta places; the task manager's order is not changed.
void moveRow(CTaskWidget* tasks, int delta)
{
    CWTreeItem* row = tasks->currentItem();
    if (!row) return;
    tasks->tree()->setSortingEnabled(false);
    const int index = tasks->indexOf(row);
    const int target = index + delta;
    if (target >= 0 && target < tasks->count()) {
        tasks->moveRow(row, target);
        tasks->setSelectItem(target);
    } else {
        tasks->setSelectItem(index);
    }
}

}  // namespace

void COlvexYoutubeConverter::downloadItemMoveUp()
{
    moveRow(m_taskWidget, -1);
}

void COlvexYoutubeConverter::downloadItemMoveDown()
{
    moveRow(m_taskWidget, +1);
}

void COlvexYoutubeConverter::downloadItemOpenUrl()
{
    if (CWTreeItem* row = m_taskWidget->currentItem()) OpenWebPage(row->getDownUrl());
}

void COlvexYoutubeConverter::TaskItemClick(bool rightButton, QPoint pos)
{
    auto* row = static_cast<CWTreeItem*>(m_taskWidget->tree()->itemAt(pos));
    if (!row) return;
    // Current only: the same press reaches the tree, which selects (a Ctrl+click toggles the
    // row there once; selecting here as well toggled it back).
    m_taskWidget->tree()->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    applyRowRule(row);
    setMoveupMovedownState(row);
    if (rightButton && m_taskWidget->menuPop()) m_taskWidget->menuPop()->popup(QCursor::pos());
}

void COlvexYoutubeConverter::TaskItemDoubleClick(QPoint)
{
    CWTreeItem* row = m_taskWidget->currentItem();
    if (!row) return;
    const int state = row->getItemState();
    if (isOneOf(state, {TS_PAUSED, TS_STOPPED, TS_FAILED, TS_CONVERT_PAUSED, TS_CONVERT_FAILED,
                        TS_CONVERT_INTERRUPTED})) {
        TaskItemStart(row);
        setTaskButtons(false, true, true);
    } else if (isOneOf(state, {TS_DOWNLOADING, TS_QUEUED, TS_CONVERTING, TS_CONVERT_WAITING})) {
        TaskItemPause(row);
        setTaskButtons(true, false, true);
    }
}
