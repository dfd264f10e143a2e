/*
 * Turns the text of an MPD into a DashManifest. The document is parsed by libxml2 with network
 * access off, its elements are counted against a cap, and then its single Period is walked one
 * adaptation set at a time. Each audio or video Representation goes to ReadRepresentation, which
 * layers SegmentTemplate attributes from period, set and representation and emits segments from a
 * timeline, from a fixed duration, from a SegmentList or as one whole resource. A failure in any
 * one representation clears them all and leaves only the reason. SegmentBase representations come
 * back with just their init range, and ExpandSegmentIndex must be called afterwards with the
 * fetched sidx bytes to add the media ranges.
 */
#include "fetchcore/stream/dashmanifest.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fetchcore/stream/hlsplaylist.h"

namespace stream {

namespace {

// Deleter for the unique_ptr that holds the parsed document, so xmlFreeDoc runs on every early
// return of ReadDashManifest.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// True only for an element node whose name matches exactly; text, comment and other node types
// never match, and any namespace prefix is not compared.
bool Is(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An absent attribute and an empty one both give ""; xmlGetProp returns an allocated copy, which
// is freed here once it has been copied into the string. Use HasAttr where the two cases must
// differ.
std::string Attr(const xmlNode* node, const char* name)
{
    if (node == nullptr) return std::string();
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::string();
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Tells a missing attribute from an empty one, which the override rules below depend on: a lower
// level's attribute replaces the upper one whenever it is present, even when it is empty.
bool HasAttr(const xmlNode* node, const char* name)
{
    return node != nullptr && xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// Returns only the first matching direct child; deeper descendants and later siblings with the
// same name are ignored.
const xmlNode* Child(const xmlNode* node, const char* name)
{
    if (node == nullptr) return nullptr;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (Is(child, name)) return child;
    }
    return nullptr;
}

// xmlNodeGetContent joins the text of all descendants; leading and trailing whitespace is trimmed
// so an indented BaseURL still resolves.
std::string Text(const xmlNode* node)
{
    if (node == nullptr) return std::string();
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) return std::string();
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(0, 1);
    return text;
}

// An xs:duration as DASH writes it ("PT1H2M3.5S", "P1DT2H"); -1 when it is not one.
double IsoDuration(const std::string& text)
{
    // Example: "PT1H2M3.5S" gives 3600 + 120 + 3.5 = 3723.5, and "P1DT2H" gives 86400 + 7200 =
    // 93600. An M before the T is a month counted as 30 days and an M after it is a minute; a year
    // is 365 days.
    if (text.size() < 2 || text[0] != 'P') return -1;
    double total = 0;
    bool time = false;
    const char* at = text.c_str() + 1;
    while (*at) {
        // T only switches the meaning of M that follows it.
        if (*at == 'T') {
            time = true;
            ++at;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // Each number must be followed directly by one unit letter; a negative or infinite value,
        // a missing number or an unknown letter makes the whole text -1.
        if (end == at || !std::isfinite(value) || value < 0) return -1;
        switch (*end) {
            case 'D':
                total += value * 86400;
                break;
            case 'H':
                total += value * 3600;
                break;
            case 'M':
                total += time ? value * 60 : value * 30 * 86400;
                break;
            case 'S':
                total += value;
                break;
            case 'Y':
                total += value * 365 * 86400;
                break;
            default:
                return -1;
        }
        at = end + 1;
    }
    return total;
}

// The BaseURL chain: each level's first BaseURL read against its parent's.
std::string Base(const std::string& parent, const xmlNode* node)
{
    // With no BaseURL child, or an empty one, the parent's base is inherited unchanged; otherwise
    // the text is resolved against the parent, so a relative BaseURL nests under the one above it.
    const xmlNode* base = Child(node, "BaseURL");
    if (base == nullptr) return parent;
    const std::string text = Text(base);
    if (text.empty()) return parent;
    return ResolveUrl(parent, text);
}

// "a-b" of a range attribute; false when it is not one.
bool Range(const std::string& text, int64_t& first, int64_t& last)
{
    // Example: "100-199" gives first 100 and last 199, which is a 100-byte range once the caller
    // computes last - first + 1. A missing dash, trailing characters, a negative start or a last
    // below first all fail.
    char* end = nullptr;
    first = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '-' || first < 0) return false;
    const char* from = end + 1;
    last = std::strtoll(from, &end, 10);
    return end != from && *end == '\0' && last >= first;
}

// The SegmentTemplate attributes in force: a lower level overrides the one above.
struct Template {
    std::string media, initialization;
    uint64_t startNumber = 1;
    uint64_t timescale = 1;
    double duration = 0;  // in timescale units; 0 none
    uint64_t presentationTimeOffset = 0;
    // The SegmentTimeline of the deepest level that has one; a level without a timeline keeps the
    // inherited one.
    const xmlNode* timeline = nullptr;
    // Set once any of the three levels has a SegmentTemplate; the template path is then taken even
    // if no level gave media, and that case is refused.
    bool present = false;
};

// Called for the period, then the adaptation set, then the representation. An absent attribute
// keeps the earlier value or the default (startNumber 1, timescale 1).
void Inherit(Template& t, const xmlNode* node)
{
    const xmlNode* element = Child(node, "SegmentTemplate");
    if (element == nullptr) return;
    t.present = true;
    if (HasAttr(element, "media")) t.media = Attr(element, "media");
    if (HasAttr(element, "initialization")) t.initialization = Attr(element, "initialization");
    // strtoull is called without an end check, so a non-numeric value reads as 0; a zero timescale
    // is refused later in ReadRepresentation.
    if (HasAttr(element, "startNumber"))
        t.startNumber = std::strtoull(Attr(element, "startNumber").c_str(), nullptr, 10);
    if (HasAttr(element, "timescale"))
        t.timescale = std::strtoull(Attr(element, "timescale").c_str(), nullptr, 10);
    if (HasAttr(element, "duration")) t.duration = std::atof(Attr(element, "duration").c_str());
    if (HasAttr(element, "presentationTimeOffset"))
        t.presentationTimeOffset =
            std::strtoull(Attr(element, "presentationTimeOffset").c_str(), nullptr, 10);
    if (const xmlNode* timeline = Child(element, "SegmentTimeline")) t.timeline = timeline;
}

// Replaces the identifiers of a template ($RepresentationID$, $Number$, $Time$, $Bandwidth$,
// with an optional %0Nd width, and $$). False when the template is malformed.
bool Expand(const std::string& pattern, const std::string& id, uint64_t number, uint64_t time,
            uint64_t bandwidth, std::string& out)
{
    // Example: "seg-$RepresentationID$-$Number%05d$.m4s" with id "v1" and number 42 gives
    // "seg-v1-00042.m4s"; "$$" yields a single dollar sign.
    out.clear();
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('$', at);
        if (open == std::string::npos) {
            out.append(pattern, at, std::string::npos);
            break;
        }
        out.append(pattern, at, open - at);
        const size_t close = pattern.find('$', open + 1);
        // An unmatched dollar sign makes the whole pattern malformed.
        if (close == std::string::npos) return false;
        const std::string name = pattern.substr(open + 1, close - open - 1);
        at = close + 1;
        if (name.empty()) {
            out += '$';
            continue;
        }
        if (name == "RepresentationID") {
            out += id;
            continue;
        }
        // Any format follows the % inside the identifier. RepresentationID is matched only by its
        // exact name above, so a RepresentationID with a format reaches this point and fails as an
        // unknown name.
        const size_t percent = name.find('%');
        const std::string base = name.substr(0, percent);
        uint64_t value = 0;
        if (base == "Number") {
            value = number;
        } else if (base == "Time") {
            value = time;
        } else if (base == "Bandwidth") {
            value = bandwidth;
        } else {
            return false;
        }
        int width = 0;
        if (percent != std::string::npos) {
            const std::string format = name.substr(percent + 1);
            // Up to three characters before the d are allowed, with an optional leading zero:
            // "05d" gives 5, "032d" gives 32 and "d" gives 0 (no padding). A width above 32 or
            // below 0 fails.
            if (format.empty() || format.back() != 'd' || format.size() > 4) return false;
            width = std::atoi(format.c_str() + (format[0] == '0' ? 1 : 0));
            if (width < 0 || width > 32) return false;
        }
        std::string digits = std::to_string(value);
        // Padding only lengthens the number; a value with more digits than the width is written in
        // full.
        if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
        out += digits;
    }
    return true;
}

// Only a ContentProtection that is a direct child of the node counts; the result only sets the drm
// mark and never stops the reading.
bool HasProtection(const xmlNode* node)
{
    return Child(node, "ContentProtection") != nullptr;
}

// Reads one representation; an empty why on success.
void ReadRepresentation(const xmlNode* period, const xmlNode* set, const xmlNode* node,
                        const std::string& base, double periodSeconds, DashRepresentation& out,
                        std::string& why)
{
    // Width, height, codecs and mimeType are taken from the representation when it has them,
    // otherwise from its adaptation set.
    Track& track = out.track;
    track.id = Attr(node, "id");
    track.bandwidth = std::atof(Attr(node, "bandwidth").c_str());
    track.width =
        std::atoi((HasAttr(node, "width") ? Attr(node, "width") : Attr(set, "width")).c_str());
    track.height =
        std::atoi((HasAttr(node, "height") ? Attr(node, "height") : Attr(set, "height")).c_str());
    track.codecs = HasAttr(node, "codecs") ? Attr(node, "codecs") : Attr(set, "codecs");
    std::string mime = HasAttr(node, "mimeType") ? Attr(node, "mimeType") : Attr(set, "mimeType");
    const std::string content = Attr(set, "contentType");
    track.audioOnly = content == "audio" || mime.compare(0, 6, "audio/") == 0;
    // Any MIME type that contains webm gives a webm container; every other type, including an
    // empty one, gives mp4.
    track.container = mime.find("webm") != std::string::npos ? "webm" : "mp4";
    out.drm = HasProtection(set) || HasProtection(node);
    // The bandwidth is truncated to an integer for $Bandwidth$ substitution.
    const uint64_t bandwidth = static_cast<uint64_t>(track.bandwidth);

    Template t;
    Inherit(t, period);
    Inherit(t, set);
    Inherit(t, node);

    // Appends one segment. It caps the track at kMaxSegments and treats an empty resolved address
    // as one that is not http or https. A first below 0 means the whole resource, otherwise the
    // inclusive range first..last. It returns false after setting why, and the callers then return
    // at once.
    auto add = [&](const std::string& address, int64_t first, int64_t last, double duration,
                   bool init) {
        if (track.segments.size() >= kMaxSegments) {
            why = "the manifest has more than " + std::to_string(kMaxSegments) + " segments";
            return false;
        }
        if (address.empty()) {
            why = "an address in the manifest is not http or https";
            return false;
        }
        Segment segment;
        segment.url = address;
        segment.duration = duration;
        segment.init = init;
        if (first >= 0) {
            segment.first = first;
            segment.length = last - first + 1;
        }
        track.segments.push_back(segment);
        return true;
    };

    // A SegmentTemplate at any level takes precedence over SegmentList and SegmentBase.
    if (t.present) {
        if (t.timescale == 0) {
            why = "a segment template has a zero timescale";
            return;
        }
        std::string address;
        // The init section is expanded with number and time 0 and added before any media segment,
        // so it leads the track.
        if (!t.initialization.empty()) {
            if (!Expand(t.initialization, track.id, 0, 0, bandwidth, address)) {
                why = "a segment template is malformed";
                return;
            }
            if (!add(ResolveUrl(base, address), -1, -1, 0, true)) return;
        }
        if (t.media.empty()) {
            why = "a segment template names no media";
            return;
        }
        // Both template branches count $Number$ up from startNumber, one step per media segment.
        uint64_t number = t.startNumber;
        if (t.timeline != nullptr) {
            // The timeline clock starts at 0 and only an S element's t attribute sets it; each
            // emitted segment then advances it by d.
            uint64_t time = 0;
            // The period end in timescale units, shifted by presentationTimeOffset so that it
            // compares with timeline times; 0 when the period length is unknown.
            const double end =
                periodSeconds > 0 ? periodSeconds * t.timescale + t.presentationTimeOffset : 0;
            for (const xmlNode* s = t.timeline->children; s; s = s->next) {
                if (!Is(s, "S")) continue;
                if (HasAttr(s, "t")) time = std::strtoull(Attr(s, "t").c_str(), nullptr, 10);
                const uint64_t d = std::strtoull(Attr(s, "d").c_str(), nullptr, 10);
                if (d == 0) {
                    why = "a segment timeline entry has no duration";
                    return;
                }
                // r counts extra repeats: a missing r reads as 0, which is one segment, and r=2
                // gives three.
                long long repeat = std::atoll(Attr(s, "r").c_str());
                if (repeat < 0) {
                    // -1: repeat up to the end of the period.
                    if (end <= time) {
                        why = "a segment timeline repeats without an end";
                        return;
                    }
                    // Example: timescale 1000, a 10 s period and no offset give end 10000; an
                    // entry at t=0 with d=2000 and r=-1 gets repeat ceil(10000/2000) - 1 = 4, so
                    // five segments.
                    repeat = static_cast<long long>(std::ceil((end - time) / d)) - 1;
                }
                // Checked before the loop so that a huge r cannot run unbounded; the add lambda
                // still enforces the cap over all entries together.
                if (repeat > static_cast<long long>(kMaxSegments)) {
                    why =
                        "the manifest has more than " + std::to_string(kMaxSegments) + " segments";
                    return;
                }
                for (long long i = 0; i <= repeat; ++i) {
                    if (!Expand(t.media, track.id, number, time, bandwidth, address)) {
                        why = "a segment template is malformed";
                        return;
                    }
                    // The duration in seconds is d over timescale, for example 2000/1000 = 2 s.
                    if (!add(ResolveUrl(base, address), -1, -1,
                             static_cast<double>(d) / t.timescale, false))
                        return;
                    time += d;
                    ++number;
                }
            }
        } else {
            // Without a timeline the segment count comes from the period length, so both the
            // template duration and a known period length are required.
            if (t.duration <= 0 || periodSeconds <= 0) {
                why = "a segment template without timeline needs a duration";
                return;
            }
            const double seconds = t.duration / t.timescale;
            // Example: a 10 s period with 4 s segments gives ceil(2.5) = 3. The small epsilon
            // keeps an exact fit such as 10 s of 2 s segments at 5 rather than 6 when the division
            // lands just above the integer.
            const double count = std::ceil(periodSeconds / seconds - 1e-9);
            if (count > static_cast<double>(kMaxSegments)) {
                why = "the manifest has more than " + std::to_string(kMaxSegments) + " segments";
                return;
            }
            for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i) {
                // $Time$ of segment i is presentationTimeOffset plus i template durations, in
                // timescale units.
                const uint64_t time =
                    t.presentationTimeOffset + static_cast<uint64_t>(i * t.duration);
                if (!Expand(t.media, track.id, number + i, time, bandwidth, address)) {
                    why = "a segment template is malformed";
                    return;
                }
                // The last segment is clipped to what is left of the period; in the example above
                // the durations are 4, 4 and 2 s.
                const double left = periodSeconds - i * seconds;
                if (!add(ResolveUrl(base, address), -1, -1, std::min(seconds, left), false)) return;
            }
        }
        return;
    }

