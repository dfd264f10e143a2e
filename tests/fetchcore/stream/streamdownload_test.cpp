// The stream engine over loopback: HLS and DASH fixtures made by ffmpeg at test time, served by
// the fixture server (the engine's proxy), fetched into part files that ffprobe reads back.

#include "fetchcore/stream/streamdownload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fetchcore/db/resumedbinfo.h"
#include "fetchcore/db/streamprogress.h"
#include "fetchcore/stream/hlsplaylist.h"
#include "fetchcore/stream/streamopen.h"
#include "mediaclips.h"
#include "streamclips.h"
#include "tests/fetchcore/net/loopback.h"

namespace {

using stream::StreamDownload;
using testmedia::StreamKind;

// Owner object passed to StreamDownload and handed back to Report with each progress report.
struct Counter {
    std::atomic<uint64_t> reports{0};
    // Report asks for a stop once the written byte count reaches this value.
    uint64_t stopAfter = 0;  // bytes; 0 never
    // The last (total, now) pair reported. When the two are equal, the final report said the
    // download was complete.
    uint64_t lastTotal = 0, lastNow = 0;
    bool overshoot = false;  // a report with more written than the estimate
};

// Progress callback with the signature SetProgressReporter takes. It returns -1 to make Download
// stop, which leads to kStopped, and 0 to go on. For example, stopAfter = 3 × one segment's size
// stops the run after about three segments are written.
int Report(void* owner, uint64_t total, uint64_t now)
{
    auto* counter = static_cast<Counter*>(owner);
    ++counter->reports;
    if (now > total) counter->overshoot = true;
    counter->lastTotal = total;
    counter->lastNow = now;
    return counter->stopAfter > 0 && now >= counter->stopAfter ? -1 : 0;
}

class StreamDownloadTest : public testnet::LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        // Each test starts with a fresh database in its own loopback folder, because resume rows
        // (StreamProgress) are stored there.
        ASSERT_EQ(ResumeDBInfo::InitDataBase(Path("downloader.db")), 0);
    }
    void TearDown() override
    {
        // The database is closed before the base class tears down, the reverse of the order in
        // SetUp.
        ResumeDBInfo::DataBaseCleanup();
        LoopbackTest::TearDown();
    }

    // Makes the stream in its own folder and serves it under /s/; the manifest's address.
    std::string Make(StreamKind kind, double seconds = 4)
    {
        // The mkdir result is ignored, so calling this when the folder already exists is fine; the
        // table-driven tests remove the tree first.
        media = Path("media");
        ::mkdir(media.c_str(), 0755);
        const std::string manifest = testmedia::MakeStream(media, kind, seconds);
        // An empty manifest name means MakeStream produced nothing; callers assert on the empty
        // address.
        if (manifest.empty()) return std::string();
        testmedia::ServeFolder(server, media, "s");
        return Remote("/s/" + manifest);
    }

    // Opens the manifest as HLS or DASH and names the part files in the test folder after base
    // "T". "T" is also the name the download's progress rows are stored under.
    std::vector<StreamDownload::Part> Open(const std::string& url, bool dash = false)
    {
        stream::OpenRequest request;
        request.url = url;
        request.protocol = dash ? resolve::StreamProtocol::Dash : resolve::StreamProtocol::Hls;
        std::string why;
        auto parts = stream::OpenStreams(request, why);
        EXPECT_EQ(why, "");
        // These checks are non-fatal, so the parts are returned even on failure and the caller's
        // own asserts decide.
        EXPECT_TRUE(stream::NameParts(parts, dir + "/", "T"));
        return parts;
    }

    // Builds a new StreamDownload on each call, with counter as owner and resume on, so calling it
    // twice with the same parts is how a test resumes. The reason and the count of resumed
    // segments are copied out after Download, and fetched keeps the number of segments this run
    // fetched.
    StreamDownload::Result Fetch(const std::vector<StreamDownload::Part>& parts, int parallel = 4,
                                 std::string* reason = nullptr, uint64_t* resumed = nullptr)
    {
        StreamDownload download("T", &counter);
        download.SetParallel(parallel);
        download.SetResumable(true);
        download.SetProgressReporter(Report);
        const StreamDownload::Result result = download.Download(parts);
        if (reason) *reason = download.Reason();
        if (resumed) *resumed = download.ResumedSegments();
        fetched = download.FetchedSegments();
        return result;
    }

    // Requests the server saw for a path under /s/.
    int Requests(const std::string& name)
    {
        // A substring match on the logged URL: "seg" counts every segment request, while
        // "seg002.ts" counts only one file.
        int count = 0;
        for (const auto& e : server.Log())
            if (e.url.find("/s/" + name) != std::string::npos) ++count;
        return count;
    }

    // The expected bytes of a part file: every file starting with prefix, joined in name order.
    // Zero-padded names such as seg000.ts and seg001.ts sort in playlist order.
    std::string Concatenated(const std::string& prefix)
    {
        std::vector<std::string> names = testmedia::ListFolder(media);
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& name : names)
            if (name.compare(0, prefix.size(), prefix) == 0)
                all += testmedia::ReadAll(media + "/" + name);
        return all;
    }

    std::string media;
    Counter counter;
    uint64_t fetched = 0;
};

