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
    bool bTerminal = false;
    std::set<std::string> keys;         // the tasks of this run
    std::map<std::string, int> finals;  // key -> final code
    std::map<std::string, std::string> titles;
    std::vector<std::string> toStop;  // ended with -1: the main thread frees their slots
    bool bStopped = false;            // SIGINT or SIGTERM
};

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
    if (progress->bEvents) {
        std::printf("%s\t%d\t%.17g\t%s\n", key, code, value, text.c_str());
        std::fflush(stdout);
    } else if (code == DOWNLOAD_STATE_TITLE) {
        progress->titles[key] = text;
        std::fprintf(stderr, "%s%s\n", progress->bTerminal ? "\r" : "", text.c_str());
    } else if (code == DOWNLOAD_STATE_PROGRESS && progress->bTerminal) {
        std::fprintf(stderr, "\r%6.2f%%  %s   ", value, progress->titles[key].c_str());
        std::fflush(stderr);
    }
    if (progress->keys.count(key) && !progress->finals.count(key) &&
        IsFinal(code, progress->bInfoOnly)) {
        progress->finals[key] = code;
        if (code == DOWNLOAD_STATE_NONE) progress->toStop.push_back(key);
        if (!progress->bEvents) {
            const bool done = code == (progress->bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS
                                                           : DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
            const std::string& title = progress->titles[key];
            std::fprintf(stderr, "%s%s: %s (code %d)\n", progress->bTerminal ? "\r" : "",
                         title.empty() ? key : title.c_str(), done ? "done" : "failed", code);
        }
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
    const QString saveTo =
        options.strSaveTo.empty()
            ? QDir::currentPath()
            : QFileInfo(QString::fromLocal8Bit(options.strSaveTo.c_str())).absoluteFilePath();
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
    progress.bTerminal = !options.bEvents && ::isatty(STDERR_FILENO);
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
        down.DoDownVideo(url, saveTo, nullptr, options.bInfoOnly ? -1 : 1, true);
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
    if (progress.bTerminal) std::fputc('\n', stderr);
    if (stopped || progress.finals.size() != progress.keys.size()) return EXIT_SOME_FAILED;
    const int wanted =
        options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    for (const auto& entry : progress.finals)
        if (entry.second != wanted) return EXIT_SOME_FAILED;
    return EXIT_ALL_DONE;
}
