/*
 * Checks BreakVideoParser on one fetched page. The page's player configuration gives the title,
 * thumbnail and video address. An embedded YouTube player hands the parser over to the YouTube
 * information service through the shared handover replies. A configuration without an icon still
 * makes ParserData true, and a page with neither part gives false.
 */
#include "fetchcore/parser/sites/break.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"
#include "tests/fetchcore/parser/sites/youtubehandover.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;
using Fetches = std::vector<std::string>;

const char* const kPage = "http://www.break.com/video/dog-skateboards-down-hill-2287141";

TEST(BreakVideoParser, PlayerConfiguration)
{
    Canned<BreakVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/break/flashvars.html")};
    EXPECT_EQ(parser.Title(), "Dog Skateboards Down Hill!");
    EXPECT_EQ(parser.ImageUrl(), "http://media1.break.com/dnet/media/2012/1/dog.jpg");
    // Each value ends at its first quote; the icon after the configuration is not read.
    EXPECT_EQ(parser.DownloadUrl(), "http://video1.break.com/dnet/media/2012/1/dog.flv?8b2f1c0de");
    EXPECT_EQ(parser.fetched, Fetches{kPage});
}

// ParserData returns true here although no video address is found.
TEST(BreakVideoParser, ConfigurationWithoutIconGivesNoAddressButTrue)
{
    Canned<BreakVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/break/flashvars-without-icon.html")};
    EXPECT_TRUE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), "No Icon Here");
    EXPECT_EQ(parser.ImageUrl(), "http://media1.break.com/dnet/media/2012/1/noicon.jpg");
    EXPECT_EQ(parser.fetched.size(), 1u);
    // The missing address is looked for again on every call of its getter.
    EXPECT_EQ(parser.DownloadUrl(), "");
    // ParserData's fetch and the getter's fetch both ask for the same page.
    EXPECT_EQ(parser.fetched, (Fetches{kPage, kPage}));
}

TEST(BreakVideoParser, EmbeddedYoutubePlayer)
{
    Canned<BreakVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/break/embedded-youtube.html")};
    // The handover reply is registered under the YouTube information address, which becomes the
    // second and last fetch.
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    EXPECT_TRUE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), testing_parser::kHandoverTitle);
    EXPECT_EQ(parser.ImageUrl(), testing_parser::kHandoverImage);
    EXPECT_EQ(parser.DownloadUrl(), testing_parser::kHandoverVideo);
    // After the page, only the information service is asked; no watch page is fetched.
    EXPECT_EQ(parser.fetched, (Fetches{kPage, testing_parser::kHandoverInfo}));
}

TEST(BreakVideoParser, PageWithoutEitherGivesFalse)
{
    Canned<BreakVideoParser> parser(kPage);
    parser.replies[kPage] =
        CannedReply{"<html><iframe src=\"http://www.youtube.com/embed/abc\"></iframe></html>"};
    EXPECT_FALSE(parser.ParserData(true));  // no "?" after the id
    EXPECT_EQ(parser.fetched, Fetches{kPage});
}

}  // namespace
