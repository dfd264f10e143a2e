#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fetchcore/db/downloadingtask.h"
#include "fetchcore/db/taskdetail.h"

namespace System {
namespace Net {

class WebRequest;

// Stores the validator (ETag or Last-Modified) a new file was sized with, for a later resume to
// compare; called with the task id. 0 when stored.
typedef int (*ValidatorHook)(const std::string& taskId, const std::string& validator);

// Called with the file size and the sum of all blocks' bytes so far, on block threads, one
// call at a time per downloader and only when the sum grew. Return -1 to abort the transfers.
typedef int (*FileProgressReporter)(void* owner, uint64_t fileSize, uint64_t bytesSoFar);

// Downloads one file for a task: resolves its URL, pre-allocates the file at its final size,
// fetches it in up to `block count` parallel ranged blocks when the server honours ranges and
// the file is over 1 MiB (else in one whole-file block), reports the summed progress and keeps
// each block's progress in the resume database through the hooks, so that a later block phase
// can continue where this one stopped.
//
// The phases run on the caller's thread (the task's worker) and block until every block thread
// has ended; StopDownload may come from any other thread. The database hooks are called on the
// caller's thread only: while the blocks run, it saves their progress every save interval (one
// transaction for all blocks), so the block threads never wait for the database. Created per
// file, run once, deleted by its creator.
class FileDownload {
public:
    FileDownload(const std::string& taskId, const std::string& url, const std::string& savePath,
                 int blockCount, void* owner);
    virtual ~FileDownload();

    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Results of the phases.
    enum Result {
        kNone = -1,  // DownloadFile: nothing to do; GetState: running or not started
        kSuccess = 0,
        kFailure = 1,
        kStopped = 2,
        kChanged = 3,  // the server's file changed during the block phase: start afresh
    };

    // New file: resolve, pre-allocate, split, then the block phase. Empty arguments keep the
    // constructor's values; the integer has no effect. Returns kSuccess, kFailure (also when
    // the file's space cannot be reserved: no block is then requested; see GetError), kStopped,
    // kChanged (If-Range answered with the whole file: the caller starts afresh) or kNone
    // (nothing to do). A missing URL is a caller error.
    Result DownloadFile(const std::string& taskId, const std::string& url,
                        const std::string& savePath, int unused = 0);

    // Block phase for the given blocks (resume): each block continues at Start + Current; no
    // resolution, no size check, no pre-allocation. A block that is already complete is not
    // fetched again. Same results (kChanged when the server's file is no longer the one of the
    // validator given with SetValidator); an empty map or URL is a caller error.
    Result DownloadFile(const std::string& taskId, const std::string& url,
                        const std::string& savePath, const TaskDetailMap& blocks);

    // Stops the information request and every block request; a stopped downloader starts no
    // further request. Returns 0. Any thread.
    int StopDownload();

    // The block progress hook of every block request (see BlockProgressHook). Adds the bytes to
    // the block's Current and passes a grown sum to the progress reporter. -1 once stopped.
    static int ProgessFunction(void* downloader, const std::string& blockId,
                               uint64_t expectedLength, uint64_t bytesWritten);

    // Set before a phase starts.
    void SetFileSize(uint64_t size) { m_uFileSize = size; }
    void SetProgressReporter(FileProgressReporter reporter) { m_pReporter = reporter; }
    // Hooks of the resume database, called with a null context; any may be null.
    void SetDatabaseHooks(TaskRowHook rowUpdate, TaskDetailHook blockInsert,
                          TaskDetailHook blockUpdate);
    void SetValidatorHook(ValidatorHook hook) { m_pValidatorHook = hook; }
    // The validator the blocks' file belongs to (block phase of a resume); "" for none.
    void SetValidator(const std::string& validator) { m_strValidator = validator; }
    // Request header lines sent with every request of this download, the size check and every
    // block (WebRequest::SetExtraHeaders); "" for none. Set before DownloadFile.
    void SetRequestHeaders(const std::string& lines) { m_strRequestHeaders = lines; }
    // Makes this a small file (a thumbnail): a size check that names more than maxBytes fails
    // the download before anything is written; otherwise the file is neither reserved nor
    // split but fetched in one whole-body request, cut and failed at maxBytes, whose attempts
    // are bounded by count (arriving bytes do not renew them) and, with all pauses, by
    // timeLimitMs. Set before DownloadFile; 0 (the default) means no cap.
    void SetSizeCap(uint64_t maxBytes, uint64_t timeLimitMs = kSmallFileTimeLimitMs)
    {
        m_uSizeCap = maxBytes;
        m_uSizeCapTimeMs = timeLimitMs;
    }

