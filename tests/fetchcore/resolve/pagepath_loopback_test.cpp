// Pages outside the site table, end to end through the engine's functions with the fixture
// server as proxy and origin: the built-in page reader (and the external resolver program,
// real or a stand-in) resolves them, the choice picks a stream and the engine fetches it.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fetchcore/download_inf.h"
#include "fetchcore/engine/downloadfactory.h"
#include "records.h"
#include "tests/fetchcore/engine/staterecorder.h"
#include "tests/fetchcore/net/loopback.h"

namespace {

using testing_engine::StateEvent;
using testing_engine::StateRecorder;

// That is 2097229 bytes, so the last byte is 2097228, which the expiring-address test uses to spot
// a request for the whole file.
const int64_t kClipSize = 2 * 1048576 + 77;  // large enough to be fetched in three ranges

// Reads from the source folder named by the environment variable, or relative to the working
// directory when it is unset.
std::string Fixture(const std::string& name)
{
    const char* root = std::getenv("TOVARO_SOURCE_DIR");
    return fixtures::ReadFile(std::string(root != nullptr ? root : ".") + "/tests/fixtures/pages/" +
                              name);
}

// Each test starts the engine with the recorder's environment and the fixture server as its proxy,
// so every request, page or media, reaches that server. Resolution is set to the built-in reader
// unless a test changes it.
class PagePath : public testnet::LoopbackTest {
protected:
    void SetUp() override
    {
        // The base SetUp starts the server, whose port the proxy record needs next.
        LoopbackTest::SetUp();
        env = recorder.Environment(dir);
        proxy = testnet::ProxyTo(server.Port());
        // Initialisation reports success as 1; SetUp stops here on any other value.
        ASSERT_EQ(DownloadInit(&env, &proxy), 1);
        UseResolver(RESOLVER_BUILTIN);
    }
    void TearDown() override
    {
        // Mode auto is restored even when a test switched to another mode.
        UseResolver(RESOLVER_AUTO);
        EXPECT_EQ(DownloadCleanup(), 0);
        LoopbackTest::TearDown();
    }

    // Sets the engine-wide resolver mode with an optional program path and format rule; the call
    // must return 1.
    void UseResolver(int mode, const std::string& program = "", const std::string& format = "")
    {
        const tagResolverParam param = testsupport::ResolverRecord(mode, program, format);
        ASSERT_EQ(DownloadSetResolverParam(&param), 1);
    }

    // Page routes are keyed by the full address the user gives, while media routes below are keyed
    // by path only.
    void Page(const std::string& key, const std::string& html)
    {
        fixtures::Route route;
        route.key = key;
        route.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
        route.Body(html);
        ASSERT_TRUE(server.SetRoute(route));
    }
    // A media route has no body of its own. The server generates size bytes from seed, and
    // GeneratedBody(seed, size) reproduces those bytes for comparison.
    void Media(const std::string& key, int64_t seed, const std::string& type = "video/mp4",
               int64_t size = kClipSize)
    {
        fixtures::Route route;
        route.key = key;
        route.seed = seed;
        route.size = size;
        route.headers.push_back({"Content-Type", type});
        ASSERT_TRUE(server.SetRoute(route));
    }

    // One request to its final code; the events it reported.
    std::vector<StateEvent> Run(const std::string& id, const std::string& url, int mode = 0)
    {
        recorder.Clear();
        // The mode goes into the task, and a negative mode also counts a thumbnail result as the
        // end.
        tagTaskInfo task = testsupport::TaskRecord(id, url, mode);
        void* handle = DownloadRequest(&task);
        EXPECT_NE(handle, nullptr);
        // A refused request has no handle to wait on, so whatever was recorded is returned at
        // once.
        if (handle == nullptr) return recorder.Events();
        // Waits for the first terminal code; DOWNLOAD_STATE_NONE counts as one too.
        EXPECT_TRUE(recorder.WaitUntil([&](const std::vector<StateEvent>& events) {
            return std::any_of(events.begin(), events.end(), [&](const StateEvent& e) {
                return e.code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS ||
                       e.code == DOWNLOAD_STATE_DOWNLOAD_FAIL || e.code == DOWNLOAD_STATE_NONE ||
                       (mode < 0 && (e.code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS ||
                                     e.code == DOWNLOAD_STATE_THUMBNAIL_FAIL));
            });
        }));
        // The handle is destroyed only after an end was seen; the events are read afterwards.
        DownloadDestroyRequest(handle);
        return recorder.Events();
    }

