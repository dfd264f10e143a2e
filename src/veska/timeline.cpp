/*
 * Holds one caller's probed media entries and conversion runs behind one mutex, handing out
 * increasing ids for each. Run starts a Conversion and counts it as active; the run's end
 * callback, RunEnded, lowers that count, and runs that have finished are joined and freed lazily
 * by ReapDone at the next Run. Destruction moves the runs out under the lock and destroys them
 * after releasing it, because each run's end callback takes the same lock.
 */
#include "veska/timeline.h"

#include <utility>

#include "veska/conversion.h"
#include "veska/errors.h"

namespace veska {

Timeline::Timeline() = default;

Timeline::~Timeline()
{
    std::map<int, std::unique_ptr<Conversion>> runs;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        runs.swap(m_runs);
    }
    // Each run's destructor skips and joins it; its RunEnded takes m_lock, so not held here.
    runs.clear();
}

int Timeline::SetConcurrentRuns(int count)
{
    // Lowering the limit below the number of active runs stops no run; it only refuses new Run
    // calls until enough have ended.
    if (count < 1 || count > kMaxRuns) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    m_maxRuns = count;
    return 0;
}

int Timeline::AddMedia(const char* path)
{
    if (!path || !*path) return -MDES_ERR_INVALID_PARAM;
    Media media;
    // Probing reads the file; done outside the lock so runs keep reporting meanwhile.
    const int r = ProbeMedia(path, &media);
    if (r < 0) return r;
    std::lock_guard<std::mutex> hold(m_lock);
    // Ids start at 0 and are never reused, so a removed id stays invalid.
    const int id = m_nextMediaId++;
    m_media.emplace(id, std::move(media));
    return id;
}

int Timeline::RemoveMedia(int mediaId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_media.erase(mediaId) ? 0 : -MDES_ERR_INVALID_FILE_ID;
}

int Timeline::GetDuration(int mediaId, long long* duration)
{
    if (!duration) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    *duration = it->second.durationMs;
    return 0;
}

int Timeline::GetVideoSize(int mediaId, int* width, int* height)
{
    if (!width || !height) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    *width = it->second.hasVideo ? it->second.width : 0;
    *height = it->second.hasVideo ? it->second.height : 0;
    return 0;
}

int Timeline::GetEncodedSize(int mediaId, long long* size)
{
    if (!size) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    // The estimate is drawn from the export setting, so it waits until one is set.
    if (!it->second.hasSetting) return -MDES_ERR_NOT_READY;
    *size = EstimateEncodedSize(it->second);
    return 0;
}

int Timeline::GetPathName(int mediaId, char** path)
{
    if (!path) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    *path = it->second.path.data();
    return 0;
}

int Timeline::GetMedia(int mediaId, Media* media)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    *media = it->second;
    return 0;
}

int Timeline::SetExportSetting(int mediaId, const tagMdesExportSetting& setting)
{
    // Checked before the lock is taken; an invalid setting leaves the entry as it was.
    const int r = CheckSetting(setting);
    if (r < 0) return r;
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    it->second.setting = setting;
    it->second.hasSetting = true;
    return 0;
}

int Timeline::Run(int mediaId, const char* output, MdesProgressCallback callback, void* user)
{
    if (!output || !*output) return -MDES_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(m_lock);
    // Runs that have finished are joined and freed here, on every Run call.
    ReapDone();
    auto it = m_media.find(mediaId);
    if (it == m_media.end()) return -MDES_ERR_INVALID_FILE_ID;
    if (!it->second.hasSetting) return -MDES_ERR_NOT_READY;
    // m_activeRuns drops at each run's end callback, so a run that has ended but is not yet reaped
    // holds no slot. With a limit of 2, one running and one ended, the call goes ahead.
    if (m_activeRuns >= m_maxRuns) return -MDES_ERR_OVER_MAX_RUN;
    const int workId = m_nextWorkId++;
    auto run = std::make_unique<Conversion>(workId, mediaId, it->second, output, callback, user,
                                            [this] { RunEnded(); });
    // Counted before Start. If Start fails, the count is put back and the run is destroyed without
    // being stored.
    ++m_activeRuns;
    const int r = run->Start();
    if (r < 0) {
        --m_activeRuns;
        return r;
    }
    m_runs.emplace(workId, std::move(run));
    return workId;
}

// Takes m_lock, so nothing may wait for a run's end while holding that lock; this is why the
// destructor releases it first.
void Timeline::RunEnded()
{
    std::lock_guard<std::mutex> hold(m_lock);
    --m_activeRuns;
}

void Timeline::ReapDone()
{
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if (it->second->IsDone()) {
            // Joined before the erase, so the thread has finished when its Conversion is
            // destroyed.
            it->second->Join();
            it = m_runs.erase(it);
        } else {
            ++it;
        }
    }
}

// Requires m_lock held; the pointer is good only while it stays held.
Conversion* Timeline::FindRun(int workId)
{
    auto it = m_runs.find(workId);
    return it == m_runs.end() ? nullptr : it->second.get();
}

int Timeline::Suspend(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Conversion* run = FindRun(workId);
    // An unknown id and a run that refuses the request give the same code.
    return run && run->Suspend() ? 0 : -MDES_ERR_INVALID_PARAM;
}

int Timeline::Resume(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Conversion* run = FindRun(workId);
    return run && run->Resume() ? 0 : -MDES_ERR_INVALID_PARAM;
}

int Timeline::Skip(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Conversion* run = FindRun(workId);
    return run && run->Skip() ? 0 : -MDES_ERR_INVALID_PARAM;
}

bool Timeline::IsParked(int workId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Conversion* run = FindRun(workId);
    return run && run->IsParked();
}

}  // namespace veska
