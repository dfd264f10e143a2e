#pragma once
// Collects the progress reports of media runs (tagTMdesProgInfo) that the media engine sends on
// its own threads, and lets a test wait, with a bound, for a run's first or last report. Used
// by the engine's own tests and by the converter's; include "veska/mdes.h" (or a header that
// does) before this one.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace testsupport {

// The last report of a run: it failed or was skipped (time left below 0), or it is complete.
template <typename Report>
bool IsLastReport(const Report& r)
{
    return r.llTimeLeft < 0 || (r.nProgress == 10000 && r.llTimeLeft == 0);
}

template <typename Report>
class ProgressRecorder {
public:
    // Passed to the engine as the progress callback, with the recorder as user pointer.
    static int Callback(Report* info, void* user)
    {
        auto* self = static_cast<ProgressRecorder*>(user);
        std::function<void(int)> first;
        {
            std::lock_guard<std::mutex> hold(self->m_lock);
            if (self->m_reports[info->nWorkID].empty()) first = self->m_onFirst;
        }
        // The action runs before the report is recorded, so a test that waits for the first
        // report finds the action done (a pause the test later resumes cannot land after the
        // resume). A run reports from one thread, so no second report of it comes meanwhile.
        if (first) first(info->nWorkID);
        {
            std::lock_guard<std::mutex> hold(self->m_lock);
            self->m_reports[info->nWorkID].push_back(*info);
        }
        self->m_changed.notify_all();
        return 0;
    }

    // Called with the work id from inside each run's first report (before any work), on the
    // engine's thread; an empty action clears it. A pause or suspend of the run goes here.
    void OnFirstReport(std::function<void(int workId)> action)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_onFirst = std::move(action);
    }

    // Waits until the run's last report (or the bound); false on the bound. last, when given,
    // receives that report.
    bool WaitEnded(int workId, Report* last = nullptr,
                   std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> hold(m_lock);
        const bool ended = m_changed.wait_for(hold, bound, [&] {
            const auto& list = m_reports[workId];
            return !list.empty() && IsLastReport(list.back());
        });
        if (ended && last) *last = m_reports[workId].back();
        return ended;
    }

    // Waits until the run's first report (or the bound); false on the bound.
    bool WaitFirst(int workId, std::chrono::seconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, bound, [&] { return !m_reports[workId].empty(); });
    }

    std::vector<Report> Reports(int workId)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reports[workId];
    }

    // The run's last report so far; a run without reports is a test error.
    Report Last(int workId)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reports[workId].back();
    }

private:
    std::mutex m_lock;  // guards m_reports and m_onFirst
    std::condition_variable m_changed;
    std::map<int, std::vector<Report>> m_reports;
    std::function<void(int)> m_onFirst;
};

}  // namespace testsupport
