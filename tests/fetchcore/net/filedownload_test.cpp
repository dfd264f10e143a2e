/*
 * Runs FileDownload against the loopback server from LoopbackTest and checks the file bytes, the
 * requests the server logged and the rows left in the resume database opened in SetUp. The
 * server's routes script size, range support, faults, throttling and content changes. The expected
 * logs show a download resolving the URL and size, possibly testing ranges with bytes=0-200, then
 * fetching blocks on parallel threads. Tests stop downloads from another thread, resume them from
 * a saved TaskDetailMap, or read saved rows while they run, and Progress with Report collects the
 * totals a reporter sees.
 */
#include "fetchcore/net/filedownload.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/resumedbinfo.h"
#include "fetchcore/db/taskdetail.h"
#include "fetchcore/db/taskvalidator.h"
#include "fetchcore/net/blockfile.h"
#include "fetchcore/support/sysutility.h"
#include "filelimit.h"
#include "loopback.h"

using System::Net::FileDownload;

namespace {

// What the progress reporter saw.
struct Progress {
    std::mutex lock;  // guards the fields below (block threads report)
    std::vector<uint64_t> totals;
    uint64_t fileSize = 0;
    // Cleared once a report fails to exceed the previous total, so a final true means every report
    // grew.
    bool increasing = true;
};

// Reporter given to SetProgressReporter, with a Progress as owner; it returns 0 on every call.
int Report(void* owner, uint64_t fileSize, uint64_t now)
{
    auto* progress = static_cast<Progress*>(owner);
    std::lock_guard<std::mutex> guard(progress->lock);
    if (!progress->totals.empty() && now <= progress->totals.back()) progress->increasing = false;
    progress->totals.push_back(now);
    progress->fileSize = fileSize;
    return 0;
}

// Latest total, or 0 before the first report; it locks because a download thread may still be
// reporting.
uint64_t LastTotal(Progress& progress)
{
    std::lock_guard<std::mutex> guard(progress.lock);
    return progress.totals.empty() ? 0 : progress.totals.back();
}

class FileDownloadTest : public testnet::LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        // Each test gets a fresh database file under its own path, and the download hooks write
        // into it.
        ASSERT_EQ(ResumeDBInfo::InitDataBase(Path("downloader.db")), 0);
    }
    void TearDown() override
    {
        // Closes the database before the base teardown, the reverse of SetUp.
        ResumeDBInfo::DataBaseCleanup();
        LoopbackTest::TearDown();
    }

    // Installs a route that serves size bytes generated from seed. With ranges false the route
    // answers without range support, which the no-ranges test relies on.
    void Serve(const std::string& key, int64_t seed, int64_t size, bool ranges = true)
    {
        fixtures::Route route;
        route.key = key;
        route.seed = seed;
        route.size = size;
        route.ranges = ranges;
        ASSERT_TRUE(server.SetRoute(route));
    }

    // The task row a worker inserts before the download, and the hooks it gives.
    void WithDatabase(FileDownload& download, const std::string& url, const std::string& path)
    {
        // The trailing 3 is the row's starting thread count; the no-ranges test later expects it
        // rewritten to 1.
        DownloadingTask row("T", "http://www.example.test/watch", url, path, 0, 0, 3);
        ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
        download.SetDatabaseHooks(DownloadingTask::UpdateEvent, TaskDetail::AddRowTaskDetail,
                                  TaskDetail::UpdateTaskDetail);
    }

    // Range header of every logged request in order, with an empty string for none.
    std::vector<std::string> Ranges()
    {
        std::vector<std::string> ranges;
        for (const auto& e : server.Log()) ranges.push_back(e.range);
        return ranges;
    }

    static int BlockRows()
    {
        // The return of TaskDetailMapData is ignored, so a missing task counts as zero rows.
        TaskDetailMap blocks;
        DownloadingTask::TaskDetailMapData("T", blocks);
        return static_cast<int>(blocks.size());
    }

    Progress progress;
};

