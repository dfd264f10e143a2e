/*
 * Creates the block table and writes its rows. Each row records one block of a task's file by
 * SerialID and TaskID, with Start, Current and End byte offsets. AddRowTaskDetail inserts all five
 * columns. UpdateTaskDetail builds an UPDATE from the columns marked in the block's change mask
 * and binds them in the same column order. The block table has no primary key, and its rows are
 * removed by the task table's delete trigger.
 */
#include "fetchcore/db/taskdetail.h"

#include <string>

#include "fetchcore/support/assertion.h"

const SQLite::tagSqliteDataType TaskDetailColumnDataType[TASK_DETAIL_COLUMN_COUNT] = {
    SQLite::SQLITE_DATA_TEXT, SQLite::SQLITE_DATA_TEXT, SQLite::SQLITE_DATA_INTEGER,
    SQLite::SQLITE_DATA_INTEGER, SQLite::SQLITE_DATA_INTEGER};

namespace {

const char* const kColumnNames[TASK_DETAIL_COLUMN_COUNT] = {"SerialID", "TaskID", "Start",
                                                            "Current", "End"};

}  // namespace

// The mask (1 << 5) - 1 = 31 marks all five columns, so updating a freshly built block writes
// TaskID, Start, Current and End.
TaskDetail::TaskDetail(const std::string& serialId, const std::string& taskId, uint64_t start,
                       uint64_t current, uint64_t end)
    : strSerialID(serialId),
      strTaskID(taskId),
      uStart(start),
      uCurrent(current),
      uEnd(end),
      uChangeMask((1u << TASK_DETAIL_COLUMN_COUNT) - 1)
{
}

int TaskDetail::InitTable()
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle) return SQLITE_MISUSE;
    // Only the table is checked; it has no trigger of its own. A failed existence query falls
    // through to CREATE TABLE IF NOT EXISTS, which does nothing when the table is already there.
    if (SQLite::SQLiteDbHelper::TableIsExist(TASK_DETAIL_TABLE_NAME, handle) == 0) return 0;
    // The table name is our own constant; no outside text reaches these statements.
    const std::string sql = std::string(" CREATE TABLE IF NOT EXISTS ") + TASK_DETAIL_TABLE_NAME +
                            " ( " + " SerialID VARCHAR(64) NOT NULL, " +
                            " TaskID VARCHAR(64) NOT NULL, Start INTEGER default 0, " +
                            " Current INTEGER default 0, End INTEGER default 0 ); ";
    return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
}

int TaskDetail::AddRowTaskDetail(void*, TaskDetail* block)
{
    FC_ASSERT(NULL != block);
    if (block->strSerialID.empty() || block->strTaskID.empty()) return -1;
    sqlite3* handle = m_DatabaseHandle;
    if (!handle) return -1;
    const std::string sql = std::string(" INSERT INTO ") + TASK_DETAIL_TABLE_NAME +
                            " ( SerialID ,TaskID, Start, Current, End ) " + " VALUES(?,?,?,?,?); ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
    sqlite3_bind_text(statement, 1, block->strSerialID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, block->strTaskID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 3, static_cast<sqlite3_int64>(block->uStart));
    sqlite3_bind_int64(statement, 4, static_cast<sqlite3_int64>(block->uCurrent));
    sqlite3_bind_int64(statement, 5, static_cast<sqlite3_int64>(block->uEnd));
    // The step result is kept so the statement is finalized before returning on both outcomes.
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return stepped == SQLITE_DONE ? 0 : -1;
}

int TaskDetail::UpdateTaskDetail(void*, TaskDetail* block)
{
    FC_ASSERT(NULL != block);
    if (block->strSerialID.empty() || block->strTaskID.empty()) return -1;
    std::string assignments;
    // Starts at TaskID, skipping SerialID, which is the WHERE key. Example: a mask with only bit 3
    // (value 8) gives "Current = ?". uCurrent binds to 1 and SerialID to 2.
    for (int column = TASK_DETAIL_TASK_ID; column < TASK_DETAIL_COLUMN_COUNT; ++column) {
        if (block->uChangeMask & (1u << column)) {
            if (!assignments.empty()) assignments += ", ";
            assignments += std::string(kColumnNames[column]) + " = ?";
        }
    }
    // Nothing marked returns -1 before the connection is read.
    if (assignments.empty()) return -1;
    sqlite3* handle = m_DatabaseHandle;
    if (!handle) return -1;
    const std::string sql = std::string(" UPDATE ") + TASK_DETAIL_TABLE_NAME + " SET " +
                            assignments + " WHERE SerialID = ?; ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
    int index = 1;
    for (int column = TASK_DETAIL_TASK_ID; column < TASK_DETAIL_COLUMN_COUNT; ++column) {
        if (!(block->uChangeMask & (1u << column))) continue;
        switch (column) {
            case TASK_DETAIL_TASK_ID:
                sqlite3_bind_text(statement, index++, block->strTaskID.c_str(), -1,
                                  SQLITE_TRANSIENT);
                break;
            case TASK_DETAIL_START:
                sqlite3_bind_int64(statement, index++, static_cast<sqlite3_int64>(block->uStart));
                break;
            case TASK_DETAIL_CURRENT:
                sqlite3_bind_int64(statement, index++, static_cast<sqlite3_int64>(block->uCurrent));
                break;
            case TASK_DETAIL_END:
                sqlite3_bind_int64(statement, index++, static_cast<sqlite3_int64>(block->uEnd));
                break;
        }
    }
    // The key takes the index after the last assignment, which matches its place at the end of the
    // statement.
    sqlite3_bind_text(statement, index, block->strSerialID.c_str(), -1, SQLITE_TRANSIENT);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return stepped == SQLITE_DONE ? 0 : -1;
}
