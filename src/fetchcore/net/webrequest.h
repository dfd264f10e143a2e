#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <pthread.h>

#include <curl/curl.h>

#include "fetchcore/download_inf.h"
#include "fetchcore/net/blockfile.h"
#include "fetchcore/support/mutex.h"

namespace System {
namespace Net {

// Names reserved for the engine's process-wide network locks.
extern const char* const NETWORK_STATE_MUTEX;  // "/NetworkStateMutex"
extern const char* const CHANGE_PROXY_MUTEX;   // "/ChangeProxyMutex"

// Kind of the operation Request performs.
enum tagGetInfoType {
    GET_INFO_PAGE = 1,    // body into memory, redirects followed by libcurl
    GET_INFO_HEADER = 2,  // headers only (the body is cut off), redirects not followed
    GET_INFO_BLOCK = 3,   // a byte range (or the whole body) into a file
};

// Called on a block thread whenever bytes of a block download reached its file (were accepted by
// the kernel, not merely buffered), with the number of new bytes. Return -1 to abort the transfer.
typedef int (*BlockProgressHook)(void* owner, const std::string& blockId, uint64_t expectedLength,
                                 uint64_t bytesWritten);

// One libcurl easy handle and the engine's three kinds of HTTP work on it: a page fetch, a
// header inspection (redirects, size, range support) and a block download into a file.
// Every operation retries (3 attempts, 1 s apart) and aborts a transfer that received nothing
// for 10 s (SetTryCount, SetInterval, SetStallLimit; intervals on the monotonic clock). Only http
// and https addresses are fetched, and only http and https redirects are followed (IsWebAddress);
// every other address fails at once without a connection. One object serves one operation at a
// time; the synchronous ones run on the caller's thread, Blockdownload on a detached thread of its
// own, and the object must outlive that thread (wait for HasFinish before deleting it).
class WebRequest {
public:
    // proxy, when given, is applied process-wide first (as SetProxy). The handle then takes
    // the current process-wide proxy.
    WebRequest(const std::string& url, void* owner, const tagProxyParam* proxy);
    virtual ~WebRequest();

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Fetches the page (redirects followed) into body. 1 with a non-empty body; -1 otherwise
    // (body cleared), also when the object is busy or the answer is larger than
    // kMaxAnswerBytes (fetched once, not retried). Status and result stay readable.
    int GetResponse(std::string& body, const std::string& url);

    // Fetches one segment of a stream into body, synchronously: bytes first..first+length-1 of
    // url by range, or the whole body when first < 0. Redirects are followed; the retries and
    // the stall limit are those of every operation, without the page's overall time limit. An
    // attempt is complete only when a range is answered 206 from its first byte with exactly
    // length bytes, or a whole body 200 with every byte its Content-Length named; a short,
    // shifted or wrong answer is asked again. An answer beyond maxBytes fails at once.
    // 1, or -1 with body cleared; also when busy.
    int GetSegment(std::string& body, const std::string& url, int64_t first, int64_t length,
                   size_t maxBytes);

    // Request header lines ("Name: value\r\n" each) sent with every later operation of this
    // object, after the standard ones; a User-Agent or Accept line takes the standard one's
    // place. The caller has checked them (one line each, a token name). They may carry secrets
    // (a Cookie line): they are never written to the trace. "" sends none.
    void SetExtraHeaders(const std::string& lines) { m_strExtraHeaders = lines; }

    // Follows 301/302 answers by their Location line, at most kMaxRedirectRounds rounds, to a
    // 200 answer with a Content-Length line: 1 with realUrl set and the size in GetFileSize
    // (0 when the length is not a number) and its validator in GetValidator. -1 otherwise,
    // realUrl empty; also when busy.
    int GetRealDownloadUrl(std::string& realUrl, const std::string& url);

    // True when a request for bytes 0-200 is answered 206. False otherwise or when busy.
    // An empty URL is a caller error.
    bool CheckSiteCanResumable(const std::string& url);

    // Starts downloading bytes start..end (inclusive) of url into filePath at offset start, on
    // a detached thread; end <= 0 or start > end fetches the whole body without a range into a
    // new empty file. hook receives every chunk's count. Returns the thread start result (0 when
    // started), -1 when busy. An empty block id is a caller error. Outcome: GetWorkState.
    int Blockdownload(const std::string& blockId, BlockProgressHook hook, const std::string& url,
                      const std::string& filePath, int64_t start, int64_t end);

    // Makes the running operation end at its next chunk or progress tick, and every later
    // operation of this object end before it connects: a stop is never undone. Returns 0.
    // Any thread.
    int StopRequest();
    // True when no operation runs. Any thread.
    bool HasFinish() const;

