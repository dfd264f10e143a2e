#include "fetchcore/parser/parserfactory.h"

#include "fetchcore/parser/sites/youtube.h"
#include "fetchcore/parser/videoparser.h"
#include "fetchcore/support/assertion.h"

namespace download {

VideoParser* CreateParser(tagWebSiteID SiteID, const char* szUrl)
{
    FC_ASSERT(NULL != szUrl);
    FC_ASSERT((WEBSITE_NONE != SiteID) && (WEBSITE_LAST != SiteID));

    switch (SiteID) {
        case WEBSITE_YOUTUBE:
            return new YoutubeVideoParser(szUrl);
        case WEBSITE_VEVO:
        case WEBSITE_DAILYMOTION:
        case WEBSITE_METACAFE:
        case WEBSITE_BLIPTV:
        case WEBSITE_VEOH:
        case WEBSITE_LIVELEAK:
        case WEBSITE_VIDEOBASH:
        case WEBSITE_FUNNYORDIE:
        case WEBSITE_AOL:
        case WEBSITE_BREAK:
            // These sites' parsers are built on VideoParser in parser/sites/ and join here.
            return nullptr;
        case WEBSITE_VIMEO:
        case WEBSITE_FACKBOOK:
        case WEBSITE_MEGAVIDEO:
        case WEBSITE_MYVIDEO:
        case WEBSITE_NICOVIDEO:
            // Recognised, so that the task is accepted, but without a parser: it fails.
            return nullptr;
        case WEBSITE_NONE:
        case WEBSITE_LAST:
            break;
    }
    return nullptr;
}

}  // namespace download
