/*
 * Tests the engine's WebRequest end to end against the fixture server of LoopbackTest, which
 * stands as proxy for every request and answers it from routes each test installs: a status, a
 * generated body by seed and size, and faults such as broken, stalled or failing answers. A test
 * drives one request object through a size check (GetRealDownloadUrl), a page fetch (GetResponse)
 * or a block download (Blockdownload). It then checks return codes, the file on disk, the
 * byte-counting hook and the server's request log. Blockdownload returns at once and the transfer
 * goes on in the background, so every block test polls HasFinish before it reads the work state. A
 * last group checks Curlex::SetProxy directly on a bare curl handle.
 */
#include "fetchcore/net/webrequest.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fetchcore/net/curlex.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/tracelog.h"
#include "filelimit.h"
#include "loopback.h"

using System::Net::WebRequest;
using testnet::LoopbackTest;

namespace {

// The hook runs on the download's own thread while the test thread reads the totals, so both
// fields are atomic; bytes sums the written argument of every call.
struct HookCount {
    std::atomic<uint64_t> bytes{0};
    std::atomic<int> calls{0};
};

// Signature of the progress hook that Blockdownload takes. The checks on count.bytes and
// stored.bytes show that owner arrives as the pointer given as the request's second constructor
// argument.
int CountBytes(void* owner, const std::string&, uint64_t, uint64_t written)
{
    auto* count = static_cast<HookCount*>(owner);
    count->bytes += written;
    ++count->calls;
    return 0;
}

// gtest builds a new fixture for each test, so count starts at zero in every test; rows within one
// test share it and reset it themselves where needed.
class WebRequestTest : public LoopbackTest {
protected:
    // Runs one block download to its end (bounded) and returns its work state.
    int RunBlock(WebRequest& request, const std::string& url, const std::string& path,
                 int64_t start, int64_t end)
    {
        // 0 means the block was accepted. The 60 s wait turns a transfer that never ends into a
        // test failure instead of a hang. The states read in the tests below are 0 for done, 1 for
        // failed and 2 for stopped.
        EXPECT_EQ(request.Blockdownload("T_0", CountBytes, url, path, start, end), 0);
        EXPECT_TRUE(
            testnet::WaitFor([&] { return request.HasFinish(); }, std::chrono::seconds(60)));
        return request.GetWorkState();
    }

    // Only GET entries stand for transfer attempts; other methods in the log are dropped so that
    // counts of attempts and their ranges stay exact.
    std::vector<fixtures::LogEntry> Gets()
    {
        std::vector<fixtures::LogEntry> gets;
        for (const auto& e : server.Log()) {
            if (e.method == "GET") gets.push_back(e);
        }
        return gets;
    }

