#pragma once
// CDownloadInfo: the main window's scratch record of one task row; rows and library items are
// built from it.

#include <QDateTime>
#include <QString>

struct CDownloadInfo {
    QDateTime dtDate;  // when the task was added
    QString strMD5;    // task key
    QString strTitle;
    QString strDownUrl;        // the video page
    QString strFileName;       // downloaded file, full path
    QString strSavePath;       // output folder
    QString strImgPath;        // thumbnail file
    long long llSize = 0;      // bytes
    long long llDuration = 0;  // milliseconds
    QString strPerfileName;    // format shown in the row
    int nFileId = -1;          // converter media id
    int nWorkId = -1;          // converter run id
    bool bOrgFormat = false;   // keep the downloaded format
    QString strPlanSource;     // where the media plan came from (CDown::getPlanSource)
};