    // Returns the first event with that code, pointing into events, so the pointer is valid only
    // while that vector lives. Tests subtract such pointers to compare event order.
    static const StateEvent* Find(const std::vector<StateEvent>& events, int code)
    {
        for (const StateEvent& e : events) {
            if (e.code == code) return &e;
        }
        return nullptr;
    }

    // The whole file as bytes, compared with the generated body.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    StateRecorder recorder;
    // Filled in SetUp; its address is passed to DownloadInit.
    tagEnvironmentData env;
    tagProxyParam proxy;
};

TEST_F(PagePath, FixturePagesGiveTheirPlanAndAByteIdenticalFile)
{
    struct Row {
        const char* name;
        const char* page;      // fixture file, or "" for a direct media address
        const char* url;       // the address the user gives
        const char* mediaKey;  // the stream the plan must choose
        const char* planText;  // a part of code 20's text
        const char* title;
    };
    const Row rows[] = {
        {"og:video", "og-video.html", "http://pages.test/watch/harbour", "/media/harbour.mp4",
         "\"width\":640", "Harbour at dawn"},
        {"video source", "video-source.html", "http://pages.test/garden", "/media/garden.webm",
         "\"container\":\"webm\"", "Garden & pond"},
        {"JSON-LD", "json-ld.html", "http://pages.test/pass", "/media/pass.mp4", "\"duration\":125",
         "Mountain pass"},
        {"direct mp4", "", "http://pages.test/media/direct.mp4", "/media/direct.mp4",
         "\"source\":\"page\"", "direct"},
    };
    // Each row gets its own seed, 41 to 44, so one row's file can never match another row's body.
    int64_t seed = 40;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        server.ClearLog();
        ++seed;
        // The direct-media row has no page; the user's address is the media route itself.
        if (*r.page != '\0') Page(r.url, Fixture(r.page));
        // The content type follows the extension, so the webm row is served as video/webm.
        Media(r.mediaKey, seed,
              std::string(r.mediaKey).find(".webm") != std::string::npos ? "video/webm"
                                                                         : "video/mp4");
        const std::vector<StateEvent> events = Run("PAGE" + std::to_string(seed), r.url);
        const StateEvent* plan = Find(events, DOWNLOAD_STATE_MEDIA_PLAN);
        ASSERT_NE(plan, nullptr);
        // The plan text must name the page reader and the row's detail.
        EXPECT_NE(plan->text.find("\"source\":\"page\""), std::string::npos) << plan->text;
        EXPECT_NE(plan->text.find(r.planText), std::string::npos) << plan->text;
        // The media path itself must not appear in the plan text.
        EXPECT_EQ(plan->text.find(r.mediaKey), std::string::npos) << plan->text;
        const StateEvent* title = Find(events, DOWNLOAD_STATE_TITLE);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, r.title);
        // Code 20 comes before the title.
        EXPECT_LT(plan - events.data(), title - events.data());
        const StateEvent* done = Find(events, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
        ASSERT_NE(done, nullptr) << (Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)
                                         ? Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)->text
                                         : "");
        // done->text is the saved file's path, and its bytes must equal the generated body
        // exactly.
        EXPECT_TRUE(FileText(done->text) == server.GeneratedBody(seed, kClipSize));
    }
}

TEST_F(PagePath, AnHlsOnlyPageIsPlannedAsAPlaylist)
{
    Page("http://pages.test/river", Fixture("hls-only.html"));
    const std::vector<StateEvent> events = Run("RIVER", "http://pages.test/river");
    const StateEvent* plan = Find(events, DOWNLOAD_STATE_MEDIA_PLAN);
    ASSERT_NE(plan, nullptr);
    // A page offering only an HLS playlist is planned with protocol hls; the test checks the plan
    // only, not a download.
    EXPECT_NE(plan->text.find("\"protocol\":\"hls\""), std::string::npos) << plan->text;
    EXPECT_NE(plan->text.find("\"title\":\"Live river\""), std::string::npos) << plan->text;
}

TEST_F(PagePath, APageWithoutVideoFailsInWordsButKeepsItsPicture)
{
    Page("http://pages.test/text", Fixture("no-video.html"));
    Media("/thumbs/text.jpg", 7, "image/jpeg", 3000);
    std::vector<StateEvent> events = Run("TEXT", "http://pages.test/text");
    const StateEvent* failed = Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL);
    ASSERT_NE(failed, nullptr);
    // A page without a video fails with this reason rather than an HTTP code.
    EXPECT_EQ(failed->text, "no video found on the page");

    // A route with status 404 and a short body: a page that cannot be read fails with its HTTP
    // status in the text.
    server.SetRoute([] {
        fixtures::Route gone;
        gone.key = "http://pages.test/gone";
        gone.status = 404;
        gone.Body("not here");
        return gone;
    }());
    events = Run("GONE", "http://pages.test/gone");
    failed = Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text, "the page could not be read (HTTP 404)");
}

