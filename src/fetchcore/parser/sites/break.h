#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// Break pages. The page's player configuration ("var flashVars = {...};") holds the title, the
// thumbnail and the file address in two parts; a page without it may embed a YouTube player,
// whose video is then read from YouTube.
class BreakVideoParser : public VideoParser {
public:
    explicit BreakVideoParser(std::string url);

    // Each runs ParserData(true) while its field is empty and no fetch failed for good.
    std::string DownloadUrl() override;
    std::string ImageUrl() override;
    std::string Title() override;

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force) and fills what it finds. True whenever the page has a player configuration, even one
    // without a complete file address; otherwise whether the embedded YouTube video was found.
    bool ParserData(bool bForce);

private:
    std::string Fill(const std::string& field);
};
