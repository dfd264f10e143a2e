#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include <pthread.h>

#include <curl/curl.h>

#include "fetchcore/download_inf.h"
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

// Called on a block thread after every chunk a block download stored in its file, with the
// number of bytes that chunk added to the block. Return -1 to abort the transfer.
typedef int (*BlockProgressHook)(void* owner, const std::string& blockId, uint64_t expectedLength,
                                 uint64_t bytesWritten);

// One libcurl easy handle and the engine's three kinds of HTTP work on it: a page fetch, a
// header inspection (redirects, size, range support) and a block download into a file.
// Every operation retries (3 attempts, 1 s apart) and aborts a transfer that received nothing
// for 10 s. One object serves one operation at a time; the synchronous ones run on the caller's
// thread, Blockdownload on a detached thread of its own, and the object must outlive that
// thread (wait for HasFinish before deleting it).
class WebRequest {
public:
    // proxy, when given, is applied process-wide first (as SetProxy). The handle then takes
    // the current process-wide proxy.
    WebRequest(const std::string& url, void* owner, const tagProxyParam* proxy);
    virtual ~WebRequest();

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Fetches the page (redirects followed) into body. 1 with a non-empty body; -1 otherwise
    // (body cleared), also when the object is busy. Status and result stay readable.
    int GetResponse(std::string& body, const std::string& url);

    // Follows 301/302 answers by their Location line, at most kMaxRedirectRounds rounds, to a
    // 200 answer with a Content-Length line: 1 with realUrl set and the size in GetFileSize
    // (0 when the length is not a number). -1 otherwise, realUrl empty; also when busy.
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

    // Makes the running operation end at its next chunk or progress tick. Returns 0. Any thread.
    int StopRequest();
    // True when no operation runs. Any thread.
    bool HasFinish() const;

    int GetHttpStatus() const;     // status of the last attempt; -1 before any
    int GetLastResult() const;     // libcurl result of the last attempt; CURL_LAST before any
    int GetWorkState() const;      // -1 not finished, 0 success, 1 failure, 2 stopped
    uint64_t GetFileSize() const;  // size found by GetRealDownloadUrl; 0 when unknown

    // Stores the proxy for every request object created afterwards and for the next operation
    // of every existing one. A type of -1 or a host shorter than 3 characters means no proxy
    // (an existing handle then keeps the proxy it had). Returns 1. A null record is a caller
    // error. Any thread.
    static int SetProxy(const tagProxyParam* proxy);

    // Attempts per operation (1..999, default 3) and the pause between them (0..5 s, default 1).
    void SetTryCount(int count);
    void SetInterval(int seconds);

    // Lets a block downloader sleep until a block ends: when the block thread finishes, it
    // clears the running flag and notifies signal while holding lock. Set before Blockdownload.
    void SetFinishSignal(std::mutex* lock, std::condition_variable* signal);

    // Pushes the block's buffered bytes into its file, from any thread; every byte already
    // passed to the progress hook is then in the file. Does nothing when no file is open.
    void FlushFile();

    static const int kMaxRedirectRounds = 10;

private:
    int Request(const std::string& url, tagGetInfoType mode, const std::string& headers,
                const std::string& filePath);
    bool AttemptSucceeded() const;
    void SleepInterval() const;
    void ApplyProxyIfChanged();
    bool OpenFile(const std::string& filePath);
    void CloseFile();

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
    std::string m_strFilePath;
    std::string m_strHeaders;  // extra request header lines of the current operation
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
    bool m_bRange = false;
    std::atomic<int> m_nWorkState{-1};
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
    uint64_t m_uExpectedLength = 0;
    std::atomic<int> m_nLastResult{CURL_LAST};
    std::atomic<int> m_nHttpStatus{-1};
    bool m_bStall = false;
    BlockProgressHook m_pHook = nullptr;
    FILE* m_pFile = nullptr;
    std::mutex m_FileLock;  // guards m_pFile between the block thread and FlushFile
    char* m_pBuffer = nullptr;
    void* m_pOwner = nullptr;
    CURL* m_pHandle = nullptr;

    // A whole-body block restarts at its first byte on every attempt; only bytes beyond the
    // furthest point any attempt reached are new (reported, and they renew the retry budget).
    int64_t m_nOrigin = 0;      // first byte of the operation
    int64_t m_nHighWater = 0;   // furthest offset written by any attempt of the operation
    bool m_bRejected = false;   // this attempt's answer must not be written (wrong status/range)
    bool m_bHeaderCut = false;  // a header inspection cut the body off on purpose
    int64_t m_nContentRangeFirst = -1;  // first byte named by this answer's Content-Range
    int64_t m_nAttemptFirst = 0;        // first byte this attempt asked for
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
