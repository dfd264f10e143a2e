/*
 * Collects each run's progress reports by work id under one lock and wakes waiters on every
 * report. Callback is passed to the engine together with the recorder as user data. Reports and
 * Last return what has been gathered so far for a work id.
 */
#include "recorder.h"

int Recorder::Callback(tagTMdesProgInfo* info, void* user)
{
    auto* self = static_cast<Recorder*>(user);
    bool first;
    {
        std::lock_guard<std::mutex> hold(self->m_lock);
        auto& list = self->m_reports[info->nWorkID];
        first = list.empty();
        list.push_back(*info);
    }
    self->m_changed.notify_all();
    // Only the first report of each work id suspends it, and only when a timeline to suspend on is
    // set.
    if (first && self->m_suspendOn) MdesSuspend(self->m_suspendOn, info->nWorkID);
    return 0;
}

bool Recorder::WaitEnded(int workId, std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, bound, [&] {
        auto it = m_reports.find(workId);
        // A run counts as ended once its newest report is a last report.
        return it != m_reports.end() && !it->second.empty() && IsLastReport(it->second.back());
    });
}

std::vector<tagTMdesProgInfo> Recorder::Reports(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // operator[] gives an empty list for a work id with no reports yet.
    return m_reports[workId];
}

tagTMdesProgInfo Recorder::Last(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reports[workId].back();
}
