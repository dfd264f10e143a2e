#include "fetchcore/net/webrequest.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <strings.h>

#include "fetchcore/net/curlex.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/boostutility.h"
#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/thread.h"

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
const size_t kFileBufferSize = 64 * 1024;
// libcurl's receive buffer for block downloads: the 16 KiB default costs a read, a callback and
// a progress sum per 16 KiB; larger chunks also go past the stream buffer without a copy.
const long kReceiveBufferSize = 256 * 1024;
const uint64_t kStallMs = 10000;

std::string StandardHeaders()
{
    return std::string(kAccept) + "\r\n" + kUserAgent + "\r\n";
}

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
    m_pHandle = curl_easy_init();
    // Without a handle nothing this object offers can work; there is no way to report it.
    FC_ASSERT(NULL != m_pHandle);
    if (proxy) SetProxy(proxy);
    curl_easy_setopt(m_pHandle, CURLOPT_HTTPGET, 1L);
    // Block threads and worker threads run transfers at once; libcurl must not use signals.
    curl_easy_setopt(m_pHandle, CURLOPT_NOSIGNAL, 1L);
    // The header reading below expects HTTP/1 status and header lines as the server sent them.
    curl_easy_setopt(m_pHandle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    m_uProxyGeneration = 0;
    ApplyProxyIfChanged();
    curl_easy_setopt(m_pHandle, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_TIME, 10L);
}

WebRequest::~WebRequest()
{
    m_bStop = true;
    CloseFile();
    delete[] m_pBuffer;
    if (m_pHandle) curl_easy_cleanup(m_pHandle);
}

