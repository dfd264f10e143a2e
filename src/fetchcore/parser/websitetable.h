#pragma once

#include <cstdint>

// The sites the engine serves. An address belongs to the first row whose text it contains;
// a site's identifier is its row position plus one.
enum tagWebSiteID : int32_t {
    WEBSITE_NONE = 0,
    WEBSITE_YOUTUBE = 1,
    WEBSITE_VEVO = 2,
    WEBSITE_DAILYMOTION = 3,
    WEBSITE_METACAFE = 4,
    WEBSITE_VIMEO = 5,
    WEBSITE_BLIPTV = 6,
    WEBSITE_VEOH = 7,
    WEBSITE_LIVELEAK = 8,
    WEBSITE_VIDEOBASH = 9,
    WEBSITE_FUNNYORDIE = 10,
    WEBSITE_AOL = 11,
    WEBSITE_FACKBOOK = 12,
    WEBSITE_MEGAVIDEO = 13,
    WEBSITE_BREAK = 14,
    WEBSITE_MYVIDEO = 15,
    WEBSITE_NICOVIDEO = 16,
    WEBSITE_LAST = 17,  // one past the last row; never a site
};

// The address fragments, in identifier order (row 0 is WEBSITE_YOUTUBE).
extern const char* const videowebs[WEBSITE_LAST - 1];

// The site of a page address: the first row whose text occurs anywhere in it (plain,
// case-sensitive substring), else WEBSITE_NONE. A null address gives WEBSITE_NONE.
tagWebSiteID GetWebSiteID(const char* url);
