/*
 * Holds the one SQLite connection the row classes share in an atomic, which they read before each
 * statement. A process-wide mutex lets only one Transaction at a time wrap the statements run
 * meanwhile in BEGIN IMMEDIATE and COMMIT.
 */
#include "fetchcore/db/downloaddb.h"

#include <cstddef>

#include "fetchcore/support/assertion.h"

const char* const TASK_TABLE_NAME = "DownloadingTask";
const char* const TASK_DETAIL_TABLE_NAME = "DownloadingTaskDetail";
const char* const TASK_DELETE_TRIGGER_NAME = "Task_TaskID_Delete";

std::atomic<sqlite3*> DownloadDB::m_DatabaseHandle{nullptr};
std::mutex DownloadDB::m_TransactionLock;

void DownloadDB::SetDataBaseHandle(sqlite3* handle)
{
    FC_ASSERT(NULL != handle);
    m_DatabaseHandle = handle;
}

DownloadDB::Transaction::Transaction() : m_Guard(m_TransactionLock)
{
    sqlite3* handle = m_DatabaseHandle;
    // IMMEDIATE takes the write lock now, so the commit cannot meet another writer's lock.
    if (handle && sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_pHandle = handle;
}

// The mutex guard is a member, so it is released only after this body has committed; the next
// Transaction cannot begin before the commit ends. m_pHandle keeps the connection the transaction
// began on, and the commit goes there even if the shared handle has changed since.
DownloadDB::Transaction::~Transaction()
{
    if (!m_pHandle) return;
    if (sqlite3_exec(m_pHandle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_pHandle, "ROLLBACK", nullptr, nullptr, nullptr);
}
