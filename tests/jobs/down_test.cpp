#include "jobs/down.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QFile>

#include "downfixture.h"

namespace {

const char* const A = "http://www.youtube.com/watch?v=aaaa";
const char* const B = "http://www.youtube.com/watch?v=bbbb";
const char* const C = "http://www.youtube.com/watch?v=cccc";
const char* const D = "http://www.youtube.com/watch?v=dddd";
const char* const SHORT = "http://x";  // refused by the engine: 9 characters or fewer

fake::Engine& engine()
{
    return fake::Engine::instance();
}

// Holds the destruction of one request (by creation index) until letGo, at most 10 s.
class HeldDestroy {
public:
    explicit HeldDestroy(int index)
    {
        engine().setOnDestroy([this, index](void* handle) {
            if (engine().indexOfHandle(handle) != index) return;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bGo; });
        });
    }
    ~HeldDestroy()
    {
        letGo();
        engine().setOnDestroy(nullptr);
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bGo = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;  // guards m_bGo
    std::condition_variable m_changed;
    bool m_bGo = false;
};

class Queue : public DownFixture {
protected:
    bool add(const char* url, int mode = 1, bool orgVideo = false)
    {
        Profile_Desc p;
        p.vSize_Width = 640;
        p.vSize_Height = 360;
        return down->DoDownVideo(url, dir.path(), &p, mode, orgVideo);
    }
    int requestOf(const char* url) { return engine().lastIndexOf(key(url)); }
};

TEST_F(Queue, StartsTheEngineAndCleansUp)
{
    make(3);
    const tagEnvironmentData env = engine().environment();
    EXPECT_EQ(engine().initCount(), 1);
    EXPECT_EQ(env.pUIObjtct, down.get());
    EXPECT_EQ(env.StateCallBack, &CDown::StateCallback);
    EXPECT_EQ(env.nThreadNumber, 3);
    EXPECT_EQ(env.nReserved1, -1);
    EXPECT_EQ(env.nReserved2, -1);
    EXPECT_EQ(QString::fromLocal8Bit(env.szDataPath), dir.path());

    tagProxyParam proxy{};
    proxy.nProxyType = 0;
    proxy.nPort = 3128;
    std::strcpy(proxy.szHost, "127.0.0.1");
    EXPECT_EQ(down->setProxyInfo(&proxy), 1);
    ASSERT_EQ(engine().proxies().size(), 1u);
    EXPECT_EQ(engine().proxies()[0].nPort, 3128);
    EXPECT_EQ(down->setProxySet(2), 2);

    // The yt-dlp program goes whole, or not at all.
    EXPECT_EQ(down->setResolverProgram("/opt/yt-dlp/yt-dlp"), 1);
    EXPECT_EQ(down->setResolverProgram(QString()), 1);
    EXPECT_EQ(down->setResolverProgram("/" + QString(510, 'p')), 1);
    EXPECT_EQ(down->setResolverProgram("/" + QString(511, 'p')), -1);
    const std::vector<tagResolverParam> resolvers = engine().resolvers();
    ASSERT_EQ(resolvers.size(), 3u);
    EXPECT_EQ(resolvers[0].nMode, RESOLVER_AUTO);
    EXPECT_STREQ(resolvers[0].szExternalPath, "/opt/yt-dlp/yt-dlp");
    EXPECT_STREQ(resolvers[0].szFormat, "");
    EXPECT_STREQ(resolvers[1].szExternalPath, "");
    EXPECT_EQ(std::strlen(resolvers[2].szExternalPath), 511u);

    down.reset();
    EXPECT_EQ(engine().cleanupCount(), 1);
}

