#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// VideoBash video pages. Each getter reads its result from the cached page (fetched once by
// the first getter that needs it) and keeps it; an empty result is looked for again on the
// next call, fetching again only while no page was cached and no fetch failed for good.
class VideoBashVideoParser : public VideoParser {
public:
    explicit VideoBashVideoParser(std::string url);

    // The scheme and the rest of the file address from the page's flashvars script, joined,
    // without any "'" or " " (the script builds the address from quoted pieces).
    std::string DownloadUrl() override;
    // og:image as it stands.
    std::string ImageUrl() override;
    // og:title as it stands.
    std::string Title() override;
};