TEST_F(FileDownloadTest, SplitsOnlyFilesAboveOneMebibyte)
{
    struct Row {
        const char* name;
        int64_t size;
        size_t blocks;
    };
    // 1,048,576 bytes stays a single block, and one byte more splits into three.
    const Row rows[] = {{"exactly 1 MiB", 1048576, 1}, {"one byte more", 1048577, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(server.Clear());
        Serve("/file", 11, r.size);
        const std::string path = Path(r.name);
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        EXPECT_EQ(download.DownloadFile("", "", "", 0), 0);
        EXPECT_EQ(download.GetDownloadMap().size(), r.blocks);
        EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(11, r.size));
        const auto ranges = Ranges();
        if (r.blocks == 1) {
            // Resolution, then the whole file without range: no range test below the limit.
            EXPECT_EQ(ranges, std::vector<std::string>({"", ""}));
        } else {
            // Resolution, the bytes=0-200 range test, then three block requests. Only the range
            // test has a fixed place, since the blocks run on their own threads.
            ASSERT_EQ(ranges.size(), 5u);
            EXPECT_EQ(ranges[1], "bytes=0-200");
        }
    }
}

TEST_F(FileDownloadTest, TenMegabytesArriveInThreeBlocksWithTheirRows)
{
    // 10,000,001 / 3 gives blocks of 3,333,333 bytes, and the last takes the remainder: 6,666,666
    // to 10,000,000 is 3,333,335 bytes.
    const int64_t size = 10000001;
    Serve("/video.flv", 12, size);
    fixtures::Route moved;
    moved.key = "/get_video";
    moved.status = 302;
    moved.location = Remote("/video.flv");
    // /get_video answers 302 to /video.flv, so GetDownloadUrl must report the resolved URL.
    ASSERT_TRUE(server.SetRoute(moved));
    const std::string path = Path("T_video.flv");

    FileDownload download("T", Remote("/get_video"), path, 3, &progress);
    download.SetProgressReporter(Report);
    WithDatabase(download, Remote("/get_video"), path);
    EXPECT_EQ(download.DownloadFile("T", "", "", 0), 0);
    EXPECT_EQ(download.GetDownloadUrl(), Remote("/video.flv"));
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(12, size));

    struct Span {
        uint64_t start, end;
    };
    const Span spans[] = {{0, 3333332}, {3333333, 6666665}, {6666666, 10000000}};
    const TaskDetailMap blocks = download.GetDownloadMap();
    ASSERT_EQ(blocks.size(), 3u);
    TaskDetailMap rows;
    ASSERT_EQ(DownloadingTask::TaskDetailMapData("T", rows), 0);
    for (int i = 0; i < 3; ++i) {
        const std::string id = "T_" + std::to_string(i);
        SCOPED_TRACE(id);
        EXPECT_EQ(blocks.at(id).uStart, spans[i].start);
        EXPECT_EQ(blocks.at(id).uEnd, spans[i].end);
        // uCurrent counts the bytes done in a block, so a finished block holds its full length.
        EXPECT_EQ(blocks.at(id).uCurrent, spans[i].end - spans[i].start + 1);
        EXPECT_EQ(rows.at(id).uStart, spans[i].start);
        EXPECT_EQ(rows.at(id).uEnd, spans[i].end);
    }
    std::vector<std::string> ranges;
    for (const auto& e : server.Log()) {
        // bytes=0-200 is 11 characters, so keeping only longer ranges drops it and the empty ones
        // and leaves the three block requests.
        if (e.url == Remote("/video.flv") && e.range.size() > 11) ranges.push_back(e.range);
    }
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, std::vector<std::string>(
                          {"bytes=0-3333332", "bytes=3333333-6666665", "bytes=6666666-10000000"}));

    const auto row = DownloadingTask::FindTask("T");
    ASSERT_NE(row, nullptr);
    // After a ranged download the task row is marked resumable and holds the size and three
    // threads.
    EXPECT_TRUE(row->bResume);
    EXPECT_EQ(row->uFileSize, 10000001u);
    EXPECT_EQ(row->nThreadNumber, 3);
    EXPECT_TRUE(progress.increasing);
    EXPECT_EQ(LastTotal(progress), 10000001u);
    EXPECT_EQ(progress.fileSize, 10000001u);
}

