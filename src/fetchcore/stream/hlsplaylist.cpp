/*
 * Parses HLS playlist text line by line into an HlsPlaylist that is either a master playlist
 * (variants and renditions) or a media playlist (one track of segments). ReadHlsPlaylist carries
 * state across lines, such as the pending EXTINF duration, the byte range, the key and IV in
 * force, the media sequence and the current EXT-X-MAP. It applies that state when the next address
 * line arrives and then resets the per-segment parts. Every refusal goes through one path that
 * empties the lists and keeps the reason. AudioFor is used on a master result to pick the separate
 * audio rendition of a chosen variant.
 */
#include "fetchcore/stream/hlsplaylist.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace stream {

namespace {

// The attribute list of a tag: NAME=VALUE pairs separated by commas, a VALUE quoted or not.
std::map<std::string, std::string> Attributes(const std::string& text)
{
    // Example: BANDWIDTH=1280000,CODECS="a,b" gives BANDWIDTH "1280000" and CODECS "a,b", because
    // commas inside quotes are kept. A repeated name keeps its last value, and the parse stops
    // when no further = follows.
    std::map<std::string, std::string> attributes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        if (equals == std::string::npos) break;
        std::string name = text.substr(at, equals - at);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        std::string value;
        size_t next = equals + 1;
        // A quoted value runs to the next quote, and an unclosed quote takes the rest of the text;
        // anything between the closing quote and the next comma is dropped.
        if (next < text.size() && text[next] == '"') {
            const size_t close = text.find('"', next + 1);
            if (close == std::string::npos) {
                value = text.substr(next + 1);
                next = text.size();
            } else {
                value = text.substr(next + 1, close - next - 1);
                next = close + 1;
            }
            const size_t comma = text.find(',', next);
            next = comma == std::string::npos ? text.size() : comma + 1;
        } else {
            // An unquoted value runs to the next comma or the end of the text, with its spaces
            // kept.
            const size_t comma = text.find(',', next);
            value =
                text.substr(next, comma == std::string::npos ? std::string::npos : comma - next);
            next = comma == std::string::npos ? text.size() : comma + 1;
        }
        attributes[name] = value;
        at = next;
    }
    return attributes;
}

// A text shorter than the prefix never matches.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "n" or "n@o" of EXT-X-BYTERANGE; false when it is not that.
bool ByteRange(const std::string& text, int64_t& length, int64_t& offset)
{
    // Example: "1000@2000" gives length 1000 at offset 2000, and "1000" gives length 1000 with
    // offset -1, which means it continues the previous range. A zero length, a negative offset or
    // trailing characters fail.
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || n <= 0) return false;
    length = n;
    offset = -1;
    if (*end == '@') {
        const char* from = end + 1;
        const long long o = std::strtoll(from, &end, 10);
        if (end == from || o < 0) return false;
        offset = o;
    }
    return *end == '\0';
}

