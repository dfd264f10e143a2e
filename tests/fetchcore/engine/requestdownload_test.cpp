/*
 * Drives RequestDownload's static progress callback directly and checks which state codes come out
 * and in what order. SetUp installs a StateRecorder as the environment's state callback, each test
 * builds a request for task T1 and calls ProgessFunction with (total, bytes so far) pairs, then
 * reads the recorded events back. Tests that depend on timing swap the request's clock for FakeNow
 * and set g_now before each call. The last tests cover the thread count SetEnvironmentParam stores
 * and the asserts the constructor fires on bad input.
 */
#include "fetchcore/engine/requestdownload.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "tests/fetchcore/engine/staterecorder.h"

namespace {

using testing_engine::StateEvent;
using testing_engine::StateRecorder;

class ProgressReporter : public ::testing::Test {
protected:
    // Installs the recorder's environment before any request is built, so every state callback in
    // these tests lands in recorder.
    void SetUp() override
    {
        env = recorder.Environment("/tmp");
        RequestDownload::SetEnvironmentParam(&env);
    }

    StateRecorder recorder;
    tagEnvironmentData env;
    tagTaskInfo task = testsupport::TaskRecord("T1", "http://www.youtube.com/watch?v=x");
};

TEST_F(ProgressReporter, SizeAndStartComeOnceThenTheFullFileAtOnce)
{
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    // A zero bytes count or a zero total produces no event, as the empty check below requires.
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 0, 10), 0);
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 0), 0);
    EXPECT_TRUE(recorder.Events().empty());

    // The first call with both values set brings the size event (value 1000, task T1) and the
    // start. 200 of 1000 adds nothing, 1000 of 1000 adds the percent 100, and the repeated 1000 of
    // 1000 adds nothing more, giving three events in all.
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 100), 0);
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 200), 0);
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 1000), 0);
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 1000), 0);

    const std::vector<StateEvent> events = recorder.Events();
    ASSERT_EQ(recorder.Codes(), (std::vector<int>{13, 3, 5}));
    EXPECT_EQ(events[0].value, 1000);
    EXPECT_EQ(events[0].taskId, "T1");
    EXPECT_EQ(events[2].value, 100);
}

TEST_F(ProgressReporter, WholeFileInTheFirstChunkSendsNoSize)
{
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    // When the first chunk already equals the total (500 of 500), the size event is dropped and
    // only the two codes after it remain. The second and third identical calls add nothing.
    for (int i = 0; i < 3; ++i) RequestDownload::ProgessFunction(&request, 500, 500);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{3, 5}));
}