    HookCount count;
};

// One 302 round and one 200 round: the size check returns 1, writes the final address into real
// and takes the length 1234 from the target's answer.
TEST_F(WebRequestTest, ResolvesARedirectToTheTargetAndItsLength)
{
    fixtures::Route moved;
    moved.key = "/get/clip";
    moved.status = 302;
    moved.location = Remote("/media/clip.flv");
    ASSERT_TRUE(server.SetRoute(moved));
    fixtures::Route target;
    target.key = "/media/clip.flv";
    target.seed = 7;
    target.size = 1234;
    ASSERT_TRUE(server.SetRoute(target));

    WebRequest request(Remote("/get/clip"), nullptr, nullptr);
    std::string real;
    EXPECT_EQ(request.GetRealDownloadUrl(real, ""), 1);
    EXPECT_EQ(real, Remote("/media/clip.flv"));
    EXPECT_EQ(request.GetFileSize(), 1234u);
    EXPECT_TRUE(request.HasFinish());

    // Both rounds went through the proxy, as plain GETs with the engine's two header lines.
    const auto log = server.Log();
    // Exactly one log entry per round, so the size check sends no extra probe request besides its
    // two GETs.
    ASSERT_EQ(log.size(), 2u);
    for (const auto& e : log) {
        EXPECT_EQ(e.method, "GET");
        EXPECT_TRUE(e.proxied);
        EXPECT_EQ(e.accept, "*/*");
        EXPECT_EQ(e.userAgent,
                  "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10.6; en-US; rv:1.9.2.17) "
                  "Gecko/20110420 Firefox/3.6.17");
        // An empty range shows the size check asks for whole answers, not a byte range.
        EXPECT_EQ(e.range, "");
    }
}

// Each row puts one answer on /loop and checks the size check's result, the address it leaves, the
// size and how many requests it sent. For example, "redirect to itself" follows /loop back to
// /loop until the chain limit and returns -1 after at most 10 requests. "non-numeric length" with
// 12ab still resolves (1), but the size stays 0.
TEST_F(WebRequestTest, RedirectRoundsAlwaysEnd)
{
    struct Row {
        const char* name;
        int status;
        const char* location;
        const char* contentLength;
        int result;
        uint64_t size;
        size_t maxRequests;
    };
    const Row rows[] = {
        {"non-numeric length", 200, "", "12ab", 1, 0, 1},
        {"no length (chunked)", 200, "", "none", 1, 0, 1},
        {"redirect to itself", 302, "/loop", "", -1, 0, 10},
        {"redirect without target", 301, "", "", -1, 0, 1},
        {"partial answer to a plain request", 206, "", "", -1, 0, 1},
        {"not found", 404, "", "", -1, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clearing routes and log for each row keeps one row's requests out of the next row's
        // count.
        ASSERT_TRUE(server.Clear());
        fixtures::Route route;
        route.key = "/loop";
        route.status = r.status;
        // An empty location column means the answer carries no Location header at all.
        route.location = r.location[0] ? Remote(r.location) : "";
        route.contentLength = r.contentLength;
        route.Body("0123456789");
        ASSERT_TRUE(server.SetRoute(route));

        WebRequest request(Remote("/loop"), nullptr, nullptr);
        // One try only, so a failing answer is not repeated and maxRequests can stay at 1.
        request.SetTryCount(1);
        std::string real = "stale";
        EXPECT_EQ(request.GetRealDownloadUrl(real, ""), r.result);
        // On success there was no redirect, so real is the requested address. On failure the
        // "stale" text must be gone, which shows the method clears its output.
        EXPECT_EQ(real, r.result == 1 ? Remote("/loop") : "");
        EXPECT_EQ(request.GetFileSize(), r.size);
        EXPECT_LE(server.Log().size(), r.maxRequests);
    }
}

TEST_F(WebRequestTest, BlockAndPageRequestsStopFollowingARedirectLoop)
{
    // A server that redirects to itself gets no more requests from a block download or a page
    // fetch than from the size check: one chain of kMaxRedirectRounds, and no retry of it.
    fixtures::Route loop;
    loop.key = "/loop";
    loop.status = 302;
    loop.location = Remote("/loop");
    ASSERT_TRUE(server.SetRoute(loop));

    const char* const kinds[] = {"block download", "page fetch"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(server.ClearLog());
        // The block kind runs end 0 with start 0, which asks for the whole body without a range.
        WebRequest request(Remote("/loop"), &count, nullptr);
        std::atomic<bool> ended{false};
        // Running the operation on its own thread lets the main thread bound the wait at 8 s and
        // still stop and join the thread if the chain never ends.
        std::thread runner([&] {
            if (std::string(kind) == "page fetch") {
                std::string body;
                EXPECT_EQ(request.GetResponse(body, ""), -1);
            } else {
                request.Blockdownload("T_0", CountBytes, Remote("/loop"), Path("out"), 0, 0);
                testnet::WaitFor([&] { return request.HasFinish(); }, std::chrono::seconds(30));
            }
            ended = true;
        });
        // Bounded: an endless chain is stopped after the limit and fails the test.
        const bool bounded =
            testnet::WaitFor([&] { return ended.load(); }, std::chrono::seconds(8));
        // Called whether or not the run ended, so a runaway chain stops before join; without it
        // join could wait for ever.
        request.StopRequest();
        runner.join();
        EXPECT_TRUE(bounded);
        // A page fetch that ends on a redirect has no page (GetResponse -1 above); a block
        // fails.
        if (std::string(kind) == "block download") {
            EXPECT_EQ(request.GetWorkState(), WebRequest::kFailed);
        }
        // The log is cleared for each kind, so this bound holds for the block download and the
        // page fetch separately.
        EXPECT_LE(server.Log().size(), static_cast<size_t>(WebRequest::kMaxRedirectRounds));
    }
}

TEST_F(WebRequestTest, ServerTextReachesTheTraceLogEscaped)
{
    // A redirect target with an escape sequence (clear the screen, set the window title) and a
    // raw C1 byte: the log repeats the address, but no control character reaches it.
    fixtures::Route moved;
    moved.key = "/moved";
    moved.status = 302;
    moved.location = Remote(
        "/\x1b[2J\x1b]0;owned\x07\x9b"
        "31mx");
    // The route key is plain; only the Location value carries the control bytes.
    ASSERT_TRUE(server.SetRoute(moved));
    const std::string logPath = Path("trace.log");
    // The trace log writes to a sandbox file so that only this request's lines are read back, and
    // it is closed before the file is read.
    ASSERT_TRUE(myLog.Open(logPath));
    WebRequest request(Remote("/moved"), nullptr, nullptr);
    request.SetTryCount(1);
    std::string real;
    // The result is not checked here; only what the request wrote to the log matters.
    request.GetRealDownloadUrl(real, "");
    myLog.Close();

    const std::string log = fixtures::ReadFile(logPath);
    // Each control byte shows as '?' while the printable text between them stays, so the address
    // is still readable in the log.
    EXPECT_NE(log.find("?[2J?]0;owned?"), std::string::npos) << log;
    for (unsigned char c : log) {
        // Only newline and printable bytes may appear; DEL (0x7f) counts as a control byte too.
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << static_cast<int>(c);
        // Stops at the first bad byte so that one failure does not print an expectation message
        // for every following byte.
        if (c < 0x20 && c != '\n') break;
    }
    // The raw high byte must not come through re-encoded as a two-byte sequence either.
    EXPECT_EQ(log.find("\xc2\x9b"), std::string::npos);
}

// CheckSiteCanResumable sends one GET for bytes 0-200 and is true only when the answer is 206.
TEST_F(WebRequestTest, RangeTestIsTrueOnlyFor206)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 1;
    route.size = 5000;
    ASSERT_TRUE(server.SetRoute(route));
    WebRequest request(Remote("/file"), nullptr, nullptr);
    EXPECT_TRUE(request.CheckSiteCanResumable(Remote("/file")));
    ASSERT_EQ(server.Log().size(), 1u);
    EXPECT_EQ(server.Log()[0].range, "bytes=0-200");

    // Setting a route with the same key replaces the old one; with ranges off the server ignores
    // Range and answers 200 with the whole body.
    route.ranges = false;
    ASSERT_TRUE(server.SetRoute(route));
    EXPECT_FALSE(request.CheckSiteCanResumable(Remote("/file")));
    EXPECT_EQ(request.GetHttpStatus(), 200);
}

// errorFirst = 1 makes the first request to /watch fail. GetResponse follows the 301 itself and,
// after the error, starts the whole chain again, hence four requests in all.
TEST_F(WebRequestTest, PageFetchFollowsRedirectsAndRetriesErrors)
{
    fixtures::Route page;
    page.key = "/watch";
    page.errorFirst = 1;
    page.Body("<title>x</title>");
    ASSERT_TRUE(server.SetRoute(page));
    fixtures::Route moved;
    moved.key = "/old";
    moved.status = 301;
    moved.location = Remote("/watch");
    ASSERT_TRUE(server.SetRoute(moved));

    WebRequest request(Remote("/old"), nullptr, nullptr);
    std::string body;
    EXPECT_EQ(request.GetResponse(body, ""), 1);
    EXPECT_EQ(body, "<title>x</title>");
    EXPECT_EQ(request.GetHttpStatus(), 200);
    EXPECT_EQ(request.GetLastResult(), CURLE_OK);
    EXPECT_EQ(server.Log().size(), 4u);  // 301, 503, then 301 and 200 again
}

TEST_F(WebRequestTest, RangedBlockWritesItsBytesInPlace)
{
    const std::string body = server.GeneratedBody(3, 300000);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 3;
    route.size = 300000;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    // The file is created at full size first, so the block is written in place at its offset
    // rather than appended.
    ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 300000), 1);

    WebRequest request(Remote("/file"), &count, nullptr);
    // Start 100000 and end 199999 are both inclusive, so the block is 100000 bytes: exactly the
    // hook's total and the range header's bounds.
    EXPECT_EQ(RunBlock(request, "", path, 100000, 199999), 0);
    EXPECT_EQ(request.GetHttpStatus(), 206);
    EXPECT_EQ(count.bytes, 100000u);
    const std::string file = fixtures::ReadFile(path);
    ASSERT_EQ(file.size(), 300000u);
    EXPECT_EQ(file.substr(100000, 100000), body.substr(100000, 100000));
    // Bytes before the block keep the file's initial zeros, so nothing was written outside the
    // range.
    EXPECT_EQ(file.substr(0, 100000), std::string(100000, '\0'));
    EXPECT_EQ(Gets().at(0).range, "bytes=100000-199999");

    // One byte left still goes by range.
    ASSERT_TRUE(server.ClearLog());
    // A fresh object for the last byte: start = end = 299999 is a one-byte range. Only end 0 with
    // start 0 asks for the whole body.
    WebRequest last(Remote("/file"), &count, nullptr);
    EXPECT_EQ(RunBlock(last, "", path, 299999, 299999), 0);
    EXPECT_EQ(Gets().at(0).range, "bytes=299999-299999");
    EXPECT_EQ(fixtures::ReadFile(path)[299999], body[299999]);
}

