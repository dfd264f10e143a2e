// tovaro-get's page mode, run as a program with the fixture server as its proxy.

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtureserver.h"
#include "mediaclips.h"
#include "program.h"
#include "sandbox.h"

namespace {

// The page address whose MD5 is kKey. Every event line in this file is checked against that key.
const char* const kWatch = "http://www.youtube.com/watch?v=abc";
// MD5 of kWatch in upper-case hexadecimal: the task key.
const char* const kKey = "AA71F37F418F0001A7D3AA475D3520C1";
// The information-service address the program requests for id abc. Serve routes it, and the
// failure test routes it with a body that has no video.
const char* const kInfo = "http://www.youtube.com/get_video_info?video_id=abc";
// 2 MiB is 2097152 bytes, which the progress output shows as "2.0 MiB".
const int64_t kSize = 2 * 1048576;

// An information-service answer with a title, maybe a thumbnail and one signed video.
std::string ServiceAnswer(bool thumbnail)
{
    // The title is form-encoded: "+" decodes to a space and %26 to "&", giving "Tom & Jerry". The
    // video address inside the stream map is percent-encoded twice (%253A becomes %3A, then ":"),
    // because the map itself is one encoded value. Its path, /videoplayback, matches the video
    // route's key.
    std::string answer = "status=ok&title=Tom+%26+Jerry";
    if (thumbnail) answer += "&thumbnail_url=http%3A%2F%2Fi.fixture.test%2Fvi%2Fabc%2Fdefault.jpg";
    return answer +
           "&fmt_list=22%2F1280x720%2C18%2F640x360&url_encoded_fmt_stream_map=itag%3D22%26url%3D"
           "http%253A%252F%252Fmedia.fixture.test%252Fvideoplayback%253Fitag%253D22%26sig%3DS"
           "&video_id=abc";
}

// Only lines that end in '\n' are returned. A half-written last line, seen while polling a running
// program, is dropped, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type from = 0;
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return lines;
}

// At least one field is always returned. A trailing tab yields a trailing empty field, so
// "K\t13\t2097152\t" gives four fields with an empty text, which the size check relies on.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type from = 0;
    for (auto at = line.find('\t'); at != std::string::npos; at = line.find('\t', from)) {
        fields.push_back(line.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

class PageModeTest : public ::testing::Test {
protected:
    // The thumbnail route is keyed by path alone. It is served in every test, even when the
    // service answer names no thumbnail.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        dir = testsupport::Sandbox::Make("tovaro-get-page");
        ASSERT_FALSE(dir.empty());
        fixtures::Route thumb;
        thumb.key = "/vi/abc/default.jpg";
        thumb.Body("jpeg");
        ASSERT_TRUE(server.SetRoute(thumb));
    }
    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    // Calling this again replaces both routes. The table test uses that per row, and the resume
    // tests use it to drop the rate back to 0 for the second run.
    void Serve(bool thumbnail, int64_t rate = 0)
    {
        fixtures::Route info;
        info.key = kInfo;
        info.Body(ServiceAnswer(thumbnail));
        ASSERT_TRUE(server.SetRoute(info));
        fixtures::Route video;
        video.key = "/videoplayback";
        video.seed = 5;
        video.size = kSize;
        video.rate = rate;
        ASSERT_TRUE(server.SetRoute(video));
    }

    // Starts tovaro-get with its standard output and error going to files in the test folder.
    pid_t Start(std::vector<std::string> args)
    {
        std::vector<std::string> all = {"--data", dir + "/data", "--proxy",
                                        "127.0.0.1:" + std::to_string(server.Port())};
        all.insert(all.end(), args.begin(), args.end());
        // Each run writes its standard output and error to the out and err files, which Out and
        // Err read back after the program ends.
        return testsupport::StartProgram(TOVARO_GET_BINARY, all, {dir + "/out", dir + "/err"});
    }
    // Exit status, or -1 when the program did not end within the bound (it is killed).
    static int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return testsupport::WaitProgram(pid, limit);
    }
    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }
    std::string Out() const { return fixtures::ReadFile(dir + "/out"); }
    std::string Err() const { return fixtures::ReadFile(dir + "/err"); }

    // The count is -1 when the database cannot be opened or the query fails. sqlite3_close runs
    // even after a failed open, because SQLite may still hand back a handle then; finalizing or
    // closing a null pointer is a no-op.
    int StoredRows() const
    {
        int rows = -1;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir + "/data/downloader.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM DownloadingTaskDetail", -1, &s,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW) {
                rows = sqlite3_column_int(s, 0);
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return rows;
    }

    fixtures::FixtureServer server;
    std::string dir;
};