TEST_F(FileDownloadTest, ServerWithoutRangesGetsOneWholeFileRequestAndNoBlockRows)
{
    // With ranges off, the range test is still sent but not honoured. The download then takes one
    // plain request, stores no block rows and sets the row's thread count to 1.
    Serve("/file", 13, 3000000, false);
    const std::string path = Path("file");
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    WithDatabase(download, Remote("/file"), path);
    EXPECT_EQ(download.DownloadFile("", "", "", 0), 0);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(13, 3000000));
    EXPECT_EQ(Ranges(), std::vector<std::string>({"", "bytes=0-200", ""}));
    EXPECT_EQ(BlockRows(), 0);
    EXPECT_EQ(DownloadingTask::FindTask("T")->nThreadNumber, 1);
}

TEST_F(FileDownloadTest, ThumbnailWithoutHooksLeavesNoRowsAndNoReports)
{
    Serve("/thumb.jpg", 14, 5000);
    const std::string path = Path("T_img.jpg");
    // Progress is the owner, but neither a reporter nor hooks are set, so nothing may reach the
    // database or the totals.
    FileDownload download("T", Remote("/thumb.jpg"), path, 3, &progress);
    EXPECT_EQ(download.DownloadFile("", "", "", 0), 0);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(14, 5000));
    EXPECT_EQ(DownloadingTask::FindTask("T"), nullptr);
    EXPECT_EQ(BlockRows(), 0);
    EXPECT_TRUE(progress.totals.empty());
}

TEST_F(FileDownloadTest, DroppedBlocksAreRetriedToAnIdenticalFile)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 15;
    route.size = 3000000;
    // With the first try of every block failing, each block is asked twice: 2 + 3 + 3 = 8 logged
    // requests, and the totals still end at 3,000,000.
    route.closeAfter = 400000;
    route.faultFrom = 3;  // after resolution and range test: the first try of every block
    route.faultTo = 5;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    download.SetProgressReporter(Report);
    EXPECT_EQ(download.DownloadFile("", "", "", 0), 0);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(15, 3000000));
    EXPECT_EQ(LastTotal(progress), 3000000u);
    EXPECT_EQ(server.Log().size(), 8u);
}

TEST_F(FileDownloadTest, RangesAnsweredWithTheWholeBodyNeverMakeAWrongFile)
{
    // The range test is honoured, every later ranged request is answered 200.
    fixtures::Route route;
    route.key = "/file";
    route.seed = 16;
    route.size = 2000000;
    route.rangedLimit = 1;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    download.SetProgressReporter(Report);
    WithDatabase(download, Remote("/file"), path);
    // The download fails with 1 and no body byte is written. The expected file is 2,000,000 bytes,
    // zero except a last 0xff byte, and every block row still counts 0.
    EXPECT_EQ(download.DownloadFile("", "", "", 0), 1);
    std::string untouched(2000000, '\0');
    untouched.back() = '\xff';
    EXPECT_EQ(fixtures::ReadFile(path), untouched);
    TaskDetailMap rows;
    ASSERT_EQ(DownloadingTask::TaskDetailMapData("T", rows), 0);
    for (const auto& entry : rows) EXPECT_EQ(entry.second.uCurrent, 0u);
}

