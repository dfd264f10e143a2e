// The engine end to end through its five functions, with the fixture server as the engine's
// proxy: YouTube's fixed addresses, the media and the thumbnails all land on loopback.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/taskdetail.h"
#include "fetchcore/db/taskvalidator.h"
#include "fetchcore/download_inf.h"
#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/support/tracelog.h"
#include "records.h"
#include "tests/fetchcore/engine/staterecorder.h"
#include "tests/fetchcore/net/filelimit.h"
#include "tests/fetchcore/net/loopback.h"

namespace {

using testing_engine::StateEvent;
using testing_engine::StateRecorder;

// The proxy set up in SetUp sends every one of these addresses to the loopback fixture server, so
// none of them is resolved on the network. The info address is used whole as a route key, while
// the media and thumbnail routes are keyed by their paths.
const char* const kWatch = "http://www.youtube.com/watch?v=abc";
const char* const kInfo = "http://www.youtube.com/get_video_info?video_id=abc";
const char* const kMedia = "http://media.fixture.test/videoplayback?itag=22&id=x";
const char* const kThumb = "http://i.fixture.test/vi/abc/default.jpg";

// Three blocks of 1,048,577 bytes plus the rest: big enough to be split.
const int64_t kVideoSize = 3 * 1048576 + 5;
// Integer division: (3 * 1048576 + 5) / 3 = 1048577. So the blocks run 0-1048576, 1048577-2097153
// and 2097154-3145732, and the last block holds 1048579 bytes.
const int64_t kBlock = kVideoSize / 3;
// The seed picks the server's generated body. GeneratedBody(seed, size) rebuilds the same bytes
// for comparison, and a different seed gives a different file of the same size.
const int64_t kVideoSeed = 11;
const int64_t kThumbSeed = 12;

// Percent-encodes every byte except ASCII letters, digits and "-_." in uppercase hex. A space
// becomes "%20", not "+", so "Tom & Jerry" becomes "Tom%20%26%20Jerry".
std::string Encode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble, then the low nibble. For '&' (0x26) these give "2" then "6".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// An information-service answer: title, thumbnail (optional) and one signed video address
// (optional) in a twice-encoded stream map.
std::string ServiceAnswer(const std::string& title, const std::string& thumb,
                          const std::string& video, const std::string& sig = "SIG22")
{
    // The title is always present. A test that passes an empty thumb or video leaves that field
    // out entirely rather than sending it empty.
    std::string answer = "status=ok&title=" + Encode(title);
    if (!thumb.empty()) answer += "&thumbnail_url=" + Encode(thumb);
    if (!video.empty()) {
        // Both format lists are encoded once as field values. Only itag 22 gets a stream-map
        // entry.
        answer += "&fmt_list=" + Encode("22/1280x720,18/640x360");
        // The video address is encoded inside its entry and then the whole entry is encoded again,
        // so the parser must decode twice to recover "url". The signature travels as a separate
        // "sig" field of the same entry.
        answer +=
            "&url_encoded_fmt_stream_map=" + Encode("itag=22&url=" + Encode(video) + "&sig=" + sig);
    }
    // The video id always comes last, so the answer never ends in the stream map.
    return answer + "&video_id=abc";
}

// The address the engine is expected to build and store from a stream-map entry: the url with the
// sig appended as "&signature=". With sig "S.mp4" it ends in ".mp4", which
// ExtensionComesFromTheAddressWhenItHasOne relies on.
std::string Signed(const std::string& video, const std::string& sig = "SIG22")
{
    return video + "&signature=" + sig;
}

// The order in which block requests arrive is not fixed by these tests, so expected ranges are
// sorted before being compared with the sorted VideoRanges().
std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// NONE, DOWNLOAD_SUCCESS and DOWNLOAD_FAIL end any request. For an information-only request, the
// thumbnail result also ends it, because no download follows.
bool IsFinal(const StateEvent& e, bool infoOnly)
{
    if (e.code == DOWNLOAD_STATE_NONE || e.code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS ||
        e.code == DOWNLOAD_STATE_DOWNLOAD_FAIL) {
        return true;
    }
    return infoOnly &&
           (e.code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS || e.code == DOWNLOAD_STATE_THUMBNAIL_FAIL);
}

class EngineLoopback : public testnet::LoopbackTest {
protected:
    // The recorder's environment points the engine's callbacks and files at the test folder. The
    // proxy routes all traffic to the fixture server. DownloadInit reports success with 1, and the
    // resume tests need the database open.
    void SetUp() override
    {
        LoopbackTest::SetUp();
        env = recorder.Environment(dir);
        proxy = testnet::ProxyTo(server.Port());
        ASSERT_EQ(DownloadInit(&env, &proxy), 1);
        ASSERT_TRUE(download::Factory::instance().ResumeDatabaseOpen());
    }
    void TearDown() override
    {
        // Each test must leave the engine in a state that shuts down with 0, including
        // WithoutTheDatabaseDownloadsStillWork, which re-initialises it.
        EXPECT_EQ(DownloadCleanup(), 0);
        LoopbackTest::TearDown();
    }