TEST_F(ProgressReporter, StoppedRequestAbortsTheTransfer)
{
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    // After StopRequest the callback returns -1 and records no event.
    EXPECT_EQ(request.StopRequest(), 0);
    EXPECT_EQ(RequestDownload::ProgessFunction(&request, 1000, 100), -1);
    EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(ProgressReporter, ThreeBlockThreadsReportInOrder)
{
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    // 3,000,000 bytes in 1000-byte chunks makes 3000 calls shared by three threads.
    const uint64_t total = 3 * 1000 * 1000;
    const uint64_t chunk = 1000;
    std::atomic<uint64_t> written{0};
    std::vector<std::thread> blocks;
    for (int i = 0; i < 3; ++i) {
        blocks.emplace_back([&] {
            for (;;) {
                // fetch_add gives each thread a distinct running total, but threads may reach
                // ProgessFunction out of order. A smaller total can therefore arrive after a
                // larger one, and the checks below still require percents that never go back.
                const uint64_t now = written.fetch_add(chunk) + chunk;
                // The call that would pass 3,000,000 ends its thread, so exactly one call reports
                // the full total.
                if (now > total) return;
                RequestDownload::ProgessFunction(&request, total, now);
            }
        });
    }
    for (std::thread& t : blocks) t.join();

    int sizes = 0;
    int starts = 0;
    double lastPercent = 0;
    for (const StateEvent& e : recorder.Events()) {
        if (e.code == DOWNLOAD_STATE_FILE_SIZE) ++sizes;
        if (e.code == DOWNLOAD_STATE_DOWNLOAD_START) ++starts;
        if (e.code == DOWNLOAD_STATE_PROGRESS) {
            EXPECT_GT(e.value, lastPercent);
            EXPECT_LE(e.value, 100);
            lastPercent = e.value;
        }
    }
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(lastPercent, 100);
}

// Time source for the clock tests: after SetClock the request reads this value, which each test
// sets before a call.
uint64_t g_now = 0;
uint64_t FakeNow()
{
    return g_now;
}

TEST_F(ProgressReporter, PercentAndSpeedComeOncePerTickOfTheRequestsClock)
{
    struct Step {
        const char* name;
        uint64_t at;
        uint64_t bytes;
        std::vector<int> codes;
        double value;  // of the last code (0 for a text)
    };
    const uint64_t tick = RequestDownload::kReportTickMs;
    // Each row sets the clock, reports bytes of 10,000 and lists the codes expected from that call
    // alone. The percent tick starts with the second call at 5000, so 5000+tick gives 400/10000 =
    // 4. The speed window starts at 4999+tick with 300 bytes, so 4999+2*tick gives 500-300 = 200.
    // At 4999+3*tick the speed is 200 again and only the percent 7 appears, and the last byte
    // brings 100 one unit after a percent.
    const Step steps[] = {
        {"size and start", 5000, 100, {DOWNLOAD_STATE_FILE_SIZE, DOWNLOAD_STATE_DOWNLOAD_START}, 0},
        {"the percent tick starts", 5000, 200, {}, 0},
        {"the speed window starts", 4999 + tick, 300, {}, 0},
        {"one tick after the first", 5000 + tick, 400, {DOWNLOAD_STATE_PROGRESS}, 4},
        {"one window: 200 bytes", 4999 + 2 * tick, 500, {DOWNLOAD_STATE_SPEED}, 200},
        {"same speed is not repeated", 4999 + 3 * tick, 700, {DOWNLOAD_STATE_PROGRESS}, 7},
        {"the last byte at once", 5000 + 3 * tick, 10000, {DOWNLOAD_STATE_PROGRESS}, 100},
    };
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    request.SetClock(FakeNow);
    // Number of events already checked, so each step compares only the codes its own call added.
    size_t seen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_now = step.at;
        EXPECT_EQ(RequestDownload::ProgessFunction(&request, 10000, step.bytes), 0);
        const std::vector<StateEvent> events = recorder.Events();
        std::vector<int> codes;
        for (size_t i = seen; i < events.size(); ++i) codes.push_back(events[i].code);
        EXPECT_EQ(codes, step.codes);
        if (!step.codes.empty() && events.size() > seen) {
            EXPECT_EQ(events.back().value, step.value);
        }
        seen = events.size();
    }
}

TEST_F(ProgressReporter, ASetTickIsTheLeastPauseBetweenPercents)
{
    RequestDownload request(&task, WEBSITE_YOUTUBE);
    request.SetClock(FakeNow);
    // With a 250 tick started at 100 by the second call, 349 is 249 later and too early, while 350
    // is exactly 250 later and brings the percent.
    request.SetReportTick(250);
    g_now = 100;
    RequestDownload::ProgessFunction(&request, 10000, 100);
    RequestDownload::ProgessFunction(&request, 10000, 200);
    g_now = 349;
    RequestDownload::ProgessFunction(&request, 10000, 300);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{13, 3}));
    g_now = 350;
    RequestDownload::ProgessFunction(&request, 10000, 400);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{13, 3, 5}));
}

TEST(RequestDownloadEnvironment, ThreadNumberIsAlwaysThree)
{
    StateRecorder recorder;
    tagEnvironmentData env = recorder.Environment("/tmp/x");
    env.nThreadNumber = 10;
    // Returns 1 and stores 3 threads although 10 were asked, while the data path is kept as given.
    EXPECT_EQ(RequestDownload::SetEnvironmentParam(&env), 1);
    EXPECT_EQ(RequestDownload::Environment().nThreadNumber, 3);
    EXPECT_STREQ(RequestDownload::Environment().szDataPath, "/tmp/x");
}

TEST(RequestDownloadDeathTest, CallerErrors)
{
    const tagTaskInfo shortUrl = testsupport::TaskRecord("T", "vimeo.com");
    // A null task dies on an assert whose text holds NULL != task. vimeo.com is 9 characters, and
    // the expected message shows the URL length must exceed 9.
    EXPECT_DEATH(RequestDownload(nullptr, WEBSITE_YOUTUBE), "NULL != task");
    EXPECT_DEATH(RequestDownload(&shortUrl, WEBSITE_VIMEO), "> 9");
}

}  // namespace
