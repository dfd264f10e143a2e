#include "fetchcore/net/filedownload.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "fetchcore/net/webrequest.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"
#include "fetchcore/support/tracelog.h"

namespace System {
namespace Net {

namespace {

// A ranged block whose next byte lies behind its last one has nothing left to fetch.
bool Complete(const TaskDetail& block)
{
    return block.uEnd > 0 && block.uStart + block.uCurrent > block.uEnd;
}

}  // namespace

FileDownload::FileDownload(const std::string& taskId, const std::string& url,
                           const std::string& savePath, int blockCount, void* owner)
    : m_nBlockCount(std::max(1, blockCount)),
      m_strTaskID(taskId),
      m_strDownloadUrl(url),
      m_strSavePath(savePath),
      m_pOwner(owner)
{
}

FileDownload::~FileDownload()
{
    // The phases wait for their blocks, so requests remain only when a phase was cut short;
    // a block thread must never outlive its request object.
    StopDownload();
    std::unique_lock<std::mutex> lock(m_RequestLock);
    for (auto& entry : m_Requests) {
        const WebRequest* request = entry.second.get();
        m_BlockEnded.wait(lock, [request] { return request->HasFinish(); });
    }
    m_Requests.clear();
    m_pInfoRequest.reset();
}

void FileDownload::SetDatabaseHooks(TaskRowHook rowUpdate, TaskDetailHook blockInsert,
                                    TaskDetailHook blockUpdate)
{
    m_pRowUpdate = rowUpdate;
    m_pBlockInsert = blockInsert;
    m_pBlockUpdate = blockUpdate;
}

TaskDetailMap FileDownload::GetDownloadMap() const
{
    std::lock_guard<std::mutex> lock(m_MapLock);
    return m_DownloadMap;
}

int FileDownload::StopDownload()
{
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_RequestLock);
    if (m_pInfoRequest) m_pInfoRequest->StopRequest();
    for (auto& entry : m_Requests) entry.second->StopRequest();
    return 0;
}

FileDownload::Result FileDownload::DownloadFile(const std::string& taskId, const std::string& url,
                                                const std::string& savePath, int)
{
    if (!taskId.empty()) m_strTaskID = taskId;
    if (!url.empty()) m_strDownloadUrl = url;
    if (!savePath.empty()) m_strSavePath = savePath;
    FC_ASSERT(!m_strDownloadUrl.empty());
    if (m_bStop) return m_nState = kStopped;

    WebRequest* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        if (!m_pInfoRequest) {
            m_pInfoRequest = std::make_unique<WebRequest>(m_strDownloadUrl, this, nullptr);
            m_pInfoRequest->SetExtraHeaders(m_strRequestHeaders);
        }
        info = m_pInfoRequest.get();
        // A stop that came before the request existed must still reach it.
        if (m_bStop) info->StopRequest();
    }
    std::string real;
    if (m_bStop || info->GetRealDownloadUrl(real, m_strDownloadUrl) != 1) {
        return m_nState = m_bStop ? kStopped : kFailure;
    }
    if (m_bStop) return m_nState = kStopped;
    if (!real.empty() && real != m_strDownloadUrl) m_strDownloadUrl = real;
    m_uFileSize = info->GetFileSize();
    m_strValidator = info->GetValidator();

    if (m_uSizeCap > 0 && m_uFileSize > m_uSizeCap) {
        sysutility::WriteLogInfo("task %s: %llu bytes is more than the %llu a small file may have",
                                 m_strTaskID.c_str(), static_cast<unsigned long long>(m_uFileSize),
                                 static_cast<unsigned long long>(m_uSizeCap));
        return m_nState = kFailure;
    }
    // The blocks write in place into a file of the final size. When its space is not there
    // (a full disk), nothing is requested: the download could only end with a hole. A small
    // file is written whole by its one request, and its space is never reserved on the word
    // of the server.
    if (m_uSizeCap == 0 && sysutility::CreateNewFileWithSize(m_strSavePath, m_uFileSize) != 1) {
        m_nError = errno;
        sysutility::WriteLogInfo("task %s: cannot set up %s (%llu bytes): %s", m_strTaskID.c_str(),
                                 m_strSavePath.c_str(),
                                 static_cast<unsigned long long>(m_uFileSize),
                                 std::strerror(m_nError));
        return m_nState = kFailure;
    }