    // A route with a fixed body. A later SetRoute with the same key replaces it, which the tests
    // rely on when they change a file between runs.
    void Serve(const std::string& key, const std::string& body)
    {
        fixtures::Route route;
        route.key = key;
        route.Body(body);
        ASSERT_TRUE(server.SetRoute(route));
    }
    // The video is generated from seed and size rather than stored. The rate throttles delivery;
    // at 400000, a 1048577-byte block takes about 2.6 s. The default of 0 keeps the tests that do
    // not stop part-way quick.
    void ServeVideo(int64_t seed, int64_t size, int64_t rate = 0)
    {
        fixtures::Route route;
        route.key = "/videoplayback";
        route.seed = seed;
        route.size = size;
        route.rate = rate;
        ASSERT_TRUE(server.SetRoute(route));
    }
    // A 2000-byte thumbnail under the path that kThumb points to.
    void ServeThumb()
    {
        fixtures::Route route;
        route.key = "/vi/abc/default.jpg";
        route.seed = kThumbSeed;
        route.size = 2000;
        ASSERT_TRUE(server.SetRoute(route));
    }

    // Runs one request to its final code (bounded) and destroys it; the events it reported.
    std::vector<StateEvent> Run(const std::string& id, int mode = 0,
                                const std::string& url = kWatch)
    {
        // Clearing first makes the returned events belong to this request alone.
        recorder.Clear();
        // mode 0 downloads the video. A negative mode asks for information only, which changes
        // which codes IsFinal accepts.
        tagTaskInfo task = testsupport::TaskRecord(id, url, mode);
        void* handle = DownloadRequest(&task);
        EXPECT_NE(handle, nullptr);
        // The EXPECT above has already failed. Returning here avoids waiting on, and destroying, a
        // null handle.
        if (handle == nullptr) return recorder.Events();
        // Waits until any event is final. The wait is bounded, so a request that never finishes
        // fails the test instead of hanging it.
        EXPECT_TRUE(recorder.WaitUntil([&](const std::vector<StateEvent>& events) {
            return std::any_of(events.begin(), events.end(),
                               [&](const StateEvent& e) { return IsFinal(e, mode < 0); });
        }));
        // The handle is destroyed only after its final code, so the events returned are complete.
        DownloadDestroyRequest(handle);
        return recorder.Events();
    }

    static std::vector<int> Codes(const std::vector<StateEvent>& events)
    {
        std::vector<int> codes;
        for (const StateEvent& e : events) codes.push_back(e.code);
        return codes;
    }

    // The Range headers of the video requests that carried one.
    std::vector<std::string> VideoRanges()
    {
        // "bytes=0-200" is the engine's range probe before the blocks, and requests with no Range
        // header are skipped. What remains is one entry per block request, sorted for comparison.
        std::vector<std::string> ranges;
        for (const fixtures::LogEntry& e : server.Log()) {
            if (e.url.find("/videoplayback") != std::string::npos && !e.range.empty() &&
                e.range != "bytes=0-200") {
                ranges.push_back(e.range);
            }
        }
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    }

