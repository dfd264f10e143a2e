/*
 * Maps rows of the task table to DownloadingTask objects through bound statements on the shared
 * connection. A local Statement wrapper prepares one statement, binds text and integers, and
 * finalizes the statement when it leaves scope, so each method prepares, steps and releases within
 * one call. Objects built by the value constructor, including those FindTask returns, have every
 * column marked in uChangeMask; the setters add single marks, and UpdateEvent writes only the
 * marked columns. InitTable also installs the trigger that deletes a task's block rows before its
 * task row goes, so DeleteEvent needs only one statement.
 */
#include "fetchcore/db/downloadingtask.h"

#include "fetchcore/support/assertion.h"

const SQLite::tagSqliteDataType TaskMainDataType[TASK_MAIN_COLUMN_COUNT] = {
    SQLite::SQLITE_DATA_TEXT,   SQLite::SQLITE_DATA_TEXT,    SQLite::SQLITE_DATA_TEXT,
    SQLite::SQLITE_DATA_TEXT,   SQLite::SQLITE_DATA_INTEGER, SQLite::SQLITE_DATA_INTEGER,
    SQLite::SQLITE_DATA_INTEGER};

namespace {

// Indexed by TaskMainColumns, and UpdateEvent builds its SET list from it, so the order must match
// the enum.
const char* const kColumnNames[TASK_MAIN_COLUMN_COUNT] = {
    "TaskID", "WebUrl", "DownloadUrl", "SavePath", "Resume", "FileSize", "ThreadNumber"};

// A NULL column gives an empty string. The length comes from sqlite3_column_bytes, read after the
// text, so the string holds every byte of the value, embedded NULs included.
std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Every statement is prepared, run and finalized within one call.
class Statement {
public:
    // With no connection, m_ok stays false and m_statement stays null; callers then return their
    // failure result without touching SQLite, and finalizing a null statement does nothing.
    Statement(sqlite3* handle, const std::string& sql)
    {
        if (handle)
            m_ok = sqlite3_prepare_v2(handle, sql.c_str(), -1, &m_statement, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    bool ok() const { return m_ok; }
    sqlite3_stmt* get() const { return m_statement; }
    // SQLITE_TRANSIENT makes SQLite copy the text. FindTask binds a temporary std::string built
    // from a const char*, and that temporary is destroyed before the step runs.
    void Text(int index, const std::string& text)
    {
        sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Integer(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};

}  // namespace

DownloadingTask::DownloadingTask(const std::string& taskId, const std::string& webUrl,
                                 const std::string& downloadUrl, const std::string& savePath,
                                 int resume, uint64_t fileSize, int32_t threadNumber)
    : strTaskID(taskId),
      strWebUrl(webUrl),
      strDownloadUrl(downloadUrl),
      strSavePath(savePath),
      bResume(resume > 0),
      uFileSize(fileSize),
      nThreadNumber(threadNumber),
      uChangeMask((1u << TASK_MAIN_COLUMN_COUNT) - 1)
{
}

// The new id is marked in bit 0, but UpdateEvent never writes TaskID. The id only changes which
// row the next update or delete targets.
int DownloadingTask::SetTaskID(const char* taskId)
{
    if (!taskId) return -1;
    strTaskID = taskId;
    uChangeMask |= Bit(TASK_MAIN_TASK_ID);
    return 0;
}

int DownloadingTask::SetDownloadUrl(const char* downloadUrl)
{
    if (!downloadUrl) return -1;
    strDownloadUrl = downloadUrl;
    uChangeMask |= Bit(TASK_MAIN_DOWNLOAD_URL);
    return 0;
}

int DownloadingTask::InitTable()
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle) return SQLITE_MISUSE;
    // The names are our own constants; no outside text reaches these statements.
    if (SQLite::SQLiteDbHelper::TableIsExist(TASK_TABLE_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TABLE IF NOT EXISTS ") + TASK_TABLE_NAME +
                                " ( " + " TaskID VARCHAR(64) NOT NULL PRIMARY KEY, " +
                                " WebUrl VARCHAR(1024), DownloadUrl VARCHAR(1024), " +
                                " SavePath VARCHAR(512), Resume INTEGER default 0, " +
                                " FileSize INTEGER default 0, ThreadNumber INTEGER default 0 ); ";
        const int created = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        if (created != SQLITE_OK) return created;
    }
    // The trigger fires BEFORE DELETE on the task table and removes the block rows with the same
    // TaskID. Deleting a task row therefore removes its blocks within the same statement.
    if (SQLite::SQLiteDbHelper::TriggerIsExist(TASK_DELETE_TRIGGER_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TRIGGER ") + TASK_DELETE_TRIGGER_NAME + " " +
                                " BEFORE DELETE ON " + TASK_TABLE_NAME + " " + " FOR EACH ROW " +
                                " BEGIN " + " DELETE FROM " + TASK_DETAIL_TABLE_NAME +
                                " WHERE TaskID = old.TaskID; " + " END; ";
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    }
    return 0;
}

std::unique_ptr<DownloadingTask> DownloadingTask::FindTask(const char* taskId)
{
    FC_ASSERT(NULL != taskId);
    Statement query(m_DatabaseHandle,
                    std::string(" SELECT TaskID, WebUrl, DownloadUrl, SavePath, Resume, FileSize, "
                                "ThreadNumber FROM ") +
                        TASK_TABLE_NAME + " WHERE TaskID = ?; ");
    if (!query.ok()) return nullptr;
    query.Text(1, taskId);
    if (sqlite3_step(query.get()) != SQLITE_ROW) return nullptr;
    sqlite3_stmt* s = query.get();
    // Integer columns come back as int64 and are cast to the member types. A FileSize stored from
    // a uint64 above INT64_MAX reads back negative, and the cast restores the original value; any
    // positive Resume becomes true.
    return std::make_unique<DownloadingTask>(ColumnText(s, 0), ColumnText(s, 1), ColumnText(s, 2),
                                             ColumnText(s, 3),
                                             static_cast<int>(sqlite3_column_int64(s, 4)),
                                             static_cast<uint64_t>(sqlite3_column_int64(s, 5)),
                                             static_cast<int32_t>(sqlite3_column_int64(s, 6)));
}

int DownloadingTask::TaskDetailMapData(const char* taskId, TaskDetailMap& blocks)
{
    FC_ASSERT(NULL != taskId);
    // Cleared first, so the caller finds an empty map when the query cannot be prepared.
    blocks.clear();
    Statement query(m_DatabaseHandle, std::string(" SELECT SerialID, TaskID, Start, Current, End "
                                                  "FROM ") +
                                          TASK_DETAIL_TABLE_NAME + " WHERE TaskID = ?; ");
    if (!query.ok()) return 1;
    query.Text(1, taskId);
    sqlite3_stmt* s = query.get();
    // A step error ends the loop just like the end of the rows, so any rows read before the error
    // stay in blocks.
    while (sqlite3_step(s) == SQLITE_ROW) {
        TaskDetail block(ColumnText(s, 0), ColumnText(s, 1),
                         static_cast<uint64_t>(sqlite3_column_int64(s, 2)),
                         static_cast<uint64_t>(sqlite3_column_int64(s, 3)),
                         static_cast<uint64_t>(sqlite3_column_int64(s, 4)));
        // If two rows share a SerialID, the later row replaces the earlier one.
        blocks[block.strSerialID] = block;
    }
    return blocks.empty() ? -1 : 0;
}

int DownloadingTask::AddRowEvent(void*, DownloadingTask* row)
{
    FC_ASSERT(NULL != row);
    if (row->strTaskID.empty() || row->strDownloadUrl.empty() || row->strSavePath.empty()) {
        return -1;
    }
    Statement insert(
        m_DatabaseHandle,
        std::string(" INSERT INTO ") + TASK_TABLE_NAME +
            " ( TaskID ,WebUrl, DownloadUrl, SavePath, Resume, FileSize, ThreadNumber ) " +
            " VALUES(?,?,?,?,?,?,?); ");
    if (!insert.ok()) return 1;
    insert.Text(1, row->strTaskID);
    insert.Text(2, row->strWebUrl);
    insert.Text(3, row->strDownloadUrl);
    insert.Text(4, row->strSavePath);
    insert.Integer(5, row->bResume ? 1 : 0);
    insert.Integer(6, static_cast<int64_t>(row->uFileSize));
    insert.Integer(7, row->nThreadNumber);
    return sqlite3_step(insert.get()) == SQLITE_DONE ? 0 : 1;
}

int DownloadingTask::UpdateEvent(void*, DownloadingTask* row)
{
    FC_ASSERT(NULL != row);
    std::string assignments;
    // Starts at WebUrl, so TaskID is never assigned; it is the WHERE key. Example: mask 36 (bits 2
    // and 5) gives "DownloadUrl = ?, FileSize = ?". strDownloadUrl binds to 1, uFileSize to 2 and
    // TaskID to 3.
    for (int column = TASK_MAIN_WEB_URL; column < TASK_MAIN_COLUMN_COUNT; ++column) {
        if (row->uChangeMask & (1u << column)) {
            if (!assignments.empty()) assignments += ", ";
            assignments += std::string(kColumnNames[column]) + " = ?";
        }
    }
    // A mask of 0, or one marking only TaskID (mask 1), returns 1 before touching the database.
    if (assignments.empty()) return 1;
    Statement update(m_DatabaseHandle, std::string(" UPDATE ") + TASK_TABLE_NAME + " SET " +
                                           assignments + " WHERE TaskID = ?; ");
    if (!update.ok()) return 1;
    int index = 1;
    for (int column = TASK_MAIN_WEB_URL; column < TASK_MAIN_COLUMN_COUNT; ++column) {
        if (!(row->uChangeMask & (1u << column))) continue;
        switch (column) {
            case TASK_MAIN_WEB_URL:
                update.Text(index++, row->strWebUrl);
                break;
            case TASK_MAIN_DOWNLOAD_URL:
                update.Text(index++, row->strDownloadUrl);
                break;
            case TASK_MAIN_SAVE_PATH:
                update.Text(index++, row->strSavePath);
                break;
            case TASK_MAIN_RESUME:
                update.Integer(index++, row->bResume ? 1 : 0);
                break;
            case TASK_MAIN_FILE_SIZE:
                update.Integer(index++, static_cast<int64_t>(row->uFileSize));
                break;
            case TASK_MAIN_THREAD_NUMBER:
                update.Integer(index++, row->nThreadNumber);
                break;
        }
    }
    update.Text(index, row->strTaskID);
    // An UPDATE that matches no row still ends with SQLITE_DONE, so an unknown TaskID gives 0. The
    // mask is not cleared here, so the same columns are written again on the next call.
    return sqlite3_step(update.get()) == SQLITE_DONE ? 0 : -1;
}

// Deleting fires both BEFORE DELETE triggers on the task table: the block trigger from InitTable
// and the stream trigger from StreamProgress. One statement therefore removes all of the task's
// rows, and an unknown TaskID still gives 0.
int DownloadingTask::DeleteEvent(void*, DownloadingTask* row)
{
    FC_ASSERT(NULL != row);
    Statement remove(m_DatabaseHandle,
                     std::string(" DELETE FROM ") + TASK_TABLE_NAME + " WHERE TaskID = ?; ");
    if (!remove.ok()) return -1;
    remove.Text(1, row->strTaskID);
    return sqlite3_step(remove.get()) == SQLITE_DONE ? 0 : -1;
}
