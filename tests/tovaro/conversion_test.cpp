// Conversion control over the real task manager, the fake engine and the real converter: the
// "downloaded" files are clips made at test time, handed over by delivering the engine's codes.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "downwidget.h"
#include "fakeengine/fakeengine.h"
#include "formats/profile.h"
#include "formats/profilelist.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "mainwindow.h"
#include "mediaclips.h"
#include "platform/appinfo.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "transcode/convert.h"
#include "wtreeitem.h"

namespace {

QString page(int n)
{
    return QString("http://www.youtube.com/watch?v=c%1").arg(n);
}

QString key(int n)
{
    return CDown::GetURLToMD5(page(n));
}

fake::Engine& engine()
{
    return fake::Engine::instance();
}

int requestsFor(const QString& k)
{
    int n = 0;
    for (int i = 0; i < engine().requestCount(); ++i)
        n += engine().request(i).taskId == k.toStdString();
    return n;
}

}  // namespace

class ConversionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::PrivateHome> m_home;
    std::unique_ptr<COlvexYoutubeConverter> m_win;
    QString m_saveDir;
    QString m_clip;  // 320x240, long enough that a run is still going when the test acts
    QByteArray m_clipBytes;
    Profile_Desc m_profile;  // MP4 at a quarter of the clip's picture

    void open()
    {
        m_win = std::make_unique<COlvexYoutubeConverter>();
        m_win->down()->Stop(QString(), false);
        m_win->show();
    }

    void closeWindow()
    {
        g_Config->setCheckShow(0);
        m_win->close();
        m_win.reset();
    }

    CWTreeItem* row(int n) const { return m_win->getTreeItem(key(n)); }
    QString stateText(int n) const
    {
        CWTreeItem* r = row(n);
        return r ? m_win->taskWidget()->rowWidget(r)->stateText() : QString("(gone)");
    }
    void deliver(int n, int code, double value = 0, const QByteArray& text = QByteArray())
    {
        engine().deliverOnThread(key(n).toStdString(), code, value,
                                 text.isNull() ? nullptr : text.constData());
    }

    // Adds page n with the test profile and finishes its download as file (a copy of the
    // clip); the hand-over then starts the conversion.
    void download(int n, const QString& file, const QString& folder = QString())
    {
        QFile::remove(file);
        QVERIFY(QFile::copy(m_clip, file));
        m_win->DownloadVideoFile({page(n)}, m_profile, folder.isEmpty() ? m_saveDir : folder, "mp4",
                                 1, false);
        QVERIFY(row(n));
        deliver(n, 8, 0, QString("Clip %1").arg(n).toUtf8());
        deliver(n, 3, 0, file.toUtf8());
        deliver(n, 4, 0, file.toUtf8());
    }
    QString workFile(int n) const { return g_Config->GetSourceFile() + QString("/c%1.flv").arg(n); }
    CXMLInfo* record(int n) const { return m_win->down()->getXMLInfo(key(n)); }

