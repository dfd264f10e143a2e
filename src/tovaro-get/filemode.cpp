#include "tovaro-get/filemode.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/resumedbinfo.h"
#include "fetchcore/db/taskdetail.h"
#include "fetchcore/db/taskvalidator.h"
#include "fetchcore/net/filedownload.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/support/sysutility.h"
#include "tovaro-get/signalwatcher.h"

namespace {

// The progress line: percent, size and speed, redrawn at most five times a second.
struct ProgressLine {
    std::mutex lock;  // guards the fields below (the block threads report one at a time, but
                      // the final line is drawn from the main thread)
    bool bTerminal = false;
    uint64_t uLastDraw = 0;     // ms
    uint64_t uWindowStart = 0;  // ms, start of the speed window
    uint64_t uWindowBytes = 0;  // bytes at the window's start
    double dSpeed = 0;          // bytes per second
    uint64_t uSize = 0;
    uint64_t uNow = 0;
    bool bDrawn = false;

    void Draw()
    {
        const double mib = 1024.0 * 1024.0;
        const double percent = uSize ? 100.0 * static_cast<double>(uNow) / uSize : 0.0;
        std::fprintf(stderr, "\r%6.2f%%  %.1f of %.1f MiB  %.2f MiB/s   ", percent, uNow / mib,
                     uSize / mib, dSpeed / mib);
        std::fflush(stderr);
        bDrawn = true;
    }
};

int ReportProgress(void* owner, uint64_t fileSize, uint64_t now)
{
    auto* line = static_cast<ProgressLine*>(owner);
    std::lock_guard<std::mutex> guard(line->lock);
    const uint64_t tick = sysutility::GetTickCounts();
    line->uSize = fileSize;
    line->uNow = now;
    if (line->uWindowStart == 0) {
        line->uWindowStart = tick;
        line->uWindowBytes = now;
    } else if (tick - line->uWindowStart >= 1000) {
        line->dSpeed = static_cast<double>(now - line->uWindowBytes) * 1000.0 /
                       static_cast<double>(tick - line->uWindowStart);
        line->uWindowStart = tick;
        line->uWindowBytes = now;
    }
    if (line->bTerminal && (tick - line->uLastDraw >= 200 || now == fileSize)) {
        line->uLastDraw = tick;
        line->Draw();
    }
    return 0;
}

// Turns SIGINT and SIGTERM into a stop of the running download.
class StopOnSignal {
public:
    // The download to stop; false when a stop came already (then do not start it).
    bool Attach(System::Net::FileDownload* download)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_download = download;
        return !m_stopped;
    }
    void Detach()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_download = nullptr;
    }
    bool Stopped()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_stopped;
    }

private:
    void Stop()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
        if (m_download) m_download->StopDownload();
    }

    std::mutex m_lock;  // guards m_download and m_stopped
    System::Net::FileDownload* m_download = nullptr;
    bool m_stopped = false;
    SignalWatcher m_watcher{[this] { Stop(); }};  // last: it calls Stop until it is gone
};