TEST_F(FileDownloadTest, AnotherVersionOfTheFileMidwayIsNeverWritten)
{
    // The server's file grows between the size check and the block requests; the answers
    // name the new size, so their bytes belong to a file that is not the one being built.
    struct Row {
        const char* name;
        bool ranges;
        int from;  // request number from which the server has the other version
    };
    // Ranged, resolution is request 1, the range test 2 and the first block 3, so blocks from
    // request 4 on see the 2,001,000-byte version. Unranged, the whole-file request 2 already
    // does.
    const Row rows[] = {
        {"blocks after the first get the other version", true, 4},
        {"whole-file request gets the other version", false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fixtures::Route route;
        route.key = "/file";
        route.seed = 18;
        route.size = 2000000;
        route.seed2 = 19;
        route.size2 = 2001000;
        route.body2From = r.from;
        route.ranges = r.ranges;
        ASSERT_TRUE(server.SetRoute(route));
        const std::string path = Path(std::string("file-") + (r.ranges ? "ranged" : "whole"));
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        // Both cases fail with 1, and the first 4096 bytes of the other version must appear
        // nowhere in the file.
        EXPECT_EQ(download.DownloadFile("", "", "", 0), 1);
        // Nothing of the other version reached the file.
        EXPECT_EQ(fixtures::ReadFile(path).find(server.GeneratedBody(19, 2001000).substr(0, 4096)),
                  std::string::npos);
    }
}

TEST_F(FileDownloadTest, StopDuringResolutionEndsWithoutBlockRequests)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 17;
    route.size = 2000000;
    // The first 100 requests fail, so the download is still resolving when StopDownload comes
    // after the first logged request.
    route.errorFirst = 100;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    std::atomic<int> result{-9};
    std::thread worker([&] { result = download.DownloadFile("", "", "", 0); });
    ASSERT_TRUE(testnet::WaitFor([&] { return !server.Log().empty(); }));
    EXPECT_EQ(download.StopDownload(), 0);
    worker.join();
    // A stop during resolution returns 2, creates no file and sends no ranged request, and at most
    // one more try may be logged.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(sysutility::FileExists(path));
    for (const auto& e : server.Log()) EXPECT_EQ(e.range, "");
    EXPECT_LE(server.Log().size(), 2u);
}

TEST_F(FileDownloadTest, StoppedBlocksKeepTheirProgressAndAnotherPhaseCompletesTheFile)
{
    const int64_t size = 3000000;
    const std::string body = server.GeneratedBody(18, size);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 18;
    route.size = size;
    // The throttle keeps the transfer slow, so the stop after 600,000 reported bytes can find
    // every block unfinished, as the checks below require.
    route.rate = 300000;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");

    // Block rows saved by the stopped run, used below as the resume map.
    TaskDetailMap saved;
    {
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        download.SetProgressReporter(Report);
        WithDatabase(download, Remote("/file"), path);
        std::atomic<int> result{-9};
        std::thread worker([&] { result = download.DownloadFile("", "", "", 0); });
        ASSERT_TRUE(testnet::WaitFor([&] { return LastTotal(progress) > 600000; }));
        download.StopDownload();
        worker.join();
        EXPECT_EQ(result, 2);
        ASSERT_EQ(DownloadingTask::TaskDetailMapData("T", saved), 0);
        uint64_t sum = 0;
        for (const auto& entry : saved) {
            const TaskDetail& block = entry.second;
            sum += block.uCurrent;
            EXPECT_GT(block.uCurrent, 0u);
            EXPECT_LT(block.uCurrent, block.uEnd - block.uStart + 1);
            // Every counted byte is in the file.
            EXPECT_EQ(fixtures::ReadFile(path).substr(block.uStart, block.uCurrent),
                      body.substr(block.uStart, block.uCurrent));
        }
        // A stopped block still stores what it had buffered (and counts it), after the
        // reporter was last asked.
        EXPECT_GE(sum, LastTotal(progress));
        // Each of the three blocks may hold at most one kBufferSize buffer counted after the last
        // report, which bounds the excess.
        EXPECT_LE(sum, LastTotal(progress) + 3 * System::Net::BlockFile::kBufferSize);
    }

    route.rate = 0;
    ASSERT_TRUE(server.SetRoute(route));
    ASSERT_TRUE(server.ClearLog());
    FileDownload resumed("T", Remote("/file"), path, 3, &progress);
    // The resumed object gets the size and the saved map directly. Its log must therefore hold
    // only one range per block, from uStart + uCurrent to uEnd, with no resolution or range test;
    // both lists are sorted before comparing.
    resumed.SetFileSize(size);
    EXPECT_EQ(resumed.DownloadFile("T", Remote("/file"), path, saved), 0);
    EXPECT_EQ(fixtures::ReadFile(path), body);
    std::vector<std::string> ranges = Ranges();
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::string> expected;
    for (const auto& entry : saved) {
        const TaskDetail& b = entry.second;
        expected.push_back("bytes=" + std::to_string(b.uStart + b.uCurrent) + "-" +
                           std::to_string(b.uEnd));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ranges, expected);
}