// "0x" and 32 hexadecimal digits, big-endian.
bool HexIv(const std::string& text, std::array<uint8_t, 16>& iv)
{
    // Shorter digit strings are padded on the left: "0x1" becomes 31 zeros and a 1, which is
    // fifteen zero bytes and then 0x01.
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    std::string digits = text.substr(2);
    if (digits.size() > 32) return false;
    digits.insert(0, 32 - digits.size(), '0');
    for (size_t i = 0; i < 16; ++i) {
        char* end = nullptr;
        const std::string pair = digits.substr(i * 2, 2);
        // Each pair is parsed on its own, so a pair that strtol cannot read to its end makes the
        // IV wrong.
        const long byte = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        iv[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

// The IV used when a key tag gives none: the media sequence number as a 128-bit big-endian
// integer. For example, sequence 5 gives fifteen zero bytes and then 5.
std::array<uint8_t, 16> SequenceIv(uint64_t sequence)
{
    std::array<uint8_t, 16> iv{};
    for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<uint8_t>(sequence >> (8 * i));
    return iv;
}

}  // namespace

std::string AudioFor(const HlsPlaylist& master, const HlsVariant& variant)
{
    // A rendition with an address is not carried in the variant (a variant's CODECS names its
    // renditions' codecs too, so they cannot tell).
    if (variant.audioGroup.empty()) return std::string();
    // Among the AUDIO renditions in the variant's group that have an address, the first one wins
    // unless a later one is DEFAULT=YES and it is not; "" when there is no such rendition.
    const HlsRendition* chosen = nullptr;
    for (const HlsRendition& rendition : master.media) {
        if (rendition.type != "AUDIO" || rendition.group != variant.audioGroup ||
            rendition.url.empty())
            continue;
        if (chosen == nullptr || (rendition.isDefault && !chosen->isDefault)) chosen = &rendition;
    }
    return chosen ? chosen->url : std::string();
}

HlsPlaylist ReadHlsPlaylist(const std::string& text, const std::string& url)
{
    HlsPlaylist playlist;
    Track& track = playlist.track;
    track.id = url;
    size_t at = 0;
    // A UTF-8 byte order mark before #EXTM3U is skipped.
    if (StartsWith(text, "\xEF\xBB\xBF")) at = 3;

    size_t lines = 0;
    bool first = true;
    bool ended = false;
    bool media = false;
    uint64_t sequence = 0;
    // -1 means no EXTINF is waiting for the next address line.
    double duration = -1;
    int64_t rangeLength = 0, rangeOffset = -1;
    bool haveRange = false;
    std::string lastRangeUrl;
    // Where the next byte range without an offset begins, valid only for lastRangeUrl.
    int64_t nextOffset = 0;
    // Index into track.keyUris of the key in force; -1 when none is.
    int key = -1;
    bool keyIv = false;
    std::array<uint8_t, 16> iv{};
    std::string mapKey;  // the current EXT-X-MAP (address and range); "" none
    bool mapChanged = false;
    bool pendingVariant = false;
    HlsVariant variant;

    // Each refusal empties variants, renditions and segments, so a refused playlist carries its
    // error and no partial list.
    auto refuse = [&playlist](const std::string& why) {
        playlist.error = why;
        playlist.variants.clear();
        playlist.media.clear();
        playlist.track.segments.clear();
        return playlist;
    };

    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // CRLF line endings are accepted by dropping the trailing carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every line counts, empty ones included, which bounds the work on any input.
        if (++lines > kMaxPlaylistLines) {
            return refuse("the playlist has more than " + std::to_string(kMaxPlaylistLines) +
                          " lines");
        }
        // The first line, after any BOM, must be exactly #EXTM3U; blank lines are not skipped
        // before it.
        if (first) {
            if (line != "#EXTM3U") return refuse("not an HLS playlist");
            first = false;
            continue;
        }
        if (line.empty()) continue;

        if (line[0] != '#') {
            // Address lines resolve against the playlist's own address; an empty result, an
            // address that is not http or https, refuses the playlist.
            const std::string address = ResolveUrl(url, line);
            if (address.empty()) return refuse("an address in the playlist is not http or https");
            // An address after EXT-X-STREAM-INF is that variant's playlist, even when other tags
            // come between them.
            if (pendingVariant) {
                variant.url = address;
                playlist.variants.push_back(variant);
                pendingVariant = false;
                continue;
            }
            // Any other address in a master playlist is ignored.
            if (playlist.master) continue;
            if (duration < 0) continue;  // an address without EXTINF is no segment
            if (track.segments.size() >= kMaxSegments) {
                return refuse("the playlist has more than " + std::to_string(kMaxSegments) +
                              " segments");
            }
            Segment segment;
            segment.url = address;
            segment.duration = duration;
            if (haveRange) {
                // Example: "#EXT-X-BYTERANGE:500@0" and then "#EXT-X-BYTERANGE:300" on the same
                // file give bytes 0..499 and 500..799. A range without an offset for a different
                // file is refused.
                if (rangeOffset < 0) {
                    // No offset: the range follows the previous one of the same resource.
                    if (lastRangeUrl != address) return refuse("a byte range without offset");
                    rangeOffset = nextOffset;
                }
                segment.first = rangeOffset;
                segment.length = rangeLength;
                lastRangeUrl = address;
                nextOffset = rangeOffset + rangeLength;
            }
            segment.key = key;
            // Each segment records the key and IV that decrypt it; without an explicit IV, the
            // segment's sequence number gives one.
            if (key >= 0) segment.iv = keyIv ? iv : SequenceIv(sequence);
            track.segments.push_back(segment);
            // Only media segments advance the sequence, and this segment uses up the pending
            // duration and range.
            ++sequence;
            duration = -1;
            haveRange = false;
            continue;
        }

        if (StartsWith(line, "#EXT-X-STREAM-INF:")) {
            playlist.master = true;
            // The tag name is 18 characters long and is cut off; the rest is the attribute list.
            const auto attributes = Attributes(line.substr(18));
            variant = HlsVariant();
            auto found = attributes.find("BANDWIDTH");
            if (found != attributes.end()) variant.bandwidth = std::atof(found->second.c_str());
            found = attributes.find("RESOLUTION");
            if (found != attributes.end()) {
                // A RESOLUTION such as 1920x1080 fills width and height.
                std::sscanf(found->second.c_str(), "%dx%d", &variant.width, &variant.height);
            }
            found = attributes.find("CODECS");
            if (found != attributes.end()) variant.codecs = found->second;
            found = attributes.find("AUDIO");
            if (found != attributes.end()) variant.audioGroup = found->second;
            // The variant waits for the next address line, which supplies its URL.
            pendingVariant = true;
        } else if (StartsWith(line, "#EXT-X-MEDIA:")) {
            playlist.master = true;
            const auto attributes = Attributes(line.substr(13));
            HlsRendition rendition;
            auto get = [&attributes](const char* name) {
                auto found = attributes.find(name);
                return found == attributes.end() ? std::string() : found->second;
            };
            rendition.type = get("TYPE");
            rendition.group = get("GROUP-ID");
            rendition.isDefault = get("DEFAULT") == "YES";
            // A rendition without a URI keeps an empty url, which AudioFor skips.
            if (!get("URI").empty()) {
                rendition.url = ResolveUrl(url, get("URI"));
                if (rendition.url.empty()) {
                    return refuse("an address in the playlist is not http or https");
                }
            }
            playlist.media.push_back(rendition);
        } else if (StartsWith(line, "#EXTINF:")) {
            media = true;
            duration = std::atof(line.c_str() + 8);
            // The negated comparison also rejects a NaN duration.
            if (!(duration >= 0) || duration > 86400)
                return refuse("a segment's duration is wrong");
        } else if (StartsWith(line, "#EXT-X-MEDIA-SEQUENCE:")) {
            // The sequence number applies to the segments that follow it; without this tag it
            // starts at 0.
            sequence = std::strtoull(line.c_str() + 22, nullptr, 10);
        } else if (StartsWith(line, "#EXT-X-BYTERANGE:")) {
            if (!ByteRange(line.substr(17), rangeLength, rangeOffset)) {
                return refuse("a byte range of the playlist is wrong");
            }
            haveRange = true;
        } else if (StartsWith(line, "#EXT-X-KEY:")) {
            const auto attributes = Attributes(line.substr(11));
            auto get = [&attributes](const char* name) {
                auto found = attributes.find(name);
                return found == attributes.end() ? std::string() : found->second;
            };
            const std::string method = get("METHOD");
            const std::string format = get("KEYFORMAT");
            // METHOD=NONE ends encryption for the segments that follow.
            if (method == "NONE") {
                key = -1;
                continue;
            }
            if (method != "AES-128") {
                return refuse("the stream is encrypted with " +
                              (method.empty() ? std::string("an unnamed method") : method) +
                              ", which is not supported");
            }
            if (!format.empty() && format != "identity") {
                return refuse("the stream's key format " + format + " is not supported");
            }
            const std::string keyUrl = ResolveUrl(url, get("URI"));
            if (keyUrl.empty()) return refuse("the stream's key has no http or https address");
            // An IV given with the key stays fixed for all segments until the next key tag;
            // otherwise the IV comes from each segment's sequence number.
            keyIv = !get("IV").empty();
            if (keyIv && !HexIv(get("IV"), iv)) return refuse("the stream's key IV is wrong");
            // Equal key addresses share one keyUris entry, and segments refer to keys by index.
            key = -1;
            for (size_t i = 0; i < track.keyUris.size(); ++i) {
                if (track.keyUris[i] == keyUrl) key = static_cast<int>(i);
            }
            if (key < 0) {
                track.keyUris.push_back(keyUrl);
                key = static_cast<int>(track.keyUris.size() - 1);
            }
        } else if (StartsWith(line, "#EXT-X-MAP:")) {
            const auto attributes = Attributes(line.substr(11));
            auto found = attributes.find("URI");
            const std::string address =
                found == attributes.end() ? std::string() : ResolveUrl(url, found->second);
            if (address.empty()) return refuse("the initialisation section has no address");
            Segment init;
            init.url = address;
            init.init = true;
            found = attributes.find("BYTERANGE");
            if (found != attributes.end()) {
                int64_t length = 0, offset = -1;
                if (!ByteRange(found->second, length, offset)) {
                    return refuse("a byte range of the playlist is wrong");
                }
                // A MAP byte range without an offset starts at byte 0, unlike a segment's range.
                init.first = offset < 0 ? 0 : offset;
                init.length = length;
            }
            // The section's identity is its address plus its range. The same MAP repeated is
            // skipped, and a different one after the first is only noted here and refused once the
            // whole text has been read.
            const std::string identity =
                address + "@" + std::to_string(init.first) + "+" + std::to_string(init.length);
            if (identity == mapKey) continue;
            if (!mapKey.empty()) mapChanged = true;
            mapKey = identity;
            // A key in force applies to the section too, with the IV its tag must then give.
            if (key >= 0) {
                if (!keyIv) return refuse("an encrypted initialisation section without an IV");
                init.key = key;
                init.iv = iv;
            }
            // Init sections count toward the same segment cap as media segments.
            if (track.segments.size() >= kMaxSegments) {
                return refuse("the playlist has more than " + std::to_string(kMaxSegments) +
                              " segments");
            }
            track.segments.push_back(init);
            // An EXT-X-MAP means fragmented MP4 segments; without one the container falls back to
            // ts at the end.
            track.container = "mp4";
        } else if (line == "#EXT-X-ENDLIST") {
            ended = true;
        } else if (StartsWith(line, "#EXT-X-TARGETDURATION:") ||
                   StartsWith(line, "#EXT-X-PLAYLIST-TYPE:")) {
            media = true;
        }
    }
    // Still set only when the text held no line at all, for example when it was empty or only a
    // BOM.
    if (first) return refuse("not an HLS playlist");
    // A master playlist may not contain media-only tags and needs at least one variant; its track
    // stays empty.
    if (playlist.master) {
        if (media) return refuse("the playlist is both a master and a media playlist");
        if (playlist.variants.empty()) return refuse("the master playlist names no variant");
        return playlist;
    }
    // A media playlist is accepted only when it carried EXT-X-ENDLIST and kept one initialisation
    // section throughout.
    if (!ended) return refuse("the stream is live (its playlist has no end)");
    if (mapChanged) return refuse("the stream changes its initialisation section");
    if (track.container.empty()) track.container = "ts";
    // A playlist that holds only init sections names no media, and it is refused.
    bool any = false;
    for (const Segment& segment : track.segments) any = any || !segment.init;
    if (!any) return refuse("the playlist names no segment");
    return playlist;
}

}  // namespace stream
