#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/db/sqlitedbhelper.h"
#include "fetchcore/db/taskdetail.h"

// Columns of DownloadingTask, in order; bit i of a change mask marks column i.
enum TaskMainColumns {
    TASK_MAIN_TASK_ID = 0,
    TASK_MAIN_WEB_URL = 1,
    TASK_MAIN_DOWNLOAD_URL = 2,
    TASK_MAIN_SAVE_PATH = 3,
    TASK_MAIN_RESUME = 4,
    TASK_MAIN_FILE_SIZE = 5,
    TASK_MAIN_THREAD_NUMBER = 6,
    TASK_MAIN_COLUMN_COUNT = 7,
};
extern const SQLite::tagSqliteDataType TaskMainDataType[TASK_MAIN_COLUMN_COUNT];

// The resume row of one task in DownloadingTask: where its video comes from and goes to.
// Every operation runs its statement with bound values on the shared connection; any thread.
class DownloadingTask : public DownloadDB {
public:
    DownloadingTask() = default;  // empty texts, zeros, mask 0
    // All seven columns marked; bResume := resume > 0.
    DownloadingTask(const std::string& taskId, const std::string& webUrl,
                    const std::string& downloadUrl, const std::string& savePath, int resume,
                    uint64_t fileSize, int32_t threadNumber);

    static uint32_t Bit(TaskMainColumns column) { return 1u << column; }

    // Store the text and mark the column; -1 for null, else 0.
    int SetTaskID(const char* taskId);
    int SetDownloadUrl(const char* downloadUrl);

    // Creates the task table and the delete trigger when they are missing: 0, or SQLite's
    // error code of the first statement that failed.
    static int InitTable();

    // The task row with that id, or null when there is none or the query fails. A null id is a
    // caller error.
    static std::unique_ptr<DownloadingTask> FindTask(const char* taskId);
    // Empties blocks, then reads every block row of the task into it by SerialID: 0 when at
    // least one was read, -1 when none, 1 when the query could not be prepared.
    static int TaskDetailMapData(const char* taskId, TaskDetailMap& blocks);

    // The context of these hooks is not read.
    // Inserts all seven columns: 0; -1 without touching the database when TaskID, DownloadUrl
    // or SavePath is empty; 1 when the insert fails (for example an existing TaskID).
    static int AddRowEvent(void* context, DownloadingTask* row);
    // Updates the marked columns among WebUrl..ThreadNumber of the row's TaskID (never TaskID
    // itself): 0; 1 when nothing is marked or it cannot be prepared; -1 when it failed.
    static int UpdateEvent(void* context, DownloadingTask* row);
    // Deletes the row of the row's TaskID, and through the trigger its block rows: 0 or -1.
    static int DeleteEvent(void* context, DownloadingTask* row);

    std::string strTaskID;
    std::string strWebUrl;
    std::string strDownloadUrl;
    std::string strSavePath;
    bool bResume = false;       // set once the file was set up for block download
    uint64_t uFileSize = 0;     // bytes
    int32_t nThreadNumber = 0;  // number of blocks
    uint32_t uChangeMask = 0;   // bits of TaskMainColumns
};

// Database hook for the task row; the block downloader calls it with a null context.
typedef int (*TaskRowHook)(void* context, DownloadingTask* row);
