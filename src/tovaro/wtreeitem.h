#pragma once
// CWTreeItem: the data of one task row and what the row shows, owned by the task tree.

#include <QTreeWidgetItem>

#include "downloadinfo.h"
#include "rowview.h"
#include "stateinfo.h"

class CWTreeItem : public QTreeWidgetItem {
public:
    CWTreeItem(const CDownloadInfo* info, const QString& typeText);

    QString getMD5() const { return m_info.strMD5; }
    void setMD5(const QString& s) { m_info.strMD5 = s; }
    QString getDownUrl() const { return m_info.strDownUrl; }
    void setDownUrl(const QString& s) { m_info.strDownUrl = s; }
    QString getFileTitle() const { return m_info.strTitle; }
    void setFileTitle(const QString& s) { m_info.strTitle = s; }
    QString getFileName() const { return m_info.strFileName; }
    void setFileName(const QString& s) { m_info.strFileName = s; }
    QString getSavePath() const { return m_info.strSavePath; }
    void setSavePath(const QString& s) { m_info.strSavePath = s; }
    QString getImgPath() const { return m_info.strImgPath; }
    void setImgPath(const QString& s) { m_info.strImgPath = s; }
    long long getFileSize() const { return m_info.llSize; }
    void setFileSize(long long n) { m_info.llSize = n; }
    long long getFileDuration() const { return m_info.llDuration; }
    void setFileDuration(long long n) { m_info.llDuration = n; }
    QString getPerfileName() const { return m_info.strPerfileName; }
    void setPerfileName(const QString& s) { m_info.strPerfileName = s; }
    QDateTime getDownloadDate() const { return m_info.dtDate; }
    void setDownloadDate(const QDateTime& d) { m_info.dtDate = d; }
    int getFileId() const { return m_info.nFileId; }
    void setFileId(int n) { m_info.nFileId = n; }
    int GetWorkID() const { return m_info.nWorkId; }
    void SetWorkID(int n) { m_info.nWorkId = n; }
    bool getOrgFormat() const { return m_info.bOrgFormat; }
    TStateInfo getItemState() const { return m_state; }
    void setItemState(TStateInfo s) { m_state = s; }
    bool getVideoTime() const { return m_probed; }
    void setVideoTime(bool b) { m_probed = b; }
    int getDownloadMode() const { return m_mode; }
    void setisDownload(int mode) { m_mode = mode; }
    // What the row shows; CTaskWidget changes it and shows it on the row's widget, if any.
    const TRowView& view() const { return m_view; }
    TRowView& view() { return m_view; }

private:
    CDownloadInfo m_info;
    TStateInfo m_state = TS_QUEUED;
    int m_mode = 1;
    bool m_probed = false;  // the duration probe ran in this run
    TRowView m_view;
};
