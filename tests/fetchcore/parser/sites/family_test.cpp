// What the ten site parsers share: the factory builds them without network access, a fetch that
// fails for good ends every later fetch, and a stopped parser fetches nothing.

#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "fetchcore/parser/parserfactory.h"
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
#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;

const char* const kBliptv = "http://blip.tv/cooking-show/pancakes-5678";
const char* const kAol = "http://on.aol.com/video/surfing-517234567";
const char* const kBreak = "http://www.break.com/video/dog-2287141";
const char* const kDailymotion = "http://www.dailymotion.com/video/x1abc";
const char* const kFunnyordie = "http://www.funnyordie.com/videos/0b1e/lincoln";
const char* const kLiveLeak = "http://www.liveleak.com/view?i=f9a";
const char* const kMetacafe = "http://www.metacafe.com/watch/8123456/trick/";
const char* const kVeoh = "http://www.veoh.com/watch/v1234";
const char* const kVevo = "http://www.vevo.com/watch/artist/song#USUV71200001";
const char* const kVideoBash = "http://www.videobash.com/video_show/stunt-123456";

TEST(SiteParsers, FactoryBuildsEachSiteWithoutNetwork)
{
    struct Row {
        tagWebSiteID id;
        const char* url;
        const std::type_info& type;
    };
    const Row rows[] = {
        {WEBSITE_VEVO, kVevo, typeid(VevoVideoParser)},
        {WEBSITE_DAILYMOTION, kDailymotion, typeid(DailymotionVideoParser)},
        {WEBSITE_METACAFE, kMetacafe, typeid(MetacafeVideoParser)},
        {WEBSITE_BLIPTV, kBliptv, typeid(BliptvVideoParser)},
        {WEBSITE_VEOH, kVeoh, typeid(VeohVideoParser)},
        {WEBSITE_LIVELEAK, kLiveLeak, typeid(LiveLeakVideoParser)},
        {WEBSITE_VIDEOBASH, kVideoBash, typeid(VideoBashVideoParser)},
        {WEBSITE_FUNNYORDIE, kFunnyordie, typeid(FunnyordieVideoParser)},
        {WEBSITE_AOL, kAol, typeid(AolVideoParser)},
        {WEBSITE_BREAK, kBreak, typeid(BreakVideoParser)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EXPECT_EQ(GetWebSiteID(r.url), r.id);
        std::unique_ptr<VideoParser> parser(download::CreateParser(r.id, r.url));
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(typeid(*parser), r.type);
        EXPECT_EQ(parser->HttpCode(), -1);
    }
}

// Calls every getter twice on a parser whose every fetch answers 404 (or that was stopped
// first); returns the number of fetches made.
template <class SiteParser>
size_t FetchesOfAGoneSite(const char* url, bool stopFirst)
{
    Canned<SiteParser> parser(url);
    if (stopFirst) parser.Stop();
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(parser.Title(), "");
        EXPECT_EQ(parser.ImageUrl(), "");
        EXPECT_EQ(parser.DownloadUrl(), "");
    }
    return parser.fetched.size();
}

TEST(SiteParsers, NotFoundEndsFetchingAndStopPreventsIt)
{
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "not found");
        const size_t expected = stop ? 0 : 1;
        EXPECT_EQ(FetchesOfAGoneSite<BliptvVideoParser>(kBliptv, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<AolVideoParser>(kAol, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<BreakVideoParser>(kBreak, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<DailymotionVideoParser>(kDailymotion, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<FunnyordieVideoParser>(kFunnyordie, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<LiveLeakVideoParser>(kLiveLeak, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<MetacafeVideoParser>(kMetacafe, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<VeohVideoParser>(kVeoh, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<VevoVideoParser>(kVevo, stop), expected);
        EXPECT_EQ(FetchesOfAGoneSite<VideoBashVideoParser>(kVideoBash, stop), expected);
    }
}

}  // namespace
