/*
 * Holds process-wide engine settings behind a single mutex: libcurl's global initialisation state,
 * a filtered copy of the proxy, the resume-database flag, the resolver settings and the stream
 * segment count. Init and Cleanup pair curl_global_init with curl_global_cleanup. Each setter and
 * getter takes the lock and copies the whole value, so a reader on another thread never sees a
 * half-written record.
 */
#include "fetchcore/engine/downloadfactory.h"

#include <cstring>

#include <curl/curl.h>

#include "fetchcore/stream/streamdownload.h"

namespace download {

Factory::Factory() : m_nStreamSegments(stream::StreamDownload::kDefaultParallel)
{
    // The unset proxy has zeroed texts and type -1, the same state StoreProxy leaves after it
    // refuses a record.
    std::memset(&m_Proxy, 0, sizeof(m_Proxy));
    m_Proxy.nProxyType = -1;
}

Factory::~Factory() = default;

void Factory::Init(const tagEnvironmentData*, const tagProxyParam* proxy)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Once libcurl is initialised, a repeated Init returns at once and keeps the proxy and flags.
    // A failed curl_global_init leaves the state at -1, so the next Init tries again.
    if (m_nCurlState == 1) return;
    m_nReserved = -9;
    m_bCleanedUp = false;
    if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) m_nCurlState = 1;
    StoreProxy(proxy);
    // The proxy given to Init is the starting proxy, not a change.
    m_bProxyChanged = false;
}

void Factory::SetProxy(const tagProxyParam* proxy)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    StoreProxy(proxy);
    m_bProxyChanged = true;
}

void Factory::Cleanup()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nReserved = -9;
    m_bCleanedUp = true;
    // libcurl is released only when this factory initialised it. Resetting the state to -1 lets a
    // later Init initialise it again.
    if (m_nCurlState == 1) {
        curl_global_cleanup();
        m_nCurlState = -1;
    }
}

void Factory::SetResumeDatabaseOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bResumeDatabaseOpen = open;
}

bool Factory::ResumeDatabaseOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bResumeDatabaseOpen;
}

bool Factory::CurlInitialised() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nCurlState == 1;
}

bool Factory::ProxyChanged() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bProxyChanged;
}

tagProxyParam Factory::Proxy() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Proxy;
}

void Factory::SetResolverParam(const tagResolverParam& param)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Resolver = param;
}

tagResolverParam Factory::ResolverParam() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Resolver;
}

void Factory::SetStreamSegments(int count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nStreamSegments = count;
}

int Factory::StreamSegments() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nStreamSegments;
}

void Factory::StoreProxy(const tagProxyParam* proxy)
{
    std::memset(&m_Proxy, 0, sizeof(m_Proxy));
    m_Proxy.nProxyType = -1;
    if (proxy == nullptr || proxy->nProxyType == -1) return;
    // Copying szHost into a buffer one byte longer guarantees a terminator, so strlen stays inside
    // the buffer even when szHost is full. For example, host "ab" has length 2, so the record
    // stays cleared with type -1.
    char host[sizeof(proxy->szHost) + 1] = {0};
    std::memcpy(host, proxy->szHost, sizeof(proxy->szHost));
    if (std::strlen(host) >= 3) std::memcpy(&m_Proxy, proxy, sizeof(m_Proxy));
}

}  // namespace download
