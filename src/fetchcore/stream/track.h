#pragma once
// What the stream readers hand the segment scheduler: one track per part file, each an ordered
// list of segments that concatenate into a playable file (TS segments, or an fMP4 init section
// and its fragments). Qt-free; built on the request's worker thread and read there.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stream {

// One piece of a track: a whole resource, or a byte range of one.
struct Segment {
    std::string url;      // absolute http(s) address
    int64_t first = -1;   // first byte of the range; -1: the whole resource
    int64_t length = 0;   // bytes of the range; 0 with first == -1
    double duration = 0;  // seconds; 0 for an init section
    bool init = false;    // an initialisation section (written once, before the media)
    // AES-128-CBC: index into Track::keyUris, -1 for a clear segment; iv is big-endian.
    int key = -1;
    std::array<uint8_t, 16> iv{};
};

struct Track {
    std::string id;             // the rendition: a variant's or rendition's address, an MPD id
    std::string container;      // "ts" or "mp4": how the part file's bytes are laid out
    bool audioOnly = false;     // sound without pictures
    double bandwidth = 0;       // bits per second the manifest declares; 0 unknown
    int width = 0, height = 0;  // picture size; 0 unknown
    std::string codecs;         // as the manifest names them; "" unknown
    std::vector<std::string> keyUris;  // absolute http(s) addresses of the AES-128 keys
    std::vector<Segment> segments;

    double Duration() const;
    // A digest of the segment list (addresses, ranges, keys): a resume continues only a track
    // whose digest is the one its segments were fetched under.
    std::string Digest() const;
};

// An address of another scheme than http or https, or one that cannot be resolved, is "".
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace stream
