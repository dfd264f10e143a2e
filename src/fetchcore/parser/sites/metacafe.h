#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// Metacafe watch pages: og:title, og:image, and the player parameters ("flashVars"), whose
// media description gives a file address and its access key per quality. A page whose
// parameters give no address but name an itemID embeds a YouTube video, read from YouTube.
class MetacafeVideoParser : public SiteVideoParser<MetacafeVideoParser> {
public:
    explicit MetacafeVideoParser(std::string url);

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force, see SiteVideoParser), fills what it finds and returns whether the video address was
    // found.
    bool ParserData(bool bForce);
};
