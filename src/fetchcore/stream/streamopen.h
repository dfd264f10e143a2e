#pragma once
// From a manifest address to the tracks a task fetches: reads the HLS playlist or DASH
// manifest (fetched through the engine's HTTP layer with the stream's headers), picks the
// variant or representations by the task's format rule, and returns one part per track: the
// muxed or video track first, then a separate audio track when the stream keeps its sound
// apart.

#include <atomic>
#include <string>
#include <vector>

#include "fetchcore/resolve/mediaplan.h"
#include "fetchcore/stream/streamdownload.h"

namespace stream {

struct OpenRequest {
    std::string url;  // the manifest
    resolve::StreamProtocol protocol = resolve::StreamProtocol::Hls;
    std::string rendition;  // a variant address or representation id; "" chooses by rule
    // What the chosen stream is (resolve::ChooseStreams decided it): VideoOnly or AudioOnly is
    // exactly one track, the choice holding the other; Muxed is the picture with its sound,
    // also when the manifest keeps the sound apart (an HLS audio rendition, a DASH audio set).
    resolve::StreamContent content = resolve::StreamContent::Muxed;
    resolve::FormatRule rule;
    std::string headers;  // checked request header lines ("Name: value\r\n" each)
    const std::atomic<bool>* stop = nullptr;  // ends the reading early when set
};

// The parts to fetch; empty with why set (in words) when the stream cannot be fetched. Their
// paths are not set (see NameParts).
std::vector<StreamDownload::Part> OpenStreams(const OpenRequest& request, std::string& why);

// Names the part files of one task's parts, the names the task manager merges by: one part is
// folder + stem + ".part"; a picture and a sound part are ".video.part" and ".audio.part".
// False (nothing named) for no part, more than two, or two of the same kind.
bool NameParts(std::vector<StreamDownload::Part>& parts, const std::string& folder,
               const std::string& stem);

// Among pictures (width, height, bit rate), the index the rule picks: Best with a minimum
// size the smallest at least that large (else the best), Best without one the largest,
// Smallest the smallest; -1 for an empty list.
struct Candidate {
    int width = 0, height = 0;
    double bandwidth = 0;
};
int PickByRule(const std::vector<Candidate>& candidates, const resolve::FormatRule& rule);

}  // namespace stream
