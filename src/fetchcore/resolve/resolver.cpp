/*
 * Resolve turns a page address into a MediaPlan by asking the external program (AskExternal), by
 * reading the page itself (ReadPageItself), or by trying both in that order, depending on
 * m_Settings.nMode. AskExternal finds the program, builds its arguments and proxy environment in
 * ExternalCommand, runs it through m_pExternal and hands its output to ReadExternalPlan.
 * ReadPageItself uses one WebRequest, first for the headers and then for the body, and keeps it in
 * m_pRequest under m_RequestMutex while it runs so that Stop can cut it short. m_bStop is checked
 * after each long step, so a stopped resolve returns false as soon as it notices.
 */
#include "fetchcore/resolve/resolver.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

#include "fetchcore/net/webrequest.h"
#include "fetchcore/resolve/externalprogram.h"
#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/pagereader.h"
#include "fetchcore/resolve/planreader.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/tracelog.h"

namespace resolve {

namespace {

// A configured program that cannot run is told once per process and per path, then skipped
// quietly (every later task would otherwise repeat the same warning).
bool FirstReport(const std::string& problem)
{
    // The set is shared by every Resolver in the process, hence the mutex; the result is true only
    // on the first call with a given problem text.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    return told.insert(problem).second;
}

std::string PercentEncode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Keeps only the RFC 3986 unreserved characters and writes every other byte as %XX in
        // uppercase hex, so "a b@" becomes "a%20b%40".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Field(const char* text, size_t size)
{
    // strnlen bounds the read by the array size, so a field that fills its array without a
    // terminating zero still gives at most size characters.
    return std::string(text, strnlen(text, size));
}

}  // namespace

Resolver::Resolver(const tagResolverParam& settings, const tagProxyParam& proxy)
    : m_Settings(settings), m_Proxy(proxy), m_pExternal(new ExternalProgram)
{
}

Resolver::~Resolver() = default;

bool Resolver::Resolve(const std::string& pageUrl, MediaPlan& plan, std::string& reason)
{
    // Cleared first, so a false return carries the page address and no stale plan.
    plan = MediaPlan();
    plan.pageUrl = pageUrl;
    reason.clear();
    if (m_bStop) return false;
    // RESOLVER_NONE refuses every address; AUTO tries the external program and then the page,
    // EXTERNAL uses the program alone, and any other mode reads the page alone.
    if (m_Settings.nMode == RESOLVER_NONE) {
        reason = "unsupported site";
        return false;
    }
    if (!IsHttpAddress(pageUrl)) {
        reason = "not an http or https address";
        return false;
    }
    std::string externalReason;
    // missing stays true when the program is never asked, so its empty reason cannot replace the
    // page reader's.
    bool missing = true;
    if (m_Settings.nMode == RESOLVER_AUTO || m_Settings.nMode == RESOLVER_EXTERNAL) {
        if (AskExternal(pageUrl, plan, externalReason, missing)) return true;
        if (m_bStop) return false;
        if (m_Settings.nMode == RESOLVER_EXTERNAL) {
            reason = externalReason;
            return false;
        }
    }
    // Snapshot of what the external program left, because ReadPageItself may overwrite plan even
    // when it fails.
    MediaPlan external = plan;
    if (ReadPageItself(pageUrl, plan, reason)) return true;
    if (m_bStop) return false;
    // The external program's word is the better reason when it ran: it knows more sites.
    if (!missing && !externalReason.empty()) reason = externalReason;
    // A plan with a title but no usable format still names the task.
    if (!external.title.empty() && plan.title.empty()) plan = external;
    return false;
}

std::vector<std::string> Resolver::ExternalCommand(const std::string& program,
                                                   const std::string& pageUrl,
                                                   std::vector<std::string>& environment) const
{
    // The "--" pushed before the address keeps a page address that starts with '-' from being read
    // as an option.
    std::vector<std::string> argv = {program, "-J", "--no-playlist", "--no-warnings",
                                     "--ignore-config"};
    environment.clear();
    const std::string host = Field(m_Proxy.szHost, sizeof m_Proxy.szHost);
    // No proxy is passed when nProxyType is -1 or the host has fewer than three characters; the
    // proxy is always given as an http address.
    if (m_Proxy.nProxyType != -1 && host.size() >= 3) {
        // A host that contains ':' and is not already bracketed is bracketed as an IPv6 literal,
        // so "::1" with port 8080 becomes "[::1]:8080".
        const std::string hostPart =
            host.find(':') != std::string::npos && host[0] != '[' ? "[" + host + "]" : host;
        const std::string address = hostPart + ":" + std::to_string(m_Proxy.nPort);
        const std::string user = Field(m_Proxy.szUser, sizeof m_Proxy.szUser);
        // A user name that is empty or all spaces means no credentials, and the proxy then goes on
        // the command line.
        if (user.find_first_not_of(' ') == std::string::npos) {
            argv.push_back("--proxy");
            argv.push_back("http://" + address);
        } else {
            // Another user can read a command line; only the program's owner its environment.
            const std::string password = Field(m_Proxy.szPassword, sizeof m_Proxy.szPassword);
            const std::string url =
                "http://" + PercentEncode(user) + ":" + PercentEncode(password) + "@" + address;
            // The lowercase and uppercase names are both set for both schemes, carrying the
            // credentials percent-encoded.
            for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
                environment.push_back(std::string(name) + "=" + url);
        }
    }
    argv.push_back("--");
    argv.push_back(pageUrl);
    return argv;
}

void Resolver::SetExternalLimits(uint64_t timeLimitMs, size_t outputCap)
{
    m_pExternal->SetLimits(timeLimitMs, outputCap);
}

bool Resolver::AskExternal(const std::string& pageUrl, MediaPlan& plan, std::string& reason,
                           bool& missing)
{
    std::string problem;
    const std::string program = ExternalProgram::Locate(
        Field(m_Settings.szExternalPath, sizeof m_Settings.szExternalPath), problem);
    // An empty path from Locate means the program is unavailable, and problem says why.
    missing = program.empty();
    if (missing) {
        reason = problem;
        // Logged only when a path was configured, and only once per distinct problem text.
        if (m_Settings.szExternalPath[0] != '\0' && FirstReport(problem))
            sysutility::WriteLogInfo("resolver: %s; it is skipped", problem.c_str());
        return false;
    }
    std::vector<std::string> environment;
    const std::vector<std::string> argv = ExternalCommand(program, pageUrl, environment);
    std::string shown;
    // The logged command line passes every argument through TraceLog::LoggedUrl, the page address
    // included.
    for (const std::string& a : argv) shown += (shown.empty() ? "" : " ") + TraceLog::LoggedUrl(a);
    const ExternalProgram::Outcome outcome = m_pExternal->Run(argv, environment);
    sysutility::WriteLogInfo("resolver: %s: %llu ms", shown.c_str(),
                             static_cast<unsigned long long>(m_pExternal->ElapsedMs()));
    switch (outcome) {
        // A stopped run leaves reason empty, and Resolve checks m_bStop right after.
        case ExternalProgram::Outcome::Stopped:
            return false;
        case ExternalProgram::Outcome::NotStarted:
            // A program that was found but could not start counts as missing, so in AUTO mode the
            // page reader's reason is kept.
            missing = true;
            reason = "yt-dlp could not be started";
            return false;
        case ExternalProgram::Outcome::TimedOut:
            reason = "yt-dlp did not answer in time";
            return false;
        case ExternalProgram::Outcome::TooLarge:
            reason = "yt-dlp's answer is too large";
            return false;
        case ExternalProgram::Outcome::Finished:
            break;
    }
    // A non-zero exit reports the program's last error line, or the exit status when it wrote
    // none.
    if (m_pExternal->ExitCode() != 0) {
        const std::string line = m_pExternal->LastErrorLine();
        reason = "yt-dlp: " +
                 (line.empty() ? "exit status " + std::to_string(m_pExternal->ExitCode()) : line);
        return false;
    }
    if (!ReadExternalPlan(m_pExternal->Output(), pageUrl, plan, reason)) return false;
    // A parsed plan with a title but no formats still fails here, though Resolve may keep it for
    // its title.
    if (plan.formats.empty()) {
        reason = "yt-dlp found no video";
        return false;
    }
    return true;
}

bool Resolver::ReadPageItself(const std::string& pageUrl, MediaPlan& plan, std::string& reason)
{
    auto request = std::make_shared<System::Net::WebRequest>(pageUrl, nullptr, nullptr);
    request->SetTryCount(2);
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_pRequest = request;
        // Checked under the same mutex that Stop takes, so a Stop that ran before the request was
        // stored still stops it.
        if (m_bStop) request->StopRequest();
    }
    // Clears m_pRequest on every return path, so Stop never reaches a request that has already
    // finished.
    struct Forget {
        Resolver* self;
        ~Forget()
        {
            std::lock_guard<std::mutex> lock(self->m_RequestMutex);
            self->m_pRequest.reset();
        }
    } forget{this};