TEST_F(Queue, AtMostTwoRunAndTheThirdStartsWhenOneEnds)
{
    for (int code : {DOWNLOAD_STATE_DOWNLOAD_SUCCESS, DOWNLOAD_STATE_DOWNLOAD_FAIL,
                     DOWNLOAD_STATE_PARSE_FAIL}) {
        SCOPED_TRACE(code);
        engine().reset();
        make(2);
        EXPECT_TRUE(add(A));
        EXPECT_TRUE(add(B));
        EXPECT_FALSE(add(C));
        EXPECT_EQ(engine().requestCount(), 2);
        EXPECT_EQ(down->waitingKeys(), keys({C}));
        EXPECT_TRUE(down->HaveDownloadingTask());

        std::thread::id worker;
        const size_t before = events().size();
        engine().deliverOnThread(key(A), code, 0, nullptr, &worker);
        ASSERT_EQ(engine().requestCount(), 3);
        const fake::Request started = engine().request(2);
        EXPECT_EQ(started.taskId, key(C));
        EXPECT_EQ(started.url, C);
        EXPECT_EQ(started.mode, 1);
        EXPECT_EQ(started.width, 640);
        EXPECT_EQ(down->runningKeys(), keys({B, C}));
        EXPECT_TRUE(down->waitingKeys().isEmpty());

        // A's request is released on a pool thread, neither the callback's nor ours.
        ASSERT_TRUE(engine().waitDestroyed(requestOf(A)));
        const fake::Request released = engine().request(requestOf(A));
        EXPECT_EQ(released.destroyCount, 1);
        EXPECT_NE(released.destroyThread, worker);
        EXPECT_NE(released.destroyThread, std::this_thread::get_id());
        // The main program got the code after the bookkeeping, on the engine's thread.
        ASSERT_EQ(events().size(), before + 1);
        EXPECT_EQ(events().back().key, key(A));
        EXPECT_EQ(events().back().code, code);
        EXPECT_EQ(events().back().thread, worker);
        down.reset();
    }
}

TEST_F(Queue, SameAddressReplacesTheRecordAndRestarts)
{
    make(2);
    ASSERT_TRUE(add(A));
    ASSERT_TRUE(add(B));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_TITLE, 0, "Old title");
    EXPECT_EQ(down->getXMLInfo(QString::fromStdString(key(A)))->strTitle, "Old title");

    engine().deliverOnThread(key(A), DOWNLOAD_STATE_THUMBNAIL_SUCCESS, 0, "/data/A.jpg");
    CXMLInfo* first = down->getXMLInfo(QString::fromStdString(key(A)));
    first->strImageURL = "http://img/a.jpg";

    EXPECT_TRUE(add(A, -1));
    EXPECT_EQ(down->count(), 2);
    const CXMLInfo* record = down->getXMLInfo(QString::fromStdString(key(A)));
    // A resumed run reports no title: the page facts of the replaced record carry over.
    EXPECT_EQ(record->strTitle, "Old title");
    EXPECT_EQ(record->strBaseName, "Old title");
    EXPECT_EQ(record->strImageURL, "http://img/a.jpg");
    EXPECT_EQ(record->strImagePath, "/data/A.jpg");
    EXPECT_EQ(record->nDownLoadNow, -1);
    EXPECT_EQ(down->item(1), record);  // the new record is appended
    // The new request is made once the replaced one is destroyed.
    ASSERT_TRUE(engine().waitRequests(3));
    EXPECT_TRUE(engine().request(0).destroyCount == 1);
    EXPECT_EQ(engine().request(2).mode, -1);
    EXPECT_EQ(engine().request(2).destroyCount, 0);
    EXPECT_EQ(down->runningKeys(), keys({B, A}));
}

