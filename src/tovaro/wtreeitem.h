#pragma once
// CWTreeItem: the data of one task row and what the row shows, owned by the task tree.
//
// The values a row shows (title, size, duration, format, thumbnail, state and the row's view)
// are written by CTaskWidget only, which keeps the record and the view together; their setters
// are private to it. Everything else a caller may set directly.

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
    QString getFileName() const { return m_info.strFileName; }
    void setFileName(const QString& s) { m_info.strFileName = s; }
    QString getSavePath() const { return m_info.strSavePath; }
    void setSavePath(const QString& s) { m_info.strSavePath = s; }
    QString getImgPath() const { return m_info.strImgPath; }
    long long getFileSize() const { return m_info.llSize; }
    long long getFileDuration() const { return m_info.llDuration; }
    QString getPerfileName() const { return m_info.strPerfileName; }
    QDateTime getDownloadDate() const { return m_info.dtDate; }
    void setDownloadDate(const QDateTime& d) { m_info.dtDate = d; }
    int getFileId() const { return m_info.nFileId; }
    void setFileId(int n) { m_info.nFileId = n; }
    int GetWorkID() const { return m_info.nWorkId; }
    void SetWorkID(int n) { m_info.nWorkId = n; }
    bool getOrgFormat() const { return m_info.bOrgFormat; }
    TStateInfo getItemState() const { return m_state; }
    bool getVideoTime() const { return m_probed; }
    void setVideoTime(bool b) { m_probed = b; }
    int getDownloadMode() const { return m_mode; }
    void setisDownload(int mode) { m_mode = mode; }
    // What the row shows; CTaskWidget changes it and shows it on the row's widget, if any.
    const TRowView& view() const { return m_view; }

private:
    friend class CTaskWidget;
    void setFileTitle(const QString& s) { m_info.strTitle = s; }
    void setImgPath(const QString& s) { m_info.strImgPath = s; }
    void setFileSize(long long n) { m_info.llSize = n; }
    void setFileDuration(long long n) { m_info.llDuration = n; }
    void setPerfileName(const QString& s) { m_info.strPerfileName = s; }
    void setItemState(TStateInfo s) { m_state = s; }
    TRowView& mutableView() { return m_view; }

    CDownloadInfo m_info;
    TStateInfo m_state = TS_QUEUED;
    int m_mode = 1;
    bool m_probed = false;  // the duration probe ran in this run
    TRowView m_view;
};
