// Manifest text against the DASH reader, and the bytes behind it against the segment-index
// reader: whatever they read must keep their promises.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchcore/stream/dashmanifest.h"
#include "fetchcore/stream/hlsplaylist.h"

// Reads the input as DASH manifest text against a fixed manifest address, and traps on any broken
// promise. A reading that reports an error must hold no representations. Each representation keeps
// at most kMaxSegments segments, each with an address starting "http". Where a representation
// names an index range (indexFirst not negative), the same input text stands in as the fetched
// bytes for ExpandSegmentIndex, and a successful expansion must leave more segments than before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    stream::DashManifest manifest =
        stream::ReadDashManifest(text, "http://media.example/d/manifest.mpd");
    if (!manifest.error.empty() && !manifest.representations.empty()) __builtin_trap();
    for (stream::DashRepresentation& representation : manifest.representations) {
        if (representation.track.segments.size() > stream::kMaxSegments) __builtin_trap();
        for (const stream::Segment& segment : representation.track.segments) {
            if (segment.url.compare(0, 4, "http") != 0) __builtin_trap();
        }
        if (representation.indexFirst >= 0) {
            std::string why;
            const size_t before = representation.track.segments.size();
            if (stream::ExpandSegmentIndex(representation, text, why) &&
                representation.track.segments.size() <= before)
                __builtin_trap();
        }
    }
    return 0;
}
