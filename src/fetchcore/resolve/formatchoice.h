#pragma once
// The choice of the streams one task fetches from a media plan. Pure: no I/O, any thread.

#include <string>

#include "fetchcore/resolve/mediaplan.h"

namespace resolve {

// Why a format can never be chosen, in words ("DRM-protected", "no address", "unsupported
// protocol"), or "" when it can be.
std::string UnusableReason(const MediaStream& stream);

// The streams rule asks for from plan (see FormatRule's kinds). Never chosen: a format with
// UnusableReason. A video-only format is paired with the best audio-only one (one of the same
// container family first); without any it stands alone only when nothing muxed is left. An
// empty choice carries the reason in words: "no video found" for a plan without formats, "no
// usable format: only DRM-protected formats", "no format with id X", ...
StreamChoice ChooseStreams(const MediaPlan& plan, const FormatRule& rule);

// The rule for a task: text is "best", "" (best), "smallest" or a format id; width x height is
// the conversion profile's picture size (0 x 0 for the original format), read by Best only.
FormatRule RuleFor(const std::string& text, int width, int height);

}  // namespace resolve
