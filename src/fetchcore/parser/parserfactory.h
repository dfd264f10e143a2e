#pragma once

#include "fetchcore/parser/websitetable.h"

class VideoParser;

namespace download {

// A new parser for the site, built for a copy of szUrl; the caller owns it. Returns null for
// the recognised sites without a parser (vimeo, fackbook, megavideo, myvideo, nicovideo).
// No network access happens here. A null szUrl, WEBSITE_NONE or WEBSITE_LAST is a caller error.
VideoParser* CreateParser(tagWebSiteID SiteID, const char* szUrl);

}  // namespace download
