#pragma once
// Collects the progress reports of runs from the engine's threads, and lets a test wait for the
// end of a run with a bound.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "veska/mdes.h"

class Recorder {
public:
    // Passed to MdesRun2 with the Recorder as user pointer.
    static int Callback(tagTMdesProgInfo* info, void* user);

    // When set, each run is suspended from inside its first report (before any work).
    void SuspendOnFirstReport(void* timeline) { m_suspendOn = timeline; }

    // Waits until the run's last report (or the bound); false on the bound.
    bool WaitEnded(int workId, std::chrono::seconds bound = std::chrono::seconds(60));
    std::vector<tagTMdesProgInfo> Reports(int workId);
    // The run's last report; only valid after WaitEnded returned true.
    tagTMdesProgInfo Last(int workId);

private:
    std::mutex m_lock;  // guards m_reports
    std::condition_variable m_changed;
    std::map<int, std::vector<tagTMdesProgInfo>> m_reports;
    void* m_suspendOn = nullptr;
};

inline bool IsLastReport(const tagTMdesProgInfo& r)
{
    return r.llTimeLeft < 0 || (r.nProgress == 10000 && r.llTimeLeft == 0);
}

// Waits for a condition polled every few milliseconds, up to a bound.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
