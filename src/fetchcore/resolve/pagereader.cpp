/*
 * Turns a fetched HTML page, or an answer that is itself media, into a media plan, without
 * fetching anything itself. ReadPage walks the tags once with TagScanner. It collects Open Graph
 * and Twitter meta properties, <video>/<source> addresses, <title>, the first <base> and JSON-LD
 * script bodies. Afterwards it hands the candidates to PageFindings in a fixed order: Open Graph
 * videos, <video> sources, JSON-LD VideoObjects, then the Twitter stream. PageFindings resolves
 * each candidate against the base, drops duplicates and non-streams, and numbers the formats.
 * StreamKind and ContainerFor classify an address by its declared media type first and its file
 * extension second, and addresses are resolved through libcurl's URL API.
 */
#include "fetchcore/resolve/pagereader.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <curl/curl.h>

#include <nlohmann/json.hpp>

namespace resolve {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n\f");
    return text.substr(first, last - first + 1);
}

// The media type of a Content-Type value: lower case, without parameters.
std::string MediaType(const std::string& contentType)
{
    // For "Video/MP4; codecs=avc1" the part before ';' is trimmed and lowered to "video/mp4".
    // Without a ';', find gives npos and the whole value is used.
    return Lower(Trim(contentType.substr(0, contentType.find(';'))));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal here rather than being read past its end.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

void AppendUtf8(std::string& out, unsigned long cp)
{
    // NUL, values beyond U+10FFFF and UTF-16 surrogate halves become U+FFFD, so the output is
    // well-formed UTF-8 without zero bytes.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // One to four bytes by range. For example, 0xE9 becomes 0xC3 0xA9: 0xC0|(0xE9>>6) and
    // 0x80|(0xE9&0x3F).
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// HTML character references: the named ones pages use in addresses and titles, and numeric
// ones. Anything else stays as written.
std::string DecodeEntities(const std::string& text)
{
    // Looked up after lowering, so "&AMP;" decodes like "&amp;".
    static const std::map<std::string, const char*> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i + 1);
        // A ';' more than 12 characters after the '&' is not taken as the reference's end, so a
        // stray '&' cannot swallow distant text.
        if (semi == std::string::npos || semi - i > 12) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, semi - i - 1);
        // A lone "&#;" has a one-character name and falls to the named lookup, where it fails and
        // stays literal.
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
            // At most 8 digits keep strtoul within an unsigned long. "&#x41;" gives 'A' and
            // "&#233;" gives U+00E9, while "&#x;" and "&#12a;" stay literal.
            if (!digits.empty() && digits.size() <= 8 &&
                digits.find_first_not_of(allowed) == std::string::npos) {
                AppendUtf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
                // Jumping to the ';' lets the loop's ++i continue just past the reference.
                i = semi;
                continue;
            }
        } else {
            const auto it = named.find(Lower(name));
            if (it != named.end()) {
                out += it->second;
                i = semi;
                continue;
            }
        }
        // Only the '&' is copied here; the rest of an unknown reference such as "&copy;" follows
        // in later iterations, unchanged.
        out += text[i];
    }
    return out;
}

// One start tag of the page: its lower-case name, its attributes (names in lower case, values
// with character references decoded) and, for <title> and <script>, the text up to its end tag.
struct Tag {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;
    // True for an end tag such as </video>; ReadPage uses closing tags only to leave a <video>.
    bool closing = false;

    std::string Attr(const char* key) const
    {
        // A missing attribute and an empty one both give "", so callers cannot tell them apart.
        const auto it = attrs.find(key);
        return it == attrs.end() ? std::string() : it->second;
    }
};

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

// Walks the tags of an HTML text in order. Comments, doctype and processing instructions are
// skipped; the bodies of <script>, <style> and <title> are raw text.
class TagScanner {
public:
    // Keeps only a reference to html, so the text must outlive the scanner.
    explicit TagScanner(const std::string& html) : m_html(html) {}

