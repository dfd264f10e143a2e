#pragma once
// The resolution of a page address that the site table cannot serve: the external resolver
// program first (when the mode allows it and it is installed), then the built-in page reader.
//
// Threads: Resolve runs on one request worker thread; Stop is the one call allowed from
// another thread, after which Resolve returns false soon and every later call does at once.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fetchcore/download_inf.h"
#include "fetchcore/resolve/mediaplan.h"

namespace System {
namespace Net {
class WebRequest;
}  // namespace Net
}  // namespace System

namespace resolve {

class ExternalProgram;

class Resolver {
public:
    Resolver(const tagResolverParam& settings, const tagProxyParam& proxy);
    ~Resolver();

    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // Fills plan from pageUrl (an http or https address) and returns true when a path found a
    // plan with at least one format; otherwise false with reason in words (one line) for the
    // task's failure ("no video found on the page", "yt-dlp: ERROR: ..."). Also false, with no
    // reason, once stopped.
    bool Resolve(const std::string& pageUrl, MediaPlan& plan, std::string& reason);

    // Any thread: ends a running resolution early (the external program is killed with its
    // children); one-way.
    void Stop();

    // The external program's command line for pageUrl (argv[0] = program): no cookie or
    // password is ever on it. Credentials of the proxy go to the child's environment instead
    // (environment, "NAME=value" entries).
    std::vector<std::string> ExternalCommand(const std::string& program, const std::string& pageUrl,
                                             std::vector<std::string>& environment) const;

    // The external program's time and output limits for every later run (tests shorten them).
    void SetExternalLimits(uint64_t timeLimitMs, size_t outputCap);

private:
    // The built-in page reader: the answer itself when it is a media file or manifest, else
    // what the HTML page names.
    bool ReadPageItself(const std::string& pageUrl, MediaPlan& plan, std::string& reason);
    // The external program: true with a plan that has formats; false with reason otherwise
    // (also when it is not installed: reason says so, and missing is set).
    bool AskExternal(const std::string& pageUrl, MediaPlan& plan, std::string& reason,
                     bool& missing);

    tagResolverParam m_Settings;
    tagProxyParam m_Proxy;
    std::atomic<bool> m_bStop{false};  // written by Stop on any thread
    // The page request running now, for Stop. m_RequestMutex guards the pointer.
    std::mutex m_RequestMutex;
    std::shared_ptr<System::Net::WebRequest> m_pRequest;
    // The external program of this resolver; its Stop is safe from any thread.
    std::unique_ptr<ExternalProgram> m_pExternal;
};

}  // namespace resolve