    // A SegmentList on the representation wins over one on its set; the period is not searched.
    const xmlNode* list = Child(node, "SegmentList");
    if (list == nullptr) list = Child(set, "SegmentList");
    if (list != nullptr) {
        const uint64_t timescale = HasAttr(list, "timescale")
                                       ? std::strtoull(Attr(list, "timescale").c_str(), nullptr, 10)
                                       : 1;
        const double duration = std::atof(Attr(list, "duration").c_str());
        // Every listed segment gets the same duration, duration over timescale in seconds; a zero
        // timescale gives 0 instead of a division.
        const double seconds = timescale > 0 ? duration / timescale : 0;
        if (const xmlNode* init = Child(list, "Initialization")) {
            int64_t first = -1, last = -1;
            // A range attribute must parse when it is present; without one the init is the whole
            // resource at sourceURL, or at the base when sourceURL is empty.
            if (HasAttr(init, "range") && !Range(Attr(init, "range"), first, last)) {
                why = "a byte range of the manifest is wrong";
                return;
            }
            const std::string source = Attr(init, "sourceURL");
            if (!add(source.empty() ? base : ResolveUrl(base, source), first, last, 0, true))
                return;
        }
        for (const xmlNode* s = list->children; s; s = s->next) {
            if (!Is(s, "SegmentURL")) continue;
            int64_t first = -1, last = -1;
            if (HasAttr(s, "mediaRange") && !Range(Attr(s, "mediaRange"), first, last)) {
                why = "a byte range of the manifest is wrong";
                return;
            }
            const std::string media = Attr(s, "media");
            // A SegmentURL with no media attribute addresses the base itself, normally narrowed by
            // its mediaRange.
            if (!add(media.empty() ? base : ResolveUrl(base, media), first, last, seconds, false))
                return;
        }
        return;
    }