TEST_F(FileDownloadTest, ResumedBlocksContinueBehindTheirLastByte)
{
    const int64_t size = 10000001;
    const std::string body = server.GeneratedBody(19, size);
    Serve("/file", 19, size);
    // The file as an interrupted run left it: the counted bytes are there, the rest is zero.
    std::string partial(size, '\0');
    partial.replace(0, 100, body, 0, 100);
    // Block 0 has its first 100 bytes, block 1 none, and block 2 all 3,333,335. Only the first two
    // are requested, block 0 from byte 100.
    partial.replace(6666666, 3333335, body, 6666666, 3333335);
    const std::string path = Path("file");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(partial.data(), 1, partial.size(), file);
        std::fclose(file);
    }
    TaskDetailMap blocks;
    blocks["T_0"] = TaskDetail("T_0", "T", 0, 100, 3333332);
    blocks["T_1"] = TaskDetail("T_1", "T", 3333333, 0, 6666665);
    blocks["T_2"] = TaskDetail("T_2", "T", 6666666, 3333335, 10000000);  // complete

    FileDownload download("T", Remote("/file"), path, 3, &progress);
    EXPECT_EQ(download.DownloadFile("T", Remote("/file"), path, blocks), 0);
    std::vector<std::string> ranges = Ranges();
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, std::vector<std::string>({"bytes=100-3333332", "bytes=3333333-6666665"}));
    EXPECT_EQ(fixtures::ReadFile(path), body);
}

TEST_F(FileDownloadTest, OneByteLeftIsStillFetched)
{
    const int64_t size = 10000001;
    const std::string body = server.GeneratedBody(20, size);
    Serve("/file", 20, size);
    std::string partial = body;
    partial.back() = '\0';
    const std::string path = Path("file");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(partial.data(), 1, partial.size(), file);
        std::fclose(file);
    }
    TaskDetailMap blocks;
    // 3,333,334 of 3,333,335 bytes done leaves only byte 6,666,666 + 3,333,334 = 10,000,000, so
    // the single request is bytes=10000000-10000000.
    blocks["T_2"] = TaskDetail("T_2", "T", 6666666, 3333334, 10000000);
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    EXPECT_EQ(download.DownloadFile("T", Remote("/file"), path, blocks), 0);
    EXPECT_EQ(Ranges(), std::vector<std::string>({"bytes=10000000-10000000"}));
    EXPECT_EQ(fixtures::ReadFile(path), body);
}

// Block-row hook that refuses T_1 with -1 and stores every other block through AddRowTaskDetail.
int RefuseSecondBlock(void* context, TaskDetail* block)
{
    if (block->strSerialID == "T_1") return -1;
    return TaskDetail::AddRowTaskDetail(context, block);
}

TEST_F(FileDownloadTest, SetUpFailuresRequestNoBlock)
{
    Serve("/file", 20, 3000000);
    {
        SCOPED_TRACE("the disk has no room for the file");
        const std::string path = Path("full");
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        // With a 1 MiB file size limit in force for this scope, the 3,000,000-byte download fails
        // with 1 and GetError gives EFBIG.
        testnet::FileSizeLimit full(1048576);
        EXPECT_EQ(download.DownloadFile("", "", "", 0), 1);
        EXPECT_EQ(download.GetError(), EFBIG);
    }
    {
        SCOPED_TRACE("a block row cannot be stored");
        const std::string path = Path("norow");
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        WithDatabase(download, Remote("/file"), path);
        download.SetDatabaseHooks(DownloadingTask::UpdateEvent, RefuseSecondBlock,
                                  TaskDetail::UpdateTaskDetail);
        EXPECT_EQ(download.DownloadFile("", "", "", 0), 1);
    }
    // Only size checks and range tests: no block was fetched in either case.
    for (const auto& range : Ranges()) EXPECT_TRUE(range == "" || range == "bytes=0-200") << range;
}