private slots:
    void initTestCase()
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        const std::string folder = testmedia::MakeTempFolder("conversion");
        m_clip = QString::fromStdString(folder) + "/clip.mkv";
        testmedia::ClipSpec spec;
        spec.seconds = 12;
        spec.width = 320;
        spec.height = 240;
        QVERIFY(testmedia::MakeClip(m_clip.toStdString(), spec));
        m_clipBytes = testsupport::ReadAll(m_clip);
        CProfileList list;
        QVERIFY(list.Load(CProfileList::DefaultPath()));
        QVERIFY(list.find("mp4"));
        m_profile = list.find("mp4")->desc;
        m_profile.vSize_Width = 160;
        m_profile.vSize_Height = 120;
    }

    void init()
    {
        engine().reset();
        m_home = std::make_unique<testsupport::PrivateHome>();
        m_saveDir = m_home->path() + "/out";
        QDir().mkpath(m_saveDir);
        open();
        QDir().mkpath(g_Config->GetSourceFile());
    }

    void cleanup()
    {
        if (m_win) closeWindow();
        engine().reset();
        m_home.reset();
    }

    // Four runs held paused keep the engine full: the fifth waits as "Queued", is refused
    // again on Start without a second place in the list, and starts by itself when a run
    // ends, into the output planned for it: never its source, never a file it did not write.
    void fifthConversionWaitsAndStartsWhenOneEnds()
    {
        QFile user(m_saveDir + "/Clip 2.mp4");
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("the user's own file");
        user.close();
        for (int n = 1; n <= 4; ++n) {
            download(n, workFile(n));
            QTRY_COMPARE(stateText(n), QString("Converting"));
            m_win->TaskItemPause(row(n));
            QCOMPARE(stateText(n), QString("Paused"));
        }
        // The fifth download lies in the output folder under the very name its output wants.
        const QString source5 = m_saveDir + "/Clip 5.mp4";
        download(5, source5);
        QTRY_COMPARE(row(5)->getItemState(), TS_CONVERT_WAITING);
        QCOMPARE(stateText(5), QString("Queued"));
        const QString planned = m_win->down()->getSaveAsFileName(key(5));
        QCOMPARE(planned, m_saveDir + "/Clip 5 (2).mp4");
        m_win->TaskItemStart(row(5));
        QCOMPARE(row(5)->getItemState(), TS_CONVERT_WAITING);
        QCOMPARE(m_win->waitingConversions(), QStringList{key(5)});

        for (int n = 1; n <= 4; ++n) m_win->TaskItemStart(row(n));  // resume
        QCOMPARE(stateText(1), QString("Converting"));
        QTRY_VERIFY_WITH_TIMEOUT(!row(1) || m_win->taskWidget()->progressOf(row(1)) > 3000, 60000);
        testsupport::Shot(m_win.get(), "tasklist-converting");
        QTRY_VERIFY_WITH_TIMEOUT(!row(1) && !row(2) && !row(3) && !row(4) && !row(5), 120000);
        QVERIFY(m_win->waitingConversions().isEmpty());
        QVERIFY(g_convetList.isEmpty());

        QCOMPARE(testsupport::ReadAll(source5), m_clipBytes);
        QCOMPARE(testsupport::ReadAll(m_saveDir + "/Clip 2.mp4"),
                 QByteArray("the user's own file"));
        for (const QString& out :
             {QString("Clip 1.mp4"), QString("Clip 2 (2).mp4"), QString("Clip 3.mp4"),
              QString("Clip 4.mp4"), QString("Clip 5 (2).mp4")}) {
            const testmedia::Probe probe =
                testmedia::ProbeFile((m_saveDir + "/" + out).toStdString());
            QVERIFY2(probe.ok && probe.first("video"), qPrintable(out));
            QCOMPARE(probe.first("video")->width, 160);
        }
        QCOMPARE(m_win->down()->getState(record(5)), int(TS_FINISHED));
        // The finished state is in the history file, not only in memory.
        QVERIFY(m_win->down()->FlushHistory());
        QVERIFY(testsupport::ReadAll(g_Config->GetXMLFile()).contains("<State>9</State>"));
    }

    // A run that ends without output marks its row "Convert file error" and frees its place
    // for the waiting task; Start converts the failed one again.
    void failedRunShowsErrorAndTheWaitingOneStarts()
    {
        for (int n = 1; n <= 4; ++n) {
            download(n, workFile(n));
            QTRY_COMPARE(stateText(n), QString("Converting"));
            m_win->TaskItemPause(row(n));
        }
        download(5, workFile(5));
        QTRY_COMPARE(row(5)->getItemState(), TS_CONVERT_WAITING);
        m_win->converter()->Skip(row(4)->GetWorkID());  // the run ends without output
        QTRY_COMPARE(stateText(4), QString("Convert file error"));
        QTRY_COMPARE(stateText(5), QString("Converting"));
        QCOMPARE(row(4)->GetWorkID(), -1);
        QVERIFY(!QFile::exists(m_saveDir + "/Clip 4.mp4"));

        m_win->taskWidget()->setCurrentItem(row(4));
        m_win->ShowTask2();
        QVERIFY(m_win->startButton()->isEnabled());
        // The engine is full again (three paused, the fifth running): Start waits its turn.
        m_win->TaskItemStart(row(4));
        QCOMPARE(row(4)->getItemState(), TS_CONVERT_WAITING);
        m_win->DownloadItemStartAll();
        QTRY_VERIFY_WITH_TIMEOUT(m_win->taskWidget()->count() == 0, 120000);
        QVERIFY(QFile::exists(m_saveDir + "/Clip 4.mp4"));
    }

    // A download the converter cannot read fails at once: "Convert file error" and the box
    // naming the file, not "Converting"; Start tries again the same way.
    void unreadableDownloadFailsWithItsBox()
    {
        QFile junk(workFile(1));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        m_win->DownloadVideoFile({page(1)}, m_profile, m_saveDir, "mp4", 1, false);
        testsupport::ModalAnswerer answer;
        QString text;
        answer.answer(CMessageBox::IDOK, [&text](QWidget* box) {
            text = static_cast<CMessageBox*>(box)->textLabel()->text();
        });
        deliver(1, 3, 0, workFile(1).toUtf8());
        deliver(1, 4, 0, workFile(1).toUtf8());
        QTRY_COMPARE(answer.answered(), 1);
        QCOMPARE(stateText(1), QString("Convert file error"));
        QVERIFY2(text.startsWith("load  ''" + workFile(1) + " '' file failed! "), qPrintable(text));
        QCOMPARE(row(1)->getFileId(), -1);

        answer.answer(CMessageBox::IDOK);
        m_win->TaskItemStart(row(1));
        QCOMPARE(answer.answered(), 2);
        QCOMPARE(stateText(1), QString("Convert file error"));
        QVERIFY(m_win->waitingConversions().isEmpty());
    }

    // A run's failure that overtakes download control's start report keeps the row failed,
    // and does not swallow another task's start report.
    void failureIsTrackedPerTask()
    {
        const QString missing = m_saveDir + "/no such folder";
        download(1, workFile(1), missing);  // the output cannot be created
        QTRY_COMPARE(stateText(1), QString("Convert file error"));
        QTest::qWait(50);  // whichever came last of the failure and the start report is in
        QCOMPARE(stateText(1), QString("Convert file error"));
        download(2, workFile(2));
        QTRY_COMPARE(stateText(2), QString("Converting"));
        QTRY_VERIFY_WITH_TIMEOUT(!row(2), 60000);
        QCOMPARE(stateText(1), QString("Convert file error"));
    }

    // Deleting a converting task abandons its run; the waiting one then starts.
    void deletingARunningConversionLetsTheWaitingOneStart()
    {
        for (int n = 1; n <= 4; ++n) {
            download(n, workFile(n));
            QTRY_COMPARE(stateText(n), QString("Converting"));
            m_win->TaskItemPause(row(n));
        }
        download(5, workFile(5));
        QTRY_COMPARE(row(5)->getItemState(), TS_CONVERT_WAITING);
        g_Config->setCheckShow(0);
        m_win->DownloadItemDelete(row(1));
        QVERIFY(!row(1));
        QTRY_COMPARE(stateText(5), QString("Converting"));
        QVERIFY(!QFile::exists(m_saveDir + "/Clip 1.mp4"));
    }

    // Closing during a conversion abandons it and stores state 10; after a restart Start
    // converts again, and a download that has gone meanwhile is fetched again.
    void closeDuringConversionThenStartConvertsAgain()
    {
        download(1, workFile(1));
        download(2, workFile(2));
        QTRY_COMPARE(stateText(1), QString("Converting"));
        QTRY_COMPARE(stateText(2), QString("Converting"));
        const QString source2 = workFile(2);
        closeWindow();
        QVERIFY(!QFile::exists(m_saveDir + "/Clip 1.mp4"));
        QVERIFY(QFile::remove(source2));

        open();
        QCOMPARE(row(1)->getItemState(), TS_CONVERT_INTERRUPTED);
        QCOMPARE(row(2)->getItemState(), TS_CONVERT_INTERRUPTED);
        m_win->TaskItemStart(row(1));
        QCOMPARE(stateText(1), QString("Converting"));
        const int before = requestsFor(key(2));
        m_win->TaskItemStart(row(2));
        QCOMPARE(row(2)->getItemState(), TS_QUEUED);
        QCOMPARE(requestsFor(key(2)), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!row(1), 60000);
        QVERIFY(QFile::exists(m_saveDir + "/Clip 1.mp4"));
    }

    // The add-URL path's duplicate question is modal; a run that ends meanwhile still
    // finishes its task.
    void finalReportArrivesWhileDuplicateQuestionIsOpen()
    {
        download(1, workFile(1));
        download(2, workFile(2));
        QTRY_COMPARE(stateText(1), QString("Converting"));
        bool finishedDuringQuestion = false;
        testsupport::ModalAnswerer answer;
        answer.answer(CMessageBox::IDNO, [&](QWidget*) {
            QDeadlineTimer deadline(60000);
            while (row(1) && !deadline.hasExpired()) QTest::qWait(20);
            finishedDuringQuestion = !row(1);
        });
        m_win->DownloadVideoFile({page(2)}, m_profile, m_saveDir, "mp4", 1, false);
        QCOMPARE(answer.answered(), 1);
        QVERIFY(finishedDuringQuestion);
        QVERIFY(QFile::exists(m_saveDir + "/Clip 1.mp4"));
    }

    // Library "Convert": the task goes back to the task list and is converted when the
    // download's picture is large enough for the profile; otherwise, or when the downloaded
    // file is gone, the page is downloaded again (the hand-over at its end converts).
    void libraryConvert_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("deleteDownload");
        QTest::addColumn<bool>("downloadsAgain");
        QTest::newRow("3gp 176x144 from 320x240 converts") << "3gp" << false << false;
        QTest::newRow("mp4 640x360 from 320x240 downloads again") << "mp4" << false << true;
        QTest::newRow("downloaded file deleted downloads again") << "3gp" << true << true;
    }
    void libraryConvert()
    {
        QFETCH(QString, ext);
        QFETCH(bool, deleteDownload);
        QFETCH(bool, downloadsAgain);
        // An original-format download lands in the library without a conversion.
        QFile::copy(m_clip, workFile(1));
        m_win->DownloadVideoFile({page(1)}, Profile_Desc(), m_saveDir, "Original format", 1, true);
        deliver(1, 8, 0, "Clip 1");
        deliver(1, 3, 0, workFile(1).toUtf8());
        deliver(1, 4, 0, workFile(1).toUtf8());
        QTRY_VERIFY(m_win->libraryHasKey(key(1)));
        QVERIFY(!row(1));
        // Recorded by the probe the hand-over starts, which reports back queued.
        QTRY_COMPARE(record(1)->nVideoWidth, 320);
        if (deleteDownload) QVERIFY(QFile::remove(workFile(1)));

        for (int i = 0; i < g_pProfile->profileCount(); ++i) {
            Profile_Desc d;
            g_pProfile->getProfileDesc(g_pProfile->profileAt(i), d);
            if (d.fileTypeExt == ext) g_defultObj = g_pProfile->profileAt(i);
        }
        const int requests = requestsFor(key(1));
        m_win->libraryWidget()->setCurentIndex(m_win->libraryWidget()->rowOfKey(key(1)));
        testsupport::ModalAnswerer answer;
        answer.answer(QDialog::Accepted);
        m_win->librayItemConvert();
        QCOMPARE(answer.answered(), 1);
        QVERIFY(!m_win->libraryHasKey(key(1)));
        QVERIFY(row(1));
        if (downloadsAgain) {
            QCOMPARE(row(1)->getItemState(), TS_QUEUED);
            QCOMPARE(requestsFor(key(1)), requests + 1);
            return;
        }
        QCOMPARE(stateText(1), QString("Converting"));
        QCOMPARE(requestsFor(key(1)), requests);
        QTRY_VERIFY_WITH_TIMEOUT(m_win->libraryHasKey(key(1)), 60000);
        const QString product = m_saveDir + "/Clip 1." + ext;
        QCOMPARE(m_win->down()->getSaveAsFileName(key(1)), product);
        const testmedia::Probe probe = testmedia::ProbeFile(product.toStdString());
        QVERIFY(probe.ok && probe.first("video"));
        QCOMPARE(probe.first("video")->width, 176);
        QCOMPARE(testsupport::ReadAll(m_saveDir + "/Clip 1.flv"),
                 m_clipBytes);  // the earlier copy stays
        QCOMPARE(m_win->libraryWidget()->currentRow(), m_win->libraryWidget()->rowOfKey(key(1)));
    }

    // The downloaded file's picture size is recorded when it is handed over.
    void handOverRecordsThePictureSize()
    {
        download(1, workFile(1));
        QTRY_COMPARE(stateText(1), QString("Converting"));
        // Probed off the GUI thread; the result arrives queued.
        QTRY_COMPARE(record(1)->nVideoWidth, 320);
        QCOMPARE(record(1)->nVideoHeight, 240);
        Profile_Desc larger = m_profile;
        larger.vSize_Width = 640;
        larger.vSize_Height = 360;
        QVERIFY(!m_win->down()->IsReDownLoadVideo(key(1), &m_profile));
        QVERIFY(m_win->down()->IsReDownLoadVideo(key(1), &larger));
    }
};

QTEST_MAIN(ConversionTest)
#include "conversion_test.moc"
