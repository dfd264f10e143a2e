#include "fetchcore/db/downloaddb.h"

#include <cstddef>

#include "fetchcore/support/assertion.h"

const char* const TASK_TABLE_NAME = "DownloadingTask";
const char* const TASK_DETAIL_TABLE_NAME = "DownloadingTaskDetail";
const char* const TASK_DELETE_TRIGGER_NAME = "Task_TaskID_Delete";

std::atomic<sqlite3*> DownloadDB::m_DatabaseHandle{nullptr};

void DownloadDB::SetDataBaseHandle(sqlite3* handle)
{
    FC_ASSERT(NULL != handle);
    m_DatabaseHandle = handle;
}