    bool Next(Tag& tag)
    {
        while (m_pos < m_html.size()) {
            const size_t open = m_html.find('<', m_pos);
            // A '<' as the last character cannot start a tag, so scanning ends there.
            if (open == std::string::npos || open + 1 >= m_html.size()) break;
            // If the name turns out empty, the next loop resumes right after this '<'.
            m_pos = open + 1;
            // An unterminated comment hides the rest of the text.
            if (m_html.compare(open, 4, "<!--") == 0) {
                const size_t end = m_html.find("-->", open + 4);
                m_pos = end == std::string::npos ? m_html.size() : end + 3;
                continue;
            }
            const char first = m_html[m_pos];
            // "<!DOCTYPE html>" and "<?xml ...?>" are skipped to their next '>'.
            if (first == '!' || first == '?') {
                const size_t end = m_html.find('>', m_pos);
                m_pos = end == std::string::npos ? m_html.size() : end + 1;
                continue;
            }
            tag = Tag();
            if (first == '/') {
                tag.closing = true;
                ++m_pos;
            }
            const size_t nameStart = m_pos;
            while (m_pos < m_html.size() && IsNameChar(m_html[m_pos])) ++m_pos;
            if (m_pos == nameStart) continue;  // a lone "<" in text
            tag.name = Lower(m_html.substr(nameStart, m_pos - nameStart));
            // A tag cut off by the end of the text is no tag.
            if (!ReadAttributes(tag)) break;
            // The body is taken verbatim up to the end tag, so a '<' inside a script is not read
            // as a tag.
            if (!tag.closing &&
                (tag.name == "script" || tag.name == "style" || tag.name == "title")) {
                const std::string end = "</" + tag.name;
                size_t close = m_pos;
                // The end tag in any letter case.
                while (close < m_html.size()) {
                    close = m_html.find("</", close);
                    if (close == std::string::npos) break;
                    // Only as many characters as the end marker has are lowered and compared, so
                    // "</SCRIPT" matches "</script".
                    if (Lower(m_html.substr(close, end.size())) == end) break;
                    // Move past this "</" so the search cannot find it again.
                    close += 2;
                }
                // Without an end tag, the body runs to the end of the text.
                if (close == std::string::npos) close = m_html.size();
                tag.text = m_html.substr(m_pos, close - m_pos);
                // Stops on the "</", so the following call returns the end tag itself.
                m_pos = close;
            }
            return true;
        }
        // At the end of the text, every later call returns false at once.
        m_pos = m_html.size();
        return false;
    }

private:
    // False when the text ends inside the tag.
    bool ReadAttributes(Tag& tag)
    {
        for (;;) {
            // Skipping '/' lets "<img src=a />" and "<br/>" end cleanly at their '>'.
            while (
                m_pos < m_html.size() &&
                (std::isspace(static_cast<unsigned char>(m_html[m_pos])) || m_html[m_pos] == '/')) {
                ++m_pos;
            }
            if (m_pos >= m_html.size()) return false;
            if (m_html[m_pos] == '>') {
                ++m_pos;
                return true;
            }
            const size_t nameStart = m_pos;
            while (m_pos < m_html.size() && m_html[m_pos] != '=' && m_html[m_pos] != '>' &&
                   m_html[m_pos] != '/' && !std::isspace(static_cast<unsigned char>(m_html[m_pos])))
                ++m_pos;
            // A character that cannot start a name, such as a lone '=', is stepped over.
            if (m_pos == nameStart) {
                ++m_pos;  // a stray character: never loop on it
                continue;
            }
            const std::string name = Lower(m_html.substr(nameStart, m_pos - nameStart));
            while (m_pos < m_html.size() && std::isspace(static_cast<unsigned char>(m_html[m_pos])))
                ++m_pos;
            std::string value;
            // An attribute without '=', such as "controls", is stored with an empty value.
            if (m_pos < m_html.size() && m_html[m_pos] == '=') {
                ++m_pos;
                while (m_pos < m_html.size() &&
                       std::isspace(static_cast<unsigned char>(m_html[m_pos])))
                    ++m_pos;
                if (m_pos < m_html.size() && (m_html[m_pos] == '"' || m_html[m_pos] == '\'')) {
                    const char quote = m_html[m_pos++];
                    const size_t end = m_html.find(quote, m_pos);
                    // An unterminated quote drops the tag, and Next stops scanning.
                    if (end == std::string::npos) return false;
                    value = m_html.substr(m_pos, end - m_pos);
                    m_pos = end + 1;
                } else {
                    // An unquoted value runs to whitespace or '>', so src=/a/b.mp4 keeps its
                    // slashes.
                    const size_t start = m_pos;
                    while (m_pos < m_html.size() && m_html[m_pos] != '>' &&
                           !std::isspace(static_cast<unsigned char>(m_html[m_pos])))
                        ++m_pos;
                    value = m_html.substr(start, m_pos - start);
                }
            }
            // The first of two attributes of one name counts, as in a browser.
            tag.attrs.emplace(name, DecodeEntities(value));
        }
    }

