#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// blip.tv episode, show and player pages. An episode address (a title ending in "-" and the
// episode number) leads straight to the episode's RSS document; any other address has its page
// read first for the title, the thumbnail and a link to an episode. The video address comes
// from the RSS document's media entries.
class BliptvVideoParser : public VideoParser {
public:
    explicit BliptvVideoParser(std::string url);

    // Each runs ParserData(true) while its field is empty and no fetch failed for good.
    std::string DownloadUrl() override;
    std::string ImageUrl() override;
    std::string Title() override;

    // Runs the site's extraction when nothing was fetched yet or bForce is set (the getters always
    // force), fills what it finds and returns whether the video address is known.
    bool ParserData(bool bForce);

    // The RSS document of episode strVideoID; the page cache is left alone. "" when nothing came.
    std::string GetRssWebData(std::string strVideoID);

    // Takes the title and thumbnail (only where still empty) and the address of the best media
    // entry from the RSS document (empty: caller error); true when the video address is
    // non-empty.
    bool AnalyzeBliptvRssData(std::string strRssData);

private:
    std::string Fill(const std::string& field);
};
