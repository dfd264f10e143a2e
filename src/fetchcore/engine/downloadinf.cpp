// The engine's exported functions (declared in fetchcore/download_inf.h).

#include <cstring>

#include "fetchcore/db/resumedbinfo.h"
#include "fetchcore/download_inf.h"
#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/engine/requestdownload.h"
#include "fetchcore/net/curlex.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/parser/parser.h"
#include "fetchcore/parser/websitetable.h"
#include "fetchcore/resolve/mediaplan.h"
#include "fetchcore/stream/streamdownload.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/sysutility.h"

namespace {

const char* const kDatabaseName = "downloader.db";

// The refusal of DownloadRequest, delivered on the caller's thread.
void Refuse(const tagTaskInfo* task)
{
    const tagEnvironmentData env = RequestDownload::Environment();
    if (env.StateCallBack == nullptr) return;
    char taskId[64] = {0};
    if (task != nullptr) std::memcpy(taskId, task->szTaskID, strnlen(task->szTaskID, 63));
    env.StateCallBack(env.pUIObjtct, task != nullptr ? taskId : nullptr,
                      DOWNLOAD_STATE_DOWNLOAD_FAIL, nullptr);
}

}  // namespace

extern "C" {

int DownloadInit(tagEnvironmentData* env, tagProxyParam* proxy)
{
    FC_ASSERT(NULL != env);
    FC_ASSERT(NULL != env->StateCallBack);
    FC_ASSERT(NULL != env->pUIObjtct);

    // A record with an unterminated text is refused as a whole, as by DownloadSetProxyParam.
    if (proxy != nullptr && !System::Net::Curlex::IsTerminated(*proxy)) proxy = nullptr;
    download::Factory& factory = download::Factory::instance();
    factory.Init(env, proxy);
    RequestDownload::SetEnvironmentParam(env);

    // Without the database (a missing or read-only folder) downloads still run; they only
    // cannot resume after an interruption.
    const std::string folder = std::string(env->szDataPath, strnlen(env->szDataPath, 512));
    const std::string path = sysutility::IncludeTrailingPathDelimiter(folder) + kDatabaseName;
    factory.SetResumeDatabaseOpen(ResumeDBInfo::InitDataBase(path) == 0);

    // The factory took its copy in Init; the HTTP layer and the parsers take theirs here.
    if (proxy != nullptr) {
        System::Net::WebRequest::SetProxy(proxy);
        Parser::SetProxy(proxy);
    }
    return 1;
}

void* DownloadRequest(tagTaskInfo* task)
{
    if (task == nullptr || strnlen(task->szWebUrl, sizeof(task->szWebUrl)) <= 9) {
        Refuse(task);
        return nullptr;
    }
    // The address field may be full without a terminating zero; only its 1024 bytes count.
    const std::string url(task->szWebUrl, strnlen(task->szWebUrl, sizeof(task->szWebUrl)));
    const tagWebSiteID site = GetWebSiteID(url.c_str());
    // An address outside the site table goes to the resolver, unless it may take none; an
    // address of another scheme is never fetched.
    const bool resolvable = download::Factory::instance().ResolverParam().nMode != RESOLVER_NONE &&
                            resolve::IsHttpAddress(url);
    if ((site == WEBSITE_NONE || site == WEBSITE_LAST) && !resolvable) {
        Refuse(task);
        return nullptr;
    }
    auto* request = new RequestDownload(task, site);
    if (request->Request() != 0) {
        delete request;
        Refuse(task);
        return nullptr;
    }
    return request;
}

void DownloadDestroyRequest(void* handle)
{
    FC_ASSERT(NULL != handle);
    auto* request = static_cast<RequestDownload*>(handle);
    if (!request->HasFinished()) request->StopRequest();
    delete request;
}

int DownloadSetProxyParam(tagProxyParam* proxy)
{
    if (proxy == nullptr || !System::Net::Curlex::IsTerminated(*proxy)) return -1;
    System::Net::WebRequest::SetProxy(proxy);
    download::Factory::instance().SetProxy(proxy);
    Parser::SetProxy(proxy);
    return 1;
}

int DownloadSetResolverParam(const tagResolverParam* param)
{
    if (param == nullptr || param->nMode < RESOLVER_AUTO || param->nMode > RESOLVER_NONE) return -1;
    if (strnlen(param->szExternalPath, sizeof(param->szExternalPath)) ==
            sizeof(param->szExternalPath) ||
        strnlen(param->szFormat, sizeof(param->szFormat)) == sizeof(param->szFormat)) {
        return -1;
    }
    download::Factory::instance().SetResolverParam(*param);
    return 1;
}

int DownloadSetStreamSegments(int32_t count)
{
    if (count < 1 || count > stream::StreamDownload::kMaxParallel) return -1;
    download::Factory::instance().SetStreamSegments(count);
    return 1;
}

int DownloadCleanup(void)
{
    download::Factory::instance().Cleanup();
    const int result = ResumeDBInfo::DataBaseCleanup();
    if (result == 0) download::Factory::instance().SetResumeDatabaseOpen(false);
    return result;
}

}  // extern "C"