// Each of the first two answers breaks off after 150000 bytes. Ranged: the first attempt stores
// 0-149999 and the second asks for 150000-399999. That one breaks after another 150000, so the
// third asks for 300000-399999 and completes. Unranged, every retry starts at byte 0 again.
TEST_F(WebRequestTest, DroppedConnectionsAreRetriedToAnIdenticalFile)
{
    struct Row {
        const char* name;
        int64_t end;  // 0: whole body without range
    };
    const Row rows[] = {{"ranged", 399999}, {"whole body", 0}};
    const std::string body = server.GeneratedBody(4, 400000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(server.Clear());
        fixtures::Route route;
        route.key = "/file";
        route.seed = 4;
        route.size = 400000;
        route.closeAfter = 150000;
        route.faultTo = 2;  // the first two answers break off
        ASSERT_TRUE(server.SetRoute(route));
        const std::string path = Path(std::string("file-") + r.name);
        ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 400000), 1);
        // count is shared by both rows, so it is reset before each row to check each row's total
        // alone.
        count.bytes = 0;

        WebRequest request(Remote("/file"), &count, nullptr);
        EXPECT_EQ(RunBlock(request, "", path, 0, r.end), 0);
        EXPECT_EQ(fixtures::ReadFile(path), body);
        // Bytes an attempt had to fetch again are not counted twice.
        EXPECT_EQ(count.bytes, 400000u);
        const auto gets = Gets();
        ASSERT_EQ(gets.size(), 3u);
        if (r.end > 0) {
            EXPECT_EQ(gets[1].range, "bytes=150000-399999");
            EXPECT_EQ(gets[2].range, "bytes=300000-399999");
        } else {
            for (const auto& e : gets) EXPECT_EQ(e.range, "");
        }
    }
}

