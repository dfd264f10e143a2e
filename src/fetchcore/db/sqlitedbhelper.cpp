/*
 * Maps the helper's thread-mode and object-kind enums onto SQLite's configuration call and
 * sqlite_master type names. It answers whether a named table, index or trigger exists with a bound
 * count query. The table and trigger checks are thin wrappers that the row classes' InitTable
 * methods call before creating their schema.
 */
#include "fetchcore/db/sqlitedbhelper.h"

#include <cstddef>

#include "fetchcore/support/assertion.h"

namespace SQLite {

int SQLiteDbHelper::SetSqlite3ThreadMode(int mode)
{
    switch (mode) {
        case SQLITE3_SINGLE_THREAD:
            return sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
        case SQLITE3_MULTI_THREAD:
            return sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        case SQLITE3_SERIALIZED:
            return sqlite3_config(SQLITE_CONFIG_SERIALIZED);
        default:
            return -1;
    }
}

int SQLiteDbHelper::SqliteObjectIsExist(const char* name, int kind, sqlite3* handle)
{
    FC_ASSERT(NULL != name);
    FC_ASSERT(NULL != handle);
    const char* type = nullptr;
    switch (kind) {
        case SQLITE_OBJECT_TABLE:
            type = "table";
            break;
        case SQLITE_OBJECT_INDEX:
            type = "index";
            break;
        case SQLITE_OBJECT_TRIGGER:
            type = "trigger";
            break;
        default:
            return -1;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?;", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return -1;
    }
    // The type is a string literal, so SQLITE_STATIC suffices. The name is copied, so the caller's
    // buffer need not outlive the step.
    sqlite3_bind_text(statement, 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, name, -1, SQLITE_TRANSIENT);
    // A failed step and a zero count both leave -1. The InitTable callers treat either result as
    // missing and run their CREATE.
    int found = -1;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int64(statement, 0) > 0) found = 0;
    sqlite3_finalize(statement);
    return found;
}

int SQLiteDbHelper::TableIsExist(const char* name, sqlite3* handle)
{
    return SqliteObjectIsExist(name, SQLITE_OBJECT_TABLE, handle);
}

int SQLiteDbHelper::TriggerIsExist(const char* name, sqlite3* handle)
{
    return SqliteObjectIsExist(name, SQLITE_OBJECT_TRIGGER, handle);
}

}  // namespace SQLite
