#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// Vevo watch pages. The recording code (ISRC) comes from the address ("#" and the code) or,
// failing that, from the page; the video service maps it to a YouTube video, whose title,
// thumbnail and file are read from YouTube's information service with "ps=vevo".
class VevoVideoParser : public SiteVideoParser<VevoVideoParser> {
public:
    explicit VevoVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address was
    // found.
    bool ParserData(bool bForce);
};
