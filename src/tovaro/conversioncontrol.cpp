// COlvexYoutubeConverter: conversion control. Conversions start here (and in download control's
// hand-over, which reports here), wait here when the media engine runs its maximum, show their
// progress in the task rows and move their task into the library when they finish.
//
// Decisions kept here:
// - g_convetList, waitConvertList and m_convertFailed are touched on the GUI thread only: the
//   converter's reports reach it as queued signals, and download control starts its
//   conversions on the GUI thread too (convertHandOver). No lock is needed.
// - Every start of a conversion, whatever its path, writes to the name the task manager chooses
//   for the task (CDown::getFreeOutputName): in the task's own folder, never its source, never
//   another task's output, never an existing file the task did not write. Nothing is deleted
//   before a conversion; the engine puts the output in place only when the run succeeds.
// - A start refused with -6 stores that name as the task's output, so the start from the waiting
//   list writes there.
// - Any refusal other than -6 (a negative media id, export setting or work id) is a failure:
//   state 8, and an error box when a user's command or a finished download started it. A start
//   from the waiting list shows no box: the row says "Convert file error".
// - Every run that ends (finished, failed or abandoned) lets the next waiting task start.
// - A run's failure that arrives before download control's start report of the same task marks
//   only that task, so its start report does not turn the row back to "Converting".
#include <QAction>
#include <QFileInfo>

#include "formats/profile.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "mainwindow.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "wtreeitem.h"

namespace {

constexpr int kRefusedBusy = -MDES_ERR_OVER_MAX_RUN;  // four runs active: wait, no error

QString LoadFailedText(const QString& file, int code)
{
    return "load  ''" + file + " '' file failed! " + QString(" %1 ").arg(code);
}

QString CannotConvertText(const QString& file, const QString& ext)
{
    return file + " can not conver " + ext;
}

QString ConvertFailedText(const QString& file, const QString& ext)
{
    return "Convert ''" + file + "'' to " + ext + " failed ";
}

}  // namespace

// ---- the converter's reports (engine threads: signals only) ----

int COlvexYoutubeConverter::CallBackCoverter(tagTMdesProgInfo* info, void* user)
{
    if (!info || !user || g_bExitApp) return 0;
    // While tasks are being added (the duplicate question may be open) progress is dropped,
    // but never a run's last report: without it the row would stay "Converting" and the
    // waiting conversions would not start.
    if (g_bAddDownUrl && !MdesRunEnded(*info)) return 0;
    auto* self = static_cast<COlvexYoutubeConverter*>(user);
    emit self->sglUpdateConvertUI(info->nMediaID, info->nWorkID, info->nProgress,
                                  static_cast<long>(static_cast<int32_t>(info->llTimeLeft)),
                                  static_cast<long>(static_cast<int32_t>(info->llTimeUsed)));
    return 0;
}

void COlvexYoutubeConverter::updateConvertUIFunc(int iID, int iWorkID, int iPrent, long llTimeLeft,
                                                 long llTimeUsed)
{
    AssertGuiThread("updateConvertUIFunc");
    const bool ended = llTimeLeft < 0 || (iPrent == 10000 && llTimeLeft == 0);
    for (const CConvertEntry& entry : g_convetList) {
        if (entry.nFileId == iID && entry.nWorkId == iWorkID) {
            updateConvertPercent(entry.strKey, iWorkID, iPrent, llTimeLeft, llTimeUsed);
            return;
        }
    }
    // A run whose task is gone (deleted while converting) still frees its slot.
    if (ended) AutoConvert();
}

void COlvexYoutubeConverter::updateConvertPercent(QString szTaskID, int iWorkID, int iPrent,
                                                  long llTimeLeft, long)
{
    AssertGuiThread("updateConvertPercent");
    CWTreeItem* row = getTreeItem(szTaskID);
    if (!row) return;
    const bool ended = llTimeLeft < 0 || iPrent == 10000;
    if (ended) {
        // The run is over: its entry and its media go (the row may not know them yet when
        // download control's start report is still on its way).
        for (int i = 0; i < g_convetList.size(); ++i) {
            if (g_convetList[i].strKey == szTaskID && g_convetList[i].nWorkId == iWorkID) {
                m_pConvert->RemoveMedia(g_convetList[i].nFileId);
                g_convetList.removeAt(i);
                break;
            }
        }
    }
    if (llTimeLeft < 0) {
        if (!m_convertFailed.contains(szTaskID)) m_convertFailed.append(szTaskID);
        row->setFileId(-1);
        row->SetWorkID(-1);
        m_taskWidget->setItemState(row, TS_CONVERT_FAILED, true);
        m_taskWidget->setProgress(row, iPrent, false);
        if (m_taskWidget->currentItem() == row) {
            m_btnStart->setEnabled(true);
            m_btnPause->setEnabled(false);
            action("actPause")->setEnabled(false);
        }
        AutoConvert();
        return;
    }
    if (iPrent == 10000) {
        finishConvertedTask(row, true);
        AutoConvert();
        return;
    }
    if (row->getItemState() != TS_CONVERTING) return;  // paused: a late report changes nothing
    m_taskWidget->setProgress(row, iPrent, false);
    m_taskWidget->setItemState(row, TS_CONVERTING, false);
}

