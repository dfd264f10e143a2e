#pragma once

#include <string>

#include "fetchcore/db/downloaddb.h"

extern const char* const TASK_VALIDATOR_TABLE_NAME;           // "DownloadingTaskValidator"
extern const char* const TASK_VALIDATOR_DELETE_TRIGGER_NAME;  // "Task_Validator_Delete"

// The validator (ETag or Last-Modified) of the server file a task's blocks were fetched from,
// kept in a table of its own beside the task and block tables, so that a database without it
// still opens and resumes. A trigger deletes a task's validator with its task row. Every value
// is a bound parameter; any thread (the shared connection).
class TaskValidator : public DownloadDB {
public:
    // Creates the table and its trigger when they are missing: 0, or SQLite's error code.
    static int InitTable();

    // Stores (or replaces) the task's validator: 0, or -1 when it failed or an argument is
    // empty.
    static int Store(const std::string& taskId, const std::string& validator);
    // The stored validator; "" when there is none (an older database, or a server without
    // validators) or the query failed.
    static std::string Find(const std::string& taskId);
};
