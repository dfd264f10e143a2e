// CDown over the real engine: pages, thumbnails and videos come from the loopback fixture
// server, which is the engine's proxy and the environment's.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fixtureserver.h"
#include "jobs/down.h"

namespace {

QString page(int n)
{
    return QString("http://www.youtube.com/watch?v=v%1").arg(n);
}

std::string key(int n)
{
    return CDown::GetURLToMD5(page(n)).toStdString();
}

bool isFinal(int code)
{
    return code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS || code == DOWNLOAD_STATE_DOWNLOAD_FAIL ||
           code == DOWNLOAD_STATE_PARSE_FAIL;
}

class QueueEngine : public ::testing::Test {
protected:
    struct Event {
        std::string key;
        int code;
    };

    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        for (int n = 1; n <= 3; ++n) {
            fixtures::Route thumb;
            thumb.key = "http://i.example/vi/v" + std::to_string(n) + "/default.jpg";
            thumb.Body("jpeg " + std::to_string(n));
            ASSERT_TRUE(server.SetRoute(thumb));
        }
        QDir(dir.path()).mkdir("data");
        QDir(dir.path()).mkdir("out");
    }

    // The information service of video vN; the first `stall` seconds are a pause. Without
    // a thumbnail the answer has no thumbnail address.
    void servePage(int n, double stall = 0, bool thumbnail = true)
    {
        fixtures::Route info;
        info.key = "http://www.youtube.com/get_video_info?video_id=v" + std::to_string(n);
        std::string body = fixtures::VideoInfoAnswer("v" + std::to_string(n));
        if (!thumbnail) {
            const size_t from = body.find("&thumbnail_url=");
            body.erase(from, body.find('&', from + 1) - from);
        }
        info.Body(body);
        if (stall > 0) {
            info.stallAfter = 1;
            info.stallSeconds = stall;
        }
        ASSERT_TRUE(server.SetRoute(info));
    }

    void serveVideo(int64_t size, int64_t rate = 0)
    {
        fixtures::Route video;
        video.key = "http://media.example/videoplayback";
        video.seed = 7;
        video.size = size;
        video.rate = rate;
        ASSERT_TRUE(server.SetRoute(video));
    }

    CDown& make(int max)
    {
        tagDownInfo info;
        info.pfnStateCallback = &QueueEngine::relay;
        info.strHistoryFile = dir.filePath("history.xml");
        info.strDataPath = dir.filePath("data");
        info.nMaxDownload = max;
        down = std::make_unique<CDown>(&info, this);
        tagProxyParam proxy{};
        proxy.nProxyType = 0;
        proxy.nPort = server.Port();
        std::snprintf(proxy.szHost, sizeof proxy.szHost, "127.0.0.1");
        EXPECT_EQ(down->setProxyInfo(&proxy), 1);
        return *down;
    }

    void TearDown() override
    {
        if (down) {
            for (const QString& k : down->runningKeys()) down->StopAll(k, false);
        }
        down.reset();
    }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    // Waits (bounded) until `count` tasks have sent a final code.
    bool waitFinals(size_t count, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            size_t finals = 0;
            for (const Event& e : m_events) finals += isFinal(e.code);
            return finals >= count;
        });
    }

    bool waitFor(const std::string& k, int code,
                 std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            for (const Event& e : m_events)
                if (e.key == k && e.code == code) return true;
            return false;
        });
    }

    QTemporaryDir dir;
    fixtures::FixtureServer server;
    std::unique_ptr<CDown> down;

private:
    static int relay(void* owner, const char* k, int code, const void*)
    {
        auto* self = static_cast<QueueEngine*>(owner);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_events.push_back({k, code});
        self->m_changed.notify_all();
        return 0;
    }

    std::mutex m_mutex;  // guards m_events
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

TEST_F(QueueEngine, TwoRunTheThirdWaitsAndAllLandInTheOutputFolder)
{
    // The first two pages answer after a pause, so both still run when the third is added.
    servePage(1, 1.0);
    servePage(2, 1.0);
    servePage(3);
    serveVideo(200000);
    make(2);
    const QString out = dir.filePath("out");
    EXPECT_TRUE(down->DoDownVideo(page(1), out, nullptr, 1, true));
    EXPECT_TRUE(down->DoDownVideo(page(2), out, nullptr, 1, true));
    EXPECT_FALSE(down->DoDownVideo(page(3), out, nullptr, 1, true));
    EXPECT_EQ(down->waitingKeys(), QStringList{QString::fromStdString(key(3))});

    ASSERT_TRUE(waitFinals(3));
    // The third waited without a request; it ran once a slot was free. (Relayed events of
    // different tasks are not ordered: the next task starts before the ended one is relayed.)
    const std::vector<Event> all = events();
    for (const Event& e : all) {
        if (isFinal(e.code)) {
            EXPECT_EQ(e.code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS) << e.key;
        }
    }
    EXPECT_FALSE(down->HaveDownloadingTask());

    const std::string video = server.GeneratedBody(7, 200000);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const CXMLInfo* r = down->getXMLInfo(QString::fromStdString(key(n)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->strTitle, QString("Clip v%1").arg(n));
        EXPECT_EQ(r->llFileSize, 200000);
        EXPECT_EQ(r->strSaveAsFileName, out + QString("/Clip v%1.").arg(n) + r->strVideoExt);
        QFile copy(r->strSaveAsFileName);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll().toStdString(), video);
        EXPECT_TRUE(QFile::exists(r->strImagePath));
    }
    // The history was saved when the tasks ended.
    EXPECT_TRUE(down->FlushHistory());
    CXMLHistory saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath("history.xml")));
    EXPECT_EQ(saved.count(), 3);
}

