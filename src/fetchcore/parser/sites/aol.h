#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// AOL video pages. The page itself is never fetched: the video number in its address names
// the video information service's document, which holds the title, the thumbnail and the file.
class AolVideoParser : public SiteVideoParser<AolVideoParser> {
public:
    explicit AolVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address was
    // found.
    bool ParserData(bool bForce);

    // The information service's document for the video number in the page address (fetched
    // into the page cache); "" when the address has no number or nothing came.
    std::string GetApiData();
};