TEST_F(StreamDownloadTest, EachFixtureEndsAsItsSource)
{
    struct Row {
        const char* name;
        StreamKind kind;
        bool dash;
        size_t parts;
    };
    const Row rows[] = {
        {"hls ts", StreamKind::HlsTs, false, 1},
        {"hls aes-128", StreamKind::HlsAes, false, 1},
        {"hls fmp4", StreamKind::HlsFmp4, false, 1},
        {"hls byte ranges", StreamKind::HlsByteRange, false, 1},
        {"hls master, separate audio", StreamKind::HlsMaster, false, 2},
        {"dash timeline", StreamKind::DashTimeline, true, 2},
    };
    // Each row gets a fresh media folder and stream, so the files of one row never feed the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testmedia::RemoveTree(Path("media"));
        const std::string url = Make(row.kind);
        ASSERT_FALSE(url.empty());
        const auto parts = Open(url, row.dash);
        // A manifest that keeps sound apart (HLS master with separate audio, or DASH) gives two
        // parts; the others give one muxed part.
        ASSERT_EQ(parts.size(), row.parts);
        ASSERT_EQ(Fetch(parts), StreamDownload::kSuccess);
        const std::string source = media + "/source.mp4";
        const testmedia::Probe original = testmedia::ProbeFile(source);
        // The picture part holds every frame of the source, the sound part every sound frame.
        const testmedia::Probe video = testmedia::ProbeFile(parts[0].path);
        ASSERT_TRUE(video.ok);
        EXPECT_NEAR(video.duration, original.duration, 0.1);
        const long frames = testmedia::CountFrames(source, "video");
        EXPECT_GT(frames, 90);
        EXPECT_EQ(testmedia::CountFrames(parts[0].path, "video"), frames);
        // With two parts this is the sound part; with one part it is the same muxed file as
        // parts[0].
        const std::string audio = parts.back().path;
        EXPECT_GT(testmedia::CountFrames(audio, "audio"), 150);
        EXPECT_NEAR(static_cast<double>(testmedia::CountFrames(audio, "audio")),
                    static_cast<double>(testmedia::CountFrames(source, "audio")), 2);
        if (row.kind == StreamKind::HlsMaster) {
            ASSERT_NE(video.first("video"), nullptr);
            EXPECT_EQ(video.first("video")->height, 240);  // the best variant
        }
        // No progress report may claim more bytes written than the estimated total.
        EXPECT_FALSE(counter.overshoot);
        EXPECT_EQ(counter.lastTotal, counter.lastNow);  // the last report is 100 %
        StreamProgress row2;
        EXPECT_FALSE(StreamProgress::Find("T", 0, row2));  // a finished download keeps no rows
        // Removes the part files so the next row's paths start empty.
        for (const auto& part : parts) ::unlink(part.path.c_str());
    }
}

