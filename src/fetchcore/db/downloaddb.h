#pragma once

#include <atomic>

#include <sqlite3.h>

// Names of the resume database's schema objects.
extern const char* const TASK_TABLE_NAME;           // "DownloadingTask"
extern const char* const TASK_DETAIL_TABLE_NAME;    // "DownloadingTaskDetail"
extern const char* const TASK_DELETE_TRIGGER_NAME;  // "Task_TaskID_Delete"

// Base of the resume database's row classes: the one connection of the process, opened and
// closed by ResumeDBInfo and shared by every worker and block thread (SQLite serialises it).
class DownloadDB {
public:
    virtual ~DownloadDB() = default;

    // Stores the connection the row operations use. A null handle is a caller error.
    static void SetDataBaseHandle(sqlite3* handle);

    // Null while no database is open; row operations then fail with their failure result.
    static std::atomic<sqlite3*> m_DatabaseHandle;
};
