/*
 * Runs the page form. RunPageMode checks the profile, the proxy and the folders, and loads the
 * converter when a profile asks for one. It then builds the application, the event bridge and the
 * task manager, and hands every address to CDown. Engine reports come back as CEventBridge signals
 * to a PageRun, which keeps one Task per key, draws progress, starts a conversion after each
 * successful download and queues those refused for want of a slot. PageRun quits the event loop
 * once every task is final and no conversion runs or waits, or at once on a signal; the exit
 * status and then the history save decide what RunPageMode returns.
 */
#include "tovaro-get/pagemode.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "fetchcore/download_inf.h"
#include "formats/profilelist.h"
#include "jobs/down.h"
#include "jobs/eventbridge.h"
#include "jobs/progressscale.h"
#include "platform/appinfo.h"
#include "tovaro-get/converterapi.h"
#include "tovaro-get/signalwatcher.h"
#include "tovaro-get/terminaltext.h"
#include "transcode/convert.h"  // constants only: the media stack is loaded on demand

namespace {

// Divides by 1024 until the value is below 1024 or the unit is TiB, the last one. So 1536 gives
// "1.5 KiB", 500 gives "500 B" (bytes get no decimal), and anything past 1024 TiB stays in TiB.
std::string HumanSize(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// DOWNLOAD_STATE_NONE and the two failure codes end a task in either form. With --info-only the
// thumbnail outcome ends it, success or failure; otherwise only a finished download does.
bool IsFinal(int code, bool infoOnly)
{
    if (code == DOWNLOAD_STATE_NONE || code == DOWNLOAD_STATE_DOWNLOAD_FAIL ||
        code == DOWNLOAD_STATE_PARSE_FAIL)
        return true;
    if (infoOnly)
        return code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS || code == DOWNLOAD_STATE_THUMBNAIL_FAIL;
    return code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
}

// Splits at the last colon, so only the text after it is the port: "x:8080" gives host "x" and
// port 8080. Refused: no colon, an empty host (":8080"), a port strtol cannot read to the end
// ("x:80a"), 0 from an empty port ("x:"), a port outside 1..65535, and a host too long to fit
// szHost with its terminator. proxy is written only on success.
bool ParseProxy(const std::string& text, tagProxyParam& proxy)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535 || host.size() >= sizeof proxy.szHost)
        return false;
    // Cleared first, so no field of an earlier value survives.
    proxy = tagProxyParam{};
    proxy.nProxyType = 0;  // HTTP proxy
    proxy.nPort = static_cast<int32_t>(port);
    std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", host.c_str());
    return true;
}

// One run of the page form. Every report arrives through the event bridge as a signal on the
// main thread, so this state needs no lock.
class PageRun {
public:
    // Holds references only: options, host and down must outlive the run, as the block in
    // RunPageMode makes them.
    PageRun(const Options& options, const PageHost& host, CDown& down, const QString& data)
        : m_options(options), m_host(host), m_down(down), m_data(data)
    {
    }

    // The tasks of this run; the same address twice is one task.
    std::vector<QString> AddTasks()
    {
        std::vector<QString> urls;
        for (const std::string& url : m_options.urls) {
            const QString address = QString::fromLocal8Bit(url.c_str());
            // Tasks are keyed as CDown keys its downloads, by CDown::GetURLToMD5 of the address.
            // emplace refuses a key already present, so a repeated address is neither stored nor
            // returned, and the list keeps the order first seen.
            const std::string key = CDown::GetURLToMD5(address).toStdString();
            Task task;
            task.url = url;
            if (m_tasks.emplace(key, task).second) urls.push_back(address);
        }
        return urls;
    }

    void SetConverter(const ConverterApi* api, void* converter)
    {
        m_api = api;
        m_converter = converter;
    }