TEST_F(WebRequestTest, WholeBodyThatKeepsBreakingOffAtTheSamePointFails)
{
    // Every attempt gets the same first bytes again; that is no progress and must not renew
    // the retry budget for ever.
    fixtures::Route route;
    route.key = "/file";
    route.seed = 4;
    route.size = 100000;
    // Without faultTo every answer breaks after 5000 bytes; SetInterval(0) drops the pause between
    // attempts so the three tries run quickly.
    route.closeAfter = 5000;
    ASSERT_TRUE(server.SetRoute(route));
    WebRequest request(Remote("/file"), &count, nullptr);
    request.SetInterval(0);
    // Three GETs, then failure (state 1). The hook total stays at 5000 because each later attempt
    // only repeats bytes already counted.
    EXPECT_EQ(RunBlock(request, "", Path("file"), 0, 0), 1);
    EXPECT_EQ(Gets().size(), 3u);
    EXPECT_EQ(count.bytes, 5000u);
}

TEST_F(WebRequestTest, ThreeFailuresEndAfterTwoPauses)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 5;
    route.size = 1000;
    // errorFirst is far above three tries, so every attempt gets the error answer (503, as checked
    // below).
    route.errorFirst = 100;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 1000), 1);

    WebRequest request(Remote("/file"), &count, nullptr);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(RunBlock(request, "", path, 0, 999), 1);
    const auto elapsed = std::chrono::steady_clock::now() - began;
    // With three attempts, at least 1.9 s shows the default pauses ran between them; the 10 s
    // bound catches a hang.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_EQ(Gets().size(), 3u);
    EXPECT_EQ(request.GetHttpStatus(), 503);
    // The error page never reaches the file.
    EXPECT_EQ(count.bytes, 0u);
    // The freshly created file reads back as zeros with 0xff in its last byte, as expected here
    // and in the later tests; unchanged content shows no error body was written.
    std::string expected(1000, '\0');
    expected[999] = '\xff';
    EXPECT_EQ(fixtures::ReadFile(path), expected);
}

