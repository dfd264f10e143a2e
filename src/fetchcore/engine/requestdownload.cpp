/*
 * Runs one download task on a thread of its own. Request starts RequestProc, which calls Work and
 * then reports one final state through the environment callback unless the run was stopped. Work
 * first tries to continue a stored download: ResumePath does this, with ResolveStoredUrl checking
 * the stored address, size and validator. Otherwise it takes FreshPath, where ResolvePlan gets a
 * media plan from the site parser or the resolver, and then a thumbnail and either one HTTP file
 * or a stream set are fetched. Every part made on the worker is registered under m_PartsMutex so
 * that StopRequest, called from another thread, can reach it.
 */
#include "fetchcore/engine/requestdownload.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/taskdetail.h"
#include "fetchcore/db/taskheaders.h"
#include "fetchcore/db/taskvalidator.h"
#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/net/filedownload.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/parser/parserfactory.h"
#include "fetchcore/parser/videoparser.h"
#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/plantext.h"
#include "fetchcore/resolve/resolver.h"
#include "fetchcore/resolve/siteplan.h"
#include "fetchcore/stream/streamdownload.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/thread.h"

namespace {

// Every file is fetched in at most this many ranged blocks.
const int kThreadNumber = 3;
// A thumbnail is a small picture; an answer larger than this is not one.
const uint64_t kThumbnailCap = 4 * 1024 * 1024;

// One planned file of a fresh run.
struct tagDownloadPara {
    std::string strUrl;
    std::string strType;              // "img" or "video"
    std::string strDefaultExtension;  // ".jpg" or ".flv"
    // Empty when planned; the download loop builds it from the task id, the file type and the
    // extension.
    std::string strPath;
    std::string strHeaders;  // request lines (may hold a cookie)
    // A thumbnail's code is reported at once on a video run. A video's code becomes m_FinalState.
    tagDownloadStateCode nSuccessCode;
    tagDownloadStateCode nFailCode;
};

// The extension of the file a URL names: its last 4 characters when the fourth from the end is
// ".", else the planned file's default.
std::string ExtensionFor(const std::string& url, const std::string& fallback)
{
    const std::string name = sysutility::GetFileNameForUrl(url);
    // For example, "clip.mp4" has size 8 and '.' at index 4, giving ".mp4". For "video.webm",
    // index 6 holds 'w', so the fallback is used.
    if (name.size() >= 4 && name[name.size() - 4] == '.') return name.substr(name.size() - 4);
    return fallback;
}

}  // namespace

// Shared by all requests. Each request copies it at construction, so a later DownloadInit only
// affects requests made after it.
std::mutex RequestDownload::m_EnvironmentMutex;
tagEnvironmentData RequestDownload::m_Environment = {};

RequestDownload::RequestDownload(const tagTaskInfo* task, tagWebSiteID site) : m_SiteID(site)
{
    FC_ASSERT(NULL != task);
    FC_ASSERT(strnlen(task->szWebUrl, sizeof(task->szWebUrl)) > 9);
    // strnlen bounded by the field size takes a full field without a terminator up to its last
    // byte.
    m_strTaskID.assign(task->szTaskID, strnlen(task->szTaskID, sizeof(task->szTaskID)));
    m_strWebUrl.assign(task->szWebUrl, strnlen(task->szWebUrl, sizeof(task->szWebUrl)));
    m_nDownloadMode = task->nDownloadMode;
    m_nVideoWidth = task->nVideoWidth;
    m_nVideoHeight = task->nVideoHeight;
    // The environment, resolver settings and segment count are fixed for this run at construction.
    // Changes made afterwards do not reach it.
    m_RunEnvironment = Environment();
    m_RunResolver = download::Factory::instance().ResolverParam();
    m_nRunStreamSegments = download::Factory::instance().StreamSegments();
}

RequestDownload::~RequestDownload()
{
    // The worker frees its downloaders before it ends; the join leaves only these two.
    StopRequest();
    delete m_pResumeRequest;
    delete m_pParser;
    delete m_pResolver;
}

int RequestDownload::SetEnvironmentParam(const tagEnvironmentData* env)
{
    FC_ASSERT(NULL != env);
    std::lock_guard<std::mutex> lock(m_EnvironmentMutex);
    std::memcpy(&m_Environment, env, sizeof(m_Environment));
    // Whatever thread count the caller gave, every request is told kThreadNumber.
    m_Environment.nThreadNumber = kThreadNumber;
    return 1;
}

tagEnvironmentData RequestDownload::Environment()
{
    std::lock_guard<std::mutex> lock(m_EnvironmentMutex);
    return m_Environment;
}

