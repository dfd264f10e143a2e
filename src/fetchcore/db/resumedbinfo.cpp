#include "fetchcore/db/resumedbinfo.h"

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/sqlitedbhelper.h"
#include "fetchcore/db/streamprogress.h"
#include "fetchcore/db/taskdetail.h"
#include "fetchcore/db/taskheaders.h"
#include "fetchcore/db/taskvalidator.h"
#include "fetchcore/support/assertion.h"

std::string ResumeDBInfo::m_DatabaskName;

int ResumeDBInfo::InitDataBase(const std::string& path)
{
    // Refused with SQLITE_MISUSE once SQLite is in use; the connection below asks for
    // serialized access itself (SQLITE_OPEN_FULLMUTEX), so it is shared safely either way.
    SQLite::SQLiteDbHelper::SetSqlite3ThreadMode(SQLite::SQLITE3_SERIALIZED);
    return OpenDataBase(path);
}

int ResumeDBInfo::OpenDataBase(const std::string& path)
{
    if (!path.empty()) m_DatabaskName = path;
    FC_ASSERT(!m_DatabaskName.empty());
    // A connection that cannot be closed (a statement still runs on it) is left to its user;
    // the new one replaces it for every later statement.
    DataBaseCleanup();
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(
        m_DatabaskName.c_str(), &handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close(handle);
        return opened;
    }
    // Another process (a second program on the same data folder) may hold the file briefly.
    sqlite3_busy_timeout(handle, 5000);
    // Block progress is saved every second. With a write-ahead log and NORMAL synchronisation a
    // commit appends to the log without waiting for the disk, and a process killed at any
    // moment still leaves the last commit in place; a power cut may lose the latest ones
    // (docs/formats/resume-database.md). A file system without the shared memory the log
    // needs keeps the rollback journal.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    DownloadDB::SetDataBaseHandle(handle);
    DownloadingTask::InitTable();
    TaskDetail::InitTable();
    TaskValidator::InitTable();
    StreamProgress::InitTable();
    TaskHeaders::InitTable();
    return 0;
}

int ResumeDBInfo::DataBaseCleanup()
{
    sqlite3* handle = DownloadDB::m_DatabaseHandle;
    if (!handle) return 0;
    const int closed = sqlite3_close(handle);
    if (closed == SQLITE_OK) DownloadDB::m_DatabaseHandle = nullptr;
    return closed;
}
