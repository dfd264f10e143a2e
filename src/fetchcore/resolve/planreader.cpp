/*
 * Turns the JSON object printed by the external resolver into a MediaPlan, treating every field as
 * untrusted input. ReadExternalPlan parses without exceptions, steps into the first object entry
 * of a playlist, and passes each element of the first non-empty format array to ReadFormat.
 * ReadFormat fills one MediaStream through the small readers above it (Text, Number, ProtocolOf,
 * ReadHeaders). Header and cookie text must pass IsToken and IsFieldValue before it is kept, and
 * CookieHeaderValue reduces cookie text to bare name=value pairs. The helpers share no state.
 */
#include "fetchcore/resolve/planreader.h"

#include <cctype>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

namespace resolve {

namespace {

using Json = nlohmann::json;

// Gives the string under key, an integer under key written in decimal, or "" when the key is
// absent or holds anything else (a float, a bool, null, an object).
std::string Text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end()) return std::string();
    if (it->is_string()) return it->get<std::string>();
    // Some extractors write ids as numbers.
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return std::string();
}

// Gives a positive finite number no greater than max, else 0, so 0 stands for unknown: a width of
// 200000 against max 100000 reads as 0, and so does a negative or missing one.
double Number(const Json& object, const char* key, double max)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    const double value = it->get<double>();
    return std::isfinite(value) && value > 0 && value <= max ? value : 0;
}

// Lowercases byte by byte through unsigned char, so bytes above 0x7f never reach tolower as
// negative values.
std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    // Only spaces and tabs are trimmed; a text that is all blanks gives "".
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An HTTP header name: a token (RFC 9110).
bool IsToken(const std::string& name)
{
    // An empty name, or one longer than 128 characters, is refused before any character is
    // checked.
    if (name.empty() || name.size() > 128) return false;
    for (unsigned char c : name) {
        if (!(std::isalnum(c) ||
              std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string::npos))
            return false;
    }
    return true;
}