    // Pause between two progress saves while the blocks run (kSaveIntervalMs by default; at
    // least 10 ms). A save writes the blocks whose Current changed since the last one.
    void SetSaveInterval(uint64_t ms) { m_uSaveIntervalMs = std::max<uint64_t>(ms, 10); }

    uint64_t GetFileSize() const { return m_uFileSize; }
    Result GetState() const { return m_nState; }  // kNone running or not started
    // The URL the blocks fetch (the resolved one after the new-file phase).
    const std::string& GetDownloadUrl() const { return m_strDownloadUrl; }
    // A copy of the blocks with their current byte counts. Any thread.
    TaskDetailMap GetDownloadMap() const;
    // The validator found by the new-file phase (or given); "" when the server sent none.
    const std::string& GetValidator() const { return m_strValidator; }
    // errno of the file failure that failed the phase (space not reserved, a block's write,
    // flush or close); 0 when none did.
    int GetError() const { return m_nError; }
    // 403 or 410 when a block request of the block phase was refused so (a media address signed
    // for a while that expired); 0 otherwise.
    int GetRefusedStatus() const { return m_nRefusedStatus; }

    static const uint64_t kSplitAbove = 1048576;          // bytes; smaller files go in one block
    static const uint64_t kSaveIntervalMs = 1000;         // pause between progress saves
    static const uint64_t kSmallFileTimeLimitMs = 60000;  // a capped file's whole fetch

private:
    Result RunBlocks(const std::string& url);
    // Which blocks a save stores.
    enum class Blocks { kEvery, kChanged };  // kChanged: Current differs from the last save
    // Stores the blocks' Current through the block-update hook, in one transaction. Caller's
    // thread only.
    void StoreBlocks(Blocks which);

    int m_nBlockCount;
    uint64_t m_uFileSize = 0;
    uint64_t m_uLastTotal = 0;
    std::atomic<Result> m_nState{kNone};
    std::atomic<bool> m_bStop{false};
    std::string m_strTaskID;
    std::string m_strDownloadUrl;
    std::string m_strSavePath;
    std::string m_strValidator;
    std::string m_strRequestHeaders;       // SetRequestHeaders; may carry a cookie, never logged
    std::atomic<int> m_nError{0};          // written by the worker after the blocks ended
    std::atomic<int> m_nRefusedStatus{0};  // written by the worker while the blocks end

    // Guards m_DownloadMap and m_uLastTotal, and makes the reporter run one call at a time.
    // Taken before m_RequestLock when both are needed; never held while a save writes.
    mutable std::mutex m_MapLock;
    TaskDetailMap m_DownloadMap;

    // Guards m_Requests and m_pInfoRequest; block threads clear their running flag under it
    // and signal m_BlockEnded, so the wait loop wakes as soon as a block ends.
    std::mutex m_RequestLock;
    std::condition_variable m_BlockEnded;
    std::map<std::string, std::unique_ptr<WebRequest>> m_Requests;
    std::unique_ptr<WebRequest> m_pInfoRequest;

    void* m_pOwner;
    FileProgressReporter m_pReporter = nullptr;
    TaskRowHook m_pRowUpdate = nullptr;
    TaskDetailHook m_pBlockInsert = nullptr;
    TaskDetailHook m_pBlockUpdate = nullptr;
    ValidatorHook m_pValidatorHook = nullptr;

    // Current of each block as the last save stored it; caller's thread only.
    std::map<std::string, uint64_t> m_Saved;
    uint64_t m_uSizeCap = 0;        // bytes; 0 none (see SetSizeCap)
    uint64_t m_uSizeCapTimeMs = 0;  // the capped file's time limit
    uint64_t m_uSaveIntervalMs = kSaveIntervalMs;
};

}  // namespace Net
}  // namespace System