int RequestDownload::Request()
{
    FC_ASSERT(!m_bHaveThread);
    // The stop flag is not cleared: a stop is one-way for this request and all its parts.
    m_bFinished = false;
    // PthreadCreate gives 0 on success. Only then is a thread recorded for StopRequest to join. A
    // nonzero result goes back to the caller.
    const int result = Threading::Pthread::PthreadCreate(&m_Thread, RequestProc, this);
    m_bHaveThread = result == 0;
    return result;
}

int RequestDownload::StopRequest()
{
    // Set before the parts are stopped. Parts registered afterwards see the flag in EnsureParser,
    // EnsureResolver or the Set*Downloader methods and are stopped there.
    m_bStop = true;
    {
        std::lock_guard<std::mutex> lock(m_PartsMutex);
        // The worker changes these pointers only under the same mutex, so none of them can be
        // freed while this block is stopping it.
        if (m_pVideoDownloader != nullptr) m_pVideoDownloader->StopDownload();
        if (m_pImageDownloader != nullptr) m_pImageDownloader->StopDownload();
        if (m_pStreamDownloader != nullptr) m_pStreamDownloader->StopDownload();
        if (m_pParser != nullptr) m_pParser->Stop();
        if (m_pResumeRequest != nullptr) m_pResumeRequest->StopRequest();
        if (m_pResolver != nullptr) m_pResolver->Stop();
    }
    // Without a thread only the parts are stopped. After a join the flag is cleared, so a second
    // call, such as the destructor's, does not join again.
    if (!m_bHaveThread) return 0;
    const int result = pthread_join(m_Thread, nullptr);
    m_bHaveThread = false;
    return result;
}

void* RequestDownload::RequestProc(void* request)
{
    auto* self = static_cast<RequestDownload*>(request);
    self->Work();
    self->m_bFinished = true;
    // A stopped run reports nothing, whichever way the stop reached it.
    if (self->m_bStop || self->m_FinalState == DOWNLOAD_STATE_STOPPED) return nullptr;
    // Success carries the video path, and thumbnail success carries the image path (an
    // information-only run). A failure carries its reason when there is one. Every other state,
    // including NONE after an early return from Work, goes without text.
    if (self->m_FinalState == DOWNLOAD_STATE_DOWNLOAD_SUCCESS) {
        self->ReportText(self->m_FinalState, self->m_strVideoPath);
    } else if (self->m_FinalState == DOWNLOAD_STATE_THUMBNAIL_SUCCESS) {
        self->ReportText(self->m_FinalState, self->m_strImagePath);
    } else if (self->m_FinalState == DOWNLOAD_STATE_DOWNLOAD_FAIL &&
               !self->m_strFailReason.empty()) {
        self->ReportText(self->m_FinalState, self->m_strFailReason);
    } else {
        self->Report(self->m_FinalState);
    }
    return nullptr;
}

void RequestDownload::Work()
{
    // Every run starts from a clean outcome, so a state or path from an earlier run is never
    // reported again.
    m_FinalState = DOWNLOAD_STATE_NONE;
    m_strFailReason.clear();
    m_strVideoPath.clear();
    m_uResumedBytes = 0;

    // A request made without a known site looks the site up again. An address neither table nor
    // resolver can take returns with state NONE.
    if (m_SiteID == WEBSITE_NONE || m_SiteID == WEBSITE_LAST) {
        m_SiteID = GetWebSiteID(m_strWebUrl.c_str());
        // An address outside the site table is the resolver's, when it may take one.
        const bool resolvable =
            m_RunResolver.nMode != RESOLVER_NONE && resolve::IsHttpAddress(m_strWebUrl);
        if ((m_SiteID == WEBSITE_NONE || m_SiteID == WEBSITE_LAST) && !resolvable) return;
    }

    // An information-only run never fetches the video, so it leaves a stored video download
    // alone for the next video run instead of continuing it.
    if (m_nDownloadMode >= 0 && download::Factory::instance().ResumeDatabaseOpen()) {
        std::unique_ptr<DownloadingTask> row = DownloadingTask::FindTask(m_strTaskID.c_str());
        if (row) {
            ResumeOutcome outcome = ResumePath(*row);
            // A resume that failed on a refused address gets one more try with a renewed address,
            // and that result stands.
            if (outcome == ResumeOutcome::Done && m_FinalState == DOWNLOAD_STATE_DOWNLOAD_FAIL &&
                m_nRefusedStatus != 0) {
                ContinueWithRenewedAddress();
                return;
            }
            if (outcome == ResumeOutcome::Stopped) return;
            if (outcome == ResumeOutcome::Done && m_FinalState != DOWNLOAD_STATE_NONE) return;
            // On the Fresh outcome the resumed path and byte count are cleared, so the fresh run's
            // progress does not include the old blocks.
            m_strVideoPath.clear();
            m_uResumedBytes = 0;
        }
    }
    if (m_bStop) return;
    FreshPath();
}

