#pragma once
// Reads a DASH manifest (MPD) from its text with libxml2: the representations of its video and
// audio adaptation sets, each as a track of segments (SegmentTemplate with $Number$ or $Time$
// and SegmentTimeline, SegmentList, SegmentBase whose index the caller fetches and hands to
// ExpandSegmentIndex), with BaseURL resolved at every level. Qt-free and without I/O.
// Refused in words: live manifests, several periods, documents with a DTD, and anything
// beyond the caps. Protected representations are kept, marked, for the choice to refuse.

#include <cstddef>
#include <string>
#include <vector>

#include "fetchcore/stream/track.h"

namespace stream {

struct DashRepresentation {
    Track track;
    bool drm = false;  // a ContentProtection element applies to it
    // SegmentBase: the byte range of the segment index (sidx) in the one resource; the
    // track then holds only its init section until ExpandSegmentIndex. -1 when none.
    int64_t indexFirst = -1;
    int64_t indexLast = -1;
};

struct DashManifest {
    double duration = 0;  // seconds; 0 unknown
    std::vector<DashRepresentation> representations;
    std::string error;  // "" when the text was read; else why it is refused
};

// url is the manifest's own address, the base of the BaseURL chain.
DashManifest ReadDashManifest(const std::string& text, const std::string& url);

// Fills a SegmentBase representation's track from its index box (the bytes indexFirst..
// indexLast): the init section becomes bytes 0..indexLast of the resource (header and index)
// and each referenced subsegment a range behind it. False with why set when the box is not
// a usable index.
bool ExpandSegmentIndex(DashRepresentation& representation, const std::string& box,
                        std::string& why);

// Most elements read from one manifest.
static const size_t kMaxManifestElements = 200000;

}  // namespace stream
