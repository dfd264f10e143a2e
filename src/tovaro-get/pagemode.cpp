#include "tovaro-get/pagemode.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "fetchcore/download_inf.h"
#include "jobs/down.h"

namespace {

// What the callback learns, read by the main thread.
struct Progress {
    std::mutex lock;  // guards every field below, and standard output and error
    std::condition_variable changed;
    bool bEvents = false;
    bool bInfoOnly = false;
    std::set<std::string> keys;         // the tasks of this run
    std::map<std::string, int> finals;  // key -> final code
    struct Shown {
        double dTotal = 0;  // bytes
        double dPercent = 0;
        double dSpeed = 0;  // bytes per second
        bool bProgress = false;
    };
    std::map<std::string, Shown> shown;  // the progress line's values per key
    std::vector<std::string> toStop;     // ended with -1: the main thread frees their slots
    bool bStopped = false;               // SIGINT or SIGTERM
};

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

bool IsFinal(int code, bool infoOnly)
{
    if (code == DOWNLOAD_STATE_NONE || code == DOWNLOAD_STATE_DOWNLOAD_FAIL ||
        code == DOWNLOAD_STATE_PARSE_FAIL)
        return true;
    if (infoOnly)
        return code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS || code == DOWNLOAD_STATE_THUMBNAIL_FAIL;
    return code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
}

// One line per event must stay one line.
std::string OneLine(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

int OnEvent(void* owner, const char* key, int code, const void* payload)
{
    auto* progress = static_cast<Progress*>(owner);
    const auto* p = static_cast<const tagStatePayload*>(payload);
    const double value = p ? p->dValue : 0;
    const std::string text = OneLine(p ? p->szText : nullptr);
    std::lock_guard<std::mutex> guard(progress->lock);
    const bool final = progress->keys.count(key) && !progress->finals.count(key) &&
                       IsFinal(code, progress->bInfoOnly);
    if (progress->bEvents) {
        std::printf("%s\t%d\t%.17g\t%s\n", key, code, value, text.c_str());
        std::fflush(stdout);
    } else {
        Progress::Shown& shown = progress->shown[key];
        if (code == DOWNLOAD_STATE_TITLE) std::fprintf(stderr, "%s\n", text.c_str());
        if (code == DOWNLOAD_STATE_FILE_SIZE) shown.dTotal = value;
        if (code == DOWNLOAD_STATE_PROGRESS) shown.dPercent = value;
        if (code == DOWNLOAD_STATE_SPEED) shown.dSpeed = value;
        if (code == DOWNLOAD_STATE_PROGRESS || code == DOWNLOAD_STATE_SPEED) {
            std::fprintf(stderr, "\r%6.2f%%  %s  %s/s   ", shown.dPercent,
                         HumanSize(shown.dTotal).c_str(), HumanSize(shown.dSpeed).c_str());
            shown.bProgress = true;
        }
        if (final) {
            if (shown.bProgress) std::fputc('\n', stderr);
            if (code == (progress->bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS
                                             : DOWNLOAD_STATE_DOWNLOAD_SUCCESS))
                std::fprintf(stderr, "%s\n", text.c_str());
            else
                std::fprintf(stderr, "tovaro-get: failed (code %d)\n", code);
        }
        std::fflush(stderr);
    }
    if (final) {
        progress->finals[key] = code;
        if (code == DOWNLOAD_STATE_NONE) progress->toStop.push_back(key);
    }
    progress->changed.notify_all();
    return 0;
}

// Takes SIGINT and SIGTERM on a thread of its own (no engine code runs in a signal handler)
// and marks the run stopped.
class SignalWatcher {
public:
    explicit SignalWatcher(Progress& progress) : m_progress(progress)
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGUSR1);  // ends the watcher
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
        m_thread = std::thread([this] { Watch(); });
    }
    ~SignalWatcher()
    {
        pthread_kill(m_thread.native_handle(), SIGUSR1);
        m_thread.join();
    }

private:
    void Watch()
    {
        for (;;) {
            int signal = 0;
            if (sigwait(&m_set, &signal) != 0) continue;
            if (signal == SIGUSR1) return;
            std::lock_guard<std::mutex> guard(m_progress.lock);
            m_progress.bStopped = true;
            m_progress.changed.notify_all();
        }
    }

    Progress& m_progress;
    sigset_t m_set;
    std::thread m_thread;
};

