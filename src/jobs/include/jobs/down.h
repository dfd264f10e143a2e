#pragma once
// CDown: the main program's single entry to the download engine. It keeps every task as a
// history record, runs at most a set number of downloads at once, queues the rest first in,
// first out, names the output files, and relays every engine event to the main program after
// its own bookkeeping.
//
// Threads: the main program calls CDown on one thread (the GUI thread). Engine events arrive
// on engine threads, and synchronously on the caller's thread when a start is refused. One
// re-entrant lock serialises everything (see m_lock). Exactly one CDown exists per process.
// The history file is written on a writer thread of CDown's own (see SaveHistorySoon).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "fetchcore/download_inf.h"
#include "formats/convertinfo.h"
#include "formats/profiledesc.h"
#include "jobs/jobs_export.h"
#include "jobs/xmlhistory.h"

class HistoryWriter;

namespace Net {
using tagProxyParam = ::tagProxyParam;
}

// The main program's event receiver: (owner, task key as NUL-terminated 8-bit text, engine
// state code, the engine's payload: null or a tagStatePayload). Called on engine threads.
typedef int (*DownStateCallback)(void* pOwner, const char* szKey, int nCode, const void* payload);
// The media engine's stream copy (MdesCopyStreams of libveska, which the task manager does not
// link): merges a stream download's part files into one file. Called on an engine thread.
typedef int (*StreamCopyFunc)(const char* const* inputs, int count, const char* outputStem,
                              char* outputPath, int outputSize);

// The start record, read once by the constructor.
struct tagDownInfo {
    DownStateCallback pfnStateCallback = nullptr;
    QString strHistoryFile;    // empty: the history is never saved automatically
    QString strDataPath;       // the engine's folder: resume database and downloaded files
    QString strAppDataPath;    // not read by CDown
    int32_t nMaxDownload = 0;  // downloads at the same time
    // Merges stream downloads (docs/formats/media-plan.md); null: such a download fails with
    // the reason in words.
    StreamCopyFunc pfnCopyStreams = nullptr;
};

// One occupied download slot.
struct TMD5 {
    QString strKey;
    void* pRequest = nullptr;  // engine handle; null until DownloadRequest returned one
    int nDownLoadNow = 0;      // mode passed to the engine
};

class JOBS_EXPORT CDown {
public:
    // Starts the engine (DownloadInit) with this object as the callback context. A data path
    // whose 8-bit form does not fit the engine's 512-byte field is not cut: the engine is then
    // not started and every task start is refused with code 7.
    CDown(tagDownInfo* pDownInfo, void* pOwner);
    // Waits for the requests being released on the pool, then DownloadCleanup, then for the
    // history saves asked for so far. Running tasks must be stopped before; the history is not
    // saved otherwise.
    ~CDown();
    CDown(const CDown&) = delete;
    CDown& operator=(const CDown&) = delete;

    int setDownThreadNum(int n);  // lowering stops nothing; raising starts nothing by itself
    int setProxySet(int n);       // stored only
    int setProxyInfo(const Net::tagProxyParam* p);  // DownloadSetProxyParam's result
    // The yt-dlp program the engine runs for pages outside the site table ("" looks for it on
    // PATH), with the automatic resolver mode and the best format. A path whose 8-bit form
    // does not fit the engine's field is not cut: -1, and the engine keeps its earlier program.
    // Otherwise DownloadSetResolverParam's result.
    int setResolverProgram(const QString& program);
    bool HaveDownloadingTask();  // a task holds a slot