    TaskDetailMap blocks;
    if (m_uSizeCap == 0 && m_uFileSize > kSplitAbove &&
        info->CheckSiteCanResumable(m_strDownloadUrl)) {
        const uint64_t size = m_uFileSize / static_cast<uint64_t>(m_nBlockCount);
        for (int i = 0; i < m_nBlockCount; ++i) {
            const uint64_t start = static_cast<uint64_t>(i) * size;
            const uint64_t end =
                i == m_nBlockCount - 1 ? m_uFileSize - 1 : static_cast<uint64_t>(i + 1) * size - 1;
            TaskDetail block(m_strTaskID + "_" + strutil::IntToString(i), m_strTaskID, start, 0,
                             end);
            // A block without its row would be a range no resume ever fetches.
            if (m_pBlockInsert && m_pBlockInsert(nullptr, &block) != 0) {
                sysutility::WriteLogInfo("task %s: storing block %d failed", m_strTaskID.c_str(),
                                         i);
                return m_nState = kFailure;
            }
            blocks[block.strSerialID] = block;
        }
    } else {
        // The whole file without a range; such a block has no database row.
        const std::string id = m_strTaskID + "_" + strutil::IntToString(0);
        blocks[id] = TaskDetail(id, m_strTaskID, 0, 0, 0);
    }
    {
        std::lock_guard<std::mutex> lock(m_MapLock);
        m_DownloadMap = blocks;
    }
    if (blocks.empty()) return m_nState = kNone;

    if (m_pRowUpdate) {
        DownloadingTask row;
        row.SetTaskID(m_strTaskID.c_str());
        row.bResume = true;
        row.uFileSize = m_uFileSize;
        row.nThreadNumber = static_cast<int32_t>(blocks.size());
        row.uChangeMask =
            DownloadingTask::Bit(TASK_MAIN_RESUME) | DownloadingTask::Bit(TASK_MAIN_THREAD_NUMBER);
        if (m_uFileSize != 0) row.uChangeMask |= DownloadingTask::Bit(TASK_MAIN_FILE_SIZE);
        std::lock_guard<std::mutex> lock(m_MapLock);
        m_pRowUpdate(nullptr, &row);
    }
    if (m_pValidatorHook && blocks.size() > 1 && !m_strValidator.empty()) {
        m_pValidatorHook(m_strTaskID, m_strValidator);
    }
    sysutility::WriteLogInfo("task %s: %llu bytes in %zu block(s), validator %s",
                             m_strTaskID.c_str(), static_cast<unsigned long long>(m_uFileSize),
                             blocks.size(),
                             m_strValidator.empty() ? "none" : m_strValidator.c_str());
    if (m_bStop) return m_nState = kStopped;
    return DownloadFile(m_strTaskID, m_strDownloadUrl, m_strSavePath, blocks);
}

FileDownload::Result FileDownload::DownloadFile(const std::string& taskId, const std::string& url,
                                                const std::string& savePath,
                                                const TaskDetailMap& blocks)
{
    FC_ASSERT(!blocks.empty());
    FC_ASSERT(!url.empty());
    if (!taskId.empty()) m_strTaskID = taskId;
    if (!savePath.empty()) m_strSavePath = savePath;
    m_strDownloadUrl = url;
    {
        std::lock_guard<std::mutex> lock(m_MapLock);
        m_DownloadMap = blocks;
    }
    m_Saved.clear();
    for (const auto& entry : blocks) m_Saved[entry.first] = entry.second.uCurrent;
    const Result result = m_bStop ? kFailure : RunBlocks(url);
    const Result state = m_bStop ? kStopped : result;
    if (state != kSuccess) StoreBlocks(Blocks::kEvery);
    return m_nState = state;
}