// ---- download control's start report ----

void COlvexYoutubeConverter::callBackCovertProcess(const char* key, int fileId, int workId)
{
    emit sglUpdateItemCovertUI(QString::fromLocal8Bit(key ? key : ""), fileId, workId);
}

void COlvexYoutubeConverter::updateItemCovertPercent(QString key, int nFileID, int iWorkId)
{
    AssertGuiThread("updateItemCovertPercent");
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    if (nFileID == CONVERT_NOTHING_TO_DO) {
        finishConvertedTask(row, false);
        return;
    }
    const QString source = m_pDown->getFileName(m_pDown->getXMLInfo(key));
    long long size = 0;
    if (nFileID >= 0) {
        m_pConvert->getMediaEncodedSize(nFileID, &size);
        m_pDown->setVideoSize(key, size);
    }
    if (iWorkId == kRefusedBusy) {
        if (nFileID >= 0) m_pConvert->RemoveMedia(nFileID);
        queueConversion(key);
        SaveWorkID(key, -1, -1, TS_CONVERT_WAITING, size);
        return;
    }
    if (nFileID < 0 || iWorkId < 0) {
        if (nFileID >= 0) m_pConvert->RemoveMedia(nFileID);
        SaveWorkID(key, -1, -1, TS_CONVERT_FAILED, size);
        Profile_Desc profile;
        m_pDown->getProfileDesc(m_pDown->getXMLInfo(key), &profile);
        showConvertBox(nFileID < 0 ? LoadFailedText(source, nFileID)
                                   : ConvertFailedText(source, profile.fileTypeExt));
        return;
    }
    if (m_convertFailed.removeAll(key) > 0) return;  // the run already reported its failure
    SaveWorkID(key, nFileID, iWorkId, TS_CONVERTING, size);
    if (m_taskWidget->currentItem() == row) applyRowRule(row);  // the page shown stays as it is
}

// ---- starts ----

void COlvexYoutubeConverter::SaveWorkID(const QString& key, int fileId, int workId,
                                        TStateInfo state, long long size)
{
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    row->setFileId(fileId);
    row->SetWorkID(workId);
    m_taskWidget->setItemState(row, state, true);
    m_taskWidget->setProgress(row, 0, false);
    if (size != 0) m_taskWidget->setItemVideoSize(row, size);
}

void COlvexYoutubeConverter::showCovertError(const QString& key, const QString&)
{
    if (CWTreeItem* row = getTreeItem(key)) {
        row->setFileId(-1);
        row->SetWorkID(-1);
        m_taskWidget->setItemState(row, TS_CONVERT_FAILED, true);
    }
}

void COlvexYoutubeConverter::showConvertBox(const QString& text)
{
    CMessageBox box(g_strTitle, text, false, CMessageBox::IconError, CMessageBox::ButtonsOk, false,
                    this);
    box.show();
}

void COlvexYoutubeConverter::showConvertErrorMessage(int iError)
{
    showConvertBox(tr("The conversion could not start: %1 (error %2).")
                       .arg(QString::fromLocal8Bit(MdesGetErrorText(iError)))
                       .arg(iError));
}

void COlvexYoutubeConverter::queueConversion(const QString& key)
{
    if (!waitConvertList.contains(key)) waitConvertList.append(key);
}

