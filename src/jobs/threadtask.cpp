/*
 * Destroys one engine request on a pool thread, then runs the optional completion callback on that
 * same thread.
 */
#include "jobs/threadtask.h"

#include "fetchcore/download_inf.h"

CThreadTask::CThreadTask(void* handle, std::function<void()> done) : m_done(std::move(done))
{
    setAutoDelete(true);
    m_handle.store(handle, std::memory_order_release);
}

void CThreadTask::setObject(void* handle)
{
    m_handle.store(handle, std::memory_order_release);
}

void CThreadTask::run()
{
    void* handle = m_handle.load(std::memory_order_acquire);
    // A null handle skips the destroy, but done still runs.
    if (handle) DownloadDestroyRequest(handle);
    if (m_done) m_done();
}
