/*
 * Keeps each task's request header lines in a table of their own, reached through the connection
 * handle that DownloadDB holds. InitTable must run before Store or Find: it creates the table,
 * then a trigger that removes a task's row whenever that task's row is deleted from the task
 * table. Store writes or, for empty text, deletes the row, and Find reads it back. Both bind every
 * value as a parameter and finalize their statement before returning.
 */
#include "fetchcore/db/taskheaders.h"

#include "fetchcore/db/sqlitedbhelper.h"

const char* const TASK_HEADERS_TABLE_NAME = "DownloadingTaskHeaders";
const char* const TASK_HEADERS_DELETE_TRIGGER_NAME = "Task_Headers_Delete";

int TaskHeaders::InitTable()
{
    sqlite3* handle = m_DatabaseHandle;
    // With no open connection there is nothing to create, and the answer is still a SQLite code,
    // as in every other failure of this method.
    if (!handle) return SQLITE_MISUSE;
    // The names are our own constants; no outside text reaches these statements.
    if (SQLite::SQLiteDbHelper::TableIsExist(TASK_HEADERS_TABLE_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TABLE IF NOT EXISTS ") +
                                TASK_HEADERS_TABLE_NAME +
                                " ( TaskID VARCHAR(64) NOT NULL PRIMARY KEY, "
                                " Headers TEXT NOT NULL ); ";
        const int created = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        // After a failed creation the trigger is not attempted, and SQLite's code goes back
        // unchanged.
        if (created != SQLITE_OK) return created;
    }
    if (SQLite::SQLiteDbHelper::TriggerIsExist(TASK_HEADERS_DELETE_TRIGGER_NAME, handle) != 0) {
        // The trigger fires before each deleted task row. Removing a task therefore removes its
        // header line row too, and no caller has to clean this table up.
        const std::string sql = std::string(" CREATE TRIGGER ") + TASK_HEADERS_DELETE_TRIGGER_NAME +
                                " BEFORE DELETE ON " + TASK_TABLE_NAME +
                                " FOR EACH ROW BEGIN DELETE FROM " + TASK_HEADERS_TABLE_NAME +
                                " WHERE TaskID = old.TaskID; END; ";
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    }
    return 0;
}

int TaskHeaders::Store(const std::string& taskId, const std::string& headers)
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle || taskId.empty()) return -1;
    // No lines: whatever an earlier run of the task stored goes.
    const std::string sql =
        headers.empty()
            ? std::string(" DELETE FROM ") + TASK_HEADERS_TABLE_NAME + " WHERE TaskID = ?; "
            : std::string(" INSERT OR REPLACE INTO ") + TASK_HEADERS_TABLE_NAME +
                  " ( TaskID, Headers ) VALUES(?,?); ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
    // The explicit length means no terminator is needed, and SQLITE_TRANSIENT has SQLite take its
    // own copy before the string can go away.
    sqlite3_bind_text(statement, 1, taskId.c_str(), static_cast<int>(taskId.size()),
                      SQLITE_TRANSIENT);
    if (!headers.empty()) {
        sqlite3_bind_text(statement, 2, headers.c_str(), static_cast<int>(headers.size()),
                          SQLITE_TRANSIENT);
    }
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // Only SQLITE_DONE counts as success. A DELETE that matches no row also finishes with
    // SQLITE_DONE and returns 0.
    return stepped == SQLITE_DONE ? 0 : -1;
}

std::string TaskHeaders::Find(const std::string& taskId)
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle || taskId.empty()) return std::string();
    const std::string sql =
        std::string(" SELECT Headers FROM ") + TASK_HEADERS_TABLE_NAME + " WHERE TaskID = ?; ";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return std::string();
    }
    sqlite3_bind_text(statement, 1, taskId.c_str(), static_cast<int>(taskId.size()),
                      SQLITE_TRANSIENT);
    std::string headers;
    // TaskID is the primary key, so at most one row comes back and a single step reads it.
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text) {
            // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so it
            // counts exactly the bytes of the text just returned.
            headers.assign(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
    }
    sqlite3_finalize(statement);
    return headers;
}