// Returns the address to continue from, following its redirect, and sets discard when the stored
// blocks no longer match the server's file. An address that no longer answers is renewed once,
// from the site parser or else from a single HTTP stream of the resolver's plan. After that the
// server's size and validator are compared with the stored ones.
std::string RequestDownload::ResolveStoredUrl(DownloadingTask& row, bool& discard)
{
    discard = false;
    std::string url = row.strDownloadUrl;
    // The stored lines are loaded first, so the check asks the server as the original run did.
    m_strResumeHeaders = TaskHeaders::Find(m_strTaskID);
    {
        std::lock_guard<std::mutex> lock(m_PartsMutex);
        // Made once per request and kept. A second ResumePath from ContinueWithRenewedAddress
        // reuses it, and a stop that came earlier still reaches it.
        if (m_pResumeRequest == nullptr) {
            m_pResumeRequest = new System::Net::WebRequest(url, this, nullptr);
            if (m_bStop) m_pResumeRequest->StopRequest();
        }
    }
    m_pResumeRequest->SetExtraHeaders(m_strResumeHeaders);

    std::string real;
    bool expired = false;
    // A result of 1 means the address answered. A non-empty address different from the stored one
    // replaces it.
    if (m_pResumeRequest->GetRealDownloadUrl(real, url) == 1) {
        if (!real.empty() && real != url) url = real;
    } else {
        // The stored address expired (a media address signed for a while answers 403 or 410):
        // ask the page for a new one, once.
        expired = true;
        // Set on the first attempt, so ContinueWithRenewedAddress never renews the address a
        // second time.
        m_bAddressRenewed = true;
        std::string fresh;
        std::string headers = m_strResumeHeaders;
        VideoParser* parser =
            m_SiteID != WEBSITE_NONE && m_SiteID != WEBSITE_LAST ? EnsureParser() : nullptr;
        if (parser != nullptr) fresh = parser->DownloadUrl();
        if (m_bStop) return url;
        // Only a single HTTP stream can continue one file of blocks; a set of streams cannot.
        if (fresh.empty()) {
            resolve::MediaPlan plan;
            std::string reason;
            if (ResolvePlan(plan, reason)) {
                const resolve::StreamChoice choice = resolve::ChooseStreams(
                    plan, resolve::RuleFor(strutil::trim(m_RunResolver.szFormat), m_nVideoWidth,
                                           m_nVideoHeight));
                if (choice.streams.size() == 1 &&
                    choice.streams[0].protocol == resolve::StreamProtocol::Http) {
                    fresh = choice.streams[0].url;
                    headers = resolve::RequestLines(choice.streams[0], true);
                }
            }
            if (m_bStop) return url;
        }
        if (!fresh.empty()) {
            m_pResumeRequest->SetExtraHeaders(headers);
            // The new address is checked with its own lines. Only if it answers do the address and
            // the lines replace the stored ones, and the lines are stored so a later resume sends
            // them too.
            if (m_pResumeRequest->GetRealDownloadUrl(real, fresh) == 1 && !real.empty()) {
                url = real;
                m_strResumeHeaders = headers;
                TaskHeaders::Store(m_strTaskID, headers);
            }
        }
    }

    // Blocks saved against another file would finish as a mix of two files: when the server
    // now names a different size, or another validator than the one the blocks were fetched
    // under, the stored download cannot continue.
    const uint64_t size = m_pResumeRequest->GetFileSize();
    // A size of 0 means the server named none, so no comparison is made. Stored 1,000,000 against
    // 1,000,001 now discards the blocks.
    if (size != 0 && size != row.uFileSize) {
        sysutility::WriteLogInfo("task %s: fresh start, the file's size changed (%llu, was %llu)",
                                 m_strTaskID.c_str(), static_cast<unsigned long long>(size),
                                 static_cast<unsigned long long>(row.uFileSize));
        discard = true;
        return url;
    }
    const std::string stored = TaskValidator::Find(m_strTaskID);
    m_strValidator = m_pResumeRequest->GetValidator();
    // An empty stored value (an older database, or a server without validators) accepts any
    // answer. A stored value discards the blocks when the server now gives another one or none.
    if (!stored.empty() && m_strValidator != stored) {
        sysutility::WriteLogInfo(
            "task %s: fresh start, the file changed (validator %s, was %s)", m_strTaskID.c_str(),
            m_strValidator.empty() ? "none" : m_strValidator.c_str(), stored.c_str());
        discard = true;
        return url;
    }
    // The first validator seen is kept, so the next resume has one to compare against.
    if (stored.empty() && !m_strValidator.empty())
        TaskValidator::Store(m_strTaskID, m_strValidator);
    // Only a renewed address rewrites the row. The mask is reset so that only the address, and the
    // size when one is known, are written.
    if (expired) {
        row.uChangeMask = 0;
        row.SetDownloadUrl(url.c_str());
        if (size != 0) {
            row.uFileSize = size;
            row.uChangeMask |= DownloadingTask::Bit(TASK_MAIN_FILE_SIZE);
        }
        DownloadingTask::UpdateEvent(nullptr, &row);
    }
    return url;
}

