#include "platform/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool CreateFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    if (QFileInfo::exists(path)) return true;
    return QDir().mkpath(path);
}

bool deleteDir(QString path)
{
    const QFileInfo self(path);
    // A link named as the folder is only a name here: removing it must not reach its target.
    if (self.isSymLink()) return QFile::remove(path);
    if (!self.exists()) return true;
    if (!self.isDir()) return false;

    QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            // QFileInfo answers for a link's target; setting permissions here would change a
            // file outside the folder, and recursing would empty a folder outside it.
            QFile::remove(entryPath);
        } else if (entry.isDir()) {
            deleteDir(entryPath);
        } else {
            QFile file(entryPath);
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
            file.remove();
        }
    }
    return QDir().rmdir(path);
}

bool isFileExtist(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}