    const std::string& m_html;
    size_t m_pos = 0;
};

std::string FileName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    const size_t pathStart = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos) return std::string();
    path = path.substr(pathStart);
    // The remaining path starts with '/', so rfind always finds one.
    return path.substr(path.rfind('/') + 1);
}

std::string Extension(const std::string& url)
{
    const std::string name = FileName(url);
    const size_t dot = name.rfind('.');
    // Extensions of one to five characters only: "b.mp4" gives "mp4", while "x.abcdef" and a
    // trailing dot give "".
    if (dot == std::string::npos || dot + 1 >= name.size() || name.size() - dot > 6)
        return std::string();
    return Lower(name.substr(dot + 1));
}

// true, with its protocol, when a media type names an HLS playlist or a DASH manifest.
bool ManifestProtocol(const std::string& media, StreamProtocol& protocol)
{
    // On false, protocol is left as the caller set it.
    if (media == "application/vnd.apple.mpegurl" || media == "application/x-mpegurl" ||
        media == "audio/mpegurl" || media == "audio/x-mpegurl") {
        protocol = StreamProtocol::Hls;
        return true;
    }
    if (media == "application/dash+xml") {
        protocol = StreamProtocol::Dash;
        return true;
    }
    return false;
}

// The stream an address is, by its declared type when there is one, else by its extension;
// false when it is not a stream (a player page, a picture, a flash object).
bool StreamKind(const std::string& type, const std::string& url, StreamProtocol& protocol,
                StreamContent& content)
{
    const std::string media = MediaType(type);
    // Defaults are set first, so every true return carries a protocol and a content.
    content = StreamContent::Muxed;
    protocol = StreamProtocol::Http;
    if (ManifestProtocol(media, protocol)) return true;
    if (StartsWith(media, "video/")) return true;
    if (StartsWith(media, "audio/")) {
        content = StreamContent::AudioOnly;
        return true;
    }
    // A declared type that is not a manifest, video or audio (e.g. "text/html") refuses the
    // address. The extension is read only when no type is declared.
    if (!media.empty()) return false;
    static const std::set<std::string> videos = {"mp4", "m4v", "webm", "mov", "mkv",
                                                 "ogv", "flv", "3gp",  "ts"};
    static const std::set<std::string> sounds = {"mp3",  "m4a", "ogg", "oga",
                                                 "opus", "aac", "wav", "flac"};
    const std::string ext = Extension(url);
    if (ext == "m3u8") {
        protocol = StreamProtocol::Hls;
        return true;
    }
    if (ext == "mpd") {
        protocol = StreamProtocol::Dash;
        return true;
    }
    // With no type, "clip.MP4" lowers to "mp4" and becomes a muxed Http stream.
    if (videos.count(ext) != 0) return true;
    if (sounds.count(ext) != 0) {
        content = StreamContent::AudioOnly;
        return true;
    }
    return false;
}

