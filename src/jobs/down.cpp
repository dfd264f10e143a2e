#include "jobs/down.h"

#include <cmath>
#include <cstring>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include "jobs/downlock.h"
#include "jobs/historywriter.h"
#include "jobs/naming.h"
#include "jobs/streammerge.h"
#include "jobs/threadtask.h"

namespace {

// Set by StopAll, cleared by Stop and by the first start attempt after it. Guarded by the one
// CDown's m_lock.
bool g_bStopAll = false;

// How deep the current thread is inside StateCallback. A request is never destroyed on such a
// thread: it may be the request's own worker, and destroying joins that worker.
thread_local int t_nInCallback = 0;

QString payloadText(const tagStatePayload* payload)
{
    if (!payload || !payload->szText) return QString();
    return QString::fromUtf8(payload->szText);
}

}  // namespace

CDown::Locked::Locked(CDown& down) : m_down(down)
{
    m_down.m_lock.lock();
    ++m_down.m_nLockDepth;
}

CDown::Locked::~Locked()
{
    std::vector<std::pair<void*, QString>> handles;
    if (--m_down.m_nLockDepth == 0) handles.swap(m_down.m_destroyNow);
    m_down.m_lock.unlock();
    for (const auto& released : handles) {
        DownloadDestroyRequest(released.first);
        m_down.RequestGone(released.second);
    }
}

CDown::CDown(tagDownInfo* pDownInfo, void* pOwner)
    : m_pOwner(pOwner),
      m_pfnStateCallback(pDownInfo->pfnStateCallback),
      m_pfnCopyStreams(pDownInfo->pfnCopyStreams),
      m_strHistoryFile(pDownInfo->strHistoryFile),
      m_strDataPath(pDownInfo->strDataPath),
      m_pHistory(std::make_unique<CXMLHistory>()),
      m_nDownThreadNum(pDownInfo->nMaxDownload)
{
    tagEnvironmentData env;
    std::memset(&env, 0, sizeof env);
    env.pUIObjtct = this;
    env.StateCallBack = &CDown::StateCallback;
    env.nThreadNumber = m_nDownThreadNum;
    env.nReserved1 = -1;
    env.nReserved2 = -1;
    const QByteArray path = m_strDataPath.toLocal8Bit();
    // A cut path would name another folder; the engine stays off instead (see the header).
    if (static_cast<size_t>(path.size()) < sizeof env.szDataPath) {
        std::memcpy(env.szDataPath, path.constData(), static_cast<size_t>(path.size()));
        DownloadInit(&env, nullptr);
        m_bEngineReady = true;
    }
    m_writer = std::make_unique<HistoryWriter>([this] {
        Locked locked(*this);
        HistoryWriter::Snapshot snapshot;
        snapshot.path = m_strHistoryFile;
        snapshot.refusal = m_saveRefusal;
        if (!snapshot.path.isEmpty() && snapshot.refusal.isEmpty())
            snapshot.records = m_pHistory->Copy();
        return snapshot;
    });
}

CDown::~CDown()
{
    {
        Locked locked(*this);
        m_bClosing = true;
    }
    {
        std::unique_lock<std::mutex> lock(m_poolMutex);
        m_poolIdle.wait(lock, [this] { return m_nPoolPending == 0; });
    }
    if (m_bEngineReady) DownloadCleanup();
    m_writer.reset();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_WaitList.clear();
    m_DownList.clear();
    m_pHistory.reset();
}

int CDown::setDownThreadNum(int n)
{
    Locked locked(*this);
    m_nDownThreadNum = n;
    return n;
}

int CDown::setProxySet(int n)
{
    m_nProxySet = n;
    return n;
}

int CDown::setProxyInfo(const Net::tagProxyParam* p)
{
    if (!p) return DownloadSetProxyParam(nullptr);
    tagProxyParam copy = *p;
    return DownloadSetProxyParam(&copy);
}

int CDown::setResolverProgram(const QString& program)
{
    tagResolverParam param;
    std::memset(&param, 0, sizeof param);
    param.nMode = RESOLVER_AUTO;
    const QByteArray path = QFile::encodeName(program);
    if (static_cast<size_t>(path.size()) >= sizeof param.szExternalPath) return -1;
    std::memcpy(param.szExternalPath, path.constData(), static_cast<size_t>(path.size()));
    return DownloadSetResolverParam(&param);
}

