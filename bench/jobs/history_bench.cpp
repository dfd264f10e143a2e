// Saving and loading task histories of growing size, spread over several years. Both must cost
// about linear time: run with --benchmark_filter=History and compare the per-record times.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "jobs/down.h"
#include "jobs/xmlhistory.h"

namespace {

// n records added in date order over five years, as a user's history grows.
void fill(CXMLHistory& history, int n)
{
    // Start times spread evenly over span, five 365-day years in seconds: record i starts span*i/n
    // after first, so with n = 1000 record 500 starts 78,840,000 s in. The qint64 product keeps
    // span*i, about 7.9e12 at n = 50000, from overflowing.
    const QDateTime first(QDate(2009, 1, 1), QTime(9, 0, 0));
    const qint64 span = qint64(5) * 365 * 24 * 3600;
    for (int i = 0; i < n; ++i) {
        CXMLInfo* info = history.Add(nullptr);
        // Base-36 id padded to 11 characters with 'x', giving each record a distinct address.
        const QString url = QString("http://www.youtube.com/watch?v=%1").arg(i, 11, 36, QChar('x'));
        info->strMD5Code = CDown::GetURLToMD5(url);
        info->strOrgWebSite = url;
        // The title holds & and <, which XML must escape, so saving and loading also cover
        // escaping.
        info->strTitle = QString("A video title number %1 & friends <live>").arg(i);
        info->strBaseName = QString("A video title number %1  friends live").arg(i);
        info->strFileName = "/home/user/.local/share/org.olvex.Tovaro/" + info->strMD5Code + ".flv";
        info->strSaveAsPath = "/home/user/Videos";
        info->strSaveAsFileName = info->strSaveAsPath + "/" + info->strBaseName + ".flv";
        info->strVideoExt = info->strSaveAsExt = "flv";
        info->strImagePath =
            "/home/user/.local/share/org.olvex.Tovaro/" + info->strMD5Code + ".jpg";
        info->llFileSize = 1000000LL * (i % 500 + 1);
        info->nVideoWidth = 640;
        info->nVideoHeight = 360;
        info->nState = 9;
        info->nProgress = 10000;
        info->dtDownLoadStartTime = first.addSecs(span * i / n);
        info->dtDownLoadFinishTime = info->dtDownLoadStartTime.addSecs(300);
        info->profile.desc.fileTypeExt = "mp4";
        info->profile.desc.vFps = 29.97f;
    }
}

void HistorySave(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CXMLHistory history;
    fill(history, n);
    QTemporaryDir dir;
    const QString path = dir.filePath("history.xml");
    // Each iteration overwrites the same file with the whole history; file_MB is read after the
    // loop from the last write.
    for (auto _ : state) benchmark::DoNotOptimize(history.SaveToFile(path));
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void HistoryLoad(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("history.xml");
    {
        CXMLHistory history;
        fill(history, n);
        history.SaveToFile(path);
    }
    for (auto _ : state) {
        // A fresh history each iteration, so every load starts empty and the count check sees
        // exactly the records read.
        CXMLHistory history;
        history.LoadFromFile(path);
        if (history.count() != n) state.SkipWithError("wrong record count");
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// Items processed per second should stay about equal across the three sizes if the cost is linear;
// Complexity asks the library to fit O(N).
BENCHMARK(HistorySave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(HistoryLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