// Every line must have exactly four fields and the same key. The fixed lines show the layout: the
// title first, then the thumbnail path named key_img.jpg in the data folder, and last the video
// path named key_video.flv.
TEST_F(PageModeTest, EventsAreOneLinePerEngineCall)
{
    Serve(true);
    EXPECT_EQ(Run({"--events", kWatch}), 0);
    const std::vector<std::string> lines = Lines(Out());
    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 4u) << line;
        EXPECT_EQ(f[0], kKey);
    }
    EXPECT_EQ(lines.front(), std::string(kKey) + "\t8\t0\tTom & Jerry");
    EXPECT_EQ(lines[1], std::string(kKey) + "\t9\t0\t" + dir + "/data/" + kKey + "_img.jpg");
    EXPECT_EQ(lines.back(), std::string(kKey) + "\t4\t0\t" + dir + "/data/" + kKey + "_video.flv");
    bool sawSize = false;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Fields(line);
        // The size line is found by searching, because its position among the progress lines is
        // not fixed.
        if (f[1] == "13") {
            EXPECT_EQ(f[2], std::to_string(kSize));
            EXPECT_EQ(f[3], "");
            sawSize = true;
        }
    }
    EXPECT_TRUE(sawSize);
    EXPECT_EQ(fixtures::ReadFile(dir + "/data/" + kKey + "_video.flv"),
              server.GeneratedBody(5, kSize));
}

// The exit status follows the last code. Codes 9, 4 and 0 pair with status 0 in these tests, while
// -1 (--info-only with no thumbnail to fetch) and 7 (no parser, or refused by --resolver none)
// pair with 1.
TEST_F(PageModeTest, ExitStatusFollowsTheFinalCodes)
{
    struct Row {
        const char* name;
        bool thumbnail;
        std::vector<std::string> args;
        int status;
        const char* lastCode;
    };
    const std::vector<Row> rows = {
        {"information only ends with 9", true, {"--events", "--info-only", kWatch}, 0, "9"},
        {"information only without thumbnail ends with -1",
         false,
         {"--events", "--info-only", kWatch},
         1,
         "-1"},
        {"site without parser", true, {"--events", "http://vimeo.com/1"}, 1, "7"},
        {"refused address",
         true,
         {"--events", "--resolver", "none", "http://www.example.com/1"},
         1,
         "7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Serve(r.thumbnail);
        EXPECT_EQ(Run(r.args), r.status);
        const std::vector<std::string> lines = Lines(Out());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Fields(lines.back())[1], r.lastCode);
    }
}

// A proxy without a port, port 0 and an unknown profile are all rejected as usage errors.
TEST_F(PageModeTest, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(Run({"--proxy", "nohost", kWatch}), 2);
    EXPECT_EQ(Run({"--proxy", "127.0.0.1:0", kWatch}), 2);
    EXPECT_EQ(Run({"--profile", "wmv", kWatch}), 2);
}

// Without --events, standard output stays empty. Standard error starts with the title line, and
// rfind at position 0 tests "starts with". The progress must reach 100.00% and show the size and a
// rate.
TEST_F(PageModeTest, WithoutEventsShowsTitleAndProgress)
{
    Serve(false, 1000000);
    EXPECT_EQ(Run({kWatch}), 0);
    EXPECT_EQ(Out(), "");
    const std::string err = Err();
    EXPECT_EQ(err.rfind("Tom & Jerry\n", 0), 0u) << err;
    EXPECT_NE(err.find("100.00%"), std::string::npos) << err;
    EXPECT_NE(err.find("2.0 MiB"), std::string::npos) << err;
    EXPECT_NE(err.find("/s"), std::string::npos) << err;
}