TEST_F(Queue, LateFinalOfAReplacedRequestKeepsTheNewRequestsSlot)
{
    // The engine names a report only by its key: the replaced request, still being destroyed,
    // sends its last code after the address was added again.
    make(1);
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(add(B));
    HeldDestroy held(0);
    const std::vector<int> before = codes(key(A));
    EXPECT_TRUE(add(A));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_PROGRESS, 50);
    EXPECT_EQ(down->runningKeys(), keys({A}));
    EXPECT_EQ(down->waitingKeys(), keys({B}));
    EXPECT_EQ(codes(key(A)), before);  // neither code reached the main program
    EXPECT_EQ(engine().requestCount(), 1);

    held.letGo();
    ASSERT_TRUE(engine().waitRequests(2));
    EXPECT_EQ(engine().request(1).taskId, key(A));
    EXPECT_EQ(engine().request(1).width, 640);
    // The new request's own final frees its slot for B.
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_EQ(codes(key(A)).back(), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_EQ(down->runningKeys(), keys({B}));
    EXPECT_TRUE(engine().waitDestroyed(1));
}

TEST_F(Queue, AStartWaitingForTheReleasedRequestCanBeStopped)
{
    make(1);
    ASSERT_TRUE(add(A));
    HeldDestroy held(0);
    EXPECT_TRUE(add(A));
    down->Stop(QString::fromStdString(key(A)), false);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    ASSERT_TRUE(add(B));  // the free slot is B's at once
    held.letGo();
    down.reset();                           // waits for the released request
    ASSERT_EQ(engine().requestCount(), 2);  // A was never started again
    EXPECT_EQ(engine().request(1).taskId, key(B));
}

TEST_F(Queue, WhichCodesFreeASlot)
{
    struct Row {
        const char* name;
        int mode;
        int code;
        bool frees;
    };
    const Row rows[] = {
        {"info-only, thumbnail", -1, DOWNLOAD_STATE_THUMBNAIL_SUCCESS, true},
        {"info-only, no thumbnail", -1, DOWNLOAD_STATE_THUMBNAIL_FAIL, true},
        {"video, thumbnail", 1, DOWNLOAD_STATE_THUMBNAIL_SUCCESS, false},
        {"video, no thumbnail", 1, DOWNLOAD_STATE_THUMBNAIL_FAIL, false},
        {"video, success", 1, DOWNLOAD_STATE_DOWNLOAD_SUCCESS, true},
        {"video, failure", 1, DOWNLOAD_STATE_DOWNLOAD_FAIL, true},
        {"video, nothing produced", 1, DOWNLOAD_STATE_NONE, true},
        {"info-only, nothing produced", -1, DOWNLOAD_STATE_NONE, true},
        {"video, title", 1, DOWNLOAD_STATE_TITLE, false},
        {"video, progress", 1, DOWNLOAD_STATE_PROGRESS, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        engine().reset();
        make(1);  // one slot: the waiting task starts only if A's code freed it
        ASSERT_TRUE(add(A, r.mode));
        ASSERT_FALSE(add(B));
        engine().deliverOnThread(key(A), r.code, r.code == DOWNLOAD_STATE_PROGRESS ? 50 : 0,
                                 r.code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS ? "/t.jpg" : nullptr);
        EXPECT_EQ(down->runningKeys(), r.frees ? keys({B}) : keys({A}));
        EXPECT_EQ(engine().requestCount(), r.frees ? 2 : 1);
        down.reset();
    }
}

TEST_F(Queue, UnsupportedAddressesNeverStallTheQueue)
{
    // Code -1 (unknown site, nothing produced) is final: it frees the slot like code 7.
    make(1);
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(add(B));
    ASSERT_FALSE(add(C));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_NONE);
    EXPECT_EQ(down->runningKeys(), keys({B}));
    engine().deliverOnThread(key(B), DOWNLOAD_STATE_NONE);
    EXPECT_EQ(down->runningKeys(), keys({C}));
    EXPECT_TRUE(down->waitingKeys().isEmpty());
    EXPECT_TRUE(engine().waitDestroyed(0));
    EXPECT_TRUE(engine().waitDestroyed(1));

    // Stop and remove still free a slot; remove starts nothing.
    down->Stop(QString::fromStdString(key(C)), false);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(add(D));
    EXPECT_GE(down->remove(QString::fromStdString(key(A)), false), 0);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    EXPECT_EQ(down->waitingKeys(), keys({D}));
}

