// CDown's naming rules: task keys, base names, and the placing and renaming of output files.
#include <QFile>
#include <QFileInfo>

#include "jobs/down.h"
#include "jobs/downlock.h"
#include "jobs/md5.h"
#include "jobs/naming.h"

QString CDown::GetURLToMD5(const QString& strUrl)
{
    if (strUrl.isEmpty()) return QString();
    // The digest covers the bytes up to the first NUL, as a C string would.
    const QByteArray bytes = strUrl.toLocal8Bit();
    char digest[33];
    CMD5().MD5(bytes.constData(), digest);
    return QString::fromLatin1(digest, 32).toUpper();
}

QString CDown::GetFileBaseName(const QString& path, QString& ext)
{
    QString copy = path;
    copy.replace(QLatin1Char('\\'), QLatin1String(g_BackSlash));
    const int slash = copy.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    const QString name = copy.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        ext.clear();
        return name;
    }
    ext = name.mid(dot + 1);
    return name.left(dot);
}

bool CDown::CopyVideo(const QString& strKey)
{
    if (strKey.size() != 32) return true;
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    QString ext;
    GetFileBaseName(record->strFileName, ext);
    record->strVideoExt = ext;
    record->strSaveAsExt = ext;
    if (record->nIsOrgVideo != 1) return false;

    // Without a title event the base name is empty; every such task would then share (and
    // overwrite) the one file ".ext", so the task key names it, as for an unusable title.
    if (record->strBaseName.isEmpty()) record->strBaseName = strKey;
    const QString dest = record->strSaveAsPath + QLatin1String(g_BackSlash) + record->strBaseName +
                         QLatin1Char('.') + ext;
    record->strSaveAsFileName = dest;
    // When the output folder is the engine's folder the two names can meet; deleting the
    // destination would then delete the download itself.
    const QFileInfo source(record->strFileName);
    if (!source.exists()) return false;  // keep whatever the output folder holds
    if (source.canonicalFilePath() == QFileInfo(dest).canonicalFilePath()) return true;
    if (QFile::exists(dest)) QFile::remove(dest);
    return QFile::copy(record->strFileName, dest);
}

bool CDown::setSaveAsFileName(const QString& strKey, const QString& strNewFileName,
                              const QString& strNewBaseName)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    if (!QFile::rename(record->strFileName, strNewFileName)) return false;

    record->strTitle = strNewBaseName;
    const QString oldBaseName = record->strBaseName;
    record->strBaseName = strNewBaseName;
    record->strFileName = strNewFileName;
    QString ext;
    GetFileBaseName(record->strSaveAsFileName, ext);
    const QString folder = record->strSaveAsPath + QLatin1String(g_BackSlash);
    record->strSaveAsFileName = folder + strNewBaseName + QLatin1Char('.') + ext;
    const bool renamed =
        QFile::rename(folder + oldBaseName + QLatin1Char('.') + ext, record->strSaveAsFileName);
    if (!m_strHistoryFile.isEmpty()) m_pHistory->SaveToFile(m_strHistoryFile);
    return renamed;
}

bool CDown::ReNameSaveAsFileName(const QString& strKey, const QString& strSaveAsFileName,
                                 const QString& strSaveAsExt)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    record->strSaveAsFileName = strSaveAsFileName;
    record->strSaveAsExt = strSaveAsExt;
    if (m_strHistoryFile.isEmpty()) return false;
    m_pHistory->SaveToFile(m_strHistoryFile);
    return true;
}

bool CDown::IsReDownLoadVideo(const QString& strKey, Profile_Desc* pProfile)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    record->profile.desc = *pProfile;
    const uint32_t have =
        static_cast<uint32_t>(record->nVideoWidth) * static_cast<uint32_t>(record->nVideoHeight);
    const uint32_t want = static_cast<uint32_t>(pProfile->vSize_Width) *
                          static_cast<uint32_t>(pProfile->vSize_Height);
    if (want <= have || !pProfile->includeVideo) return false;
    record->nIsOrgVideo = 0;
    if (!m_strHistoryFile.isEmpty()) m_pHistory->SaveToFile(m_strHistoryFile);
    return true;
}