FileDownload::Result FileDownload::RunBlocks(const std::string& url)
{
    bool ok = true;
    bool changed = false;
    const TaskDetailMap blocks = GetDownloadMap();  // m_MapLock before m_RequestLock, never inside
    std::unique_lock<std::mutex> lock(m_RequestLock);
    for (const auto& entry : blocks) {
        if (m_bStop) break;
        const TaskDetail& block = entry.second;
        // A complete block asked for again would be fetched without a range into a truncated
        // file; it has nothing left to fetch.
        if (Complete(block)) continue;
        auto owned = std::make_unique<WebRequest>(url, this, nullptr);
        WebRequest* request = owned.get();
        request->SetFinishSignal(&m_RequestLock, &m_BlockEnded);
        request->SetExpectedTotal(m_uFileSize);
        request->SetValidator(m_strValidator);
        request->SetExtraHeaders(m_strRequestHeaders);
        if (m_uSizeCap > 0) request->SetSmallFileLimits(m_uSizeCap, m_uSizeCapTimeMs);
        m_Requests[entry.first] = std::move(owned);
        request->Blockdownload(entry.first, ProgessFunction, url, m_strSavePath,
                               static_cast<int64_t>(block.uStart + block.uCurrent),
                               static_cast<int64_t>(block.uEnd));
    }

    // Visit the requests in block order; a finished one is judged and freed. The wait wakes
    // when a block thread ends, or when the blocks' progress is due to be saved.
    auto lastSave = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(m_uSaveIntervalMs);
    while (!m_Requests.empty()) {
        for (auto it = m_Requests.begin(); it != m_Requests.end();) {
            const WebRequest* request = it->second.get();
            if (!request->HasFinish()) {
                ++it;
                continue;
            }
            const int status = request->GetHttpStatus();
            if (request->GetWorkState() != WebRequest::kSucceeded ||
                (status != 200 && status != 206))
                ok = false;
            if (status == 403 || status == 410) m_nRefusedStatus = status;
            if (request->GetFileError() != 0) m_nError = request->GetFileError();
            if (request->FileChanged() && !changed) {
                // The other blocks would fetch the new file into the old one's places.
                changed = true;
                for (auto& entry : m_Requests) entry.second->StopRequest();
            }
            it = m_Requests.erase(it);
        }
        if (m_Requests.empty()) break;
        if (std::chrono::steady_clock::now() - lastSave >= interval) {
            // m_MapLock comes before m_RequestLock; a block that ends meanwhile is judged
            // in the next round.
            lock.unlock();
            StoreBlocks(Blocks::kChanged);
            lock.lock();
            lastSave = std::chrono::steady_clock::now();
            continue;
        }
        m_BlockEnded.wait_until(lock, lastSave + interval);
    }
    if (changed) {
        sysutility::WriteLogInfo("task %s: the file changed on the server", m_strTaskID.c_str());
        return kChanged;
    }
    // A ranged block is complete only when its bytes reach its end.
    if (ok) {
        std::lock_guard<std::mutex> map(m_MapLock);
        for (const auto& entry : m_DownloadMap) {
            if (entry.second.uEnd > 0 && !Complete(entry.second)) ok = false;
        }
    }
    return ok ? kSuccess : kFailure;
}

void FileDownload::StoreBlocks(Blocks which)
{
    if (!m_pBlockUpdate) return;
    // Every byte counted in a Current already reached the file (the block requests count only
    // written bytes), so a process killed after the save never resumes behind a hole.
    std::vector<TaskDetail> changed;
    {
        std::lock_guard<std::mutex> lock(m_MapLock);
        for (const auto& entry : m_DownloadMap) {
            auto saved = m_Saved.find(entry.first);
            if (which == Blocks::kChanged && saved != m_Saved.end() &&
                saved->second == entry.second.uCurrent)
                continue;
            changed.push_back(entry.second);
        }
    }
    if (changed.empty()) return;
    DownloadDB::Transaction transaction;
    for (TaskDetail& block : changed) {
        block.uChangeMask = TaskDetail::Bit(TASK_DETAIL_CURRENT);
        if (m_pBlockUpdate(nullptr, &block) == 0) m_Saved[block.strSerialID] = block.uCurrent;
    }
}

int FileDownload::ProgessFunction(void* downloader, const std::string& blockId, uint64_t,
                                  uint64_t bytesWritten)
{
    FC_ASSERT(NULL != downloader);
    FC_ASSERT(!blockId.empty());
    auto* self = static_cast<FileDownload*>(downloader);
    std::lock_guard<std::mutex> lock(self->m_MapLock);
    FC_ASSERT(!self->m_DownloadMap.empty());
    auto found = self->m_DownloadMap.find(blockId);
    FC_ASSERT(found != self->m_DownloadMap.end());
    found->second.uCurrent += bytesWritten;
    found->second.uChangeMask = TaskDetail::Bit(TASK_DETAIL_CURRENT);
    if (self->m_bStop) return -1;

    uint64_t total = 0;
    for (const auto& entry : self->m_DownloadMap) total += entry.second.uCurrent;
    if (total > self->m_uLastTotal) {
        self->m_uLastTotal = total;
        if (self->m_pReporter) return self->m_pReporter(self->m_pOwner, self->m_uFileSize, total);
    }
    return 0;
}

}  // namespace Net
}  // namespace System
