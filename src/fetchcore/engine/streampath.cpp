/*
 * Gathers the chosen streams into parts for one stream download, then names the parts in the data
 * folder and downloads them into it. Plain HTTP streams are probed for their real address and
 * size. Every other protocol is opened through stream::OpenStreams. The downloader is published in
 * m_pStreamDownloader under m_PartsMutex so StopRequest can stop it. When stopped, the function
 * returns without setting a final state.
 */
#include "fetchcore/engine/requestdownload.h"

#include <cstring>
#include <memory>

#include "fetchcore/db/downloaddb.h"
#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/net/webrequest.h"
#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/stream/streamdownload.h"
#include "fetchcore/stream/streamopen.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"

namespace {

// A plain file fetched beside another stream (a video-only and an audio-only file) is cut into
// ranges of this size: requests of the stream engine, resumable one by one.
const int64_t kFileSegmentBytes = 4 * 1024 * 1024;

}  // namespace

void RequestDownload::StreamPath(const resolve::StreamChoice& choice)
{
    // szDataPath is a fixed-size array that may fill it completely, so strnlen bounds the read.
    const std::string folder = sysutility::IncludeTrailingPathDelimiter(strutil::trim(
        std::string(m_RunEnvironment.szDataPath,
                    strnlen(m_RunEnvironment.szDataPath, sizeof(m_RunEnvironment.szDataPath)))));
    const std::string stem = sysutility::MakeFileName(m_strTaskID + "_video");
    // The format setting captured at creation and the requested size pick the renditions of
    // streams opened from manifests.
    const resolve::FormatRule rule =
        resolve::RuleFor(strutil::trim(m_RunResolver.szFormat), m_nVideoWidth, m_nVideoHeight);
    std::vector<stream::StreamDownload::Part> parts;
    std::string headers;
    for (const resolve::MediaStream& chosen : choice.streams) {
        if (m_bStop) return;
        const std::string lines = resolve::RequestLines(chosen, true);
        // The first stream's request lines become the headers of every request the downloader
        // makes.
        if (headers.empty()) headers = lines;
        if (chosen.protocol == resolve::StreamProtocol::Http) {
            // The file's size, when the server names it, lets it be fetched in ranges.
            System::Net::WebRequest probe(chosen.url, this, nullptr);
            probe.SetExtraHeaders(lines);
            std::string real;
            // Any result other than 1 fails the run, with the probe's HTTP status in the reason.
            if (probe.GetRealDownloadUrl(real, chosen.url) != 1) {
                m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
                m_strFailReason = "a stream could not be fetched (HTTP " +
                                  std::to_string(probe.GetHttpStatus()) + ")";
                return;
            }
            stream::StreamDownload::Part part;
            part.manifestUrl = chosen.url;
            part.track.id = chosen.id;
            part.track.container = chosen.container;
            part.track.audioOnly = chosen.content == resolve::StreamContent::AudioOnly;
            const uint64_t size = probe.GetFileSize();
            // Ranges need a known size and a site that resumes. For example, 10 MiB gives segments
            // at 0, 4 and 8 MiB, with lengths of 4, 4 and 2 MiB.
            const bool ranges = size > 0 && probe.CheckSiteCanResumable(real);
            for (uint64_t at = 0; ranges && at < size; at += kFileSegmentBytes) {
                stream::Segment segment;
                segment.url = real;
                segment.first = static_cast<int64_t>(at);
                segment.length =
                    static_cast<int64_t>(std::min<uint64_t>(kFileSegmentBytes, size - at));
                part.track.segments.push_back(segment);
            }
            // With no size or no resume, the file is fetched as one segment whose first and length
            // keep their defaults.
            if (!ranges) {
                stream::Segment whole;
                whole.url = real;
                part.track.segments.push_back(whole);
            }
            parts.push_back(part);
            continue;
        }
        stream::OpenRequest request;
        request.url = chosen.url;
        request.protocol = chosen.protocol;
        request.rendition = chosen.rendition;
        request.content = chosen.content;
        request.rule = rule;
        request.headers = lines;
        request.stop = &m_bStop;
        std::string why;
        std::vector<stream::StreamDownload::Part> opened = stream::OpenStreams(request, why);
        // OpenStreams may return early because of the stop flag, so a stop is checked before an
        // empty result is read as failure.
        if (m_bStop) return;
        if (opened.empty()) {
            m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
            m_strFailReason = why;
            return;
        }
        for (auto& part : opened) parts.push_back(std::move(part));
    }
    // The choice is one stream, or a picture and a sound stream: the names the task manager
    // merges by.
    if (!stream::NameParts(parts, folder, stem)) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
        m_strFailReason = "the chosen streams are not one video with its sound";
        return;
    }
    // This is the first part's path as NameParts set it.
    m_strVideoPath = parts[0].path;

    auto downloader = std::make_unique<stream::StreamDownload>(m_strTaskID, this);
    downloader->SetParallel(m_nRunStreamSegments);
    downloader->SetHeaders(headers);
    // Finished segments are kept for a later run only when the resume database is open.
    downloader->SetResumable(download::Factory::instance().ResumeDatabaseOpen());
    downloader->SetProgressReporter(ProgessFunction);
    {
        std::lock_guard<std::mutex> lock(m_PartsMutex);
        m_pStreamDownloader = downloader.get();
        // A stop that arrived before the pointer was published would otherwise never reach this
        // downloader.
        if (m_bStop) downloader->StopDownload();
    }
    const stream::StreamDownload::Result result = downloader->Download(parts);
    {
        std::lock_guard<std::mutex> lock(m_PartsMutex);
        // The pointer is cleared before the unique_ptr frees the downloader, so StopRequest never
        // touches a freed object.
        m_pStreamDownloader = nullptr;
    }
    // Any other result, such as a stop, leaves the final state unchanged.
    if (result == stream::StreamDownload::kSuccess) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    } else if (result == stream::StreamDownload::kFailure) {
        m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
        m_strFailReason = downloader->Reason();
    }
}