    // Adds a task (replacing the record of the same address, which is stopped first; the new
    // record keeps the old one's title, base name, thumbnail and output file) and starts or
    // queues it. A key waits in the queue at most once. True when this call started the engine
    // request, or took a slot for it that starts it once the replaced request is destroyed.
    bool DoDownVideo(const QString& strUrl, const QString& strSavePath, Profile_Desc* pProfile,
                     int nDownLoadNow, bool bOrgVideo);
    // Starts an existing task again in mode 1, or queues it.
    bool ReDownLoad(const QString& strUrl, const QString& strKey);
    // Frees the task's slot (starting waiting tasks) and takes the key out of the queue.
    void Stop(const QString& strKey, bool);
    // As Stop, but starts nothing; with bStopAll the request is destroyed before the call
    // returns and the next start attempt, from any path, is refused once. A waiting task that
    // the refusal meets stays at the head of the queue.
    void StopAll(const QString& strKey, bool bStopAll);
    // Frees the task's slot, optionally deletes its files, removes its record. Returns the
    // removed position, or -1 when there is no record. A waiting key stays queued.
    int remove(const QString& strKey, bool bDeleteFile);
    // Deletes the record's downloaded file and thumbnail; true when every named file went.
    // A file outside the work folder (the data path) is never deleted, whatever the record
    // says.
    bool DeleteVideoFile(const QString& strKey);
    // Deletes the record's output file (SaveAsFileName), only when it lies directly in the
    // task's output folder (SaveAsPath). True when it was deleted.
    bool DeleteOutputFile(const QString& strKey);

    // History. Records stay owned by CDown; a pointer lives until the record is removed.
    int count();
    CXMLInfo* item(int index);
    CXMLInfo* getXMLInfo(const QString& strKey);  // null when none
    // Appends the records of the file (see CXMLHistory::LoadFromFile). A damaged file is
    // copied aside first, as "NAME.damaged-yyyyMMdd-hhmmss" beside it (report->keptAs). When
    // the history file cannot be read, or its damage could not be kept aside, CDown never
    // writes over it: every save to it fails with the reason, so the user's records are not
    // replaced unseen by what little was read.
    bool LoadFromFile(const QString& path, CXMLHistory::LoadReport* report = nullptr);
    // Writes the history to path and waits for it; false when the write failed, with the
    // reason in error. The history file itself is written by the writer thread, in order with
    // the saves asked for before.
    bool SaveToFile(const QString& path, QString* error = nullptr);
    // Saves to the history file and waits for the write; false when there is none or the
    // write failed.
    bool AutoSaveXmlFile();
    // Asks for a save to the history file and returns at once: the writer thread copies the
    // history under the lock (a few milliseconds at thousands of records) and writes the copy
    // outside it. Saves asked for during a write become one more write. The GUI thread saves
    // this way; the engine events that end a task do too.
    void SaveHistorySoon();
    // Waits until every save asked for so far has been written; false when the last write
    // failed (it also logs a warning with the path).
    bool FlushHistory();
    // Receives the outcome of every write of the history file, on the writer thread, with the
    // reason of a failure; replaces the receiver set before once a call of it in progress has
    // returned. Any thread but the receiver's own call.
    void setHistoryTold(std::function<void(bool ok, const QString& reason)> told);

    // Record accessors. void* is a record from item() or getXMLInfo(); the key forms do
    // nothing and return 0, false or empty when no record has the key.
    QString getTitle(void* p);
    // Where this run's media plan came from ("site table", "yt-dlp", "page"); empty until the
    // run resolved the page.
    QString getPlanSource(void* p);
    QString getMD5(void* p);
    QString getOrgWebSite(void* p);
    QString getFileName(void* p);
    QString getBaseName(void* p);
    QString getSaveAsPath(void* p);
    QString getSaveAsFileName(void* p);
    QString getImagePath(void* p);
    QString getSaveAsExt(void* p);   // SaveAsExt, else the profile's extension
    QString getProFileExt(void* p);  // "flv" for the original format, else the profile's
    long long getVideoSize(void* p);
    int getDuration(void* p);  // low 32 bits of the duration, milliseconds
    int getState(void* p);
    // A changed state is saved (SaveHistorySoon), as are the title, thumbnail and size that
    // the engine reports and a changed setVideoSize: a crash loses none of them.
    int setState(void* p, int nState);
    int getDownLoadNow(void* p);
    int getDownLoadNow(const QString& strKey);  // 1 when there is no record
    bool getOrgFormat(void* p);
    int getProgress(void* p);
    QDateTime getDownLoadDate(void* p);
    void getProfileDesc(void* p, Profile_Desc* out);
    void setProgress(const QString& strKey, int nProgress);
    void setDuration(const QString& strKey, long long llDuration);
    bool setVideoSize(const QString& strKey, long long llSize);
    // Records the picture size of the downloaded video (VideoWidth, VideoHeight), as probed.
    bool setVideoPictureSize(const QString& strKey, int nWidth, int nHeight);
    void SaveProfile(const QString& strKey, Profile_Desc* pProfile);
    QString getSaveAsFileName(const QString& strKey);
    // The conversion request for a finished task; false when there is no record. The output
    // is named after the base name (the task key when there is none) and never names the
    // source, another record's output or an existing file other than this task's own earlier
    // output: those give "NAME (2).EXT", "NAME (3).EXT", ...
    bool getConvertInfo(const QString& strKey, tagConvertInfo* out);
    // The file a conversion of the task into ext writes, chosen as getConvertInfo chooses its
    // output (never the source, another task's output or a file this task did not write);
    // empty when there is no record.
    QString getFreeOutputName(const QString& strKey, const QString& strExt);
    void CopyProFile(Profile_Desc* dest, Profile_Desc* src);