bool MakeFolders(const std::string& path)
{
    std::string partial;
    for (size_t at = 0; at <= path.size(); ++at) {
        if (at == path.size() || (path[at] == '/' && at > 0)) {
            partial = path.substr(0, at);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Absolute(const std::string& path)
{
    // The engine never opens a file through a symbolic link; an output the user names
    // through one is written where the link points.
    struct stat info;
    char resolved[PATH_MAX];
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Blocks still to fetch of a stored task, or an empty map when it cannot resume: no block
// rows, the file is gone, or the server's file is not the one the blocks came from (another
// size or validator) or cannot be fetched in ranges any more.
TaskDetailMap ResumableBlocks(const DownloadingTask& row, const std::string& url,
                              std::string& realUrl, std::string& validator, bool& complete)
{
    complete = false;
    TaskDetailMap blocks;
    if (!sysutility::FileExists(row.strSavePath)) return blocks;
    if (DownloadingTask::TaskDetailMapData(row.strTaskID.c_str(), blocks) != 0) return blocks;
    System::Net::WebRequest probe(url, nullptr, nullptr);
    const std::string stored = TaskValidator::Find(row.strTaskID);
    if (probe.GetRealDownloadUrl(realUrl, url) != 1 || probe.GetFileSize() != row.uFileSize ||
        (!stored.empty() && probe.GetValidator() != stored) ||
        !probe.CheckSiteCanResumable(realUrl.empty() ? url : realUrl)) {
        // Another file (or a server that lost ranges) would end as a mix of two files.
        sysutility::WriteLogInfo("task %s: fresh start, the stored blocks cannot continue",
                                 row.strTaskID.c_str());
        blocks.clear();
        return blocks;
    }
    validator = probe.GetValidator();
    if (stored.empty() && !validator.empty()) TaskValidator::Store(row.strTaskID, validator);
    for (auto it = blocks.begin(); it != blocks.end();) {
        const TaskDetail& b = it->second;
        if (b.uEnd > 0 && b.uStart + b.uCurrent > b.uEnd) {
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
    complete = blocks.empty();
    return blocks;
}

int Download(const std::string& id, const std::string& url, const std::string& output,
             ProgressLine& progress, StopOnSignal& stopper, int& error)
{
    std::unique_ptr<DownloadingTask> row = DownloadingTask::FindTask(id.c_str());
    if (row) {
        std::string realUrl;
        std::string validator;
        bool complete = false;
        TaskDetailMap blocks = ResumableBlocks(*row, url, realUrl, validator, complete);
        if (complete) {
            DownloadingTask::DeleteEvent(nullptr, row.get());
            return 0;
        }
        if (!blocks.empty()) {
            System::Net::FileDownload download(id, url, output, 3, &progress);
            download.SetFileSize(row->uFileSize);
            download.SetValidator(validator);
            download.SetProgressReporter(ReportProgress);
            download.SetDatabaseHooks(DownloadingTask::UpdateEvent, TaskDetail::AddRowTaskDetail,
                                      TaskDetail::UpdateTaskDetail);
            if (!stopper.Attach(&download)) return 2;
            const int result =
                download.DownloadFile(id, realUrl.empty() ? url : realUrl, output, blocks);
            stopper.Detach();
            error = download.GetError();
            if (result != System::Net::FileDownload::kChanged) {
                if (result == 0) DownloadingTask::DeleteEvent(nullptr, row.get());
                return result;
            }
            // The server's file changed under the blocks: start afresh below.
        }
        // Not resumable: start again from nothing.
        DownloadingTask::DeleteEvent(nullptr, row.get());
    }

    // A file that changes on the server during the download starts afresh once.
    int result = System::Net::FileDownload::kChanged;
    for (int run = 0; run < 2 && result == System::Net::FileDownload::kChanged; ++run) {
        DownloadingTask fresh(id, url, url, output, 0, 0, 3);
        DownloadingTask::AddRowEvent(nullptr, &fresh);
        System::Net::FileDownload download(id, url, output, 3, &progress);
        download.SetProgressReporter(ReportProgress);
        download.SetDatabaseHooks(DownloadingTask::UpdateEvent, TaskDetail::AddRowTaskDetail,
                                  TaskDetail::UpdateTaskDetail);
        download.SetValidatorHook(TaskValidator::Store);
        if (!stopper.Attach(&download)) return 2;
        result = download.DownloadFile(id, url, output, 0);
        stopper.Detach();
        error = download.GetError();
        if (result == 0 || result == System::Net::FileDownload::kChanged) {
            DownloadingTask::DeleteEvent(nullptr, &fresh);
        }
    }
    return result == System::Net::FileDownload::kChanged ? 1 : result;
}

}  // namespace

bool ApplyProxy(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535 || host.size() >= 64) return false;
    tagProxyParam proxy{};
    proxy.nProxyType = 0;  // HTTP proxy
    proxy.nPort = static_cast<int32_t>(port);
    std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", host.c_str());
    System::Net::WebRequest::SetProxy(&proxy);
    return true;
}

std::string FileTaskId(const std::string& url, const std::string& absoluteOutput)
{
    // FNV-1a, 64 bits: stable across runs and builds.
    uint64_t hash = 14695981039346656037ull;
    const std::string text = url + '\n' + absoluteOutput;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char id[32];
    std::snprintf(id, sizeof id, "FILE-%016llX", static_cast<unsigned long long>(hash));
    return id;
}

int RunFileMode(const Options& options)
{
    const std::string url = options.urls.at(0);
    const std::string output = Absolute(options.urls.at(1));
    const std::string data = options.strDataDir;
    if (!MakeFolders(data)) {
        std::fprintf(stderr, "tovaro-get: cannot create the data folder %s\n", data.c_str());
        return EXIT_SOME_FAILED;
    }
    StopOnSignal stopper;  // before any other thread starts, so all of them block the signals
    curl_global_init(CURL_GLOBAL_ALL);
    if (!options.strProxy.empty() && !ApplyProxy(options.strProxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        curl_global_cleanup();
        return EXIT_USAGE;
    }
    const std::string database = sysutility::IncludeTrailingPathDelimiter(data) + "downloader.db";
    if (ResumeDBInfo::InitDataBase(database) != 0) {
        std::fprintf(stderr, "tovaro-get: cannot open %s\n", database.c_str());
        curl_global_cleanup();
        return EXIT_SOME_FAILED;
    }

    ProgressLine progress;
    progress.bTerminal = ::isatty(STDERR_FILENO) == 1;
    int error = 0;
    const int result = Download(FileTaskId(url, output), url, output, progress, stopper, error);
    {
        std::lock_guard<std::mutex> guard(progress.lock);
        if (progress.bDrawn) std::fputc('\n', stderr);
    }
    ResumeDBInfo::DataBaseCleanup();
    curl_global_cleanup();
    if (result == 0) return EXIT_ALL_DONE;
    if (result == 2) {
        std::fprintf(stderr, "tovaro-get: stopped; run the same command again to resume\n");
    } else if (error != 0) {
        // The system's own words for what the file could not take ("No space left on device").
        std::fprintf(stderr, "tovaro-get: cannot write %s: %s\n", output.c_str(),
                     std::strerror(error));
    } else {
        std::fprintf(stderr, "tovaro-get: download failed; run the same command again to resume\n");
    }
    return EXIT_SOME_FAILED;
}
