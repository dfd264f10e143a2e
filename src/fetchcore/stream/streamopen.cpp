/*
 * Turns an OpenRequest into the parts a download fetches. OpenStreams sends DASH requests to Dash
 * and every other protocol to Hls; each fetches text through Fetch, parses it, takes a named
 * rendition or else the one PickByRule chooses, and returns the video or muxed part before any
 * audio part. A failure returns an empty list with why set, and every part's manifestUrl is the
 * request's address. NameParts is called afterwards to give the parts their file paths.
 */
#include "fetchcore/stream/streamopen.h"

#include <memory>
#include <utility>

#include "fetchcore/net/webrequest.h"
#include "fetchcore/stream/dashmanifest.h"
#include "fetchcore/stream/hlsplaylist.h"

namespace stream {

namespace {

// The stop flag is checked first, so a stopped request makes no network call. Any GetResponse
// result other than 1 becomes a reason such as "the manifest could not be fetched (HTTP 404)", or
// "(no answer)" when no positive status came back.
bool Fetch(const OpenRequest& request, const std::string& url, std::string& text, std::string& why)
{
    if (request.stop && *request.stop) {
        why = "stopped";
        return false;
    }
    System::Net::WebRequest web(url, nullptr, nullptr);
    web.SetExtraHeaders(request.headers);
    if (web.GetResponse(text, url) != 1) {
        const int status = web.GetHttpStatus();
        why = "the manifest could not be fetched (" +
              (status > 0 ? "HTTP " + std::to_string(status) : std::string("no answer")) + ")";
        return false;
    }
    return true;
}

// Larger picture first, then higher bit rate.
bool Better(const Candidate& a, const Candidate& b)
{
    // Areas are multiplied in long long so large sizes cannot overflow int. 1920x1080 beats
    // 1280x720 whatever the bit rates, and fully equal candidates give false, so callers keep the
    // earlier one.
    const long long pa = static_cast<long long>(a.width) * a.height;
    const long long pb = static_cast<long long>(b.width) * b.height;
    if (pa != pb) return pa > pb;
    return a.bandwidth > b.bandwidth;
}

// A master playlist leads to one variant's media playlist and, for a Muxed request, to a separate
// audio playlist when AudioFor returns a non-empty address; any failure after the first part is
// built returns an empty list.
std::vector<StreamDownload::Part> Hls(const OpenRequest& request, std::string& why)
{
    std::vector<StreamDownload::Part> parts;
    std::string text;
    if (!Fetch(request, request.url, text, why)) return parts;
    HlsPlaylist playlist = ReadHlsPlaylist(text, request.url);
    if (!playlist.error.empty()) {
        why = playlist.error;
        return parts;
    }
    std::string audioUrl;
    std::string mediaUrl = request.url;
    if (playlist.master) {
        int chosen = -1;
        if (!request.rendition.empty()) {
            for (size_t i = 0; i < playlist.variants.size(); ++i) {
                // There is no break, so if several variants share the address, the last one wins.
                if (playlist.variants[i].url == request.rendition) chosen = static_cast<int>(i);
            }
        }
        if (chosen < 0) {
            std::vector<Candidate> candidates;
            for (const HlsVariant& v : playlist.variants)
                candidates.push_back({v.width, v.height, v.bandwidth});
            chosen = PickByRule(candidates, request.rule);
        }
        // A copy, because playlist is reassigned below and its variants list is replaced with it.
        const HlsVariant variant = playlist.variants[static_cast<size_t>(chosen)];
        // A picture-only choice brings its sound as a stream of its own.
        if (request.content == resolve::StreamContent::Muxed)
            audioUrl = AudioFor(playlist, variant);
        mediaUrl = variant.url;
        if (!Fetch(request, mediaUrl, text, why)) return parts;
        const std::string master = request.url;
        playlist = ReadHlsPlaylist(text, mediaUrl);
        // Only one level of master playlist is followed.
        if (!playlist.error.empty() || playlist.master) {
            why = playlist.master ? "a variant playlist is a master playlist" : playlist.error;
            return parts;
        }
        // The master's declarations for the chosen variant overwrite the media playlist's own.
        playlist.track.width = variant.width;
        playlist.track.height = variant.height;
        playlist.track.bandwidth = variant.bandwidth;
        playlist.track.codecs = variant.codecs;
    }
    StreamDownload::Part video;
    video.track = playlist.track;
    // Whatever the playlist said, only an AudioOnly request marks this part audio-only.
    video.track.audioOnly = request.content == resolve::StreamContent::AudioOnly;
    video.manifestUrl = request.url;
    parts.push_back(video);
    if (!audioUrl.empty()) {
        // Returning {} rather than parts drops the video part already pushed along with the
        // failure.
        if (!Fetch(request, audioUrl, text, why)) return {};
        HlsPlaylist audio = ReadHlsPlaylist(text, audioUrl);
        if (!audio.error.empty() || audio.master) {
            why = audio.master ? "an audio playlist is a master playlist" : audio.error;
            return {};
        }
        StreamDownload::Part part;
        part.track = audio.track;
        part.track.audioOnly = true;
        part.manifestUrl = request.url;
        parts.push_back(part);
    }
    return parts;
}

// Skips DRM representations, splits the rest by audioOnly, and keeps at most one video and one
// audio. The stored pointers stay valid because manifest.representations is not resized
// afterwards.
std::vector<StreamDownload::Part> Dash(const OpenRequest& request, std::string& why)
{
    std::vector<StreamDownload::Part> parts;
    std::string text;
    if (!Fetch(request, request.url, text, why)) return parts;
    DashManifest manifest = ReadDashManifest(text, request.url);
    if (!manifest.error.empty()) {
        why = manifest.error;
        return parts;
    }
    std::vector<DashRepresentation*> video, audio;
    bool drm = false;
    for (DashRepresentation& r : manifest.representations) {
        if (r.drm) {
            drm = true;
            continue;
        }
        (r.track.audioOnly ? audio : video).push_back(&r);
    }
    if (video.empty() && audio.empty()) {
        // DRM is given as the reason only when it left nothing; a manifest with clear audio alone
        // goes on.
        why = drm ? "the stream is DRM-protected" : "the manifest names no video or audio";
        return parts;
    }
    DashRepresentation* chosenVideo = nullptr;
    DashRepresentation* chosenAudio = nullptr;
    // An empty rendition matches nothing; otherwise the last id match in each list wins.
    for (DashRepresentation* r : video)
        if (!request.rendition.empty() && r->track.id == request.rendition) chosenVideo = r;
    for (DashRepresentation* r : audio)
        if (!request.rendition.empty() && r->track.id == request.rendition) chosenAudio = r;
    const bool named = chosenVideo != nullptr || chosenAudio != nullptr;
    if (!named && request.content != resolve::StreamContent::AudioOnly) {
        std::vector<Candidate> candidates;
        for (DashRepresentation* r : video)
            candidates.push_back({r->track.width, r->track.height, r->track.bandwidth});
        const int index = PickByRule(candidates, request.rule);
        if (index >= 0) chosenVideo = video[static_cast<size_t>(index)];
    }
    // A muxed choice's picture takes the best sound (small beside it); a single-track choice
    // is its one track, the choice holding the other.
    const bool withSound =
        named ? chosenVideo != nullptr && request.content == resolve::StreamContent::Muxed
              : request.content != resolve::StreamContent::VideoOnly;
    // The highest declared bandwidth wins, and ties keep the first listed. An unnamed AudioOnly
    // request has no chosen video, so it ends with only this audio part.
    if (withSound && chosenAudio == nullptr) {
        for (DashRepresentation* r : audio)
            if (chosenAudio == nullptr || r->track.bandwidth > chosenAudio->track.bandwidth)
                chosenAudio = r;
    }
    if (chosenVideo == nullptr && chosenAudio == nullptr) {
        why = request.content == resolve::StreamContent::AudioOnly ? "the manifest names no audio"
                                                                   : "the manifest names no video";
        return parts;
    }
    // This list fixes the order of the parts: video first, then audio.
    for (DashRepresentation* r : {chosenVideo, chosenAudio}) {
        if (r == nullptr) continue;
        if (r->indexFirst >= 0) {
            // SegmentBase: the index says where the media segments lie.
            if (request.stop && *request.stop) {
                why = "stopped";
                return {};
            }
            System::Net::WebRequest web(std::string(), nullptr, nullptr);
            web.SetExtraHeaders(request.headers);
            std::string box;
            // The index range is inclusive: indexFirst 800 and indexLast 1999 ask the first
            // segment's address for 1200 bytes.
            if (web.GetSegment(box, r->track.segments.front().url, r->indexFirst,
                               r->indexLast - r->indexFirst + 1,
                               StreamDownload::kMaxSegmentBytes) != 1) {
                why = "the segment index could not be fetched";
                return {};
            }
            // ExpandSegmentIndex works on r itself, so the part below copies the track only after
            // the expansion.
            if (!ExpandSegmentIndex(*r, box, why)) return {};
        }
        StreamDownload::Part part;
        part.track = r->track;
        part.manifestUrl = request.url;
        parts.push_back(part);
    }
    return parts;
}

}  // namespace

// Example: for 1920x1080, 1280x720 and 640x360 under Best with minHeight 700, 640x360 is skipped
// and the smaller of the two that fit, index 1, is returned. With minHeight 2000 none fits, and
// the largest, index 0, is returned. A minimum of 0 passes any size, and a rule kind other than
// Smallest or Best gets the largest.
int PickByRule(const std::vector<Candidate>& candidates, const resolve::FormatRule& rule)
{
    if (candidates.empty()) return -1;
    int best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (Better(candidates[i], candidates[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    if (rule.kind == resolve::FormatRule::Smallest) {
        // Better(small, i) means candidate i is smaller; ties keep the earlier index.
        int small = 0;
        for (size_t i = 1; i < candidates.size(); ++i)
            if (Better(candidates[static_cast<size_t>(small)], candidates[i]))
                small = static_cast<int>(i);
        return small;
    }
    if (rule.kind != resolve::FormatRule::Best || (rule.minWidth <= 0 && rule.minHeight <= 0))
        return best;
    int fit = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.width < rule.minWidth || c.height < rule.minHeight) continue;
        if (fit < 0 || Better(candidates[static_cast<size_t>(fit)], c)) fit = static_cast<int>(i);
    }
    return fit >= 0 ? fit : best;
}

// why is cleared first, so a reason left from an earlier call never survives a success.
std::vector<StreamDownload::Part> OpenStreams(const OpenRequest& request, std::string& why)
{
    why.clear();
    if (request.protocol == resolve::StreamProtocol::Dash) return Dash(request, why);
    return Hls(request, why);
}

// folder is joined to stem with no separator added. Two parts must be one audio and one not, else
// false before any path is set; with folder "/d/" and stem "clip" they become "/d/clip.video.part"
// and "/d/clip.audio.part".
bool NameParts(std::vector<StreamDownload::Part>& parts, const std::string& folder,
               const std::string& stem)
{
    if (parts.empty() || parts.size() > 2) return false;
    if (parts.size() == 1) {
        parts[0].path = folder + stem + ".part";
        return true;
    }
    if (parts[0].track.audioOnly == parts[1].track.audioOnly) return false;
    for (StreamDownload::Part& part : parts)
        part.path = folder + stem + (part.track.audioOnly ? ".audio.part" : ".video.part");
    // The picture first: the task manager is told the first part's path.
    if (parts[0].track.audioOnly) std::swap(parts[0], parts[1]);
    return true;
}

}  // namespace stream
