#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <pthread.h>

#include "fetchcore/download_inf.h"
#include "fetchcore/net/filedownload.h"
#include "fetchcore/parser/websitetable.h"
#include "fetchcore/resolve/mediaplan.h"
#include "fetchcore/support/sysutility.h"

class VideoParser;
class DownloadingTask;

namespace stream {
class StreamDownload;
}  // namespace stream

namespace resolve {
class Resolver;
}  // namespace resolve

namespace System {
namespace Net {
class WebRequest;
}  // namespace Net
}  // namespace System

// The worker behind one engine request handle: resumes the task's video from the resume
// database when it can, otherwise resolves the page into a media plan (the site's parser, else
// the resolver), chooses the streams and downloads them into the engine's data folder,
// reporting through the state callback. Every run that is not stopped ends with exactly one
// final code, delivered on the worker thread.
//
// Threads: created, started, stopped and destroyed on the caller's thread; the worker runs on
// its own joinable thread; ProgessFunction runs on up to three block threads at once.
class RequestDownload {
public:
    // Copies the record and the current environment. A null record or a page address of 9
    // characters or fewer is a caller error. Nothing starts until Request().
    RequestDownload(const tagTaskInfo* task, tagWebSiteID site);
    // Stops a running worker and waits for it; frees everything the request owns.
    ~RequestDownload();

    RequestDownload(const RequestDownload&) = delete;
    RequestDownload& operator=(const RequestDownload&) = delete;

    // Starts the worker thread; 0 or the thread start error. Calling it while a worker thread
    // exists is a caller error.
    int Request();

    // Stops the parser and the downloads, then joins the worker; 0 when no thread existed,
    // else the join result. No callback of this request arrives after it returns.
    int StopRequest();

    // True once the worker function has returned (its final code then is delivered or due).
    bool HasFinished() const { return m_bFinished; }

    // Copies the environment record for every request created afterwards; the copy's thread
    // number is 3.
    // Returns 1.
    static int SetEnvironmentParam(const tagEnvironmentData* env);
    // A copy of the current environment record.
    static tagEnvironmentData Environment();

    // Called by the video's block downloader on up to three block threads after every chunk:
    // total = file size, now = bytes of the file written so far. Returns -1 once the request
    // is stopped (the downloader then aborts its transfers), else 0.
    static int ProgessFunction(void* request, uint64_t total, uint64_t now);

    // Least pause between two progress reports and the window the speed is measured over
    // (kReportTickMs by default), and the clock they are measured on (sysutility::GetTickCounts
    // by default). Set before Request().
    void SetReportTick(uint64_t ms) { m_uReportTickMs = ms; }
    void SetClock(sysutility::TickSource clock) { m_pClock = clock; }
    static const uint64_t kReportTickMs = 1000;

    // The worker thread's function; argument is the RequestDownload.
    static void* RequestProc(void* request);

private:
    enum class ResumeOutcome { Done, Fresh, Stopped };

    void Work();
    ResumeOutcome ResumePath(DownloadingTask& row);
    void FreshPath();
    // The media plan of the page: the site parser's findings when it found a video, else the
    // resolver's (unless the mode is RESOLVER_NONE), else the parser's title and thumbnail
    // without formats. False when stopped or when nothing at all was found (reason set).
    bool ResolvePlan(resolve::MediaPlan& plan, std::string& reason);
    // Fetches a choice that is not one HTTP stream (playlists, manifests, a video and an audio
    // stream to merge) into the data folder; sets the final state.
    void StreamPath(const resolve::StreamChoice& choice);
    using FileResult = System::Net::FileDownload::Result;
    // Downloads one planned file; returns the downloader's result, never kChanged: a video
    // whose server file changed during the download starts afresh once, then fails.
    // headers: request lines sent with every request of the file (RequestLines); a video's
    // are kept in the resume database for its resume.
    FileResult DownloadOne(const std::string& source, const std::string& target, bool video,
                           const std::string& headers = std::string());
    FileResult DownloadOnce(const std::string& source, const std::string& target, bool video,
                            const std::string& headers);
    // The video's real address for the resume path, or "" when the row must be discarded.
    std::string ResolveStoredUrl(DownloadingTask& row, bool& discard);
    // The video's blocks were refused with m_nRefusedStatus (403 or 410: a media address signed
    // for a while expired) while they ran: once per run, the page is read again and the blocks
    // on disk continue from its new address through the resume path (its size and validator
    // checks included). Sets the final state; a failure gives its reason in words.
    void ContinueWithRenewedAddress();

