#include "tovaro-get/pagemode.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>

#include "fetchcore/download_inf.h"

namespace {

// The engine's proxy record from "HOST:PORT"; false when the text is not of that form.
bool ParseProxy(const std::string& text, tagProxyParam& proxy)
{
    std::memset(&proxy, 0, sizeof(proxy));
    proxy.nProxyType = -1;
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535 || host.size() >= sizeof(proxy.szHost)) {
        return false;
    }
    proxy.nProxyType = 0;  // HTTP proxy
    proxy.nPort = static_cast<int32_t>(port);
    std::snprintf(proxy.szHost, sizeof(proxy.szHost), "%s", host.c_str());
    return true;
}

// The task key the task manager uses: MD5 of the address, 32 upper-case hexadecimal digits.
std::string TaskKey(const std::string& url)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

bool MakeFolders(const std::string& path)
{
    for (std::string::size_type at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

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

// One run of page addresses, one task at a time. The engine calls OnState from its threads;
// the main thread waits in Run. m_Mutex guards every field below it and the output streams.
class PageRun {
public:
    explicit PageRun(const Options& options) : m_Options(options) {}

    int Run();
    void Interrupt();

    static int StateCallBack(void* owner, const char* taskId, tagDownloadStateCode code,
                             const void* payload);

private:
    void OnState(const char* taskId, tagDownloadStateCode code, const tagStatePayload* payload);
    bool IsFinal(tagDownloadStateCode code) const;

    const Options m_Options;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bInterrupted = false;
    bool m_bTaskDone = false;
    tagDownloadStateCode m_FinalCode = DOWNLOAD_STATE_NONE;
    std::string m_strKey;
    double m_dTotal = 0;
    double m_dPercent = 0;
    double m_dSpeed = 0;
    bool m_bProgressShown = false;
};

int PageRun::StateCallBack(void* owner, const char* taskId, tagDownloadStateCode code,
                           const void* payload)
{
    static_cast<PageRun*>(owner)->OnState(taskId, code,
                                          static_cast<const tagStatePayload*>(payload));
    return 0;
}

bool PageRun::IsFinal(tagDownloadStateCode code) const
{
    if (code == DOWNLOAD_STATE_NONE || code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS ||
        code == DOWNLOAD_STATE_DOWNLOAD_FAIL) {
        return true;
    }
    // A thumbnail result ends an information-only task; otherwise the video follows.
    return m_Options.bInfoOnly &&
           (code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS || code == DOWNLOAD_STATE_THUMBNAIL_FAIL);
}

void PageRun::OnState(const char* taskId, tagDownloadStateCode code, const tagStatePayload* payload)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The engine's 64-byte key buffer; one task runs at a time, so it is m_strKey's task.
    const std::string key = taskId != nullptr ? std::string(taskId, strnlen(taskId, 64)) : m_strKey;
    const double value = payload != nullptr ? payload->dValue : 0;
    const char* text = payload != nullptr && payload->szText != nullptr ? payload->szText : "";
    if (m_Options.bEvents) {
        std::printf("%s\t%d\t%.17g\t%s\n", key.c_str(), static_cast<int>(code), value, text);
        std::fflush(stdout);
    } else {
        switch (code) {
            case DOWNLOAD_STATE_TITLE:
                std::fprintf(stderr, "%s\n", text);
                break;
            case DOWNLOAD_STATE_FILE_SIZE:
                m_dTotal = value;
                break;
            case DOWNLOAD_STATE_PROGRESS:
                m_dPercent = value;
                break;
            case DOWNLOAD_STATE_SPEED:
                m_dSpeed = value;
                break;
            default:
                break;
        }
        if (code == DOWNLOAD_STATE_PROGRESS || code == DOWNLOAD_STATE_SPEED) {
            std::fprintf(stderr, "\r%6.2f%%  %s  %s/s   ", m_dPercent, HumanSize(m_dTotal).c_str(),
                         HumanSize(m_dSpeed).c_str());
            m_bProgressShown = true;
        }
        if (IsFinal(code)) {
            if (m_bProgressShown) std::fputc('\n', stderr);
            if (code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS ||
                code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS) {
                std::fprintf(stderr, "%s\n", text);
            } else {
                std::fprintf(stderr, "tovaro-get: failed (code %d)\n", static_cast<int>(code));
            }
        }
        std::fflush(stderr);
    }
    if (IsFinal(code)) {
        m_FinalCode = code;
        m_bTaskDone = true;
        m_Changed.notify_all();
    }
}

void PageRun::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bInterrupted = true;
    m_Changed.notify_all();
}

