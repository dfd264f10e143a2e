#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// YouTube watch pages: the three getters run the shared YouTube procedure of VideoParser on the
// page address whenever their field is still empty and no fetch failed for good.
class YoutubeVideoParser : public VideoParser {
public:
    explicit YoutubeVideoParser(std::string url);

    std::string DownloadUrl() override;
    std::string ImageUrl() override;
    std::string Title() override;

private:
    // Runs the procedure when field is empty and the parser has not failed; returns a copy.
    std::string Fill(const std::string& field);
};
