/*
 * Checks MetacafeVideoParser, which reads the flashvars parameter of one fetched page. Its
 * mediaData table gives the video address as mediaURL, then "?__gda__=", then the value, using the
 * preferred quality that has both parts. When no quality qualifies, the itemID hands the parser
 * over to the YouTube information service. Percent-encoded parameters are read too. A page with
 * neither an address nor an itemID gives false.
 */
#include "fetchcore/parser/sites/metacafe.h"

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

const char* const kPage = "http://www.metacafe.com/watch/8123456/amazing_card_trick/";

TEST(MetacafeVideoParser, OwnAddressIsPreferredOverItemId)
{
    Canned<MetacafeVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/metacafe/media-data.html")};
    // The handover reply is present but not expected to be used, so an unwanted handover would
    // show up as a second fetch.
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    EXPECT_TRUE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), "Amazing Card Trick");
    EXPECT_EQ(parser.ImageUrl(),
              "http://s4.mcstatic.com/thumb/8123456/21534012/4/catalog_item5/0/1/"
              "amazing_card_trick.jpg");
    // highDefinitionMP4 is preferred although the page lists MP4 first.
    EXPECT_EQ(parser.DownloadUrl(), "http://v.mccont.com/ItemFiles/8123456_hd.mp4?__gda__=hdkey");
    // Only the page is fetched; the itemID is not followed once the page's own address is found.
    EXPECT_EQ(parser.fetched, Fetches{kPage});
}

TEST(MetacafeVideoParser, ItemIdHandsOverToYoutube)
{
    Canned<MetacafeVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/metacafe/item-id-only.html")};
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    EXPECT_TRUE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), testing_parser::kHandoverTitle);
    EXPECT_EQ(parser.ImageUrl(), testing_parser::kHandoverImage);
    EXPECT_EQ(parser.DownloadUrl(), testing_parser::kHandoverVideo);
    EXPECT_EQ(parser.fetched, (Fetches{kPage, testing_parser::kHandoverInfo}));
}

TEST(MetacafeVideoParser, QualityChoice)
{
    auto page = [](const std::string& vars) {
        return "<param id=\"flashVars\" name=\"flashvars\" value=\"" + vars + "\" />";
    };
    struct Row {
        const char* name;
        std::string page;
        const char* video;  // "" when the YouTube video "abc" is expected
    };
    const Row rows[] = {
        {"MP4 before flv",
         page(R"(mediaData={"flv":{"key":"k","mediaURL":"http:\/\/m\/a.flv","value":"f"},)"
              R"("MP4":{"key":"k","mediaURL":"http:\/\/m\/a.mp4","value":"m"}}&itemID=abc&)"),
         "http://m/a.mp4?__gda__=m"},
        {"a quality without value is passed over",
         page(R"(mediaData={"flv":{"key":"k","mediaURL":"http:\/\/m\/a.flv","value":"f"},)"
              R"("MP4":{"key":"k","mediaURL":"http:\/\/m\/a.mp4"}}&itemID=abc&)"),
         "http://m/a.flv?__gda__=f"},
        {"no quality with both: itemID",
         page(R"(mediaData={"webm":{"key":"k","mediaURL":"http:\/\/m\/a.webm","value":"w"}})"
              R"(&itemID=abc&)"),
         ""},
        {"mediaURL without mediaData: itemID",
         page(R"(config={"mediaURL":"http:\/\/m\/a.mp4","value":"k"}&itemID=abc&)"), ""},
        {"percent-encoded parameters",
         page("mediaData%3D%7B%22MP4%22%3A%7B%22key%22%3A%22k%22%2C%22mediaURL%22%3A%22http%3A%5C%"
              "2F%5C%2Fm%5C%2Fa+b.mp4"
              "%22%2C%22value%22%3A%22k%22%7D%7D"),
         "http://m/a+b.mp4?__gda__=k"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<MetacafeVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
        EXPECT_TRUE(parser.ParserData(true));
        // Every row gives true, either from the page's own address or from the handover.
        EXPECT_EQ(parser.DownloadUrl(), *r.video ? r.video : testing_parser::kHandoverVideo);
    }
}

// Without player parameters, or with parameters holding neither an address nor an itemID,
// ParserData gives false after the single page fetch.
TEST(MetacafeVideoParser, NothingToFollow)
{
    struct Row {
        const char* name;
        const char* page;
    };
    const Row rows[] = {
        {"no player parameters", "<meta property=\"og:title\" content=\"T\" />"},
        {"parameters without address or itemID",
         "<param id=\"flashVars\" name=\"flashvars\" value=\"autoPlay=1\" />"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<MetacafeVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        EXPECT_FALSE(parser.ParserData(true));
        EXPECT_EQ(parser.fetched, Fetches{kPage});
    }
}

}  // namespace
