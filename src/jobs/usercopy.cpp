#include "jobs/usercopy.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

namespace {

bool CopyBytes(QFile& in, QFile& out, QString& error)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            error = QStringLiteral("could not read %1: %2").arg(in.fileName(), in.errorString());
            return false;
        }
        if (n == 0) break;
        const qint64 written = out.write(buffer.constData(), n);
        if (written != n) {
            // A write cut short sets no reason; the retry meets the system's error itself.
            if (written >= 0) out.write(buffer.constData() + written, n - written);
            error = QStringLiteral("could not write %1: %2").arg(out.fileName(), out.errorString());
            return false;
        }
    }
    if (!out.flush()) {
        out.flush();
        error = QStringLiteral("could not write %1: %2").arg(out.fileName(), out.errorString());
        return false;
    }
    return true;
}

}  // namespace

QString MakeUserCopy(const QString& source, const QString& folder, UserCopyMethod& method,
                     QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("could not read %1: %2").arg(source, in.errorString());
        return QString();
    }
    QTemporaryFile out(folder + QStringLiteral("/.tovaro-copy-XXXXXX"));
    if (!out.open()) {
        error = QStringLiteral("could not write in %1: %2").arg(folder, out.errorString());
        return QString();
    }

    // Only a regular file's data can be shared; anything else (a pipe) is read through.
    struct stat info;
    const bool regular = ::fstat(in.handle(), &info) == 0 && S_ISREG(info.st_mode);

    // A clone shares the data and is still a file of its own: the first choice.
    if (regular && ::ioctl(out.handle(), FICLONE, in.handle()) == 0) {
        out.setPermissions(in.permissions());
        out.close();
        out.setAutoRemove(false);
        method = UserCopyMethod::Clone;
        return out.fileName();
    }

    // A hard link, under a name beside the temporary file, which keeps that name taken until
    // the link is made. EXDEV (another file system), EPERM or EMLINK leave the copy.
    const QString linkName = out.fileName() + QStringLiteral("-link");
    if (regular && ::link(QFile::encodeName(source).constData(),
                          QFile::encodeName(linkName).constData()) == 0) {
        method = UserCopyMethod::HardLink;
        return linkName;
    }

    if (!CopyBytes(in, out, error)) return QString();
    out.setPermissions(in.permissions());
    out.close();
    out.setAutoRemove(false);
    method = UserCopyMethod::Bytes;
    return out.fileName();
}
