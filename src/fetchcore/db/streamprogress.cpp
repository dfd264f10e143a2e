/*
 * Keeps each stream's resume progress in its own table, keyed by TaskID and stream number. A
 * trigger clears a task's stream rows when its task row is deleted. Store, Find and Delete each
 * prepare one statement on the shared connection, bind every value and step it once; the local
 * Statement wrapper finalizes it on every return path. Store replaces a whole row by its primary
 * key, so a stream's progress is written as one unit rather than column by column.
 */
#include "fetchcore/db/streamprogress.h"

#include "fetchcore/db/sqlitedbhelper.h"

const char* const TASK_STREAM_TABLE_NAME = "DownloadingTaskStream";
const char* const TASK_STREAM_DELETE_TRIGGER_NAME = "Task_Stream_Delete";

namespace {

// Owns only the prepared statement. The destructor finalizes it even when prepare failed and left
// it null. Column turns a NULL column into an empty string and reads the byte count after the
// text, so the count measures that text.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
    void Text(int index, const std::string& text)
    {
        sqlite3_bind_text(handle, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    std::string Column(int index)
    {
        const unsigned char* text = sqlite3_column_text(handle, index);
        if (!text) return std::string();
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(handle, index)));
    }
};

}  // namespace

int StreamProgress::InitTable()
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle) return SQLITE_MISUSE;
    // The names are our own constants; no outside text reaches these statements.
    if (SQLite::SQLiteDbHelper::TableIsExist(TASK_STREAM_TABLE_NAME, handle) != 0) {
        const std::string sql =
            std::string(" CREATE TABLE IF NOT EXISTS ") + TASK_STREAM_TABLE_NAME +
            " ( TaskID VARCHAR(64) NOT NULL, Stream INTEGER NOT NULL, "
            " ManifestUrl TEXT NOT NULL, Rendition TEXT NOT NULL, Digest TEXT NOT NULL, "
            " PartPath TEXT NOT NULL, SegmentsDone INTEGER NOT NULL, PartBytes INTEGER NOT NULL, "
            " PRIMARY KEY ( TaskID, Stream ) ); ";
        const int created = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
        if (created != SQLITE_OK) return created;
    }
    // The trigger sits on the task table, so this must run after DownloadingTask::InitTable has
    // created it, as OpenDataBase orders them.
    if (SQLite::SQLiteDbHelper::TriggerIsExist(TASK_STREAM_DELETE_TRIGGER_NAME, handle) != 0) {
        const std::string sql = std::string(" CREATE TRIGGER ") + TASK_STREAM_DELETE_TRIGGER_NAME +
                                " BEFORE DELETE ON " + TASK_TABLE_NAME +
                                " FOR EACH ROW BEGIN DELETE FROM " + TASK_STREAM_TABLE_NAME +
                                " WHERE TaskID = old.TaskID; END; ";
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    }
    return 0;
}

int StreamProgress::Store(const StreamProgress& row)
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle || row.strTaskID.empty()) return -1;
    // INSERT OR REPLACE works on the (TaskID, Stream) key. For example, storing stream 1 of a task
    // twice leaves one row holding the later SegmentsDone and PartBytes.
    const std::string sql = std::string(" INSERT OR REPLACE INTO ") + TASK_STREAM_TABLE_NAME +
                            " ( TaskID, Stream, ManifestUrl, Rendition, Digest, PartPath, "
                            " SegmentsDone, PartBytes ) VALUES(?,?,?,?,?,?,?,?); ";
    Statement statement;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement.handle, nullptr) != SQLITE_OK)
        return -1;
    statement.Text(1, row.strTaskID);
    sqlite3_bind_int(statement.handle, 2, row.nStream);
    statement.Text(3, row.strManifestUrl);
    statement.Text(4, row.strRendition);
    statement.Text(5, row.strDigest);
    statement.Text(6, row.strPartPath);
    // Counts above INT64_MAX become negative when cast to sqlite3_int64, and Find treats a
    // negative count read back as no row.
    sqlite3_bind_int64(statement.handle, 7, static_cast<sqlite3_int64>(row.uSegmentsDone));
    sqlite3_bind_int64(statement.handle, 8, static_cast<sqlite3_int64>(row.uPartBytes));
    return sqlite3_step(statement.handle) == SQLITE_DONE ? 0 : -1;
}

bool StreamProgress::Find(const std::string& taskId, int32_t stream, StreamProgress& row)
{
    sqlite3* handle = m_DatabaseHandle;
    if (!handle || taskId.empty()) return false;
    const std::string sql = std::string(
                                " SELECT ManifestUrl, Rendition, Digest, PartPath, "
                                " SegmentsDone, PartBytes FROM ") +
                            TASK_STREAM_TABLE_NAME + " WHERE TaskID = ? AND Stream = ?; ";
    Statement statement;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement.handle, nullptr) != SQLITE_OK)
        return false;
    statement.Text(1, taskId);
    sqlite3_bind_int(statement.handle, 2, stream);
    if (sqlite3_step(statement.handle) != SQLITE_ROW) return false;
    row.strTaskID = taskId;
    row.nStream = stream;
    row.strManifestUrl = statement.Column(0);
    row.strRendition = statement.Column(1);
    row.strDigest = statement.Column(2);
    row.strPartPath = statement.Column(3);
    const sqlite3_int64 done = sqlite3_column_int64(statement.handle, 4);
    const sqlite3_int64 bytes = sqlite3_column_int64(statement.handle, 5);
    // By this point the text fields and the key of row are already overwritten, so a false here
    // leaves row partly filled. A false from an earlier return leaves row untouched.
    if (done < 0 || bytes < 0) return false;
    row.uSegmentsDone = static_cast<uint64_t>(done);
    row.uPartBytes = static_cast<uint64_t>(bytes);
    return true;
}

int StreamProgress::Delete(const std::string& taskId)
{
    sqlite3* handle = m_DatabaseHandle;
    // Removes every stream row of the task; a task with no stream rows still gives 0.
    if (!handle || taskId.empty()) return -1;
    const std::string sql =
        std::string(" DELETE FROM ") + TASK_STREAM_TABLE_NAME + " WHERE TaskID = ?; ";
    Statement statement;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement.handle, nullptr) != SQLITE_OK)
        return -1;
    statement.Text(1, taskId);
    return sqlite3_step(statement.handle) == SQLITE_DONE ? 0 : -1;
}