// The tracks fetched are the ones the format choice decided: a single-track choice is that one
// track, the choice holding the other; a muxed choice takes the sound its manifest keeps apart.
TEST_F(StreamDownloadTest, ChosenContentDecidesTheTracks)
{
    using resolve::StreamContent;
    struct Row {
        const char* name;
        StreamKind kind;
        StreamContent content;
        const char* rendition;
        std::vector<bool> audioOnly;  // per part
    };
    const Row rows[] = {
        {"dash muxed, by rule", StreamKind::DashTimeline, StreamContent::Muxed, "", {false, true}},
        {"dash muxed, a named picture",
         StreamKind::DashTimeline,
         StreamContent::Muxed,
         "0",
         {false, true}},
        {"dash video only, named",
         StreamKind::DashTimeline,
         StreamContent::VideoOnly,
         "0",
         {false}},
        {"dash audio only, named", StreamKind::DashTimeline, StreamContent::AudioOnly, "1", {true}},
        {"dash video only, by rule",
         StreamKind::DashTimeline,
         StreamContent::VideoOnly,
         "",
         {false}},
        {"dash audio only, by rule",
         StreamKind::DashTimeline,
         StreamContent::AudioOnly,
         "",
         {true}},
        {"hls master muxed", StreamKind::HlsMaster, StreamContent::Muxed, "", {false, true}},
        {"hls master video only", StreamKind::HlsMaster, StreamContent::VideoOnly, "", {false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testmedia::RemoveTree(Path("media"));
        // 2 seconds is enough here, since only the track choice is checked and nothing is fetched.
        const std::string url = Make(row.kind, 2);
        ASSERT_FALSE(url.empty());
        stream::OpenRequest request;
        request.url = url;
        request.protocol = row.kind == StreamKind::DashTimeline ? resolve::StreamProtocol::Dash
                                                                : resolve::StreamProtocol::Hls;
        request.content = row.content;
        // An empty rendition leaves the choice to the rule; "0" and "1" name a representation.
        request.rendition = row.rendition;
        std::string why;
        const auto parts = stream::OpenStreams(request, why);
        EXPECT_EQ(why, "");
        ASSERT_EQ(parts.size(), row.audioOnly.size());
        // Parts come picture first, then sound, which matches the order of the audioOnly lists.
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i].track.audioOnly, row.audioOnly[i]) << i;
    }
}

TEST(StreamPartNames, OnePartOrAPictureAndASound)
{
    auto part = [](bool audio) {
        StreamDownload::Part p;
        p.track.audioOnly = audio;
        return p;
    };
    std::vector<StreamDownload::Part> one = {part(false)};
    // A single part is named base + ".part", with no track suffix.
    ASSERT_TRUE(stream::NameParts(one, "/d/", "K_video"));
    EXPECT_EQ(one[0].path, "/d/K_video.part");
    // The sound given first still goes second: the task manager is told the picture's path.
    std::vector<StreamDownload::Part> two = {part(true), part(false)};
    ASSERT_TRUE(stream::NameParts(two, "/d/", "K_video"));
    EXPECT_EQ(two[0].path, "/d/K_video.video.part");
    EXPECT_FALSE(two[0].track.audioOnly);
    EXPECT_EQ(two[1].path, "/d/K_video.audio.part");

    // Refused sets are: no part, two sounds, two pictures, and three parts.
    const std::vector<std::vector<StreamDownload::Part>> refused = {
        {},
        {part(true), part(true)},
        {part(false), part(false)},
        {part(false), part(true), part(true)}};
    // Copied by value because NameParts writes paths into the vector it is given.
    for (std::vector<StreamDownload::Part> parts : refused) {
        SCOPED_TRACE(parts.size());
        EXPECT_FALSE(stream::NameParts(parts, "/d/", "K_video"));
        // A refused set leaves every path empty.
        for (const auto& p : parts) EXPECT_EQ(p.path, "");
    }
}

TEST_F(StreamDownloadTest, PartFilesAreTheSegmentsConcatenated)
{
    ASSERT_FALSE(Make(StreamKind::HlsTs).empty());
    const auto parts = Open(Remote("/s/index.m3u8"));
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_GE(parts[0].track.segments.size(), 4u);
    ASSERT_EQ(Fetch(parts, 3), StreamDownload::kSuccess);
    // An HLS ts part file is the segments' bytes joined in order, with no remuxing.
    EXPECT_TRUE(testmedia::ReadAll(parts[0].path) == Concatenated("seg"));

    testmedia::RemoveTree(media);
    ASSERT_FALSE(Make(StreamKind::DashTimeline).empty());
    const auto dash = Open(Remote("/s/manifest.mpd"), true);
    ASSERT_EQ(dash.size(), 2u);
    ASSERT_EQ(Fetch(dash, 5), StreamDownload::kSuccess);
    // A DASH part file is its init segment followed by its chunks in order.
    EXPECT_TRUE(testmedia::ReadAll(dash[0].path) ==
                testmedia::ReadAll(media + "/init-stream0.m4s") + Concatenated("chunk-stream0-"));
    EXPECT_TRUE(testmedia::ReadAll(dash[1].path) ==
                testmedia::ReadAll(media + "/init-stream1.m4s") + Concatenated("chunk-stream1-"));
}