    // Substring match over every logged address since the last ClearLog, including those of
    // earlier runs in the same test.
    bool Requested(const std::string& part)
    {
        for (const fixtures::LogEntry& e : server.Log()) {
            if (e.url.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // The exact bytes a finished default video download must leave in its file.
    std::string Video() { return server.GeneratedBody(kVideoSeed, kVideoSize); }

    // A stored download: the row, its three blocks with the given Current values and a file.
    void StoreDownload(const std::string& id, const std::string& path, const std::string& url,
                       uint64_t size, const std::vector<uint64_t>& current)
    {
        // The row is stored before its blocks, and every block is keyed by the task id.
        DownloadingTask row(id, kWatch, url, path, 1, size, 3);
        ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
        // Block i covers i*block to (i+1)*block-1, and the last block takes the remainder up to
        // size-1. current[i] is the count already written into that block, so a resume asks for
        // start+current to end. With current 1000 for block 0, that is "bytes=1000-1048576".
        const uint64_t block = size / 3;
        for (int i = 0; i < 3; ++i) {
            TaskDetail detail(id + "_" + std::to_string(i), id, i * block, current[i],
                              i == 2 ? size - 1 : (i + 1) * block - 1);
            ASSERT_EQ(TaskDetail::AddRowTaskDetail(nullptr, &detail), 0);
        }
    }

    // Writes the file with content, then zeros from `from` to its end.
    static void WriteFile(const std::string& path, const std::string& content, size_t from)
    {
        // The bytes keep content's length. Only the tail from `from` onward is zeroed, so
        // WriteFile(path, Video(), kBlock) keeps the first block real and leaves the rest of the
        // file as zeros of full size.
        std::string bytes = content;
        // The min stops `from` past the end from moving the iterator out of range. In that case
        // nothing is zeroed and content is written unchanged.
        std::fill(bytes.begin() + std::min(from, bytes.size()), bytes.end(), '\0');
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }

    // Receives every state callback from the engine through env. The tests read its events to see
    // what a request reported.
    StateRecorder recorder;
    tagEnvironmentData env;
    tagProxyParam proxy;
};

TEST_F(EngineLoopback, VideoTaskReportsEverythingAndEndsWithTheSameBytes)
{
    Serve(kInfo, ServiceAnswer("Tom & Jerry", kThumb, kMedia));
    ServeThumb();
    // About two and a half seconds per block, so percentages and speeds come out.
    ServeVideo(kVideoSeed, kVideoSize, 400000);

    // A throttled download with a title that needs encoding and a thumbnail. It should report
    // every kind of event in order.
    const std::vector<StateEvent> events = Run("T1");
    const std::vector<int> codes = Codes(events);
    // Title, thumbnail, size, start, at least one progress event and success make the smallest run
    // these checks can read.
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(events[0].code, DOWNLOAD_STATE_TITLE);
    EXPECT_EQ(events[0].text, "Tom & Jerry");
    EXPECT_EQ(events[1].code, DOWNLOAD_STATE_THUMBNAIL_SUCCESS);
    EXPECT_EQ(events[1].text, dir + "/T1_img.jpg");
    EXPECT_EQ(events[2].code, DOWNLOAD_STATE_FILE_SIZE);
    EXPECT_EQ(events[2].value, kVideoSize);
    EXPECT_EQ(events[3].code, DOWNLOAD_STATE_DOWNLOAD_START);
    // The media address has no extension, so the file gets ".flv".
    EXPECT_EQ(events[3].text, dir + "/T1_video.flv");  // no extension in the address
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(events.back().text, dir + "/T1_video.flv");

    double lastPercent = 0;
    int percents = 0;
    int speeds = 0;
    // Between the start and the final success, only progress and speed events may occur. Progress
    // must rise strictly and reach exactly 100, and speeds must be positive whole numbers.
    for (size_t i = 4; i + 1 < events.size(); ++i) {
        const StateEvent& e = events[i];
        if (e.code == DOWNLOAD_STATE_PROGRESS) {
            EXPECT_GT(e.value, lastPercent);
            lastPercent = e.value;
            ++percents;
        } else if (e.code == DOWNLOAD_STATE_SPEED) {
            EXPECT_GT(e.value, 0);
            EXPECT_EQ(e.value, static_cast<double>(static_cast<uint64_t>(e.value)));
            ++speeds;
        } else {
            ADD_FAILURE() << "unexpected code " << e.code << " at " << i;
        }
    }
    EXPECT_GE(percents, 2);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_GE(speeds, 1);

    EXPECT_EQ(fixtures::ReadFile(dir + "/T1_video.flv"), Video());
    EXPECT_EQ(fixtures::ReadFile(dir + "/T1_img.jpg"), server.GeneratedBody(kThumbSeed, 2000));
    // One ranged request per block, besides the 0-200 probe.
    EXPECT_EQ(VideoRanges().size(), 3u);
    // A finished download removes its row from the resume database.
    EXPECT_EQ(DownloadingTask::FindTask("T1"), nullptr);
}

TEST_F(EngineLoopback, EndingsWithoutAVideo)
{
    struct Row {
        const char* name;
        std::string answer;
        int mode;
        std::vector<int> codes;
        bool thumbRequested;
    };
    // Information-only requests with and without a thumbnail, and a video request whose answer has
    // no video address. The last one fails after the title without fetching its thumbnail.
    const Row rows[] = {
        {"information only, with thumbnail",
         ServiceAnswer("Clip", kThumb, kMedia),
         -1,
         {DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_THUMBNAIL_SUCCESS},
         true},
        {"information only, without thumbnail",
         ServiceAnswer("Clip", "", kMedia),
         -1,
         {DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_NONE},
         false},
        {"no video address",
         ServiceAnswer("Clip", kThumb, ""),
         0,
         {DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_DOWNLOAD_FAIL},
         false},
    };
    // Thumbnail and video routes exist in every row, so an unwanted request would be served and
    // would show up in the log.
    ServeThumb();
    ServeVideo(kVideoSeed, kVideoSize);
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts with an empty server log, so Requested reflects that row alone.
        ASSERT_TRUE(server.ClearLog());
        Serve(kInfo, r.answer);
        // Ids E0, E1 and E2 keep each row's thumbnail file apart from the others.
        const std::string id = "E" + std::to_string(n++);
        const std::vector<StateEvent> events = Run(id, r.mode);
        EXPECT_EQ(Codes(events), r.codes);
        if (r.codes.back() == DOWNLOAD_STATE_THUMBNAIL_SUCCESS) {
            EXPECT_EQ(events.back().text, dir + "/" + id + "_img.jpg");
        }
        EXPECT_EQ(Requested("/vi/abc/"), r.thumbRequested);
        EXPECT_FALSE(Requested("/videoplayback"));
        struct stat info;
        // The thumbnail file exists exactly when it was fetched.
        EXPECT_EQ(stat((dir + "/" + id + "_img.jpg").c_str(), &info) == 0, r.thumbRequested);
        EXPECT_EQ(DownloadingTask::FindTask(id.c_str()), nullptr);
    }
}

TEST_F(EngineLoopback, HugeThumbnailIsNeitherReservedNorFetchedAndTheVideoStillArrives)
{
    // The thumbnail's size check claims 150 MiB: nothing of it is reserved or requested, the
    // task reports the thumbnail failed and downloads its video as always.
    Serve(kInfo, ServiceAnswer("Clip", kThumb, kMedia));
    // The thumbnail route claims 150 MiB. The test expects the engine's size check to refuse it
    // before it reserves space for it or requests its body.
    ServeVideo(kVideoSeed, 5000);
    fixtures::Route huge;
    huge.key = "/vi/abc/default.jpg";
    huge.seed = kThumbSeed;
    huge.size = 150 * 1048576;
    ASSERT_TRUE(server.SetRoute(huge));

    const std::vector<StateEvent> events = Run("H1");
    const std::vector<int> codes = Codes(events);
    EXPECT_NE(std::find(codes.begin(), codes.end(), DOWNLOAD_STATE_THUMBNAIL_FAIL), codes.end());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(dir + "/H1_video.flv"), server.GeneratedBody(kVideoSeed, 5000));
    struct stat info;
    // A thumbnail file, if one is left at all, must be empty.
    EXPECT_TRUE(stat((dir + "/H1_img.jpg").c_str(), &info) != 0 || info.st_size == 0);
    int thumbRequests = 0;
    for (const fixtures::LogEntry& e : server.Log())
        thumbRequests += e.url.find("/vi/abc/") != std::string::npos;
    // The one logged thumbnail request is the size check.
    EXPECT_EQ(thumbRequests, 1);  // the size check only
}

TEST_F(EngineLoopback, ExtensionComesFromTheAddressWhenItHasOne)
{
    // With sig "S.mp4", the signed address ends in ".mp4", so the engine takes that extension
    // instead of ".flv".
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia, "S.mp4"));
    ServeVideo(kVideoSeed, 5000);
    const std::vector<StateEvent> events = Run("X1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(events.back().text, dir + "/X1_video.mp4");
    EXPECT_EQ(fixtures::ReadFile(dir + "/X1_video.mp4"), server.GeneratedBody(kVideoSeed, 5000));
}

TEST_F(EngineLoopback, StopDuringTheParserReportsNothing)
{
    fixtures::Route stalled;
    stalled.key = kInfo;
    stalled.Body(ServiceAnswer("Clip", kThumb, kMedia));
    // The service sends one byte of its answer and then stalls. Destroying the request while the
    // parser waits must produce no events at all, not even a failure.
    stalled.stallAfter = 1;  // one byte, then nothing for half a minute
    stalled.stallSeconds = 30;
    ASSERT_TRUE(server.SetRoute(stalled));

    tagTaskInfo task = testsupport::TaskRecord("S1", kWatch);
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    // Waiting for the request to reach the server makes the stop fall inside the parser, not
    // before it.
    ASSERT_TRUE(testnet::WaitFor([&] { return Requested("get_video_info"); }));
    DownloadDestroyRequest(handle);
    EXPECT_EQ(Codes(recorder.Events()), std::vector<int>{});
}

TEST_F(EngineLoopback, StoppedDownloadResumesFromItsBlocks)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    // Throttled to 200000 per block so that the stop after the first progress event falls in the
    // middle of every block.
    ServeVideo(kVideoSeed, kVideoSize, 200000);

