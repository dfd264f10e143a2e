#pragma once

#include <string>

#include "fetchcore/parser/siteparser.h"

// YouTube watch pages: the three getters run the shared YouTube procedure of VideoParser on the
// page address whenever their field is still empty and no fetch failed for good.
class YoutubeVideoParser : public SiteVideoParser<YoutubeVideoParser> {
public:
    explicit YoutubeVideoParser(std::string url);

    // Runs the YouTube procedure on the page address when nothing was fetched yet or bForce is
    // set (the getters always force); returns whether the video address was found.
    bool ParserData(bool bForce);
};