    // Naming.
    // 32 upper-case hexadecimal digits of the MD5 of the address's 8-bit form; empty for "".
    static QString GetURLToMD5(const QString& strUrl);
    // The file name in path without folder and extension; sets ext. Without any "/" (after
    // "\" became "/") returns "" and leaves ext unchanged.
    static QString GetFileBaseName(const QString& path, QString& ext);
    // Places a finished original-format download in the output folder (after a download),
    // under the first free name as getConvertInfo chooses it; the name is recorded in
    // SaveAsFileName. No lock is held while the bytes are copied. False when there is no
    // record, no copy is wanted, or the copy failed.
    bool CopyVideo(const QString& strKey);
    // As CopyVideo for a task that is not of the original format but needs no conversion (its
    // download already has the profile's container and picture size): the chosen folder gets
    // the download itself. Blocks while the bytes are copied: never on the GUI thread. False,
    // with the reason in error, when the copy failed.
    bool CopyUnconverted(const QString& strKey, QString* error = nullptr);
    // Renames the downloaded file to strNewFileName and the record's own output file (when it
    // is another file) to SaveAsPath/strNewBaseName.EXT, never replacing a file. Refused
    // (false, nothing changed) when the output is missing or a rename fails; when the output's
    // rename fails, the first rename is undone.
    bool setSaveAsFileName(const QString& strKey, const QString& strNewFileName,
                           const QString& strNewBaseName);
    // Records the name of an output file written elsewhere (after a conversion).
    bool ReNameSaveAsFileName(const QString& strKey, const QString& strSaveAsFileName,
                              const QString& strSaveAsExt);
    // Stores the profile; true when it wants a larger picture than the download has.
    bool IsReDownLoadVideo(const QString& strKey, Profile_Desc* pProfile);

    // Snapshots of the queue, for tools and tests: waiting keys oldest first, and the keys
    // holding a slot in the order they got it.
    QStringList waitingKeys();
    QStringList runningKeys();

    // The engine's callback (context = this CDown).
    static int StateCallback(void* pContext, const char* szTaskID, tagDownloadStateCode code,
                             const void* payload);

private:
    class Locked;
    struct CopyPlan;

    // The three steps of CopyVideo: choose and reserve the name (lock held), copy the bytes
    // (lock not held), record the outcome (lock held). error receives the reason of a failure.
    // Whether a copy is planned for every task or only for one of the original format.
    enum class CopyWhen { OriginalFormat, Always };
    bool PlanCopy(const QString& key, CopyPlan& plan, CopyWhen when);
    // The three steps in a row; SaveAsFileName names the outcome.
    bool Place(const QString& key, CopyWhen when, QString* error);
    static bool RunCopy(const CopyPlan& plan, QString& error);
    void FinishCopy(const QString& key, const CopyPlan& plan, bool copied);
    // The first output name in folder for base and ext that this task may write (see
    // getConvertInfo); base is cut so that every name fits the file system. Called with the
    // lock held.
    QString FreeOutputName(const CXMLInfo* record, const QString& folder, const QString& base,
                           const QString& ext) const;
    // FreeOutputName in the record's output folder for its base name (the key when none).
    QString OutputNameFor(const CXMLInfo* record, const QString& ext) const;
    // The engine's code 4 handled around an unlocked merge of stream parts and copy; returns
    // the code to relay (7 when the merge or the copy failed, with reason holding why).
    // stale: the key's request was released before or during the copy (see m_releasing).
    // finished: the merged file when the download ended in stream parts, else "".
    int OnDownloadSuccess(const QString& key, const tagStatePayload* payload, QString& reason,
                          bool& stale, QString& finished);