TEST_F(FileDownloadTest, PartialRangeAnswersAreContinuedToTheBlocksEnds)
{
    fixtures::Route route;
    route.key = "/file";
    route.seed = 21;
    route.size = 3000000;
    route.rangeMax = 600000;  // every 206 holds at most 600,000 bytes of the range asked for
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");
    FileDownload download("T", Remote("/file"), path, 3, &progress);
    download.SetProgressReporter(Report);
    EXPECT_EQ(download.DownloadFile("", "", "", 0), 0);
    EXPECT_EQ(fixtures::ReadFile(path), server.GeneratedBody(21, 3000000));
    EXPECT_EQ(LastTotal(progress), 3000000u);
    std::vector<std::string> ranges = Ranges();
    std::sort(ranges.begin(), ranges.end());
    // Each 1,000,000-byte block gets at most 600,000 bytes per answer and asks again for the
    // remaining 400,000, as bytes=600000-999999 follows bytes=0-999999. The expected strings are
    // listed in sorted order.
    EXPECT_EQ(ranges, std::vector<std::string>({"", "bytes=0-200", "bytes=0-999999",
                                                "bytes=1000000-1999999", "bytes=1600000-1999999",
                                                "bytes=2000000-2999999", "bytes=2600000-2999999",
                                                "bytes=600000-999999"}));
}

TEST_F(FileDownloadTest, FileChangedBetweenBlockRequestsIsReportedAndNeverMixed)
{
    // Runs once with each kind of validator on the route, and the server is cleared between runs.
    for (const char* validators : {"etag", "last-modified"}) {
        SCOPED_TRACE(validators);
        ASSERT_TRUE(server.Clear());
        // Same size, other content from the fourth request on: size check, range test and the
        // first block see the old file, the other blocks the new one.
        fixtures::Route route;
        route.key = "/file";
        route.seed = 22;
        route.size = 3000000;
        route.seed2 = 23;
        route.body2From = 4;
        route.validators = validators;
        ASSERT_TRUE(server.SetRoute(route));
        const std::string path = Path(validators);
        FileDownload download("T", Remote("/file"), path, 3, &progress);
        download.SetValidatorHook(TaskValidator::Store);
        WithDatabase(download, Remote("/file"), path);
        // The change is reported as kChanged. The validator seen is kept by the download and also
        // stored through the hook for task T.
        EXPECT_EQ(download.DownloadFile("", "", "", 0), FileDownload::kChanged);
        EXPECT_FALSE(download.GetValidator().empty());
        EXPECT_EQ(TaskValidator::Find("T"), download.GetValidator());
        // Every block request carried the validator; nothing of the new file was written.
        int ranged = 0;
        for (const auto& e : server.Log()) {
            // Skips the empty and bytes=0-200 requests. Each block request left must have sent the
            // validator as If-Range.
            if (e.range.size() <= 11) continue;
            ++ranged;
            EXPECT_EQ(e.ifRange, download.GetValidator());
        }
        // The first block and the one that met the change at least; the third may never be
        // sent when the change stops the download before that block starts.
        EXPECT_GE(ranged, 2);
        EXPECT_LE(ranged, 3);
        const std::string other = server.GeneratedBody(23, 3000000);
        const std::string file = fixtures::ReadFile(path);
        // 1,000,000 and 2,000,000 are the starts of the blocks that met the new content, and their
        // first 4096 bytes must differ from it.
        for (size_t at : {size_t(1000000), size_t(2000000)}) {
            EXPECT_NE(file.compare(at, 4096, other, at, 4096), 0) << at;
        }
        // Deleting the task row must also remove its validator.
        EXPECT_EQ(DownloadingTask::DeleteEvent(nullptr, DownloadingTask::FindTask("T").get()), 0);
        EXPECT_EQ(TaskValidator::Find("T"), "");  // the trigger took it with the task row
    }
}

