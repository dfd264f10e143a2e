/*
 * Fetches, decrypts and writes the segments of every part of a stream download, resuming each part
 * from its saved progress where it can. Download first runs Prepare on each part, which opens the
 * part file, picks the resume point and turns the remaining segments into request units, then
 * starts fetch threads running FetchLoop. Under m_Lock the threads claim units inside each part's
 * window and leave their bodies in that part's ready map. The caller's thread writes the ready
 * units in order through WriteReady and Decrypt, saves progress with Save, then moves savedUnit
 * forward, which opens the window for further requests. Stop and failure reach the threads through
 * m_bStop, m_bFailed, m_Changed and the registered requests in m_Requests.
 */
#include "fetchcore/stream/streamdownload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/db/streamprogress.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/support/sysutility.h"

namespace stream {

namespace {

// pwrite may write fewer bytes than asked, so the loop continues from where it stopped. It retries
// on EINTR, and on any other error it leaves errno in error and returns false.
bool WriteAll(int fd, const std::string& bytes, uint64_t offset, int& error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Deleter for the unique_ptr in Decrypt, so the cipher context is freed on every return path.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

StreamDownload::StreamDownload(const std::string& taskId, void* owner)
    : m_strTaskID(taskId), m_pOwner(owner)
{
}

// StopDownload comes first so that fetch threads still waiting are woken and leave before the
// joins. File descriptors are still open here only when Download returned early from a failed
// Prepare, because its normal end sets them to -1.
StreamDownload::~StreamDownload()
{
    StopDownload();
    for (std::thread& thread : m_Threads) {
        if (thread.joinable()) thread.join();
    }
    for (PartState& state : m_States) {
        if (state.fd >= 0) ::close(state.fd);
    }
}

void StreamDownload::SetParallel(int count)
{
    // For example, 0 becomes 1 and 40 becomes kMaxParallel (16).
    m_nParallel = std::clamp(count, 1, kMaxParallel);
}

int StreamDownload::StopDownload()
{
    // The flag is set before the lock is taken, so every wait predicate checked after the notify
    // sees it. Stopping each live request makes a GetSegment in progress return early.
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (System::Net::WebRequest* request : m_Requests) request->StopRequest();
    m_Changed.notify_all();
    return 0;
}

std::string StreamDownload::Name(size_t index) const
{
    // Label used in messages: "the stream" when there is only one part, otherwise chosen by the
    // track's audioOnly flag.
    const Track& track = (*m_pParts)[index].track;
    if (m_pParts->size() == 1) return "the stream";
    return track.audioOnly ? "the audio stream" : "the video stream";
}

// A part resumes only when a row is stored for this task and index with the same digest, rendition
// and path, when its segment count does not exceed the track's, and when the file is at least the
// recorded length. Otherwise it starts at segment 0 and the file is truncated to 0 bytes.
bool StreamDownload::Prepare(size_t index, const Part& part, PartState& state)
{
    const Track& track = part.track;
    const std::string digest = track.Digest();
    StreamProgress stored;
    size_t from = 0;
    uint64_t bytes = 0;
    // Without O_TRUNC, bytes already in the file survive until ftruncate cuts them to the recorded
    // length. O_NOFOLLOW makes open fail when the path is a symbolic link.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    state.fd = ::open(part.path.c_str(), flags, 0644);
    if (state.fd < 0) {
        m_strReason = "cannot open " + part.path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (m_bResumable && StreamProgress::Find(m_strTaskID, static_cast<int32_t>(index), stored) &&
        stored.strDigest == digest && stored.strRendition == track.id &&
        stored.strPartPath == part.path && stored.uSegmentsDone <= track.segments.size() &&
        ::fstat(state.fd, &info) == 0 && static_cast<uint64_t>(info.st_size) >= stored.uPartBytes) {
        from = stored.uSegmentsDone;
        bytes = stored.uPartBytes;
    } else if (m_bResumable && stored.strTaskID == m_strTaskID) {
        sysutility::WriteLogInfo("task %s: %s starts afresh, its segment list changed",
                                 m_strTaskID.c_str(), Name(index).c_str());
    }
    // Bytes behind the recorded length are from segments that were never counted.
    if (::ftruncate(state.fd, static_cast<off_t>(bytes)) != 0) {
        m_strReason = "cannot set up " + part.path + ": " + std::strerror(errno);
        return false;
    }
    state.written = bytes;
    state.segmentsDone = from;
    m_uResumed += from;
    // Seconds already written; these set the start time of the first unit and the rate used by
    // Estimate.
    for (size_t i = 0; i < from; ++i) state.mediaDone += track.segments[i].duration;
    // One empty slot per key URI, so keys are fetched again on every run.
    state.keys.assign(track.keyUris.size(), std::string());

    // Requests from the first missing segment on; adjacent ranges of one resource joined.
    double start = state.mediaDone;
    // Example: segment 3 covers bytes 1000+500 and segment 4 covers 1500+500 of the same URL.
    // Since 1000+500 == 1500, they join into one unit with rangeLength 1000, provided the total
    // stays within kJoinBytes. A segment without a range (first < 0) never joins.
    for (size_t i = from; i < track.segments.size(); ++i) {
        const Segment& segment = track.segments[i];
        if (!state.units.empty()) {
            Unit& last = state.units.back();
            const Segment& previous = track.segments[last.last];
            if (last.rangeFirst >= 0 && segment.first >= 0 && segment.url == last.url &&
                previous.first + previous.length == segment.first &&
                last.rangeLength + segment.length <= kJoinBytes) {
                last.last = i;
                last.rangeLength += segment.length;
                start += segment.duration;
                continue;
            }
        }
        Unit unit;
        unit.first = unit.last = i;
        unit.url = segment.url;
        unit.rangeFirst = segment.first;
        unit.rangeLength = segment.first >= 0 ? segment.length : 0;
        // Media time of the unit's first segment; joined segments only advance start.
        unit.start = start;
        start += segment.duration;
        state.units.push_back(unit);
    }
    // The starting row is stored at once. Setting lastSaved to bytes means a later Save without
    // force skips this part until more is written.
    if (m_bResumable) {
        StreamProgress row;
        row.strTaskID = m_strTaskID;
        row.nStream = static_cast<int32_t>(index);
        row.strManifestUrl = part.manifestUrl;
        row.strRendition = track.id;
        row.strDigest = digest;
        row.strPartPath = part.path;
        row.uSegmentsDone = from;
        row.uPartBytes = bytes;
        StreamProgress::Store(row);
        state.lastSaved = bytes;
    }
    return true;
}

StreamDownload::Result StreamDownload::Download(const std::vector<Part>& parts)
{
    m_pParts = &parts;
    m_States.assign(parts.size(), PartState());
    // Resuming also requires an open resume database.
    m_bResumable = m_bResumable && DownloadDB::m_DatabaseHandle.load() != nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A failed Prepare returns before any thread starts; the destructor closes the descriptors
        // already opened.
        if (!Prepare(i, parts[i], m_States[i])) return kFailure;
    }
    size_t units = 0;
    for (const PartState& state : m_States) units += state.units.size();
    if (units > 0 && !m_bStop) {
        // There are never more threads than units: with 8 parallel and 3 units, 3 threads start.
        const size_t threads = std::min<size_t>(static_cast<size_t>(m_nParallel), units);
        for (size_t i = 0; i < threads; ++i)
            m_Threads.emplace_back(&StreamDownload::FetchLoop, this);
    }

    // Write what is ready, in order, until every part is complete or the download ends.
    bool failed = false;
    for (;;) {
        std::string why;
        bool progressed = false;
        for (size_t i = 0; i < m_States.size() && !failed; ++i) {
            const size_t before = m_States[i].segmentsDone;
            if (!WriteReady(i, why)) failed = true;
            progressed = progressed || m_States[i].segmentsDone != before;
        }
        if (progressed || failed) {
            // On failure the rows of every part are written, even unchanged ones.
            Save(failed);
            // Only now may the window move on: what a kill can cost stays within N requests.
            std::lock_guard<std::mutex> lock(m_Lock);
            for (PartState& state : m_States) state.savedUnit = state.writeUnit;
            m_Changed.notify_all();
        }
        if (progressed && m_pReporter) {
            uint64_t written = 0;
            for (const PartState& state : m_States) written += state.written;
            // The reported total is never below the bytes written. A reporter answer of -1 stops
            // the download.
            if (m_pReporter(m_pOwner, std::max(Estimate(), written), written) == -1) StopDownload();
        }
        if (failed) {
            m_strReason = why;
            break;
        }
        std::unique_lock<std::mutex> lock(m_Lock);
        bool complete = true;
        bool ready = false;
        for (const PartState& state : m_States) {
            // A part with no units at all counts as complete at once.
            complete = complete && state.writeUnit == state.units.size();
            ready = ready || state.ready.count(state.writeUnit) > 0;
        }
        if (complete || m_bStop) break;
        if (m_bFailed) {
            failed = true;
            m_strReason = m_strFailure;
            break;
        }
        // The thread sleeps only when no part's next unit to write is in its ready map; fetch
        // threads notify after each result.
        if (!ready) m_Changed.wait(lock);
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // m_bFailed is set under the lock so the fetch threads' predicates see it and return.
        // Stopping live requests ends the fetches still in flight.
        if (failed) m_bFailed = true;
        for (System::Net::WebRequest* request : m_Requests) request->StopRequest();
        m_Changed.notify_all();
    }
    for (std::thread& thread : m_Threads) thread.join();
    m_Threads.clear();

    bool closed = true;
    for (PartState& state : m_States) {
        // Only the first close error is reported, and only when nothing failed earlier. Every
        // descriptor becomes -1 so the destructor does not close it again.
        if (state.fd >= 0 && ::close(state.fd) != 0 && closed && !failed) {
            closed = false;
            m_strReason = std::string("cannot write a part file: ") + std::strerror(errno);
        }
        state.fd = -1;
    }
    // A stop is checked first and leaves the stream rows in place, so a later run can resume.
    if (m_bStop) return kStopped;
    if (failed || !closed) {
        sysutility::WriteLogInfo("task %s: %s", m_strTaskID.c_str(), m_strReason.c_str());
        return kFailure;
    }
    if (m_bResumable) StreamProgress::Delete(m_strTaskID);
    return kSuccess;
}

// Example: with savedUnit 4 and 8 parallel, units 4 to 11 may be requested; unit 12 waits until
// savedUnit moves. The caller holds m_Lock.
bool StreamDownload::Eligible(size_t part) const
{
    const PartState& state = m_States[part];
    // A window of N requests past the last one saved bounds the memory and what a kill
    // loses.
    return state.nextUnit < state.units.size() &&
           state.nextUnit < state.savedUnit + static_cast<size_t>(m_nParallel);
}

// Each thread owns one WebRequest and reuses it for all its units. It registers the request in
// m_Requests so StopDownload can reach it, and stops it at once if a stop came before
// registration.
void StreamDownload::FetchLoop()
{
    auto request = std::make_unique<System::Net::WebRequest>(std::string(), this, nullptr);
    request->SetExtraHeaders(m_strHeaders);
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Requests.push_back(request.get());
    if (m_bStop) request->StopRequest();
    for (;;) {
        size_t part = m_States.size();
        // Picks the eligible part whose next unit starts earliest in media time, which keeps video
        // and audio abreast. It also returns when no part has units left to request, so the thread
        // ends.
        m_Changed.wait(lock, [this, &part] {
            if (m_bStop || m_bFailed) return true;
            bool left = false;
            double earliest = 0;
            for (size_t i = 0; i < m_States.size(); ++i) {
                const PartState& state = m_States[i];
                left = left || state.nextUnit < state.units.size();
                if (!Eligible(i)) continue;
                const double start = state.units[state.nextUnit].start;
                if (part == m_States.size() || start < earliest) {
                    part = i;
                    earliest = start;
                }
            }
            return part != m_States.size() || !left;
        });
        if (m_bStop || m_bFailed || part == m_States.size()) break;
        PartState& state = m_States[part];
        // The unit is claimed under the lock, so two threads never fetch the same unit. The lock
        // is released for the fetch itself.
        const size_t index = state.nextUnit++;
        const Unit unit = state.units[index];
        ++m_nInFlight;
        lock.unlock();

        std::string body;
        const int got = request->GetSegment(body, unit.url, unit.rangeFirst, unit.rangeLength,
                                            kMaxSegmentBytes);

        lock.lock();
        --m_nInFlight;
        // A result of 1 means success, and m_uFetched counts every segment of the unit. A failure
        // is recorded only when no stop or earlier failure exists, so m_strFailure keeps the first
        // reason.
        if (got == 1) {
            m_States[part].ready[index] = std::move(body);
            m_uFetched += unit.last - unit.first + 1;
        } else if (!m_bStop && !m_bFailed) {
            const int status = request->GetHttpStatus();
            m_strFailure =
                "segment " + std::to_string(unit.first + 1) + " of " + Name(part) +
                " could not be fetched (" +
                (status > 0 ? "HTTP " + std::to_string(status) : std::string("no answer")) + ")";
            m_bFailed = true;
        }
        m_Changed.notify_all();
    }
    // Deregisters the request before the unique_ptr destroys it.
    m_Requests.erase(std::find(m_Requests.begin(), m_Requests.end(), request.get()));
    m_Changed.notify_all();
}

// Writes consecutive ready units of one part, starting at writeUnit. It returns true as soon as
// the next unit has not arrived, and returns false with a reason when decryption, the
// transport-stream check or the write fails.
bool StreamDownload::WriteReady(size_t index, std::string& why)
{
    PartState& state = m_States[index];
    const Track& track = (*m_pParts)[index].track;
    for (;;) {
        std::string bytes;
        Unit unit;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = state.ready.find(state.writeUnit);
            if (found == state.ready.end()) return true;
            // The bytes are moved out under the lock; decryption and writing happen without it.
            bytes.swap(found->second);
            state.ready.erase(found);
            unit = state.units[state.writeUnit];
        }
        // A joined request holds its segments back to back; each is decrypted on its own.
        size_t offset = 0;
        std::string out;
        for (size_t i = unit.first; i <= unit.last; ++i) {
            const Segment& segment = track.segments[i];
            // A single-segment unit takes the whole body, since its length may be unknown. A
            // joined unit is cut at each segment's byte length.
            std::string piece = unit.first == unit.last
                                    ? std::move(bytes)
                                    : bytes.substr(offset, static_cast<size_t>(segment.length));
            offset += static_cast<size_t>(segment.length);
            if (segment.key >= 0 && !Decrypt(index, segment, piece, why)) {
                why = "segment " + std::to_string(i + 1) + " of " + Name(index) + " " + why;
                return false;
            }
            // 0x47 is the MPEG-TS sync byte. Its absence after decryption points to a wrong key.
            if (track.container == "ts" && !piece.empty() && piece[0] != 0x47) {
                why = "segment " + std::to_string(i + 1) + " of " + Name(index) +
                      (segment.key >= 0 ? " could not be decrypted (a wrong key?)"
                                        : " is not a transport stream");
                return false;
            }
            out += piece;
        }
        int error = 0;
        if (!WriteAll(state.fd, out, state.written, error)) {
            why = std::string("cannot write the part file of ") + Name(index) + ": " +
                  std::strerror(error);
            return false;
        }
        state.written += out.size();
        for (size_t i = unit.first; i <= unit.last; ++i)
            state.mediaDone += track.segments[i].duration;
        // segmentsDone is set before writeUnit advances. writeUnit changes under m_Lock because
        // Download reads it there for its completion check.
        state.segmentsDone = unit.last + 1;
        std::lock_guard<std::mutex> lock(m_Lock);
        ++state.writeUnit;
    }
}

// Fetches the segment's key on first use, caching it in state.keys. The answer is capped at 1024
// bytes and must be exactly 16. The segment is then decrypted as AES-128-CBC with its IV, and
// EVP_DecryptFinal_ex checks and strips the padding.
bool StreamDownload::Decrypt(size_t index, const Segment& segment, std::string& bytes,
                             std::string& why)
{
    PartState& state = m_States[index];
    const Track& track = (*m_pParts)[index].track;
    std::string& key = state.keys[static_cast<size_t>(segment.key)];
    if (key.empty()) {
        // Each key is fetched once, through the same proxy and with the same headers.
        System::Net::WebRequest request(std::string(), this, nullptr);
        request.SetExtraHeaders(m_strHeaders);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Requests.push_back(&request);
            if (m_bStop) request.StopRequest();
        }
        std::string body;
        const int got =
            request.GetSegment(body, track.keyUris[static_cast<size_t>(segment.key)], -1, 0, 1024);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Requests.erase(std::find(m_Requests.begin(), m_Requests.end(), &request));
        }
        if (got != 1) {
            why = "could not be decrypted: its key could not be fetched";
            return false;
        }
        if (body.size() != 16) {
            why = "could not be decrypted: its key is not 16 bytes";
            return false;
        }
        key = body;
    }
    // CBC ciphertext is a whole number of 16-byte blocks; an empty body is refused as well.
    if (bytes.empty() || bytes.size() % 16 != 0) {
        why = "could not be decrypted: its length is not a whole number of blocks";
        return false;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> context(EVP_CIPHER_CTX_new());
    // The 16 spare bytes are room for the final block that EVP may write.
    std::string plain(bytes.size() + 16, '\0');
    int length = 0, tail = 0;
    const bool ok =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()),
                           segment.iv.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&plain[0]), &length,
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size())) == 1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(&plain[0]) + length,
                            &tail) == 1;
    if (!ok) {
        // The PKCS#7 padding of the last block is wrong: the key or the IV is not the one the
        // segment was encrypted with.
        why = "could not be decrypted (a wrong key?)";
        return false;
    }
    // Example: 32 bytes of ciphertext whose last block is all padding give length + tail = 16.
    plain.resize(static_cast<size_t>(length + tail));
    bytes.swap(plain);
    return true;
}

