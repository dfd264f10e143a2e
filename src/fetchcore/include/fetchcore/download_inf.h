#pragma once
// The engine's exported surface: the records the caller fills, the state callback and its
// payload, the state codes, and the six engine functions. Shared by libjobs and tovaro-get.
//
// All text is 8-bit and NUL-terminated. The records are fixed-size C layouts: both sides of
// the library boundary compile this one declaration.

#include <cstdint>

#include "fetchcore/fetchcore_export.h"

// Every result of the engine; the numbers are fixed. Codes marked "not sent" are never
// delivered by this engine, but the layers above handle them.
enum tagDownloadStateCode : int32_t {
    DOWNLOAD_STATE_NONE = -1,                // final: nothing produced (unknown site, no thumbnail)
    DOWNLOAD_STATE_PARSE_START = 0,          // not sent
    DOWNLOAD_STATE_PARSE_SUCCESS = 1,        // not sent
    DOWNLOAD_STATE_PARSE_FAIL = 2,           // not sent
    DOWNLOAD_STATE_DOWNLOAD_START = 3,       // once per run; szText = video path
    DOWNLOAD_STATE_DOWNLOAD_SUCCESS = 4,     // final; szText = video path
    DOWNLOAD_STATE_PROGRESS = 5,             // dValue = percent 0..100, two decimals
    DOWNLOAD_STATE_SPEED = 6,                // dValue = bytes per second, whole number
    DOWNLOAD_STATE_DOWNLOAD_FAIL = 7,        // final; also the synchronous refusal; szText =
                                             // the reason in words, or none when unknown
    DOWNLOAD_STATE_TITLE = 8,                // szText = title
    DOWNLOAD_STATE_THUMBNAIL_SUCCESS = 9,    // szText = thumbnail path; final for info-only tasks
    DOWNLOAD_STATE_THUMBNAIL_FAIL = 10,      // no payload; final for info-only tasks
    DOWNLOAD_STATE_FAVICON_SUCCESS = 11,     // not sent
    DOWNLOAD_STATE_FAVICON_FAIL = 12,        // not sent
    DOWNLOAD_STATE_FILE_SIZE = 13,           // once per run; dValue = total bytes
    DOWNLOAD_STATE_RETRY = 14,               // not sent
    DOWNLOAD_STATE_RESUME_UNSUPPORTED = 15,  // not sent
    DOWNLOAD_STATE_RESTART = 16,             // not sent
    DOWNLOAD_STATE_DISK_FULL = 17,           // not sent
    DOWNLOAD_STATE_STOPPED = 18,             // internal outcome of a stopped resume; never sent
    DOWNLOAD_STATE_UNUSED = 19,              // not sent
    DOWNLOAD_STATE_MEDIA_PLAN = 20,          // once per run that resolved a page; szText = JSON
};

// Payload of a state callback: a value without text, or the value 0 with a text.
// Valid only during the callback; the engine clears it right after the callback returns.
struct tagStatePayload {
    double dValue;       // percent, bytes per second or total bytes; 0 when the code carries text
    int32_t nTextLen;    // length of szText in bytes; 0 when there is none
    const char* szText;  // file path or title, or null
};

// The state callback. szTaskID is a 64-byte zero-filled buffer holding the task id; payload is
// null or a tagStatePayload. Called from the caller's thread (early refusal), the request's
// worker thread and up to three block threads at once: the receiver must be thread-safe and
// must not destroy the same request from inside the call. The result is ignored.
typedef int (*StateCallBackFunc)(void* pUIObjtct, const char* szTaskID, tagDownloadStateCode code,
                                 const void* payload);

// Given to DownloadInit; the engine keeps its own copy for the life of the process.
struct tagEnvironmentData {
    void* pUIObjtct;                  // passed back as the first callback argument; not null
    StateCallBackFunc StateCallBack;  // not null
    int32_t nThreadNumber;            // blocks per file asked for; the engine always uses 3
    int32_t nReserved1;               // caller sets -1; not read
    int32_t nReserved2;               // caller sets -1; not read
    char szDataPath[512];             // folder of downloader.db and of every downloaded file
};

// Given to DownloadRequest and copied by the engine.
struct tagTaskInfo {
    char szTaskID[64];      // task key (upper-case hexadecimal MD5 in the task manager)
    char szWebUrl[1024];    // page address; must be longer than 9 characters
    int32_t nDownloadMode;  // negative: title and thumbnail only; else also the video
    int32_t nVideoWidth;    // carried, not used by the engine
    int32_t nVideoHeight;   // carried, not used by the engine
};

// Given to DownloadInit and DownloadSetProxyParam.
struct tagProxyParam {
    int32_t nProxyType;  // -1: no proxy; otherwise the HTTP library's proxy type (0 = HTTP)
    int32_t nPort;
    char szHost[64];      // shorter than 3 characters: no proxy
    char szUser[32];      // empty after trimming: no proxy authentication
    char szPassword[16];  // sent with the user name as "user:password"
};

// Given to DownloadSetResolverParam: how a page address outside the site table (or one whose
// site parser finds no video) is resolved, and which of its formats a task fetches.
struct tagResolverParam {
    int32_t nMode;             // 0 auto, 1 external resolver only, 2 built-in only, 3 none
    char szExternalPath[512];  // the external resolver program; "" looks for yt-dlp on PATH
    char szFormat[64];         // "best", "smallest" or a format id; "" is "best"
};

enum tagResolverMode : int32_t {
    RESOLVER_AUTO = 0,      // the external resolver when installed, then the built-in page reader
    RESOLVER_EXTERNAL = 1,  // the external resolver only
    RESOLVER_BUILTIN = 2,   // the built-in page reader only
    RESOLVER_NONE = 3,      // the site table alone: an address outside it is refused
};

static_assert(sizeof(tagProxyParam) == 120, "tagProxyParam is a fixed 120-byte layout");
static_assert(sizeof(tagTaskInfo) == 64 + 1024 + 3 * 4, "tagTaskInfo is a fixed layout");

extern "C" {

// Starts the engine: HTTP library, environment copy, resume database, optional proxy.
// May be called again; returns 1.
FETCHCORE_EXPORT int DownloadInit(tagEnvironmentData* env, tagProxyParam* proxy);

// Starts one task on a worker thread and returns its handle, or null after delivering
// code 7 synchronously on the calling thread (refused request).
FETCHCORE_EXPORT void* DownloadRequest(tagTaskInfo* task);

// Stops the task when it still runs, waits for its worker and frees it; no callback for this
// handle arrives after it returns. Never call it from inside the callback of the same task.
FETCHCORE_EXPORT void DownloadDestroyRequest(void* handle);

// Sets the process-wide proxy for every later HTTP request; -1 for null, else 1.
FETCHCORE_EXPORT int DownloadSetProxyParam(tagProxyParam* proxy);

// Sets the process-wide resolver settings read by every later request (RESOLVER_AUTO, an
// external program looked for on PATH and the format "best" until called). Returns 1, or -1
// and changes nothing for a null record, an unknown mode or a text without a terminating zero.
FETCHCORE_EXPORT int DownloadSetResolverParam(const tagResolverParam* param);

// Sets how many segments of an HLS or DASH stream one task fetches at the same time, for
// every later request (8 until called). Returns 1, or -1 and changes nothing for a count
// outside 1..16.
FETCHCORE_EXPORT int DownloadSetStreamSegments(int32_t count);

// Releases the HTTP library and closes the resume database; 0 or the database's error code.
FETCHCORE_EXPORT int DownloadCleanup(void);

}  // extern "C"