    // Every event is echoed, even for a key this run did not add: a tab line on standard output
    // with --events, or a trace on standard error with --verbose alone. Only events of known tasks
    // change state.
    void OnDownloadEvent(const QString& qkey, int code, double value, const QString& qtext)
    {
        const std::string key = qkey.toStdString();
        const QByteArray utf8 = qtext.toUtf8();
        const std::string text = PrintableText(utf8.constData());
        auto it = m_tasks.find(key);
        Task* task = it == m_tasks.end() ? nullptr : &it->second;
        // true only for the first final code of a task, so a later report can neither change its
        // outcome nor start a second conversion.
        const bool final = task && !task->bFinal && IsFinal(code, m_options.bInfoOnly);
        if (m_options.bVerbose && !m_options.bEvents)
            std::fprintf(stderr, "\ntovaro-get: %s event %d %.17g %s\n", key.c_str(), code, value,
                         text.c_str());
        if (m_options.bEvents) {
            std::printf("%s\t%d\t%.17g\t%s\n", key.c_str(), code, value, text.c_str());
            // Flushed per line, so a reader of the pipe sees each event when it happens.
            std::fflush(stdout);
        }
        if (!task) return;
        if (code == DOWNLOAD_STATE_TITLE) task->bTitle = true;
        if (code == DOWNLOAD_STATE_DOWNLOAD_START) task->bStarted = true;
        // With --events the human display stays silent, but bTitle and bStarted are still kept for
        // describeFailure.
        if (!m_options.bEvents) Show(*task, code, value, text, final);
        if (!final) return;
        task->bFinal = true;
        task->nCode = code;
        // The conversion starts before QuitWhenDone, so the entry it adds to m_converting or
        // m_waitConvert keeps the loop running.
        if (code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS && m_converter) StartConversion(key);
        QuitWhenDone();
    }

    void OnConvertProgress(int, int workId, int progress, qint64, qint64 timeLeft)
    {
        // Only conversions this run started are drawn, and a negative time left is skipped.
        // timeLeft is divided by 1000 with integer division, so 12500 shows "12 s left".
        if (m_options.bEvents || !m_converting.count(workId) || timeLeft < 0) return;
        std::fprintf(stderr, "\rconverting %6.2f%%, %lld s left   ", HundredthsToPercent(progress),
                     static_cast<long long>(timeLeft / 1000));
        std::fflush(stderr);
        m_bConvertLine = true;
    }

    void OnConvertEnded(int, int workId, bool finished, qint64 timeLeft)
    {
        // The work id is erased before ConversionEnded and the queue drain, so its slot already
        // counts as free when the waiting conversions retry.
        auto it = m_converting.find(workId);
        if (it == m_converting.end()) return;
        const std::string key = it->second;
        m_converting.erase(it);
        ConversionEnded(key, finished, static_cast<int>(timeLeft));
        // A slot is free: the oldest refused conversion tries again.
        while (!m_waitConvert.empty() && m_converting.size() < MDES_MAX_RUNS) {
            const std::string next = m_waitConvert.front();
            m_waitConvert.pop_front();
            StartConversion(next);
        }
        QuitWhenDone();
    }

    void Interrupt()
    {
        // Runs on the main thread, posted by the signal watcher. The flag makes ExitStatus report
        // failure and makes RunPageMode stop the remaining tasks once exec returns.
        m_bStopped = true;
        QCoreApplication::quit();
    }
    bool Stopped() const { return m_bStopped; }

    int ExitStatus() const
    {
        // Every task must be final with the wanted code, and with a converter also converted;
        // CONVERT_NOTHING_TO_DO counts as converted. A run with no tasks gives EXIT_ALL_DONE.
        if (m_bStopped) return EXIT_SOME_FAILED;
        const int wanted = m_options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS
                                               : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
        for (const auto& entry : m_tasks) {
            const Task& task = entry.second;
            if (!task.bFinal || task.nCode != wanted) return EXIT_SOME_FAILED;
            if (m_converter && !task.bConverted) return EXIT_SOME_FAILED;
        }
        return EXIT_ALL_DONE;
    }

