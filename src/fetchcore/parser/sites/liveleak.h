#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// LiveLeak item pages: the page title, og:image, and the file address from the jwplayer()
// configuration of the page's playlist script; a page without that configuration may embed a
// YouTube player in its content, whose video is then read from YouTube.
class LiveLeakVideoParser : public SiteVideoParser<LiveLeakVideoParser> {
public:
    explicit LiveLeakVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address was
    // found. An embedded player from any site but YouTube gives false.
    bool ParserData(bool bForce);
};
