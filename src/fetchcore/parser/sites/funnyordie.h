#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// Funny or Die video pages: og:title, the "videothumbnail" link and the first source of the
// page's writePlayer() script.
class FunnyordieVideoParser : public VideoParser {
public:
    explicit FunnyordieVideoParser(std::string url);

    // Each runs ParserData(true) while its field is empty and no fetch failed for good.
    std::string DownloadUrl() override;
    std::string ImageUrl() override;
    std::string Title() override;

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force), fills what it finds and returns whether the video address is known.
    bool ParserData(bool bForce);

private:
    std::string Fill(const std::string& field);
};
