#pragma once
// A stand-in for the engine's five functions, for the task-manager tests: it records every
// call and lets a test deliver state codes through the stored callback, on the thread it
// chooses. Requests are never freed before reset(), so a test can inspect them afterwards.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetchcore/download_inf.h"

namespace fake {

struct Request {
    std::string taskId;
    std::string url;
    int mode = 0;
    int width = 0;
    int height = 0;
    int destroyCount = 0;
    std::thread::id destroyThread;
};

class Engine {
public:
    static Engine& instance();

    // Forgets every call and request; call between tests (no request may be in use).
    void reset();

    int initCount();
    int cleanupCount();
    tagEnvironmentData environment();
    std::vector<tagProxyParam> proxies();
    std::vector<tagResolverParam> resolvers();

    // Requests in the order DownloadRequest created them.
    int requestCount();
    Request request(int index);
    void* handle(int index);
    int indexOfHandle(void* handle);
    // Index of the newest request with that task id, or -1.
    int lastIndexOf(const std::string& taskId);

    // Delivers a code through the stored callback on the calling thread, or on a new thread
    // that is joined before returning.
    int deliver(const std::string& taskId, int code, double value = 0, const char* text = nullptr);
    int deliverOnThread(const std::string& taskId, int code, double value = 0,
                        const char* text = nullptr, std::thread::id* thread = nullptr);

    // Waits (bounded) until count requests were made; false on timeout.
    bool waitRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits (bounded) until the request at index was destroyed; false on timeout.
    bool waitDestroyed(int index, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Run inside DownloadDestroyRequest before it records the destruction, on its thread.
    void setOnDestroy(std::function<void(void*)> hook);

    // Called by the six functions.
    int onInit(tagEnvironmentData* env, tagProxyParam* proxy);
    void* onRequest(tagTaskInfo* task);
    void onDestroy(void* handle);
    int onSetProxy(tagProxyParam* proxy);
    int onSetResolver(const tagResolverParam* param);
    int onCleanup();

private:
    std::mutex m_mutex;  // guards every member below
    std::condition_variable m_changed;
    int m_inits = 0;
    int m_cleanups = 0;
    tagEnvironmentData m_env{};
    std::vector<tagProxyParam> m_proxies;
    std::vector<tagResolverParam> m_resolvers;
    std::vector<Request*> m_requests;  // owned; the pointers are the handles
    std::function<void(void*)> m_onDestroy;
};

}  // namespace fake
