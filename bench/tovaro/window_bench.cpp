// The main window at scale:
// - start-up to a shown window with task histories of 100, 1,000 and 5,000 tasks (the cost
//   should grow about linearly; goal: 5,000 under 2 s);
// - scrolling a list of 5,000 tasks page by page (row widgets are made as rows come into view);
// - the event loop's latency while five downloads report: real downloads through the engine
//   from the loopback fixture server, beside a list of 5,000 tasks, and a synthetic flood of
//   progress and speed reports from five threads (goal: no stall over 50 ms).
//
//   QT_QPA_PLATFORM=offscreen build/bench/tovaro/tovaro_bench [idle] [startup] [scrolling] [real]
//   [flood]
//
// Figures (offscreen, RelWithDebInfo, 2 shared cores, busy machine): see README.md here.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "benchhome.h"
#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "taskwidget.h"
#include "treewidget.h"
#include "wtreeitem.h"

#ifdef TOVARO_BENCH_FIXTURES
#include "fixtureserver.h"
#include "mediaclips.h"
#endif

namespace {

using bench::closeWindow;
using bench::showWindow;

// n tasks that are not finished (each becomes a row), as a long-unused list would hold.
struct BenchHome : bench::BenchHome {
    explicit BenchHome(int n)
        : bench::BenchHome(n, [](CXMLInfo* info, int i, int) {
              info->llFileSize = 1000000LL * (i % 500 + 1);
              info->nState = 2;
              info->nProgress = (i * 37) % 10000;
          })
    {
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// Milliseconds from the start of construction until the window is shown and painted.
double startOnce(int n, int* widgets)
{
    BenchHome home(n);
    QElapsedTimer clock;
    clock.start();
    COlvexYoutubeConverter* window = showWindow();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (window->taskWidget()->count() != n)
        std::fprintf(stderr, "rows: %d\n", window->taskWidget()->count());
    *widgets = window->taskWidget()->rowWidgetCount();
    closeWindow(window);
    return ms;
}

void startUp()
{
    std::printf("start-up to a shown window (median of 3)\n");
    for (int n : {100, 1000, 5000}) {
        std::vector<double> runs;
        int widgets = 0;
        for (int r = 0; r < 3; ++r) runs.push_back(startOnce(n, &widgets));
        const double median = percentile(runs, 0.5);
        std::printf("  %5d tasks: %8.1f ms  (%.3f ms per task, %d row widgets)\n", n, median,
                    median / n, widgets);
    }
}

// Page steps through a list of 5,000 tasks, each step painted before the next.
void scrolling()
{
    BenchHome home(5000);
    COlvexYoutubeConverter* window = showWindow();
    QScrollBar* bar = window->taskWidget()->tree()->verticalScrollBar();
    std::vector<double> steps;
    int most = 0;
    QElapsedTimer clock;
    for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
        clock.start();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
        most = std::max(most, window->taskWidget()->rowWidgetCount());
    }
    std::printf("scrolling 5,000 tasks a page at a time (%zu pages)\n", steps.size());
    std::printf("  per page: median %.2f ms, worst %.2f ms; at most %d row widgets\n",
                percentile(steps, 0.5), percentile(steps, 1.0), most);
    closeWindow(window);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds the calling thread has waited for a CPU while runnable (Linux schedstat).
double threadRunQueueMs()
{
    QFile stat("/proc/thread-self/schedstat");
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toDouble() / 1e6 : 0;
}

// Measures how late a 10 ms timer on the GUI thread fires while the event loop runs, until
// done() says so or limitMs passes, and how much of each interval the GUI thread spent on the
// CPU: on a loaded machine a tick can be late while the thread waits for a core, not for work.
struct Lateness {
    std::vector<double> late;
    std::vector<double> busy;     // GUI thread CPU time per interval, ms
    std::vector<double> waiting;  // GUI thread time runnable but without a CPU, ms
    double seconds = 0;

    void run(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        double lastCpu = threadCpuMs();
        double lastWait = threadRunQueueMs();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            const double wait = threadRunQueueMs();
            late.push_back(double(now - last) / 1e6 - 10.0);
            busy.push_back(cpu - lastCpu);
            waiting.push_back(wait - lastWait);
            last = now;
            lastCpu = cpu;
            lastWait = wait;
            if (done() || clock.elapsed() > limitMs) QCoreApplication::quit();
        });
        tick.start(10);
        QCoreApplication::exec();
        seconds = double(clock.elapsed()) / 1000.0;
    }

    void print() const
    {
        std::printf("  timer lateness: median %.2f ms, p99 %.2f ms, worst %.2f ms (goal < 50 ms)\n",
                    percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0));
        std::printf(
            "  GUI thread on the CPU per interval: median %.2f ms, p99 %.2f ms, worst "
            "%.2f ms\n",
            percentile(busy, 0.5), percentile(busy, 0.99), percentile(busy, 1.0));
        // The latest interval, and where its time went.
        const size_t worst = size_t(std::max_element(late.begin(), late.end()) - late.begin());
        std::printf(
            "  latest interval: %.2f ms late; the GUI thread ran %.2f ms and waited "
            "%.2f ms for a CPU\n",
            late[worst], busy[worst], waiting[worst]);
    }
};

