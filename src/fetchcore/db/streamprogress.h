#pragma once

#include <cstdint>
#include <string>

#include "fetchcore/db/downloaddb.h"

extern const char* const TASK_STREAM_TABLE_NAME;           // "DownloadingTaskStream"
extern const char* const TASK_STREAM_DELETE_TRIGGER_NAME;  // "Task_Stream_Delete"

// How far one stream of a task got: the manifest and rendition it was fetched from, the digest
// of its segment list, and the length of the part file's prefix that holds its first
// SegmentsDone segments. A table of its own beside the task and block tables, so that a
// database without it still opens and resumes files; a trigger deletes a task's streams with
// its task row. Every value is a bound parameter; any thread (the shared connection).
class StreamProgress : public DownloadDB {
public:
    std::string strTaskID;
    int32_t nStream = 0;  // 0 the first stream of the task (video or muxed), 1 the audio
    std::string strManifestUrl;
    std::string strRendition;
    std::string strDigest;
    std::string strPartPath;
    uint64_t uSegmentsDone = 0;
    uint64_t uPartBytes = 0;

    // Creates the table and its trigger when they are missing: 0, or SQLite's error code.
    static int InitTable();
    // Stores (or replaces) the row: 0, or -1 when it failed or there is no database.
    static int Store(const StreamProgress& row);
    // The row of the task's stream; false when there is none or the query failed.
    static bool Find(const std::string& taskId, int32_t stream, StreamProgress& row);
    // Deletes every stream row of the task: 0, or -1.
    static int Delete(const std::string& taskId);
};