TEST_F(FileDownloadTest, EachDownloadKeepsItsOwnSaveTime)
{
    // A busy download reports all the time; a slow one every second or so. Both must have
    // their progress saved.
    fixtures::Route busy;
    busy.key = "/busy";
    busy.seed = 24;
    busy.size = 60000000;
    // 60,000,000 bytes throttled at 3,000,000 against 3,000,000 at 70,000: one download reports
    // often and the other rarely.
    busy.rate = 3000000;
    ASSERT_TRUE(server.SetRoute(busy));
    fixtures::Route slow;
    slow.key = "/slow";
    slow.seed = 25;
    slow.size = 3000000;
    slow.rate = 70000;
    ASSERT_TRUE(server.SetRoute(slow));

    std::vector<std::unique_ptr<FileDownload>> downloads;
    std::vector<std::thread> threads;
    for (const char* name : {"busy", "slow"}) {
        const std::string id = name;
        DownloadingTask row(id, "http://www.example.test/watch", Remote("/" + id), Path(id), 0, 0,
                            3);
        ASSERT_EQ(DownloadingTask::AddRowEvent(nullptr, &row), 0);
        downloads.emplace_back(new FileDownload(id, Remote("/" + id), Path(id), 3, nullptr));
        downloads.back()->SetDatabaseHooks(DownloadingTask::UpdateEvent,
                                           TaskDetail::AddRowTaskDetail,
                                           TaskDetail::UpdateTaskDetail);
        // Each download saves at most every 300 ms, and the wait below needs saved bytes from both
        // within 15 s.
        downloads.back()->SetSaveInterval(300);
        FileDownload* download = downloads.back().get();
        threads.emplace_back([download] { download->DownloadFile("", "", "", 0); });
    }
    auto saved = [](const char* id) {
        TaskDetailMap blocks;
        DownloadingTask::TaskDetailMapData(id, blocks);
        uint64_t sum = 0;
        for (const auto& entry : blocks) sum += entry.second.uCurrent;
        return sum;
    };
    EXPECT_TRUE(testnet::WaitFor([&] { return saved("busy") > 0 && saved("slow") > 0; },
                                 std::chrono::seconds(15)));
    // Stops both whatever the wait gave, so the joins cannot hang.
    for (auto& download : downloads) download->StopDownload();
    for (auto& thread : threads) thread.join();
}

TEST_F(FileDownloadTest, CappedFileIsBoundedInSizeAttemptsAndTime)
{
    // A thumbnail's server may claim any size, send without end, or send a few bytes per
    // connection: none of it may reserve space, pass the cap, or be asked again for ever.
    const uint64_t cap = 4 * 1048576;
    struct Row {
        const char* name;
        int64_t size;
        const char* contentLength;
        int64_t closeAfter;
        int64_t rate;
        uint64_t timeLimitMs;
        size_t maxRequests;  // the size check included
    };
    const Row rows[] = {
        {"size check names 150 MiB", 150 * 1048576, "", -1, 0, 30000, 1},
        {"no length and more than the cap", 6 * 1048576, "none", -1, 0, 30000, 2},
        {"16 bytes per connection, ranges honoured", 2 * 1048576, "", 16, 0, 30000, 4},
        {"a trickle that never ends", 1000000, "", -1, 300, 1500, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(server.Clear());
        fixtures::Route route;
        route.key = "/thumb.jpg";
        route.seed = 28;
        route.size = r.size;
        route.contentLength = r.contentLength;
        route.closeAfter = r.closeAfter;
        route.rate = r.rate;
        ASSERT_TRUE(server.SetRoute(route));
        const std::string path = Path("thumb.jpg");
        // Removes the previous case's file, so the size check sees only this case's bytes.
        std::remove(path.c_str());

        FileDownload download("T", Remote("/thumb.jpg"), path, 3, nullptr);
        download.SetSizeCap(cap, r.timeLimitMs);
        std::atomic<int> result{-9};
        std::thread worker([&] { result = download.DownloadFile("", "", "", 0); });
        const bool ended = testnet::WaitFor([&] { return result != -9; }, std::chrono::seconds(8));
        // Stopped even after a timely end, so join returns in a case where the cap or the time
        // limit did not end the download.
        download.StopDownload();
        worker.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, FileDownload::kFailure);
        EXPECT_LE(fixtures::ReadFile(path).size(), cap);
        EXPECT_LE(server.Log().size(), r.maxRequests);
    }
}

