#pragma once
// Code 20's text: the plan and the chosen streams as one JSON object (the format is written
// down in docs/formats/media-plan.md). Pure; any thread.

#include <string>

#include "fetchcore/resolve/mediaplan.h"

namespace resolve {

// UTF-8 JSON; text that is not valid UTF-8 is replaced, never refused. Carries no address,
// header or cookie of any stream.
std::string PlanText(const MediaPlan& plan, const StreamChoice& choice);

// The words of a stream's content in that text: "muxed", "video" or "audio".
const char* ContentName(StreamContent content);
// The words of a protocol: "http", "hls", "dash" or "other".
const char* ProtocolName(StreamProtocol protocol);

}  // namespace resolve