TEST_F(Queue, AnAddressAddedAgainWaitsOnce)
{
    make(1);
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(add(B));
    ASSERT_FALSE(add(B));
    ASSERT_FALSE(down->ReDownLoad(B, QString::fromStdString(key(B))));
    EXPECT_EQ(down->waitingKeys(), keys({B}));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    engine().deliverOnThread(key(B), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_EQ(engine().requestCount(), 2);  // B was fetched once
    EXPECT_TRUE(down->waitingKeys().isEmpty());
}

TEST_F(Queue, StopAllNeverDropsAWaitingTask)
{
    // The stop-all flag refuses the next start; a waiting task that meets it stays first in
    // line and starts at the following slot event.
    make(2);
    ASSERT_TRUE(add(A));
    ASSERT_TRUE(add(B));
    ASSERT_FALSE(add(C));
    ASSERT_FALSE(add(D));
    down->StopAll(QString::fromStdString(key(A)), true);
    EXPECT_EQ(down->waitingKeys(), keys({C, D}));
    engine().deliverOnThread(key(B), DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    EXPECT_EQ(down->waitingKeys(), keys({C, D}));
    EXPECT_EQ(engine().requestCount(), 2);

    ASSERT_TRUE(add(A));  // the flag was used up: starts work again
    EXPECT_EQ(down->runningKeys(), keys({A}));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_EQ(down->runningKeys(), keys({C}));  // one start per slot event
    EXPECT_EQ(down->waitingKeys(), keys({D}));
    EXPECT_TRUE(engine().waitDestroyed(0));
}

TEST_F(Queue, StopAllRefusesTheNextStartOnce)
{
    make(2);
    ASSERT_TRUE(add(A));
    ASSERT_TRUE(add(B));
    ASSERT_FALSE(add(C));
    down->StopAll(QString::fromStdString(key(A)), true);
    // Destroyed before StopAll returned, on this thread; nothing started for the free slot.
    EXPECT_EQ(engine().request(0).destroyCount, 1);
    EXPECT_EQ(engine().request(0).destroyThread, std::this_thread::get_id());
    EXPECT_EQ(down->runningKeys(), keys({B}));
    EXPECT_EQ(down->waitingKeys(), keys({C}));

    EXPECT_FALSE(add(D));  // refused: not started, not queued
    EXPECT_EQ(engine().requestCount(), 2);
    EXPECT_EQ(down->waitingKeys(), keys({C}));
    EXPECT_NE(down->getXMLInfo(QString::fromStdString(key(D))), nullptr);
    EXPECT_TRUE(add(D));  // the one after works
    EXPECT_EQ(down->runningKeys(), keys({B, D}));

    // StopAll without the flag and Stop both take the key out of the queue.
    down->StopAll(QString::fromStdString(key(C)), false);
    EXPECT_TRUE(down->waitingKeys().isEmpty());
    ASSERT_TRUE(engine().waitDestroyed(0));
}

TEST_F(Queue, StopAllDestroysOutsideTheLock)
{
    // Destroying joins the request's threads; one of them may be waiting for CDown's lock
    // inside a callback. The fake destroy delivers such a callback and waits for it.
    make(2);
    ASSERT_TRUE(add(A));
    engine().setOnDestroy(
        [](void*) { engine().deliverOnThread(key(A), DOWNLOAD_STATE_PROGRESS, 42); });
    down->StopAll(QString::fromStdString(key(A)), true);
    EXPECT_EQ(engine().request(0).destroyCount, 1);
    // The stopped request's report came through, and was dropped: it belongs to no task.
    EXPECT_TRUE(codes(key(A)).empty());
    engine().setOnDestroy(nullptr);
    EXPECT_TRUE(add(B) == false);  // the flag refuses the next start once
}

TEST_F(Queue, SynchronousRefusalReentersOnTheSameThread)
{
    make(1);
    // Refused on the caller's thread inside DoDownVideo: code 7 relayed before the call
    // returns, the slot freed again.
    EXPECT_FALSE(add(SHORT));
    ASSERT_EQ(codes(key(SHORT)), std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_FAIL});
    EXPECT_EQ(events().back().thread, std::this_thread::get_id());
    EXPECT_TRUE(down->runningKeys().isEmpty());

    // A worker's code 4 starts the refused task, whose refusal (on the worker, inside the
    // start) starts the next one.
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(down->ReDownLoad(SHORT, QString::fromStdString(key(SHORT))));
    ASSERT_FALSE(add(C));
    std::thread::id worker;
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0, "/v.flv", &worker);
    EXPECT_EQ(down->runningKeys(), keys({C}));
    EXPECT_TRUE(down->waitingKeys().isEmpty());
    const std::vector<Event> all = events();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].key, key(SHORT));  // relayed inside A's callback, before A's own code
    EXPECT_EQ(all[1].thread, worker);
    EXPECT_EQ(all[2].key, key(A));
}