bool CDown::HaveDownloadingTask()
{
    Locked locked(*this);
    return !m_DownList.empty();
}

bool CDown::DoDownVideo(const QString& strUrl, const QString& strSavePath, Profile_Desc* pProfile,
                        int nDownLoadNow, bool bOrgVideo)
{
    if (strUrl.isEmpty() || strSavePath.isEmpty()) return false;
    Locked locked(*this);
    const QString key = GetURLToMD5(strUrl);
    // The replaced record's page facts and output carry over: a resumed run reports no title,
    // and the task's earlier output is the one file its new output may replace.
    CXMLInfo carried(nullptr);
    if (const CXMLInfo* old = m_pHistory->item(key)) {
        carried.strTitle = old->strTitle;
        carried.strBaseName = old->strBaseName;
        carried.strImageURL = old->strImageURL;
        carried.strImagePath = old->strImagePath;
        carried.strFileName = old->strFileName;
        carried.strOwnOutput = old->strOwnOutput;
        if (old->strSaveAsFileName != old->strFileName && !old->strSaveAsFileName.isEmpty())
            carried.strOwnOutput = old->strSaveAsFileName;
        remove(key, false);
    }

    CXMLInfo* record = m_pHistory->Add(nullptr);
    record->strTitle = carried.strTitle;
    record->strBaseName = carried.strBaseName;
    record->strImageURL = carried.strImageURL;
    record->strImagePath = carried.strImagePath;
    record->strFileName = carried.strFileName;
    record->strOwnOutput = carried.strOwnOutput;
    record->strMD5Code = key;
    record->strSaveAsPath = strSavePath;
    record->strOrgWebSite = strUrl;
    record->nDownLoadNow = nDownLoadNow;
    record->nIsOrgVideo = bOrgVideo ? 1 : 0;
    if (pProfile) record->profile.desc = *pProfile;

    if (!DownloadLock(key)) return false;
    Profile_Desc profile = record->profile.desc;
    return DownVideoInfo(strUrl, key, pProfile ? &profile : nullptr, nDownLoadNow);
}

bool CDown::ReDownLoad(const QString& strUrl, const QString& strKey)
{
    Locked locked(*this);
    if (!DownloadLock(strKey)) return false;
    CXMLInfo* record = m_pHistory->item(strKey);
    Profile_Desc profile;
    if (record) profile = record->profile.desc;
    return DownVideoInfo(strUrl, strKey, record ? &profile : nullptr, 1);
}

void CDown::Stop(const QString& strKey, bool)
{
    Locked locked(*this);
    g_bStopAll = false;
    DownloadUnlock(strKey, false);
    m_WaitList.removeAll(strKey);
}

void CDown::StopAll(const QString& strKey, bool bStopAll)
{
    Locked locked(*this);
    g_bStopAll = bStopAll;
    DownloadUnlock(strKey, true);
    m_WaitList.removeAll(strKey);
}

int CDown::remove(const QString& strKey, bool bDeleteFile)
{
    Locked locked(*this);
    DeleteTask(strKey);
    const int index = m_pHistory->GetIndex(strKey);
    if (index < 0) return index;
    if (bDeleteFile) DeleteVideoFile(strKey);
    return m_pHistory->remove(index);
}

bool CDown::DeleteVideoFile(const QString& strKey)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    // The record is a file a user may edit: the program's own files go only from its own
    // folder.
    auto removeOwn = [this](const QString& path) {
        return InFolder(path, m_strDataPath) && QFile::remove(path);
    };
    bool deleted = false;
    if (!record->strFileName.isEmpty()) deleted = removeOwn(record->strFileName);
    if (!record->strImagePath.isEmpty()) {
        const bool image = removeOwn(record->strImagePath);
        deleted = deleted && image;
    }
    return deleted;
}

int CDown::count()
{
    Locked locked(*this);
    return m_pHistory->count();
}

CXMLInfo* CDown::item(int index)
{
    Locked locked(*this);
    return m_pHistory->item(index);
}

CXMLInfo* CDown::getXMLInfo(const QString& strKey)
{
    Locked locked(*this);
    return m_pHistory->item(strKey);
}

