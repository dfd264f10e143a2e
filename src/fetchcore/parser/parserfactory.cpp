#include "fetchcore/parser/parserfactory.h"

#include "fetchcore/parser/sites/sitetable.h"
#include "fetchcore/parser/videoparser.h"
#include "fetchcore/support/assertion.h"

namespace download {

VideoParser* CreateParser(tagWebSiteID SiteID, const char* szUrl)
{
    FC_ASSERT(NULL != szUrl);
    FC_ASSERT((WEBSITE_NONE != SiteID) && (WEBSITE_LAST != SiteID));

#define TOVARO_CREATE_SITE_PARSER(id, Class, folder, sample) \
    case id:                                                 \
        return new Class(szUrl);

    switch (SiteID) {
        TOVARO_PARSER_SITES(TOVARO_CREATE_SITE_PARSER)
        default:
            // The recognised sites without a parser: the task is accepted, and then fails.
            return nullptr;
    }
#undef TOVARO_CREATE_SITE_PARSER
}

}  // namespace download