TEST_F(Queue, AddressTooLongForTheEngineIsRefusedNotCut)
{
    make(2);
    // "é" is two bytes in the 8-bit form: 1022 + 2 = 1024 bytes do not fit with the NUL.
    const QString base = QString("http://www.youtube.com/watch?v=").leftJustified(1022, 'x');
    EXPECT_FALSE(down->DoDownVideo(base + QChar(0xe9), dir.path(), nullptr, 1, true));
    EXPECT_EQ(engine().requestCount(), 0);
    EXPECT_EQ(codes(key((base + QChar(0xe9)).toUtf8().constData())),
              std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_FAIL});
    EXPECT_TRUE(down->runningKeys().isEmpty());

    EXPECT_TRUE(down->DoDownVideo(base + "y", dir.path(), nullptr, 1, true));
    ASSERT_EQ(engine().requestCount(), 1);
    EXPECT_EQ(engine().request(0).url.size(), 1023u);
    EXPECT_EQ(engine().request(0).width, 0);  // no profile
}

TEST_F(Queue, DataPathTooLongKeepsTheEngineOff)
{
    tagDownInfo info;
    info.pfnStateCallback = nullptr;
    info.strDataPath = QString(600, 'd');
    info.nMaxDownload = 2;
    CDown local(&info, nullptr);
    EXPECT_EQ(engine().initCount(), 0);
    EXPECT_FALSE(local.DoDownVideo(A, dir.path(), nullptr, 1, true));
    EXPECT_EQ(engine().requestCount(), 0);
    EXPECT_TRUE(local.runningKeys().isEmpty());
}