    int GetHttpStatus() const;  // status of the last attempt; -1 before any
    int GetLastResult() const;  // libcurl result of the last attempt; CURL_LAST before any
    // How the last operation ended.
    enum WorkState { kWorking = -1, kSucceeded = 0, kFailed = 1, kStopped = 2 };
    WorkState GetWorkState() const;  // kWorking until the operation ends
    uint64_t GetFileSize() const;    // size found by GetRealDownloadUrl; 0 when unknown
    // The validator of the answer GetRealDownloadUrl accepted: its strong ETag, else its
    // Last-Modified date, else "" (the server sent none).
    const std::string& GetValidator() const { return m_strValidator; }
    // After GetResponse or GetRealDownloadUrl: the Content-Type line of the final answer (the
    // last one of a redirect chain) as the server wrote it; "" when it sent none.
    std::string GetContentType() const;
    // After GetResponse: the address the body came from once libcurl followed redirects; the
    // asked address when there were none or it is unknown.
    std::string GetEffectiveUrl() const;
    // After a block: the server answered the If-Range request with the whole (other) file.
    bool FileChanged() const { return m_bChanged; }
    // After a block: errno of the write, flush or close of its file that failed; 0 when none.
    int GetFileError() const { return m_nFileError; }

    // False for an address of a scheme other than http and https (any letter case): it is
    // neither fetched nor followed. An address without a scheme passes; libcurl, limited to
    // http and https, guesses for it.
    static bool IsWebAddress(const std::string& url);

    // Stores the proxy for every request object created afterwards and for the next operation
    // of every existing one. A type of -1 or a host shorter than 3 characters means no proxy
    // (an existing handle then keeps the proxy it had). Returns 1, or -1 and changes nothing
    // for a record with a text that fills its field without a terminating zero. A null record
    // is a caller error. Any thread.
    static int SetProxy(const tagProxyParam* proxy);

    // Attempts per operation (1..999, default 3) and the pause between them (0..5 s, default 1).
    void SetTryCount(int count);
    void SetInterval(int seconds);
    // How long a transfer may receive nothing before the attempt is aborted (and maybe retried);
    // kStallLimitMs by default. libcurl looks in about once a second while nothing arrives, so a
    // limit under a second ends a stalled attempt after about a second. Set before an operation.
    void SetStallLimit(uint64_t ms) { m_uStallLimitMs = ms; }

    // Limits of a small file (a thumbnail) fetched by Blockdownload, set before it: a body that
    // passes maxBytes (or an answer that declares more) is not written beyond it and fails the
    // operation without a retry; bytes that arrive do not renew the attempts; and the whole
    // operation, all attempts and pauses, ends within timeLimitMs. 0 leaves a limit off (the
    // default for all three).
    void SetSmallFileLimits(uint64_t maxBytes, uint64_t timeLimitMs);

    // Lets a block downloader sleep until a block ends: when the block thread finishes, it
    // clears the running flag and notifies signal while holding lock. Set before Blockdownload.
    void SetFinishSignal(std::mutex* lock, std::condition_variable* signal);

    // Size of the whole file this block belongs to (0: unknown). A block answer that names
    // another size (Content-Range total, or Content-Length of a whole-file answer) belongs to
    // another version of the file and is not written. Set before Blockdownload.
    void SetExpectedTotal(uint64_t total);

    // The validator the block's file was sized with: every ranged request carries it as
    // If-Range, so a server whose file changed answers with the whole new file instead of a
    // range of it; the block then ends failed with FileChanged. "" sends none. Set before
    // Blockdownload.
    void SetValidator(const std::string& validator) { m_strIfRange = validator; }

    // Longest redirect chain, in requests: the rounds of GetRealDownloadUrl, and the chain
    // libcurl follows for a page or a block (a longer one fails without a retry).
    static const int kMaxRedirectRounds = 10;
    static const uint64_t kStallLimitMs = 10000;
    // A block whose answer pauses this long writes out what it buffered.
    static const uint64_t kIdleFlushMs = 250;
    // Largest page or header answer kept in memory; a larger one fails the fetch.
    static const size_t kMaxAnswerBytes = 16 * 1024 * 1024;

private:
    int Request(const std::string& url, tagGetInfoType mode, const std::string& headers,
                const std::string& filePath);
    bool AttemptSucceeded() const;
    void SleepInterval() const;
    void ApplyProxyIfChanged();
    bool OpenFile(const std::string& filePath);
    // Counts the bytes that reached the file since the last call: passes the new ones to the
    // hook and, with renew, renews the retry budget. False when the hook asked to abort.
    bool CountStored(bool renew);
    void TraceAttempt(CURLcode result, long status, int64_t firstByte) const;

