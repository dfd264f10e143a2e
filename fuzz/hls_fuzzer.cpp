// Playlist text against the HLS reader: whatever it reads must keep its promises (a refusal
// leaves nothing behind; every segment has an http(s) address and a key index in range).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchcore/stream/hlsplaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const stream::HlsPlaylist playlist =
        stream::ReadHlsPlaylist(text, "http://media.example/v/index.m3u8");
    if (!playlist.error.empty() && (!playlist.track.segments.empty() || !playlist.variants.empty()))
        __builtin_trap();
    if (playlist.track.segments.size() > stream::kMaxSegments) __builtin_trap();
    for (const stream::Segment& segment : playlist.track.segments) {
        if (segment.url.compare(0, 4, "http") != 0) __builtin_trap();
        if (segment.key >= static_cast<int>(playlist.track.keyUris.size())) __builtin_trap();
        if (segment.first >= 0 && segment.length <= 0) __builtin_trap();
    }
    for (const stream::HlsVariant& variant : playlist.variants) {
        stream::AudioFor(playlist, variant);
    }
    return 0;
}