TEST_F(PageModeTest, InterruptStopsCleanlyAndTheNextRunResumes)
{
    // At 100000 bytes per second, 2097152 bytes take about 21 s. That leaves time to see a code 3
    // line and interrupt before the download ends. The history path's folders do not exist yet.
    Serve(false, 100000);
    const std::vector<std::string> args = {"--save-to", dir + "/saved", "--history",
                                           dir + "/new/folder/history.xml"};
    std::vector<std::string> first = args;
    first.insert(first.end(), {"--events", kWatch});
    const pid_t pid = Start(first);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Out().find("\t3\t") == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(Out().find("\t3\t"), std::string::npos);
    // A download without --profile never loads the media libraries.
    const std::string maps = fixtures::ReadFile("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_NE(maps.find("libcurl"), std::string::npos);
    EXPECT_EQ(maps.find("libavcodec"), std::string::npos);
    EXPECT_EQ(maps.find("libveska"), std::string::npos);
    ::kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(20)), 1);
    for (const std::string& line : Lines(Out())) EXPECT_NE(Fields(line)[1], "4");
    // After SIGINT the task detail table must hold three rows, and the resumed run must leave it
    // empty (0).
    EXPECT_EQ(StoredRows(), 3);

    Serve(false);
    ASSERT_TRUE(server.ClearLog());
    std::vector<std::string> again = args;
    again.push_back(kWatch);
    EXPECT_EQ(Run(again), 0) << Err();
    EXPECT_EQ(fixtures::ReadFile(dir + "/data/" + kKey + "_video.flv"),
              server.GeneratedBody(5, kSize));
    EXPECT_EQ(StoredRows(), 0);
    // After ClearLog, the log holds only the second run's requests. No information request may
    // appear, because the resumed task reuses what the first run stored.
    for (const fixtures::LogEntry& e : server.Log()) {
        EXPECT_EQ(e.url.find("get_video_info"), std::string::npos);  // resumed, not parsed
    }
    // The resumed run knows no title; the task kept it, and its name, from the first run.
    EXPECT_EQ(fixtures::ReadFile(dir + "/saved/Tom  Jerry.flv"), server.GeneratedBody(5, kSize));
    EXPECT_NE(fixtures::ReadFile(dir + "/new/folder/history.xml").find("<Title>Tom &amp; Jerry<"),
              std::string::npos);
    EXPECT_NE(Err().find("100.00%"), std::string::npos) << Err();
}

// This test has no --history option. The second run also omits --events, yet the name still comes
// from the title kept by the interrupted task.
TEST_F(PageModeTest, AnInterruptedRunKeepsItsTitleWithoutAHistory)
{
    Serve(false, 100000);
    const std::vector<std::string> args = {"--save-to", dir + "/saved", kWatch};
    std::vector<std::string> first = {"--events"};
    first.insert(first.end(), args.begin(), args.end());
    const pid_t pid = Start(first);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Out().find("\t3\t") == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(Out().find("\t3\t"), std::string::npos);
    ::kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(20)), 1);

    Serve(false);
    EXPECT_EQ(Run(args), 0) << Err();
    // Named after the page's title, not the task key, though the resumed run parsed nothing.
    EXPECT_EQ(fixtures::ReadFile(dir + "/saved/Tom  Jerry.flv"), server.GeneratedBody(5, kSize));
    EXPECT_FALSE(std::filesystem::exists(dir + "/saved/" + std::string(kKey) + ".flv"));
    // A finished task is not kept.
    EXPECT_EQ(fixtures::ReadFile(dir + "/data/tovaro-get-tasks.xml").find(kKey), std::string::npos);
}

