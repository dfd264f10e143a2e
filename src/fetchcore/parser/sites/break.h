#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// Break pages. The page's player configuration ("var flashVars = {...};") holds the title, the
// thumbnail and the file address in two parts; a page without it may embed a YouTube player,
// whose video is then read from YouTube.
class BreakVideoParser : public SiteVideoParser<BreakVideoParser> {
public:
    explicit BreakVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser) and fills what it finds. True whenever the page has a player
    // configuration, even one without a complete file address; otherwise whether the embedded
    // YouTube video was found.
    bool ParserData(bool bForce);
};