// A header value that stays one line.
bool IsFieldValue(const std::string& value)
{
    if (value.size() > 8192) return false;
    for (unsigned char c : value) {
        // Control bytes other than tab, and DEL, are refused, so a CR or LF can never end the line
        // early; bytes from 0x80 up pass.
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

StreamProtocol ProtocolOf(const std::string& name)
{
    // An absent protocol counts as plain HTTP, and any name not listed here becomes Other.
    const std::string p = Lower(name);
    if (p.empty() || p == "http" || p == "https") return StreamProtocol::Http;
    if (p == "m3u8" || p == "m3u8_native") return StreamProtocol::Hls;
    if (p == "http_dash_segments") return StreamProtocol::Dash;
    return StreamProtocol::Other;
}

bool Known(const std::string& codec)
{
    // "none" marks a track the format lacks, so neither it nor "" names a codec.
    return !codec.empty() && codec != "none";
}

// The format's headers and cookies; a Cookie header becomes the cookie text.
void ReadHeaders(const Json& headers, MediaStream& s)
{
    // A headers value that is not an object adds nothing.
    if (!headers.is_object()) return;
    for (const auto& item : headers.items()) {
        if (!item.value().is_string()) continue;
        const std::string name = item.key();
        const std::string value = item.value().get<std::string>();
        if (!IsToken(name) || !IsFieldValue(value)) continue;
        const std::string lower = Lower(name);
        // Only the first Cookie header is kept, and ReadFormat may still replace it with the
        // format's own cookies field.
        if (lower == "cookie") {
            if (s.cookies.empty()) s.cookies = CookieHeaderValue(value);
            continue;
        }
        // The transport's own lines are the engine's to write.
        if (lower == "host" || lower == "content-length" || lower == "range" ||
            lower == "if-range" || lower == "connection" || lower == "transfer-encoding" ||
            lower == "proxy-authorization")
            continue;
        s.headers.push_back({name, value});
        // At most 32 headers are kept, counting only those that passed the filters above.
        if (s.headers.size() >= 32) break;
    }
}

// Fills s from one format object and returns false only when f is not an object; a format whose
// address is not http or https still returns true, with an empty url.
bool ReadFormat(const Json& f, size_t index, const Json& top, MediaStream& s)
{
    if (!f.is_object()) return false;
    s.id = Text(f, "format_id");
    // A missing id becomes the format's 1-based position, so the third format without a format_id
    // gets "3".
    if (s.id.empty()) s.id = std::to_string(index + 1);
    s.protocol = ProtocolOf(Text(f, "protocol"));
    std::string url = Text(f, "url");
    // A DASH format's own address is one of its segments; the manifest describes them all.
    if (s.protocol == StreamProtocol::Dash && !Text(f, "manifest_url").empty()) {
        url = Text(f, "manifest_url");
        s.rendition = s.id;
    }
    s.url = IsHttpAddress(url) ? url : std::string();
    s.container = Lower(Text(f, "ext"));
    // An extension longer than eight characters is treated as unknown.
    if (s.container.size() > 8) s.container.clear();
    const std::string vcodec = Text(f, "vcodec");
    const std::string acodec = Text(f, "acodec");
    s.videoCodec = Known(vcodec) ? vcodec.substr(0, 64) : std::string();
    s.audioCodec = Known(acodec) ? acodec.substr(0, 64) : std::string();
    // The content kind follows the "none" markers only: vcodec "none" with acodec "mp4a.40.2"
    // gives audio only, while both absent or both "none" fall through to Muxed.
    if (vcodec == "none" && acodec != "none") {
        s.content = StreamContent::AudioOnly;
    } else if (acodec == "none" && vcodec != "none") {
        s.content = StreamContent::VideoOnly;
    } else {
        s.content = StreamContent::Muxed;
    }
    s.width = static_cast<int>(Number(f, "width", 100000));
    s.height = static_cast<int>(Number(f, "height", 100000));
    s.bitrateKbps = Number(f, "tbr", 1e7);
    const double size = Number(f, "filesize", 1e15);
    const double estimate = Number(f, "filesize_approx", 1e15);
    // An exact filesize wins; the approximation is used only when there is none, and is then
    // flagged as estimated.
    if (size > 0) {
        s.size = static_cast<uint64_t>(size);
    } else if (estimate > 0) {
        s.size = static_cast<uint64_t>(estimate);
        s.sizeEstimated = true;
    }
    const auto drm = f.find("has_drm");
    // "maybe" counts as protected: a download of it would end in bytes nobody can play.
    s.drm = drm != f.end() && ((drm->is_boolean() && drm->get<bool>()) || drm->is_string());
    // The format's own http_headers replace the top-level ones entirely instead of merging with
    // them.
    ReadHeaders(f.contains("http_headers") ? f["http_headers"] : top.value("http_headers", Json()),
                s);
    const std::string cookies = Text(f, "cookies");
    // A non-empty cookies field overrides any Cookie header read above.
    if (!cookies.empty() && IsFieldValue(cookies)) s.cookies = CookieHeaderValue(cookies);
    return true;
}

}  // namespace

// Splits on ';', trims each piece and keeps the name=value pairs whose name is a token and not a
// known attribute; "a = 1 ;; Secure; b=2" gives "a=1; b=2", because the empty piece and the bare
// Secure drop out.
std::string CookieHeaderValue(const std::string& text)
{
    static const std::set<std::string> attributes = {"domain",  "path",     "expires",  "max-age",
                                                     "secure",  "httponly", "samesite", "version",
                                                     "comment", "discard",  "port",     "priority"};
    std::string out;
    size_t from = 0;
    // The <= lets a text ending in ';' yield one last empty piece; from then goes past the size
    // and the loop stops.
    while (from <= text.size()) {
        size_t to = text.find(';', from);
        if (to == std::string::npos) to = text.size();
        const std::string pair = Trim(text.substr(from, to - from));
        from = to + 1;
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string name = Trim(pair.substr(0, eq));
        // Attribute names are compared in lowercase, so "Domain" and "PATH" are both dropped.
        if (eq == std::string::npos || name.empty() || attributes.count(Lower(name)) != 0) continue;
        if (!IsToken(name) || !IsFieldValue(pair)) continue;
        if (!out.empty()) out += "; ";
        out += name + "=" + Trim(pair.substr(eq + 1));
    }
    return out;
}

bool ReadExternalPlan(const std::string& text, const std::string& pageUrl, MediaPlan& plan,
                      std::string& reason)
{
    // The plan is reset first, so a false return never carries fields from an earlier call.
    plan = MediaPlan();
    plan.source = PlanSource::External;
    plan.pageUrl = pageUrl;
    // Passing false makes a parse failure return a discarded value instead of throwing.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        reason = "yt-dlp's answer is not JSON";
        return false;
    }
    const Json* video = &doc;
    // A page that is a list even without its playlist: its first video.
    if (Text(doc, "_type") == "playlist") {
        video = nullptr;
        const auto entries = doc.find("entries");
        // Entries that are not objects are skipped; a list with no object entry fails.
        if (entries != doc.end() && entries->is_array()) {
            for (const Json& e : *entries) {
                if (e.is_object()) {
                    video = &e;
                    break;
                }
            }
        }
        if (video == nullptr) {
            reason = "yt-dlp found a list without videos";
            return false;
        }
    }

    plan.title = Text(*video, "title");
    const std::string thumbnail = Text(*video, "thumbnail");
    plan.thumbnailUrl = IsHttpAddress(thumbnail) ? thumbnail : std::string();
    plan.durationSec = Number(*video, "duration", 1e8);

    const Json* formats = nullptr;
    // formats is preferred, and requested_formats is read only when formats is missing, not an
    // array, or empty.
    for (const char* key : {"formats", "requested_formats"}) {
        const auto it = video->find(key);
        if (it != video->end() && it->is_array() && !it->empty()) {
            formats = &*it;
            break;
        }
    }
    std::set<std::string> ids;
    if (formats != nullptr) {
        // Reading stops once 1000 formats are kept; skipped ones do not count toward that limit.
        for (size_t i = 0; i < formats->size() && plan.formats.size() < 1000; ++i) {
            MediaStream s;
            if (!ReadFormat((*formats)[i], i, *video, s)) continue;
            // Ids name formats on the command line: each once.
            if (!ids.insert(s.id).second) continue;
            plan.formats.push_back(s);
        }
    } else if (video->contains("url")) {
        // A single-file answer describes its one format at the top.
        MediaStream s;
        if (ReadFormat(*video, 0, *video, s)) plan.formats.push_back(s);
    }
    // A title alone is enough to succeed, leaving the caller to judge an empty format list.
    if (plan.title.empty() && plan.formats.empty()) {
        reason = "yt-dlp's answer names no video";
        return false;
    }
    return true;
}

}  // namespace resolve
