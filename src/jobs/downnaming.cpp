// CDown's naming rules: task keys, base names, and the placing and renaming of output files.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

// Renames without ever replacing a file at to; a rename onto itself succeeds.
bool RenameNoReplace(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty()) return false;
    if (SamePath(from, to)) return QFileInfo::exists(from);
    int error = 0;
    return Publish(QFile::encodeName(from), QFile::encodeName(to), false, error);
}

// The longest start of base whose name, followed by tail, fits the folder's file system (255
// bytes on most), cut between characters. A page title may be longer than any file name.
QString FitFileName(const QString& folder, const QString& base, const QString& tail)
{
    long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (max <= 0) max = 255;
    const long budget = max - QFile::encodeName(tail).size();
    if (QFile::encodeName(base).size() <= budget) return base;
    long used = 0;
    int end = 0;
    while (end < base.size()) {
        const int step = base.at(end).isHighSurrogate() && end + 1 < base.size() ? 2 : 1;
        used += QFile::encodeName(base.mid(end, step)).size();
        if (used > budget) break;
        end += step;
    }
    return base.left(end);
}

}  // namespace

bool CDown::DeleteOutputFile(const QString& strKey)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    const QString& output = record->strSaveAsFileName;
    // Only inside the task's own output folder: the record is a file a user may edit.
    if (!InFolder(output, record->strSaveAsPath) || !QFileInfo(output).isFile()) return false;
    return QFile::remove(output);
}

bool CDown::InFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    QString dir = path;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    dir = QFileInfo(dir).absolutePath();
    return SamePath(QFileInfo(dir).canonicalFilePath(), QFileInfo(folder).canonicalFilePath()) ||
           SamePath(dir, QFileInfo(folder).absoluteFilePath());
}

QString CDown::FreeOutputName(const CXMLInfo* record, const QString& folder, const QString& base,
                              const QString& ext) const
{
    const QString dot = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        const QString name = folder + QLatin1String(g_BackSlash) +
                             FitFileName(folder, base, suffix + dot) + suffix + dot;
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

bool CDown::PlanCopy(const QString& strKey, CopyPlan& plan, CopyWhen when)
{
    if (strKey.size() != 32) return false;
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    QString ext;
    GetFileBaseName(record->strFileName, ext);
    record->strVideoExt = ext;
    record->strSaveAsExt = ext;
    if (when == CopyWhen::OriginalFormat && record->nIsOrgVideo != 1) return false;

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
    return Place(strKey, CopyWhen::OriginalFormat, nullptr);
}

bool CDown::CopyUnconverted(const QString& strKey, QString* error)
{
    if (strKey.size() != 32) return false;
    return Place(strKey, CopyWhen::Always, error);
}

bool CDown::Place(const QString& strKey, CopyWhen when, QString* error)
{
    CopyPlan plan;
    {
        Locked locked(*this);
        const CXMLInfo* record = m_pHistory->item(strKey);
        if (!record) return false;
        if (!PlanCopy(strKey, plan, when))
            return (when == CopyWhen::Always || record->nIsOrgVideo == 1) &&
                   SamePath(record->strSaveAsFileName, record->strFileName) &&
                   QFileInfo::exists(record->strFileName);
    }
    QString reason;
    const bool copied = RunCopy(plan, reason);
    if (!copied && error) *error = reason;
    Locked locked(*this);
    FinishCopy(strKey, plan, copied);
    SaveHistorySoon();
    return copied;
}

bool CDown::setSaveAsFileName(const QString& strKey, const QString& strNewFileName,
                              const QString& strNewBaseName)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    const QString oldFile = record->strFileName;
    const QString oldOutput = record->strSaveAsFileName;
    // The output is the file the record names, wherever its name came from: a free-name
    // suffix ("Holiday (2).mp4") or a conversion. A name built from the old base name may be
    // another file, such as the user's own one the suffix avoided.
    const bool separateOutput = !oldOutput.isEmpty() && !SamePath(oldOutput, oldFile);
    QString ext;
    GetFileBaseName(oldOutput, ext);
    const QString newOutput = record->strSaveAsPath + QLatin1String(g_BackSlash) + strNewBaseName +
                              (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    if (separateOutput && !QFileInfo::exists(oldOutput)) return false;
    if (!RenameNoReplace(oldFile, strNewFileName)) return false;
    if (separateOutput && !RenameNoReplace(oldOutput, newOutput)) {
        // The record must never name a missing file: the first rename goes back, and when
        // even that fails the record follows the file.
        if (RenameNoReplace(strNewFileName, oldFile)) return false;
        qWarning("%s could not be renamed back to %s", qPrintable(strNewFileName),
                 qPrintable(oldFile));
        record->strFileName = strNewFileName;
        SaveHistorySoon();
        return false;
    }

    record->strTitle = strNewBaseName;
    record->strBaseName = strNewBaseName;
    record->strFileName = strNewFileName;
    record->strSaveAsFileName = separateOutput ? newOutput : strNewFileName;
    if (separateOutput && SamePath(record->strOwnOutput, oldOutput))
        record->strOwnOutput = newOutput;
    SaveHistorySoon();
    return true;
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