// Collects a row for each part whose written length changed since its last save, or for every part
// when force is set. All rows are stored in one database transaction.
void StreamDownload::Save(bool force)
{
    if (!m_bResumable) return;
    std::vector<StreamProgress> rows;
    for (size_t i = 0; i < m_States.size(); ++i) {
        PartState& state = m_States[i];
        if (!force && state.lastSaved == state.written) continue;
        const Part& part = (*m_pParts)[i];
        StreamProgress row;
        row.strTaskID = m_strTaskID;
        row.nStream = static_cast<int32_t>(i);
        row.strManifestUrl = part.manifestUrl;
        row.strRendition = part.track.id;
        row.strDigest = part.track.Digest();
        row.strPartPath = part.path;
        row.uSegmentsDone = state.segmentsDone;
        row.uPartBytes = state.written;
        rows.push_back(row);
        state.lastSaved = state.written;
    }
    if (rows.empty()) return;
    // Only bytes already in the part files are recorded.
    DownloadDB::Transaction transaction;
    for (const StreamProgress& row : rows) StreamProgress::Store(row);
}

// For each part: the bytes written, plus the known lengths of the remaining ranged segments, plus
// the duration of the other remaining segments times a rate. Example: 10,000,000 bytes written
// over 20 s gives 500,000 B/s, so 30 s of segments without a range add 15,000,000.
uint64_t StreamDownload::Estimate() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < m_States.size(); ++i) {
        const PartState& state = m_States[i];
        const Track& track = (*m_pParts)[i].track;
        double left = 0;
        double unknownSeconds = 0;
        for (size_t s = state.segmentsDone; s < track.segments.size(); ++s) {
            const Segment& segment = track.segments[s];
            if (segment.first >= 0) {
                left += static_cast<double>(segment.length);
            } else {
                unknownSeconds += segment.duration;
            }
        }
        // Bytes per second: what the written segments hold, else what the manifest declares.
        double rate = track.bandwidth / 8;
        // The declared bandwidth is used until more than one second of media is written.
        if (state.mediaDone > 1 && state.written > 0) rate = state.written / state.mediaDone;
        total += state.written + static_cast<uint64_t>(left + unknownSeconds * rate);
    }
    return total;
}

}  // namespace stream