TEST_F(QueueEngine, InformationOnlyTasksFreeTheirSlotOnTheThumbnail)
{
    for (int n = 1; n <= 3; ++n) servePage(n);
    make(1);
    const QString out = dir.filePath("out");
    EXPECT_TRUE(down->DoDownVideo(page(1), out, nullptr, -1, true));
    EXPECT_FALSE(down->DoDownVideo(page(2), out, nullptr, -1, true));
    EXPECT_FALSE(down->DoDownVideo(page(3), out, nullptr, -1, true));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(waitFor(key(n), DOWNLOAD_STATE_THUMBNAIL_SUCCESS)) << n;
    EXPECT_TRUE(down->waitingKeys().isEmpty());
    for (int n = 1; n <= 3; ++n) {
        const CXMLInfo* r = down->getXMLInfo(QString::fromStdString(key(n)));
        EXPECT_EQ(r->strTitle, QString("Clip v%1").arg(n));
        EXPECT_TRUE(r->strFileName.isEmpty());
    }
    // No request asked for a video.
    for (const fixtures::LogEntry& e : server.Log())
        EXPECT_EQ(e.url.find("videoplayback"), std::string::npos) << e.url;
}

TEST_F(QueueEngine, SameAddressWhileRunningRestartsIt)
{
    servePage(1);
    serveVideo(2000000, 400000);
    make(2);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(down->DoDownVideo(page(1), out, nullptr, 1, true));
    ASSERT_TRUE(waitFor(key(1), DOWNLOAD_STATE_PROGRESS));
    CXMLInfo* first = down->getXMLInfo(QString::fromStdString(key(1)));
    const QString title = first->strTitle;
    const QString baseName = first->strBaseName;
    EXPECT_FALSE(title.isEmpty());

    serveVideo(2000000);
    EXPECT_TRUE(down->DoDownVideo(page(1), out, nullptr, 1, true));
    EXPECT_EQ(down->count(), 1);
    EXPECT_EQ(down->getXMLInfo(QString::fromStdString(key(1)))->strTitle, title);
    ASSERT_TRUE(waitFor(key(1), DOWNLOAD_STATE_DOWNLOAD_SUCCESS));
    // The new run resumes the stopped one from the resume database, which skips the page and
    // so the title: the replaced record's title still names the copy.
    const CXMLInfo* again = down->getXMLInfo(QString::fromStdString(key(1)));
    EXPECT_EQ(again->strTitle, title);
    EXPECT_EQ(again->strSaveAsFileName, out + "/" + baseName + ".flv");
    QFile copy(again->strSaveAsFileName);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(), server.GeneratedBody(7, 2000000));
}

TEST_F(QueueEngine, NothingProducedFreesTheSlot)
{
    servePage(1, 0, false);  // information only, and no thumbnail: final code -1
    servePage(2);
    make(1);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(down->DoDownVideo(page(1), out, nullptr, -1, true));
    ASSERT_FALSE(down->DoDownVideo(page(2), out, nullptr, -1, true));
    ASSERT_TRUE(waitFor(key(1), DOWNLOAD_STATE_NONE));
    // The waiting task starts by itself: -1 is final, like 7.
    EXPECT_TRUE(waitFor(key(2), DOWNLOAD_STATE_THUMBNAIL_SUCCESS));
    EXPECT_TRUE(down->waitingKeys().isEmpty());
}

TEST_F(QueueEngine, StopAllEndsARunningDownloadAtOnce)
{
    servePage(1);
    serveVideo(4000000, 200000);  // about 20 s at this rate: still running when stopped
    make(1);
    ASSERT_TRUE(down->DoDownVideo(page(1), dir.filePath("out"), nullptr, 1, true));
    ASSERT_TRUE(waitFor(key(1), DOWNLOAD_STATE_PROGRESS));
    down->StopAll(QString::fromStdString(key(1)), true);
    const size_t after = events().size();
    EXPECT_FALSE(down->HaveDownloadingTask());
    // The request is gone: nothing more arrives for it.
    for (const Event& e : events()) EXPECT_FALSE(isFinal(e.code));
    EXPECT_EQ(events().size(), after);
    EXPECT_FALSE(
        down->DoDownVideo(page(2), dir.filePath("out"), nullptr, 1, true));  // refused once
}

}  // namespace