    // The headers first: a media file is known by its type without fetching its body.
    std::string address = pageUrl;
    std::string real;
    StreamProtocol protocol = StreamProtocol::Http;
    StreamContent content = StreamContent::Muxed;
    // The probe's address is used only when it returns 1 and is non-empty; otherwise the body is
    // fetched from pageUrl anyway.
    if (request->GetRealDownloadUrl(real, pageUrl) == 1 && !real.empty()) {
        address = real;
        const std::string type = request->GetContentType();
        // Only the type decides at this point, with no first bytes, so a playlist or manifest
        // known only by its content waits for the body.
        if (IsMediaAnswer(type, std::string(), protocol, content)) {
            plan = DirectPlan(address, type, protocol, content);
            return !plan.formats.empty();
        }
    }
    if (m_bStop) return false;

    std::string body;
    // When the read fails, a positive HTTP status is named in the reason.
    if (request->GetResponse(body, address) != 1) {
        if (m_bStop) return false;
        const int status = request->GetHttpStatus();
        reason = status > 0 ? "the page could not be read (HTTP " + std::to_string(status) + ")"
                            : "the page could not be read";
        return false;
    }
    const std::string type = request->GetContentType();
    const std::string effective = request->GetEffectiveUrl();
    // Only the first 2048 bytes of the body are sniffed.
    if (IsMediaAnswer(type, body.substr(0, 2048), protocol, content)) {
        // The address after redirects becomes the stream's address, and ReadPage resolves
        // page-relative addresses against it as well.
        plan = DirectPlan(effective, type, protocol, content);
        return !plan.formats.empty();
    }
    plan = ReadPage(effective, body);
    // The plan still carries the address the caller asked for, not the redirected one.
    plan.pageUrl = pageUrl;
    if (plan.formats.empty()) {
        reason = "no video found on the page";
        return false;
    }
    sysutility::WriteLogInfo("page %s: %zu format(s) found by the page reader",
                             TraceLog::LoggedUrl(pageUrl).c_str(), plan.formats.size());
    return true;
}

void Resolver::Stop()
{
    // The flag is set before either stop, so a step that is finishing sees it; the request is
    // stopped under the mutex, so ReadPageItself cannot drop it in the middle of the call.
    m_bStop = true;
    m_pExternal->Stop();
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    if (m_pRequest) m_pRequest->StopRequest();
}

}  // namespace resolve
