// Start-up to a shown main window with task histories of 100, 1,000 and 5,000 tasks (the cost
// should grow about linearly), and the event loop's latency while five downloads report
// progress and speed from engine threads (goal: no stall over 50 ms).
//
//   QT_QPA_PLATFORM=offscreen build/bench/tovaro/tovaro_bench

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "taskwidget.h"
#include "wtreeitem.h"

namespace {

// n tasks that are not finished (each becomes a row), as a long-unused list would hold.
void writeHistory(const QString& path, int n)
{
    CXMLHistory history;
    const QDateTime first(QDate(2024, 1, 1), QTime(9, 0, 0));
    for (int i = 0; i < n; ++i) {
        CXMLInfo* info = history.Add(nullptr);
        const QString url = QString("http://www.youtube.com/watch?v=%1").arg(i, 11, 36, QChar('x'));
        info->strMD5Code = CDown::GetURLToMD5(url);
        info->strOrgWebSite = url;
        info->strTitle = QString("A video title number %1").arg(i);
        info->strBaseName = info->strTitle;
        info->strSaveAsPath = "/home/user/Videos";
        info->llFileSize = 1000000LL * (i % 500 + 1);
        info->nState = 2;
        info->nProgress = (i * 37) % 10000;
        info->dtDownLoadStartTime = first.addSecs(600LL * i);
        info->dtDownLoadFinishTime = info->dtDownLoadStartTime;
    }
    history.SaveToFile(path);
}

// Milliseconds from the start of construction until the window is shown and painted.
double startOnce(int n)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QDir().mkpath(AppDataFolder());
    writeHistory(AppDataFolder() + "/Tovaro.xml", n);
    QElapsedTimer clock;
    clock.start();
    auto* window = new COlvexYoutubeConverter;
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (window->taskWidget()->count() != n)
        std::fprintf(stderr, "rows: %d\n", window->taskWidget()->count());
    g_Config->setCheckShow(0);
    window->close();
    delete window;
    return ms;
}

void startUp()
{
    std::printf("start-up to a shown window (median of 3)\n");
    for (int n : {100, 1000, 5000}) {
        std::vector<double> runs;
        for (int r = 0; r < 3; ++r) runs.push_back(startOnce(n));
        std::sort(runs.begin(), runs.end());
        std::printf("  %5d tasks: %8.1f ms  (%.3f ms per task)\n", n, runs[1], runs[1] / n);
    }
}

// Five rows downloading; five threads report progress and speed as the engine does (one
// report every 2 ms each); a 10 ms timer on the GUI thread measures how late it fires.
void latency()
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    auto* window = new COlvexYoutubeConverter;
    window->show();
    std::vector<QByteArray> keys;
    for (int i = 0; i < 5; ++i) {
        CDownloadInfo info;
        info.strMD5 = CDown::GetURLToMD5(QString("http://www.youtube.com/watch?v=l%1").arg(i));
        info.strTitle = QString("Download %1").arg(i);
        window->taskWidget()->addTaskItemDown(&info, "flv", 1, TS_DOWNLOADING, 0, 1);
        keys.push_back(info.strMD5.toLatin1());
    }
    std::atomic<bool> stop{false};
    std::atomic<long> events{0};
    std::vector<std::thread> engines;
    for (const QByteArray& key : keys)
        engines.emplace_back([&, key] {
            double percent = 0;
            while (!stop) {
                percent = percent >= 100 ? 0 : percent + 0.01;
                tagStatePayload progress{percent, 0, nullptr};
                COlvexYoutubeConverter::Download_RecvStateCallback(window, key.constData(), 5,
                                                                   &progress);
                tagStatePayload speed{812345.0, 0, nullptr};
                COlvexYoutubeConverter::Download_RecvStateCallback(window, key.constData(), 6,
                                                                   &speed);
                events += 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(double(now - last) / 1e6 - 10.0);
        last = now;
        if (clock.elapsed() > 5000) QCoreApplication::quit();
    });
    tick.start(10);
    QCoreApplication::exec();
    stop = true;
    for (std::thread& t : engines) t.join();
    QCoreApplication::processEvents();
    std::sort(late.begin(), late.end());
    std::printf("event loop while 5 downloads report (5 s, %ld engine events)\n", events.load());
    std::printf("  timer lateness: median %.2f ms, p99 %.2f ms, worst %.2f ms (goal < 50 ms)\n",
                late[late.size() / 2], late[late.size() * 99 / 100], late.back());
    g_Config->setCheckShow(0);
    window->close();
    delete window;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    COlvexYoutubeConverter::setSplashEnabled(false);
    g_strBundleId = AppId();
    startUp();
    latency();
    return 0;
}
