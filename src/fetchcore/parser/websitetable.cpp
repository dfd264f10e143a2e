#include "fetchcore/parser/websitetable.h"

#include <cstring>

// Stored exactly as the engine has always matched them, "fackbook.com/" included.
const char* const videowebs[WEBSITE_LAST - 1] = {
    "youtube.com/",   "vevo.com/",       "dailymotion.com/", "metacafe.com/",
    "vimeo.com/",     "blip.tv/",        "veoh.com/",        "liveleak.com/",
    "videobash.com/", "funnyordie.com/", "aol.com/video/",   "fackbook.com/",
    "megavideo.com/", "break.com/",      "myvideo.com/",     "nicovideo.com/",
};

tagWebSiteID GetWebSiteID(const char* url)
{
    if (url == nullptr) return WEBSITE_NONE;
    for (int row = 0; row < WEBSITE_LAST - 1; ++row) {
        if (std::strstr(url, videowebs[row]) != nullptr) return static_cast<tagWebSiteID>(row + 1);
    }
    return WEBSITE_NONE;
}