    tagTaskInfo task = testsupport::TaskRecord("R1", kWatch);
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_PROGRESS));
    DownloadDestroyRequest(handle);
    // A stopped request reports no final code, so nothing marks it finished or failed.
    for (const StateEvent& e : recorder.Events()) EXPECT_FALSE(IsFinal(e, false)) << e.code;

    // The stop left the row and the blocks' positions behind.
    ASSERT_NE(DownloadingTask::FindTask("R1"), nullptr);
    TaskDetailMap blocks;
    ASSERT_EQ(DownloadingTask::TaskDetailMapData("R1", blocks), 0);
    ASSERT_EQ(blocks.size(), 3u);
    std::vector<std::string> expected;
    // Each block must have made progress. The resume range expected for it starts after what it
    // already holds; for block 1 with 300000 done, that is "bytes=1348577-2097153".
    for (const auto& entry : blocks) {
        EXPECT_GT(entry.second.uCurrent, 0u) << entry.first;
        expected.push_back("bytes=" + std::to_string(entry.second.uStart + entry.second.uCurrent) +
                           "-" + std::to_string(entry.second.uEnd));
    }
    std::sort(expected.begin(), expected.end());

    // Unthrottled so that the resumed run finishes quickly.
    ServeVideo(kVideoSeed, kVideoSize);
    // Cleared after the first run, so VideoRanges only sees the resumed requests.
    ASSERT_TRUE(server.ClearLog());
    const std::vector<StateEvent> events = Run("R1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(events.back().text, dir + "/R1_video.flv");
    EXPECT_EQ(fixtures::ReadFile(dir + "/R1_video.flv"), Video());
    EXPECT_EQ(VideoRanges(), expected);
    EXPECT_FALSE(Requested("get_video_info"));  // the stored address still worked
    EXPECT_EQ(DownloadingTask::FindTask("R1"), nullptr);
}