TEST_F(WebRequestTest, RangedRequestAnsweredWithTheWholeBodyWritesNothing)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 6;
    route.size = 200000;
    route.ranges = false;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 200000), 1);

    WebRequest request(Remote("/file"), &count, nullptr);
    request.SetInterval(0);
    // The block starts at 100000 but the server answers 200 with the whole body from byte 0;
    // writing it at the block's offset would store wrong bytes, so all three attempts fail and
    // nothing is written.
    EXPECT_EQ(RunBlock(request, "", path, 100000, 199999), 1);
    EXPECT_EQ(request.GetHttpStatus(), 200);
    EXPECT_EQ(Gets().size(), 3u);
    EXPECT_EQ(count.bytes, 0u);
    std::string expected(200000, '\0');
    expected[199999] = '\xff';
    EXPECT_EQ(fixtures::ReadFile(path), expected);
}

TEST_F(WebRequestTest, StalledBlockIsAbortedAndResumedBehindItsLastByte)
{
    const std::string body = server.GeneratedBody(8, 300000);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 8;
    route.size = 300000;
    // Only the first answer (faultTo 1) pauses for 20 s after 100000 bytes; the stall limit of 200
    // set below ends that attempt long before the pause does.
    route.stallAfter = 100000;
    route.stallSeconds = 20;
    route.faultTo = 1;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 300000), 1);

    WebRequest request(Remote("/file"), &count, nullptr);
    request.SetStallLimit(200);
    request.SetInterval(0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(RunBlock(request, "", path, 0, 299999), 0);
    // The limit, not the server's pause, ended the first attempt.
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::seconds(10));
    const auto gets = Gets();
    ASSERT_EQ(gets.size(), 2u);
    // The retry resumes right behind the last stored byte, so 100000 bytes were kept from the
    // stalled attempt.
    EXPECT_EQ(gets[1].range, "bytes=100000-299999");
    EXPECT_EQ(fixtures::ReadFile(path), body);
    EXPECT_EQ(count.bytes, 300000u);
}