    // Quits at once when there is nothing to wait for (every task refused synchronously).
    void QuitWhenDone()
    {
        // Called after each final report, after each conversion end, and once from the event loop
        // right after the tasks are added.
        for (const auto& entry : m_tasks)
            if (!entry.second.bFinal) return;
        if (!m_converting.empty() || !m_waitConvert.empty()) return;
        QCoreApplication::quit();
    }

private:
    // bFinal and nCode hold the outcome. bTitle and bStarted record how far the task got, for
    // describeFailure. The d fields hold the last size, percent and speed reported, for the
    // progress line.
    struct Task {
        std::string url;
        bool bFinal = false;
        int nCode = 0;
        bool bTitle = false;
        bool bStarted = false;
        bool bConverted = false;
        double dTotal = 0;  // bytes
        double dPercent = 0;
        double dSpeed = 0;  // bytes per second
        // A progress line was drawn, so the outcome must start on a new line.
        bool bProgress = false;
        std::string output;  // the converted file
    };

    void DrawProgress(Task& task)
    {
        // "\r" overwrites the current line; the trailing blanks cover what a longer earlier line
        // left.
        std::fprintf(stderr, "\r%6.2f%%  %s  %s/s   ", task.dPercent,
                     HumanSize(task.dTotal).c_str(), HumanSize(task.dSpeed).c_str());
        task.bProgress = true;
    }

    void Show(Task& task, int code, double value, const std::string& text, bool final)
    {
        if (code == DOWNLOAD_STATE_TITLE) std::fprintf(stderr, "%s\n", text.c_str());
        // Size, percent and speed are stored as they arrive, and each progress or speed report
        // redraws the line with all three.
        if (code == DOWNLOAD_STATE_FILE_SIZE) task.dTotal = value;
        if (code == DOWNLOAD_STATE_PROGRESS) task.dPercent = value;
        if (code == DOWNLOAD_STATE_SPEED) task.dSpeed = value;
        if (code == DOWNLOAD_STATE_PROGRESS || code == DOWNLOAD_STATE_SPEED) DrawProgress(task);
        if (final) {
            const bool success = code == (m_options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS
                                                              : DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
            // A resumed download may have little or nothing left to report: its line still
            // ends at 100 %.
            if (success && !m_options.bInfoOnly) {
                task.dPercent = 100;
                DrawProgress(task);
            }
            if (task.bProgress) std::fputc('\n', stderr);
            if (success) {
                std::fprintf(stderr, "%s\n", text.c_str());
            } else {
                // The program's describeFailure, lent through PageHost, puts the failure into
                // words from what the task reached. Both the address and its wording are made
                // printable.
                FailureFacts facts;
                facts.url = task.url;
                facts.proxy = m_options.strProxy;
                facts.dataDir = m_data.toLocal8Bit().toStdString();
                facts.code = code;
                facts.text = text;
                facts.bTitle = task.bTitle;
                facts.bStarted = task.bStarted;
                std::fprintf(stderr, "tovaro-get: %s: %s\n",
                             PrintableText(task.url.c_str()).c_str(),
                             PrintableText(m_host.describeFailure(facts).c_str()).c_str());
            }
        }
        std::fflush(stderr);
    }

    // Hands a downloaded task to the converter as the app does on code 4.
    void StartConversion(const std::string& key)
    {
        const QString qkey = QString::fromStdString(key);
        // Keys here always name a task: they come from OnDownloadEvent after a known task's
        // success, or from m_waitConvert, which only this method fills. When getConvertInfo fails
        // the result is the invalid-parameter error, without calling the converter.
        Task& task = m_tasks[key];
        tagConvertInfo info;
        const bool have = m_down.getConvertInfo(qkey, &info);
        int fileId = -1, workId = -1;
        const int r =
            have ? m_api->convert(m_converter, &info, &fileId, &workId) : -MDES_ERR_INVALID_PARAM;
        task.output = PrintableText(info.strDstFile.toUtf8().constData());
        // Four outcomes. Nothing to do counts as converted at once. Too many runs waits in
        // m_waitConvert for OnConvertEnded to free a slot. Any other negative result ends the
        // conversion as failed with that code. Otherwise the save-as name becomes the destination
        // file with the profile's extension, and the work id is tracked until it ends.
        if (r == CONVERT_NOTHING_TO_DO) {
            task.bConverted = true;
            std::fprintf(stderr, "already in the profile's format: %s\n",
                         PrintableText(info.strSrcFile.toUtf8().constData()).c_str());
        } else if (r == -MDES_ERR_OVER_MAX_RUN) {
            m_waitConvert.push_back(key);
        } else if (r < 0) {
            ConversionEnded(key, false, r);
        } else {
            m_down.ReNameSaveAsFileName(qkey, info.strDstFile, info.desc.fileTypeExt);
            m_converting[workId] = key;
        }
    }

    void ConversionEnded(const std::string& key, bool finished, int code)
    {
        // bConverted feeds ExitStatus. A conversion progress line still showing is ended first, so
        // the outcome gets its own line.
        Task& task = m_tasks[key];
        task.bConverted = finished;
        if (m_bConvertLine && !m_options.bEvents) std::fputc('\n', stderr);
        m_bConvertLine = false;
        if (finished)
            std::fprintf(stderr, "%s\n", task.output.c_str());
        else
            std::fprintf(stderr, "tovaro-get: conversion to %s failed:%s\n", task.output.c_str(),
                         m_api->errorText(code));
        std::fflush(stderr);
    }

    const Options& m_options;
    const PageHost& m_host;
    CDown& m_down;
    const QString m_data;
    const ConverterApi* m_api = nullptr;
    // Null when downloads are not converted: no --profile, or --info-only.
    void* m_converter = nullptr;
    std::map<std::string, Task> m_tasks;      // key -> task
    std::map<int, std::string> m_converting;  // work id -> key
    std::deque<std::string> m_waitConvert;    // refused while four runs were active
    bool m_bConvertLine = false;              // a conversion progress line is showing
    bool m_bStopped = false;                  // SIGINT or SIGTERM
};

}  // namespace

