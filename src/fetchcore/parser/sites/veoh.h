#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// Veoh watch pages: og:title and og:image (in the "name" form of the meta tags); a YouTube
// player embedded in the page's video player container is checked first and, when present,
// decides alone; otherwise the page's preview paths give the file address.
class VeohVideoParser : public SiteVideoParser<VeohVideoParser> {
public:
    explicit VeohVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address was
    // found.
    bool ParserData(bool bForce);
};
