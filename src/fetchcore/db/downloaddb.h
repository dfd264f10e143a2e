#pragma once

#include <atomic>
#include <mutex>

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

    // The statements run on this thread while it lives make one transaction (one write of the
    // file instead of one per statement). Statements other threads run on the shared connection
    // meanwhile join it. Without an open database, or when the transaction cannot begin, each
    // statement stands alone as before. One at a time per process; it ends with a commit (a
    // rollback only when the commit failed, so no transaction is ever left open).
    class Transaction {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        std::lock_guard<std::mutex> m_Guard;
        sqlite3* m_pHandle = nullptr;  // the connection it began on; null when none began
    };

private:
    static std::mutex m_TransactionLock;  // one Transaction at a time (SQLite does not nest them)
};