bool CDown::LoadFromFile(const QString& path, CXMLHistory::LoadReport* report)
{
    CXMLHistory::LoadReport local;
    CXMLHistory::LoadReport& r = report ? *report : local;
    Locked locked(*this);
    const bool loaded = m_pHistory->LoadFromFile(path, &r);
    QString refusal;
    if (r.outcome == CXMLHistory::LoadReport::Unreadable) {
        refusal = QStringLiteral("%1 could not be read (%2)").arg(path, r.reason);
    } else if (r.outcome == CXMLHistory::LoadReport::Damaged) {
        const QString dated =
            path + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString aside = dated;
        for (int n = 2; QFile::exists(aside); ++n) aside = dated + QStringLiteral("-%1").arg(n);
        if (QFile::copy(path, aside)) {
            r.keptAs = aside;
        } else {
            refusal = QStringLiteral("%1 is damaged and could not be kept aside").arg(path);
        }
    }
    if (!refusal.isEmpty()) {
        qWarning("%s; the task history is not written over it", qPrintable(refusal));
        if (path == m_strHistoryFile) m_saveRefusal = refusal;
    }
    return loaded;
}

bool CDown::SaveToFile(const QString& path, QString* error)
{
    return SaveNow(path, error);
}

bool CDown::AutoSaveXmlFile()
{
    return !m_strHistoryFile.isEmpty() && SaveNow(m_strHistoryFile, nullptr);
}

bool CDown::SaveNow(const QString& path, QString* error)
{
    uint64_t request;
    {
        Locked locked(*this);
        if (path != m_strHistoryFile) return m_pHistory->SaveToFile(path, error);
        if (!m_saveRefusal.isEmpty()) {
            if (error) *error = m_saveRefusal;
            return false;
        }
        if (m_nLockDepth > 1) {
            // Held further out on this thread: the writer cannot take the lock to copy until
            // that hold ends. Write here, and have the writer write again after it, so that a
            // write of an older copy it may be finishing does not stay the last one.
            const bool ok = m_pHistory->SaveToFile(path, error);
            m_writer->Request();
            return ok;
        }
        request = m_writer->Request();
    }
    const bool ok = m_writer->Wait(request);
    if (!ok && error) *error = m_writer->LastError();
    return ok;
}

void CDown::setHistoryTold(std::function<void(bool ok, const QString& reason)> told)
{
    m_writer->SetTold(std::move(told));
}

void CDown::SaveHistorySoon()
{
    if (!m_strHistoryFile.isEmpty()) m_writer->Request();
}

bool CDown::FlushHistory()
{
    return m_writer->WaitAll();
}

QString CDown::getTitle(void* p)
{
    Locked locked(*this);
    return info(p)->strTitle;
}

QString CDown::getPlanSource(void* p)
{
    Locked locked(*this);
    return info(p)->strPlanSource;
}

QString CDown::getMD5(void* p)
{
    Locked locked(*this);
    return info(p)->strMD5Code;
}

QString CDown::getOrgWebSite(void* p)
{
    Locked locked(*this);
    return info(p)->strOrgWebSite;
}

QString CDown::getFileName(void* p)
{
    Locked locked(*this);
    return info(p)->strFileName;
}

QString CDown::getBaseName(void* p)
{
    Locked locked(*this);
    return info(p)->strBaseName;
}

QString CDown::getSaveAsPath(void* p)
{
    Locked locked(*this);
    return info(p)->strSaveAsPath;
}

QString CDown::getSaveAsFileName(void* p)
{
    Locked locked(*this);
    return info(p)->strSaveAsFileName;
}

QString CDown::getImagePath(void* p)
{
    Locked locked(*this);
    return info(p)->strImagePath;
}

QString CDown::getSaveAsExt(void* p)
{
    Locked locked(*this);
    const CXMLInfo* record = info(p);
    return record->strSaveAsExt.isEmpty() ? record->profile.desc.fileTypeExt : record->strSaveAsExt;
}

QString CDown::getProFileExt(void* p)
{
    Locked locked(*this);
    const CXMLInfo* record = info(p);
    return record->nIsOrgVideo == 1 ? QStringLiteral("flv") : record->profile.desc.fileTypeExt;
}

long long CDown::getVideoSize(void* p)
{
    Locked locked(*this);
    return info(p)->llFileSize;
}

int CDown::getDuration(void* p)
{
    Locked locked(*this);
    return static_cast<int>(static_cast<uint32_t>(info(p)->llDuration & 0xffffffff));
}

int CDown::getState(void* p)
{
    Locked locked(*this);
    return info(p)->nState;
}

