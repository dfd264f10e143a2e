// CDown's naming rules: task keys, base names, and the placing and renaming of output files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "jobs/down.h"
#include "jobs/downlock.h"
#include "jobs/md5.h"
#include "jobs/naming.h"
#include "jobs/usercopy.h"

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

namespace {

QString Clean(const QString& path)
{
    return QDir::cleanPath(path);
}

bool SamePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && Clean(a) == Clean(b);
}

// Moves the finished temporary file to dest. Without replace, an existing dest is never
// replaced, even one that appeared while the bytes were copied.
bool Publish(const QByteArray& temporary, const QByteArray& dest, bool replace, int& error)
{
    if (replace) {
        if (std::rename(temporary.constData(), dest.constData()) == 0) return true;
        error = errno;
        return false;
    }
    if (renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, dest.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (::link(temporary.constData(), dest.constData()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(temporary.constData());
    return true;
}

}  // namespace

QString CDown::FreeOutputName(const CXMLInfo* record, const QString& folder, const QString& base,
                              const QString& ext) const
{
    const QString dot = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        const QString name = folder + QLatin1String(g_BackSlash) + base + suffix + dot;
        if (SamePath(name, record->strFileName)) continue;  // never the source
        if (SamePath(name, record->strOwnOutput)) return name;
        if (QFileInfo::exists(name)) continue;
        bool claimed = false;
        for (int i = 0; i < m_pHistory->count() && !claimed; ++i) {
            const CXMLInfo* other = m_pHistory->item(i);
            claimed = other != record && (SamePath(name, other->strSaveAsFileName) ||
                                          SamePath(name, other->strOwnOutput));
        }
        if (!claimed) return name;
    }
}

bool CDown::PlanCopy(const QString& strKey, CopyPlan& plan)
{
    if (strKey.size() != 32) return false;
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    QString ext;
    GetFileBaseName(record->strFileName, ext);
    record->strVideoExt = ext;
    record->strSaveAsExt = ext;
    if (record->nIsOrgVideo != 1) return false;

    // Without a title event the base name is empty; every such task would then share the one
    // name ".ext", so the task key names it, as for an unusable title.
    if (record->strBaseName.isEmpty()) record->strBaseName = strKey;
    plan.source = record->strFileName;
    // When the output folder is the engine's folder the download may already carry the name.
    const QString wanted = record->strSaveAsPath + QLatin1String(g_BackSlash) +
                           record->strBaseName + QLatin1Char('.') + ext;
    if (SamePath(wanted, plan.source)) {
        record->strSaveAsFileName = plan.source;
        return false;
    }
    plan.dest = FreeOutputName(record, record->strSaveAsPath, record->strBaseName, ext);
    plan.replace = SamePath(plan.dest, record->strOwnOutput) && QFileInfo::exists(plan.dest);
    record->strSaveAsFileName = plan.dest;  // reserved: no other task takes the name meanwhile
    return true;
}

bool CDown::RunCopy(const CopyPlan& plan, QString& error)
{
    // Made beside the output under a hidden name, then moved in place in one step.
    UserCopyMethod method = UserCopyMethod::Bytes;
    const QString made =
        MakeUserCopy(plan.source, QFileInfo(plan.dest).absolutePath(), method, error);
    if (made.isEmpty()) return false;
    int code = 0;
    if (!Publish(QFile::encodeName(made), QFile::encodeName(plan.dest), plan.replace, code)) {
        ::unlink(QFile::encodeName(made).constData());
        error = QStringLiteral("could not write %1: %2")
                    .arg(plan.dest, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    // rename(2) between two names of one file succeeds and leaves both: an earlier output
    // that already was a link to the download.
    if (method == UserCopyMethod::HardLink) ::unlink(QFile::encodeName(made).constData());
    return true;
}

void CDown::FinishCopy(const QString& strKey, const CopyPlan& plan, bool copied)
{
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record || !SamePath(record->strSaveAsFileName, plan.dest)) return;  // replaced meanwhile
    if (copied) {
        record->strOwnOutput = plan.dest;
    } else {
        // The download itself is the one file there is.
        record->strSaveAsFileName = record->strFileName;
    }
}

bool CDown::CopyVideo(const QString& strKey)
{
    if (strKey.size() != 32) return true;
    CopyPlan plan;
    {
        Locked locked(*this);
        const CXMLInfo* record = m_pHistory->item(strKey);
        if (!record) return false;
        if (!PlanCopy(strKey, plan))
            return record->nIsOrgVideo == 1 &&
                   SamePath(record->strSaveAsFileName, record->strFileName) &&
                   QFileInfo::exists(record->strFileName);
    }
    QString error;
    const bool copied = RunCopy(plan, error);
    Locked locked(*this);
    FinishCopy(strKey, plan, copied);
    return copied;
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
    SaveHistorySoon();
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
    record->strOwnOutput = strSaveAsFileName;
    if (m_strHistoryFile.isEmpty()) return false;
    SaveHistorySoon();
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
    SaveHistorySoon();
    return true;
}
