#include "fetchcore/net/webrequest.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <strings.h>

#include "fetchcore/net/curlex.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/boostutility.h"
#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/thread.h"
#include "fetchcore/support/tracelog.h"

namespace System {
namespace Net {

const char* const NETWORK_STATE_MUTEX = "/NetworkStateMutex";
const char* const CHANGE_PROXY_MUTEX = "/ChangeProxyMutex";

Threading::Mutex WebRequest::m_NetworkStateMutex;
tagProxyParam WebRequest::m_ProxyParam = {-1, 0, {0}, {0}, {0}};
bool WebRequest::m_bUseProxy = false;
uint64_t WebRequest::m_uProxyGenerationNow = 1;

namespace {

const char* const kAccept = "Accept: */*";
const char* const kUserAgent =
    "User-Agent: Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10.6; en-US; rv:1.9.2.17) "
    "Gecko/20110420 Firefox/3.6.17";
// libcurl's receive buffer for block downloads: the 16 KiB default costs a read, a callback and
// a progress sum per 16 KiB; larger chunks also go past the stream buffer without a copy.
const long kReceiveBufferSize = 256 * 1024;
// The schemes the engine fetches and follows; pages must not reach other protocols (gopher,
// dict, file, ...) that libcurl would otherwise speak for them.
const char* const kWebProtocols = "http,https";

// The request header lines of one attempt, freed with the attempt.
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// Lock/unlock pairing for Threading::Mutex.
class ProxyLock {
public:
    explicit ProxyLock(Threading::Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~ProxyLock() { m_mutex.UnLock(); }

private:
    Threading::Mutex& m_mutex;
};

bool StartsWithNoCase(const char* data, size_t length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return length >= n && ::strncasecmp(data, prefix, n) == 0;
}

}  // namespace

WebRequest::WebRequest(const std::string& url, void* owner, const tagProxyParam* proxy)
    : m_strUrl(url), m_pOwner(owner)
{
    m_pHandle.reset(curl_easy_init());
    // Without a handle nothing this object offers can work; there is no way to report it.
    FC_ASSERT(m_pHandle != nullptr);
    if (proxy) SetProxy(proxy);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPGET, 1L);
    // Block threads and worker threads run transfers at once; libcurl must not use signals.
    curl_easy_setopt(m_pHandle.get(), CURLOPT_NOSIGNAL, 1L);
    // The header reading below expects HTTP/1 status and header lines as the server sent them.
    curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTP_VERSION,
                     static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_pHandle.get(), CURLOPT_PROTOCOLS_STR, kWebProtocols);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
    // libcurl follows any number of redirects unless told otherwise: a server redirecting to
    // itself would get requests for ever.
    curl_easy_setopt(m_pHandle.get(), CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirectRounds - 1));
    m_uProxyGeneration = 0;
    ApplyProxyIfChanged();
    curl_easy_setopt(m_pHandle.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_LOW_SPEED_TIME, 10L);
}

WebRequest::~WebRequest()
{
    m_bStop = true;
    m_File.Close();
}

int WebRequest::SetProxy(const tagProxyParam* proxy)
{
    FC_ASSERT(NULL != proxy);
    if (!Curlex::IsTerminated(*proxy)) return -1;
    ProxyLock lock(m_NetworkStateMutex);
    std::memset(&m_ProxyParam, 0, sizeof m_ProxyParam);
    if (proxy->nProxyType == -1 || strnlen(proxy->szHost, sizeof proxy->szHost) < 3) {
        m_bUseProxy = false;
        m_ProxyParam.nProxyType = -1;
    } else {
        m_ProxyParam = *proxy;
        m_bUseProxy = true;
    }
    ++m_uProxyGenerationNow;
    return 1;
}

void WebRequest::ApplyProxyIfChanged()
{
    tagProxyParam proxy;
    bool use = false;
    {
        ProxyLock lock(m_NetworkStateMutex);
        if (m_uProxyGeneration == m_uProxyGenerationNow) return;
        m_uProxyGeneration = m_uProxyGenerationNow;
        proxy = m_ProxyParam;
        use = m_bUseProxy;
    }
    // Switching the proxy off leaves the handle's earlier proxy in place (Curlex refuses the
    // empty host); the handle drops it when it is released.
    if (use) Curlex::SetProxy(m_pHandle.get(), &proxy);
}

