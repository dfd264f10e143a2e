#pragma once
// A timeline: the media entries and the conversion runs of one caller.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "veska/mdes.h"
#include "veska/media.h"

namespace veska {

class Conversion;

class Timeline {
public:
    static constexpr int kMaxRuns = MDES_MAX_RUNS;

    Timeline();
    ~Timeline();  // abandons every run and waits for its thread
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Every member may be called from any thread; results as in veska/mdes.h.
    int SetConcurrentRuns(int count);
    int AddMedia(const char* path);
    int RemoveMedia(int mediaId);
    int GetDuration(int mediaId, long long* duration);
    int GetVideoSize(int mediaId, int* width, int* height);
    int GetEncodedSize(int mediaId, long long* size);
    int GetPathName(int mediaId, char** path);
    // A copy of the entry, for a player that outlives it.
    int GetMedia(int mediaId, Media* media);
    int SetExportSetting(int mediaId, const tagMdesExportSetting& setting);
    int Run(int mediaId, const char* output, MdesProgressCallback callback, void* user);
    int Suspend(int workId);
    int Resume(int workId);
    int Skip(int workId);

    // For tests: true when the run waits in a pause (false for an unknown work id).
    bool IsParked(int workId);

private:
    void RunEnded();
    // Joins and frees the runs whose last report has returned. Called with m_lock held.
    void ReapDone();
    Conversion* FindRun(int workId);

    // m_lock guards every member below.
    std::mutex m_lock;
    std::map<int, Media> m_media;
    std::map<int, std::unique_ptr<Conversion>> m_runs;
    int m_nextMediaId = 0;
    int m_nextWorkId = 0;
    int m_maxRuns = kMaxRuns;
    int m_activeRuns = 0;
};

}  // namespace veska