// Tries once more after the media address was refused: it reads the row again and runs ResumePath,
// which renews the address. The state always ends as a failure with a reason, unless the new run
// ends otherwise. No row (address already renewed, database closed or nothing stored) gives the
// plain refusal as the reason.
void RequestDownload::ContinueWithRenewedAddress()
{
    const std::string refused =
        "the media address was refused (HTTP " + std::to_string(m_nRefusedStatus) + ")";
    m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
    std::unique_ptr<DownloadingTask> row;
    if (!m_bAddressRenewed && download::Factory::instance().ResumeDatabaseOpen())
        row = DownloadingTask::FindTask(m_strTaskID.c_str());
    if (!row) {
        m_strFailReason = refused;
        return;
    }
    sysutility::WriteLogInfo(
        "task %s: the media address was refused (HTTP %d): reading the page "
        "again",
        m_strTaskID.c_str(), m_nRefusedStatus);
    m_bAddressRenewed = true;
    m_nRefusedStatus = 0;
    m_uResumedBytes = 0;
    const ResumeOutcome outcome = ResumePath(*row);
    if (outcome == ResumeOutcome::Stopped || m_bStop) return;
    // A Fresh outcome does not start a fresh download here; the run fails with a reason instead.
    if (outcome == ResumeOutcome::Fresh) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
        m_strFailReason = refused + ", and the page gave no address that continues the download";
    } else if (m_FinalState == DOWNLOAD_STATE_DOWNLOAD_FAIL && m_nRefusedStatus != 0) {
        m_strFailReason = "the media address was refused again (HTTP " +
                          std::to_string(m_nRefusedStatus) + ") after the page was read again";
    }
}

