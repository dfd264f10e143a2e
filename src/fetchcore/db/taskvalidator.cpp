/*
 * Keeps one validator string per task in its own table. A trigger deletes the matching row
 * whenever the task's row is deleted from the task table. InitTable must run first. Store inserts
 * or replaces a task's row and refuses empty values. Find returns the stored text, or "" for a
 * missing row, an empty id or a failed query. Each statement is prepared, bound, stepped once and
 * finalized before the method returns.
 */
#include "fetchcore/db/taskvalidator.h"

#include "fetchcore/db/sqlitedbhelper.h"

const char* const TASK_VALIDATOR_TABLE_NAME = "DownloadingTaskValidator";
const char* const TASK_VALIDATOR_DELETE_TRIGGER_NAME = "Task_Validator_Delete";

int TaskValidator::InitTable()
{
    sqlite3* handle = m_DatabaseHandle;
    // No connection gives SQLITE_MISUSE, so every failure of InitTable is reported as a SQLite
    // code.
    if (!handle) return SQLITE_MISUSE;
    // The names are our own constants; no outside text reaches these statements.
    if (SQLite::SQLiteDbHelper::TableIsExist(TASK_VALIDATOR_TABLE_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TABLE IF NOT EXISTS ") +
                                TASK_VALIDATOR_TABLE_NAME +
                                " ( TaskID VARCHAR(64) NOT NULL PRIMARY KEY, "
                                " Validator VARCHAR(256) NOT NULL ); ";
        const int created = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        // The trigger is not tried after the table could not be created.
        if (created != SQLITE_OK) return created;
    }
    // A nonzero answer means the trigger is missing. The CREATE TRIGGER below has no IF NOT
    // EXISTS, so this check is what keeps a second InitTable from failing.
    if (SQLite::SQLiteDbHelper::TriggerIsExist(TASK_VALIDATOR_DELETE_TRIGGER_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TRIGGER ") +
                                TASK_VALIDATOR_DELETE_TRIGGER_NAME + " BEFORE DELETE ON " +
                                TASK_TABLE_NAME + " FOR EACH ROW BEGIN DELETE FROM " +
                                TASK_VALIDATOR_TABLE_NAME + " WHERE TaskID = old.TaskID; END; ";
        // The trigger's creation result is the method's result: 0 on SQLITE_OK.
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    }
    return 0;
}

int TaskValidator::Store(const std::string& taskId, const std::string& validator)
{
    sqlite3* handle = m_DatabaseHandle;
    // An empty validator is refused here, so an empty result from Find always means that nothing
    // was stored.
    if (!handle || taskId.empty() || validator.empty()) return -1;
    // TaskID is the primary key: storing again for the same task replaces the earlier validator.
    const std::string sql = std::string(" INSERT OR REPLACE INTO ") + TASK_VALIDATOR_TABLE_NAME +
                            " ( TaskID, Validator ) VALUES(?,?); ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
    sqlite3_bind_text(statement, 1, taskId.c_str(), static_cast<int>(taskId.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, validator.c_str(), static_cast<int>(validator.size()),
                      SQLITE_TRANSIENT);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A failed step still finalizes the statement before -1 is returned.
    return stepped == SQLITE_DONE ? 0 : -1;
}

std::string TaskValidator::Find(const std::string& taskId)
{
    sqlite3* handle = m_DatabaseHandle;
    // Without a connection or an id the answer is the same "" as for a task with no row.
    if (!handle || taskId.empty()) return std::string();
    const std::string sql =
        std::string(" SELECT Validator FROM ") + TASK_VALIDATOR_TABLE_NAME + " WHERE TaskID = ?; ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return std::string();
    }
    sqlite3_bind_text(statement, 1, taskId.c_str(), static_cast<int>(taskId.size()),
                      SQLITE_TRANSIENT);
    std::string validator;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text) {
            // The bytes are copied with their exact count, so the returned string does not depend
            // on a terminator.
            validator.assign(reinterpret_cast<const char*>(text),
                             static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
    }
    sqlite3_finalize(statement);
    return validator;
}
