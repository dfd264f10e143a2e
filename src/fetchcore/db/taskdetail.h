#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/db/sqlitedbhelper.h"

// Columns of DownloadingTaskDetail, in order; bit i of a change mask marks column i.
enum TaskDetailColumns {
    TASK_DETAIL_SERIAL_ID = 0,
    TASK_DETAIL_TASK_ID = 1,
    TASK_DETAIL_START = 2,
    TASK_DETAIL_CURRENT = 3,
    TASK_DETAIL_END = 4,
    TASK_DETAIL_COLUMN_COUNT = 5,
};
extern const SQLite::tagSqliteDataType TaskDetailColumnDataType[TASK_DETAIL_COLUMN_COUNT];

// One block of a file download and its row in DownloadingTaskDetail: bytes uStart..uEnd
// (inclusive) of the file, of which uCurrent bytes from uStart are already in the file.
// uStart = uEnd = 0 stands for the whole file fetched without a range (never stored).
class TaskDetail : public DownloadDB {
public:
    TaskDetail() = default;  // empty texts, zeros, mask 0
    // All five columns marked.
    TaskDetail(const std::string& serialId, const std::string& taskId, uint64_t start,
               uint64_t current, uint64_t end);

    static uint32_t Bit(TaskDetailColumns column) { return 1u << column; }

    // Creates the block table when it is missing: 0, or SQLite's error code.
    static int InitTable();

    // The context is not read. Inserts all five columns: 0, or -1 when SerialID or TaskID is
    // empty or the insert fails.
    static int AddRowTaskDetail(void* context, TaskDetail* block);
    // Updates the marked columns among TaskID, Start, Current, End of the rows with the block's
    // SerialID: 0, or -1 when nothing is marked, SerialID or TaskID is empty, or it failed.
    static int UpdateTaskDetail(void* context, TaskDetail* block);

    std::string strSerialID;  // task id + "_" + block number
    std::string strTaskID;
    uint64_t uStart = 0;
    uint64_t uCurrent = 0;
    uint64_t uEnd = 0;
    uint32_t uChangeMask = 0;  // bits of TaskDetailColumns
};

// Blocks of one file by SerialID (the text order is the block order up to 10 blocks).
typedef std::map<std::string, TaskDetail> TaskDetailMap;

// Database hook for one block; the block downloader calls it with a null context.
typedef int (*TaskDetailHook)(void* context, TaskDetail* block);