    // SegmentBase, or nothing: the representation is the one resource at its BaseURL.
    const xmlNode* segmentBase = Child(node, "SegmentBase");
    if (segmentBase == nullptr) segmentBase = Child(set, "SegmentBase");
    // With an indexRange, the index bounds are stored on out and the track gets only an init
    // segment covering bytes 0 through the end of the index; the media ranges come later from
    // ExpandSegmentIndex. The result of add needs no check because the function returns either
    // way.
    if (segmentBase != nullptr && HasAttr(segmentBase, "indexRange")) {
        if (!Range(Attr(segmentBase, "indexRange"), out.indexFirst, out.indexLast)) {
            why = "a byte range of the manifest is wrong";
            return;
        }
        add(base, 0, out.indexLast, 0, true);
        return;
    }
    // With neither an index nor any segment description, the full resource is one segment spanning
    // the whole period.
    add(base, -1, -1, periodSeconds, false);
}

}  // namespace

DashManifest ReadDashManifest(const std::string& text, const std::string& url)
{
    DashManifest manifest;
    // xmlReadMemory takes the size as an int, so larger texts are refused before the cast.
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        manifest.error = "the manifest is too large";
        return manifest;
    }
    // No network, no entity substitution, no DTD loading; libxml2's default depth limit holds
    // (XML_PARSE_HUGE is not given).
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), url.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        manifest.error = "the manifest is not well-formed XML";
        return manifest;
    }
    // intSubset is set when the document carries a DOCTYPE, and such documents are refused before
    // any of their content is read.
    if (doc->intSubset != nullptr) {
        manifest.error = "the manifest has a document type declaration";
        return manifest;
    }
    // The root must be an element named MPD; its namespace is not checked.
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !Is(root, "MPD")) {
        manifest.error = "not a DASH manifest";
        return manifest;
    }
    // Counting before reading keeps every later walk bounded.
    size_t elements = 0;
    // An iterative pre-order walk over every node that counts only elements. At a leaf it climbs
    // to the nearest ancestor with a next sibling and stops on reaching the root, so it needs no
    // recursion.
    for (const xmlNode* node = root; node;) {
        if (node->type == XML_ELEMENT_NODE && ++elements > kMaxManifestElements) {
            manifest.error =
                "the manifest has more than " + std::to_string(kMaxManifestElements) + " elements";
            return manifest;
        }
        if (node->children) {
            node = node->children;
            continue;
        }
        while (node && node != root && !node->next) node = node->parent;
        if (!node || node == root) break;
        node = node->next;
    }

    // Only type="dynamic" is refused; a missing type counts as static.
    if (Attr(root, "type") == "dynamic") {
        manifest.error = "the stream is live (its manifest is dynamic)";
        return manifest;
    }
    // A missing or unreadable mediaPresentationDuration becomes 0, meaning unknown.
    manifest.duration = IsoDuration(Attr(root, "mediaPresentationDuration"));
    if (manifest.duration < 0) manifest.duration = 0;
    const std::string mpdBase = Base(url, root);

    const xmlNode* period = nullptr;
    int periods = 0;
    // Every Period is counted but only the first is kept, so a manifest with more than one is
    // refused after the loop instead of being partly read.
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (!Is(node, "Period")) continue;
        if (++periods == 1) period = node;
    }
    if (period == nullptr) {
        manifest.error = "the manifest has no period";
        return manifest;
    }
    if (periods > 1) {
        manifest.error = "the manifest has several periods, which is not supported";
        return manifest;
    }
    // Example: a Period with no duration, a start of "PT10S" and a 60 s presentation gives a 50 s
    // period. With neither value the period length stays 0, and only the segment paths that need
    // it fail.
    double periodSeconds = IsoDuration(Attr(period, "duration"));
    if (periodSeconds <= 0) {
        const double start = std::max(0.0, IsoDuration(Attr(period, "start")));
        periodSeconds = manifest.duration > start ? manifest.duration - start : 0;
    }
    // When the MPD gives no total, the period length is used for it.
    if (manifest.duration <= 0) manifest.duration = periodSeconds;
    const std::string periodBase = Base(mpdBase, period);

    // BaseURLs chain MPD, Period, AdaptationSet and Representation, each resolved against the one
    // above.
    for (const xmlNode* set = period->children; set; set = set->next) {
        if (!Is(set, "AdaptationSet")) continue;
        const std::string setBase = Base(periodBase, set);
        const std::string content = Attr(set, "contentType");
        const std::string mime = Attr(set, "mimeType");
        for (const xmlNode* node = set->children; node; node = node->next) {
            if (!Is(node, "Representation")) continue;
            const std::string repMime = HasAttr(node, "mimeType") ? Attr(node, "mimeType") : mime;
            // The set's contentType, or else the MIME type (the representation's own, falling back
            // to the set's), decides the kind.
            const bool video = content == "video" || repMime.compare(0, 6, "video/") == 0;
            const bool audio = content == "audio" || repMime.compare(0, 6, "audio/") == 0;
            if (!video && !audio) continue;  // subtitles, pictures
            DashRepresentation representation;
            std::string why;
            const std::string base = Base(setBase, node);
            // An empty base means the chain did not resolve to an http or https address, and the
            // whole manifest is refused.
            if (base.empty()) {
                manifest.error = "an address in the manifest is not http or https";
                manifest.representations.clear();
                return manifest;
            }
            ReadRepresentation(period, set, node, base, periodSeconds, representation, why);
            // A failure in any representation discards those already read, so a manifest is used
            // completely or not at all.
            if (!why.empty()) {
                manifest.error = why;
                manifest.representations.clear();
                return manifest;
            }
            manifest.representations.push_back(std::move(representation));
        }
    }
    // Also reached when every adaptation set held only other kinds of content.
    if (manifest.representations.empty()) manifest.error = "the manifest names no video or audio";
    return manifest;
}