    static void* BlockThread(void* request);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* request);
    static size_t BodyCallback(char* data, size_t size, size_t count, void* request);
    static size_t FileCallback(char* data, size_t size, size_t count, void* request);
    static int ProgressCallback(void* request, curl_off_t total, curl_off_t now, curl_off_t,
                                curl_off_t);

    std::string m_strHeader;
    std::string m_strBody;
    std::string m_strBlockId;
    std::string m_strUrl;
    std::string m_strCurrentUrl;  // address the running operation fetches (for the trace)
    std::string m_strFilePath;
    std::string m_strHeaders;  // extra request header lines of the current operation
    // The standard request lines with the caller's extra lines.
    std::string RequestHeaders() const;
    std::string m_strExtraHeaders;  // the caller's lines for every operation (SetExtraHeaders)
    bool m_bSegment = false;        // the page operation fetches a segment (GetSegment)
    int64_t m_nWantFirst = -1;      // the segment's first byte; -1 the whole body
    int64_t m_nWantLength = 0;      // the segment's length when ranged
    size_t m_uBodyCap = kMaxAnswerBytes;  // largest body kept by this page operation
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
    bool m_bRange = false;
    std::atomic<WorkState> m_nWorkState{kWorking};
    int64_t m_nStart = 0;
    int64_t m_nEnd = 0;
    uint64_t m_uFileSize = 0;
    int m_nTryCount = 3;
    int m_nAttempt = 0;
    int m_nInterval = 1;
    int m_nTimeout = 15;
    tagGetInfoType m_Mode = GET_INFO_PAGE;
    pthread_t m_Thread{};
    uint64_t m_uLastBytes = 0;
    uint64_t m_uStallTime = 0;
    uint64_t m_uStallLimitMs = kStallLimitMs;
    uint64_t m_uExpectedLength = 0;
    std::atomic<int> m_nLastResult{CURL_LAST};
    std::atomic<int> m_nHttpStatus{-1};
    bool m_bStall = false;
    BlockProgressHook m_pHook = nullptr;
    BlockFile m_File;  // the block's target file; block thread only
    void* m_pOwner = nullptr;
    struct EasyCleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, EasyCleanup> m_pHandle;

    // A whole-body block restarts at its first byte on every attempt; only bytes beyond the
    // furthest point any attempt reached are new (reported, and they renew the retry budget).
    // m_nStart follows the bytes that reached the file (m_File.Stored()), never buffered ones.
    int64_t m_nOrigin = 0;        // first byte of the operation
    int64_t m_nHighWater = 0;     // furthest offset stored by any attempt of the operation
    bool m_bRejected = false;     // this attempt's answer must not be written (wrong status/range)
    bool m_bChanged = false;      // an If-Range request was answered with the whole file
    bool m_bTooLarge = false;     // an answer passed kMaxAnswerBytes or the small-file cap
    uint64_t m_uMaxBytes = 0;     // small-file cap of a block's body; 0 none
    uint64_t m_uTimeLimitMs = 0;  // whole-operation limit of a small file; 0 none
    int m_nFileError = 0;         // errno of the failed write, flush or close; 0 when none
    std::string m_strValidator;   // validator found by GetRealDownloadUrl
    std::string m_strIfRange;     // validator sent with every ranged block request
    bool m_bHeaderCut = false;    // a header inspection cut the body off on purpose
    int64_t m_nContentRangeFirst = -1;  // first byte named by this answer's Content-Range
    int64_t m_nContentRangeTotal = -1;  // file size named by it; -1 when absent or "*"
    uint64_t m_uExpectedTotal = 0;      // size of the file being assembled; 0 when unknown
    int64_t m_nAttemptFirst = 0;        // first byte this attempt asked for
    int64_t m_nAttemptBytes = 0;        // bytes of this attempt handed to m_File
    uint64_t m_uProxyGeneration = 0;    // process-wide proxy generation this handle carries

    std::mutex* m_pFinishLock = nullptr;
    std::condition_variable* m_pFinishSignal = nullptr;

    // Process-wide proxy: written by SetProxy on the caller's thread, read by request objects
    // on worker and block threads.
    static Threading::Mutex m_NetworkStateMutex;  // guards the three fields below
    static tagProxyParam m_ProxyParam;
    static bool m_bUseProxy;
    // Raised by every SetProxy. Each object compares it with the generation its handle
    // carries, so every existing object picks a change up at its next operation.
    static uint64_t m_uProxyGenerationNow;
};

}  // namespace Net
}  // namespace System