TEST_F(WebRequestTest, BusyObjectRefusesAndStopEndsTheBlock)
{
    fixtures::Route route;
    route.key = "/slow";
    route.seed = 9;
    route.size = 1000000;
    // At this throttled rate the million bytes take long enough that the block is still running
    // during the busy checks below.
    route.rate = 20000;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 1000000), 1);

    WebRequest request(Remote("/slow"), &count, nullptr);
    ASSERT_EQ(request.Blockdownload("T_0", CountBytes, "", path, 0, 999999), 0);
    EXPECT_FALSE(request.HasFinish());
    // While a block runs, the object refuses a second block, a size check and a range test.
    EXPECT_EQ(request.Blockdownload("T_0", CountBytes, "", path, 0, 999999), -1);
    std::string real;
    EXPECT_EQ(request.GetRealDownloadUrl(real, Remote("/slow")), -1);
    EXPECT_FALSE(request.CheckSiteCanResumable(Remote("/slow")));
    ASSERT_TRUE(testnet::WaitFor([&] { return count.bytes > 0; }));
    EXPECT_EQ(request.StopRequest(), 0);
    ASSERT_TRUE(testnet::WaitFor([&] { return request.HasFinish(); }));
    // State 2 marks a block ended by StopRequest, as distinct from 1 for a failure.
    EXPECT_EQ(request.GetWorkState(), 2);
    // What the hook counted is in the file.
    const std::string body = server.GeneratedBody(9, 1000000);
    const std::string file = fixtures::ReadFile(path);
    // The bytes the hook counted form a correct prefix of the file, so the hook counts only after
    // bytes are in the file.
    EXPECT_EQ(file.substr(0, count.bytes), body.substr(0, count.bytes));
}

TEST_F(WebRequestTest, UnopenableFileFailsWithoutATransfer)
{
    fixtures::Route route;
    route.key = "/file";
    route.Body("abc");
    ASSERT_TRUE(server.SetRoute(route));
    WebRequest request(Remote("/file"), &count, nullptr);
    // The path's directories do not exist; the block fails (1) and the empty log shows the file is
    // opened before any connection is made.
    EXPECT_EQ(RunBlock(request, "", Path("missing/dir/file"), 0, 2), 1);
    EXPECT_TRUE(server.Log().empty());
}

TEST_F(WebRequestTest, ProxyChangesReachNewAndExistingObjects)
{
    // The environment's proxy (`server`) catches what the engine's proxy setting lets through.
    fixtures::FixtureServer engineProxy;
    ASSERT_TRUE(engineProxy.Start());
    fixtures::Route route;
    route.key = "/page";
    route.Body("hello");
    ASSERT_TRUE(server.SetRoute(route));
    ASSERT_TRUE(engineProxy.SetRoute(route));

    // The engine proxy gets credentials; its log shows the Basic header built from them.
    const tagProxyParam viaEngine = testnet::ProxyTo(engineProxy.Port(), "user", "secret");
    WebRequest::SetProxy(&viaEngine);
    WebRequest early(Remote("/page"), nullptr, nullptr);
    std::string body;
    EXPECT_EQ(early.GetResponse(body, ""), 1);
    ASSERT_EQ(engineProxy.Log().size(), 1u);
    EXPECT_EQ(engineProxy.Log()[0].proxyAuthorization, "Basic dXNlcjpzZWNyZXQ=");  // user:secret

    // A host of two characters turns the proxy off for new objects; an existing handle keeps
    // the proxy it had.
    tagProxyParam off = testnet::ProxyTo(engineProxy.Port());
    std::snprintf(off.szHost, sizeof off.szHost, "%s", "ab");
    // A host of two characters is refused (see the Curlex test), so objects created from now on go
    // without the engine proxy and land on the environment proxy `server`.
    WebRequest::SetProxy(&off);
    WebRequest late(Remote("/page"), nullptr, nullptr);
    EXPECT_EQ(late.GetResponse(body, ""), 1);
    EXPECT_EQ(early.GetResponse(body, ""), 1);
    // Two engine-proxy entries (the first fetch and early's second) and one on `server` (late)
    // show the existing handle kept its proxy.
    EXPECT_EQ(engineProxy.Log().size(), 2u);
    EXPECT_EQ(server.Log().size(), 1u);

    // Turned on again, the next operation of every existing object uses it.
    const tagProxyParam on = testnet::ProxyTo(engineProxy.Port());
    WebRequest::SetProxy(&on);
    EXPECT_EQ(late.GetResponse(body, ""), 1);
    EXPECT_EQ(early.GetResponse(body, ""), 1);
    EXPECT_EQ(engineProxy.Log().size(), 4u);
    // The proxy set again carries no credentials, so the newest request has no authorization
    // header.
    EXPECT_EQ(engineProxy.Log()[3].proxyAuthorization, "");
}

}  // namespace