TEST_F(EngineLoopback, StoredRowWhoseFileIsGoneStartsAgain)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    ServeVideo(kVideoSeed, kVideoSize);
    // The row and blocks claim 10 bytes in each block, but no file was ever written. Without the
    // file, the stored progress must be dropped.
    StoreDownload("D1", dir + "/D1_video.flv", Signed(kMedia), kVideoSize, {10, 10, 10});

    const std::vector<StateEvent> events = Run("D1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(dir + "/D1_video.flv"), Video());
    EXPECT_TRUE(Requested("get_video_info"));
    // All three blocks are requested whole again, not from offset 10.
    EXPECT_EQ(
        VideoRanges(),
        Sorted({"bytes=0-" + std::to_string(kBlock - 1),
                "bytes=" + std::to_string(kBlock) + "-" + std::to_string(2 * kBlock - 1),
                "bytes=" + std::to_string(2 * kBlock) + "-" + std::to_string(kVideoSize - 1)}));
    EXPECT_EQ(DownloadingTask::FindTask("D1"), nullptr);
}

TEST_F(EngineLoopback, StoredRowWithoutBlocksRunsAFreshDownload)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    ServeVideo(kVideoSeed, 5000);
    const std::string path = dir + "/N1_video.flv";
    // A 100-byte file and a row without any block records. The engine must start a fresh download
    // rather than resume.
    WriteFile(path, std::string(100, 'x'), 100);  // what a single-block run left behind
    DownloadingTask row("N1", kWatch, Signed(kMedia), path, 0, 0, 3);
    ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);

    const std::vector<StateEvent> events = Run("N1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(kVideoSeed, 5000));
    EXPECT_TRUE(Requested("get_video_info"));
    EXPECT_EQ(DownloadingTask::FindTask("N1"), nullptr);
}

TEST_F(EngineLoopback, FreshRunOverABlocklessRowTakesItsAddresses)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    ServeVideo(kVideoSeed, kVideoSize, 200000);
    // An earlier single-block run of the same file under another name, stopped part-way.
    const std::string old = dir + "/N2_video.mp4";
    WriteFile(old, std::string(100, 'x'), 100);
    // The stored row names an .mp4 path and one block. The fresh run must replace its path,
    // address and size with its own before anything is resumed.
    DownloadingTask row("N2", kWatch, Signed(kMedia), old, 1, kVideoSize, 1);
    ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);

    tagTaskInfo task = testsupport::TaskRecord("N2", kWatch);
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    // Stopping after the first progress event leaves the row that the fresh run wrote.
    ASSERT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_PROGRESS));
    DownloadDestroyRequest(handle);

    const std::string path = dir + "/N2_video.flv";
    const std::unique_ptr<DownloadingTask> stored = DownloadingTask::FindTask("N2");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->strSavePath, path);
    EXPECT_EQ(stored->strDownloadUrl, Signed(kMedia));
    EXPECT_EQ(stored->uFileSize, uint64_t(kVideoSize));

    // The next run continues those blocks in that file.
    ServeVideo(kVideoSeed, kVideoSize);
    // The second run continues in the .flv file named in the updated row, not in the old .mp4 one.
    const std::vector<StateEvent> events = Run("N2");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(events.back().text, path);
    EXPECT_EQ(fixtures::ReadFile(path), Video());
}

