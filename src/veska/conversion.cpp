/*
 * Runs one media conversion on a thread of its own and reports its progress to the caller's
 * callback. Main sends a first report, creates a hidden temporary file beside the output, runs the
 * Transcoder with Tick as its per-position callback, then renames the file into place or removes
 * it. Suspend, Resume and Skip flip flags under m_lock and wake the condition variable, which Tick
 * waits on while paused; once m_finished is set they return false. After the work, Main sets
 * m_finished, calls m_ended, sends the last report and only then sets m_done, so IsDone means the
 * thread is about to return.
 */
#include "veska/conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "veska/errors.h"
#include "veska/transcoder.h"
#include "veska/units.h"

namespace veska {

namespace {

// Reports of a run come at most this often, and only when the progress moved.
constexpr std::chrono::milliseconds kReportInterval{100};

// A hidden name in the output's folder, so the final rename stays on one file system.
std::string TemporaryTemplate(const std::string& output)
{
    // "/tmp/out.mp4" gives "/tmp/.out.mp4.XXXXXX"; a name without a slash gives ".out.mp4.XXXXXX"
    // in the current folder.
    const size_t slash = output.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// The process's file mode mask, read without changing it (umask() would, for every thread).
mode_t ProcessUmask()
{
    // Where the file or its Umask line is missing, 022 is assumed. A mask of 027 gives files of
    // mode 0640.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

}  // namespace

Conversion::Conversion(int workId, int mediaId, Media media, std::string output,
                       MdesProgressCallback callback, void* user, std::function<void()> ended)
    : m_workId(workId),
      m_mediaId(mediaId),
      m_media(std::move(media)),
      m_output(std::move(output)),
      m_callback(callback),
      m_user(user),
      m_ended(std::move(ended))
{
}

Conversion::~Conversion()
{
    // Skipping first wakes a paused run, which would otherwise wait forever and hang the join.
    Skip();
    Join();
}

int Conversion::Start()
{
    // std::thread throws system_error when the thread cannot be created.
    try {
        m_thread = std::thread(&Conversion::Main, this);
    } catch (const std::system_error&) {
        return -MDES_ERR_CREATE_THREAD;
    }
    return 0;
}

bool Conversion::Suspend()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_finished) return false;
    m_paused = true;
    return true;
}

bool Conversion::Resume()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_finished) return false;
    m_paused = false;
    // Wakes a run parked in Tick so it rechecks the flags.
    m_wake.notify_all();
    return true;
}

bool Conversion::Skip()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_finished) return false;
    // A paused run is woken too and leaves Tick with false.
    m_skipped = true;
    m_wake.notify_all();
    return true;
}

bool Conversion::IsParked()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_parked;
}

bool Conversion::IsDone()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_done;
}

void Conversion::Join()
{
    // Not joinable when Start failed or the thread was already joined; the run's own thread must
    // not call this, since a thread joining itself throws.
    if (m_thread.joinable()) m_thread.join();
}

int64_t Conversion::UsedMs()
{
    std::chrono::steady_clock::duration paused;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        paused = m_pausedFor;
    }
    // Wall time since the start minus the time spent parked.
    const auto used = std::chrono::steady_clock::now() - m_started - paused;
    return std::chrono::duration_cast<std::chrono::milliseconds>(used).count();
}

void Conversion::Report(int progress, int64_t timeLeft)
{
    tagTMdesProgInfo info{};
    info.nMediaID = m_mediaId;
    info.nWorkID = m_workId;
    info.nProgress = progress;
    info.llTimeUsed = UsedMs();
    info.llTimeLeft = timeLeft;
    if (m_callback) m_callback(&info, m_user);
}

bool Conversion::Tick(int64_t positionMs)
{
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The time parked is added to m_pausedFor, so pauses are left out of the time used and the
        // estimate.
        if (m_paused && !m_skipped) {
            const auto since = std::chrono::steady_clock::now();
            m_parked = true;
            m_wake.wait(hold, [this] { return !m_paused || m_skipped; });
            m_parked = false;
            m_pausedFor += std::chrono::steady_clock::now() - since;
        }
        // A skip is also honoured right after a pause ends.
        if (m_skipped) return false;
    }
    const int progress = ProgressOf(positionMs, m_media.durationMs);
    const auto now = std::chrono::steady_clock::now();
    // Reports only when progress grew and at least 100 ms passed since the last one; since
    // m_lastReport starts at m_started, the first report from here waits 100 ms.
    if (progress > m_lastProgress && now - m_lastReport >= kReportInterval) {
        const int64_t used = UsedMs();
        // Linear extrapolation: if 2500 of 10000 took 30000 ms, 30000 * 7500 / 2500 = 90000 ms are
        // left.
        const int64_t left = progress > 0 ? used * (kProgressComplete - progress) / progress : 0;
        m_lastProgress = progress;
        m_lastReport = now;
        Report(progress, left);
    }
    return true;
}

int Conversion::Convert(const std::string& temporary)
{
    Transcoder transcoder(m_media.path, m_media.setting);
    // Tick runs on this thread for each position, and its false result is the transcoder's signal
    // to give up.
    return transcoder.Run(temporary, [this](int64_t positionMs) { return Tick(positionMs); });
}

void Conversion::Main()
{
    // These timing fields are written here, on the run thread, which is the only one that uses
    // them.
    m_started = std::chrono::steady_clock::now();
    m_lastProgress = 0;
    m_lastReport = m_started;
    Report(0, 0);

    std::string pattern = TemporaryTemplate(m_output);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the six X's in place and creates the file exclusively, hence the writable
    // buffer.
    const int fd = mkstemp(name.data());
    int result = -MDES_ERR_CREATE_OUTPUT;
    if (fd >= 0) {
        // mkstemp makes the file private; the result gets the usual mode of a new file.
        fchmod(fd, 0666 & ~ProcessUmask());
        close(fd);
        const std::string temporary(name.data());
        result = Convert(temporary);
        // The rename replaces an existing output in one step, since the temporary file is on the
        // same file system.
        if (result == 0 && std::rename(temporary.c_str(), m_output.c_str()) != 0)
            result = -MDES_ERR_CREATE_OUTPUT;
        // On any failure the temporary file is removed, so no partial output is left.
        if (result != 0) std::remove(temporary.c_str());
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set before m_ended so Suspend, Resume and Skip refuse from here on.
        m_finished = true;
    }
    if (m_ended) m_ended();
    if (result == 0)
        Report(kProgressComplete, 0);
    else
        Report(m_lastProgress, result == Transcoder::kAbandoned ? MDES_TIMELEFT_SKIPPED : result);
    std::lock_guard<std::mutex> hold(m_lock);
    // Set only after the last report returned, so a joiner seeing it does not wait for the
    // callback.
    m_done = true;
}

}  // namespace veska