    // The parser, created on first use; null for a site without one.
    VideoParser* EnsureParser();
    // The resolver, created on first use with the settings of the moment.
    resolve::Resolver* EnsureResolver();
    void SetVideoDownloader(System::Net::FileDownload* downloader);
    void SetImageDownloader(System::Net::FileDownload* downloader);

    int OnProgress(uint64_t total, uint64_t now);
    void Report(tagDownloadStateCode code) const;
    void ReportValue(tagDownloadStateCode code, double value) const;
    void ReportText(tagDownloadStateCode code, const std::string& text) const;
    void Deliver(tagDownloadStateCode code, const tagStatePayload* payload) const;

    std::string m_strTaskID;
    std::string m_strWebUrl;
    int32_t m_nDownloadMode = 0;
    int32_t m_nVideoWidth = 0;
    int32_t m_nVideoHeight = 0;
    tagWebSiteID m_SiteID = WEBSITE_NONE;
    std::atomic<bool> m_bStop{false};      // written by StopRequest/destructor, read everywhere
    std::atomic<bool> m_bFinished{false};  // written by the worker, read by the caller

    // The progress reporter's shared fields, updated by up to three block threads at once.
    // m_ProgressMutex guards them and is held while the reporter delivers its codes, so the
    // codes of one request arrive in the order they were decided (percentages never go down).
    std::mutex m_ProgressMutex;
    double m_dLastTotal = 0;
    double m_dLastBytes = 0;
    uint64_t m_uProgressTick = 0;
    uint64_t m_uSpeedTick = 0;
    uint64_t m_uReportTickMs = kReportTickMs;
    sysutility::TickSource m_pClock = sysutility::GetTickCounts;
    double m_dLastPercent = 0;
    double m_dLastSpeed = 0;
    // Bytes of the blocks a resumed run found complete: they are in the file but no longer
    // part of the downloader's count, so the reporter adds them to reach 100 %.
    uint64_t m_uResumedBytes = 0;

    pthread_t m_Thread{};
    bool m_bHaveThread = false;  // caller's thread only
    std::string m_strVideoPath;
    std::string m_strImagePath;
    std::string m_strValidator;      // validator of the server file a resume continues
    std::string m_strResumeHeaders;  // request lines of the video a resume continues; secret
    int m_nRefusedStatus = 0;        // the last video download's refusal (403, 410) or 0
    bool m_bAddressRenewed = false;  // this run read the page again for a new media address
    tagDownloadStateCode m_FinalState = DOWNLOAD_STATE_NONE;
    std::string m_strFailReason;  // code 7's text in words; "" when the reason is unknown
    // The environment as it was when this request was created: a DownloadInit while it runs
    // changes later requests only.
    tagEnvironmentData m_RunEnvironment{};
    tagResolverParam m_RunResolver{};  // the resolver settings as they were at creation
    int m_nRunStreamSegments = 0;      // a stream's segments in flight, as set at creation

    // The objects StopRequest must reach while the worker creates and frees them.
    // m_PartsMutex guards the six pointers (not the objects' own work).
    std::mutex m_PartsMutex;
    System::Net::WebRequest* m_pResumeRequest = nullptr;
    System::Net::FileDownload* m_pVideoDownloader = nullptr;
    System::Net::FileDownload* m_pImageDownloader = nullptr;
    stream::StreamDownload* m_pStreamDownloader = nullptr;  // while StreamPath fetches
    VideoParser* m_pParser = nullptr;
    resolve::Resolver* m_pResolver = nullptr;

    // The engine's environment for every later Request(). m_EnvironmentMutex guards it:
    // DownloadInit may run again while workers start.
    static std::mutex m_EnvironmentMutex;
    static tagEnvironmentData m_Environment;
};
