// tovaro-get --file, run as a program against the loopback fixture server.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "fixtureserver.h"
#include "platform/appinfo.h"
#include "program.h"
#include "sandbox.h"

namespace {

// One row of the DownloadingTaskDetail table. Start is the block's first offset and current counts
// bytes from that start. ExpectResumeCompletes treats end as the last byte, so the next request
// begins at start + current.
struct Block {
    uint64_t start = 0, current = 0, end = 0;
};

class FileModeTest : public ::testing::Test {
protected:
    // An ASSERT here stops the test before its body runs. ConfineEnvironment is called right after
    // Start succeeds, and every test works inside the sandbox folder made here.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        dir = testsupport::Sandbox::Make("tovaro-get-file");
        ASSERT_FALSE(dir.empty());
    }
    // Stops the server and removes the sandbox, including the resume database under dir/data and
    // every output file.
    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    // Returns the child's pid without waiting. Tests that need the process running while they
    // watch it (kill, interrupt, reading /proc) use this instead of Run.
    pid_t Start(const std::vector<std::string>& args)
    {
        return testsupport::StartProgram(TOVARO_GET_BINARY, args);
    }
    // The result is compared with exit codes (0, 1, 2) and with 128 + signal for a killed child;
    // 60 seconds is the default limit.
    static int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return testsupport::WaitProgram(pid, limit);
    }
    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

    // Like Start, with standard error going to the file.
    pid_t StartWithErrors(const std::vector<std::string>& args, const std::string& errors)
    {
        // The second element of the option pair names the file that receives the child's standard
        // error; tests read it back after Wait.
        return testsupport::StartProgram(TOVARO_GET_BINARY, args, {"", errors});
    }

    // --data points into the sandbox, so the resume database is dir/data/downloader.db, the file
    // StoredBlocks opens.
    std::vector<std::string> FileArgs() const
    {
        return {"--data", dir + "/data", "--file", server.Url("/file.bin"), dir + "/out.bin"};
    }

    // The stored blocks of every task, read from the resume database.
    std::map<std::string, Block> StoredBlocks() const
    {
        std::map<std::string, Block> blocks;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir + "/data/downloader.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            // The child may hold a write lock while the test polls, so reads wait up to 2000 ms
            // instead of failing at once with SQLITE_BUSY.
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT SerialID, Start, Current, End FROM "
                                   "DownloadingTaskDetail",
                                   -1, &s, nullptr) == SQLITE_OK) {
                while (sqlite3_step(s) == SQLITE_ROW) {
                    // Rows are keyed by SerialID text; a repeated SerialID overwrites the earlier
                    // entry in the map.
                    Block& b = blocks[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))];
                    b.start = sqlite3_column_int64(s, 1);
                    b.current = sqlite3_column_int64(s, 2);
                    b.end = sqlite3_column_int64(s, 3);
                }
            }
            // sqlite3_finalize and sqlite3_close accept null, and sqlite3_open_v2 can hand back a
            // handle even when it fails, so both are called on every path.
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return blocks;
    }

    // The route serves kSize bytes generated from seed 30, the same seed the tests pass to
    // GeneratedBody, so body matches what the server sends; 0 is used as the unthrottled rate.
    void Serve(int64_t rate)
    {
        fixtures::Route route;
        route.key = "/file.bin";
        route.seed = 30;
        route.size = kSize;
        route.rate = rate;
        ASSERT_TRUE(server.SetRoute(route));
    }

    // Every byte a stored Current counts is in the file.
    void ExpectCountedBytesInFile(const std::map<std::string, Block>& blocks)
    {
        const std::string file = fixtures::ReadFile(dir + "/out.bin");
        // The output must already be full length when a run stops early, so the counted ranges are
        // compared at their own offsets.
        ASSERT_EQ(file.size(), static_cast<size_t>(kSize));
        for (const auto& entry : blocks) {
            SCOPED_TRACE(entry.first);
            const Block& b = entry.second;
            // Compares the first current bytes of each block, from offset start, between the file
            // and the expected body.
            EXPECT_TRUE(file.compare(b.start, b.current, body, b.start, b.current) == 0);
        }
    }

    // Runs again without throttle and expects the ranges to continue where the rows say.
    void ExpectResumeCompletes(const std::map<std::string, Block>& blocks)
    {
        // Clears the log first, so the comparison below sees only the requests of this resumed
        // run.
        Serve(0);
        ASSERT_TRUE(server.ClearLog());
        EXPECT_EQ(Run(FileArgs()), 0);
        EXPECT_EQ(fixtures::ReadFile(dir + "/out.bin"), body);
        std::vector<std::string> expected, ranges;
        for (const auto& entry : blocks) {
            const Block& b = entry.second;
            // A row whose counted bytes already reach past end expects no request. For start
            // 1000000, current 250000 and end 1999999 the expected header is
            // bytes=1250000-1999999.
            if (b.start + b.current <= b.end) {
                expected.push_back("bytes=" + std::to_string(b.start + b.current) + "-" +
                                   std::to_string(b.end));
            }
        }
        for (const auto& e : server.Log()) {
            // Ranges of 11 characters or fewer belong to the size check, not to a block, and are
            // left out of the comparison.
            if (e.range.size() > 11) ranges.push_back(e.range);  // not the range test
        }
        std::sort(expected.begin(), expected.end());
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, expected);
        // A finished run leaves no rows behind.
        EXPECT_TRUE(StoredBlocks().empty());
    }

    // Three stored blocks are expected for this size. The interrupt test probes offsets 0, 1000000
    // and 2000000, one per block.
    static constexpr int64_t kSize = 3000000;
    fixtures::FixtureServer server;
    std::string dir;
    // Stays empty until a test fills it from GeneratedBody; the usage test never reads it.
    std::string body;
};