void COlvexYoutubeConverter::beginConversion(CWTreeItem* row, bool box)
{
    const QString key = row->getMD5();
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    if (!record) {
        showCovertError(key, QString());
        return;
    }
    Profile_Desc profile;
    m_pDown->getProfileDesc(record, &profile);
    const QString source = m_pDown->getFileName(record);
    const QString ext = profile.fileTypeExt;
    auto fail = [&](long long size, const QString& text) {
        SaveWorkID(key, -1, -1, TS_CONVERT_FAILED, size);
        if (box) showConvertBox(text);
    };

    // Without its downloaded file the task is downloaded again; the hand-over at its end
    // converts it.
    const QFileInfo file(source);
    if (source.isEmpty() || !file.isFile() || !file.isReadable()) {
        waitConvertList.removeAll(key);
        const QString address = m_pDown->getOrgWebSite(record);
        const QString folder = m_pDown->getSaveAsPath(record);
        SaveWorkID(key, -1, -1, TS_QUEUED, 0);
        m_taskWidget->setProgress(row, 0, true);
        row->setVideoTime(false);
        m_pDown->DoDownVideo(address, folder, &profile, DM_NOW, false);
        return;
    }

    const int id = m_pConvert->AddVideoFile(source);
    if (id < 0) {
        fail(0, LoadFailedText(source, id));
        return;
    }
    recordPictureSize(key, id);
    if (m_pConvert->setExportSetting(profile, id) < 0) {
        m_pConvert->RemoveMedia(id);
        fail(0, CannotConvertText(source, ext));
        return;
    }
    const QString output = m_pDown->getFreeOutputName(key, ext);
    m_pDown->SaveProfile(key, &profile);
    long long size = 0;
    m_pConvert->getMediaEncodedSize(id, &size);
    m_pDown->setVideoSize(key, size);

    int media = id;
    const int workId = m_pConvert->RunThread(output, &media, 1);
    if (workId >= 0) {
        waitConvertList.removeAll(key);
        m_convertFailed.removeAll(key);
        SaveWorkID(key, id, workId, TS_CONVERTING, size);
        backProcess(id, workId);
        m_pDown->ReNameSaveAsFileName(key, output, ext);
    } else if (workId == kRefusedBusy) {
        m_pConvert->RemoveMedia(id);
        SaveWorkID(key, -1, -1, TS_CONVERT_WAITING, size);
        queueConversion(key);
        m_pDown->ReNameSaveAsFileName(key, output, ext);
    } else {
        m_pConvert->RemoveMedia(id);
        waitConvertList.removeAll(key);
        fail(size, ConvertFailedText(source, ext));
    }
}

void COlvexYoutubeConverter::startConvertOrRedowdnloadVideo(QString TaskID, bool bReStart)
{
    AssertGuiThread("startConvertOrRedowdnloadVideo");
    if (bReStart) return;
    if (CWTreeItem* row = getTreeItem(TaskID)) beginConversion(row, true);
}

void COlvexYoutubeConverter::restartConverter(CWTreeItem* item)
{
    AssertGuiThread("restartConverter");
    if (!item || m_taskWidget->indexOf(item) < 0) return;
    beginConversion(item, true);
    if (m_taskWidget->currentItem() == item) applyRowRule(item);
}

void COlvexYoutubeConverter::StartConvert(const QString& key, const QString&, Profile_Desc&,
                                          const QString&)
{
    // The source, profile and output are the task record's, which beginConversion reads.
    if (CWTreeItem* row = getTreeItem(key)) beginConversion(row, false);
}

void COlvexYoutubeConverter::AutoConvert()
{
    AssertGuiThread("AutoConvert");
    while (!waitConvertList.isEmpty()) {
        const QString key = waitConvertList.first();
        CWTreeItem* row = getTreeItem(key);
        if (!row || row->getItemState() != TS_CONVERT_WAITING || !m_pDown->getXMLInfo(key)) {
            waitConvertList.removeFirst();
            continue;
        }
        // A start refused again keeps its place at the head of the list.
        Profile_Desc profile;
        m_pDown->getProfileDesc(m_pDown->getXMLInfo(key), &profile);
        StartConvert(key, m_pDown->getFileName(m_pDown->getXMLInfo(key)), profile,
                     m_pDown->getSaveAsFileName(key));
        if (row->getItemState() != TS_CONVERT_WAITING) waitConvertList.removeAll(key);
        return;
    }
}

void COlvexYoutubeConverter::backProcess(int iFileId, int iWorkId)
{
    AssertGuiThread("backProcess");
    CWTreeItem* row = nullptr;
    for (int i = 0; i < m_taskWidget->count() && !row; ++i)
        if (m_taskWidget->item(i)->getFileId() == iFileId) row = m_taskWidget->item(i);
    if (iWorkId < 0) {
        showConvertErrorMessage(iWorkId);
        if (row) m_taskWidget->setItemState(row, TS_CONVERT_FAILED, true);
        return;
    }
    if (!row) return;
    row->SetWorkID(iWorkId);
    m_taskWidget->setItemState(row, TS_CONVERTING, false);
    g_convetList.append({row->getMD5(), iFileId, iWorkId});
}

