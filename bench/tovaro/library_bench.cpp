// The library page with 5,000 finished tasks: opening the window on such a history, showing
// the page, sorting by each visible column and typing into the filter. Each action runs as
// one block of the GUI thread; the figure printed is that block (the call and the repaint it
// causes). Goal: no single action blocks the window for 100 ms or more.
//
//   QT_QPA_PLATFORM=offscreen build/bench/tovaro/tovaro_library_bench

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "benchhome.h"
#include "editsearch.h"
#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "librarywidget.h"
#include "libraysortproxymodel.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "treeview.h"

namespace {

constexpr int kItems = 5000;

// Finished tasks with titles in a shuffled order, two formats, and spread sizes and durations.
void fillFinished(CXMLInfo* info, int i, int n)
{
    // 7919 shares no factor with n = 5000, so i*7919 mod n visits each number 0..4999 once,
    // shuffled: i = 1 gives 2919, i = 2 gives 838.
    info->strTitle = QString("Video title %1 of the library").arg((i * 7919) % n);
    info->strBaseName = info->strTitle;
    info->strSaveAsFileName = "/home/user/Videos/" + info->strTitle + ".mp4";
    // Every third record (i = 0, 3, 6, ...) is flv, the rest mp4.
    info->strSaveAsExt = i % 3 ? "mp4" : "flv";
    // Sizes range from 1,000 to 5,000,000,000 bytes in a scattered order.
    info->llFileSize = 1000LL * ((i * 104729LL) % 5000000 + 1);
    info->llDuration = 1000LL * (i % 3600);
    info->nState = 9;
    info->nDownLoadNow = 1;
    info->nProgress = 10000;
}

// Wall time of the action plus one processEvents pass, so the repaint it queues is part of the
// figure.
double timedOnce(const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Worst {
    double ms = 0;
    const char* what = "";
    // Keeps the largest value and its label; with strict >, the first of equal values wins.
    void note(double v, const char* w)
    {
        if (v > ms) ms = v, what = w;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    COlvexYoutubeConverter::setSplashEnabled(false);
    g_strBundleId = AppId();
    bench::BenchHome home(kItems, &fillFinished);

    Worst worst;
    COlvexYoutubeConverter* window = nullptr;
    // The opening time is printed but never given to worst, so the final figure covers only
    // actions after the window is up.
    const double open = timedOnce([&] { window = bench::showWindow(); });
    CLibraryWidget* lib = window->libraryWidget();
    std::printf("library of %d items (rows restored: %d)\n", kItems, lib->getRowCount());
    std::printf("  open the window on the history (read, rows, first paint): %8.1f ms\n", open);
    const double show = timedOnce([&] { window->showLibrary(); });
    std::printf("  show the library page:                                    %8.1f ms\n", show);
    worst.note(show, "show the page");

    const int columns[] = {0, 1, 2, 3, 9};
    const char* names[] = {"title", "format", "added time", "size", "duration"};
    for (int i = 0; i < 5; ++i) {
        double most = 0;
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const Qt::SortOrder other =
                order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            std::vector<double> runs;
            // An untimed sort in the other order comes first, so every timed call really reorders
            // the rows; runs[2] of five sorted runs is the median, and most keeps the worse median
            // of the two orders.
            for (int r = 0; r < 5; ++r) {
                lib->view()->sortByColumn(columns[i], other);
                QCoreApplication::processEvents();
                runs.push_back(timedOnce([&] { lib->view()->sortByColumn(columns[i], order); }));
            }
            std::sort(runs.begin(), runs.end());
            most = std::max(most, runs[2]);
        }
        std::printf("  sort by %-10s (worse of both orders):                 %8.1f ms\n", names[i],
                    most);
        worst.note(most, "sort");
    }

    // A keystroke: from the text before it to the text with it (median of five).
    auto keystroke = [&](const QString& before, const QString& after) {
        std::vector<double> runs;
        for (int r = 0; r < 5; ++r) {
            // The text before the keystroke is set and settled untimed, so only the change to
            // after is measured.
            lib->searchField()->setText(before);
            QCoreApplication::processEvents();
            runs.push_back(timedOnce([&] { lib->searchField()->setText(after); }));
        }
        std::sort(runs.begin(), runs.end());
        return runs[2];
    };
    const QString typed = "title 49";
    double most = 0;
    // Types one character at a time, "" to "t", "t" to "ti", up to the full text, keeping the
    // slowest step; rowCount is read with the full text still in the field.
    for (int i = 1; i <= typed.size(); ++i)
        most = std::max(most, keystroke(typed.left(i - 1), typed.left(i)));
    std::printf("  filter, worst keystroke of \"%s\" (%d rows left):        %8.1f ms\n",
                qPrintable(typed), lib->proxy()->rowCount(), most);
    worst.note(most, "filter keystroke");
    const double clear = keystroke(typed, QString());
    std::printf("  clear the filter:                                         %8.1f ms\n", clear);
    worst.note(clear, "clear the filter");

    // The sort left by the loop above is by duration, descending, which the printed label refers
    // to.
    CDownloadInfo finished;
    finished.strTitle = "A finished conversion";
    finished.strMD5 = "0123456789ABCDEF0123456789ABCDEF";
    finished.llSize = 123456789;
    const double added = timedOnce([&] { lib->addLibraryItem(&finished); });
    std::printf("  one finished task added on top (sorted by duration):     %8.1f ms\n", added);
    worst.note(added, "add one item");
    {
        // A separate widget that is never shown, so this figure is the bulk insert alone; each
        // append stores a copy of finished with its current title.
        CLibraryWidget alone;
        QList<CDownloadInfo> infos;
        for (int i = 0; i < kItems; ++i) {
            finished.strTitle = QString("Item %1").arg(i);
            infos.append(finished);
        }
        std::printf("  fill a library page with %d items in one go:           %8.1f ms\n", kItems,
                    timedOnce([&] { alone.addLibraryItems(infos); }));
    }

    const double cover = timedOnce([&] { window->changeShState(); });
    std::printf("  switch to cover flow:                                     %8.1f ms\n", cover);
    worst.note(cover, "cover flow");
    double move = 0;
    for (int i = 0; i < 20; ++i)
        move = std::max(move, timedOnce([&] { lib->setCurentIndex(i * 250); }));
    std::printf("  move the current item in cover flow (worst of 20):        %8.1f ms\n", move);
    worst.note(move, "cover flow move");
    const double list = timedOnce([&] { window->changeLiState(); });
    std::printf("  back to the list:                                         %8.1f ms\n", list);
    worst.note(list, "list");

    double load[1] = {0};
    // getloadavg returns how many samples it got; the line prints only when the one asked for is
    // there.
    if (getloadavg(load, 1) == 1) std::printf("  (load average while measuring: %.1f)\n", load[0]);
    std::printf("  longest single block after start: %.1f ms (%s); goal < 100 ms\n", worst.ms,
                worst.what);
    bench::closeWindow(window);
    return 0;
}