TEST_F(Queue, ThreadLimitChanges)
{
    make(2);
    ASSERT_TRUE(add(A));
    ASSERT_TRUE(add(B));
    ASSERT_FALSE(add(C));
    ASSERT_FALSE(add(D));
    EXPECT_EQ(down->setDownThreadNum(1), 1);
    EXPECT_EQ(down->runningKeys(), keys({A, B}));  // lowering stops nothing
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(down->runningKeys(), keys({B}));  // still one too many to start
    down->setDownThreadNum(3);
    EXPECT_EQ(down->runningKeys(), keys({B}));  // raising starts nothing by itself
    engine().deliverOnThread(key(B), DOWNLOAD_STATE_PROGRESS, 10);
    EXPECT_EQ(down->runningKeys(), keys({B}));
    engine().deliverOnThread(key(B), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_EQ(down->runningKeys(), keys({C}));  // one start per event when it succeeds
    EXPECT_EQ(down->waitingKeys(), keys({D}));
}

TEST_F(Queue, RemovedWaitingKeyIsDroppedAtTheHead)
{
    make(1);
    ASSERT_TRUE(add(A));
    ASSERT_FALSE(add(B));
    ASSERT_FALSE(add(C));
    down->remove(QString::fromStdString(key(B)), false);
    EXPECT_EQ(down->waitingKeys(), keys({B, C}));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    EXPECT_EQ(down->waitingKeys(), keys({C}));
}

TEST_F(Queue, ReDownLoadUsesModeOneAndTheRecordsProfile)
{
    make(1);
    ASSERT_TRUE(add(A, -1));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_THUMBNAIL_FAIL);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    EXPECT_TRUE(down->ReDownLoad(A, QString::fromStdString(key(A))));
    // Each new request of the key is made once the ended one is destroyed.
    ASSERT_TRUE(engine().waitRequests(2));
    EXPECT_EQ(engine().request(1).mode, 1);
    EXPECT_EQ(engine().request(1).width, 640);
    // A second start of a running key waits; from the queue it uses the record's mode.
    EXPECT_FALSE(down->ReDownLoad(A, QString::fromStdString(key(A))));
    EXPECT_EQ(down->waitingKeys(), keys({A}));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    ASSERT_TRUE(engine().waitRequests(3));
    EXPECT_EQ(engine().request(2).mode, -1);
}

TEST_F(Queue, RecordBookkeepingPerCode)
{
    const QString history = dir.filePath("history.xml");
    make(2, history);
    ASSERT_TRUE(add(A, 1, true));
    const QString k = QString::fromStdString(key(A));
    const CXMLInfo* r = down->getXMLInfo(k);
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_TITLE, 0, "Tom & Jerry: Part 1/2?");
    EXPECT_EQ(r->strTitle, "Tom & Jerry: Part 1/2?");
    EXPECT_EQ(r->strBaseName, "Tom  Jerry Part 12");
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_TITLE, 0, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(r->strTitle, QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
    EXPECT_EQ(r->strBaseName, k);  // nothing usable left: the key
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_THUMBNAIL_SUCCESS, 0, "/data/t.jpg");
    EXPECT_EQ(r->strImagePath, "/data/t.jpg");
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_FILE_SIZE, 1234.9);
    EXPECT_EQ(r->llFileSize, 1234);
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_FILE_SIZE, 3e9);
    EXPECT_EQ(r->llFileSize, 3000000000LL);
    const QString video = dir.filePath(k + ".flv");
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_START, 0, video.toUtf8().constData());
    EXPECT_EQ(r->strFileName, video);
    EXPECT_EQ(r->strSaveAsFileName, video);
    // Title, thumbnail and size were saved as they arrived: a crash keeps them.
    EXPECT_TRUE(down->FlushHistory());
    EXPECT_TRUE(QFile::exists(history));

    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("flv bytes");
    file.close();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                             video.toUtf8().constData());
    EXPECT_GE(r->dtDownLoadFinishTime, before);
    EXPECT_EQ(r->strVideoExt, "flv");
    // The original-format copy lands in the output folder under the clean name.
    EXPECT_EQ(r->strSaveAsFileName, dir.filePath(k + ".flv"));
    // The end of the task asked for a save; the writer thread makes it.
    EXPECT_TRUE(down->FlushHistory());
    ASSERT_TRUE(QFile::exists(history));
    CXMLHistory saved;
    saved.LoadFromFile(history);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.item(0)->llFileSize, 3000000000LL);

    // Codes for unknown keys change nothing and are still relayed.
    engine().deliverOnThread("NOSUCHKEY", DOWNLOAD_STATE_TITLE, 0, "x");
    EXPECT_EQ(codes("NOSUCHKEY"), std::vector<int>{DOWNLOAD_STATE_TITLE});
}