    bool DownloadLock(const QString& key);
    bool DownloadUnlock(const QString& key, bool bStop);
    bool DownloadUnlock2(const QString& key);
    bool QueueDownload(bool bStop);
    // What a start needs, kept while the key waits for its released request to go.
    struct PendingStart {
        QString url;
        int mode = 0;
        int width = 0;
        int height = 0;
    };
    bool DownVideoInfo(const QString& strUrl, const QString& key, Profile_Desc* pProfile,
                       int nDownLoadNow);
    // Hands the start to the engine for the key's slot entry (made by DownVideoInfo).
    bool StartRequest(const QString& key, const PendingStart& start);
    bool DeleteTask(const QString& key);
    bool DeleteTask2(const QString& key);
    int GetTaskIndex(const QString& key) const;
    // Entries of m_DownList (m_lock held).
    int RunningCount() const { return static_cast<int>(m_DownList.size()); }
    // Hands the key's request over for destruction; RequestGone follows once it is destroyed.
    void ReleaseRequest(const QString& key, void* handle);
    void RequestGone(const QString& key);
    void OnState(const QString& key, int code, const tagStatePayload* payload);
    // A history write on this thread, waited for; with the lock already held by this thread
    // (a call from inside a callback) it writes in place, as the writer would wait for the lock.
    bool SaveNow(const QString& path, QString* error);
    static CXMLInfo* info(void* p) { return static_cast<CXMLInfo*>(p); }
    // Whether path names a file directly inside folder.
    static bool InFolder(const QString& path, const QString& folder);

    void* m_pOwner;
    DownStateCallback m_pfnStateCallback;
    StreamCopyFunc m_pfnCopyStreams;  // set once by the constructor
    bool m_bEngineReady = false;
    int m_nProxySet = 0;
    QString m_strHistoryFile;  // set once by the constructor
    QString m_strDataPath;

    // m_lock guards m_pHistory (and every record), m_WaitList, m_DownList, m_nDownThreadNum,
    // the process-wide stop-all flag, m_destroyNow, m_nLockDepth, m_saveRefusal and the
    // release bookkeeping.
    // Re-entrant because DownloadRequest may call StateCallback on the same thread before it
    // returns.
    std::recursive_mutex m_lock;
    std::unique_ptr<CXMLHistory> m_pHistory;
    int m_nDownThreadNum;
    QStringList m_WaitList;
    std::vector<std::unique_ptr<TMD5>> m_DownList;
    // Destroyed by the caller's thread once m_lock is free: (request, key).
    std::vector<std::pair<void*, QString>> m_destroyNow;
    int m_nLockDepth = 0;
    // Requests handed over for destruction and not destroyed yet, per key. The engine names a
    // report only by the key, so a key never has a new request while an old one may still
    // report: its start waits in m_startAfterRelease, and every report of a key counted here
    // is the old request's and is dropped (no bookkeeping, not relayed).
    QHash<QString, int> m_releasing;
    QHash<QString, PendingStart> m_startAfterRelease;
    bool m_bClosing = false;  // the destructor runs: nothing starts any more
    // Non-empty: the history file is not to be written over (see LoadFromFile); the reason.
    QString m_saveRefusal;
    bool m_bRefusedByStopAll = false;  // the last DownVideoInfo was refused by the stop-all flag

    // m_poolMutex guards m_nPoolPending: requests handed to the pool and not yet destroyed.
    std::mutex m_poolMutex;
    std::condition_variable m_poolIdle;
    int m_nPoolPending = 0;

    // Writes the history file; its thread takes m_lock to copy the history. Reset first in
    // the destructor, while everything it reads is alive.
    std::unique_ptr<HistoryWriter> m_writer;
};