void COlvexYoutubeConverter::librayItemConvert()
{
    const int row = m_libWidget->currentRow();
    if (row >= 0) ConvertVideo(row);
}

void COlvexYoutubeConverter::ConvertVideo(int iRow)
{
    AssertGuiThread("ConvertVideo");
    if (iRow < 0 || !g_pProfile) return;
    // The item is taken before the format dialog opens: the cover flow may move the current
    // row while it is open.
    CDownloadInfo info;
    info.strMD5 = m_libWidget->keyAt(iRow);
    info.strTitle = m_libWidget->getItemText(iRow, CLibraryWidget::ColTitle);
    info.strDownUrl = m_libWidget->getItemText(iRow, CLibraryWidget::ColPage);
    info.strSavePath = m_libWidget->getItemText(iRow, CLibraryWidget::ColSaveFolder);
    g_pProfile->setCurrentProfile(g_defultObj);
    if (g_pProfile->showCodec(true) != 1) return;
    Profile_Desc profile;
    if (!g_pProfile->getProfileDesc(g_pProfile->getCurrentProfile(nullptr), profile)) return;
    const int source = m_libWidget->sourceRowOfKey(info.strMD5);
    if (source < 0 || !m_pDown->getXMLInfo(info.strMD5)) return;
    m_libWidget->removeSourceRow(source);
    m_libWidget->updadeShow();
    convertFinishedTask(info, profile);
}

void COlvexYoutubeConverter::convertFinishedTask(CDownloadInfo info, Profile_Desc profile)
{
    const QString key = info.strMD5;
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    if (!record) return;
    info.dtDate = QDateTime::currentDateTime();
    info.llSize = 0;
    info.strFileName = m_pDown->getFileName(record);
    info.strImgPath = m_pDown->getImagePath(record);
    info.llDuration = m_pDown->getDuration(record);
    info.bOrgFormat = false;  // the task now has a profile to convert to
    info.strPerfileName = profile.fileTypeExt;
    info.nFileId = -1;
    info.nWorkId = -1;
    m_scratch = info;
    CWTreeItem* row = m_taskWidget->addTaskItemDown(&m_scratch, m_scratch.strPerfileName, 1,
                                                    TS_QUEUED, 0, DM_NOW);
    row->setisDownload(DM_RESTORED);
    applyListStyle();
    m_taskWidget->setCurrentItem(row);
    ShowTask();

    // The decision below needs the picture size of the file as it is now on disk.
    recordDownloadedPicture(key);
    if (!m_pDown->IsReDownLoadVideo(key, &profile)) {
        startConvertOrRedowdnloadVideo(key, false);
    } else {
        SaveWorkID(key, -1, -1, TS_QUEUED, 0);
        m_taskWidget->setProgress(row, 0, true);
        m_pDown->DoDownVideo(m_pDown->getOrgWebSite(record), m_pDown->getSaveAsPath(record),
                             &profile, DM_NOW, false);
    }
    m_pDown->SaveHistorySoon();
    if (m_taskWidget->currentItem() == row) ShowTask2();
}

// ---- the end of a task ----

void COlvexYoutubeConverter::finishConvertedTask(CWTreeItem* row, bool converted)
{
    const QString key = row->getMD5();
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    CDownloadInfo info;
    CopyItem(&info, row);
    if (record) {
        m_pDown->setState(record, TS_FINISHED);
        m_pDown->setProgress(key, 10000);
        // The library item names the task's product: the converted file or the copy.
        const QString product = m_pDown->getSaveAsFileName(record);
        if (!product.isEmpty()) info.strFileName = product;
        const QFileInfo made(info.strFileName);
        if (converted && made.isFile()) {
            info.llSize = made.size();
            m_pDown->setVideoSize(key, info.llSize);
        }
        info.strPerfileName = m_pDown->getSaveAsExt(record);
    }
    info.nFileId = -1;
    info.nWorkId = -1;
    m_pDown->SaveHistorySoon();
    announceEnd(TaskEnd::Finished, info.strTitle, info.strFileName);
    addLibraryItem(&info);
    m_taskWidget->DeleteTaskItem(&row);
    if (m_taskWidget->count() <= 6) {
        m_taskWidget->setTreeViewStype(false, false);
        m_bLongList = false;
    }
    m_convertFailed.removeAll(key);
    if (m_taskWidget->count() == 0) {
        showLibrary();
        setSelectionLibItem(key);
    } else if (CWTreeItem* current = m_taskWidget->currentItem()) {
        applyRowRule(current);
    }
}
