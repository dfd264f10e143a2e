#include "fetchcore/resolve/formatchoice.h"

#include <algorithm>
#include <set>
#include <vector>

namespace resolve {

namespace {

// The container families a merge by stream copy keeps together: an audio stream of the video's
// own family goes into its file without a change of container.
std::string Family(const std::string& container)
{
    if (container == "mp4" || container == "m4a" || container == "m4v" || container == "mov")
        return "mp4";
    if (container == "webm" || container == "weba" || container == "mkv") return "webm";
    return container;
}

long long Area(const MediaStream& s)
{
    return static_cast<long long>(s.width) * static_cast<long long>(s.height);
}

// Rank of the way a stream is fetched at otherwise equal quality: one file over HTTP first.
int ProtocolRank(const MediaStream& s)
{
    return s.protocol == StreamProtocol::Http ? 0 : 1;
}

// True when a is the better picture for "best": larger picture, then muxed, then a higher bit
// rate, then the simpler protocol.
bool Better(const MediaStream& a, const MediaStream& b)
{
    if (a.height != b.height) return a.height > b.height;
    if (Area(a) != Area(b)) return Area(a) > Area(b);
    const bool am = a.content == StreamContent::Muxed;
    const bool bm = b.content == StreamContent::Muxed;
    if (am != bm) return am;
    if (a.bitrateKbps != b.bitrateKbps) return a.bitrateKbps > b.bitrateKbps;
    return ProtocolRank(a) < ProtocolRank(b);
}

// True when a is the better picture for "smallest": a known smaller picture, then muxed, then
// a lower bit rate, then the simpler protocol. A picture of unknown size comes last.
bool Smaller(const MediaStream& a, const MediaStream& b)
{
    const bool ak = Area(a) > 0;
    const bool bk = Area(b) > 0;
    if (ak != bk) return ak;
    if (a.height != b.height) return a.height < b.height;
    if (Area(a) != Area(b)) return Area(a) < Area(b);
    const bool am = a.content == StreamContent::Muxed;
    const bool bm = b.content == StreamContent::Muxed;
    if (am != bm) return am;
    if (a.bitrateKbps != b.bitrateKbps) return a.bitrateKbps < b.bitrateKbps;
    return ProtocolRank(a) < ProtocolRank(b);
}

// For "at least W x H": the smallest picture that is large enough, muxed first, then the
// higher bit rate (the same picture in better quality).
bool SmallestLargeEnough(const MediaStream& a, const MediaStream& b)
{
    if (a.height != b.height) return a.height < b.height;
    if (Area(a) != Area(b)) return Area(a) < Area(b);
    const bool am = a.content == StreamContent::Muxed;
    const bool bm = b.content == StreamContent::Muxed;
    if (am != bm) return am;
    if (a.bitrateKbps != b.bitrateKbps) return a.bitrateKbps > b.bitrateKbps;
    return ProtocolRank(a) < ProtocolRank(b);
}

// The audio-only stream to pair with video: its container family first, then the highest
// bit rate; null when there is none.
const MediaStream* BestAudio(const std::vector<const MediaStream*>& audio, const MediaStream& video)
{
    const MediaStream* best = nullptr;
    for (const MediaStream* a : audio) {
        if (best == nullptr) {
            best = a;
            continue;
        }
        const bool af = Family(a->container) == Family(video.container);
        const bool bf = Family(best->container) == Family(video.container);
        if (af != bf) {
            if (af) best = a;
            continue;
        }
        if (a->bitrateKbps > best->bitrateKbps ||
            (a->bitrateKbps == best->bitrateKbps && ProtocolRank(*a) < ProtocolRank(*best))) {
            best = a;
        }
    }
    return best;
}

StreamChoice Single(const MediaStream& s)
{
    StreamChoice choice;
    choice.streams.push_back(s);
    return choice;
}

// The choice for one picked format: a video-only one takes the best audio when there is any.
StreamChoice WithAudio(const MediaStream& picked, const std::vector<const MediaStream*>& audio)
{
    StreamChoice choice = Single(picked);
    if (picked.content == StreamContent::VideoOnly) {
        if (const MediaStream* a = BestAudio(audio, picked)) choice.streams.push_back(*a);
    }
    return choice;
}

std::string NothingUsable(const std::set<std::string>& reasons)
{
    if (reasons.size() == 1 && *reasons.begin() == "DRM-protected")
        return "no usable format: only DRM-protected formats";
    std::string text = "no usable format (";
    bool first = true;
    for (const std::string& r : reasons) {
        if (!first) text += ", ";
        text += r;
        first = false;
    }
    return text + ")";
}

}  // namespace

std::string UnusableReason(const MediaStream& stream)
{
    if (stream.drm) return "DRM-protected";
    if (stream.url.empty()) return "no address";
    if (!IsHttpAddress(stream.url)) return "not an http or https address";
    if (stream.protocol == StreamProtocol::Other) return "unsupported protocol";
    return std::string();
}

FormatRule RuleFor(const std::string& text, int width, int height)
{
    FormatRule rule;
    if (text.empty() || text == "best") {
        rule.kind = FormatRule::Best;
        rule.minWidth = std::max(0, width);
        rule.minHeight = std::max(0, height);
    } else if (text == "smallest") {
        rule.kind = FormatRule::Smallest;
    } else {
        rule.kind = FormatRule::ById;
        rule.id = text;
    }
    return rule;
}

StreamChoice ChooseStreams(const MediaPlan& plan, const FormatRule& rule)
{
    StreamChoice choice;
    if (plan.formats.empty()) {
        choice.reason = "no video found";
        return choice;
    }

    std::vector<const MediaStream*> pictures;  // muxed and video-only
    std::vector<const MediaStream*> audio;
    std::set<std::string> reasons;
    for (const MediaStream& s : plan.formats) {
        const std::string why = UnusableReason(s);
        if (!why.empty()) {
            reasons.insert(why);
            continue;
        }
        (s.content == StreamContent::AudioOnly ? audio : pictures).push_back(&s);
    }

    if (rule.kind == FormatRule::ById) {
        for (const MediaStream& s : plan.formats) {
            if (s.id != rule.id) continue;
            const std::string why = UnusableReason(s);
            if (!why.empty()) {
                choice.reason = "format " + rule.id + " cannot be fetched: " + why;
                return choice;
            }
            return WithAudio(s, audio);
        }
        choice.reason = "no format with id " + rule.id;
        return choice;
    }

    if (pictures.empty() && audio.empty()) {
        choice.reason = NothingUsable(reasons);
        return choice;
    }
    // Sound alone only when the page has no pictures at all.
    if (pictures.empty()) {
        const MediaStream* best = *std::min_element(
            audio.begin(), audio.end(), [&](const MediaStream* a, const MediaStream* b) {
                return rule.kind == FormatRule::Smallest ? Smaller(*a, *b) : Better(*a, *b);
            });
        return Single(*best);
    }
    // A silent picture only when nothing with sound can be had.
    std::vector<const MediaStream*> candidates;
    for (const MediaStream* s : pictures) {
        if (s->content == StreamContent::Muxed || !audio.empty()) candidates.push_back(s);
    }
    if (candidates.empty()) candidates = pictures;

    const MediaStream* picked = nullptr;
    if (rule.kind == FormatRule::Smallest) {
        picked = *std::min_element(
            candidates.begin(), candidates.end(),
            [](const MediaStream* a, const MediaStream* b) { return Smaller(*a, *b); });
    } else if (rule.minWidth > 0 || rule.minHeight > 0) {
        for (const MediaStream* s : candidates) {
            if (s->width < rule.minWidth || s->height < rule.minHeight) continue;
            if (picked == nullptr || SmallestLargeEnough(*s, *picked)) picked = s;
        }
    }
    if (picked == nullptr) {
        picked = *std::min_element(
            candidates.begin(), candidates.end(),
            [](const MediaStream* a, const MediaStream* b) { return Better(*a, *b); });
    }
    return WithAudio(*picked, audio);
}

}  // namespace resolve