TEST_F(Queue, SuccessWithoutStartCodeStillPlacesTheFile)
{
    // A resumed task with nothing left to fetch reports code 4 without a code 3 before it.
    make(1);
    QDir(dir.path()).mkdir("out");
    ASSERT_TRUE(down->DoDownVideo(A, dir.filePath("out"), nullptr, 1, true));
    const QString video = dir.filePath("v.flv");
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_TITLE, 0, "Clip");
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                             video.toUtf8().constData());
    const CXMLInfo* r = down->getXMLInfo(QString::fromStdString(key(A)));
    EXPECT_EQ(r->strFileName, video);
    EXPECT_EQ(r->strSaveAsFileName, dir.filePath("out/Clip.flv"));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/Clip.flv")));
}

TEST_F(Queue, RelayedPayloadIsTheEnginesOwn)
{
    make(1);
    ASSERT_TRUE(add(A));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_PROGRESS, 12.34);
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_SPEED, 5000);
    const std::vector<Event> all = events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].code, DOWNLOAD_STATE_PROGRESS);
    EXPECT_DOUBLE_EQ(all[0].value, 12.34);
    EXPECT_DOUBLE_EQ(all[1].value, 5000);
}

TEST_F(Queue, WithoutAnOwnerTheCallbackReturnsTheCode)
{
    tagDownInfo info;
    info.pfnStateCallback = nullptr;
    info.strDataPath = dir.path();
    info.nMaxDownload = 1;
    CDown local(&info, nullptr);
    EXPECT_EQ(engine().deliver("K", DOWNLOAD_STATE_SPEED, 5), DOWNLOAD_STATE_SPEED);
}

TEST_F(Queue, DestructorWaitsForReleasedRequests)
{
    make(1);
    ASSERT_TRUE(add(A));
    engine().deliverOnThread(key(A), DOWNLOAD_STATE_DOWNLOAD_FAIL);
    down.reset();
    EXPECT_EQ(engine().request(0).destroyCount, 1);
    EXPECT_EQ(engine().cleanupCount(), 1);
}