TEST_F(FileModeTest, UsageErrorsExitWithTwo)
{
    // Each row must end with exit code 2. The first row has no arguments, which is why the trace
    // label falls back to a fixed text.
    const std::vector<std::vector<std::string>> rows = {{},
                                                        {"--file", "http://127.0.0.1/x"},
                                                        {"--bogus", "http://127.0.0.1/x"},
                                                        {"--max", "0", "http://127.0.0.1/x"},
                                                        {"--list-profiles", "http://127.0.0.1/x"}};
    for (const auto& args : rows) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        EXPECT_EQ(Run(args), 2);
    }
}

// A complete run must leave the database with no rows; the second run checks that an address the
// server has no route for exits with 1.
TEST_F(FileModeTest, DownloadsAFileAndLeavesNoResumeRows)
{
    body = server.GeneratedBody(30, kSize);
    Serve(0);
    EXPECT_EQ(Run(FileArgs()), 0);
    EXPECT_EQ(fixtures::ReadFile(dir + "/out.bin"), body);
    EXPECT_TRUE(StoredBlocks().empty());
    // A failing address exits with 1.
    EXPECT_EQ(Run({"--data", dir + "/data", "--file", server.Url("/missing"), dir + "/x"}), 1);
}

TEST_F(FileModeTest, ResumesAfterKillRightAfterAProgressSave)
{
    body = server.GeneratedBody(30, kSize);
    Serve(60000);  // each block needs about 17 s; the first save comes after a second
    const pid_t pid = Start(FileArgs());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    std::map<std::string, Block> blocks;
    bool saved = false;
    for (;;) {
        blocks = StoredBlocks();
        // Once any block reports current > 0, saved stays true for the rest of the loop.
        for (const auto& entry : blocks) saved = saved || entry.second.current > 0;
        if (saved || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    // A child killed by a signal is reported as 128 plus the signal number, here 137.
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    ASSERT_TRUE(saved);
    ASSERT_EQ(blocks.size(), 3u);
    // The child may have saved again between the last poll and the kill, so the rows are read
    // again from the dead process's final state.
    blocks = StoredBlocks();
    ExpectCountedBytesInFile(blocks);
    ExpectResumeCompletes(blocks);
}

TEST_F(FileModeTest, InterruptStopsCleanlyAndKeepsTheResumeState)
{
    body = server.GeneratedBody(30, kSize);
    Serve(100000);
    const pid_t pid = Start(FileArgs());
    // Wait until bytes of every block reach the file, then interrupt.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string file = fixtures::ReadFile(dir + "/out.bin");
        // Requires full length plus the first 1000 bytes at each block's start, so every block has
        // written data before SIGINT is sent.
        bool arrived = file.size() == static_cast<size_t>(kSize);
        for (size_t start : {0, 1000000, 2000000}) {
            arrived = arrived && file.compare(start, 1000, body, start, 1000) == 0;
        }
        if (arrived) break;
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGINT);
    // An interrupt must end the run with exit code 1 within 15 seconds, with rows kept for resume.
    EXPECT_EQ(Wait(pid, std::chrono::seconds(15)), 1);
    const auto blocks = StoredBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& entry : blocks) EXPECT_GT(entry.second.current, 0u);
    ExpectCountedBytesInFile(blocks);
    ExpectResumeCompletes(blocks);
}