TEST_F(EngineLoopback, StoredBlocksAllCompleteFinishAtOnce)
{
    ServeVideo(kVideoSeed, kVideoSize);
    const std::string path = dir + "/C1_video.flv";
    // The file already holds the whole video, and each stored Current equals its block's length.
    // For the last block that is 3145733 - 2097154 = 1048579.
    WriteFile(path, Video(), kVideoSize);
    StoreDownload("C1", path, Signed(kMedia), kVideoSize,
                  {uint64_t(kBlock), uint64_t(kBlock), uint64_t(kVideoSize - 2 * kBlock)});

    const std::vector<StateEvent> events = Run("C1");
    // Only the success event is reported, with no info request and no block request.
    ASSERT_EQ(Codes(events), std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_SUCCESS});
    EXPECT_EQ(events[0].text, path);
    EXPECT_TRUE(VideoRanges().empty());
    EXPECT_FALSE(Requested("get_video_info"));
    EXPECT_EQ(DownloadingTask::FindTask("C1"), nullptr);
}

TEST_F(EngineLoopback, ExpiredStoredAddressIsParsedAgain)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    ServeVideo(kVideoSeed, kVideoSize);
    const std::string path = dir + "/P1_video.flv";
    // The first block is complete; the file holds nothing of the other two yet.
    WriteFile(path, Video(), kBlock);
    // No route serves this stored address, so the engine has to parse the page again to get a
    // working one. It keeps the finished first block.
    StoreDownload("P1", path, "http://media.fixture.test/expired?sig=old", kVideoSize,
                  {uint64_t(kBlock), 0, 0});

    const std::vector<StateEvent> events = Run("P1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(path), Video());
    EXPECT_TRUE(Requested("get_video_info"));
    // Only the two unfinished blocks are fetched.
    EXPECT_EQ(
        VideoRanges(),
        Sorted({"bytes=" + std::to_string(kBlock) + "-" + std::to_string(2 * kBlock - 1),
                "bytes=" + std::to_string(2 * kBlock) + "-" + std::to_string(kVideoSize - 1)}));
    // The complete block counts toward the progress, which still reaches 100 %.
    double lastPercent = 0;
    // FILE_SIZE reports the whole video, not just what remained to fetch.
    for (const StateEvent& e : events) {
        if (e.code == DOWNLOAD_STATE_PROGRESS) lastPercent = e.value;
        if (e.code == DOWNLOAD_STATE_FILE_SIZE) {
            EXPECT_EQ(e.value, kVideoSize);
        }
    }
    EXPECT_EQ(lastPercent, 100);
}

TEST_F(EngineLoopback, ChangedServerFileIsDownloadedAfresh)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    const std::string path = dir + "/F1_video.flv";
    // A run against the old file (seed 1) stopped part-way through every block.
    const std::string old = server.GeneratedBody(1, kVideoSize);
    // A file full of seed-1 bytes of the old size, with 1000 bytes recorded in every block.
    WriteFile(path, old, kVideoSize);
    StoreDownload("F1", path, Signed(kMedia), kVideoSize, {1000, 1000, 1000});
    // The server now has another file of another size.
    const int64_t newSize = kVideoSize + 1000;
    // The server's file now differs in both content and size. Any reuse of stored blocks would
    // show up as a mismatch in the final file.
    ServeVideo(kVideoSeed, newSize);

    const std::vector<StateEvent> events = Run("F1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(kVideoSeed, newSize));
    EXPECT_TRUE(Requested("get_video_info"));
    EXPECT_EQ(DownloadingTask::FindTask("F1"), nullptr);
}

TEST_F(EngineLoopback, WithoutTheDatabaseDownloadsStillWork)
{
    // The engine is shut down so the database can be replaced by a folder before the next
    // DownloadInit.
    ASSERT_EQ(DownloadCleanup(), 0);
    // A folder where the database file should be: it cannot be opened.
    ASSERT_EQ(std::remove((dir + "/downloader.db").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/downloader.db").c_str(), 0755), 0);
    // Init still succeeds without the database. Only ResumeDatabaseOpen reports the loss.
    ASSERT_EQ(DownloadInit(&env, &proxy), 1);
    EXPECT_FALSE(download::Factory::instance().ResumeDatabaseOpen());

    Serve(kInfo, ServiceAnswer("Clip", kThumb, kMedia));
    ServeThumb();
    ServeVideo(kVideoSeed, kVideoSize);
    const std::vector<StateEvent> events = Run("W1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(dir + "/W1_video.flv"), Video());
}

TEST_F(EngineLoopback, RunningRequestKeepsTheEnvironmentItStartedWith)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    // At 600000 per block, the download lasts long enough for the re-initialisation to happen
    // while it runs.
    ServeVideo(kVideoSeed, kVideoSize, 600000);
    tagTaskInfo task = testsupport::TaskRecord("V1", kWatch);
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_DOWNLOAD_START));

    StateRecorder later;
    tagEnvironmentData laterEnv = later.Environment(dir);
    // Replaces the environment while the download is in progress. Its success must still reach the
    // first recorder, and the new one must hear nothing.
    ASSERT_EQ(DownloadInit(&laterEnv, nullptr), 1);
    EXPECT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_DOWNLOAD_SUCCESS));
    DownloadDestroyRequest(handle);
    EXPECT_TRUE(later.Events().empty());
    EXPECT_EQ(fixtures::ReadFile(dir + "/V1_video.flv"), Video());
}

