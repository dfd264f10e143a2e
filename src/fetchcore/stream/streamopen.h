#pragma once
// From a manifest address to the tracks a task fetches: reads the HLS playlist or DASH
// manifest (fetched through the engine's HTTP layer with the stream's headers), picks the
// variant or representations by the task's format rule, and returns one part per track: the
// muxed or video track first, then a separate audio track when the choice has one.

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
    resolve::FormatRule rule;
    std::string headers;  // checked request header lines ("Name: value\r\n" each)
    // Part files are named folder + stem + ".video.part" / ".audio.part" / ".part".
    std::string folder, stem;
    const std::atomic<bool>* stop = nullptr;  // ends the reading early when set
};

// The parts to fetch; empty with why set (in words) when the stream cannot be fetched.
std::vector<StreamDownload::Part> OpenStreams(const OpenRequest& request, std::string& why);

// Among pictures (width, height, bit rate), the index the rule picks: Best with a minimum
// size the smallest at least that large (else the best), Best without one the largest,
// Smallest the smallest; -1 for an empty list.
struct Candidate {
    int width = 0, height = 0;
    double bandwidth = 0;
};
int PickByRule(const std::vector<Candidate>& candidates, const resolve::FormatRule& rule);

}  // namespace stream
