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

#include "downproxy.h"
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
#include "platform/config.h"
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
        QTest::addColumn<int>("atOnce");  // segments in flight: progress is seen before the end
        QTest::newRow("hls") << static_cast<int>(testmedia::StreamKind::HlsTs) << "hls" << 1;
        QTest::newRow("dash, separate video and audio")
            << static_cast<int>(testmedia::StreamKind::DashTimeline) << "dash" << 2;
    }
    void streamAddressEndsAsOneFileLikeItsSource()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, atOnce);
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
        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->down()->Stop(QString(), false);  // an earlier window's close stopped everything
        // The address is the manifest itself: with no yt-dlp program, the built-in reader
        // takes it.
        g_Config->setExternalResolver(home.path() + "/no-yt-dlp-here");
        QVERIFY(SetDownResolver(win->down(), *g_Config));
        QCOMPARE(win->down()->setStreamSegments(atOnce), 1);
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
        DownloadSetStreamSegments(Config::kDefaultStreamSegments);
    }

    void pageAddressIsResolvedAndDownloaded_data()
    {
        QTest::addColumn<QString>("page");      // fixture page, "" for a direct media address
        QTest::addColumn<QString>("url");       // the address the user adds
        QTest::addColumn<QString>("mediaKey");  // the stream the plan must choose
        QTest::addColumn<QString>("program");   // the yt-dlp program's script, "" for none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");  // CDown::getPlanSource
        QTest::newRow("og:video") << "og-video.html"
                                  << "http://pages.test/watch/harbour"
                                  << "/media/harbour.mp4"
                                  << ""
                                  << "Harbour at dawn"
                                  << "page";
        QTest::newRow("video source") << "video-source.html"
                                      << "http://pages.test/garden"
                                      << "/media/garden.webm"
                                      << ""
                                      << "Garden & pond"
                                      << "page";
        QTest::newRow("JSON-LD") << "json-ld.html"
                                 << "http://pages.test/pass"
                                 << "/media/pass.mp4"
                                 << ""
                                 << "Mountain pass"
                                 << "page";
        QTest::newRow("direct mp4") << ""
                                    << "http://pages.test/media/direct.mp4"
                                    << "/media/direct.mp4"
                                    << ""
                                    << "direct"
                                    << "page";
        // The options' program reaches the engine: a stand-in answers as yt-dlp does.
        QTest::newRow("the configured yt-dlp program")
            << ""
            << "http://pages.test/watch/standin"
            << "/media/standin.mp4"
            << "cat <<'EOF'\n{\"title\": \"Stand-in\", \"formats\": [{\"format_id\": \"0\", "
               "\"url\": \"http://pages.test/media/standin.mp4\", \"protocol\": \"http\", "
               "\"ext\": \"mp4\", \"vcodec\": \"h264\", \"acodec\": \"aac\"}]}\nEOF"
            << "Stand-in"
            << "yt-dlp";
    }

    // A page outside the site table, added as the user adds it: resolved by the engine (the
    // built-in page reader, yt-dlp being configured as a program that is not there, or the
    // configured program), fetched through the fixture server, and copied whole.
    void pageAddressIsResolvedAndDownloaded()
    {
        QFETCH(QString, page);
        QFETCH(QString, url);
        QFETCH(QString, mediaKey);
        QFETCH(QString, program);
        QFETCH(QString, title);
        QFETCH(QString, source);
        testsupport::PrivateHome home;
        fixtures::FixtureServer server;
        QVERIFY(server.Start());
        server.ConfineEnvironment();
        if (!page.isEmpty()) {
            fixtures::Route route;
            route.key = url.toStdString();
            route.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
            route.Body(fixtures::ReadFile(qEnvironmentVariable("TOVARO_SOURCE_DIR").toStdString() +
                                          "/tests/fixtures/pages/" + page.toStdString()));
            QVERIFY(server.SetRoute(route));
        }
        const int64_t size = 512 * 1024 + 3;
        fixtures::Route media;
        media.key = mediaKey.toStdString();
        media.seed = 31;
        media.size = size;
        media.headers.push_back(
            {"Content-Type", mediaKey.endsWith(".webm") ? "video/webm" : "video/mp4"});
        QVERIFY(server.SetRoute(media));

        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->down()->Stop(QString(), false);  // an earlier window's close stopped everything
        QString resolver = home.path() + "/no-yt-dlp-here";
        if (!program.isEmpty()) {
            resolver = home.path() + "/yt-dlp-stand-in";
            QFile script(resolver);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n" + program.toUtf8() + "\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        g_Config->setExternalResolver(resolver);
        QVERIFY(SetDownResolver(win->down(), *g_Config));
        win->show();

        const QString out = home.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        const QString key = CDown::GetURLToMD5(url);
        win->DownloadVideoFile({url}, Profile_Desc(), out, "Original format", 1, true);
        QVERIFY(win->getTreeItem(key));
        QTRY_VERIFY_WITH_TIMEOUT(!win->getTreeItem(key), 60000);
        CXMLInfo* record = win->down()->getXMLInfo(key);
        QVERIFY(record);
        QCOMPARE(win->down()->getState(record), 9);
        QCOMPARE(win->down()->getTitle(record), title);
        QCOMPARE(win->down()->getPlanSource(record), source);
        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile copy(out + "/" + files[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == QByteArray::fromStdString(server.GeneratedBody(31, size)));
        for (const fixtures::LogEntry& entry : server.Log()) QVERIFY(entry.proxied);

        g_Config->setCheckShow(0);
        win->close();
        win.reset();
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