int WebRequest::SetProxy(const tagProxyParam* proxy)
{
    FC_ASSERT(NULL != proxy);
    ProxyLock lock(m_NetworkStateMutex);
    std::memset(&m_ProxyParam, 0, sizeof m_ProxyParam);
    if (proxy->nProxyType == -1 || strnlen(proxy->szHost, sizeof proxy->szHost) < 3) {
        m_bUseProxy = false;
        m_ProxyParam.nProxyType = -1;
    } else {
        m_ProxyParam = *proxy;
        m_ProxyParam.szHost[sizeof m_ProxyParam.szHost - 1] = '\0';
        m_ProxyParam.szUser[sizeof m_ProxyParam.szUser - 1] = '\0';
        m_ProxyParam.szPassword[sizeof m_ProxyParam.szPassword - 1] = '\0';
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
    if (use) Curlex::SetProxy(m_pHandle, &proxy);
}

void WebRequest::SetTryCount(int count)
{
    m_nTryCount = std::clamp(count, 1, 999);
}

void WebRequest::SetInterval(int seconds)
{
    m_nInterval = std::clamp(seconds, 0, 5);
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
int WebRequest::GetWorkState() const
{
    return m_nWorkState;
}
uint64_t WebRequest::GetFileSize() const
{
    return m_uFileSize;
}

int WebRequest::GetResponse(std::string& body, const std::string& url)
{
    bool idle = false;
    if (!m_bRunning.compare_exchange_strong(idle, true)) return -1;
    if (!url.empty()) m_strUrl = url;
    m_Mode = GET_INFO_PAGE;
    m_strHeaders = StandardHeaders();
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
    m_bStop = false;
    if (!url.empty()) m_strUrl = url;
    m_Mode = GET_INFO_HEADER;
    m_strHeaders = StandardHeaders();
    realUrl.clear();
    m_uFileSize = 0;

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
            if (location.compare(0, 7, "http://") != 0 && location.compare(0, 8, "https://") != 0) {
                // A relative target: libcurl resolves it against the URL just asked for.
                char* resolved = nullptr;
                curl_easy_getinfo(m_pHandle, CURLINFO_REDIRECT_URL, &resolved);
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
    m_strHeaders = StandardHeaders() + "Range: bytes=0-200\r\n";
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
    m_strHeaders = StandardHeaders();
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
    FILE* file = m_bRange ? sysutility::CreateOrOpenFile(filePath.c_str())
                          : std::fopen(filePath.c_str(), "wb+");
    if (!file) return false;
    if (!m_pBuffer) m_pBuffer = new char[kFileBufferSize];
    std::setvbuf(file, m_pBuffer, _IOFBF, kFileBufferSize);
    std::lock_guard<std::mutex> guard(m_FileLock);
    m_pFile = file;
    return true;
}

void WebRequest::CloseFile()
{
    std::lock_guard<std::mutex> guard(m_FileLock);
    if (!m_pFile) return;
    std::fflush(m_pFile);
    std::fclose(m_pFile);
    m_pFile = nullptr;
}

void WebRequest::FlushFile()
{
    std::lock_guard<std::mutex> guard(m_FileLock);
    if (m_pFile) std::fflush(m_pFile);
}

bool WebRequest::AttemptSucceeded() const
{
    const int result = m_nLastResult;
    const int status = m_nHttpStatus;
    if (m_Mode == GET_INFO_BLOCK) {
        if (m_bRejected || result != CURLE_OK) return false;
        // A ranged block is complete only with the range it asked for.
        return m_bRange ? status == 206 : (status == 200 || status == 206);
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
    m_nWorkState = -1;
    m_nAttempt = 0;
    m_Mode = mode;
    ApplyProxyIfChanged();
    curl_easy_setopt(m_pHandle, CURLOPT_URL, url.c_str());
    m_strHeader.clear();

    curl_easy_setopt(m_pHandle, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(m_pHandle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_pHandle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_pHandle, CURLOPT_HTTPGET, 1L);
    if (mode == GET_INFO_BLOCK) {
        m_bRange = m_nEnd > 0 && m_nStart <= m_nEnd;
        curl_easy_setopt(m_pHandle, CURLOPT_WRITEFUNCTION, FileCallback);
        curl_easy_setopt(m_pHandle, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        curl_easy_setopt(m_pHandle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_pHandle, CURLOPT_TIMEOUT, 0L);
    } else {
        m_bRange = false;
        m_strBody.clear();
        curl_easy_setopt(m_pHandle, CURLOPT_WRITEFUNCTION, BodyCallback);
        curl_easy_setopt(m_pHandle, CURLOPT_FOLLOWLOCATION, mode == GET_INFO_PAGE ? 1L : 0L);
        curl_easy_setopt(m_pHandle, CURLOPT_TIMEOUT, static_cast<long>(m_nTimeout));
    }
    curl_easy_setopt(m_pHandle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_pHandle, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(m_pHandle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_pHandle, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(m_pHandle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_LIMIT, 0L);
    curl_easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_TIME, 10L);

    m_uExpectedLength = 0;
    if (m_bRange && mode == GET_INFO_BLOCK) m_uExpectedLength = m_nEnd - m_nStart;
    m_nLastResult = CURL_LAST;
    m_nOrigin = m_nStart;
    m_nHighWater = m_nStart;
    m_uLastBytes = 0;
    m_uStallTime = 0;

    bool ok = false;
    for (;;) {
        if (mode != GET_INFO_BLOCK) m_strBody.clear();
        m_strHeader.clear();
        m_bStall = false;
        if (!m_bRange || mode != GET_INFO_BLOCK) {
            m_uLastBytes = 0;
            m_uStallTime = 0;
        }

        curl_slist* list = nullptr;
        if (mode == GET_INFO_BLOCK && m_bRange) {
            const std::string range =
                "Range: bytes=" + std::to_string(m_nStart) + "-" + std::to_string(m_nEnd);
            list = curl_slist_append(list, range.c_str());
        }
        std::string::size_type from = 0;
        while (from < headers.size()) {
            auto to = headers.find("\r\n", from);
            if (to == std::string::npos) to = headers.size();
            if (to > from) list = curl_slist_append(list, headers.substr(from, to - from).c_str());
            from = to + 2;
        }
        curl_easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, list);

        if (mode == GET_INFO_BLOCK) {
            if (!m_pFile && !OpenFile(filePath)) {
                curl_slist_free_all(list);
                m_nWorkState = 1;
                break;
            }
            // Without a range every attempt receives the whole body again, so it is written
            // from the block's first byte, over what an earlier attempt left.
            if (!m_bRange) m_nStart = m_nOrigin;
            ::fseeko(m_pFile, static_cast<off_t>(m_nStart), SEEK_SET);
        }
        if (m_bStop) {
            curl_slist_free_all(list);
            m_nWorkState = 2;
            break;
        }

        m_bRejected = false;
        m_bHeaderCut = false;
        m_nContentRangeFirst = -1;
        m_nAttemptFirst = m_nStart;
        CURLcode result = curl_easy_perform(m_pHandle);
        // A header inspection stops reading at the body on purpose; that is a complete answer.
        if (mode == GET_INFO_HEADER && m_bHeaderCut && result == CURLE_WRITE_ERROR) {
            result = CURLE_OK;
        }
        long status = 0;
        curl_easy_getinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &status);
        m_nLastResult = result;
        m_nHttpStatus = static_cast<int>(status);
        curl_easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(list);

        if (m_bStop) {
            m_nWorkState = 2;
            break;
        }
        if (AttemptSucceeded()) {
            m_nWorkState = 0;
            ok = true;
            break;
        }
        if (result == CURLE_OK && status != 200) m_nLastResult = CURL_LAST;
        if (++m_nAttempt >= m_nTryCount) {
            m_nWorkState = 1;
            break;
        }
        SleepInterval();
    }
    CloseFile();
    return ok ? 1 : -1;
}

size_t WebRequest::HeaderCallback(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    const size_t length = size * count;
    if (self->m_bStop) return 0;
    self->m_strHeader.append(data, length);
    if (StartsWithNoCase(data, length, "HTTP/")) {
        self->m_nContentRangeFirst = -1;
    } else if (StartsWithNoCase(data, length, "Content-Range:")) {
        // "Content-Range: bytes FIRST-LAST/TOTAL"
        const std::string value(data + 14, length - 14);
        const auto digits = value.find_first_of("0123456789");
        if (digits != std::string::npos) {
            self->m_nContentRangeFirst = std::strtoll(value.c_str() + digits, nullptr, 10);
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
    self->m_strBody.append(data, length);
    return length;
}

size_t WebRequest::FileCallback(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<WebRequest*>(request);
    const size_t length = size * count;
    if (self->m_bStop) {
        self->FlushFile();
        return 0;
    }
    if (length == 0) return 0;

    // Only the answer this block asked for may reach the file. A server may honour the probe
    // range and still answer a later ranged request with 200 and the whole body; written at
    // this block's offset it would overwrite its neighbours. An error page is no content either.
    long status = 0;
    curl_easy_getinfo(self->m_pHandle, CURLINFO_RESPONSE_CODE, &status);
    bool wanted = self->m_bRange ? status == 206 : (status == 200 || status == 206);
    if (wanted && self->m_bRange && self->m_nContentRangeFirst >= 0 &&
        self->m_nContentRangeFirst != self->m_nAttemptFirst) {
        wanted = false;
    }
    if (!wanted) {
        self->m_bRejected = true;
        return 0;
    }

    const size_t written = std::fwrite(data, 1, length, self->m_pFile);
    const int64_t before = self->m_nStart;
    self->m_nStart += static_cast<int64_t>(written);
    if (self->m_bStop) {
        self->FlushFile();
        return 0;
    }
    // A ranged attempt continues behind the last byte written, so all of it is new; a whole
    // body rewrites from the first byte and only what passes the furthest point is new.
    const int64_t fresh = self->m_nStart - std::max(before, self->m_nHighWater);
    self->m_nHighWater = std::max(self->m_nHighWater, self->m_nStart);
    if (fresh > 0) {
        // New bytes arrived: a file download that keeps progressing gets a fresh budget.
        self->m_nAttempt = 0;
        if (self->m_pHook &&
            self->m_pHook(self->m_pOwner, self->m_strBlockId, self->m_uExpectedLength,
                          static_cast<uint64_t>(fresh)) == -1) {
            return 0;
        }
    }
    return written;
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
    } else if (tick - self->m_uStallTime >= kStallMs) {
        // Nothing arrived for 10 s: abort; the attempt counts as failed and may be retried.
        self->m_bStall = false;
        self->m_uLastBytes = 0;
        return 1;
    }
    return 0;
}

}  // namespace Net
}  // namespace System