int CDown::setState(void* p, int nState)
{
    Locked locked(*this);
    CXMLInfo* record = info(p);
    if (record->nState != nState) {
        record->nState = nState;
        SaveHistorySoon();
    }
    return nState;
}

int CDown::getDownLoadNow(void* p)
{
    Locked locked(*this);
    return info(p)->nDownLoadNow;
}

int CDown::getDownLoadNow(const QString& strKey)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    return record ? record->nDownLoadNow : 1;
}

bool CDown::getOrgFormat(void* p)
{
    Locked locked(*this);
    return info(p)->nIsOrgVideo != 0;
}

int CDown::getProgress(void* p)
{
    Locked locked(*this);
    return info(p)->nProgress;
}

QDateTime CDown::getDownLoadDate(void* p)
{
    Locked locked(*this);
    return info(p)->dtDownLoadStartTime;
}

void CDown::getProfileDesc(void* p, Profile_Desc* out)
{
    Locked locked(*this);
    *out = info(p)->profile.desc;
}

void CDown::setProgress(const QString& strKey, int nProgress)
{
    Locked locked(*this);
    if (CXMLInfo* record = m_pHistory->item(strKey)) record->nProgress = nProgress;
}

void CDown::setDuration(const QString& strKey, long long llDuration)
{
    Locked locked(*this);
    if (CXMLInfo* record = m_pHistory->item(strKey)) record->llDuration = llDuration;
}

bool CDown::setVideoPictureSize(const QString& strKey, int nWidth, int nHeight)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    record->nVideoWidth = nWidth;
    record->nVideoHeight = nHeight;
    return true;
}

bool CDown::setVideoSize(const QString& strKey, long long llSize)
{
    Locked locked(*this);
    CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    if (record->llFileSize != llSize) {
        record->llFileSize = llSize;
        SaveHistorySoon();
    }
    return true;
}

void CDown::SaveProfile(const QString& strKey, Profile_Desc* pProfile)
{
    Locked locked(*this);
    if (CXMLInfo* record = m_pHistory->item(strKey)) record->profile.desc = *pProfile;
}

QString CDown::getSaveAsFileName(const QString& strKey)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    return record ? record->strSaveAsFileName : QString();
}

bool CDown::getConvertInfo(const QString& strKey, tagConvertInfo* out)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    if (!record) return false;
    const Profile_Desc& profile = record->profile.desc;
    if (profile.fileTypeExt == record->strVideoExt && profile.vSize_Width == record->nVideoWidth &&
        profile.vSize_Height == record->nVideoHeight) {
        out->bConvert = 0;
    } else if (record->nIsOrgVideo == 1) {
        out->bConvert = 0;
    } else {
        out->bConvert = 1;
        out->strSrcFile = QString(record->strFileName);
        out->strSrcFile.replace(QLatin1Char('\\'), QLatin1Char('/'));
        out->desc = profile;
        out->strDstFile = OutputNameFor(record, out->desc.fileTypeExt);
    }
    return true;
}

QString CDown::getFreeOutputName(const QString& strKey, const QString& strExt)
{
    Locked locked(*this);
    const CXMLInfo* record = m_pHistory->item(strKey);
    return record ? OutputNameFor(record, strExt) : QString();
}

QString CDown::OutputNameFor(const CXMLInfo* record, const QString& ext) const
{
    QString folder = record->strSaveAsPath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a title event every such task would target "<folder>/.<ext>".
    const QString base = record->strBaseName.isEmpty() ? record->strMD5Code : record->strBaseName;
    return FreeOutputName(record, folder, base, ext);
}

void CDown::CopyProFile(Profile_Desc* dest, Profile_Desc* src)
{
    ::CopyProFile(dest, src);
}

QStringList CDown::waitingKeys()
{
    Locked locked(*this);
    return m_WaitList;
}

QStringList CDown::runningKeys()
{
    Locked locked(*this);
    QStringList keys;
    for (const auto& entry : m_DownList) keys.append(entry->strKey);
    return keys;
}

// ---- queue ----

bool CDown::DownloadLock(const QString& key)
{
    if (GetTaskIndex(key) < 0 && RunningCount() < m_nDownThreadNum) return true;
    // Queued twice, a key would be downloaded twice.
    if (!m_WaitList.contains(key)) m_WaitList.append(key);
    return false;
}