// Five real downloads through the engine from the loopback fixture server, beside a list of
// `tasks` tasks. Each serves the same FLV clip (H.264/AAC, 60 s, made with the ffmpeg command),
// throttled so that a download takes about five seconds.
void realLatency(int tasks)
{
#ifdef TOVARO_BENCH_FIXTURES
    BenchHome home(tasks);
    QTemporaryDir media;
    const std::string clip = media.filePath("clip.flv").toStdString();
    testmedia::ClipSpec spec;
    spec.seconds = 60;
    spec.width = 640;
    spec.height = 360;
    if (!testmedia::MakeClip(clip, spec)) {
        std::printf("five real downloads: ffmpeg could not make the clip\n");
        return;
    }
    const qint64 clipSize = QFileInfo(QString::fromStdString(clip)).size();
    fixtures::FixtureServer server;
    if (!server.Start()) {
        std::printf("five real downloads: the fixture server did not start\n");
        return;
    }
    server.ConfineEnvironment();
    QStringList pages;
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "b" + std::to_string(i);
        fixtures::Route info;
        info.key = "http://www.youtube.com/get_video_info?video_id=" + id;
        info.Body(fixtures::VideoInfoAnswer(id));
        fixtures::Route thumb;
        thumb.key = "http://i.example/vi/" + id + "/default.jpg";
        thumb.Body("jpeg " + id);
        if (!server.SetRoute(info) || !server.SetRoute(thumb)) return;
        pages << QString::fromStdString("http://www.youtube.com/watch?v=" + id);
    }
    fixtures::Route video;
    video.key = "http://media.example/videoplayback";
    video.bodyFile = clip;
    // Up to three ranges per download, each at this rate: about five seconds in all.
    video.rate = std::max<qint64>(16 * 1024, clipSize / 15);
    if (!server.SetRoute(video)) return;

    COlvexYoutubeConverter* window = showWindow();
    std::atomic<long> events{0};
    // Counted on the engine threads, where the reports are made.
    QObject::connect(
        window, &COlvexYoutubeConverter::sglUpdateDownloadUI, window,
        [&](QString, int, double) { ++events; }, Qt::DirectConnection);
    QObject::connect(
        window, &COlvexYoutubeConverter::sglUpdateSpeed, window, [&](QString, double) { ++events; },
        Qt::DirectConnection);
    QTemporaryDir out;
    window->DownloadVideoFile(pages, Profile_Desc(), out.path(), "Original format", 1, true);
    CTaskWidget* list = window->taskWidget();
    auto finished = [&] {
        int n = 0;
        // A finished download leaves the task list for the library; its row is gone then.
        for (const QString& page : pages) {
            CWTreeItem* row = window->getTreeItem(CDown::GetURLToMD5(page));
            n += !row || row->getItemState() == TS_FINISHED || row->getItemState() == TS_FAILED;
        }
        return n;
    };
    Lateness probe;
    probe.run([&] { return finished() == 5; }, 120000);
    std::printf(
        "event loop during 5 real downloads of %.1f MB beside %d tasks (%.1f s, %ld "
        "engine events, %d of 5 ended, %d row widgets)\n",
        double(clipSize) / 1e6, tasks, probe.seconds, events.load(), finished(),
        list->rowWidgetCount());
    probe.print();
    closeWindow(window);
#else
    std::printf("five real downloads: not built (the fixture server comes with the tests)\n");
#endif
}

// Five rows downloading; five threads report progress and speed as the engine does (one
// report every 2 ms each); a 10 ms timer on the GUI thread measures how late it fires.
void syntheticLatency()
{
    BenchHome home(0);
    COlvexYoutubeConverter* window = showWindow();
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
                tagStatePayload speed{812345.0 + percent, 0, nullptr};
                COlvexYoutubeConverter::Download_RecvStateCallback(window, key.constData(), 6,
                                                                   &speed);
                events += 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    Lateness probe;
    probe.run([] { return false; }, 5000);
    stop = true;
    for (std::thread& t : engines) t.join();
    QCoreApplication::processEvents();
    std::printf("event loop while 5 threads flood reports (%.1f s, %ld engine events)\n",
                probe.seconds, events.load());
    probe.print();
    closeWindow(window);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    COlvexYoutubeConverter::setSplashEnabled(false);
    g_strBundleId = AppId();
    // Optional arguments name the parts to run: idle startup scrolling real flood.
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty()) parts = QStringList{"idle", "startup", "scrolling", "real", "flood"};
    if (parts.contains("idle")) {
        BenchHome home(0);
        COlvexYoutubeConverter* window = showWindow();
        Lateness probe;
        probe.run([] { return false; }, 5000);
        std::printf("idle event loop (%.1f s): the machine's own lateness\n", probe.seconds);
        probe.print();
        closeWindow(window);
    }
    if (parts.contains("startup")) startUp();
    if (parts.contains("scrolling")) scrolling();
    if (parts.contains("real"))
        for (int tasks : {100, 5000}) realLatency(tasks);
    if (parts.contains("flood")) syntheticLatency();
    return 0;
}