std::string ContainerFor(const std::string& type, const std::string& url, StreamProtocol protocol)
{
    // Manifest formats get a fixed container, whatever their type or extension says.
    if (protocol == StreamProtocol::Hls) return "ts";
    if (protocol == StreamProtocol::Dash) return "mp4";
    const std::string media = MediaType(type);
    static const std::map<std::string, std::string> byType = {
        {"video/mp4", "mp4"},   {"video/webm", "webm"}, {"video/quicktime", "mov"},
        {"video/x-flv", "flv"}, {"video/ogg", "ogv"},   {"video/3gpp", "3gp"},
        {"audio/mpeg", "mp3"},  {"audio/mp4", "m4a"},   {"audio/ogg", "ogg"},
        {"audio/webm", "webm"}, {"video/mp2t", "ts"},   {"video/x-matroska", "mkv"}};
    const auto it = byType.find(media);
    if (it != byType.end()) return it->second;
    // For example, "video/x-unknown" on "a.mkv" gives "mkv"; without a known type or extension the
    // container is "".
    return Extension(url);
}

// Collects the page's findings: formats in order, each address once.
class PageFindings {
public:
    // Appends straight into plan.formats through a reference, so the plan must outlive this
    // object.
    explicit PageFindings(MediaPlan& plan) : m_plan(plan) {}

    void AddStream(const std::string& address, const std::string& type, int width = 0,
                   int height = 0)
    {
        // Addresses resolve against the base current at the call. ReadPage adds streams only after
        // the whole scan, so a <base> anywhere in the page applies to all of them.
        const std::string url = ResolveAddress(m_base, Trim(address));
        if (url.empty() || m_seen.count(url) != 0) return;
        MediaStream s;
        if (!StreamKind(type, url, s.protocol, s.content)) return;
        // An address is marked seen only once accepted, so one refused under one type can still be
        // added later under another.
        m_seen.insert(url);
        // Ids are "1", "2", ... in the order of adding, unique because formats grow only here.
        s.id = std::to_string(m_plan.formats.size() + 1);
        s.url = url;
        s.container = ContainerFor(type, url, s.protocol);
        // Sizes outside 1 to 99999 count as unknown.
        s.width = width > 0 && width < 100000 ? width : 0;
        s.height = height > 0 && height < 100000 ? height : 0;
        m_plan.formats.push_back(s);
    }

    // The first http(s) picture address given wins.
    void OfferThumbnail(const std::string& address)
    {
        // A failed resolution leaves the thumbnail empty, so the next offer gets its turn.
        if (!m_plan.thumbnailUrl.empty()) return;
        m_plan.thumbnailUrl = ResolveAddress(m_base, Trim(address));
    }

    void SetBase(const std::string& base) { m_base = base; }
    const std::string& Base() const { return m_base; }

private:
    MediaPlan& m_plan;
    std::string m_base;
    std::set<std::string> m_seen;
};

// Only one to six plain digits are read, so atoi cannot overflow; "720px", "-1" or "1 080" give 0
// (unknown).
int Number(const std::string& text)
{
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(t.c_str());
}

std::string JsonText(const nlohmann::json& value)
{
    // A JSON number such as "width": 720 is not a string and gives "", so a numeric size counts as
    // unknown.
    if (value.is_string()) return value.get<std::string>();
    // thumbnailUrl may be a list of addresses, or an ImageObject with its url.
    if (value.is_array() && !value.empty()) return JsonText(value.front());
    if (value.is_object() && value.contains("url")) return JsonText(value["url"]);
    return std::string();
}

bool IsVideoObject(const nlohmann::json& node)
{
    const auto type = node.find("@type");
    if (type == node.end()) return false;
    // The match is case-sensitive and exact, for a single type or a list of types.
    if (type->is_string()) return type->get<std::string>() == "VideoObject";
    if (type->is_array()) {
        for (const auto& t : *type) {
            if (t.is_string() && t.get<std::string>() == "VideoObject") return true;
        }
    }
    return false;
}

// JSON-LD: every VideoObject in the document, also inside lists and @graph, to a bounded depth.
void FindVideoObjects(const nlohmann::json& node, int depth,
                      std::vector<const nlohmann::json*>& found)
{
    // Below depth 8, or once the list has grown past 16 entries, nothing more is visited.
    if (depth > 8 || found.size() > 16) return;
    if (node.is_array()) {
        for (const auto& item : node) FindVideoObjects(item, depth + 1, found);
        return;
    }
    if (!node.is_object()) return;
    // A VideoObject's own members are still searched, so nested ones are found too.
    if (IsVideoObject(node)) found.push_back(&node);
    for (const auto& item : node.items()) {
        // The stored pointers point into the parsed document and are valid only while it lives.
        if (item.value().is_structured()) FindVideoObjects(item.value(), depth + 1, found);
    }
}

