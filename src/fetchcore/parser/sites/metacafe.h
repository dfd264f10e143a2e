#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// Metacafe watch pages: og:title, og:image, and the player parameters ("flashVars"), whose
// media description gives a file address and its access key per quality. A page whose
// parameters give no address but name an itemID embeds a YouTube video, read from YouTube.
class MetacafeVideoParser : public VideoParser {
public:
    explicit MetacafeVideoParser(std::string url);

    // Each runs ParserData(true) while its field is empty and no fetch failed for good.
    std::string DownloadUrl() override;
    std::string ImageUrl() override;
    std::string Title() override;

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force), fills what it finds and returns whether the video address was found.
    bool ParserData(bool bForce);

private:
    std::string Fill(const std::string& field);
};
