/*
 * Defines the program-wide values declared in globals.h with their start values. Also holds a
 * check that aborts when a function runs off the GUI thread, and a pixmap cache keyed by path that
 * SkinPixmap fills the first time each path is asked for.
 */
#include "globals.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>
#include <QThread>

#include "skin/skinpicture.h"

QString m_ImagePath = "./res/";
QString g_strTitle = "Olvex Tovaro";
QString g_strKeyWord = "Tovaro";
QString g_strVersion = "1.1.0";
QString g_strBundleId;
QString g_strRegName = "Olvex Tovaro Mac";
QString g_strStyle;
Profile* g_pProfile = nullptr;
void* g_defultObj = nullptr;
std::atomic<bool> g_bExitApp{false};
std::atomic<bool> g_bAddDownUrl{false};
int g_iDesktopWithe = 0;
int g_iDesktopHeight = 0;
QList<CConvertEntry> g_convetList;

void AssertGuiThread(const char* where)
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Before a QCoreApplication exists there is no GUI thread to compare with, so the check
    // passes.
    if (app && QThread::currentThread() != app->thread())
        qFatal("%s called off the GUI thread", where);
}

const QPixmap& CachedPixmap(const QString& path)
{
    // Built on the first call and kept until exit; entries are never removed, so the same path
    // always returns its first loaded pixmap.
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.insert(path, SkinPixmap(path));
    return *it;
}
