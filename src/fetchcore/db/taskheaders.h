#pragma once

#include <string>

#include "fetchcore/db/downloaddb.h"

extern const char* const TASK_HEADERS_TABLE_NAME;           // "DownloadingTaskHeaders"
extern const char* const TASK_HEADERS_DELETE_TRIGGER_NAME;  // "Task_Headers_Delete"

// The request header lines a task's video is fetched with ("Name: value\r\n" each: the ones its
// page's resolver named, its Cookie line among them), kept in a table of their own beside the
// task and block tables so that a resume sends them again and a database without the table
// still opens. A trigger deletes a task's lines with its task row. The lines may carry
// secrets: they live here and in memory only, never in a log or the history. Every value is a
// bound parameter; any thread (the shared connection).
class TaskHeaders : public DownloadDB {
public:
    // Creates the table and its trigger when they are missing: 0, or SQLite's error code.
    static int InitTable();

    // Stores (or replaces) the task's lines, or with "" removes them: 0, or -1 when it failed
    // or the id is empty.
    static int Store(const std::string& taskId, const std::string& headers);
    // The stored lines; "" when there are none or the query failed.
    static std::string Find(const std::string& taskId);
};