TEST_F(StreamDownloadTest, AdjacentRangesAreJoined)
{
    ASSERT_FALSE(Make(StreamKind::HlsByteRange).empty());
    const auto parts = Open(Remote("/s/index.m3u8"));
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_GE(parts[0].track.segments.size(), 4u);
    ASSERT_EQ(Fetch(parts), StreamDownload::kSuccess);
    // The whole file in one request: its ranges follow each other and it is under the join cap.
    EXPECT_EQ(Requests("index.ts"), 1);
    // The joined request still yields the whole source file byte for byte.
    EXPECT_TRUE(testmedia::ReadAll(parts[0].path) == testmedia::ReadAll(media + "/index.ts"));
}

TEST_F(StreamDownloadTest, SegmentMissingThreeTimesFailsInWords)
{
    ASSERT_FALSE(Make(StreamKind::HlsTs).empty());
    fixtures::Route missing;
    // seg002.ts is the third segment, so the reason counts from 1: "segment 3".
    missing.key = "/s/seg002.ts";
    missing.status = 404;
    missing.Body("gone");
    server.SetRoute(missing);
    const auto parts = Open(Remote("/s/index.m3u8"));
    std::string reason;
    EXPECT_EQ(Fetch(parts, 2, &reason), StreamDownload::kFailure);
    EXPECT_EQ(reason, "segment 3 of the stream could not be fetched (HTTP 404)");
    // Three attempts on the missing segment, then the download fails with kFailure.
    EXPECT_EQ(Requests("seg002.ts"), 3);
}

TEST_F(StreamDownloadTest, ShortSegmentIsFetchedAgain)
{
    ASSERT_FALSE(Make(StreamKind::HlsTs).empty());
    fixtures::Route shortOnce;
    shortOnce.key = "/s/seg001.ts";
    shortOnce.bodyFile = media + "/seg001.ts";
    // The route cuts the response off after 1000 bytes. The test expects one more request for this
    // segment and a complete part file.
    shortOnce.closeAfter = 1000;
    shortOnce.faultTo = 1;
    server.SetRoute(shortOnce);
    const auto parts = Open(Remote("/s/index.m3u8"));
    ASSERT_EQ(Fetch(parts), StreamDownload::kSuccess);
    EXPECT_EQ(Requests("seg001.ts"), 2);
    EXPECT_TRUE(testmedia::ReadAll(parts[0].path) == Concatenated("seg"));
}

TEST_F(StreamDownloadTest, WrongKeyFailsInWords)
{
    ASSERT_FALSE(Make(StreamKind::HlsAes).empty());
    fixtures::Route key;
    key.key = "/s/key.bin";
    // A 16-byte key that is not the one the stream was encrypted with, so decryption fails.
    key.Body("fedcba9876543210");
    server.SetRoute(key);
    const auto parts = Open(Remote("/s/index.m3u8"));
    std::string reason;
    EXPECT_EQ(Fetch(parts, 4, &reason), StreamDownload::kFailure);
    EXPECT_NE(reason.find("wrong key"), std::string::npos) << reason;
    // All segments share one key, which is fetched once and not fetched again when decryption
    // fails.
    EXPECT_EQ(Requests("key.bin"), 1);  // fetched once
}

TEST_F(StreamDownloadTest, ResumeContinuesWithTheNextMissingSegment)
{
    // 10 seconds of stream gives at least 8 segments, so stopping after about three leaves work to
    // resume.
    ASSERT_FALSE(Make(StreamKind::HlsTs, 10).empty());
    const auto parts = Open(Remote("/s/index.m3u8"));
    const size_t total = parts[0].track.segments.size();
    ASSERT_GE(total, 8u);
    // Stopped once about a third is written.
    counter.stopAfter = testmedia::ReadAll(media + "/seg000.ts").size() * 3;
    // Parallelism 1 writes segments in order, so the stop lands after whole leading segments.
    EXPECT_EQ(Fetch(parts, 1), StreamDownload::kStopped);
    StreamProgress stored;
    // A stopped download keeps its progress row under "T", part 0.
    ASSERT_TRUE(StreamProgress::Find("T", 0, stored));
    ASSERT_GT(stored.uSegmentsDone, 0u);
    ASSERT_LT(stored.uSegmentsDone, total);

    counter.stopAfter = 0;
    uint64_t resumed = 0;
    // Resumes with parallelism 4. Only the missing segments are fetched: with 10 segments and 3
    // done, 7 are fetched.
    ASSERT_EQ(Fetch(parts, 4, nullptr, &resumed), StreamDownload::kSuccess);
    EXPECT_EQ(resumed, stored.uSegmentsDone);
    EXPECT_EQ(fetched, total - resumed);
    EXPECT_TRUE(testmedia::ReadAll(parts[0].path) == Concatenated("seg"));
}