void WebRequest::SetTryCount(int count)
{
    m_nTryCount = std::clamp(count, 1, 999);
}

void WebRequest::SetInterval(int seconds)
{
    m_nInterval = std::clamp(seconds, 0, 5);
}

void WebRequest::SetExpectedTotal(uint64_t total)
{
    m_uExpectedTotal = total;
}

void WebRequest::SetSmallFileLimits(uint64_t maxBytes, uint64_t timeLimitMs)
{
    m_uMaxBytes = maxBytes;
    m_uTimeLimitMs = timeLimitMs;
}

void WebRequest::SetFinishSignal(std::mutex* lock, std::condition_variable* signal)
{
    m_pFinishLock = lock;
    m_pFinishSignal = signal;
}

int WebRequest::StopRequest()
{
    m_bStop = true;
    return 0;
}

bool WebRequest::HasFinish() const
{
    return !m_bRunning;
}
int WebRequest::GetHttpStatus() const
{
    return m_nHttpStatus;
}
int WebRequest::GetLastResult() const
{
    return m_nLastResult;
}
WebRequest::WorkState WebRequest::GetWorkState() const
{
    return m_nWorkState;
}
uint64_t WebRequest::GetFileSize() const
{
    return m_uFileSize;
}

bool WebRequest::IsWebAddress(const std::string& url)
{
    // An address without a scheme is left to libcurl, which guesses one for it and is allowed
    // only http and https (kWebProtocols) whatever it guesses.
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return true;
    return (scheme == 4 && ::strncasecmp(url.c_str(), "http", 4) == 0) ||
           (scheme == 5 && ::strncasecmp(url.c_str(), "https", 5) == 0);
}

std::string WebRequest::GetContentType() const
{
    // The header text holds every answer of a followed chain; the last status line starts
    // the final one.
    size_t start = 0;
    for (size_t at = m_strHeader.find("HTTP/"); at != std::string::npos;
         at = m_strHeader.find("\nHTTP/", at + 1)) {
        start = at;
    }
    const std::string last = m_strHeader.substr(start);
    return strutil::trim(
        BoostUtility::SimpleRegularParse(last, "(?i)\nContent-Type:[ ]*(.+)\r\n", 0));
}