TEST_F(EngineLoopback, InformationOnlyRequestLeavesAStoredDownloadAlone)
{
    Serve(kInfo, ServiceAnswer("Clip", kThumb, kMedia));
    ServeThumb();
    ServeVideo(kVideoSeed, kVideoSize);
    const std::string path = dir + "/I1_video.flv";
    WriteFile(path, Video(), kBlock);
    // A resumable row with its first block done.
    StoreDownload("I1", path, Signed(kMedia), kVideoSize, {uint64_t(kBlock), 0, 0});

    // An information-only request for the same id reports title and thumbnail, touches no video,
    // and leaves the row in place.
    const std::vector<StateEvent> events = Run("I1", -1);
    EXPECT_EQ(Codes(events),
              (std::vector<int>{DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_THUMBNAIL_SUCCESS}));
    EXPECT_FALSE(Requested("/videoplayback"));
    EXPECT_NE(DownloadingTask::FindTask("I1"), nullptr);
}

TEST_F(EngineLoopback, FullDiskFailsAtOnceWithoutABlockRequest)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    ServeVideo(kVideoSeed, 3000000);
    std::vector<StateEvent> events;
    {
        // The limit applies only inside this scope, so the checks below run without it.
        testnet::FileSizeLimit full(1048576);  // a data folder with 1 MiB free
        events = Run("Q1");
    }
    // A 3,000,000-byte video cannot fit in 1 MiB. The engine must fail right after the title.
    EXPECT_EQ(Codes(events),
              (std::vector<int>{DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_DOWNLOAD_FAIL}));
    // The probe is filtered out by VideoRanges, so this checks that no block was requested.
    EXPECT_TRUE(VideoRanges().empty());
}

TEST_F(EngineLoopback, ResumeAfterTheServerLostRangesStartsAfresh)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    const std::string path = dir + "/L1_video.flv";
    WriteFile(path, Video(), 1000);
    StoreDownload("L1", path, Signed(kMedia), kVideoSize, {1000, 0, 0});
    fixtures::Route whole;
    whole.key = "/videoplayback";
    whole.seed = kVideoSeed;
    whole.size = kVideoSize;
    // The server ignores Range and always sends the whole file. Resuming the stored 1000 bytes is
    // impossible, so the run must rebuild the file from the start.
    whole.ranges = false;
    ASSERT_TRUE(server.SetRoute(whole));

    const std::vector<StateEvent> events = Run("L1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(fixtures::ReadFile(path), Video());
    EXPECT_EQ(DownloadingTask::FindTask("L1"), nullptr);
}

TEST_F(EngineLoopback, OtherFileOfTheSameSizeIsNeverMixedIntoTheOld)
{
    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    const std::string newer = server.GeneratedBody(kVideoSeed + 1, kVideoSize);
    // The validator the server sends for the old file (kVideoSeed).
    ServeVideo(kVideoSeed, kVideoSize);
    fixtures::Route old;
    old.key = "/videoplayback";
    old.seed = kVideoSeed;
    old.size = kVideoSize;
    // This route replaces the one above and adds an etag validator for the old file.
    old.validators = "etag";
    ASSERT_TRUE(server.SetRoute(old));
    std::string real;
    // A probe request against the old route records the validator that a killed run of the old
    // file would have stored.
    System::Net::WebRequest probe(kMedia, nullptr, nullptr);
    ASSERT_EQ(probe.GetRealDownloadUrl(real, Signed(kMedia)), 1);
    const std::string oldValidator = probe.GetValidator();
    ASSERT_FALSE(oldValidator.empty());

    struct Row {
        const char* name;
        // The server's request count from which it switches to seed2, a file of the same size but
        // different content.
        int from;  // request number from which the server has the new file
    };
    const Row rows[] = {
        {"changed between the kill and the resume", 1},
        {"changed between the size check and the block requests", 3},
        {"changed between block requests of a fresh run", 4},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string id = "O" + std::to_string(n++);
        const std::string path = dir + "/" + id + "_video.flv";
        // The first two rows resume from stored rows and the old validator. The last one starts
        // with nothing stored.
        if (r.from < 4) {
            // A killed run of the old file left its first bytes and its rows.
            WriteFile(path, Video(), 1000);
            StoreDownload(id, path, Signed(kMedia), kVideoSize, {1000, 0, 0});
            ASSERT_EQ(TaskValidator::Store(id, oldValidator), 0);
        }
        fixtures::Route route = old;
        route.seed2 = kVideoSeed + 1;
        route.body2From = r.from;
        ASSERT_TRUE(server.SetRoute(route));
        const std::vector<StateEvent> events = Run(id);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
        // Checked with == so that a mismatch does not print both multi-megabyte files.
        EXPECT_TRUE(fixtures::ReadFile(path) == newer) << "the file is not the server's new one";
        EXPECT_EQ(DownloadingTask::FindTask(id.c_str()), nullptr);
        // Success removes the stored validator together with the row.
        EXPECT_EQ(TaskValidator::Find(id), "");
    }
}

