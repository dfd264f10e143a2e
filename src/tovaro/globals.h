#pragma once
// The program-wide values of tovaro, created when the program is loaded.
//
// Threads: g_bExitApp and g_bAddDownUrl are read by the engine's callback threads and written
// on the GUI thread, so they are atomics. Everything else is touched on the GUI thread only.

#include <QList>
#include <QString>

#include <atomic>

class Profile;

#include "platform/config.h"  // g_Config, g_appdatePath

extern QString m_ImagePath;    // "./res/": prefix of every skin picture path
extern QString g_strTitle;     // window and message box title
extern QString g_strKeyWord;   // base name of the settings and history files
extern QString g_strVersion;   // program version
extern QString g_strBundleId;  // application id, set at start
extern QString g_strRegName;   // product name passed to the updater
extern QString g_strStyle;     // the application style sheet
extern Profile* g_pProfile;
extern void* g_defultObj;
extern std::atomic<bool> g_bExitApp;     // the main window is closing: callbacks emit nothing
extern std::atomic<bool> g_bAddDownUrl;  // tasks are being added or all deleted: no progress
extern int g_iDesktopWithe;
extern int g_iDesktopHeight;

// One running conversion: task key, media id and run id. g_convetList is touched on the GUI
// thread only (conversion control).
struct CConvertEntry {
    QString strKey;
    int nFileId = -1;
    int nWorkId = -1;
};
extern QList<CConvertEntry> g_convetList;

// The fixed default application id when the build gives none.
inline constexpr const char* kDefaultBundleId = "org.olvex.Tovaro";

// The skin picture at path, looked up once per run and then shared (rows repeat the same
// pictures hundreds of times). GUI thread only.
class QPixmap;
const QPixmap& CachedPixmap(const QString& path);

// Aborts when a widget-touching function runs off the GUI thread (kept in release builds:
// the check is one pointer comparison).
void AssertGuiThread(const char* where);
