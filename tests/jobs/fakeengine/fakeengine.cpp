/*
 * The extern "C" entry points at the end each forward to the one Engine singleton. The singleton
 * records init, proxy, resolver and cleanup calls, and keeps each accepted request as a heap
 * Request whose address is the handle returned to the caller. One mutex guards all recorded state,
 * and a condition variable is notified on each new request and each destroy, so waitRequests and
 * waitDestroyed can block with a timeout. deliver() calls the state callback that onInit saved, so
 * DownloadInit must run before any code can reach the CDown.
 */
#include "fakeengine/fakeengine.h"

#include <cstring>

namespace fake {

Engine& Engine::instance()
{
    static Engine engine;
    return engine;
}

void Engine::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests are freed only here, so any handle or pointer a test took earlier must not be used
    // after reset.
    for (Request* r : m_requests) delete r;
    m_requests.clear();
    m_proxies.clear();
    m_resolvers.clear();
    m_inits = m_cleanups = 0;
    m_env = tagEnvironmentData{};
    m_onDestroy = nullptr;
}

int Engine::initCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inits;
}

int Engine::cleanupCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cleanups;
}

tagEnvironmentData Engine::environment()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_env;
}

std::vector<tagProxyParam> Engine::proxies()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_proxies;
}

std::vector<tagResolverParam> Engine::resolvers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resolvers;
}

int Engine::requestCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

Request Engine::request(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock; at() throws for an index out of range.
    return *m_requests.at(static_cast<size_t>(index));
}

void* Engine::handle(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.at(static_cast<size_t>(index));
}

int Engine::indexOfHandle(void* handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_requests.size(); ++i)
        if (m_requests[i] == handle) return static_cast<int>(i);
    return -1;
}

int Engine::lastIndexOf(const std::string& taskId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Walks backwards so a restarted task yields its newest request: for ids A, B, A this gives 2
    // for A.
    for (size_t i = m_requests.size(); i-- > 0;)
        if (m_requests[i]->taskId == taskId) return static_cast<int>(i);
    return -1;
}

int Engine::deliver(const std::string& taskId, int code, double value, const char* text)
{
    // The environment is copied under the lock and the callback runs without it, so a callback
    // that calls back into the engine does not block on m_mutex.
    tagEnvironmentData env = environment();
    // The id goes into a zeroed 64-byte buffer and is cut to 63 characters, so it always stays
    // terminated.
    char id[64] = {};
    std::strncpy(id, taskId.c_str(), sizeof id - 1);
    tagStatePayload payload{value, text ? static_cast<int32_t>(std::strlen(text)) : 0, text};
    // A payload is passed only for a nonzero value or a non-null text; otherwise the callback
    // receives null.
    const bool hasPayload = value != 0 || text;
    return env.StateCallBack(env.pUIObjtct, id, static_cast<tagDownloadStateCode>(code),
                             hasPayload ? &payload : nullptr);
}

int Engine::deliverOnThread(const std::string& taskId, int code, double value, const char* text,
                            std::thread::id* thread)
{
    int result = 0;
    // The lambda captures by reference; joining before return keeps result, taskId, text and
    // thread valid for the worker.
    std::thread worker([&] {
        if (thread) *thread = std::this_thread::get_id();
        result = deliver(taskId, code, value, text);
    });
    worker.join();
    return result;
}

bool Engine::waitRequests(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [&] { return static_cast<int>(m_requests.size()) >= count; });
}

bool Engine::waitDestroyed(int index, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // at() runs on every wake, so index must already name an existing request.
    return m_changed.wait_for(
        lock, timeout, [&] { return m_requests.at(static_cast<size_t>(index))->destroyCount > 0; });
}

void Engine::setOnDestroy(std::function<void(void*)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onDestroy = std::move(hook);
}

int Engine::onInit(tagEnvironmentData* env, tagProxyParam*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_inits;
    m_env = *env;
    return 1;
}

void* Engine::onRequest(tagTaskInfo* task)
{
    // Refuses as the engine does: synchronously, with code 7, for a short address.
    if (!task || std::strlen(task->szWebUrl) <= 9) {
        deliver(task ? task->szTaskID : "", DOWNLOAD_STATE_DOWNLOAD_FAIL);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The Request's own address is the handle; the notify wakes waitRequests.
    auto* r = new Request;
    r->taskId = task->szTaskID;
    r->url = task->szWebUrl;
    r->mode = task->nDownloadMode;
    r->width = task->nVideoWidth;
    r->height = task->nVideoHeight;
    m_requests.push_back(r);
    m_changed.notify_all();
    return r;
}

void Engine::onDestroy(void* handle)
{
    // The hook is copied out and run without the lock, so it may call deliver or other engine
    // methods; the destroy is recorded only after it returns.
    std::function<void(void*)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_onDestroy;
    }
    if (hook) hook(handle);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* r = static_cast<Request*>(handle);
    // A count rather than a flag shows a handle destroyed twice; the Request stays allocated until
    // reset().
    ++r->destroyCount;
    r->destroyThread = std::this_thread::get_id();
    m_changed.notify_all();
}

int Engine::onSetProxy(tagProxyParam* proxy)
{
    // A null pointer gets -1; otherwise the parameters are copied and 1 is returned.
    if (!proxy) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxies.push_back(*proxy);
    return 1;
}

int Engine::onSetResolver(const tagResolverParam* param)
{
    if (!param) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resolvers.push_back(*param);
    return 1;
}

int Engine::onCleanup()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_cleanups;
    // Cleanup only counts and returns 0; requests and the stored environment are kept.
    return 0;
}

}  // namespace fake

extern "C" {

int DownloadInit(tagEnvironmentData* env, tagProxyParam* proxy)
{
    return fake::Engine::instance().onInit(env, proxy);
}

void* DownloadRequest(tagTaskInfo* task)
{
    return fake::Engine::instance().onRequest(task);
}

void DownloadDestroyRequest(void* handle)
{
    fake::Engine::instance().onDestroy(handle);
}

int DownloadSetProxyParam(tagProxyParam* proxy)
{
    return fake::Engine::instance().onSetProxy(proxy);
}

int DownloadSetResolverParam(const tagResolverParam* param)
{
    return fake::Engine::instance().onSetResolver(param);
}

int DownloadCleanup(void)
{
    return fake::Engine::instance().onCleanup();
}

}  // extern "C"