int PageRun::Run()
{
    const tagDownloadStateCode success =
        m_Options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    bool allSucceeded = true;
    std::set<std::string> seen;
    for (const std::string& url : m_Options.urls) {
        const std::string key = TaskKey(url);
        if (!seen.insert(key).second) continue;  // the same address is one task

        tagTaskInfo task;
        std::memset(&task, 0, sizeof(task));
        std::snprintf(task.szTaskID, sizeof(task.szTaskID), "%s", key.c_str());
        std::snprintf(task.szWebUrl, sizeof(task.szWebUrl), "%s", url.c_str());
        task.nDownloadMode = m_Options.bInfoOnly ? -1 : 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bInterrupted) return EXIT_SOME_FAILED;
            m_strKey = key;
            m_bTaskDone = false;
            m_FinalCode = DOWNLOAD_STATE_NONE;
            m_dTotal = m_dPercent = m_dSpeed = 0;
            m_bProgressShown = false;
        }
        // A refused request reports its code 7 before DownloadRequest returns.
        void* handle = DownloadRequest(&task);
        bool interrupted = false;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_bTaskDone || m_bInterrupted; });
            interrupted = !m_bTaskDone;
            if (m_FinalCode != success) allSucceeded = false;
        }
        // Destroying a running request stops it; its blocks stay in the resume database.
        if (handle != nullptr) DownloadDestroyRequest(handle);
        if (interrupted) {
            if (!m_Options.bEvents) std::fprintf(stderr, "\ntovaro-get: interrupted\n");
            return EXIT_SOME_FAILED;
        }
    }
    return allSucceeded ? EXIT_ALL_DONE : EXIT_SOME_FAILED;
}

}  // namespace

int RunPageMode(const Options& options)
{
    if (!options.strSaveTo.empty() || !options.strHistory.empty() || !options.strProfile.empty() ||
        options.nMax != Options().nMax) {
        std::fprintf(stderr,
                     "tovaro-get: --save-to, --history, --max and --profile need the task "
                     "manager, which this build does not use yet\n");
        return EXIT_USAGE;
    }
    tagProxyParam proxy;
    if (!options.strProxy.empty() && !ParseProxy(options.strProxy, proxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        return EXIT_USAGE;
    }
    const std::string dataDir = options.strDataDir.empty() ? DefaultDataDir() : options.strDataDir;
    if (!MakeFolders(dataDir)) {
        std::fprintf(stderr, "tovaro-get: cannot create %s\n", dataDir.c_str());
        return EXIT_SOME_FAILED;
    }

    // SIGINT and SIGTERM go to one waiting thread (the engine's threads inherit the mask), so
    // the main thread can stop the downloads through the engine and keep their resume state.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The waiting thread is never joined; it shares the run so that a late signal finds it.
    const auto run = std::make_shared<PageRun>(options);
    std::thread([run, stopSignals] {
        int signal = 0;
        if (sigwait(&stopSignals, &signal) == 0) run->Interrupt();
    }).detach();

    tagEnvironmentData env;
    std::memset(&env, 0, sizeof(env));
    env.pUIObjtct = run.get();
    env.StateCallBack = PageRun::StateCallBack;
    env.nThreadNumber = 3;
    env.nReserved1 = -1;
    env.nReserved2 = -1;
    std::snprintf(env.szDataPath, sizeof(env.szDataPath), "%s", dataDir.c_str());

    DownloadInit(&env, options.strProxy.empty() ? nullptr : &proxy);
    const int status = run->Run();
    DownloadCleanup();
    return status;
}