TEST_F(PagePath, WithoutTheExternalProgramTheBuiltInReaderServes)
{
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    UseResolver(RESOLVER_AUTO);
    Page("http://pages.test/pass", Fixture("json-ld.html"));
    Media("/media/pass.mp4", 51);
    const std::vector<StateEvent> events = Run("AUTO", "http://pages.test/pass");
    ::setenv("PATH", saved.c_str(), 1);
    const StateEvent* plan = Find(events, DOWNLOAD_STATE_MEDIA_PLAN);
    ASSERT_NE(plan, nullptr);
    EXPECT_NE(plan->text.find("\"source\":\"page\""), std::string::npos) << plan->text;
    ASSERT_NE(Find(events, DOWNLOAD_STATE_DOWNLOAD_SUCCESS), nullptr);
}

// Debian's yt-dlp itself, given the engine's proxy (the fixture server) with --proxy: every
// request it makes lands on the fixture server, the plan comes from it, and the file is the one
// served.
TEST_F(PagePath, TheRealExternalProgramResolvesThroughTheFixtureServer)
{
    const std::string program = "/usr/bin/yt-dlp";
    // The test skips, rather than fails, on a system without the program.
    if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
    UseResolver(RESOLVER_EXTERNAL, program);
    struct Row {
        const char* name;
        const char* page;  // fixture file, or "" for a direct media address
        const char* url;
        const char* mediaKey;
        const char* title;
    };
    const Row rows[] = {
        {"og:video", "og-video.html", "http://pages.test/watch/harbour", "/media/harbour.mp4",
         "Harbour at dawn"},
        {"direct mp4", "", "http://pages.test/media/direct.mp4", "/media/direct.mp4", "direct"},
    };
    int64_t seed = 60;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        server.ClearLog();
        ++seed;
        if (*r.page != '\0') Page(r.url, Fixture(r.page));
        // Same seed scheme as above, starting at 61, with the default mp4 type.
        Media(r.mediaKey, seed);
        const std::vector<StateEvent> events = Run("YTDLP" + std::to_string(seed), r.url);
        const StateEvent* plan = Find(events, DOWNLOAD_STATE_MEDIA_PLAN);
        ASSERT_NE(plan, nullptr) << (Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)
                                         ? Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)->text
                                         : "");
        EXPECT_NE(plan->text.find("\"source\":\"yt-dlp\""), std::string::npos) << plan->text;
        const StateEvent* title = Find(events, DOWNLOAD_STATE_TITLE);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, r.title);
        const StateEvent* done = Find(events, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
        ASSERT_NE(done, nullptr);
        EXPECT_TRUE(FileText(done->text) == server.GeneratedBody(seed, kClipSize));
        // yt-dlp read the page through the proxy too: nothing went anywhere else.
        bool pageRead = false;
        for (const fixtures::LogEntry& e : server.Log()) {
            EXPECT_TRUE(e.proxied) << e.url;
            // The user's page address must show up in the log among those proxied requests.
            if (e.url == r.url) pageRead = true;
        }
        EXPECT_TRUE(pageRead);
    }
}

// A page whose video is at /media/old.mp4 when first read and at /media/new.mp4 after.
std::string ExpiringPage(const std::string& media)
{
    // Both forms share the title and og:video type; only the media path differs.
    return "<html><head><title>Signed clip</title>"
           "<meta property=\"og:video\" content=\"" +
           media + "\"><meta property=\"og:video:type\" content=\"video/mp4\"></head></html>";
}

