#pragma once
// Reads an HLS playlist (master or media) from its text. Only what a complete download needs:
// a master's variants and audio renditions; a media playlist's segments with their byte
// ranges, initialisation sections and AES-128 keys. Qt-free and without I/O: the caller
// fetched the text. Refused in words: live playlists (no end tag), SAMPLE-AES and key
// formats other than the plain one, and anything beyond the caps below.

#include <cstddef>
#include <string>
#include <vector>

#include "fetchcore/stream/track.h"

namespace stream {

struct HlsVariant {
    std::string url;
    double bandwidth = 0;  // bits per second
    int width = 0, height = 0;
    std::string codecs;      // "" when the tag names none
    std::string audioGroup;  // the AUDIO group of its renditions; "" none
};

struct HlsRendition {
    std::string type;  // "AUDIO", "SUBTITLES", ...
    std::string group;
    std::string url;  // "" when the rendition is carried in the variant itself
    bool isDefault = false;
};

struct HlsPlaylist {
    bool master = false;
    std::vector<HlsVariant> variants;  // master only
    std::vector<HlsRendition> media;   // master only
    Track track;                       // media playlist only
    std::string error;                 // "" when the text was read; else why it is refused
};

// url is the playlist's own address, the base of its relative references.
HlsPlaylist ReadHlsPlaylist(const std::string& text, const std::string& url);

// The audio rendition a variant is to be fetched with: the address of the DEFAULT (else the
// first) rendition of its AUDIO group that has one. "" when the variant carries its own sound
// (no group, or only renditions without an address).
std::string AudioFor(const HlsPlaylist& master, const HlsVariant& variant);

// Longest playlist read, in lines, and most segments of one playlist.
static const size_t kMaxPlaylistLines = 300000;
static const size_t kMaxSegments = 100000;

}  // namespace stream
