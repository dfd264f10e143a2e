#pragma once
// A thread-pool job that destroys one engine request. CDown hands the requests of ended tasks
// to the global pool, because a request must not be destroyed from its own callback thread.

#include <atomic>
#include <functional>

#include <QRunnable>

class CThreadTask : public QRunnable {
public:
    // handle: an engine request handle; done, when given, runs on the pool thread after the
    // request is destroyed. The job deletes itself after running.
    explicit CThreadTask(void* handle, std::function<void()> done = {});

    void setObject(void* handle);  // replaces the handle; before the job is started
    void run() override;           // DownloadDestroyRequest(handle), then done

private:
    std::function<void()> m_done;
    // Stored last and read first with acquire/release, so the thread that runs the job sees
    // every member as the creating thread left it, whatever the pool does in between.
    std::atomic<void*> m_handle;
};
