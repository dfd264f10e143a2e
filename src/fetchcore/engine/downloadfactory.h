#pragma once

#include <mutex>

#include "fetchcore/download_inf.h"
#include "fetchcore/engine/singleton.h"

namespace download {

// The engine's process-wide state: the HTTP library's global initialisation and the last proxy
// the engine was given. Reached through Factory::instance() from any thread.
class Factory : public Pattern::Singleton<Factory> {
public:
    ~Factory() override;

    // Initialises libcurl globally on the first call (later calls change nothing) and takes
    // the proxy copy: type -1 when proxy is null, its type is -1 or its host is shorter than 3
    // characters, else the whole record.
    void Init(const tagEnvironmentData* env, const tagProxyParam* proxy);

    // Stores a changed proxy (same rule as Init) and raises the proxy-changed flag.
    void SetProxy(const tagProxyParam* proxy);

    // Marks the factory cleaned up and releases libcurl's global state when it was initialised.
    void Cleanup();

    // Whether the resume database is open. DownloadInit records it; without it downloads still
    // run, in full, and leave nothing to resume.
    void SetResumeDatabaseOpen(bool open);
    bool ResumeDatabaseOpen() const;

    bool CurlInitialised() const;
    bool ProxyChanged() const;
    tagProxyParam Proxy() const;

    // The resolver settings (DownloadSetResolverParam): a copy of a record already checked.
    // RESOLVER_AUTO, yt-dlp looked for on PATH and the format "best" until set.
    void SetResolverParam(const tagResolverParam& param);
    tagResolverParam ResolverParam() const;

    // Segments of a stream fetched at the same time per task (DownloadSetStreamSegments, a
    // count already checked); StreamDownload::kDefaultParallel until set.
    void SetStreamSegments(int count);
    int StreamSegments() const;

private:
    friend class Pattern::Singleton<Factory>;
    Factory();

    void StoreProxy(const tagProxyParam* proxy);

    // Written by DownloadInit, DownloadSetProxyParam and DownloadCleanup on the caller's
    // thread, read from any thread. m_Mutex guards every field below.
    mutable std::mutex m_Mutex;
    int m_nCurlState = -1;  // -1 not initialised, 1 initialised
    int m_nReserved = -9;
    bool m_bProxyChanged = false;
    bool m_bCleanedUp = false;
    tagProxyParam m_Proxy;
    bool m_bResumeDatabaseOpen = false;
    tagResolverParam m_Resolver{};
    int m_nStreamSegments;
};

}  // namespace download