bool ExpandSegmentIndex(DashRepresentation& representation, const std::string& box,
                        std::string& why)
{
    // Big-endian readers, since ISO BMFF boxes store integers that way; each read is preceded by a
    // bounds check against size.
    auto u32 = [&box](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(box[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(box[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(box[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(box[at + 3]));
    };
    auto u64 = [&u32](size_t at) { return (static_cast<uint64_t>(u32(at)) << 32) | u32(at + 4); };
    // Set at the start so that every early false below carries this reason unless a more specific
    // one replaces it.
    why = "the segment index is not readable";
    // The bytes must at least hold the size field, the sidx type and the version-and-flags word.
    if (box.size() < 12 || box.compare(4, 4, "sidx") != 0) return false;
    const uint64_t size = u32(0);
    // size is the box's own length field; it must fit within the bytes handed in, and every later
    // read is checked against it rather than against box.size().
    if (size < 12 || size > box.size()) return false;
    const int version = static_cast<uint8_t>(box[8]);
    // Skips the version-and-flags word and the 4-byte reference_ID to reach the timescale.
    size_t at = 12 + 4;  // reference_ID
    if (at + 4 > size) return false;
    const uint32_t timescale = u32(at);
    at += 4;
    uint64_t firstOffset = 0;
    // Version 0 stores the earliest presentation time and the first offset as 32-bit fields, and
    // any other version stores them as 64-bit fields; only the first offset is kept.
    if (version == 0) {
        if (at + 8 > size) return false;
        firstOffset = u32(at + 4);
        at += 8;
    } else {
        if (at + 16 > size) return false;
        firstOffset = u64(at + 8);
        at += 16;
    }
    if (at + 4 > size) return false;
    // The low 16 bits are reference_count; the reserved field above them is masked off.
    const uint32_t count = u32(at) & 0xffff;
    at += 4;
    // Each reference entry takes 12 bytes, so all count entries must fit inside the box; zero
    // entries or more than kMaxSegments also fail.
    if (at + static_cast<uint64_t>(count) * 12 > size || count == 0 || count > kMaxSegments) {
        return false;
    }
    Track& track = representation.track;
    // The track must already hold the init segment that ReadDashManifest added; its address is
    // reused for every media range.
    if (track.segments.empty()) return false;
    const std::string address = track.segments.front().url;
    // The index's own box is part of the init section: bytes 0..indexLast stay as they are.
    uint64_t offset = static_cast<uint64_t>(representation.indexLast) + 1 + firstOffset;
    // Only an index followed directly by its media is accepted, so offset is then exactly
    // indexLast + 1.
    if (firstOffset != 0) {
        why = "the segment index leaves a gap before the media";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i, at += 12) {
        const uint32_t reference = u32(at);
        // The top bit is reference_type; when it is set, the entry points to another sidx instead
        // of to media.
        if (reference & 0x80000000u) {
            why = "a segment index that points to other indexes is not supported";
            return false;
        }
        const uint32_t length = reference & 0x7fffffffu;
        if (length == 0) return false;
        Segment segment;
        segment.url = address;
        segment.first = static_cast<int64_t>(offset);
        segment.length = length;
        // The subsegment duration in seconds from the box's timescale, for example 90000 over
        // 90000 is 1 s; 0 when the timescale is 0.
        segment.duration = timescale > 0 ? static_cast<double>(u32(at + 4)) / timescale : 0;
        track.segments.push_back(segment);
        offset += length;
    }
    // Resetting the range to -1 leaves the representation with no index still to fetch.
    representation.indexFirst = -1;
    representation.indexLast = -1;
    why.clear();
    return true;
}

}  // namespace stream