namespace {

// Curlex::SetProxy returns -1 for a host under three characters, counted after leading and
// trailing blanks and tabs are dropped, and 0 otherwise; one handle serves every row.
TEST(Curlex, RefusesHostsShorterThanThreeCharacters)
{
    struct Row {
        const char* name;
        const char* host;
        int result;
    };
    const Row rows[] = {{"two characters", "ab", -1},
                        {"blanks around two", "  ab \t", -1},
                        {"three characters", "abc", 0},
                        {"address", "127.0.0.1", 0}};
    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tagProxyParam proxy = testnet::ProxyTo(8080);
        std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", r.host);
        EXPECT_EQ(System::Net::Curlex::SetProxy(handle, &proxy), r.result);
    }
    curl_easy_cleanup(handle);
}

TEST_F(WebRequestTest, WriteFailuresFailTheBlockAndCountOnlyStoredBytes)
{
    struct Row {
        const char* name;
        int64_t end;  // 0: the whole body without range
    };
    const Row rows[] = {{"whole body", 0}, {"ranged", 999999}};
    const std::string body = server.GeneratedBody(4, 1000000);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 4;
    route.size = 1000000;
    ASSERT_TRUE(server.SetRoute(route));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(server.ClearLog());
        // A fresh counter per row keeps each row's stored total on its own.
        HookCount stored;
        const std::string path = Path(r.name);
        WebRequest request(Remote("/file"), &stored, nullptr);
        request.SetInterval(0);
        {
            // The limit is lifted at the end of the block, as soon as the download has finished,
            // so reading the file and the next row run without it.
            testnet::FileSizeLimit full(300000);  // the disk fills up at 300,000 bytes
            EXPECT_EQ(request.Blockdownload("T_0", CountBytes, "", path, 0, r.end), 0);
            ASSERT_TRUE(testnet::WaitFor([&] { return request.HasFinish(); }));
        }
        EXPECT_EQ(request.GetWorkState(), 1);
        // The write error is kept as an errno value: EFBIG is what the size limit produces.
        EXPECT_EQ(request.GetFileError(), EFBIG);
        // Every counted byte is in the file, and a failed write renews no attempt.
        const std::string file = fixtures::ReadFile(path);
        EXPECT_LE(stored.bytes, file.size());
        EXPECT_GT(stored.bytes, 0u);
        EXPECT_EQ(file.substr(0, stored.bytes), body.substr(0, stored.bytes));
        // At most three GETs show that the failed write did not start new rounds of attempts.
        EXPECT_LE(Gets().size(), 3u);
    }
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAreFetchedOrFollowed)
{
    // A bare listener that only counts connections is the target of the gopher and dict addresses.
    testnet::Listener service;
    const std::string gopher =
        "gopher://127.0.0.1:" + std::to_string(service.Port()) + "/_INFO%0d%0a";
    const std::string dict = "dict://127.0.0.1:" + std::to_string(service.Port()) + "/d:x";
    fixtures::Route redirect;
    redirect.key = "/moved";
    redirect.status = 302;
    redirect.location = gopher;
    ASSERT_TRUE(server.SetRoute(redirect));

    struct Row {
        const char* name;
        std::string url;
        // true runs GetResponse, where the redirect is followed inside libcurl; false runs
        // GetRealDownloadUrl, which follows redirects itself.
        bool page;  // GetResponse (libcurl follows) or GetRealDownloadUrl (own redirect loop)
    };
    const Row rows[] = {
        {"gopher page", gopher, true},
        {"dict address", dict, false},
        {"page redirected to gopher", Remote("/moved"), true},
        {"address redirected to gopher", Remote("/moved"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WebRequest request(r.url, nullptr, nullptr);
        request.SetInterval(0);
        std::string out;
        if (r.page) {
            EXPECT_EQ(request.GetResponse(out, r.url), -1);
        } else {
            EXPECT_EQ(request.GetRealDownloadUrl(out, r.url), -1);
        }
        EXPECT_TRUE(out.empty());
    }
    // No connection reached the listener and no gopher address reached the proxy, so neither path
    // followed or fetched the scheme.
    EXPECT_EQ(service.Connections(), 0);
    for (const auto& e : server.Log()) EXPECT_EQ(e.url.find("gopher"), std::string::npos);
    // The scheme check ignores case.
    EXPECT_TRUE(WebRequest::IsWebAddress("HTTPS://example.test/"));
}

TEST_F(WebRequestTest, PageAnswersBeyondSixteenMebibytesFailOnce)
{
    fixtures::Route huge;
    huge.key = "/huge";
    huge.seed = 5;
    // One byte over kMaxAnswerBytes is enough to make the page fetch fail.
    huge.size = WebRequest::kMaxAnswerBytes + 1;
    ASSERT_TRUE(server.SetRoute(huge));
    WebRequest request(Remote("/huge"), nullptr, nullptr);
    std::string body = "old";
    EXPECT_EQ(request.GetResponse(body, ""), -1);
    // The failed fetch clears the old contents of body.
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(Gets().size(), 1u);  // not retried: the answer would not shrink
}

TEST_F(WebRequestTest, StopIsNeverUndoneByALaterOperation)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 6;
    route.size = 1000;
    ASSERT_TRUE(server.SetRoute(route));
    WebRequest request(Remote("/file"), &count, nullptr);
    // Stopped before any operation: the later size check, page fetch and block all refuse, the
    // block ends in state 2, and no GET is sent.
    request.StopRequest();
    std::string out;
    EXPECT_EQ(request.GetRealDownloadUrl(out, ""), -1);
    EXPECT_EQ(request.GetResponse(out, ""), -1);
    EXPECT_EQ(RunBlock(request, "", Path("file"), 0, 999), 2);
    EXPECT_TRUE(Gets().empty());
}

TEST_F(WebRequestTest, ValidatorIsAStrongETagElseTheDate)
{
    struct Row {
        const char* name;
        std::string validators;
        std::vector<std::pair<std::string, std::string>> headers;
        // In the "both" row the ETag wins, so only etag is set there.
        bool etag;      // the ETag is expected
        bool modified;  // the date is expected
    };
    const Row rows[] = {
        {"both", "both", {}, true, false},
        {"date only", "last-modified", {}, false, true},
        {"weak ETag", "", {{"ETag", "W/\"abc\""}}, false, false},
        {"none", "", {}, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fixtures::Route route;
        route.key = "/file";
        route.seed = 7;
        route.size = 1000;
        route.validators = r.validators;
        route.headers = r.headers;
        ASSERT_TRUE(server.SetRoute(route));
        WebRequest request(Remote("/file"), nullptr, nullptr);
        std::string real;
        ASSERT_EQ(request.GetRealDownloadUrl(real, ""), 1);
        const std::string v = request.GetValidator();
        if (r.etag) {
            // A strong ETag is returned with its quotes, so its first and last characters are '"'.
            EXPECT_TRUE(v.size() > 2 && v.front() == '"' && v.back() == '"') << v;
        } else if (r.modified) {
            EXPECT_NE(v.find(" GMT"), std::string::npos) << v;
        } else {
            EXPECT_EQ(v, "");
        }
    }
}

}  // namespace