bool CDown::DownVideoInfo(const QString& strUrl, const QString& key, Profile_Desc* pProfile,
                          int nDownLoadNow)
{
    m_bRefusedByStopAll = g_bStopAll;
    if (g_bStopAll) {
        g_bStopAll = false;
        return false;
    }
    if (GetTaskIndex(key) >= 0) return false;

    PendingStart start;
    start.url = strUrl;
    start.mode = nDownLoadNow;
    start.width = pProfile ? pProfile->vSize_Width : 0;
    start.height = pProfile ? pProfile->vSize_Height : 0;
    m_DownList.push_back(std::make_unique<TMD5>(TMD5{key, nullptr, nDownLoadNow}));
    if (m_releasing.contains(key)) {
        // The key's old request may still report; the slot is taken now, the request made
        // when the old one is gone (RequestGone).
        m_startAfterRelease.insert(key, start);
        return true;
    }
    return StartRequest(key, start);
}

bool CDown::StartRequest(const QString& key, const PendingStart& start)
{
    tagTaskInfo task;
    std::memset(&task, 0, sizeof task);
    const QByteArray id = key.toLocal8Bit();
    const QByteArray url = start.url.toLocal8Bit();
    std::memcpy(task.szTaskID, id.constData(),
                std::min(static_cast<size_t>(id.size()), sizeof task.szTaskID - 1));
    task.nDownloadMode = start.mode;
    task.nVideoWidth = start.width;
    task.nVideoHeight = start.height;

    // The source of this run's plan is told by this run.
    if (CXMLInfo* record = m_pHistory->item(key)) record->strPlanSource.clear();

    void* handle = nullptr;
    // An address or key that does not fit the engine's fields is refused the way the engine
    // refuses a request, never cut: a cut address would fetch another page.
    const bool fits = static_cast<size_t>(url.size()) < sizeof task.szWebUrl &&
                      static_cast<size_t>(id.size()) < sizeof task.szTaskID;
    if (m_bEngineReady && fits) {
        std::memcpy(task.szWebUrl, url.constData(), static_cast<size_t>(url.size()));
        handle = DownloadRequest(&task);
    } else {
        StateCallback(this, task.szTaskID, DOWNLOAD_STATE_DOWNLOAD_FAIL, nullptr);
    }

    // The entry is found again by its key: a refusal handled inside the call has deleted it,
    // and another entry may have been made at the same address since.
    const int index = GetTaskIndex(key);
    const bool waiting = index >= 0 && !m_DownList.at(index)->pRequest;
    if (!handle) {
        // The refusal's code 7 normally took the entry out already.
        if (waiting) m_DownList.erase(m_DownList.begin() + index);
        return false;
    }
    if (!waiting) {
        ReleaseRequest(key, handle);
        return false;
    }
    m_DownList.at(index)->pRequest = handle;
    return true;
}

bool CDown::QueueDownload(bool bStop)
{
    if (bStop || m_WaitList.isEmpty()) return false;
    const QString key = m_WaitList.takeFirst();
    const CXMLInfo* record = m_pHistory->item(key);
    if (!record || !DownloadLock(key)) return false;
    // Copies: the start may re-enter through a synchronous refusal.
    const QString url = record->strOrgWebSite;
    Profile_Desc profile = record->profile.desc;
    if (DownVideoInfo(url, key, &profile, record->nDownLoadNow)) return false;
    if (m_bRefusedByStopAll) {
        // The refusal is meant for this one start; the task waits on, first in line, and
        // nothing else is started for this event.
        m_WaitList.prepend(key);
        return false;
    }
    return true;
}

bool CDown::DownloadUnlock(const QString& key, bool bStop)
{
    DeleteTask(key);
    if (RunningCount() >= m_nDownThreadNum) return false;
    if (QueueDownload(bStop)) return QueueDownload(bStop);
    return false;
}

bool CDown::DownloadUnlock2(const QString& key)
{
    const bool freed = DeleteTask2(key);
    // An emptied list still starts the queue when this event freed the slot: with one slot
    // and an information-only task, the waiting tasks would otherwise never start.
    if ((m_DownList.empty() && !freed) || RunningCount() >= m_nDownThreadNum) return false;
    if (QueueDownload(false)) return QueueDownload(false);
    return false;
}

int CDown::GetTaskIndex(const QString& key) const
{
    for (int i = 0; i < RunningCount(); ++i) {
        if (m_DownList[i]->strKey == key) return i;
    }
    return -1;
}

