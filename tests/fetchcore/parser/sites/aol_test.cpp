#include "fetchcore/parser/sites/aol.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;
using Fetches = std::vector<std::string>;

// Built from the number 517234567, which every accepted page address below carries.
const char* const kInfo = "http://api.5min.com/video/517234567/info.xml";

TEST(AolVideoParser, OnlyTheInformationServiceIsFetched)
{
    Canned<AolVideoParser> parser("http://on.aol.com/video/surfing-the-big-one-517234567?icid=1");
    parser.replies[kInfo] = CannedReply{Fixture("sites/aol/info.xml")};
    EXPECT_EQ(parser.Title(), "Surfing the \"Big One\"");
    EXPECT_EQ(parser.ImageUrl(), "http://pshared.5min.com/Thumbnails/517234567_1.jpg");
    EXPECT_EQ(parser.DownloadUrl(), "http://avideos.5min.com/301/517234567/517234567_4.mp4");
    EXPECT_EQ(parser.fetched, Fetches{kInfo});
}

TEST(AolVideoParser, VideoNumberInTheAddress)
{
    struct Row {
        const char* name;
        std::string url;
        std::string request;  // "" when nothing may be fetched
    };
    const Row rows[] = {
        {"number at the end", "http://www.aol.com/video/surfing-the-big-one/517234567", kInfo},
        {"number before a query", "http://on.aol.com/video/surfing-517234567?icid=1", kInfo},
        {"a number not followed by ? or / is passed over",
         "http://on.aol.com/video/top-10-waves-517234567/", kInfo},
        {"no number", "http://www.aol.com/video/surfing-the-big-one", ""},
        {"a number of 150 digits is asked for whole",
         "http://on.aol.com/video/surfing-" + std::string(150, '7') + "?icid=1",
         "http://api.5min.com/video/" + std::string(150, '7') + "/info.xml"},
        {"https is not read", "https://www.aol.com/video/surfing-517234567", ""},
        {"other host", "http://news.aol.com/video/surfing-517234567", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<AolVideoParser> parser(r.url);
        // Rows that expect no fetch still register the reply under kInfo. An address wrongly
        // accepted would then find data, ParserData would return true, and the check would fail.
        parser.replies[r.request.empty() ? kInfo : r.request] =
            CannedReply{Fixture("sites/aol/info.xml")};
        EXPECT_EQ(parser.ParserData(true), !r.request.empty());
        EXPECT_EQ(parser.fetched, !r.request.empty() ? Fetches{r.request} : Fetches{});
    }
}

TEST(AolVideoParser, MissingValuesLeaveTheirFields)
{
    Canned<AolVideoParser> parser("http://on.aol.com/video/surfing-517234567");
    // The title arrives as "Only+a+title" and comes out as "Only a title".
    parser.replies[kInfo] =
        CannedReply{"<rss><media:title type=\"plain\">Only+a+title</media:title></rss>"};
    // False because no video address is found, although the title is still kept.
    EXPECT_FALSE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), "Only a title");
    EXPECT_EQ(parser.fetched.size(), 1u);
    // The empty video address makes its getter ask the service again.
    EXPECT_EQ(parser.DownloadUrl(), "");
    EXPECT_EQ(parser.fetched.size(), 2u);
}

}  // namespace