// One Open Graph video, gathered from consecutive og:video meta tags.
struct OgVideo {
    std::string url;
    std::string secureUrl;
    std::string type;
    int width = 0;
    int height = 0;
};

}  // namespace

// An ISO 8601 duration of days, hours, minutes and seconds: "PT1H2M3.5S" gives 3600 + 120 + 3.5 =
// 3723.5. Years, weeks, months or minutes before 'T', and any malformed text, give 0.
double IsoDurationSeconds(const std::string& text)
{
    const std::string t = Trim(text);
    // "P1D" is the shortest form accepted here.
    if (t.size() < 3 || (t[0] != 'P' && t[0] != 'p')) return 0;
    double total = 0;
    bool time = false;
    bool any = false;
    size_t i = 1;
    while (i < t.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        if (c == 'T') {
            time = true;
            ++i;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(t.c_str() + i, &end);
        const size_t used = static_cast<size_t>(end - (t.c_str() + i));
        // This refuses a missing number, a number with no unit after it, and a negative value.
        if (used == 0 || i + used >= t.size() || value < 0) return 0;
        i += used;
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i++])));
        if (unit == 'D' && !time) {
            total += value * 86400;
        } else if (unit == 'H' && time) {
            total += value * 3600;
        } else if (unit == 'M' && time) {
            total += value * 60;
        } else if (unit == 'S' && time) {
            total += value;
        } else {
            return 0;
        }
        any = true;
    }
    // Text with no part at all, or a total of 1e9 seconds or more, gives 0.
    return any && total < 1e9 ? total : 0;
}

std::string ResolveAddress(const std::string& base, const std::string& ref)
{
    if (ref.empty()) return std::string();
    struct UrlFree {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    // The handle is freed by the unique_ptr on every return path.
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) return std::string();
    // A base that is not an address leaves only absolute references.
    if (!base.empty()) curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0);
    // Spaces and other characters a page may write literally are encoded, not refused.
    if (curl_url_set(url.get(), CURLUPART_URL, ref.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return std::string();
    char* text = nullptr;
    // The string comes from libcurl and must be released with curl_free, so it is copied first.
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr)
        return std::string();
    std::string result(text);
    curl_free(text);
    // The fragment is the page's own business and never sent.
    const size_t hash = result.find('#');
    if (hash != std::string::npos) result.erase(hash);
    // Any other scheme, such as an ftp address, gives "".
    return IsHttpAddress(result) ? result : std::string();
}

// Decides whether a fetched answer is media itself rather than a page. It checks a declared
// manifest type, then sniffs the body for an HLS or MPD start, then checks a video/ or audio/
// type. Sniffing comes before the type check, so a playlist served as "text/plain" still counts.
bool IsMediaAnswer(const std::string& contentType, const std::string& firstBytes,
                   StreamProtocol& protocol, StreamContent& content)
{
    content = StreamContent::Muxed;
    const std::string media = MediaType(contentType);
    if (ManifestProtocol(media, protocol)) return true;
    // The first bytes, past a byte order mark and white space.
    size_t start = StartsWith(firstBytes, "\xEF\xBB\xBF") ? 3 : 0;
    while (start < firstBytes.size() && std::isspace(static_cast<unsigned char>(firstBytes[start])))
        ++start;
    // Only the first 1024 bytes are examined, so an "<MPD" further into an XML answer is not seen.
    const std::string head = firstBytes.substr(start, 1024);
    if (StartsWith(head, "#EXTM3U")) {
        protocol = StreamProtocol::Hls;
        return true;
    }
    if (StartsWith(head, "<MPD") ||
        (StartsWith(head, "<?xml") && head.find("<MPD") != std::string::npos)) {
        protocol = StreamProtocol::Dash;
        return true;
    }
    // Set before the last checks, so every return past this point leaves protocol at Http.
    protocol = StreamProtocol::Http;
    if (StartsWith(media, "video/")) return true;
    if (StartsWith(media, "audio/")) {
        content = StreamContent::AudioOnly;
        return true;
    }
    return false;
}

