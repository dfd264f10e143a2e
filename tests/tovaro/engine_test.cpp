// The main window over the real task manager and engine: a page address added through
// DownloadVideoFile is parsed, downloaded and copied, all through the loopback fixture server,
// which the program picks up as the system proxy from the environment at start. Stream
// addresses (HLS, DASH with separate video and audio) end as one file like their source.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>

#include "downwidget.h"
#include "fetchcore/download_inf.h"
#include "fixtureserver.h"
#include "formats/profilelist.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "mainwindow.h"
#include "mediaclips.h"
#include "platform/appinfo.h"
#include "preview/playwidget.h"
#include "streamclips.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "wtreeitem.h"

namespace {

constexpr int64_t kVideoSize = 3 * 1024 * 1024 + 12345;

// The page of video v1: the information service's answer and the thumbnail.
bool servePage(fixtures::FixtureServer& server)
{
    fixtures::Route thumb;
    thumb.key = "http://i.example/vi/v1/default.jpg";
    thumb.Body("jpeg v1");
    fixtures::Route info;
    info.key = "http://www.youtube.com/get_video_info?video_id=v1";
    info.Body(fixtures::VideoInfoAnswer("v1"));
    return server.SetRoute(thumb) && server.SetRoute(info);
}

}  // namespace

class EngineTest : public QObject {
    Q_OBJECT

private slots:
    // A manifest's address: the stream engine fetches the segments (slowed, so the row is seen
    // on the way), the task manager merges the parts, and the copy is one MP4 with the
    // source's streams, duration and frames.
    void streamAddressEndsAsOneFileLikeItsSource_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("hls") << static_cast<int>(testmedia::StreamKind::HlsTs) << "hls";
        QTest::newRow("dash, separate video and audio")
            << static_cast<int>(testmedia::StreamKind::DashTimeline) << "dash";
    }
    void streamAddressEndsAsOneFileLikeItsSource()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        testsupport::PrivateHome home;
        const std::string media = (home.path() + "/media").toStdString();
        QVERIFY(QDir().mkpath(QString::fromStdString(media)));
        const std::string manifest =
            testmedia::MakeStream(media, static_cast<testmedia::StreamKind>(kind), 4);
        QVERIFY(!manifest.empty());
        fixtures::FixtureServer server;
        QVERIFY(server.Start());
        server.ConfineEnvironment();
        testmedia::ServeFolder(server, media, "s");
        for (const std::string& file : testmedia::ListFolder(media)) {
            if (file.find("seg") != 0 && file.find("chunk") != 0) continue;
            fixtures::Route slow;
            slow.key = "/s/" + file;
            slow.bodyFile = media + "/" + file;
            slow.rate = 40000;
            QVERIFY(server.SetRoute(slow));
        }
        // The address is the manifest itself: the built-in reader takes it.
        tagResolverParam resolver{};
        resolver.nMode = RESOLVER_BUILTIN;
        QCOMPARE(DownloadSetResolverParam(&resolver), 1);

        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->down()->Stop(QString(), false);  // an earlier window's close stopped everything
        // Two segments at a time, so progress is seen well before the end.
        win->down()->setStreamSegments(2);
        win->show();
        QSignalSpy progress(win.get(), &COlvexYoutubeConverter::sglUpdateDownloadUI);
        const QString out = home.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        const QString page = "http://media.fixture.test/s/" + QString::fromStdString(manifest);
        const QString key = CDown::GetURLToMD5(page);
        win->DownloadVideoFile({page}, Profile_Desc(), out, "Original format", 1, true);
        QVERIFY(win->getTreeItem(key));
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 1, 60000);
        // Still on its way (the segments are slow): the row as it downloads.
        CWTreeItem* row = win->getTreeItem(key);
        QVERIFY(row);
        testsupport::Shot(win->taskWidget()->rowWidget(row), "stream-row-" + name + "-downloading");
        QTRY_VERIFY_WITH_TIMEOUT(!win->getTreeItem(key), 120000);
        CXMLInfo* record = win->down()->getXMLInfo(key);
        QVERIFY(record);
        QCOMPARE(win->down()->getState(record), 9);
        QVERIFY(win->libraryHasKey(key));
        testsupport::Shot(win->libraryWidget(), "stream-row-" + name + "-done");

        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const std::string file = (out + "/" + files[0]).toStdString();
        const std::string source = media + "/source.mp4";
        const testmedia::Probe probe = testmedia::ProbeFile(file);
        const testmedia::Probe original = testmedia::ProbeFile(source);
        QVERIFY(probe.ok);
        QVERIFY(probe.formatName.find("mp4") != std::string::npos);
        QVERIFY(probe.first("video"));
        QVERIFY(probe.first("audio"));
        QCOMPARE(probe.first("video")->codec, original.first("video")->codec);
        QCOMPARE(probe.first("audio")->codec, original.first("audio")->codec);
        QVERIFY(std::abs(probe.duration - original.duration) <= 0.1);
        QCOMPARE(testmedia::CountFrames(file, "video"), testmedia::CountFrames(source, "video"));
        // No part file is left in the engine's folder.
        QCOMPARE(QDir(g_Config->GetSourceFile()).entryList({"*.part"}, QDir::Files).size(), 0);

        g_Config->setCheckShow(0);
        win->close();
        win.reset();
        tagResolverParam automatic{};
        DownloadSetResolverParam(&automatic);
        DownloadSetStreamSegments(Config::kDefaultStreamSegments);
    }

    void addedAddressIsDownloadedAndCopied()
    {
        testsupport::PrivateHome home;
        fixtures::FixtureServer server;
        QVERIFY(server.Start());
        server.ConfineEnvironment();
        QVERIFY(servePage(server));
        fixtures::Route video;
        video.key = "http://media.example/videoplayback";
        video.seed = 7;
        video.size = kVideoSize;
        video.rate = 4 * 1024 * 1024;  // about a second, so progress is reported on the way
        QVERIFY(server.SetRoute(video));

        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->show();
        QSignalSpy started(win.get(), &COlvexYoutubeConverter::sglUpdateItemStart);
        QSignalSpy sizes(win.get(), &COlvexYoutubeConverter::sglUpdateVideoSize);
        QSignalSpy progress(win.get(), &COlvexYoutubeConverter::sglUpdateDownloadUI);

        const QString out = home.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        const QString page = "http://www.youtube.com/watch?v=v1";
        win->DownloadVideoFile({page}, Profile_Desc(), out, "Original format", 1, true);
        CWTreeItem* row = win->getTreeItem(CDown::GetURLToMD5(page));
        QVERIFY(row);
        QCOMPARE(win->taskWidget()->indexOf(row), 0);
        const QString key = CDown::GetURLToMD5(page);
        // Finished, the task leaves the task list for the library.
        QTRY_VERIFY_WITH_TIMEOUT(!win->getTreeItem(key), 60000);
        CXMLInfo* record = win->down()->getXMLInfo(key);
        QVERIFY(record);
        QCOMPARE(win->down()->getState(record), 9);
        QCOMPARE(win->down()->getTitle(record), QString("Clip v1"));
        QCOMPARE(win->down()->getVideoSize(record), kVideoSize);
        QVERIFY(started.size() >= 1);
        QVERIFY(sizes.size() >= 1);
        QVERIFY(progress.size() >= 2);

        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].startsWith("Clip v1."));
        QFile copy(out + "/" + files[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == QByteArray::fromStdString(server.GeneratedBody(7, kVideoSize)));

        // Every engine request went through the proxy the program took from the environment.
        for (const fixtures::LogEntry& entry : server.Log()) QVERIFY(entry.proxied);

        g_Config->setCheckShow(0);
        win->close();
        win.reset();
    }

    // A download with a conversion profile: the real engine fetches a real clip through the
    // fixture server, the real converter converts it into the task's folder, and the task
    // leaves the task list for the library.
    void addedAddressIsDownloadedAndConverted()
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        testsupport::PrivateHome home;
        const QString clip = home.path() + "/clip.mkv";
        testmedia::ClipSpec spec;
        spec.seconds = 3;
        spec.width = 320;
        spec.height = 240;
        QVERIFY(testmedia::MakeClip(clip.toStdString(), spec));
        fixtures::FixtureServer server;
        QVERIFY(server.Start());
        server.ConfineEnvironment();
        QVERIFY(servePage(server));
        fixtures::Route video;
        video.key = "http://media.example/videoplayback";
        video.bodyFile = clip.toStdString();
        QVERIFY(server.SetRoute(video));

        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->down()->Stop(QString(), false);  // an earlier window's close stopped everything
        win->show();
        CProfileList profiles;
        QVERIFY(profiles.Load(CProfileList::DefaultPath()));
        Profile_Desc mp4 = profiles.find("mp4")->desc;
        mp4.vSize_Width = 160;
        mp4.vSize_Height = 120;
        const QString out = home.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        const QString page = "http://www.youtube.com/watch?v=v1";
        const QString key = CDown::GetURLToMD5(page);
        win->DownloadVideoFile({page}, mp4, out, "mp4", 1, false);
        QVERIFY(win->getTreeItem(key));
        QTRY_VERIFY_WITH_TIMEOUT(!win->getTreeItem(key), 120000);

        const QString product = out + "/Clip v1.mp4";
        const testmedia::Probe probe = testmedia::ProbeFile(product.toStdString());
        QVERIFY(probe.ok && probe.first("video"));
        QCOMPARE(probe.first("video")->width, 160);
        CXMLInfo* record = win->down()->getXMLInfo(key);
        QVERIFY(record);
        QCOMPARE(win->down()->getState(record), 9);
        QCOMPARE(win->down()->getSaveAsFileName(record), product);
        QCOMPARE(record->nVideoWidth, 320);
        QCOMPARE(record->nVideoHeight, 240);
        // The download itself is kept.
        QCOMPARE(QFileInfo(win->down()->getFileName(record)).size(), QFileInfo(clip).size());

        // The converted item is in the library, selected, and plays in the preview.
        QVERIFY(win->libraryHasKey(key));
        QCOMPARE(win->libraryWidget()->currentRow(), win->libraryWidget()->rowOfKey(key));
        win->librayItemPlay2();
        QVERIFY(win->previewWindow());
        QTRY_VERIFY(win->previewWindow()->isVisible());
        QCOMPARE(win->previewKey(), key);
        QTRY_COMPARE(win->previewWindow()->getState(), STATE_PLAY);

        g_Config->setCheckShow(0);
        win->close();
        win.reset();
    }
};

QTEST_MAIN(EngineTest)
#include "engine_test.moc"