TEST_F(EngineLoopback, PageAddressesOfOtherProtocolsReachNothing)
{
    // A loopback listener standing in for a foreign service. It counts connections so the test can
    // check that no gopher or dict address was ever dialled.
    testnet::Listener service;
    const std::string local = "127.0.0.1:" + std::to_string(service.Port());
    struct Row {
        const char* name;
        std::string thumb;
        std::string video;
        std::vector<int> codes;
    };
    const Row rows[] = {
        {"gopher video",
         "",
         "gopher://" + local + "/_SET%20x%201%0d%0a",
         {DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_DOWNLOAD_FAIL}},
        {"dict thumbnail",
         "dict://" + local + "/d:x",
         kMedia,
         {DOWNLOAD_STATE_TITLE, DOWNLOAD_STATE_THUMBNAIL_FAIL, DOWNLOAD_STATE_FILE_SIZE,
          DOWNLOAD_STATE_DOWNLOAD_START, DOWNLOAD_STATE_PROGRESS, DOWNLOAD_STATE_DOWNLOAD_SUCCESS}},
    };
    ServeVideo(kVideoSeed, 5000);
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Serve(kInfo, ServiceAnswer("Clip", r.thumb, r.video));
        const std::vector<StateEvent> events = Run("G" + std::to_string(n++));
        std::vector<int> codes = Codes(events);
        // The number of speed events depends on timing, so they are dropped before comparing.
        codes.erase(std::remove(codes.begin(), codes.end(), DOWNLOAD_STATE_SPEED), codes.end());
        // Progress can repeat, so for the successful row only the thumbnail failure and the final
        // success are checked.
        if (r.codes.back() == DOWNLOAD_STATE_DOWNLOAD_SUCCESS) {
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes[1], DOWNLOAD_STATE_THUMBNAIL_FAIL);
            EXPECT_EQ(codes.back(), DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
        } else {
            EXPECT_EQ(codes, r.codes);
        }
    }
    // Neither the listener nor the proxy was contacted for the foreign addresses.
    EXPECT_EQ(service.Connections(), 0);
    for (const auto& e : server.Log()) {
        EXPECT_EQ(e.url.find("gopher"), std::string::npos);
        EXPECT_EQ(e.url.find("dict"), std::string::npos);
    }
}

TEST_F(EngineLoopback, TraceLogTellsWhatHappenedAndNoPassword)
{
    // Tracing is off until Open is called.
    EXPECT_FALSE(myLog.Enabled());
    const std::string logPath = dir + "/trace.log";
    ASSERT_TRUE(myLog.Open(logPath));
    // Proxy credentials whose password must never appear in the trace.
    tagProxyParam secret = testnet::ProxyTo(server.Port(), "user", "s3cretPW");
    ASSERT_EQ(DownloadSetProxyParam(&secret), 1);

    Serve(kInfo, ServiceAnswer("Clip", "", kMedia));
    const std::string path = dir + "/Z1_video.flv";
    WriteFile(path, Video(), 1000);
    // The stored size differs from the server's by one byte, which forces the "fresh start" line.
    StoreDownload("Z1", path, Signed(kMedia), kVideoSize + 1, {1000, 0, 0});  // another size
    fixtures::Route route;
    route.key = "/videoplayback";
    route.seed = kVideoSeed;
    route.size = kVideoSize;
    // Only the first request to this route gets 503. The engine's retry then succeeds, and the log
    // records it.
    route.errorFirst = 1;  // the first request gets 503 and is retried
    ASSERT_TRUE(server.SetRoute(route));
    const std::vector<StateEvent> events = Run("Z1");
    // Closed before the file is read, so no further lines are appended during the checks.
    myLog.Close();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);

    const std::string log = fixtures::ReadFile(logPath);
    // 1048577 is kBlock, the size of one block response in the fresh run.
    for (const char* expected :
         {"GET http://media.fixture.test/videoplayback", "status 503", "retry 2 of 3",
          "task Z1: fresh start, the file's size changed", "range bytes=0-200: status 206",
          "status 206, 1048577 bytes", "GET http://www.youtube.com/get_video_info"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    }
    EXPECT_EQ(log.find("s3cretPW"), std::string::npos);
}

}  // namespace