TEST_F(Queue, RemoveAndDeleteFiles)
{
    make(1);
    ASSERT_TRUE(add(A));
    const QString k = QString::fromStdString(key(A));
    CXMLInfo* r = down->getXMLInfo(k);
    r->strFileName = dir.filePath("v.flv");
    r->strImagePath = dir.filePath("t.jpg");
    for (const QString& f : {r->strFileName, r->strImagePath}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(down->remove(k, true), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("v.flv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("t.jpg")));
    EXPECT_EQ(down->count(), 0);
    EXPECT_TRUE(down->runningKeys().isEmpty());
    EXPECT_TRUE(engine().waitDestroyed(0));
    EXPECT_EQ(down->remove(k, true), -1);
    EXPECT_FALSE(down->DeleteVideoFile(k));

    // The image missing makes the result false even though the video went.
    ASSERT_TRUE(add(B));
    CXMLInfo* b = down->getXMLInfo(QString::fromStdString(key(B)));
    b->strFileName = dir.filePath("b.flv");
    b->strImagePath = dir.filePath("missing.jpg");
    QFile file(b->strFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(down->DeleteVideoFile(QString::fromStdString(key(B))));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.flv")));
}

TEST_F(Queue, Accessors)
{
    make(1);
    EXPECT_EQ(down->getDownLoadNow("NOKEY"), 1);
    EXPECT_FALSE(down->setVideoSize("NOKEY", 5));
    EXPECT_TRUE(down->getSaveAsFileName("NOKEY").isEmpty());
    EXPECT_FALSE(down->DoDownVideo(A, "", nullptr, 1, false));  // no output folder
    EXPECT_EQ(down->count(), 0);

    Profile_Desc p;
    p.fileTypeExt = "mp4";
    ASSERT_TRUE(down->DoDownVideo(A, "C:\\out", &p, 1, false));
    const QString k = QString::fromStdString(key(A));
    CXMLInfo* r = down->getXMLInfo(k);
    r->strVideoExt = "flv";
    r->llDuration = 0x100000005LL;

    EXPECT_EQ(down->getSaveAsExt(r), "mp4");
    EXPECT_EQ(down->getProFileExt(r), "mp4");
    EXPECT_EQ(down->getDuration(r), 5);
    EXPECT_EQ(down->setState(r, 4), 4);
    EXPECT_EQ(down->getState(r), 4);
    down->setProgress(k, 5000);
    EXPECT_EQ(down->getProgress(r), 5000);
    EXPECT_TRUE(down->setVideoSize(k, 3000000000LL));
    EXPECT_EQ(down->getVideoSize(r), 3000000000LL);
    r->nIsOrgVideo = 1;  // original format wanted
    EXPECT_EQ(down->getProFileExt(r), "flv");
    EXPECT_TRUE(down->getOrgFormat(r));

    Profile_Desc other;
    other.fileTypeExt = "webm";
    down->SaveProfile(k, &other);
    Profile_Desc out;
    down->getProfileDesc(r, &out);
    EXPECT_EQ(out.fileTypeExt, "webm");
    r->strSaveAsExt = "avi";
    EXPECT_EQ(down->getSaveAsExt(r), "avi");
}

TEST_F(Queue, ConvertInfoRules)
{
    make(1);
    tagConvertInfo none;
    EXPECT_FALSE(down->getConvertInfo("NOKEY", &none));

    // The profile asks for mp4 at 640x360 into C:\out.
    Profile_Desc p;
    p.fileTypeExt = "mp4";
    p.vSize_Width = 640;
    p.vSize_Height = 360;
    ASSERT_TRUE(down->DoDownVideo(A, "C:\\out", &p, 1, false));
    const QString k = QString::fromStdString(key(A));
    struct Row {
        const char* name;
        const char* videoExt;
        int width, height;
        int isOrgVideo;
        const char* baseName;
        int convert;
        QString dst;  // when converted
    };
    const Row rows[] = {
        {"other format", "flv", 640, 360, 0, "Clip", 1, "C:/out/Clip.mp4"},
        {"same format and size", "mp4", 640, 360, 0, "Clip", 0, ""},
        {"same format, other width", "mp4", 320, 360, 0, "Clip", 1, "C:/out/Clip.mp4"},
        {"same format, other height", "mp4", 640, 240, 0, "Clip", 1, "C:/out/Clip.mp4"},
        {"original format wanted", "flv", 640, 360, 1, "Clip", 0, ""},
        {"no title yet: the key names the output", "flv", 640, 360, 0, "", 1,
         "C:/out/" + k + ".mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CXMLInfo* r = down->getXMLInfo(k);
        r->strFileName = "D:\\data\\v.flv";
        r->strVideoExt = row.videoExt;
        r->nVideoWidth = row.width;
        r->nVideoHeight = row.height;
        r->nIsOrgVideo = row.isOrgVideo;
        r->strBaseName = row.baseName;
        tagConvertInfo ci;
        ci.bConvert = 7;
        ASSERT_TRUE(down->getConvertInfo(k, &ci));
        EXPECT_EQ(ci.bConvert, row.convert);
        if (row.convert) {
            EXPECT_EQ(ci.strSrcFile, "D:/data/v.flv");
            EXPECT_EQ(ci.strDstFile, row.dst);
            EXPECT_EQ(ci.desc.fileTypeExt, "mp4");
            EXPECT_EQ(ci.desc.vSize_Width, 640);
        } else {
            EXPECT_TRUE(ci.strDstFile.isEmpty());
        }
    }
}

}  // namespace

namespace {

TEST_F(DownFixture, AutoSaveTellsAFailedSave)
{
    make(1, dir.filePath("missing/history.xml"));
    EXPECT_FALSE(down->AutoSaveXmlFile());
    make(1, dir.filePath("history.xml"));
    EXPECT_TRUE(down->AutoSaveXmlFile());
    make(1);
    EXPECT_FALSE(down->AutoSaveXmlFile());  // no history file
}

}  // namespace
