#pragma once

#include <sqlite3.h>

namespace SQLite {

// Threading modes of the SQLite library (sqlite3_config).
enum tagSqlite3ThreadMode {
    SQLITE3_SINGLE_THREAD = 1,
    SQLITE3_MULTI_THREAD = 2,
    SQLITE3_SERIALIZED = 3,  // one connection may be shared by many threads
};

// Kinds of schema objects, as sqlite_master names them.
enum tagSqliteObjectType {
    SQLITE_OBJECT_TABLE = 0,
    SQLITE_OBJECT_INDEX = 1,
    SQLITE_OBJECT_TRIGGER = 2,
};

// Column kinds of the resume tables.
enum tagSqliteDataType {
    SQLITE_DATA_TEXT = 0,
    SQLITE_DATA_INTEGER = 1,
};

class SQLiteDbHelper {
public:
    virtual ~SQLiteDbHelper() = default;

    // Configures the library's threading mode (1..3); -1 for other values. Otherwise returns
    // sqlite3_config's result: SQLITE_MISUSE once the library is in use (the mode it has stays).
    static int SetSqlite3ThreadMode(int mode);

    // 0 when at least one schema object of that kind and name exists; -1 when none exists,
    // when the query fails or when the kind is unknown. Null name or handle: caller error.
    static int SqliteObjectIsExist(const char* name, int kind, sqlite3* handle);
    static int TableIsExist(const char* name, sqlite3* handle);
    static int TriggerIsExist(const char* name, sqlite3* handle);
};

}  // namespace SQLite
