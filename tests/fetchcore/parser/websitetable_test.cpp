/*
 * Tests GetWebSiteID, which matches an address against the videowebs table by case-sensitive
 * substring, with the earliest row winning. It also tests CreateParser, which builds a parser for
 * a site id or returns null for sites that have none. Row i of videowebs belongs to id i + 1.
 * WEBSITE_NONE means no match, and WEBSITE_LAST lies past the last row.
 */
#include "fetchcore/parser/websitetable.h"

#include <memory>

#include <gtest/gtest.h>

#include "fetchcore/parser/parserfactory.h"
#include "fetchcore/parser/videoparser.h"

namespace {

TEST(WebSiteTable, RecognisesBySubstring)
{
    struct Row {
        const char* name;
        const char* url;
        tagWebSiteID id;
    };
    // A row matches anywhere in the address, query included, and only in the table's letter case.
    // The bare youtube host without a slash and an aol address without /video/ match nothing, and
    // a null or empty address gives WEBSITE_NONE.
    const Row rows[] = {
        {"watch page", "http://www.youtube.com/watch?v=x", WEBSITE_YOUTUBE},
        {"host in capitals", "http://WWW.YOUTUBE.COM/watch?v=x", WEBSITE_NONE},
        {"bare host without slash", "http://www.youtube.com", WEBSITE_NONE},
        {"dailymotion", "http://www.dailymotion.com/video/x1", WEBSITE_DAILYMOTION},
        {"blip.tv sub-domain", "http://a.blip.tv/file/1", WEBSITE_BLIPTV},
        {"vimeo", "http://vimeo.com/123", WEBSITE_VIMEO},
        {"aol without /video/", "http://www.aol.com/news/1", WEBSITE_NONE},
        {"aol video", "http://on.aol.com/video/clip-1", WEBSITE_AOL},
        {"earlier row wins", "http://www.break.com/x?from=youtube.com/", WEBSITE_YOUTUBE},
        {"the table's spelling", "http://www.fackbook.com/v/1", WEBSITE_FACKBOOK},
        {"the usual spelling is unknown", "http://www.facebook.com/v/1", WEBSITE_NONE},
        {"last row", "http://www.nicovideo.com/watch/1", WEBSITE_NICOVIDEO},
        {"text in the query counts", "http://x.org/?u=veoh.com/1", WEBSITE_VEOH},
        {"empty address", "", WEBSITE_NONE},
        {"null address", nullptr, WEBSITE_NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GetWebSiteID(r.url), r.id);
    }
}

TEST(WebSiteTable, EveryRowIsItsOwnSite)
{
    for (int id = WEBSITE_YOUTUBE; id < WEBSITE_LAST; ++id) {
        const std::string url = std::string("http://www.") + videowebs[id - 1] + "x";
        EXPECT_EQ(GetWebSiteID(url.c_str()), id) << url;
    }
}

TEST(ParserFactory, SitesWithoutParserGiveNone)
{
    for (tagWebSiteID id :
         {WEBSITE_VIMEO, WEBSITE_FACKBOOK, WEBSITE_MEGAVIDEO, WEBSITE_MYVIDEO, WEBSITE_NICOVIDEO}) {
        // Every id gets the same address, so the id alone decides that no parser is built.
        EXPECT_EQ(download::CreateParser(id, "http://vimeo.com/1"), nullptr) << id;
    }
}

TEST(ParserFactory, YoutubeParserIsBuiltWithoutNetwork)
{
    std::unique_ptr<VideoParser> parser(
        download::CreateParser(WEBSITE_YOUTUBE, "http://www.youtube.com/watch?v=x"));
    ASSERT_NE(parser, nullptr);
    // HttpCode -1 shows that building the parser made no request.
    EXPECT_EQ(parser->HttpCode(), -1);
}

TEST(ParserFactoryDeathTest, CallerErrors)
{
    // A null address, WEBSITE_NONE and WEBSITE_LAST each stop CreateParser on an assert.
    EXPECT_DEATH(download::CreateParser(WEBSITE_YOUTUBE, nullptr), "NULL != szUrl");
    EXPECT_DEATH(download::CreateParser(WEBSITE_NONE, "http://x/"), "WEBSITE_NONE != SiteID");
    EXPECT_DEATH(download::CreateParser(WEBSITE_LAST, "http://x/"), "WEBSITE_LAST != SiteID");
}

}  // namespace
