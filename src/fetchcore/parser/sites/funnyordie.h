#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// Funny or Die video pages: og:title, the "videothumbnail" link and the first source of the
// page's writePlayer() script.
class FunnyordieVideoParser : public SiteVideoParser<FunnyordieVideoParser> {
public:
    explicit FunnyordieVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address is
    // known.
    bool ParserData(bool bForce);
};
