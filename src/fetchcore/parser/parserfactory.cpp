#include "fetchcore/parser/parserfactory.h"

#include "fetchcore/parser/sites/aol.h"
#include "fetchcore/parser/sites/bliptv.h"
#include "fetchcore/parser/sites/break.h"
#include "fetchcore/parser/sites/dailymotion.h"
#include "fetchcore/parser/sites/funnyordie.h"
#include "fetchcore/parser/sites/liveleak.h"
#include "fetchcore/parser/sites/metacafe.h"
#include "fetchcore/parser/sites/veoh.h"
#include "fetchcore/parser/sites/vevo.h"
#include "fetchcore/parser/sites/videobash.h"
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
            return new VevoVideoParser(szUrl);
        case WEBSITE_DAILYMOTION:
            return new DailymotionVideoParser(szUrl);
        case WEBSITE_METACAFE:
            return new MetacafeVideoParser(szUrl);
        case WEBSITE_BLIPTV:
            return new BliptvVideoParser(szUrl);
        case WEBSITE_VEOH:
            return new VeohVideoParser(szUrl);
        case WEBSITE_LIVELEAK:
            return new LiveLeakVideoParser(szUrl);
        case WEBSITE_VIDEOBASH:
            return new VideoBashVideoParser(szUrl);
        case WEBSITE_FUNNYORDIE:
            return new FunnyordieVideoParser(szUrl);
        case WEBSITE_AOL:
            return new AolVideoParser(szUrl);
        case WEBSITE_BREAK:
            return new BreakVideoParser(szUrl);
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