TEST_F(StreamDownloadTest, ChangedSegmentListStartsAfresh)
{
    ASSERT_FALSE(Make(StreamKind::HlsTs, 10).empty());
    auto parts = Open(Remote("/s/index.m3u8"));
    // Stops at the first report that shows any bytes written.
    counter.stopAfter = 1;
    EXPECT_EQ(Fetch(parts, 1), StreamDownload::kStopped);
    StreamProgress stored;
    ASSERT_TRUE(StreamProgress::Find("T", 0, stored));
    ASSERT_GT(stored.uSegmentsDone, 0u);

    // The same playlist, one segment shorter at the end: another list.
    parts[0].track.segments.pop_back();
    counter.stopAfter = 0;
    // Starts at 99 so the check proves Download wrote 0 and did not leave the value alone.
    uint64_t resumed = 99;
    ASSERT_EQ(Fetch(parts, 4, nullptr, &resumed), StreamDownload::kSuccess);
    // The segment list no longer matches the stored row, so nothing is resumed and every remaining
    // segment is fetched.
    EXPECT_EQ(resumed, 0u);
    EXPECT_EQ(fetched, parts[0].track.segments.size());
}

TEST_F(StreamDownloadTest, KillNineCostsAtMostNSegments)
{
    ASSERT_FALSE(Make(StreamKind::HlsTs, 12).empty());
    const auto parts = Open(Remote("/s/index.m3u8"));
    const size_t total = parts[0].track.segments.size();
    ASSERT_GE(total, 10u);
    // Slow segments, so that the kill comes in the middle of several requests.
    for (size_t i = 0; i < total; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seg%03zu.ts", i);
        fixtures::Route slow;
        slow.key = std::string("/s/") + name;
        slow.bodyFile = media + "/" + name;
        slow.rate = 60000;
        server.SetRoute(slow);
    }
    const int parallel = 3;
    // Clears the log so it holds only the child's requests.
    server.ClearLog();
    // The download runs in a child with a connection of its own to the database; the parent
    // holds none meanwhile.
    ResumeDBInfo::DataBaseCleanup();
    // The child gets a copy of parts. _exit skips atexit handlers and stdio flushing, so the child
    // runs none of the parent's test teardown.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ResumeDBInfo::InitDataBase(Path("downloader.db"));
        StreamDownload download("T", nullptr);
        download.SetParallel(parallel);
        download.SetResumable(true);
        download.Download(parts);
        ::_exit(0);
    }
    // Killed once about half the segments were asked for.
    ASSERT_TRUE(
        testnet::WaitFor([&] { return static_cast<size_t>(Requests("seg")) >= total / 2; }));
    // Waits a little longer so that several requests are in flight when the kill arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The set of segment URLs the killed run asked for.
    std::set<std::string> first;
    for (const auto& e : server.Log())
        if (e.url.find("/s/seg") != std::string::npos) first.insert(e.url);
    // The parent reopens the database the child wrote its progress into.
    ASSERT_EQ(ResumeDBInfo::InitDataBase(Path("downloader.db")), 0);

    server.ClearLog();
    uint64_t resumed = 0;
    ASSERT_EQ(Fetch(parts, parallel, nullptr, &resumed), StreamDownload::kSuccess);
    EXPECT_GT(resumed, 0u);
    size_t again = 0;
    for (const auto& e : server.Log())
        if (first.count(e.url)) ++again;
    // Only segments still in flight at the kill may be fetched again. At most parallel requests
    // run at once, so no more than that many repeat.
    EXPECT_LE(again, static_cast<size_t>(parallel));
    EXPECT_TRUE(testmedia::ReadAll(parts[0].path) == Concatenated("seg"));
}

}  // namespace