// The program alone, copied away from its modules: a plain file needs neither them nor Qt,
// and a page address fails in words when its module is missing.
TEST_F(FileModeTest, AFileNeedsNeitherQtNorTheModules)
{
    body = server.GeneratedBody(30, kSize);
    Serve(300000);  // about 3 s: still running when its mappings are read
    const std::string alone = dir + "/alone/tovaro-get";
    // The copy lives in a fresh folder, so nothing next to it can be loaded as a module.
    ASSERT_EQ(::mkdir((dir + "/alone").c_str(), 0755), 0);
    ASSERT_TRUE(QFile::copy(TOVARO_GET_BINARY, QString::fromStdString(alone)));
    pid_t pid = testsupport::StartProgram(
        alone, {"--data", dir + "/data", "--file", server.Url("/file.bin"), dir + "/out.bin"});
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Output bytes show that the child is downloading and its libraries are loaded, so the maps
    // read below reflect a running transfer.
    while (fixtures::ReadFile(dir + "/out.bin").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string maps = fixtures::ReadFile("/proc/" + std::to_string(pid) + "/maps");
    // libcurl must be mapped, while Qt 6 and GLib must not be.
    EXPECT_NE(maps.find("libcurl"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6"), std::string::npos);
    EXPECT_EQ(maps.find("libglib"), std::string::npos);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(fixtures::ReadFile(dir + "/out.bin"), body);

    const std::string errors = dir + "/errors.txt";
    pid = testsupport::StartProgram(
        alone, {"--data", dir + "/data", "http://www.youtube.com/watch?v=aaaa"}, {"", errors});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_NE(fixtures::ReadFile(errors).find("cannot load tovaro-get-page.so"), std::string::npos)
        << fixtures::ReadFile(errors);
}

// Without --data the resume database sits in the folder the app names, found without Qt.
TEST_F(FileModeTest, WithoutDataTheAppsDataFolder)
{
    body = server.GeneratedBody(30, kSize);
    Serve(0);
    const char* oldHome = std::getenv("HOME");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The null check from getenv is kept apart from the saved text, so the restore below can tell
    // an unset variable from an empty one.
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string savedXdg = oldXdg ? oldXdg : "";
    struct Row {
        const char* name;
        std::string home;
        const char* xdg;  // null: unset
    };
    const Row rows[] = {{"XDG_DATA_HOME", dir + "/home", "/xdg/data"},
                        {"unset: the home's .local/share", dir + "/home", nullptr},
                        {"empty: as unset", dir + "/home", ""},
                        {"home with a trailing slash", dir + "/home2/", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::setenv("HOME", row.home.c_str(), 1);
        // A non-empty row value is put under dir, so /xdg/data becomes dir/xdg/data. An empty
        // value stays empty, and null yields a placeholder that the unsetenv branch never uses.
        const std::string xdg = row.xdg && *row.xdg ? dir + row.xdg : (row.xdg ? "" : "-");
        if (row.xdg)
            ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        // The folder is computed in the test process from the same environment the child inherits.
        const std::string expected = QFile::encodeName(AppDataFolder()).toStdString();
        // Every expected folder must lie inside the sandbox, so no row writes into the real home.
        ASSERT_EQ(expected.rfind(dir, 0), 0u) << expected;
        EXPECT_EQ(Run({"--file", server.Url("/file.bin"), dir + "/out.bin"}), 0);
        EXPECT_EQ(fixtures::ReadFile(dir + "/out.bin"), body);
        struct stat info;
        EXPECT_EQ(::stat((expected + "/downloader.db").c_str(), &info), 0) << expected;
        // Removing the folder lets the next row prove that its own database was created.
        testsupport::Sandbox::Remove(expected);
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Writes to /dev/full fail with ENOSPC, and the failure must surface within 10 seconds in the
// system's message.
TEST_F(FileModeTest, FullDeviceFailsWithinSecondsInTheSystemsWords)
{
    Serve(0);
    const std::string errors = dir + "/errors.txt";
    const auto began = std::chrono::steady_clock::now();
    const pid_t pid = StartWithErrors(
        {"--data", dir + "/data", "--verbose", "--file", server.Url("/file.bin"), "/dev/full"},
        errors);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    const std::string text = fixtures::ReadFile(errors);
    EXPECT_NE(text.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << text;
    // --verbose shows the engine's trace: the size check and the range test, no block.
    EXPECT_NE(text.find("GET " + server.Url("/file.bin") + " range -: status 200"),
              std::string::npos)
        << text;
    // Only the size check's short range may appear in the server's log; no block range was
    // requested.
    for (const auto& e : server.Log()) EXPECT_LE(e.range.size(), 11u) << e.range;
}

TEST_F(FileModeTest, VerboseTraceShowsServerTextWithoutControlCharacters)
{
    // A redirect whose target carries escape sequences (clear the screen, set the title): the
    // trace repeats the address, escaped, and no control character reaches the terminal.
    fixtures::Route moved;
    moved.key = "/moved";
    moved.status = 302;
    // The redirect target embeds ESC and BEL bytes inside the path.
    moved.location = server.Url("/\x1b[2J\x1b]0;owned\x07x");
    ASSERT_TRUE(server.SetRoute(moved));
    const std::string errors = dir + "/errors.txt";
    const pid_t pid = StartWithErrors(
        {"--data", dir + "/data", "--verbose", "--file", server.Url("/moved"), dir + "/out"},
        errors);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
    const std::string text = fixtures::ReadFile(errors);
    // Each control byte of the address appears as ? in the trace.
    EXPECT_NE(text.find("?[2J?]0;owned?x"), std::string::npos) << text;
    // Counts bytes below 0x20 other than newline, plus DEL; the trace must contain none of them.
    EXPECT_EQ(std::count_if(text.begin(), text.end(),
                            [](char c) {
                                return (static_cast<unsigned char>(c) < 0x20 && c != '\n') ||
                                       c == 0x7f;
                            }),
              0);
}

}  // namespace
