// Each site end to end through the engine's five functions: the request worker asks the site's
// parser for title, thumbnail and video address, then downloads both files, every document and
// file served by the fixture server as proxy.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetchcore/download_inf.h"
#include "records.h"
#include "tests/fetchcore/engine/staterecorder.h"
#include "tests/fetchcore/net/loopback.h"
#include "tests/fetchcore/parser/cannedparser.h"
#include "tests/fetchcore/parser/sites/sitecases.h"

namespace {

using testing_engine::StateEvent;
using testing_engine::StateRecorder;
using testing_parser::Fixture;
using testing_parser::SiteCase;

// Body of every thumbnail route; the saved thumbnail file must hold exactly these bytes.
const char* const kThumbnail = "thumbnail bytes";
// kVideoSeed and kVideoSize feed both the video route and the expected body, so the downloaded
// file matches only while both uses share them.
const int64_t kVideoSeed = 7;
const int64_t kVideoSize = 300000;

// Codes after which Run stops waiting for a task, DOWNLOAD_STATE_NONE included.
bool IsFinal(int code)
{
    return code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS || code == DOWNLOAD_STATE_DOWNLOAD_FAIL ||
           code == DOWNLOAD_STATE_NONE;
}

// Starts the engine in SetUp with the fixture server as its proxy and stops it in TearDown. One
// recorder collects the state events of every task run in the test.
class SitesEndToEnd : public testnet::LoopbackTest {
protected:
    void SetUp() override
    {
        testnet::LoopbackTest::SetUp();
        // Returns before DownloadInit when the base fixture already failed.
        if (HasFatalFailure()) return;
        env = recorder.Environment(dir);
        tagProxyParam proxy = testnet::ProxyTo(server.Port());
        // DownloadInit must return 1; any other value aborts the test.
        ASSERT_EQ(DownloadInit(&env, &proxy), 1);
    }

    void TearDown() override
    {
        // DownloadCleanup must return 0.
        EXPECT_EQ(DownloadCleanup(), 0);
        testnet::LoopbackTest::TearDown();
    }

    // ASSERT_TRUE inside this void helper only leaves the helper, so the caller goes on after a
    // route that failed to set.
    void Serve(const std::string& key, const std::string& body)
    {
        fixtures::Route route;
        route.key = key;
        route.Body(body);
        ASSERT_TRUE(server.SetRoute(route));
    }

    // Runs one task to its final code; returns its events.
    std::vector<StateEvent> Run(const std::string& taskId, const std::string& url)
    {
        tagTaskInfo task = testsupport::TaskRecord(taskId, url);
        void* handle = DownloadRequest(&task);
        EXPECT_NE(handle, nullptr);
        // Without a handle there is nothing to wait for or destroy; the empty result is caught by
        // the caller's ASSERT_FALSE.
        if (handle == nullptr) return {};
        // Waits until some event of this task has a final code. Events of earlier tasks stay in
        // the recorder and are skipped by the taskId check.
        EXPECT_TRUE(recorder.WaitUntil([&](const std::vector<StateEvent>& events) {
            for (const StateEvent& e : events) {
                if (e.taskId == taskId && IsFinal(e.code)) return true;
            }
            return false;
        }));
        // The handle is destroyed only after the final code. The recorder holds every task's
        // events, so this task's events are then copied out by id.
        DownloadDestroyRequest(handle);
        std::vector<StateEvent> mine;
        for (const StateEvent& e : recorder.Events()) {
            if (e.taskId == taskId) mine.push_back(e);
        }
        return mine;
    }

    StateRecorder recorder;
    tagEnvironmentData env;
};

TEST_F(SitesEndToEnd, EachSiteFromPageToFile)
{
    // The bytes the generated video route serves, built from the same seed and size as the route
    // below.
    const std::string video = server.GeneratedBody(kVideoSeed, kVideoSize);
    int number = 0;
    for (const SiteCase& c : testing_parser::SiteCases()) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's routes and request log; the log comparison at the end of the
        // loop relies on the log holding only this case.
        ASSERT_TRUE(server.Clear());
        for (const auto& document : c.documents) Serve(document.first, Fixture(document.second));
        // The thumbnail is served under the case's expected image address, so a parser that
        // reports another address fetches nothing there.
        Serve(c.image, kThumbnail);
        fixtures::Route file;
        file.key = c.video;
        file.seed = kVideoSeed;
        file.size = kVideoSize;
        ASSERT_TRUE(server.SetRoute(file));

        // Numbered ids keep each case's events apart in the shared recorder.
        const std::vector<StateEvent> events = Run("SITE" + std::to_string(++number), c.url);
        ASSERT_FALSE(events.empty());
        std::string title, thumbnailPath, videoPath;
        // Should a code occur more than once, the text of its last event is kept.
        for (const StateEvent& e : events) {
            if (e.code == DOWNLOAD_STATE_TITLE) title = e.text;
            if (e.code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS) thumbnailPath = e.text;
            if (e.code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS) videoPath = e.text;
        }
        // The last event of the task must be the download success, not only some event along the
        // way.
        EXPECT_EQ(events.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(fixtures::ReadFile(thumbnailPath), kThumbnail);
        EXPECT_TRUE(fixtures::ReadFile(videoPath) == video) << videoPath;

        // The site's documents, in order, ahead of the two files; nothing else was asked for.
        std::vector<std::string> documents;
        for (const fixtures::LogEntry& e : server.Log()) {
            // Every request, the two files included, must have reached the server as a proxy
            // request.
            EXPECT_TRUE(e.proxied) << e.url;
            // Dropping the two file addresses leaves the parser's documents in log order, so an
            // extra fetch or another order fails the comparison below.
            if (e.url != c.image && e.url != c.video) documents.push_back(e.url);
        }
        EXPECT_EQ(documents, c.fetched);
    }
}

}  // namespace
