#pragma once
// Every site that has a parser, in identifier order, in one list that the parser factory, the
// parser family tests, the sites fuzz target and fuzz/run.sh read:
//     X(identifier, parser class, fixture folder name, a page address the parser understands)
// fuzz/run.sh takes the folder names from the "X(" lines below, so keep one site per line.
// Recognised sites without a parser (vimeo, fackbook, megavideo, myvideo, nicovideo) are not here.

#include "fetchcore/parser/sites/aol.h"
#include "fetchcore/parser/sites/bliptv.h"
#include "fetchcore/parser/sites/break.h"
#include "fetchcore/parser/sites/dailymotion.h"
#include "fetchcore/parser/sites/funnyordie.h"
#include "fetchcore/parser/sites/liveleak.h"
#include "fetchcore/parser/sites/metacafe.h"
#include "fetchcore/parser/sites/veoh.h"
#include "fetchcore/parser/sites/vevo.h"
#include "fetchcore/parser/sites/videobash.h"
#include "fetchcore/parser/sites/youtube.h"
#include "fetchcore/parser/websitetable.h"

// clang-format off
#define TOVARO_PARSER_SITES(X) \
    X(WEBSITE_YOUTUBE, YoutubeVideoParser, youtube, "http://www.youtube.com/watch?v=abc") \
    X(WEBSITE_VEVO, VevoVideoParser, vevo, "http://www.vevo.com/watch/artist/song#USUV71200001") \
    X(WEBSITE_DAILYMOTION, DailymotionVideoParser, dailymotion, "http://www.dailymotion.com/video/x1abc") \
    X(WEBSITE_METACAFE, MetacafeVideoParser, metacafe, "http://www.metacafe.com/watch/8123456/trick/") \
    X(WEBSITE_BLIPTV, BliptvVideoParser, bliptv, "http://blip.tv/cooking-show/pancakes-5678") \
    X(WEBSITE_VEOH, VeohVideoParser, veoh, "http://www.veoh.com/watch/v1234") \
    X(WEBSITE_LIVELEAK, LiveLeakVideoParser, liveleak, "http://www.liveleak.com/view?i=f9a") \
    X(WEBSITE_VIDEOBASH, VideoBashVideoParser, videobash, "http://www.videobash.com/video_show/stunt-123456") \
    X(WEBSITE_FUNNYORDIE, FunnyordieVideoParser, funnyordie, "http://www.funnyordie.com/videos/0b1e/lincoln") \
    X(WEBSITE_AOL, AolVideoParser, aol, "http://on.aol.com/video/surfing-517234567") \
    X(WEBSITE_BREAK, BreakVideoParser, break, "http://www.break.com/video/dog-2287141")
// clang-format on