bool CDown::DeleteTask(const QString& key)
{
    const int index = GetTaskIndex(key);
    if (index < 0) return false;
    const std::unique_ptr<TMD5> entry = std::move(m_DownList[index]);
    m_DownList.erase(m_DownList.begin() + index);
    if (entry->pRequest) ReleaseRequest(key, entry->pRequest);
    m_startAfterRelease.remove(key);
    return true;
}

bool CDown::DeleteTask2(const QString& key)
{
    for (auto it = m_DownList.begin(); it != m_DownList.end(); ++it) {
        if ((*it)->strKey == key && (*it)->nDownLoadNow == -1) {
            const std::unique_ptr<TMD5> entry = std::move(*it);
            m_DownList.erase(it);
            if (entry->pRequest) ReleaseRequest(key, entry->pRequest);
            m_startAfterRelease.remove(key);
            return true;
        }
    }
    return false;
}

void CDown::ReleaseRequest(const QString& key, void* handle)
{
    ++m_releasing[key];
    if (g_bStopAll && t_nInCallback == 0) {
        m_destroyNow.emplace_back(handle, key);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        ++m_nPoolPending;
    }
    QThreadPool::globalInstance()->start(new CThreadTask(handle, [this, key] {
        RequestGone(key);
        std::lock_guard<std::mutex> lock(m_poolMutex);
        --m_nPoolPending;
        m_poolIdle.notify_all();
    }));
}

void CDown::RequestGone(const QString& key)
{
    Locked locked(*this);
    auto released = m_releasing.find(key);
    if (released != m_releasing.end() && --released.value() <= 0) m_releasing.erase(released);
    if (m_releasing.contains(key) || m_bClosing) return;
    auto pending = m_startAfterRelease.find(key);
    if (pending == m_startAfterRelease.end()) return;
    const PendingStart start = pending.value();
    m_startAfterRelease.erase(pending);
    const int index = GetTaskIndex(key);
    if (index >= 0 && !m_DownList.at(index)->pRequest) StartRequest(key, start);
}

// ---- engine events ----

int CDown::StateCallback(void* pContext, const char* szTaskID, tagDownloadStateCode code,
                         const void* payload)
{
    CDown* self = static_cast<CDown*>(pContext);
    const char* id = szTaskID ? szTaskID : "";
    const QString key = QString::fromLocal8Bit(id, static_cast<int>(qstrnlen(id, 64)));
    const auto* p = static_cast<const tagStatePayload*>(payload);
    int relayed = code;
    QString reason;
    bool stale = false;
    ++t_nInCallback;
    QString finished;
    if (code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS) {
        relayed = self->OnDownloadSuccess(key, p, reason, stale, finished);
    } else {
        Locked locked(*self);
        stale = self->m_releasing.contains(key);
        if (!stale) self->OnState(key, code, p);
    }
    --t_nInCallback;
    // A report of a released request belongs to no task any more: a late final would free
    // the slot of the key's next request.
    if (stale) return code;
    // Relayed outside the lock: the receiver may block on its own thread's work.
    if (!self->m_pOwner || !self->m_pfnStateCallback) return relayed;
    if (relayed == code && finished.isEmpty())
        return self->m_pfnStateCallback(self->m_pOwner, id, code, payload);
    if (relayed == code) {
        // Merged stream parts: the file the task ended with is the merged one.
        const QByteArray file = finished.toUtf8();
        const tagStatePayload done{0, static_cast<int32_t>(file.size()), file.constData()};
        return self->m_pfnStateCallback(self->m_pOwner, id, code, &done);
    }
    // A download whose placing failed ends as failed, with the reason as its text.
    const QByteArray text = reason.toUtf8();
    const tagStatePayload failure{0, static_cast<int32_t>(text.size()), text.constData()};
    return self->m_pfnStateCallback(self->m_pOwner, id, relayed, &failure);
}