RequestDownload::ResumeOutcome RequestDownload::ResumePath(DownloadingTask& row)
{
    if (!row.strSavePath.empty()) m_strVideoPath = row.strSavePath;
    // A missing file or address makes the stored blocks useless. The row is deleted so the next
    // run does not find it.
    if (m_strVideoPath.empty() || !sysutility::FileExists(m_strVideoPath) ||
        row.strDownloadUrl.empty()) {
        sysutility::WriteLogInfo("task %s: fresh start, the stored file is gone",
                                 m_strTaskID.c_str());
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Fresh;
    }

    bool discard = false;
    const std::string url = ResolveStoredUrl(row, discard);
    if (m_bStop) return ResumeOutcome::Stopped;
    if (discard) {
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Fresh;
    }

    TaskDetailMap blocks;
    // Fresh here keeps the task row. DownloadOnce then finds it when adding its own row, and
    // updates its addresses instead.
    if (DownloadingTask::TaskDetailMapData(m_strTaskID.c_str(), blocks) != 0 || blocks.empty()) {
        sysutility::WriteLogInfo("task %s: fresh start, no stored blocks", m_strTaskID.c_str());
        return ResumeOutcome::Fresh;
    }

    // End is the block's last byte, inclusive: a block is complete once Start + Current passes it.
    for (auto it = blocks.begin(); it != blocks.end();) {
        const TaskDetail& block = it->second;
        // For example, a block with Start 0 and End 999 is complete at Current 1000 (1000 > 999)
        // and adds 1000 bytes. At Current 999 it stays to be fetched.
        if (block.uStart + block.uCurrent > block.uEnd) {
            // The completed bytes are counted so that progress starts from what is already on
            // disk.
            m_uResumedBytes += block.uEnd - block.uStart + 1;
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
    if (blocks.empty()) {
        sysutility::WriteLogInfo("task %s: every stored block is complete", m_strTaskID.c_str());
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Done;
    }
    if (m_bStop) return ResumeOutcome::Stopped;
    // A server that no longer honours ranges answers every block with the whole file, which
    // a block never writes: such a download would fail on every later start.
    if (!m_pResumeRequest->CheckSiteCanResumable(url)) {
        // A stop that cut the range check short is reported as a stop, not as a server without
        // ranges.
        if (m_bStop) return ResumeOutcome::Stopped;
        sysutility::WriteLogInfo("task %s: fresh start, the server no longer honours ranges",
                                 m_strTaskID.c_str());
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Fresh;
    }
    // The blocks write in place: never into bytes another name shares.
    if (sysutility::DetachFromOtherNames(m_strVideoPath) != 1) {
        sysutility::WriteLogInfo("task %s: fresh start, %s cannot be made its own: %s",
                                 m_strTaskID.c_str(), m_strVideoPath.c_str(), std::strerror(errno));
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Fresh;
    }
    sysutility::WriteLogInfo("task %s: resuming %zu block(s) from %s", m_strTaskID.c_str(),
                             blocks.size(), m_strVideoPath.c_str());

    std::unique_ptr<System::Net::FileDownload> downloader(
        new System::Net::FileDownload(m_strTaskID, url, m_strVideoPath, kThreadNumber, this));
    downloader->SetFileSize(row.uFileSize);
    downloader->SetValidator(m_strValidator);
    downloader->SetRequestHeaders(m_strResumeHeaders);
    downloader->SetProgressReporter(ProgessFunction);
    downloader->SetDatabaseHooks(DownloadingTask::UpdateEvent, TaskDetail::AddRowTaskDetail,
                                 TaskDetail::UpdateTaskDetail);
    // Registered for StopRequest while it runs, and unregistered before the unique_ptr frees it.
    SetVideoDownloader(downloader.get());
    const FileResult result = downloader->DownloadFile(m_strTaskID, url, m_strVideoPath, blocks);
    SetVideoDownloader(nullptr);
    // Read by Work and ContinueWithRenewedAddress to decide on a renewed address.
    m_nRefusedStatus = downloader->GetRefusedStatus();

    if (result == FileResult::kChanged) {
        // The blocks belong to a file the server no longer has: start afresh, never into the
        // old bytes.
        DownloadingTask::DeleteEvent(nullptr, &row);
        return ResumeOutcome::Fresh;
    }
    // Only success deletes the row. A stop or a failure keeps it for a later resume.
    if (result == FileResult::kSuccess) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
        DownloadingTask::DeleteEvent(nullptr, &row);
    } else if (result == FileResult::kStopped) {
        m_FinalState = DOWNLOAD_STATE_STOPPED;
    } else {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
    }
    return ResumeOutcome::Done;
}

// Builds the media plan. The site parser comes first, and a plan with formats from it wins.
// Otherwise the resolver is asked, when allowed and the address is HTTP. A resolver failure on a
// table site still returns the parser's plan (parsed) with no reason.
bool RequestDownload::ResolvePlan(resolve::MediaPlan& plan, std::string& reason)
{
    plan = resolve::MediaPlan();
    plan.pageUrl = m_strWebUrl;
    bool parsed = false;
    if (m_SiteID != WEBSITE_NONE && m_SiteID != WEBSITE_LAST) {
        if (VideoParser* parser = EnsureParser()) {
            // A parser failure ends the search at once; the resolver is not asked.
            if (!resolve::PlanFromSiteParser(*parser, m_strWebUrl, m_bStop, plan)) return false;
            if (!plan.formats.empty()) return true;
            parsed = true;
        }
    }

    reason.clear();
    if (m_RunResolver.nMode != RESOLVER_NONE && resolve::IsHttpAddress(m_strWebUrl)) {
        resolve::MediaPlan resolved;
        if (EnsureResolver()->Resolve(m_strWebUrl, resolved, reason)) {
            plan = resolved;
            return true;
        }
        if (m_bStop) return false;
    }
    // A site of the table fails as it always did, and what its parser found still names the
    // task and shows its picture.
    if (parsed) reason.clear();
    return parsed;
}

void RequestDownload::FreshPath()
{
    resolve::MediaPlan plan;
    std::string reason;
    const bool resolved = ResolvePlan(plan, reason);
    // A stop during resolution reports nothing, not even a plan.
    if (m_bStop) return;
    if (!resolved) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
        m_strFailReason = reason;
        return;
    }

    resolve::StreamChoice choice;
    // An information-only run, with mode below 0, chooses no streams, but its plan and title are
    // still reported.
    if (m_nDownloadMode >= 0) {
        choice = resolve::ChooseStreams(
            plan,
            resolve::RuleFor(strutil::trim(m_RunResolver.szFormat), m_nVideoWidth, m_nVideoHeight));
    }
    // A plan of the site table is one file, as the site table always gave: its runs report
    // exactly as they did before plans existed (a title without a plan names that source).
    if (plan.source != resolve::PlanSource::SiteTable)
        ReportText(DOWNLOAD_STATE_MEDIA_PLAN, resolve::PlanText(plan, choice));
    if (!plan.title.empty()) ReportText(DOWNLOAD_STATE_TITLE, plan.title);
    if (m_nDownloadMode >= 0 && choice.streams.empty()) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
        // The site table's own failure carries no words, as it never did.
        if (plan.source != resolve::PlanSource::SiteTable)
            m_strFailReason = plan.formats.empty() && !reason.empty() ? reason : choice.reason;
        return;
    }

    const std::string folder = sysutility::IncludeTrailingPathDelimiter(strutil::trim(
        std::string(m_RunEnvironment.szDataPath,
                    strnlen(m_RunEnvironment.szDataPath, sizeof(m_RunEnvironment.szDataPath)))));

    std::vector<tagDownloadPara> files;
    if (!plan.thumbnailUrl.empty()) {
        // The picture is asked for as the page's player would; a cookie goes only to the host
        // it was given for.
        const resolve::MediaStream* lead = !choice.streams.empty() ? &choice.streams[0]
                                           : !plan.formats.empty() ? &plan.formats[0]
                                                                   : nullptr;
        const std::string lines =
            lead == nullptr ? std::string()
                            : resolve::RequestLines(*lead, resolve::HostOf(lead->url) ==
                                                               resolve::HostOf(plan.thumbnailUrl));
        files.push_back({plan.thumbnailUrl, "img", ".jpg", "", lines,
                         DOWNLOAD_STATE_THUMBNAIL_SUCCESS, DOWNLOAD_STATE_THUMBNAIL_FAIL});
    }
    // Exactly one HTTP stream is fetched here as a single file. Any other choice goes to
    // StreamPath after the loop.
    const bool oneFile =
        choice.streams.size() == 1 && choice.streams[0].protocol == resolve::StreamProtocol::Http;
    if (m_nDownloadMode >= 0 && oneFile) {
        files.push_back({choice.streams[0].url, "video", ".flv", "",
                         resolve::RequestLines(choice.streams[0], true),
                         DOWNLOAD_STATE_DOWNLOAD_SUCCESS, DOWNLOAD_STATE_DOWNLOAD_FAIL});
    }

    for (tagDownloadPara& file : files) {
        if (m_bStop) return;
        // Task "t1" and "…/clip.mp4" give the name "t1_video.mp4", passed through MakeFileName and
        // placed in the data folder.
        file.strPath =
            folder + sysutility::MakeFileName(m_strTaskID + "_" + file.strType +
                                              ExtensionFor(file.strUrl, file.strDefaultExtension));
        const bool video = file.strType == "video";
        const FileResult result = DownloadOne(file.strUrl, file.strPath, video, file.strHeaders);
        if (video) {
            // A refused address gets the renewed-address attempt. A stopped result leaves the
            // state unchanged, and RequestProc reports nothing for it.
            if (result == FileResult::kFailure && m_nRefusedStatus != 0) {
                ContinueWithRenewedAddress();
            } else if (result == FileResult::kSuccess) {
                m_FinalState = file.nSuccessCode;
            } else if (result != FileResult::kStopped) {
                m_FinalState = file.nFailCode;
            }
            continue;
        }
        const tagDownloadStateCode outcome =
            result == FileResult::kSuccess ? file.nSuccessCode : file.nFailCode;
        // On an information-only run the thumbnail's outcome is the final state. On a video run it
        // is reported at once, so the final state stays free for the video.
        if (m_nDownloadMode < 0) {
            m_FinalState = outcome;
        } else if (!m_bStop) {
            if (outcome == DOWNLOAD_STATE_THUMBNAIL_SUCCESS) {
                ReportText(outcome, m_strImagePath);
            } else {
                Report(outcome);
            }
        }
    }
    if (m_bStop || m_nDownloadMode < 0 || oneFile) return;
    StreamPath(choice);
}

