#pragma once
// The media plan of a site table page: what its parser finds, as one muxed HTTP file.

#include <atomic>

#include "fetchcore/resolve/mediaplan.h"

class VideoParser;

namespace resolve {

// Asks the parser for title, thumbnail and video address, in that order (the order the site
// parsers fetch in), and fills plan (source SiteTable) with them: one format with id "0" when
// a video address was found, none otherwise. False when stop was raised meanwhile.
bool PlanFromSiteParser(VideoParser& parser, const std::string& pageUrl,
                        const std::atomic<bool>& stop, MediaPlan& plan);

}  // namespace resolve