int CDown::OnDownloadSuccess(const QString& key, const tagStatePayload* payload, QString& reason,
                             bool& stale, QString& finished)
{
    // A stream download ends in part files: they become one file first, without the lock
    // (a merge reads and writes the whole download).
    const QString text = payloadText(payload);
    if (streammerge::IsPartFile(text)) {
        finished = streammerge::MergeStreamParts(text, m_pfnCopyStreams, reason);
        if (finished.isEmpty()) {
            Locked locked(*this);
            stale = m_releasing.contains(key);
            if (stale) return DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
            DownloadUnlock(key, false);
            SaveHistorySoon();
            return DOWNLOAD_STATE_DOWNLOAD_FAIL;
        }
    }
    CopyPlan plan;
    bool copy = false;
    {
        Locked locked(*this);
        stale = m_releasing.contains(key);
        if (stale) return DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
        if (CXMLInfo* record = m_pHistory->item(key)) {
            record->dtDownLoadFinishTime = QDateTime::currentDateTime();
            // A resumed task with nothing left to fetch ends without code 3; the file is
            // then known only from this code.
            if (record->strFileName.isEmpty()) record->strFileName = text;
            if (!finished.isEmpty()) {
                if (record->strSaveAsFileName == record->strFileName)
                    record->strSaveAsFileName = finished;
                record->strFileName = finished;
            }
        }
        copy = PlanCopy(key, plan, CopyWhen::OriginalFormat);
    }
    // The copy of a large file takes seconds: the lock stays free for the GUI meanwhile.
    const bool copied = copy && RunCopy(plan, reason);
    Locked locked(*this);
    // Replaced or stopped during the copy: the record and the slot are another request's.
    stale = m_releasing.contains(key);
    if (stale) return DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    if (copy) FinishCopy(key, plan, copied);
    DownloadUnlock(key, false);
    SaveHistorySoon();
    return copy && !copied ? DOWNLOAD_STATE_DOWNLOAD_FAIL : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
}

void CDown::OnState(const QString& key, int code, const tagStatePayload* payload)
{
    CXMLInfo* record = m_pHistory->item(key);
    switch (code) {
        case DOWNLOAD_STATE_PARSE_FAIL:
            DownloadUnlock(key, false);
            break;
        case DOWNLOAD_STATE_DOWNLOAD_START:
            if (record) {
                const QString file = payloadText(payload);
                // The output placed by an earlier run stays known as this task's own.
                if (!record->strSaveAsFileName.isEmpty() && record->strSaveAsFileName != file &&
                    record->strSaveAsFileName != record->strFileName)
                    record->strOwnOutput = record->strSaveAsFileName;
                record->strFileName = file;
                record->strSaveAsFileName = record->strFileName;
            }
            break;
        case DOWNLOAD_STATE_NONE:  // final as well: nothing was produced
        case DOWNLOAD_STATE_DOWNLOAD_FAIL:
            DownloadUnlock(key, false);
            SaveHistorySoon();
            break;
        case DOWNLOAD_STATE_TITLE:
            if (record) {
                record->strTitle = payloadText(payload);
                // The engine names a plan's source before its title, except for the site
                // table's, which report as they always did.
                if (record->strPlanSource.isEmpty()) record->strPlanSource = "site table";
                record->strBaseName = RemoveSpecialChar(record->strTitle);
                if (record->strBaseName.isEmpty()) record->strBaseName = key;
                record->dtDownLoadFinishTime = QDateTime::currentDateTime();
                // Saved at once: after a crash the row still shows what the page said.
                SaveHistorySoon();
            }
            break;
        case DOWNLOAD_STATE_THUMBNAIL_SUCCESS:
            if (record) {
                record->strImagePath = payloadText(payload);
                record->dtDownLoadFinishTime = QDateTime::currentDateTime();
                SaveHistorySoon();
            }
            DownloadUnlock2(key);
            break;
        case DOWNLOAD_STATE_THUMBNAIL_FAIL:
            DownloadUnlock2(key);
            break;
        case DOWNLOAD_STATE_MEDIA_PLAN:
            if (record) {
                // Only the source is kept; the rest of the plan is the engine's business.
                const QJsonDocument plan = QJsonDocument::fromJson(payloadText(payload).toUtf8());
                const QString source = plan.object().value("source").toString();
                if (!source.isEmpty()) record->strPlanSource = source.left(32);
            }
            break;
        case DOWNLOAD_STATE_FILE_SIZE:
            // Truncated toward zero; a value no 64-bit size can hold is ignored.
            if (record && payload && std::isfinite(payload->dValue) && payload->dValue >= 0 &&
                payload->dValue < 9.2e18) {
                record->llFileSize = static_cast<qint64>(payload->dValue);
                SaveHistorySoon();
            }
            break;
        default:
            break;
    }
}