RequestDownload::FileResult RequestDownload::DownloadOne(const std::string& source,
                                                         const std::string& target, bool video,
                                                         const std::string& headers)
{
    // A file that changed during the download gets exactly one fresh attempt. A second change is
    // returned as a failure, so callers never see kChanged.
    FileResult result = DownloadOnce(source, target, video, headers);
    if (result == FileResult::kChanged) {
        // The file changed on the server between two block requests: one fresh start, from
        // a new size check, into a file set up again.
        sysutility::WriteLogInfo("task %s: fresh start, the file changed during the download",
                                 m_strTaskID.c_str());
        result = DownloadOnce(source, target, video, headers);
    }
    return result == FileResult::kChanged ? FileResult::kFailure : result;
}

// Fetches one file once. A thumbnail goes with a size cap and no database. A video gets progress
// reports and, when the database is open, a task row, stored lines, row hooks and a validator
// hook, so the download can be resumed later.
RequestDownload::FileResult RequestDownload::DownloadOnce(const std::string& source,
                                                          const std::string& target, bool video,
                                                          const std::string& headers)
{
    std::unique_ptr<System::Net::FileDownload> downloader(
        new System::Net::FileDownload(m_strTaskID, source, target, kThreadNumber, this));
    downloader->SetRequestHeaders(headers);
    if (!video) {
        // Recorded before fetching, so the thumbnail success report names this file.
        m_strImagePath = target;
        downloader->SetSizeCap(kThumbnailCap);
        SetImageDownloader(downloader.get());
        const FileResult result = downloader->DownloadFile(m_strTaskID, source, target, 0);
        SetImageDownloader(nullptr);
        return result;
    }

    m_strVideoPath = target;
    downloader->SetProgressReporter(ProgessFunction);
    const bool resumable = download::Factory::instance().ResumeDatabaseOpen();
    std::unique_ptr<DownloadingTask> row;
    if (resumable) {
        row.reset(
            new DownloadingTask(m_strTaskID, m_strWebUrl, source, target, 0, 0, kThreadNumber));
        if (DownloadingTask::AddRowEvent(nullptr, row.get()) != 0) {
            // A row without blocks stays from an earlier run. Its addresses must become this
            // run's: a later resume would otherwise continue these blocks in the old file.
            row->uChangeMask = DownloadingTask::Bit(TASK_MAIN_WEB_URL) |
                               DownloadingTask::Bit(TASK_MAIN_DOWNLOAD_URL) |
                               DownloadingTask::Bit(TASK_MAIN_SAVE_PATH);
            DownloadingTask::UpdateEvent(nullptr, row.get());
        }
        // A resume sends the same lines; none clears an earlier run's.
        TaskHeaders::Store(m_strTaskID, headers);
        downloader->SetDatabaseHooks(DownloadingTask::UpdateEvent, TaskDetail::AddRowTaskDetail,
                                     TaskDetail::UpdateTaskDetail);
        // The validator the server gives is stored for ResolveStoredUrl to compare on a resume.
        downloader->SetValidatorHook(TaskValidator::Store);
    }
    SetVideoDownloader(downloader.get());
    const FileResult result = downloader->DownloadFile(m_strTaskID, source, target, 0);
    SetVideoDownloader(nullptr);
    m_nRefusedStatus = downloader->GetRefusedStatus();
    // On success or kChanged the row goes: on kChanged, the retry in DownloadOne adds a new one.
    // On a failure or a stop it stays for a resume.
    if ((result == FileResult::kSuccess || result == FileResult::kChanged) && row) {
        DownloadingTask::DeleteEvent(nullptr, row.get());
    }
    // GetError holds an errno value, and a nonzero one is written to the log with its text.
    if (result == FileResult::kFailure && downloader->GetError() != 0) {
        sysutility::WriteLogInfo("task %s: %s failed: %s", m_strTaskID.c_str(), target.c_str(),
                                 std::strerror(downloader->GetError()));
    }
    return result;
}

