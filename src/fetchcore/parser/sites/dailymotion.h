#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// Dailymotion video pages. Unlike the other sites, each getter reads its result afresh from
// the cached page (fetched once by the first getter) and stores nothing, so a getter whose
// result is empty only fetches again while no page was cached and no fetch failed for good.
class DailymotionVideoParser : public VideoParser {
public:
    explicit DailymotionVideoParser(std::string url);

    // The first of the qualities hd720URL, hqURL, sdURL, ldURL that the player configuration
    // names with a following ","; an empty value of that quality gives "" (lower ones are not
    // tried).
    std::string DownloadUrl() override;
    // og:image, with "\/" written as "/".
    std::string ImageUrl() override;
    // og:title, without the quotes and blanks around it.
    std::string Title() override;
};
