// tovaro-get with manifest addresses: the stream engine fetches HLS and DASH fixtures made by
// ffmpeg at test time, the task manager merges the parts, and the saved file matches the source.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtureserver.h"
#include "mediaclips.h"
#include "program.h"
#include "sandbox.h"
#include "streamclips.h"

namespace {

using testmedia::StreamKind;

class StreamModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        dir = testsupport::Sandbox::Make("tovaro-get-stream");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    // The stream's manifest address (served under /s/ of a host only the proxy answers).
    std::string Make(StreamKind kind, double seconds = 4)
    {
        media = dir + "/media";
        ::mkdir(media.c_str(), 0755);
        const std::string manifest = testmedia::MakeStream(media, kind, seconds);
        if (manifest.empty()) return std::string();
        testmedia::ServeFolder(server, media, "s");
        return "http://media.fixture.test/s/" + manifest;
    }

    pid_t Start(const std::string& url, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {
            "--data",    dir + "/data",  "--proxy",    "127.0.0.1:" + std::to_string(server.Port()),
            "--save-to", dir + "/saved", "--resolver", "builtin"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(url);
        return testsupport::StartProgram(TOVARO_GET_BINARY, args, {dir + "/out", dir + "/err"});
    }
    int Run(const std::string& url, const std::vector<std::string>& more = {})
    {
        return testsupport::WaitProgram(Start(url, more));
    }
    std::string Err() const { return fixtures::ReadFile(dir + "/err"); }

    // The files in the save-to folder.
    std::vector<std::string> Saved() const { return testmedia::ListFolder(dir + "/saved"); }

    int Requests(const std::string& name)
    {
        int count = 0;
        for (const auto& e : server.Log())
            if (e.url.find("/s/" + name) != std::string::npos) ++count;
        return count;
    }

    fixtures::FixtureServer server;
    std::string dir, media;
};

TEST_F(StreamModeTest, EachFixtureEndsAsOneFileLikeItsSource)
{
    struct Row {
        const char* name;
        StreamKind kind;
    };
    const Row rows[] = {
        {"hls ts", StreamKind::HlsTs},
        {"hls aes-128", StreamKind::HlsAes},
        {"hls fmp4", StreamKind::HlsFmp4},
        {"hls byte ranges", StreamKind::HlsByteRange},
        {"hls master, separate audio", StreamKind::HlsMaster},
        {"dash timeline, separate audio", StreamKind::DashTimeline},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testmedia::RemoveTree(dir + "/media");
        testmedia::RemoveTree(dir + "/saved");
        testmedia::RemoveTree(dir + "/data");
        const std::string url = Make(row.kind);
        ASSERT_FALSE(url.empty());
        ASSERT_EQ(Run(url), 0) << Err();
        const std::vector<std::string> saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        const std::string file = dir + "/saved/" + saved[0];
        const std::string source = media + "/source.mp4";
        const testmedia::Probe probe = testmedia::ProbeFile(file);
        const testmedia::Probe original = testmedia::ProbeFile(source);
        ASSERT_TRUE(probe.ok);
        EXPECT_NE(probe.formatName.find("mp4"), std::string::npos) << probe.formatName;
        ASSERT_NE(probe.first("video"), nullptr);
        ASSERT_NE(probe.first("audio"), nullptr);
        EXPECT_NEAR(probe.duration, original.duration, 0.1);
        EXPECT_EQ(testmedia::CountFrames(file, "video"), testmedia::CountFrames(source, "video"));
        // The source's edit list hides the sound encoder's priming frame; a part cannot.
        EXPECT_NEAR(static_cast<double>(testmedia::CountFrames(file, "audio")),
                    static_cast<double>(testmedia::CountFrames(source, "audio")), 1);
        if (row.kind == StreamKind::HlsMaster) {
            EXPECT_EQ(probe.first("video")->height, 240);
        }
    }
}

TEST_F(StreamModeTest, MissingSegmentFailsInWordsWithoutAFile)
{
    const std::string url = Make(StreamKind::HlsTs);
    ASSERT_FALSE(url.empty());
    fixtures::Route missing;
    missing.key = "/s/seg001.ts";
    missing.status = 404;
    missing.Body("gone");
    server.SetRoute(missing);
    EXPECT_EQ(Run(url), 1);
    EXPECT_NE(Err().find("segment 2 of the stream could not be fetched (HTTP 404)"),
              std::string::npos)
        << Err();
    EXPECT_EQ(Requests("seg001.ts"), 3);
    EXPECT_TRUE(Saved().empty());
}

// A kill -9 in the middle, then the same command: the task continues after the segments that
// are on disk, so at most N segments are fetched again, and the file is the one an
// uninterrupted run saves.
TEST_F(StreamModeTest, KillNineThenTheSameCommandContinues)
{
    const std::string url = Make(StreamKind::HlsTs, 12);
    ASSERT_FALSE(url.empty());
    std::vector<std::string> segments;
    for (const std::string& name : testmedia::ListFolder(media))
        if (name.compare(0, 3, "seg") == 0) segments.push_back(name);
    ASSERT_GE(segments.size(), 10u);

    // The file an uninterrupted run saves.
    ASSERT_EQ(Run(url), 0) << Err();
    ASSERT_EQ(Saved().size(), 1u);
    const std::string whole = testmedia::ReadAll(dir + "/saved/" + Saved()[0]);
    ASSERT_FALSE(whole.empty());
    testmedia::RemoveTree(dir + "/saved");
    testmedia::RemoveTree(dir + "/data");

    for (const std::string& name : segments) {
        fixtures::Route slow;
        slow.key = "/s/" + name;
        slow.bodyFile = media + "/" + name;
        slow.rate = 60000;
        server.SetRoute(slow);
    }
    ASSERT_TRUE(server.ClearLog());
    const size_t n = 3;
    const std::vector<std::string> segmentsAtOnce = {"--segments", std::to_string(n)};
    const pid_t pid = Start(url, segmentsAtOnce);
    // A request beyond the first N starts only once an earlier segment is on disk and
    // recorded: N + 3 requests mean at least three segments are kept.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<size_t>(Requests("seg")) < n + 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGKILL);
    testsupport::WaitProgram(pid);
    std::set<std::string> first;
    for (const auto& e : server.Log())
        if (e.url.find("/s/seg") != std::string::npos) first.insert(e.url);
    ASSERT_GE(first.size(), n + 3);
    ASSERT_LT(first.size(), segments.size());
    ASSERT_TRUE(Saved().empty());
    ASSERT_TRUE(server.ClearLog());

    ASSERT_EQ(Run(url, segmentsAtOnce), 0) << Err();
    size_t again = 0;
    for (const auto& e : server.Log())
        if (first.count(e.url)) ++again;
    EXPECT_LE(again, n);
    EXPECT_LE(static_cast<size_t>(Requests("seg")), segments.size() - 3);
    ASSERT_EQ(Saved().size(), 1u);
    EXPECT_TRUE(testmedia::ReadAll(dir + "/saved/" + Saved()[0]) == whole);
}

}  // namespace