// A plan with one format, id "1", for an address that answered with media directly; its title
// comes from the file name.
MediaPlan DirectPlan(const std::string& url, const std::string& contentType,
                     StreamProtocol protocol, StreamContent content)
{
    MediaPlan plan;
    plan.source = PlanSource::Page;
    plan.pageUrl = url;
    // A non-http(s) address gives a plan without formats.
    if (!IsHttpAddress(url)) return plan;
    std::string name = FileName(url);
    const size_t dot = name.rfind('.');
    // For "My%20Clip.mp4" the title becomes "My Clip"; a name that starts with its only dot keeps
    // it.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    // The file name as it was before percent-encoding, for the title only.
    if (char* decoded =
            curl_easy_unescape(nullptr, name.c_str(), static_cast<int>(name.size()), nullptr)) {
        name = decoded;
        curl_free(decoded);
    }
    plan.title = name;
    MediaStream s;
    s.id = "1";
    s.url = url;
    s.protocol = protocol;
    s.content = content;
    s.container = ContainerFor(contentType, url, protocol);
    plan.formats.push_back(s);
    return plan;
}

MediaPlan ReadPage(const std::string& pageUrl, const std::string& html)
{
    MediaPlan plan;
    plan.source = PlanSource::Page;
    plan.pageUrl = pageUrl;
    PageFindings findings(plan);
    // The base starts as the page address; a valid <base href> replaces it.
    findings.SetBase(pageUrl);

    std::string ogTitle;
    std::string htmlTitle;
    std::string ogImage;
    std::string poster;
    std::string twitterStream;
    std::string twitterType;
    std::vector<OgVideo> ogVideos;
    std::vector<std::string> jsonLd;
    bool haveBase = false;
    // <source> elements belong to the <video> they sit in.
    bool inVideo = false;

    struct Pending {
        std::string url;
        std::string type;
        int width;
        int height;
    };
    std::vector<Pending> videoStreams;

    TagScanner scanner(html);
    Tag tag;
    while (scanner.Next(tag)) {
        if (tag.closing) {
            if (tag.name == "video") inVideo = false;
            continue;
        }
        if (tag.name == "base" && !haveBase) {
            // Only the first <base href> counts, and only an http(s) one.
            const std::string base = ResolveAddress(pageUrl, Trim(tag.Attr("href")));
            if (!base.empty()) {
                findings.SetBase(base);
                haveBase = true;
            }
        } else if (tag.name == "title" && htmlTitle.empty()) {
            htmlTitle = Trim(DecodeEntities(tag.text));
        } else if (tag.name == "meta") {
            const std::string key = Lower(
                Trim(tag.attrs.count("property") != 0 ? tag.Attr("property") : tag.Attr("name")));
            const std::string content = tag.Attr("content");
            if (key == "og:title" && ogTitle.empty()) {
                ogTitle = Trim(content);
            } else if ((key == "og:image" || key == "og:image:url") && ogImage.empty()) {
                ogImage = content;
            } else if (key == "og:video" || key == "og:video:url") {
                // Each og:video starts a new video; the structured properties that follow
                // describe it.
                if (!(key == "og:video:url" && !ogVideos.empty() && ogVideos.back().url.empty())) {
                    ogVideos.emplace_back();
                }
                ogVideos.back().url = content;
            } else if (key == "og:video:secure_url") {
                // A second secure_url opens a new entry rather than overwriting the first.
                if (ogVideos.empty() || !ogVideos.back().secureUrl.empty()) ogVideos.emplace_back();
                ogVideos.back().secureUrl = content;
            } else if (key == "og:video:type") {
                // A type with no entry opens one, while width and height with no entry are
                // dropped.
                if (ogVideos.empty()) ogVideos.emplace_back();
                ogVideos.back().type = content;
            } else if (key == "og:video:width" && !ogVideos.empty()) {
                ogVideos.back().width = Number(content);
            } else if (key == "og:video:height" && !ogVideos.empty()) {
                ogVideos.back().height = Number(content);
            } else if (key == "twitter:player:stream" && twitterStream.empty()) {
                twitterStream = content;
            } else if (key == "twitter:player:stream:content_type") {
                // For the stream the first value wins, but for its type the last one does.
                twitterType = content;
            }
        } else if (tag.name == "video") {
            inVideo = true;
            // The first poster is kept as the last-resort thumbnail.
            if (poster.empty()) poster = tag.Attr("poster");
            const int width = Number(tag.Attr("width"));
            const int height = Number(tag.Attr("height"));
            // Only the <video>'s own src gets its width and height; its <source> children get 0.
            if (!tag.Attr("src").empty())
                videoStreams.push_back({tag.Attr("src"), tag.Attr("type"), width, height});
        } else if (tag.name == "source" && inVideo) {
            // A <source> outside any <video>, e.g. in <audio> or <picture>, is ignored.
            videoStreams.push_back({tag.Attr("src"), tag.Attr("type"), 0, 0});
        } else if (tag.name == "script" && MediaType(tag.Attr("type")) == "application/ld+json") {
            jsonLd.push_back(tag.text);
        }
    }

    // Open Graph: only a video type; a player page or a flash object is no stream.
    for (const OgVideo& og : ogVideos) {
        // An og:video with no type is skipped, even if its address ends in .mp4.
        if (!StartsWith(MediaType(og.type), "video/") &&
            MediaType(og.type) != "application/x-mpegurl" &&
            MediaType(og.type) != "application/vnd.apple.mpegurl")
            continue;
        // The secure address is preferred when both are given.
        findings.AddStream(og.secureUrl.empty() ? og.url : og.secureUrl, og.type, og.width,
                           og.height);
    }
    // The order of these calls fixes the format ids and which metadata a duplicate keeps: Open
    // Graph comes first.
    for (const Pending& p : videoStreams) findings.AddStream(p.url, p.type, p.width, p.height);

    std::string ldTitle;
    std::string ldThumbnail;
    for (const std::string& text : jsonLd) {
        // Parsing without exceptions: an invalid JSON-LD block is skipped.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded()) continue;
        std::vector<const nlohmann::json*> objects;
        FindVideoObjects(doc, 0, objects);
        for (const nlohmann::json* video : objects) {
            if (video->contains("contentUrl")) {
                const std::string url = JsonText((*video)["contentUrl"]);
                const std::string type = video->contains("encodingFormat")
                                             ? JsonText((*video)["encodingFormat"])
                                             : std::string();
                // encodingFormat may be a bare extension ("mp4") rather than a type.
                findings.AddStream(
                    url, type.find('/') == std::string::npos ? "" : type,
                    video->contains("width") ? Number(JsonText((*video)["width"])) : 0,
                    video->contains("height") ? Number(JsonText((*video)["height"])) : 0);
            }
            if (ldTitle.empty() && video->contains("name")) ldTitle = JsonText((*video)["name"]);
            if (ldThumbnail.empty() && video->contains("thumbnailUrl"))
                ldThumbnail = JsonText((*video)["thumbnailUrl"]);
            // The first VideoObject that gives a nonzero duration sets it.
            if (plan.durationSec == 0 && video->contains("duration"))
                plan.durationSec = IsoDurationSeconds(JsonText((*video)["duration"]));
        }
    }
    if (!twitterStream.empty()) findings.AddStream(twitterStream, twitterType);

    // Open Graph title first, then <title>, then the JSON-LD name.
    plan.title = !ogTitle.empty() ? ogTitle : !htmlTitle.empty() ? htmlTitle : Trim(ldTitle);
    // Thumbnail order: og:image, then the JSON-LD thumbnail, then the first <video> poster.
    findings.OfferThumbnail(ogImage);
    findings.OfferThumbnail(ldThumbnail);
    findings.OfferThumbnail(poster);
    return plan;
}

}  // namespace resolve