std::string WebRequest::GetEffectiveUrl() const
{
    char* effective = nullptr;
    if (m_pHandle &&
        curl_easy_getinfo(m_pHandle.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective != nullptr && *effective != '\0') {
        return effective;
    }
    return m_strUrl;
}

std::string WebRequest::RequestHeaders() const
{
    bool agent = false, accept = false;
    for (size_t at = 0; at < m_strExtraHeaders.size();) {
        const char* line = m_strExtraHeaders.c_str() + at;
        const size_t left = m_strExtraHeaders.size() - at;
        agent = agent || StartsWithNoCase(line, left, "User-Agent:");
        accept = accept || StartsWithNoCase(line, left, "Accept:");
        const size_t next = m_strExtraHeaders.find("\r\n", at);
        if (next == std::string::npos) break;
        at = next + 2;
    }
    std::string lines;
    if (!accept) lines += std::string(kAccept) + "\r\n";
    if (!agent) lines += std::string(kUserAgent) + "\r\n";
    return lines + m_strExtraHeaders;
}

int WebRequest::GetSegment(std::string& body, const std::string& url, int64_t first, int64_t length,
                           size_t maxBytes)
{
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return -1;
    if (!url.empty()) m_strUrl = url;
    m_Mode = GET_INFO_PAGE;
    m_strHeaders = RequestHeaders();
    if (first >= 0) {
        m_strHeaders += "Range: bytes=" + std::to_string(first) + "-" +
                        std::to_string(first + length - 1) + "\r\n";
    }
    m_bSegment = true;
    m_nWantFirst = first;
    m_nWantLength = first >= 0 ? length : 0;
    m_uBodyCap = maxBytes;
    body.clear();
    const int result = Request(m_strUrl, GET_INFO_PAGE, m_strHeaders, std::string());
    m_bSegment = false;
    m_nWantFirst = -1;
    m_uBodyCap = kMaxAnswerBytes;
    int answer = -1;
    if (result == 1) {
        body.swap(m_strBody);
        answer = 1;
    }
    m_strBody.clear();
    m_bRunning = false;
    return answer;
}

int WebRequest::GetResponse(std::string& body, const std::string& url)
{
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return -1;
    if (!url.empty()) m_strUrl = url;
    m_Mode = GET_INFO_PAGE;
    m_strHeaders = RequestHeaders();
    body.clear();
    const int result = Request(m_strUrl, GET_INFO_PAGE, m_strHeaders, std::string());
    int answer = -1;
    if (result == 1 && !m_strBody.empty()) {
        body = m_strBody;
        answer = 1;
    } else {
        m_strBody.clear();
    }
    m_bRunning = false;
    return answer;
}

int WebRequest::GetRealDownloadUrl(std::string& realUrl, const std::string& url)
{
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return -1;
    if (!url.empty()) m_strUrl = url;
    m_Mode = GET_INFO_HEADER;
    m_strHeaders = RequestHeaders();
    realUrl.clear();
    m_uFileSize = 0;
    m_strValidator.clear();

    // The chain ends after kMaxRedirectRounds answers. Only a 301/302 with a Location line
    // leads to another round; every other answer decides at once: 200 is success (with the
    // size when a numeric Content-Length came, else size 0, as for a chunked body), anything
    // else (206 to a plain request, a redirect without target, a failed request) is failure.
    int result = -1;
    std::string current = m_strUrl;
    for (int round = 0; round < kMaxRedirectRounds; ++round) {
        if (Request(current, GET_INFO_HEADER, m_strHeaders, std::string()) != 1 ||
            m_strHeader.empty()) {
            break;
        }
        const int status = HttpUtility::GetHttpCode(m_strHeader);
        if (status == 301 || status == 302) {
            std::string location = strutil::trim(
                BoostUtility::SimpleRegularParse(m_strHeader, "(?i)Location:[ ]+(.+)\\r\\n", 0));
            if (location.empty()) break;
            if (!IsWebAddress(location)) {
                sysutility::WriteLogInfo("redirect to %s refused: not http or https",
                                         TraceLog::LoggedUrl(location).c_str());
                break;
            }
            if (location.find("://") == std::string::npos) {
                // A relative target: libcurl resolves it against the URL just asked for.
                char* resolved = nullptr;
                curl_easy_getinfo(m_pHandle.get(), CURLINFO_REDIRECT_URL, &resolved);
                if (!resolved) break;
                location = resolved;
            }
            current = location;
            realUrl = location;
            continue;
        }
        if (status == 200) {
            realUrl = current;
            const std::string length = strutil::trim(BoostUtility::SimpleRegularParse(
                m_strHeader, "(?i)Content-Length:[ ]+(.+)\\r\\n", 0));
            if (!length.empty() && length.size() < 20 && strutil::IsNum(length, false)) {
                m_uFileSize = static_cast<uint64_t>(strutil::atoli(length.c_str()));
            }
            // If-Range takes a strong ETag or a date; a weak ETag ("W/...") cannot be used.
            const std::string etag = strutil::trim(
                BoostUtility::SimpleRegularParse(m_strHeader, "(?i)\\nETag:[ ]*(.+)\\r\\n", 0));
            if (!etag.empty() && etag.compare(0, 2, "W/") != 0) {
                m_strValidator = etag;
            } else {
                m_strValidator = strutil::trim(BoostUtility::SimpleRegularParse(
                    m_strHeader, "(?i)\\nLast-Modified:[ ]*(.+)\\r\\n", 0));
            }
            result = 1;
        }
        break;
    }
    if (result != 1) {
        realUrl.clear();
        m_strHeader.clear();
    }
    m_bRunning = false;
    return result;
}

bool WebRequest::CheckSiteCanResumable(const std::string& url)
{
    FC_ASSERT(!url.empty());
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return false;
    m_strUrl = url;
    m_Mode = GET_INFO_HEADER;
    m_strHeaders = RequestHeaders() + "Range: bytes=0-200\r\n";
    Request(m_strUrl, GET_INFO_HEADER, m_strHeaders, std::string());
    int status = m_nHttpStatus;
    if (status != 206 && !m_strHeader.empty()) status = HttpUtility::GetHttpCode(m_strHeader);
    m_bRunning = false;
    return status == 206;
}

int WebRequest::Blockdownload(const std::string& blockId, BlockProgressHook hook,
                              const std::string& url, const std::string& filePath, int64_t start,
                              int64_t end)
{
    FC_ASSERT(!blockId.empty());
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return -1;
    m_strBlockId = blockId;
    if (hook) m_pHook = hook;
    if (!url.empty()) m_strUrl = url;
    if (!filePath.empty()) m_strFilePath = filePath;
    m_nStart = start;
    m_nEnd = end;
    // A block with one byte left (start == end) still asks for that byte by range.
    m_bRange = end > 0 && start <= end;
    m_Mode = GET_INFO_BLOCK;
    m_strHeaders = RequestHeaders();
    const int started = Threading::Pthread::CreateDetachedPthread(&m_Thread, BlockThread, this);
    if (started != 0) m_bRunning = false;
    return started;
}

void* WebRequest::BlockThread(void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    self->Request(self->m_strUrl, GET_INFO_BLOCK, self->m_strHeaders, self->m_strFilePath);
    // The owner may delete the object as soon as it sees the flag cleared: nothing of the
    // object is touched after this block.
    if (self->m_pFinishLock) {
        std::condition_variable* signal = self->m_pFinishSignal;
        std::lock_guard<std::mutex> guard(*self->m_pFinishLock);
        self->m_bRunning = false;
        signal->notify_all();
    } else {
        self->m_bRunning = false;
    }
    return nullptr;
}

bool WebRequest::OpenFile(const std::string& filePath)
{
    if (filePath.empty()) return false;
    // A ranged block writes into the file set up at its final size; a whole body replaces it.
    if (m_File.Open(filePath, m_bRange)) return true;
    m_nFileError = m_File.Error();
    sysutility::WriteLogInfo("cannot open %s: %s", filePath.c_str(), std::strerror(m_nFileError));
    return false;
}

bool WebRequest::CountStored(bool renew)
{
    // A ranged attempt continues behind the last byte stored, so all of it is new; a whole
    // body rewrites from the first byte and only what passes the furthest point is new.
    const int64_t before = m_nStart;
    m_nStart = m_File.Stored();
    const int64_t fresh = m_nStart - std::max(before, m_nHighWater);
    m_nHighWater = std::max(m_nHighWater, m_nStart);
    if (fresh <= 0) return true;
    // New bytes reached the file: a file download that keeps progressing gets a fresh budget,
    // unless a write failed on the way. A small file's attempts stay counted: a server that
    // sends a few bytes per connection would otherwise be asked again for ever.
    if (renew && m_uMaxBytes == 0) m_nAttempt = 0;
    return !(m_pHook && m_pHook(m_pOwner, m_strBlockId, m_uExpectedLength,
                                static_cast<uint64_t>(fresh)) == -1);
}

void WebRequest::TraceAttempt(CURLcode result, long status, int64_t firstByte) const
{
    if (!myLog.Enabled()) return;
    std::string range = "-";
    if (m_Mode == GET_INFO_BLOCK && m_bRange) {
        range = "bytes=" + std::to_string(firstByte) + "-" + std::to_string(m_nEnd);
    } else if (m_strHeaders.find("Range: ") != std::string::npos) {
        range = "bytes=0-200";
    }
    std::string outcome = result == CURLE_OK ? "status " + std::to_string(status)
                                             : std::string(curl_easy_strerror(result));
    if (result != CURLE_OK && status > 0) outcome += " (status " + std::to_string(status) + ")";
    if (m_nFileError != 0) outcome += std::string(", file: ") + std::strerror(m_nFileError);
    if (m_bChanged) outcome += ", file changed on the server";
    if (m_bTooLarge) outcome += ", answer too large";
    curl_off_t bytes = 0;
    curl_easy_getinfo(m_pHandle.get(), CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    myLog.Write("GET %s range %s: %s, %lld bytes", TraceLog::LoggedUrl(m_strCurrentUrl).c_str(),
                range.c_str(), outcome.c_str(), static_cast<long long>(bytes));
}

bool WebRequest::AttemptSucceeded() const
{
    const int result = m_nLastResult;
    const int status = m_nHttpStatus;
    if (m_Mode == GET_INFO_BLOCK) {
        // A ranged block is complete only once its bytes reached its last one: a server may
        // answer part of the range (a 206 whose Content-Range ends early), and the rest is
        // then still missing. A longer answer is cut at the block's end.
        if (m_bRange) return status == 206 && !m_bRejected && m_nStart > m_nEnd;
        if (m_bRejected || result != CURLE_OK) return false;
        return status == 200 || status == 206;
    }
    if (m_bSegment) {
        if (result != CURLE_OK || m_bTooLarge) return false;
        if (m_nWantFirst < 0) return status == 200;
        return status == 206 && m_nContentRangeFirst == m_nWantFirst &&
               static_cast<int64_t>(m_strBody.size()) == m_nWantLength;
    }
    if (result == CURLE_OK && (status == 200 || status == 206)) return true;
    if (m_Mode == GET_INFO_HEADER && status == 200 &&
        m_strHeader.find("\r\n\r\n") != std::string::npos) {
        return true;
    }
    return status == 301 || status == 302;
}

void WebRequest::SleepInterval() const
{
    // The pause ends early on a stop, so a stopped operation does not linger.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(m_nInterval);
    while (!m_bStop && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int WebRequest::Request(const std::string& url, tagGetInfoType mode, const std::string& headers,
                        const std::string& filePath)
{
    m_nWorkState = kWorking;
    m_nAttempt = 0;
    m_Mode = mode;
    m_strCurrentUrl = url;
    m_bChanged = false;
    m_nFileError = 0;
    m_strHeader.clear();
    m_nLastResult = CURL_LAST;
    if (!IsWebAddress(url)) {
        // Nothing connects: the address would reach another protocol's service.
        m_nLastResult = CURLE_UNSUPPORTED_PROTOCOL;
        m_nHttpStatus = 0;
        m_nWorkState = kFailed;
        sysutility::WriteLogInfo("GET %s refused: not http or https",
                                 TraceLog::LoggedUrl(url).c_str());
        return -1;
    }
    ApplyProxyIfChanged();
    curl_easy_setopt(m_pHandle.get(), CURLOPT_URL, url.c_str());

    curl_easy_setopt(m_pHandle.get(), CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPGET, 1L);
    if (mode == GET_INFO_BLOCK) {
        m_bRange = m_nEnd > 0 && m_nStart <= m_nEnd;
        curl_easy_setopt(m_pHandle.get(), CURLOPT_WRITEFUNCTION, FileCallback);
        curl_easy_setopt(m_pHandle.get(), CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        curl_easy_setopt(m_pHandle.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_pHandle.get(), CURLOPT_TIMEOUT, 0L);
    } else {
        m_bRange = false;
        m_strBody.clear();
        curl_easy_setopt(m_pHandle.get(), CURLOPT_WRITEFUNCTION, BodyCallback);
        curl_easy_setopt(m_pHandle.get(), CURLOPT_FOLLOWLOCATION, mode == GET_INFO_PAGE ? 1L : 0L);
        // A segment may be long on a slow line; the stall limit ends it when nothing arrives.
        curl_easy_setopt(m_pHandle.get(), CURLOPT_TIMEOUT,
                         m_bSegment ? 0L : static_cast<long>(m_nTimeout));
    }
    curl_easy_setopt(m_pHandle.get(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(m_pHandle.get(), CURLOPT_LOW_SPEED_TIME, 10L);

    m_uExpectedLength = 0;
    if (m_bRange && mode == GET_INFO_BLOCK) m_uExpectedLength = m_nEnd - m_nStart;
    m_nOrigin = m_nStart;
    m_nHighWater = m_nStart;
    m_uLastBytes = 0;
    m_uStallTime = 0;
    const uint64_t deadline = m_uTimeLimitMs > 0 ? sysutility::GetTickCounts() + m_uTimeLimitMs : 0;

    bool ok = false;
    for (;;) {
        if (mode != GET_INFO_BLOCK) m_strBody.clear();
        m_strHeader.clear();
        m_bStall = false;
        if (!m_bRange || mode != GET_INFO_BLOCK) {
            m_uLastBytes = 0;
            m_uStallTime = 0;
        }

        if (mode == GET_INFO_BLOCK) {
            if (!m_File.IsOpen() && !OpenFile(filePath)) {
                m_nWorkState = kFailed;
                break;
            }
            // Without a range every attempt receives the whole body again, so it is written
            // from the block's first byte, over what an earlier attempt left.
            if (!m_bRange) m_nStart = m_nOrigin;
            m_File.Seek(m_nStart);
        }

        HeaderList list;
        // A failed append leaves the list as it was (and still owned).
        auto append = [&list](const std::string& line) {
            if (curl_slist* head = curl_slist_append(list.get(), line.c_str())) {
                list.release();
                list.reset(head);
            }
        };
        if (mode == GET_INFO_BLOCK && m_bRange) {
            const std::string range =
                "Range: bytes=" + std::to_string(m_nStart) + "-" + std::to_string(m_nEnd);
            append(range);
            if (!m_strIfRange.empty()) {
                append("If-Range: " + m_strIfRange);
            }
        }
        std::string::size_type from = 0;
        while (from < headers.size()) {
            auto to = headers.find("\r\n", from);
            if (to == std::string::npos) to = headers.size();
            if (to > from) append(headers.substr(from, to - from));
            from = to + 2;
        }
        curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPHEADER, list.get());

        if (m_bStop) {
            curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPHEADER,
                             static_cast<curl_slist*>(nullptr));
            m_nWorkState = kStopped;
            break;
        }

        if (deadline != 0) {
            const uint64_t now = sysutility::GetTickCounts();
            if (now >= deadline) {
                sysutility::WriteLogInfo("GET %s: out of time", TraceLog::LoggedUrl(url).c_str());
                m_nWorkState = kFailed;
                curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPHEADER,
                                 static_cast<curl_slist*>(nullptr));
                break;
            }
            curl_easy_setopt(m_pHandle.get(), CURLOPT_TIMEOUT_MS,
                             static_cast<long>(deadline - now));
        }

        m_bRejected = false;
        m_bHeaderCut = false;
        m_bTooLarge = false;
        m_nFileError = 0;
        m_nContentRangeFirst = -1;
        m_nContentRangeTotal = -1;
        m_nAttemptFirst = m_nStart;
        m_nAttemptBytes = 0;
        CURLcode result = curl_easy_perform(m_pHandle.get());
        // A header inspection stops reading at the body on purpose; that is a complete answer.
        if (mode == GET_INFO_HEADER && m_bHeaderCut && result == CURLE_WRITE_ERROR) {
            result = CURLE_OK;
        }
        // The last bytes of the attempt count only once they are in the file.
        if (mode == GET_INFO_BLOCK && m_nFileError == 0) {
            if (!m_File.Flush()) m_nFileError = m_File.Error();
            CountStored(m_nFileError == 0);
        }
        long status = 0;
        curl_easy_getinfo(m_pHandle.get(), CURLINFO_RESPONSE_CODE, &status);
        m_nLastResult = result;
        m_nHttpStatus = static_cast<int>(status);
        curl_easy_setopt(m_pHandle.get(), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        TraceAttempt(result, status, m_nAttemptFirst);

        if (m_bStop) {
            m_nWorkState = kStopped;
            break;
        }
        if (m_nFileError == 0 && AttemptSucceeded()) {
            m_nWorkState = kSucceeded;
            ok = true;
            break;
        }
        if (result == CURLE_OK && status != 200) m_nLastResult = CURL_LAST;
        // Another answer would not differ: the server's file changed (the caller starts
        // afresh), the answer is beyond what it may hold, or the redirects never end.
        if (m_bChanged || m_bTooLarge || result == CURLE_TOO_MANY_REDIRECTS) {
            m_nWorkState = kFailed;
            break;
        }
        if (++m_nAttempt >= m_nTryCount) {
            m_nWorkState = kFailed;
            break;
        }
        sysutility::WriteLogInfo("retry %d of %d for %s in %d s", m_nAttempt + 1, m_nTryCount,
                                 TraceLog::LoggedUrl(url).c_str(), m_nInterval);
        SleepInterval();
    }
    // A block succeeds only once its file is written and closed without an error.
    if (mode == GET_INFO_BLOCK && m_File.IsOpen() && !m_File.Close()) {
        if (m_nFileError == 0) m_nFileError = m_File.Error();
        sysutility::WriteLogInfo("closing %s failed: %s", filePath.c_str(),
                                 std::strerror(m_nFileError));
        if (ok) {
            ok = false;
            m_nWorkState = kFailed;
        }
    }
    return ok ? 1 : -1;
}

size_t WebRequest::HeaderCallback(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    const size_t length = size * count;
    if (self->m_bStop) return 0;
    if (self->m_strHeader.size() + length > kMaxAnswerBytes) {
        self->m_bTooLarge = true;
        return 0;
    }
    self->m_strHeader.append(data, length);
    if (StartsWithNoCase(data, length, "HTTP/")) {
        self->m_nContentRangeFirst = -1;
        self->m_nContentRangeTotal = -1;
    } else if (StartsWithNoCase(data, length, "Content-Range:")) {
        // "Content-Range: bytes FIRST-LAST/TOTAL"
        const std::string value(data + 14, length - 14);
        const auto digits = value.find_first_of("0123456789");
        if (digits != std::string::npos) {
            self->m_nContentRangeFirst = std::strtoll(value.c_str() + digits, nullptr, 10);
        }
        const auto slash = value.find('/');
        if (slash != std::string::npos && slash + 1 < value.size() &&
            std::isdigit(static_cast<unsigned char>(value[slash + 1]))) {
            self->m_nContentRangeTotal = std::strtoll(value.c_str() + slash + 1, nullptr, 10);
        }
    }
    return length;
}

size_t WebRequest::BodyCallback(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    const size_t length = size * count;
    if (self->m_bStop) return 0;
    if (self->m_Mode == GET_INFO_HEADER) {
        // Only the header lines are wanted; the body is not read.
        self->m_bHeaderCut = true;
        return 0;
    }
    // A page is text for the parsers; an endless or huge answer must not take the memory.
    if (self->m_strBody.size() + length > self->m_uBodyCap) {
        self->m_bTooLarge = true;
        return 0;
    }
    self->m_strBody.append(data, length);
    return length;
}

size_t WebRequest::FileCallback(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    const size_t length = size * count;
    if (self->m_bStop) return 0;
    if (length == 0) return 0;

    // Only the answer this block asked for may reach the file. A server may honour the probe
    // range and still answer a later ranged request with 200 and the whole body; written at
    // this block's offset it would overwrite its neighbours. An error page is no content either.
    long status = 0;
    curl_easy_getinfo(self->m_pHandle.get(), CURLINFO_RESPONSE_CODE, &status);
    bool wanted = self->m_bRange ? status == 206 : (status == 200 || status == 206);
    // With If-Range, a 200 says the server's file is no longer the one the blocks belong to.
    if (self->m_bRange && status == 200 && !self->m_strIfRange.empty()) self->m_bChanged = true;
    if (wanted && self->m_bRange && self->m_nContentRangeFirst >= 0 &&
        self->m_nContentRangeFirst != self->m_nAttemptFirst) {
        wanted = false;
    }
    // The file may have changed on the server since its size was found: bytes of another
    // version would finish as a file that is neither. Without a size in the answer there is
    // nothing to compare.
    if (wanted && self->m_uExpectedTotal > 0) {
        int64_t answerTotal = self->m_nContentRangeTotal;
        if (!self->m_bRange) {
            curl_off_t length = -1;
            curl_easy_getinfo(self->m_pHandle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            answerTotal = status == 200 ? static_cast<int64_t>(length) : -1;
        }
        if (answerTotal >= 0 && static_cast<uint64_t>(answerTotal) != self->m_uExpectedTotal) {
            wanted = false;
        }
    }
    if (!wanted) {
        self->m_bRejected = true;
        return 0;
    }

    // A small file is refused as soon as its answer declares more than the cap, and cut at
    // the cap when it sends more than it declared.
    if (self->m_uMaxBytes > 0) {
        curl_off_t declared = -1;
        curl_easy_getinfo(self->m_pHandle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        const uint64_t received = static_cast<uint64_t>(self->m_nAttemptBytes) + length;
        if ((declared > 0 && static_cast<uint64_t>(declared) > self->m_uMaxBytes) ||
            received > self->m_uMaxBytes) {
            self->m_bTooLarge = true;
            return 0;
        }
    }

    // Bytes beyond the block's last one belong to its neighbour.
    size_t keep = length;
    const int64_t received = self->m_nAttemptFirst + self->m_nAttemptBytes;
    if (self->m_bRange && received + static_cast<int64_t>(length) > self->m_nEnd + 1) {
        keep = received > self->m_nEnd ? 0 : static_cast<size_t>(self->m_nEnd + 1 - received);
    }
    if (keep > 0 && !self->m_File.Write(data, keep)) {
        // The attempt fails. What a partial write put in the file counts; nothing else does,
        // and the failure renews no attempt.
        self->m_nFileError = self->m_File.Error();
        self->CountStored(false);
        return 0;
    }
    self->m_nAttemptBytes += static_cast<int64_t>(keep);
    if (!self->CountStored(true) || self->m_bStop) return 0;
    return keep == length ? length : 0;
}

int WebRequest::ProgressCallback(void* request, curl_off_t total, curl_off_t now, curl_off_t,
                                 curl_off_t)
{
    auto* self = static_cast<WebRequest*>(request);
    if (self->m_bStop) return 1;
    if (!self->m_bRange && self->m_uExpectedLength == 0 && total > 0) {
        self->m_uExpectedLength = static_cast<uint64_t>(total);
    }
    const uint64_t current = static_cast<uint64_t>(now);
    if (current != self->m_uLastBytes && current != 0) {
        self->m_uLastBytes = current;
        self->m_bStall = false;
        self->m_uStallTime = 0;
        return 0;
    }
    const uint64_t tick = sysutility::GetTickCounts();
    if (!self->m_bStall) {
        self->m_bStall = true;
        self->m_uStallTime = tick;
    } else if (tick - self->m_uStallTime >= self->m_uStallLimitMs) {
        // Nothing arrived for the stall limit: abort; the attempt counts as failed and may be
        // retried.
        self->m_bStall = false;
        self->m_uLastBytes = 0;
        return 1;
    } else if (tick - self->m_uStallTime >= kIdleFlushMs && self->m_Mode == GET_INFO_BLOCK &&
               self->m_File.IsOpen() && self->m_File.Buffered() > 0) {
        // Nothing arrives for now: what the buffer holds goes to the file and is counted, so
        // the block's saved progress does not lag behind its bytes for the length of a wait.
        if (!self->m_File.Flush()) {
            self->m_nFileError = self->m_File.Error();
            self->CountStored(false);
            return 1;
        }
        if (!self->CountStored(true)) return 1;
    }
    return 0;
}

}  // namespace Net
}  // namespace System
