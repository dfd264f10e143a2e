/*
 * Tests the engine's C interface for starting up, requesting and destroying downloads and setting
 * the resolver, stream segment count and proxy. A StateRecorder supplies the environment for
 * DownloadInit and records each state event with its code, task id, thread and payload, so a case
 * can tell a refusal reported at once on the caller's thread from a failure reported later by a
 * worker. Setter cases read download::Factory::instance() before and after each call to show that
 * a refused record leaves the settings unchanged. Each case starts in table-only resolver mode and
 * ends by restoring the automatic mode before DownloadCleanup.
 */
#include "fetchcore/download_inf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/engine/requestdownload.h"
#include "records.h"
#include "sandbox.h"
#include "tests/fetchcore/engine/staterecorder.h"

namespace {

using testing_engine::StateEvent;
using testing_engine::StateRecorder;

class EngineInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::Sandbox::Make("fetchcore-engine");
        ASSERT_FALSE(folder.empty());
        // The environment comes from the recorder, so every state event of the case lands in it;
        // DownloadInit answers 1 on success.
        env = recorder.Environment(folder);
        ASSERT_EQ(DownloadInit(&env, nullptr), 1);
        // These cases run without a proxy: the site table alone, so that nothing is resolved
        // from a real host.
        const tagResolverParam tableOnly = testsupport::ResolverRecord(RESOLVER_NONE);
        ASSERT_EQ(DownloadSetResolverParam(&tableOnly), 1);
    }
    void TearDown() override
    {
        // Resolver settings live in the factory beyond DownloadCleanup's reach here, so the
        // automatic mode is restored explicitly for later cases.
        const tagResolverParam defaults = testsupport::ResolverRecord(RESOLVER_AUTO);
        EXPECT_EQ(DownloadSetResolverParam(&defaults), 1);
        EXPECT_EQ(DownloadCleanup(), 0);
        testsupport::Sandbox::Remove(folder);
    }

    StateRecorder recorder;
    tagEnvironmentData env;
    std::string folder;
};

TEST_F(EngineInterface, RefusedRequestsAnswerSevenOnTheCallersThread)
{
    struct Row {
        const char* name;
        const char* url;
        bool nullTask;
    };
    // Every row is refused without a worker: a null record, an address shorter than ten
    // characters, an empty address, a site not in the table, and a host in capitals, which shows
    // host matching is case sensitive.
    const Row rows[] = {
        {"no task record", "", true},
        {"nine characters", "vimeo.com", false},
        {"empty address", "", false},
        {"site missing from the table", "http://www.example.com/watch?v=1", false},
        {"host in capitals", "http://WWW.YOUTUBE.COM/watch?v=1", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        recorder.Clear();
        tagTaskInfo task = testsupport::TaskRecord("REFUSED", r.url);
        EXPECT_EQ(DownloadRequest(r.nullTask ? nullptr : &task), nullptr);
        const std::vector<StateEvent> events = recorder.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, DOWNLOAD_STATE_DOWNLOAD_FAIL);
        EXPECT_FALSE(events[0].hasPayload);
        // The single failure is delivered during the DownloadRequest call on this very thread,
        // with no payload, and a null record is reported under the task id "<null>".
        EXPECT_EQ(events[0].thread, std::this_thread::get_id());
        EXPECT_EQ(events[0].taskId, r.nullTask ? "<null>" : "REFUSED");
    }
}

