// The event bridge: reports from any thread arrive as signals on the bridge's thread, carrying
// copies, and never inside the callback that brought them.
#include <cstring>
#include <thread>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "fakeengine/fakeengine.h"
#include "jobs/down.h"
#include "jobs/eventbridge.h"
#include "jobs/progressscale.h"
#include "veska/mdes.h"

class EventBridgeTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts from a freshly reset fake engine, so requests and callbacks left by an
    // earlier test cannot leak into the next one.
    void init() { fake::Engine::instance().reset(); }

    void downloadEventFromAnEngineThreadCarriesACopy()
    {
        CEventBridge bridge;
        QThread* received = nullptr;
        connect(&bridge, &CEventBridge::downloadEvent, this,
                [&] { received = QThread::currentThread(); });
        QSignalSpy spy(&bridge, &CEventBridge::downloadEvent);
        std::thread worker([&] {
            char key[] = "0123456789ABCDEF0123456789ABCDEF";
            char text[] = "Clip \xC3\xA9t\xC3\xA9";
            tagStatePayload payload{12.5, static_cast<int32_t>(std::strlen(text)), text};
            // The first report carries a title payload whose UTF-8 text length is given in bytes.
            // The second report passes no payload, and the checks below expect it to arrive as 0.0
            // and an empty string.
            CEventBridge::DownStateCallback(&bridge, key, DOWNLOAD_STATE_TITLE, &payload);
            // The engine's buffers change as soon as the call returns.
            std::memset(text, 'x', std::strlen(text));
            std::memset(key, 'x', 32);
            CEventBridge::DownStateCallback(&bridge, "K2", DOWNLOAD_STATE_SPEED, nullptr);
        });
        worker.join();
        // QTRY_COMPARE_WITH_TIMEOUT keeps processing events while it polls, and that is what
        // delivers the signals the worker posted. If the bridge had used the buffers instead of
        // copies, the memsets above would show up in these values.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
        QCOMPARE(spy.at(0).at(0).toString(), QString("0123456789ABCDEF0123456789ABCDEF"));
        QCOMPARE(spy.at(0).at(1).toInt(), int(DOWNLOAD_STATE_TITLE));
        QCOMPARE(spy.at(0).at(2).toDouble(), 12.5);
        QCOMPARE(spy.at(0).at(3).toString(), QString::fromUtf8("Clip \xC3\xA9t\xC3\xA9"));
        QCOMPARE(spy.at(1).at(2).toDouble(), 0.0);
        QVERIFY(spy.at(1).at(3).toString().isEmpty());
        // The slot connected to this test object recorded the thread it ran on. The emission
        // therefore reached the test's thread, not the worker that called the callback.
        QCOMPARE(received, QThread::currentThread());
    }

    void refusalInsideDoDownVideoArrivesAfterTheCallReturns()
    {
        // The engine refuses a start synchronously on the caller's thread, inside CDown's
        // lock; a slot run there could call CDown in the middle of DoDownVideo.
        QTemporaryDir dir;
        CEventBridge bridge;
        tagDownInfo info;
        info.pfnStateCallback = &CEventBridge::DownStateCallback;
        info.strDataPath = dir.path();
        info.nMaxDownload = 1;
        // CDown gets the bridge as its owner, and nMaxDownload of 1 leaves a single slot.
        CDown down(&info, &bridge);
        int seen = 0;
        int runningInSlot = -1;
        // The slot takes only the first two signal arguments, which Qt allows.
        connect(&bridge, &CEventBridge::downloadEvent, this, [&](const QString&, int code) {
            ++seen;
            QCOMPARE(code, int(DOWNLOAD_STATE_DOWNLOAD_FAIL));
            runningInSlot = down.runningKeys().size();  // CDown is free to call here
        });
        // An address this short is refused by the engine, so DoDownVideo returns false and the
        // fail report comes from inside that call.
        QVERIFY(!down.DoDownVideo("http://x", dir.path(), nullptr, 1, true));
        // Right after the call, the refusal is still queued and has not been delivered.
        QCOMPARE(seen, 0);
        QTRY_COMPARE_WITH_TIMEOUT(seen, 1, 5000);
        // By the time the slot ran, the refused task had already left the running set.
        QCOMPARE(runningInSlot, 0);
    }

    void conversionReportsAndTheirEnd_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<qint64>("timeLeft");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("finished");
        // These rows show that the end is decided by the time left, not by progress. Progress
        // 10000 with 5 left has not ended, while zero, the skipped marker or a negative value ends
        // the run; only zero counts as finished.
        QTest::newRow("running") << 5000 << qint64(1200) << false << false;
        QTest::newRow("complete but time left") << 10000 << qint64(5) << false << false;
        QTest::newRow("finished") << 10000 << qint64(0) << true << true;
        QTest::newRow("skipped") << 4000 << qint64(MDES_TIMELEFT_SKIPPED) << true << false;
        QTest::newRow("failed") << 0 << qint64(-9) << true << false;
    }
    void conversionReportsAndTheirEnd()
    {
        QFETCH(int, progress);
        QFETCH(qint64, timeLeft);
        QFETCH(bool, ended);
        QFETCH(bool, finished);
        CEventBridge bridge;
        QSignalSpy reports(&bridge, &CEventBridge::convertProgress);
        QSignalSpy ends(&bridge, &CEventBridge::convertEnded);
        std::thread run([&] {
            // The first two fields come back as the report's first two arguments, and 7 also comes
            // back in convertEnded.
            tagTMdesProgInfo info{3, 7, progress, 900, timeLeft};
            CEventBridge::ConvertProgressCallback(&info, &bridge);
        });
        run.join();
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
        QCOMPARE(reports.at(0).at(0).toInt(), 3);
        QCOMPARE(reports.at(0).at(1).toInt(), 7);
        QCOMPARE(reports.at(0).at(2).toInt(), progress);
        QCOMPARE(reports.at(0).at(4).toLongLong(), timeLeft);
        // Every report emits convertProgress, but convertEnded follows only for rows marked as
        // ended.
        QCOMPARE(ends.count(), ended ? 1 : 0);
        if (ended) {
            QCOMPARE(ends.at(0).at(1).toInt(), 7);
            QCOMPARE(ends.at(0).at(2).toBool(), finished);
            QCOMPARE(ends.at(0).at(3).toLongLong(), timeLeft);
        }
    }

    void percentToHundredths()
    {
        // Percent is scaled by 100 into whole hundredths and held to 0..10000. For example, 0.006
        // gives 0.6, which comes out as 1. An input of 250 is capped at 10000, and a negative
        // value or NaN becomes 0.
        QCOMPARE(PercentToHundredths(0), 0);
        QCOMPARE(PercentToHundredths(12.34), 1234);
        QCOMPARE(PercentToHundredths(0.006), 1);
        QCOMPARE(PercentToHundredths(100), 10000);
        QCOMPARE(PercentToHundredths(250), 10000);
        QCOMPARE(PercentToHundredths(-3), 0);
        QCOMPARE(PercentToHundredths(std::nan("")), 0);
        QCOMPARE(HundredthsToPercent(1234), 12.34);
    }
};

// A QCoreApplication gives the tests an event loop with no GUI, which the queued signals need.
QTEST_GUILESS_MAIN(EventBridgeTest)
#include "eventbridge_test.moc"