TEST_F(FileDownloadTest, StalledBlocksHaveEveryWrittenByteSaved)
{
    // Every block receives 300,000 bytes and then waits 8 s for more (under the stall limit).
    // A kill during the wait must cost none of them: the blocks write out what they buffered
    // and the save that follows within a second stores it, although no chunk arrives.
    const int64_t size = 3000000;
    const std::string body = server.GeneratedBody(26, size);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 26;
    route.size = size;
    route.stallAfter = 300000;
    route.stallSeconds = 8;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");

    FileDownload download("T", Remote("/file"), path, 3, &progress);
    WithDatabase(download, Remote("/file"), path);
    std::thread worker([&] { download.DownloadFile("", "", "", 0); });
    auto saved = [] {
        TaskDetailMap blocks;
        DownloadingTask::TaskDetailMapData("T", blocks);
        return blocks;
    };
    const bool all = testnet::WaitFor(
        [&] {
            uint64_t sum = 0;
            for (const auto& entry : saved()) sum += entry.second.uCurrent;
            // 3 × 300,000: every block's received bytes are saved.
            return sum == 3 * 300000;
        },
        std::chrono::seconds(6));
    // Snapshot taken before the stop, so rows written while stopping cannot make the checks pass.
    const TaskDetailMap blocks = saved();
    download.StopDownload();
    worker.join();
    EXPECT_TRUE(all);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& entry : blocks) {
        const TaskDetail& block = entry.second;
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(block.uCurrent, 300000u);
        EXPECT_EQ(fixtures::ReadFile(path).substr(block.uStart, block.uCurrent),
                  body.substr(block.uStart, block.uCurrent));
    }
}

TEST_F(FileDownloadTest, ProgressIsSavedWhileTheBlocksRunAndNeverAheadOfTheFile)
{
    const int64_t size = 3000000;
    const std::string body = server.GeneratedBody(27, size);
    fixtures::Route route;
    route.key = "/file";
    route.seed = 27;
    route.size = size;
    route.rate = 200000;
    ASSERT_TRUE(server.SetRoute(route));
    const std::string path = Path("file");

    FileDownload download("T", Remote("/file"), path, 3, &progress);
    WithDatabase(download, Remote("/file"), path);
    // Saves every 100 ms on a 200,000 throttle, so several growing sums appear before the
    // 3,000,000 bytes are done.
    download.SetSaveInterval(100);
    std::thread worker([&] { download.DownloadFile("", "", "", 0); });
    // Read the saves as a killed process would leave them, several times during the run.
    std::vector<uint64_t> sums;
    std::string problem;
    testnet::WaitFor(
        [&] {
            TaskDetailMap blocks;
            DownloadingTask::TaskDetailMapData("T", blocks);
            const std::string file = fixtures::ReadFile(path);
            uint64_t sum = 0;
            for (const auto& entry : blocks) {
                const TaskDetail& b = entry.second;
                sum += b.uCurrent;
                // A saved count fails if any of its bytes in the file differ from the body, and
                // the poll ends on the first such block.
                if (file.compare(b.uStart, b.uCurrent, body, b.uStart, b.uCurrent) != 0)
                    problem = entry.first + " saved beyond its bytes in the file";
            }
            // Only growing sums are kept, and six distinct ones show that saves happen while the
            // blocks run.
            if (sums.empty() || sum > sums.back()) sums.push_back(sum);
            return sums.size() >= 6 || !problem.empty();
        },
        std::chrono::seconds(10));
    download.StopDownload();
    worker.join();
    EXPECT_EQ(problem, "");
    EXPECT_GE(sums.size(), 6u);
}

}  // namespace