VideoParser* RequestDownload::EnsureParser()
{
    std::lock_guard<std::mutex> lock(m_PartsMutex);
    if (m_pParser == nullptr) {
        // CreateParser may give null for a site, and callers then treat it as having no parser.
        m_pParser = download::CreateParser(m_SiteID, m_strWebUrl.c_str());
        // A stop that came before the parser existed must still reach it.
        if (m_pParser != nullptr && m_bStop) m_pParser->Stop();
    }
    return m_pParser;
}

resolve::Resolver* RequestDownload::EnsureResolver()
{
    std::lock_guard<std::mutex> lock(m_PartsMutex);
    if (m_pResolver == nullptr) {
        // Built from this run's resolver settings and the proxy current at that moment.
        m_pResolver = new resolve::Resolver(m_RunResolver, download::Factory::instance().Proxy());
        if (m_bStop) m_pResolver->Stop();
    }
    return m_pResolver;
}

void RequestDownload::SetVideoDownloader(System::Net::FileDownload* downloader)
{
    // Set under the lock StopRequest takes, and a stop that came before registration reaches the
    // downloader here.
    std::lock_guard<std::mutex> lock(m_PartsMutex);
    m_pVideoDownloader = downloader;
    if (downloader != nullptr && m_bStop) downloader->StopDownload();
}

