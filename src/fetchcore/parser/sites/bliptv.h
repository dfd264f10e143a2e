#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// blip.tv episode, show and player pages. An episode address (a title ending in "-" and the
// episode number) leads straight to the episode's RSS document; any other address has its page
// read first for the title, the thumbnail and a link to an episode. The video address comes
// from the RSS document's media entries.
class BliptvVideoParser : public SiteVideoParser<BliptvVideoParser> {
public:
    explicit BliptvVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address is
    // known.
    bool ParserData(bool bForce);

    // The RSS document of episode strVideoID; the page cache is left alone. "" when nothing came.
    std::string GetRssWebData(std::string strVideoID);

    // Takes the title and thumbnail (only where still empty) and the address of the best media
    // entry from the RSS document (empty: caller error); true when the video address is
    // non-empty.
    bool AnalyzeBliptvRssData(std::string strRssData);
};
