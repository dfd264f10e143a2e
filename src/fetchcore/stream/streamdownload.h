#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetchcore/net/filedownload.h"
#include "fetchcore/stream/track.h"

namespace System {
namespace Net {
class WebRequest;
}  // namespace Net
}  // namespace System

namespace stream {

// Fetches the segments of one or more tracks (a muxed one, or video and audio at the same
// time), each into its own part file, with up to N segment requests in flight for the whole
// download. Each request is an ordinary operation of the engine's HTTP layer (retries, stall
// limit, proxy, http/https only); adjacent byte ranges of one resource are joined into one
// request. Segments are decrypted (AES-128-CBC) and written in order, so a part file is always
// its track's first segments, concatenated; a segment counts only once it is in the file.
//
// With the resume database open, each part's progress is kept in the stream table after every
// write (one transaction for all parts): the part file's length and how many segments it
// holds. A later download of the same track (same rendition and segment digest, same part
// file) cuts the file back to that length and continues with the next segment; anything else
// starts the part afresh. So a kill costs at most N segments per part.
//
// Download runs on the caller's thread (the task's worker), which also decrypts, writes and
// saves; fetch threads are its own and end before it returns. StopDownload may come from any
// thread. Created per download, run once.
class StreamDownload {
public:
    struct Part {
        Track track;
        std::string path;         // the part file
        std::string manifestUrl;  // recorded with the part's progress
    };

    enum Result { kSuccess = 0, kFailure = 1, kStopped = 2 };

    StreamDownload(const std::string& taskId, void* owner);
    ~StreamDownload();

    StreamDownload(const StreamDownload&) = delete;
    StreamDownload& operator=(const StreamDownload&) = delete;

    // Segment requests in flight at most (clamped to 1..kMaxParallel); kDefaultParallel
    // until set. Set before Download.
    void SetParallel(int count);
    // Header lines sent with every request, checked by the caller (see
    // WebRequest::SetExtraHeaders).
    void SetHeaders(const std::string& lines) { m_strHeaders = lines; }
    // Called on the caller's thread after every write with the estimated size of all parts
    // (known segment lengths, else the bit rate or the bytes per second seen so far times the
    // duration left; never below the bytes written) and the bytes written. -1 stops.
    void SetProgressReporter(System::Net::FileProgressReporter reporter) { m_pReporter = reporter; }
    // Keep progress in the stream table of the resume database (when it is open).
    void SetResumable(bool resumable) { m_bResumable = resumable; }

    // Fetches every part. kSuccess when each part file holds all its segments (the stream
    // rows are then deleted), kStopped after StopDownload, kFailure with Reason() otherwise.
    Result Download(const std::vector<Part>& parts);

    // Ends every request and the download; a stopped download starts no further request. Any
    // thread; returns 0.
    int StopDownload();

    const std::string& Reason() const { return m_strReason; }  // why it failed, in words
    // Segments the last Download found already in its part files, and those it fetched.
    uint64_t ResumedSegments() const { return m_uResumed; }
    uint64_t FetchedSegments() const { return m_uFetched; }

    static constexpr int kMaxParallel = 16;
    static constexpr int kDefaultParallel = 8;
    // Largest segment (or joined range) held in memory; a larger answer fails the download.
    static constexpr size_t kMaxSegmentBytes = 64 * 1024 * 1024;
    // Adjacent byte ranges are joined into requests of at most this many bytes.
    static constexpr int64_t kJoinBytes = 4 * 1024 * 1024;

private:
    // One request: segments first..last of a part (one, or several adjacent ranges).
    struct Unit {
        size_t first = 0, last = 0;
        std::string url;
        int64_t rangeFirst = -1, rangeLength = 0;
        double start = 0;  // media time of its first segment, to keep the parts abreast
    };
    struct PartState {
        std::vector<Unit> units;
        size_t nextUnit = 0;   // the next unit to request
        size_t writeUnit = 0;  // the next unit to write
        size_t savedUnit = 0;  // units before it are written and their progress saved
        std::map<size_t, std::string> ready;  // fetched, not yet written: unit -> bytes
        int fd = -1;
        uint64_t written = 0;  // bytes in the part file
        size_t segmentsDone = 0;
        uint64_t lastSaved = ~0ull;
        std::vector<std::string> keys;  // fetched keys by index; "" not yet fetched
        double mediaDone = 0;           // seconds of media written
    };

    bool Prepare(size_t index, const Part& part, PartState& state);
    void FetchLoop();
    bool Eligible(size_t part) const;  // m_Lock held
    bool WriteReady(size_t index, std::string& why);
    bool Decrypt(size_t index, const Segment& segment, std::string& bytes, std::string& why);
    void Save(bool force);
    uint64_t Estimate() const;
    std::string Name(size_t index) const;

    std::string m_strTaskID;
    void* m_pOwner;
    int m_nParallel = kDefaultParallel;
    std::string m_strHeaders;
    System::Net::FileProgressReporter m_pReporter = nullptr;
    bool m_bResumable = false;
    std::atomic<bool> m_bStop{false};
    std::string m_strReason;
    uint64_t m_uResumed = 0;
    std::atomic<uint64_t> m_uFetched{0};

    const std::vector<Part>* m_pParts = nullptr;
    // Guards m_States' queues and ready maps, m_bFailed, m_Requests and the fetch threads'
    // hand-over; the caller's thread alone touches the files, keys and counters of m_States.
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<PartState> m_States;
    bool m_bFailed = false;
    std::string m_strFailure;  // a fetch thread's reason; read after it set m_bFailed
    size_t m_nInFlight = 0;
    std::vector<System::Net::WebRequest*> m_Requests;  // the live requests, for StopDownload
    std::vector<std::thread> m_Threads;
};

}  // namespace stream
