/*
 * Exercises the resume database through static calls only: each case opens a fresh database file
 * in its own sandbox in SetUp, drives DownloadingTask and TaskDetail rows through add, update,
 * find and delete, and closes the connection in TearDown. The connection sits in the static
 * DownloadDB::m_DatabaseHandle, so the cases also read it directly for raw row counts and schema
 * lookups. The checks cover schema creation, quoted text, values beyond 32 bits, refused
 * incomplete rows, the trigger that deletes a task's blocks, reopening a file, and calls made with
 * no connection.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/resumedbinfo.h"
#include "fetchcore/db/sqlitedbhelper.h"
#include "fetchcore/db/taskdetail.h"
#include "sandbox.h"

namespace {

class ResumeDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::Sandbox::Make("resumedb");
        // An empty path means no sandbox was made, and the case stops here rather than opening a
        // database at a relative path.
        ASSERT_FALSE(dir.empty());
        // A return of 0 from InitDataBase means the file is open and its tables and trigger exist,
        // as the first case checks.
        ASSERT_EQ(ResumeDBInfo::InitDataBase(dir + "/downloader.db"), 0);
    }
    void TearDown() override
    {
        // Closing before the directory is removed means the database file is no longer held open
        // when it is deleted.
        EXPECT_EQ(ResumeDBInfo::DataBaseCleanup(), 0);
        testsupport::Sandbox::Remove(dir);
    }

    // Counts rows with a raw query on the shared handle, without going through the classes under
    // test, so rows removed by the trigger can be seen directly; the table name is pasted into the
    // statement, so only the fixed names used in these cases are passed.
    static int CountRows(const char* table)
    {
        sqlite3_stmt* s = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        sqlite3_prepare_v2(DownloadDB::m_DatabaseHandle, sql.c_str(), -1, &s, nullptr);
        sqlite3_step(s);
        const int n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    }

    // Adds count blocks named task_0, task_1 and so on, each covering 100 bytes; for count 3 the
    // start and end pairs are 0 to 99, 100 to 199 and 200 to 299, each with a current position of
    // 0.
    static void AddBlocks(const std::string& task, int count)
    {
        for (int i = 0; i < count; ++i) {
            TaskDetail block(task + "_" + std::to_string(i), task, i * 100, 0, i * 100 + 99);
            ASSERT_EQ(TaskDetail::AddRowTaskDetail(nullptr, &block), 0);
        }
    }

    std::string dir;
};

TEST_F(ResumeDbTest, CreatesItsTablesAndTrigger)
{
    sqlite3* handle = DownloadDB::m_DatabaseHandle;
    EXPECT_EQ(SQLite::SQLiteDbHelper::TableIsExist("DownloadingTask", handle), 0);
    EXPECT_EQ(SQLite::SQLiteDbHelper::TableIsExist("DownloadingTaskDetail", handle), 0);
    EXPECT_EQ(SQLite::SQLiteDbHelper::TriggerIsExist("Task_TaskID_Delete", handle), 0);
    // The trigger's name looked up as a table is not found, so the lookup matches on the object's
    // type as well as its name.
    EXPECT_EQ(SQLite::SQLiteDbHelper::TableIsExist("Task_TaskID_Delete", handle), -1);
    EXPECT_EQ(SQLite::SQLiteDbHelper::SqliteObjectIsExist("x", SQLite::SQLITE_OBJECT_INDEX, handle),
              -1);
    // Type code 7 and thread modes 0 and 4 lie outside the accepted values and are refused with
    // -1.
    EXPECT_EQ(SQLite::SQLiteDbHelper::SqliteObjectIsExist("DownloadingTask", 7, handle), -1);
    EXPECT_EQ(SQLite::SQLiteDbHelper::SetSqlite3ThreadMode(0), -1);
    EXPECT_EQ(SQLite::SQLiteDbHelper::SetSqlite3ThreadMode(4), -1);
}

TEST_F(ResumeDbTest, RowsRoundTripWithLargeValuesAndQuotes)
{
    // The addresses and the path carry single and double quotes, a semicolon and a comment marker;
    // reading them back unchanged, and finding nothing for an id built from quotes, shows text is
    // stored as data and never run as part of a statement.
    const std::string url =
        "http://cdn.example.test/it's \"quoted\"; DROP TABLE DownloadingTask;--";
    const std::string path = dir + "/O'Brien's video.flv";
    DownloadingTask row("ABC", "http://www.example.test/watch?v='1'", url, path, 0, 0, 3);
    ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
    EXPECT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 1);  // the id exists already

    DownloadingTask update;
    ASSERT_EQ(update.SetTaskID("ABC"), 0);
    update.bResume = true;
    // 3000000000 is larger than any signed 32-bit value, so reading it back shows the size column
    // keeps 64-bit values.
    update.uFileSize = 3000000000ull;
    update.nThreadNumber = 3;
    // Only fields whose bit is set in uChangeMask are written; the second update below sets only
    // the download URL bit and leaves resume, size and thread count as the first update wrote
    // them.
    update.uChangeMask = DownloadingTask::Bit(TASK_MAIN_RESUME) |
                         DownloadingTask::Bit(TASK_MAIN_FILE_SIZE) |
                         DownloadingTask::Bit(TASK_MAIN_THREAD_NUMBER);
    ASSERT_EQ(DownloadingTask::UpdateEvent(nullptr, &update), 0);
    ASSERT_EQ(update.SetDownloadUrl((url + "&again").c_str()), 0);
    update.uChangeMask = DownloadingTask::Bit(TASK_MAIN_DOWNLOAD_URL);
    ASSERT_EQ(DownloadingTask::UpdateEvent(nullptr, &update), 0);

    std::unique_ptr<DownloadingTask> found = DownloadingTask::FindTask("ABC");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->strWebUrl, "http://www.example.test/watch?v='1'");
    EXPECT_EQ(found->strDownloadUrl, url + "&again");
    EXPECT_EQ(found->strSavePath, path);
    EXPECT_TRUE(found->bResume);
    EXPECT_EQ(found->uFileSize, 3000000000ull);
    EXPECT_EQ(found->nThreadNumber, 3);
    EXPECT_EQ(DownloadingTask::FindTask("ABC' OR '1'='1"), nullptr);

    TaskDetail block("ABC_2", "ABC", 2000000000ull, 0, 2999999999ull);
    ASSERT_EQ(TaskDetail::AddRowTaskDetail(nullptr, &block), 0);
    // 2147483649 is two above the largest signed 32-bit value, so this checks the current position
    // column is 64 bits as well.
    block.uCurrent = 2147483649ull;
    block.uStart = 1;  // not marked: must stay
    block.uChangeMask = TaskDetail::Bit(TASK_DETAIL_CURRENT);
    ASSERT_EQ(TaskDetail::UpdateTaskDetail(nullptr, &block), 0);
    TaskDetailMap blocks;
    ASSERT_EQ(DownloadingTask::TaskDetailMapData("ABC", blocks), 0);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks["ABC_2"].uStart, 2000000000ull);
    EXPECT_EQ(blocks["ABC_2"].uCurrent, 2147483649ull);
    EXPECT_EQ(blocks["ABC_2"].uEnd, 2999999999ull);
}

TEST_F(ResumeDbTest, RefusalsAndEmptyResults)
{
    struct Row {
        const char* name;
        const char* task;
        const char* download;
        const char* save;
    };
    // Each row leaves out one of task id, download URL and save path; all three are refused with
    // -1, and the row count of 0 shows none reached the table.
    const Row rows[] = {{"no task id", "", "u", "p"},
                        {"no download url", "T", "", "p"},
                        {"no save path", "T", "u", ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DownloadingTask row(r.task, "w", r.download, r.save, 0, 0, 3);
        EXPECT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), -1);
    }
    EXPECT_EQ(CountRows("DownloadingTask"), 0);

    DownloadingTask row("T", "w", "u", "p", 0, 5, 3);
    ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
    row.uFileSize = 9;
    row.uChangeMask = DownloadingTask::Bit(TASK_MAIN_TASK_ID);  // TaskID alone is never written
    // A mask naming only the id gives 1, not -1, and the stored size stays at the 5 given when the
    // row was added.
    EXPECT_EQ(DownloadingTask::UpdateEvent(nullptr, &row), 1);
    EXPECT_EQ(DownloadingTask::FindTask("T")->uFileSize, 5u);

    TaskDetailMap blocks;
    blocks["stale"] = TaskDetail("stale", "T", 0, 0, 1);
    // A task with no blocks gives -1 and the map comes back empty, so entries the caller left in
    // it do not survive.
    EXPECT_EQ(DownloadingTask::TaskDetailMapData("T", blocks), -1);
    EXPECT_TRUE(blocks.empty());

    TaskDetail block("T_0", "T", 0, 0, 9);
    block.uChangeMask = 0;
    // A zero change mask gives -1, and a block with an empty id cannot be added.
    EXPECT_EQ(TaskDetail::UpdateTaskDetail(nullptr, &block), -1);
    TaskDetail orphan("", "T", 0, 0, 9);
    EXPECT_EQ(TaskDetail::AddRowTaskDetail(nullptr, &orphan), -1);
}

TEST_F(ResumeDbTest, DeletingATaskRemovesItsBlocks)
{
    // Two tasks with three blocks each; deleting A must take A's blocks with it while B keeps its
    // three, which the raw count confirms.
    for (const char* id : {"A", "B"}) {
        DownloadingTask row(id, "w", "u", "p", 0, 0, 3);
        ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
        AddBlocks(id, 3);
    }
    DownloadingTask a;
    a.SetTaskID("A");
    EXPECT_EQ(DownloadingTask::DeleteEvent(nullptr, &a), 0);
    EXPECT_EQ(DownloadingTask::FindTask("A"), nullptr);
    TaskDetailMap blocks;
    EXPECT_EQ(DownloadingTask::TaskDetailMapData("A", blocks), -1);
    EXPECT_EQ(DownloadingTask::TaskDetailMapData("B", blocks), 0);
    EXPECT_EQ(blocks.size(), 3u);
    EXPECT_EQ(CountRows("DownloadingTaskDetail"), 3);
}

TEST_F(ResumeDbTest, OpeningAgainKeepsTheRows)
{
    DownloadingTask row("T", "w", "u", "p", 1, 42, 3);
    ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
    AddBlocks("T", 3);
    // InitDataBase on the same file without closing first keeps the existing rows, so creating the
    // schema leaves existing tables as they are.
    ASSERT_EQ(ResumeDBInfo::InitDataBase(dir + "/downloader.db"), 0);
    EXPECT_NE(DownloadDB::m_DatabaseHandle.load(), nullptr);
    ASSERT_NE(DownloadingTask::FindTask("T"), nullptr);
    EXPECT_EQ(DownloadingTask::FindTask("T")->uFileSize, 42u);
    TaskDetailMap blocks;
    EXPECT_EQ(DownloadingTask::TaskDetailMapData("T", blocks), 0);
    EXPECT_EQ(blocks.size(), 3u);
    // The trigger survives the reopening too.
    EXPECT_EQ(DownloadingTask::DeleteEvent(nullptr, &row), 0);
    EXPECT_EQ(CountRows("DownloadingTaskDetail"), 0);

    // After cleanup the handle is null, a second cleanup still returns 0, FindTask gives null and
    // AddRowEvent gives 1; TearDown's own cleanup then runs with nothing open.
    EXPECT_EQ(ResumeDBInfo::DataBaseCleanup(), 0);
    EXPECT_EQ(DownloadDB::m_DatabaseHandle.load(), nullptr);
    EXPECT_EQ(ResumeDBInfo::DataBaseCleanup(), 0);  // nothing open
    EXPECT_EQ(DownloadingTask::FindTask("T"), nullptr);
    EXPECT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 1);
}

TEST_F(ResumeDbTest, UnopenableFileLeavesNoConnection)
{
    // The parent folders do not exist, so opening fails with a nonzero result and the handle stays
    // null.
    EXPECT_NE(ResumeDBInfo::OpenDataBase(dir + "/missing/folder/downloader.db"), 0);
    EXPECT_EQ(DownloadDB::m_DatabaseHandle.load(), nullptr);
}

}  // namespace