int RunPageMode(const Options& options, const PageHost& host)
{
    Profile_Desc profile;
    // An unknown profile is a usage error, found before any folder is made or module loaded.
    if (!options.strProfile.empty()) {
        CProfileList profiles;
        profiles.Load(CProfileList::DefaultPath());
        const tagProfileEntry* entry =
            profiles.find(QString::fromLocal8Bit(options.strProfile.c_str()));
        if (!entry) {
            std::fprintf(stderr, "tovaro-get: unknown profile %s (see --list-profiles)\n",
                         PrintableText(options.strProfile.c_str()).c_str());
            return EXIT_USAGE;
        }
        profile = entry->desc;
    }
    // --info-only downloads nothing to convert, so the profile then only travels with the tasks.
    const bool convert = !options.strProfile.empty() && !options.bInfoOnly;
    tagProxyParam proxy{};
    if (!options.strProxy.empty() && !ParseProxy(options.strProxy, proxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        return EXIT_USAGE;
    }
    const QString data = QString::fromLocal8Bit(options.strDataDir.c_str());
    // Without --save-to the downloads stay in the data folder and nothing is copied.
    const bool copy = !options.strSaveTo.empty();
    const QString saveTo =
        copy ? QFileInfo(QString::fromLocal8Bit(options.strSaveTo.c_str())).absoluteFilePath()
             : data;
    const QString history =
        options.strHistory.empty()
            ? QString()
            : QFileInfo(QString::fromLocal8Bit(options.strHistory.c_str())).absoluteFilePath();
    // Without --save-to, saveTo is data; making it twice does no harm. The history's folder is
    // made so the save at the end can write there.
    QStringList folders = {data, saveTo};
    if (!history.isEmpty()) folders << QFileInfo(history).absolutePath();
    for (const QString& folder : folders) {
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "tovaro-get: cannot create %s\n",
                         PrintableText(folder.toUtf8().constData()).c_str());
            return EXIT_SOME_FAILED;
        }
    }

    const ConverterApi* api = nullptr;
    // Loaded before any task starts, so a converter that cannot load fails the run without
    // touching the network.
    if (convert) {
        std::string error;
        api = LoadConverterApi(error);
        if (!api) {
            std::fprintf(stderr, "tovaro-get: cannot load the converter: %s\n", error.c_str());
            return EXIT_SOME_FAILED;
        }
    }

    // Before any engine thread exists, so that they all inherit the blocked signals.
    PageRun* current = nullptr;
    // Runs on the watcher thread and only posts Interrupt to the main thread's loop. current is
    // read there, not here, and is null outside the task block, so a signal before or after the
    // run does nothing. Without an application the signal is dropped.
    SignalWatcher watcher([&current] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [&current] {
                if (current) current->Interrupt();
            },
            Qt::QueuedConnection);
    });
    // QCoreApplication keeps references to argc and argv, so both stay in this frame as long as
    // app. The options are already parsed, so only the program name is passed.
    int argc = 1;
    char name[] = "tovaro-get";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CEventBridge bridge;

    // The converter outlives nothing it reports to: it is closed (the timeline released, then
    // the CConvert) before the bridge goes.
    const QByteArray appId = AppId().toLocal8Bit();
    // The bridge is the callback's context, so conversion progress reaches the main thread as
    // convertProgress and convertEnded signals.
    void* converter =
        api ? api->open(appId.constData(), &CEventBridge::ConvertProgressCallback, &bridge)
            : nullptr;

    tagDownInfo info;
    info.pfnStateCallback = &CEventBridge::DownStateCallback;
    info.pfnCopyStreams = &CopyStreamsOnDemand;
    info.strHistoryFile = history;
    info.strDataPath = data;
    info.nMaxDownload = options.nMax;
    int status = EXIT_SOME_FAILED;
    {
        // CDown and PageRun live in this block, so they are destroyed, and current reset, before
        // the bridge and the application they report to.
        CDown down(&info, &bridge);
        PageRun run(options, host, down, data);
        run.SetConverter(api, converter);
        current = &run;
        // &app as context delivers each lambda on the main thread, where PageRun's state lives.
        QObject::connect(&bridge, &CEventBridge::downloadEvent, &app,
                         [&run](const QString& key, int code, double value, const QString& text) {
                             run.OnDownloadEvent(key, code, value, text);
                         });
        QObject::connect(&bridge, &CEventBridge::convertProgress, &app,
                         [&run](int media, int work, int progress, qint64 used, qint64 left) {
                             run.OnConvertProgress(media, work, progress, used, left);
                         });
        QObject::connect(&bridge, &CEventBridge::convertEnded, &app,
                         [&run](int media, int work, bool finished, qint64 left) {
                             run.OnConvertEnded(media, work, finished, left);
                         });
        // The proxy and the history are set before any task is added, so every task sees them.
        if (!options.strProxy.empty()) down.setProxyInfo(&proxy);
        if (!history.isEmpty() && QFileInfo::exists(history)) down.LoadFromFile(history);

        for (const QString& url : run.AddTasks()) {
            // With a profile the task is converted, not copied in its original format.
            down.DoDownVideo(url, saveTo, options.strProfile.empty() ? nullptr : &profile,
                             options.bInfoOnly ? -1 : 1, copy && options.strProfile.empty());
        }
        // Queued, so it runs inside app.exec(); if every task ended before the loop started, a
        // direct quit would be lost and exec would never return.
        QMetaObject::invokeMethod(
            &app, [&run] { run.QuitWhenDone(); }, Qt::QueuedConnection);
        // Returns when QuitWhenDone or Interrupt quits.
        app.exec();

        if (run.Stopped()) {
            // Waiting keys leave the queue first, so that freeing a slot starts nothing;
            // running requests are destroyed before StopAll returns, their resume rows kept.
            for (const QString& key : down.waitingKeys()) down.StopAll(key, false);
            for (const QString& key : down.runningKeys()) down.StopAll(key, true);
            if (!options.bEvents) std::fprintf(stderr, "\ntovaro-get: interrupted\n");
        }
        // Conversions still running (only after a stop) are abandoned.
        if (converter) api->close(converter);
        converter = nullptr;
        // Taken before the history save, whose failure can only turn the status into
        // EXIT_SOME_FAILED.
        status = run.ExitStatus();
        if (!history.isEmpty() && !down.AutoSaveXmlFile()) {
            std::fprintf(stderr, "tovaro-get: could not write the history %s\n",
                         PrintableText(history.toUtf8().constData()).c_str());
            status = EXIT_SOME_FAILED;
        }
        // Reports still queued for the run are not delivered after this point.
        QObject::disconnect(&bridge, nullptr, &app, nullptr);
        // From here on a posted Interrupt finds null, since run is about to go out of scope.
        current = nullptr;
    }
    return status;
}