TEST_F(PageModeTest, CommandLineAsPeopleExpect)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Out().rfind("usage: tovaro-get", 0), 0u) << Out();
    EXPECT_EQ(Run({"-h"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(Out().rfind("tovaro-get ", 0), 0u) << Out();

    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    // Each row must end with status 2 and print its message on standard error. An option word or
    // an empty string counts as a missing value, and --segments accepts only whole numbers from 1
    // to 16.
    const std::vector<Row> rows = {
        {"empty address", {""}, "an empty URL"},
        {"blank address", {"  "}, "an empty URL"},
        {"value is an option", {"--save-to", "--max", "5", kWatch}, "--save-to needs a value"},
        {"empty value", {"--history", "", kWatch}, "--history needs a value"},
        {"missing value", {kWatch, "--profile"}, "--profile needs a value"},
        {"no segments", {"--segments", "0", kWatch}, "--segments needs a number from 1 to 16"},
        {"too many segments",
         {"--segments", "17", kWatch},
         "--segments needs a number from 1 to 16"},
        {"segments not a number", {"--segments", "4x", kWatch}, "--segments needs a number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Run(r.args), 2);
        EXPECT_NE(Err().find(r.message), std::string::npos) << Err();
    }
    // No file named "--max" may appear in the working folder, which shows "--max" was not taken as
    // the save folder.
    EXPECT_NE(::access("--max", F_OK), 0);
}

TEST_F(PageModeTest, FailuresAreToldInWordsAndPageTextIsMadeSafe)
{
    fixtures::Route info;
    info.key = kInfo;
    // %1B and %07 put control bytes into the title. Standard error must show each one as "?" and
    // contain no escape byte.
    info.Body("status=ok&title=Red%1B%5B31m+Alert%07");  // a title without any video
    ASSERT_TRUE(server.SetRoute(info));
    // Both failures are reported in one run with status 1: the watch page has no video, and
    // example.com is unsupported under --resolver none.
    EXPECT_EQ(Run({"--resolver", "none", kWatch, "http://www.example.com/1"}), 1);
    const std::string err = Err();
    EXPECT_NE(err.find("Red?[31m Alert?\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find("http://www.example.com/1: unsupported site"), std::string::npos) << err;
    EXPECT_NE(err.find(std::string(kWatch) + ": no video found on the page"), std::string::npos)
        << err;

    // Nothing listens on the proxy's port: the host cannot be reached.
    const pid_t pid = testsupport::StartProgram(
        TOVARO_GET_BINARY, {"--data", dir + "/data", "--proxy", "127.0.0.1:1", kWatch},
        {"", dir + "/err"});
    EXPECT_EQ(Wait(pid), 1);
    // Port 1 has no listener, so the program must report the host as unreachable.
    EXPECT_NE(Err().find(": could not reach www.youtube.com: "), std::string::npos) << Err();
}

// A real media clip replaces the generated video body, so the webm profile can convert it. Only
// the converted file may be left in the save folder.
TEST_F(PageModeTest, ProfileConvertsTheDownloadIntoTheSaveFolder)
{
    Serve(true);
    const std::string clip = dir + "/clip.mp4";
    ASSERT_TRUE(testmedia::MakeClip(clip, testmedia::ClipSpec()));
    fixtures::Route video;
    video.key = "/videoplayback";
    video.bodyFile = clip;
    ASSERT_TRUE(server.SetRoute(video));

    EXPECT_EQ(Run({"--save-to", dir + "/out-folder", "--profile", "webm", kWatch}), 0) << Err();
    const std::vector<std::string> names = testmedia::ListFolder(dir + "/out-folder");
    ASSERT_EQ(names.size(), 1u) << "only the converted file, no original-format copy";
    EXPECT_EQ(names[0].substr(names[0].size() - 5), ".webm");
    const testmedia::Probe p = testmedia::ProbeFile(dir + "/out-folder/" + names[0]);
    ASSERT_NE(p.first("video"), nullptr);
    EXPECT_EQ(p.first("video")->codec, "vp8");
    EXPECT_EQ(p.first("video")->width, 640);
    ASSERT_NE(p.first("audio"), nullptr);
    EXPECT_EQ(p.first("audio")->codec, "vorbis");
    EXPECT_NE(Err().find(names[0]), std::string::npos) << Err();
}

TEST_F(PageModeTest, ProfileConversionFailureExitsWithOneAndTheEngineText)
{
    // Generated bytes cannot be converted. The engine's error text must reach standard error and
    // the save folder must stay empty.
    Serve(true);  // the video is generated bytes, not media
    EXPECT_EQ(Run({"--save-to", dir + "/out-folder", "--profile", "mp4", kWatch}), 1);
    EXPECT_NE(Err().find("failed: failed open file."), std::string::npos) << Err();
    EXPECT_TRUE(testmedia::ListFolder(dir + "/out-folder").empty());
}

}  // namespace
