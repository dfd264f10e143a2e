#pragma once
// One run of a timeline: converts one media entry on a thread of its own into a temporary
// file beside the output, renames it on success, and reports progress to the caller.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "veska/mdes.h"
#include "veska/media.h"

namespace veska {

class Conversion {
public:
    // ended is called on the run's thread once the run has stopped working and before its last
    // report, so the timeline can give the slot to a new run from inside that report.
    Conversion(int workId, int mediaId, Media media, std::string output,
               MdesProgressCallback callback, void* user, std::function<void()> ended);
    ~Conversion();  // skips a run still going and waits for its thread
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Starts the thread: 0, or -MDES_ERR_CREATE_THREAD.
    int Start();
    // Any thread, also the run's own callback. False once the run has ended.
    bool Suspend();
    bool Resume();
    bool Skip();
    // True while the run thread waits in a pause.
    bool IsParked();
    // True once the last report has returned; the thread can then be joined at once.
    bool IsDone();
    void Join();

private:
    void Main();
    int Convert(const std::string& temporary);
    // Pause point and progress report; false when the run is to be abandoned.
    bool Tick(int64_t positionMs);
    void Report(int progress, int64_t timeLeft);
    int64_t UsedMs();

    const int m_workId;
    const int m_mediaId;
    const Media m_media;
    const std::string m_output;
    const MdesProgressCallback m_callback;
    void* const m_user;
    const std::function<void()> m_ended;
    std::thread m_thread;

    // m_lock guards m_paused, m_skipped, m_parked, m_finished, m_done and m_pausedFor; the
    // timing below it is touched by the run thread only.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_paused = false;
    bool m_skipped = false;
    bool m_parked = false;
    bool m_finished = false;
    bool m_done = false;
    std::chrono::steady_clock::duration m_pausedFor{};

    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastReport;
    int m_lastProgress = -1;
};

}  // namespace veska