void RequestDownload::SetImageDownloader(System::Net::FileDownload* downloader)
{
    std::lock_guard<std::mutex> lock(m_PartsMutex);
    m_pImageDownloader = downloader;
    if (downloader != nullptr && m_bStop) downloader->StopDownload();
}

int RequestDownload::ProgessFunction(void* request, uint64_t total, uint64_t now)
{
    // request is the this pointer passed to FileDownload's constructor.
    return static_cast<RequestDownload*>(request)->OnProgress(total, now);
}

int RequestDownload::OnProgress(uint64_t total, uint64_t now)
{
    // Returns -1 once stopped and 0 otherwise.
    if (m_bStop) return -1;
    if (total == 0 || now == 0) return 0;
    // The resumed bytes are added, so a resumed run's percentage and speed include the blocks
    // finished earlier.
    now += m_uResumedBytes;

    std::lock_guard<std::mutex> lock(m_ProgressMutex);
    const double dTotal = static_cast<double>(total);
    const double dNow = static_cast<double>(now);
    // The size is reported only when it changes and the file is not yet complete.
    if (total > now && dTotal != m_dLastTotal) {
        m_dLastTotal = dTotal;
        ReportValue(DOWNLOAD_STATE_FILE_SIZE, dTotal);
    }
    if (m_bStop) return -1;

    // The first call only reports the start, with the video path, and marks the run as started.
    if (m_dLastBytes == 0) {
        m_dLastBytes = dNow;
        ReportText(DOWNLOAD_STATE_DOWNLOAD_START, m_strVideoPath);
        return 0;
    }

    const uint64_t tick = m_pClock();
    if (m_uProgressTick == 0) {
        m_uProgressTick = tick;
        return 0;
    }
    // Progress is reported at most once per m_uReportTickMs, except on completion, and only when
    // it rises. For example, 1,234 of 10,000 bytes gives 12.34.
    if (tick - m_uProgressTick >= m_uReportTickMs || now == total) {
        m_uProgressTick = tick;
        const double percent = sysutility::Round(dNow * 100 / dTotal, 2, true);
        if (percent > m_dLastPercent && percent > 0) {
            m_dLastPercent = percent;
            ReportValue(DOWNLOAD_STATE_PROGRESS, percent);
        }
    }

    // A byte count that fell, such as a new file in the same run, restarts the speed window.
    if (m_uSpeedTick == 0 || m_dLastBytes > dNow) {
        m_uSpeedTick = tick;
        m_dLastBytes = dNow;
        m_dLastSpeed = 0;
        return 0;
    }
    const uint64_t elapsed = tick - m_uSpeedTick;
    if (elapsed < m_uReportTickMs) return 0;
    // For example, 500,000 new bytes over 2,000 ms give 250,000 bytes per second.
    const uint64_t speed = (now - static_cast<uint64_t>(m_dLastBytes)) * 1000 / elapsed;
    m_uSpeedTick = tick;
    m_dLastBytes = dNow;
    if (static_cast<double>(speed) != m_dLastSpeed) {
        m_dLastSpeed = static_cast<double>(speed);
        ReportValue(DOWNLOAD_STATE_SPEED, m_dLastSpeed);
    }
    return 0;
}

void RequestDownload::Report(tagDownloadStateCode code) const
{
    Deliver(code, nullptr);
}

void RequestDownload::ReportValue(tagDownloadStateCode code, double value) const
{
    const tagStatePayload payload = {value, 0, nullptr};
    Deliver(code, &payload);
}

void RequestDownload::ReportText(tagDownloadStateCode code, const std::string& text) const
{
    // The text pointer stays valid only while Deliver's callback runs, since it points into the
    // caller's string.
    const tagStatePayload payload = {0, static_cast<int32_t>(text.size()), text.c_str()};
    Deliver(code, &payload);
}

void RequestDownload::Deliver(tagDownloadStateCode code, const tagStatePayload* payload) const
{
    if (m_RunEnvironment.StateCallBack == nullptr) return;
    char taskId[64] = {0};
    // At most 63 bytes are copied into the zeroed buffer, so the id always ends in a terminator.
    std::memcpy(taskId, m_strTaskID.data(), std::min(m_strTaskID.size(), sizeof(taskId) - 1));
    m_RunEnvironment.StateCallBack(m_RunEnvironment.pUIObjtct, taskId, code, payload);
}