TEST_F(EngineInterface, ResolverRecordsAreCheckedBeforeTheyCount)
{
    EXPECT_EQ(DownloadSetResolverParam(nullptr), -1);
    struct Row {
        const char* name;
        tagResolverParam param;
        int result;
    };
    tagResolverParam longPath = testsupport::ResolverRecord(RESOLVER_BUILTIN);
    // Filling a whole field with 'x' leaves it with no terminating zero.
    std::memset(longPath.szExternalPath, 'x', sizeof longPath.szExternalPath);
    tagResolverParam longFormat = testsupport::ResolverRecord(RESOLVER_BUILTIN);
    std::memset(longFormat.szFormat, 'x', sizeof longFormat.szFormat);
    const Row rows[] = {
        {"mode below auto", testsupport::ResolverRecord(-1), -1},
        {"mode above none", testsupport::ResolverRecord(4), -1},
        {"program fills its field", longPath, -1},
        {"format fills its field", longFormat, -1},
        {"built-in with a format id", testsupport::ResolverRecord(RESOLVER_BUILTIN, "", "22"), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The factory's settings are read before and after each call so a refused record can be
        // shown to change neither mode nor format.
        const tagResolverParam before = download::Factory::instance().ResolverParam();
        EXPECT_EQ(DownloadSetResolverParam(&r.param), r.result);
        const tagResolverParam after = download::Factory::instance().ResolverParam();
        if (r.result < 0) {
            EXPECT_EQ(after.nMode, before.nMode);
            EXPECT_STREQ(after.szFormat, before.szFormat);
        } else {
            EXPECT_EQ(after.nMode, RESOLVER_BUILTIN);
            EXPECT_STREQ(after.szFormat, "22");
        }
    }
}

TEST_F(EngineInterface, StreamSegmentsAreOneToSixteen)
{
    const int before = download::Factory::instance().StreamSegments();
    // 0, -1 and 17 fall outside one to sixteen and are refused with no change; 1 and 16 are the
    // bounds, and setting before last puts the factory back as the case found it.
    for (int count : {0, -1, 17}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(DownloadSetStreamSegments(count), -1);
        EXPECT_EQ(download::Factory::instance().StreamSegments(), before);
    }
    for (int count : {1, 16, before}) {
        EXPECT_EQ(DownloadSetStreamSegments(count), 1);
        EXPECT_EQ(download::Factory::instance().StreamSegments(), count);
    }
}

TEST_F(EngineInterface, AddressesOutsideTheTableGoToTheResolverUnlessItIsOff)
{
    const tagResolverParam builtin = testsupport::ResolverRecord(RESOLVER_BUILTIN);
    // With the built-in resolver on, the site table is no longer the only way a request is taken.
    ASSERT_EQ(DownloadSetResolverParam(&builtin), 1);

    // Any other scheme is still refused at once.
    tagTaskInfo ftp = testsupport::TaskRecord("FTP", "ftp://127.0.0.1/video.mp4");
    EXPECT_EQ(DownloadRequest(&ftp), nullptr);
    ASSERT_EQ(recorder.Codes(), (std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_FAIL}));

    // An http address outside the table is taken; here nothing listens, and the failure says
    // why in words on the worker.
    recorder.Clear();
    tagTaskInfo page = testsupport::TaskRecord("PAGE", "http://127.0.0.1:1/watch/1");
    void* handle = DownloadRequest(&page);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_DOWNLOAD_FAIL));
    // The handle is destroyed only once the failure has been seen, and the recorder then holds
    // exactly that one event.
    DownloadDestroyRequest(handle);
    const std::vector<StateEvent> events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    // Unlike the refusals at request time, this failure comes from another thread and carries a
    // text payload.
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(events[0].hasPayload);
    EXPECT_FALSE(events[0].text.empty());
}

TEST_F(EngineInterface, SiteWithoutParserFailsOnTheWorker)
{
    // Exactly ten characters: long enough, and a recognised site that has no parser.
    tagTaskInfo task = testsupport::TaskRecord("VIMEO", "vimeo.com/");
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(recorder.WaitFor(DOWNLOAD_STATE_DOWNLOAD_FAIL));
    DownloadDestroyRequest(handle);

    const std::vector<StateEvent> events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    EXPECT_EQ(events[0].taskId, "VIMEO");
    // Nothing was written but the resume database (with its write-ahead log while it is open).
    EXPECT_EQ(std::system(("test \"$(ls '" + folder +
                           "' | grep -v -x -e downloader.db-wal -e downloader.db-shm)\" = "
                           "downloader.db")
                              .c_str()),
              0);
}

TEST_F(EngineInterface, ProxyRecordsFollowTheHostLengthRule)
{
    EXPECT_EQ(DownloadSetProxyParam(nullptr), -1);
    // A host shorter than three characters is still taken with 1 but leaves the proxy off with
    // type -1, and the factory marks the proxy as changed.
    tagProxyParam shortHost = testsupport::ProxyRecord("ab", 8080);
    EXPECT_EQ(DownloadSetProxyParam(&shortHost), 1);
    EXPECT_EQ(download::Factory::instance().Proxy().nProxyType, -1);
    EXPECT_TRUE(download::Factory::instance().ProxyChanged());

    tagProxyParam threeChars = testsupport::ProxyRecord("abc", 8080);
    EXPECT_EQ(DownloadSetProxyParam(&threeChars), 1);
    // Three characters are enough: the type becomes 0 and the port 8080 is kept.
    EXPECT_EQ(download::Factory::instance().Proxy().nProxyType, 0);
    EXPECT_EQ(download::Factory::instance().Proxy().nPort, 8080);

    tagProxyParam off = testsupport::ProxyRecord("abc", 8080);
    off.nProxyType = -1;
    EXPECT_EQ(DownloadSetProxyParam(&off), 1);
    EXPECT_EQ(download::Factory::instance().Proxy().nProxyType, -1);
}