bool ParseProxy(const std::string& text, tagProxyParam& proxy)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535 || host.size() >= sizeof proxy.szHost)
        return false;
    proxy = tagProxyParam{};
    proxy.nProxyType = 0;  // HTTP proxy
    proxy.nPort = static_cast<int32_t>(port);
    std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", host.c_str());
    return true;
}

}  // namespace

int RunPageMode(const Options& options)
{
    if (!options.strProfile.empty()) {
        std::fprintf(stderr, "tovaro-get: --profile is not built yet\n");
        return EXIT_USAGE;
    }
    tagProxyParam proxy{};
    if (!options.strProxy.empty() && !ParseProxy(options.strProxy, proxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        return EXIT_USAGE;
    }
    const QString data = QString::fromLocal8Bit(
        options.strDataDir.empty() ? DefaultDataDir().c_str() : options.strDataDir.c_str());
    // Without --save-to the downloads stay in the data folder and nothing is copied.
    const bool copy = !options.strSaveTo.empty();
    const QString saveTo =
        copy ? QFileInfo(QString::fromLocal8Bit(options.strSaveTo.c_str())).absoluteFilePath()
             : data;
    for (const QString& folder : {data, saveTo}) {
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "tovaro-get: cannot create %s\n",
                         folder.toLocal8Bit().constData());
            return EXIT_SOME_FAILED;
        }
    }
    const QString history =
        options.strHistory.empty()
            ? QString()
            : QFileInfo(QString::fromLocal8Bit(options.strHistory.c_str())).absoluteFilePath();

    Progress progress;
    progress.bEvents = options.bEvents;
    progress.bInfoOnly = options.bInfoOnly;
    SignalWatcher watcher(progress);  // before any engine thread exists, so they inherit the mask

    tagDownInfo info;
    info.pfnStateCallback = &OnEvent;
    info.strHistoryFile = history;
    info.strDataPath = data;
    info.nMaxDownload = options.nMax;
    CDown down(&info, &progress);
    if (!options.strProxy.empty()) down.setProxyInfo(&proxy);
    if (!history.isEmpty() && QFileInfo::exists(history)) down.LoadFromFile(history);

    std::vector<QString> urls;
    {
        std::lock_guard<std::mutex> guard(progress.lock);
        for (const std::string& url : options.urls) {
            const QString address = QString::fromLocal8Bit(url.c_str());
            // The same address twice is one task.
            if (progress.keys.insert(CDown::GetURLToMD5(address).toStdString()).second)
                urls.push_back(address);
        }
    }
    for (const QString& url : urls) {
        {
            std::lock_guard<std::mutex> guard(progress.lock);
            if (progress.bStopped) break;
        }
        down.DoDownVideo(url, saveTo, nullptr, options.bInfoOnly ? -1 : 1, copy);
    }

    std::unique_lock<std::mutex> lock(progress.lock);
    for (;;) {
        progress.changed.wait(lock, [&] {
            return progress.bStopped || !progress.toStop.empty() ||
                   progress.finals.size() == progress.keys.size();
        });
        if (!progress.toStop.empty()) {
            // A task that produced nothing keeps its slot in CDown until it is stopped.
            std::vector<std::string> keys;
            keys.swap(progress.toStop);
            lock.unlock();
            for (const std::string& key : keys) down.Stop(QString::fromStdString(key), false);
            lock.lock();
            continue;
        }
        break;
    }
    const bool stopped = progress.bStopped;
    lock.unlock();

    if (stopped) {
        // Waiting keys leave the queue first, so that freeing a slot starts nothing; running
        // requests are destroyed before StopAll returns, their resume rows kept.
        for (const QString& key : down.waitingKeys()) down.StopAll(key, false);
        for (const QString& key : down.runningKeys()) down.StopAll(key, true);
    }
    down.AutoSaveXmlFile();

    lock.lock();
    if (stopped && !options.bEvents) std::fprintf(stderr, "\ntovaro-get: interrupted\n");
    if (stopped || progress.finals.size() != progress.keys.size()) return EXIT_SOME_FAILED;
    const int wanted =
        options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    for (const auto& entry : progress.finals)
        if (entry.second != wanted) return EXIT_SOME_FAILED;
    return EXIT_ALL_DONE;
}

#if defined(__SANITIZE_THREAD__)
// Thread-sanitizer builds only: Qt is not built with the sanitizer, so the locks inside the
// thread pool that releases CDown's requests are invisible to it, and the pool's own
// bookkeeping looks like a race. Reports of calls made from within libQt6Core are dropped.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n";
}
#endif