// The media address expires while the blocks run: each block loses its connection after a
// while, and the address then answers 403. The page, read again, names a new address of the
// same file, and the blocks continue from there.
class ExpiringAddress : public PagePath {
protected:
    // Counts are per route. The page switches to body2 from its third request. The old media
    // answers requests 1 and 2 normally, faults in requests 3 to 5 with closeAfter 100000, and
    // answers 403 from the sixth on. The new media uses the same seed, so both addresses serve
    // identical bytes. A newErrorFrom of 0 leaves it answering, as the first test needs.
    void Serve(int newErrorFrom)
    {
        fixtures::Route page;
        page.key = "http://pages.test/signed";
        page.headers.push_back({"Content-Type", "text/html"});
        page.Body(ExpiringPage("/media/old.mp4"));
        page.body2 = ExpiringPage("/media/new.mp4");
        page.hasBody2 = true;
        page.body2From = 3;  // the first reading of the page is its first two requests
        ASSERT_TRUE(server.SetRoute(page));
        fixtures::Route old;
        old.key = "/media/old.mp4";
        old.seed = 71;
        old.size = kClipSize;
        old.headers.push_back({"Content-Type", "video/mp4"});
        old.closeAfter = 100000;
        old.faultFrom = 3;  // the three blocks, after the size and range checks
        old.faultTo = 5;
        old.errorFrom = 6;  // every later request: expired
        old.errorStatus = 403;
        ASSERT_TRUE(server.SetRoute(old));
        fixtures::Route fresh;
        fresh.key = "/media/new.mp4";
        fresh.seed = 71;
        fresh.size = kClipSize;
        fresh.headers.push_back({"Content-Type", "video/mp4"});
        fresh.errorFrom = newErrorFrom;
        fresh.errorStatus = 403;
        ASSERT_TRUE(server.SetRoute(fresh));
    }
    // Requests of the page per reading times the readings: twice what one reading asks.
    void ExpectThePageReadTwice()
    {
        // before counts page requests logged ahead of the first media request, which is one
        // reading.
        int before = 0;
        int total = 0;
        bool media = false;
        for (const fixtures::LogEntry& e : server.Log()) {
            if (e.url.find("/media/") != std::string::npos) media = true;
            if (e.url != "http://pages.test/signed") continue;
            ++total;
            if (!media) ++before;
        }
        EXPECT_GT(before, 0);
        // The total must be exactly twice that: one more reading and no further one.
        EXPECT_EQ(total, 2 * before) << LogText();
    }
    std::string LogText()
    {
        // One line per logged request with method, address, range and status, for failure
        // messages.
        std::string text;
        for (const fixtures::LogEntry& e : server.Log())
            text +=
                e.method + " " + e.url + " [" + e.range + "] " + std::to_string(e.status) + "\n";
        return text;
    }
};

TEST_F(ExpiringAddress, IsReadAgainFromThePageAndTheBlocksContinue)
{
    Serve(0);
    const std::vector<StateEvent> events = Run("SIGNED", "http://pages.test/signed");
    const StateEvent* done = Find(events, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    ASSERT_NE(done, nullptr) << LogText()
                             << (Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)
                                     ? Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL)->text
                                     : "");
    // Even after the address change, the file must be byte-identical to seed 71's body.
    EXPECT_TRUE(FileText(done->text) == server.GeneratedBody(71, kClipSize));
    int refused = 0;
    int renewed = 0;
    for (const fixtures::LogEntry& e : server.Log()) {
        // At least one 403 shows the old address expired during the run.
        if (e.url.find("/media/old.mp4") != std::string::npos && e.status == 403) ++refused;
        // The new address fetches only what the blocks still lack.
        if (e.url.find("/media/new.mp4") != std::string::npos && !e.range.empty()) {
            ++renewed;
            // 0-2097228 is the whole file, and 0-699075 is its first 699076 bytes, a third rounded
            // down. Neither may be asked of the new address, because the blocks resume rather than
            // restart.
            EXPECT_NE(e.range, "bytes=0-2097228") << LogText();
            EXPECT_NE(e.range, "bytes=0-699075") << LogText();
        }
    }
    EXPECT_GE(refused, 1) << LogText();
    // At least three ranged requests reach the new address, one per block.
    EXPECT_GE(renewed, 3) << LogText();
    ExpectThePageReadTwice();
}

TEST_F(ExpiringAddress, ARefusalOfTheNewAddressFailsInWords)
{
    Serve(3);  // the new address answers its checks, then refuses the blocks
    const std::vector<StateEvent> events = Run("SIGNED2", "http://pages.test/signed");
    ASSERT_EQ(Find(events, DOWNLOAD_STATE_DOWNLOAD_SUCCESS), nullptr) << LogText();
    const StateEvent* failed = Find(events, DOWNLOAD_STATE_DOWNLOAD_FAIL);
    ASSERT_NE(failed, nullptr) << LogText();
    EXPECT_EQ(failed->text,
              "the media address was refused again (HTTP 403) after the page was "
              "read again")
        << LogText();
    // Even on failure the page is read exactly twice, so the second refusal does not start a third
    // reading.
    ExpectThePageReadTwice();
}

TEST_F(PagePath, ModeNoneRefusesAddressesOutsideTheTable)
{
    UseResolver(RESOLVER_NONE);
    recorder.Clear();
    tagTaskInfo task = testsupport::TaskRecord("NONE", "http://pages.test/pass");
    // In mode none the request is refused at once: no handle, a single fail event, and nothing
    // reaches the server.
    EXPECT_EQ(DownloadRequest(&task), nullptr);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_FAIL}));
    EXPECT_TRUE(server.Log().empty());
}

}  // namespace