TEST_F(EngineInterface, ProxyRecordsWithAnUnterminatedTextAreRefused)
{
    // A good record is set first so that its port 3128 shows afterwards that each refused record
    // left the proxy as it was.
    tagProxyParam good = testsupport::ProxyRecord("good.proxy.test", 3128);
    ASSERT_EQ(DownloadSetProxyParam(&good), 1);
    struct Row {
        const char* name;
        char* field;
        size_t size;
    };
    tagProxyParam bad = testsupport::ProxyRecord("bad.proxy.test", 8080);
    std::strcpy(bad.szUser, "user");
    const Row rows[] = {
        {"host fills its field", bad.szHost, sizeof bad.szHost},
        {"user fills its field", bad.szUser, sizeof bad.szUser},
        {"password fills its field", bad.szPassword, sizeof bad.szPassword},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The record is saved before one field is filled and restored after, so each row has
        // exactly one unterminated field.
        const tagProxyParam saved = bad;
        std::memset(r.field, 'x', r.size);
        EXPECT_EQ(DownloadSetProxyParam(&bad), -1);
        // Nothing changed: neither a cut host nor a cut password is ever used.
        EXPECT_EQ(download::Factory::instance().Proxy().nPort, 3128);
        bad = saved;
    }
}

TEST_F(EngineInterface, SiteLookupReadsOnlyTheAddressField)
{
    // A full address field without a terminating zero, and a known site name right behind the
    // record in memory: only the field's own 1024 bytes may decide.
    std::vector<char> memory(sizeof(tagTaskInfo) + 64, 0);
    auto* task = reinterpret_cast<tagTaskInfo*>(memory.data());
    std::strcpy(task->szTaskID, "FULL");
    std::memset(task->szWebUrl, 'a', sizeof task->szWebUrl);
    // Fills the 12 bytes from nDownloadMode with 1, so each of three 32-bit values there reads
    // 16843009 rather than zero.
    std::memset(&task->nDownloadMode, 1, 3 * sizeof(int32_t));
    std::strcpy(memory.data() + sizeof(tagTaskInfo), "http://www.youtube.com/watch?v=x");
    EXPECT_EQ(DownloadRequest(task), nullptr);
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events()[0].code, DOWNLOAD_STATE_DOWNLOAD_FAIL);
}

TEST_F(EngineInterface, EnvironmentCopyAlwaysUsesThreeBlocks)
{
    // Ten threads are asked for, but the environment copy kept by RequestDownload holds 3, and the
    // second DownloadInit leaves the resume database open.
    env.nThreadNumber = 10;
    EXPECT_EQ(DownloadInit(&env, nullptr), 1);
    EXPECT_EQ(RequestDownload::Environment().nThreadNumber, 3);
    EXPECT_TRUE(download::Factory::instance().ResumeDatabaseOpen());
}

TEST_F(EngineInterface, UnwritableDataFolderLeavesTheEngineWithoutResume)
{
    StateRecorder other;
    // Init still answers 1 for a data folder that does not exist, but without a resume database;
    // events now go to the other recorder, since its environment is the one in use.
    tagEnvironmentData missing = other.Environment(folder + "/no/such/folder");
    EXPECT_EQ(DownloadInit(&missing, nullptr), 1);
    EXPECT_FALSE(download::Factory::instance().ResumeDatabaseOpen());

    // Requests still run and report.
    tagTaskInfo task = testsupport::TaskRecord("VIMEO", "http://vimeo.com/1");
    void* handle = DownloadRequest(&task);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(other.WaitFor(DOWNLOAD_STATE_DOWNLOAD_FAIL));
    DownloadDestroyRequest(handle);
}

TEST(EngineInterfaceDeathTest, InitCallerErrors)
{
    StateRecorder recorder;
    tagEnvironmentData env = recorder.Environment("/tmp");
    // Each caller error must abort with a message containing the quoted text; the environment is
    // rebuilt between checks so only one field is wrong each time.
    EXPECT_DEATH(DownloadInit(nullptr, nullptr), "NULL != env");
    env.pUIObjtct = nullptr;
    EXPECT_DEATH(DownloadInit(&env, nullptr), "pUIObjtct");
    env = recorder.Environment("/tmp");
    env.StateCallBack = nullptr;
    EXPECT_DEATH(DownloadInit(&env, nullptr), "StateCallBack");
    EXPECT_DEATH(DownloadDestroyRequest(nullptr), "NULL != handle");
}

}  // namespace
