#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// Vevo watch pages. The recording code (ISRC) comes from the address ("#" and the code) or,
// failing that, from the page; the video service maps it to a YouTube video, whose title,
// thumbnail and file are read from YouTube's information service with "ps=vevo".
class VevoVideoParser : public VideoParser {
public:
    explicit VevoVideoParser(std::string url);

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
