/*
 * Checks DailymotionVideoParser, which fetches the video page once and reads everything from that
 * stored page. The title and thumbnail come from og meta tags. The video address comes from the
 * flashvars statement, where hd720URL is taken first and the other qualities after it. A 503 reply
 * is fetched again by the next getter, while the 404 for an unknown address ends fetching after
 * the first try.
 */
#include "fetchcore/parser/sites/dailymotion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;

const char* const kPage = "http://www.dailymotion.com/video/x1abc_funny-cat_animals";

TEST(DailymotionVideoParser, GettersReadTheCachedPageEachTime)
{
    Canned<DailymotionVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/dailymotion/video-page.html")};
    // Two rounds of all three getters show that the values are read from the stored page and not
    // fetched again.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(parser.Title(), "Funny Cat Video");
        EXPECT_EQ(parser.ImageUrl(), "http://s1.dmcdn.net/x1abc/526x297-abc.jpg");
        EXPECT_EQ(parser.DownloadUrl(),
                  "http://www.dailymotion.com/cdn/H264-1280x720/video/x1abc.mp4?auth=1-hd");
    }
    EXPECT_EQ(parser.fetched, std::vector<std::string>{kPage});
}

TEST(DailymotionVideoParser, QualityChoice)
{
    // Wraps a configuration in a flashvars statement closed by "};"; the row without that ending
    // shows that no address is found without it.
    auto page = [](const std::string& configuration) {
        return "<script>\nvar a = 1;\nvar player = new P(); var flashvars = " + configuration +
               "};\n</script>\n";
    };
    struct Row {
        const char* name;
        std::string page;
        const char* video;
    };
    const Row rows[] = {
        {"hd720URL first", Fixture("sites/dailymotion/video-page.html"),
         "http://www.dailymotion.com/cdn/H264-1280x720/video/x1abc.mp4?auth=1-hd"},
        {"an empty hd720URL wins over lower qualities",
         Fixture("sites/dailymotion/empty-hd720.html"), ""},
        {"without hd720URL the next quality present",
         page(R"({"ldURL":"http:\/\/m\/ld.mp4","sdURL":"http:\/\/m\/sd.mp4",)"), "http://m/sd.mp4"},
        {"a key without a following comma is passed over",
         page(R"({"sdURL":"http:\/\/m\/sd.mp4","hd720URL":"http:\/\/m\/hd.mp4")"),
         "http://m/sd.mp4"},
        {"decoded, then blanks become plus", page("{%22hqURL%22:%22http://m/a+b%2Bc.mp4%22,"),
         "http://m/a+b+c.mp4"},
        {"no flashvars", "<script>var config = {\"hd720URL\":\"http://m/hd.mp4\",};</script>", ""},
        {"no end of the statement", "var flashvars = {\"hd720URL\":\"http://m/hd.mp4\",", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<DailymotionVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        EXPECT_EQ(parser.DownloadUrl(), r.video);
    }
}

TEST(DailymotionVideoParser, MetaTags)
{
    struct Row {
        const char* name;
        const char* page;
        const char* title;
        const char* image;
    };
    // Only the outer blanks and quotes of the content are trimmed, so inner quotes stay, and
    // escaped slashes are undone. The tag must be spelled exactly, with double quotes and a single
    // blank.
    const Row rows[] = {
        {"quotes and blanks trimmed, the rest kept",
         "<meta property=\"og:title\" content=\" \"Cat\" & \"Dog\"  \"/>\n"
         "<meta property=\"og:image\" content=\"http:\\/\\/i\\/a b.jpg\" />",
         "Cat\" & \"Dog", "http://i/a b.jpg"},
        {"other spelling of the tag is not found",
         "<meta property='og:title' content=\"T\" />\n<meta  property=\"og:image\" content=\"I\"/>",
         "", ""},
        {"no end of the tag", "<meta property=\"og:title\" content=\"T\">", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<DailymotionVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        EXPECT_EQ(parser.Title(), r.title);
        EXPECT_EQ(parser.ImageUrl(), r.image);
    }
}

TEST(DailymotionVideoParser, UnreachablePageIsFetchedAgainUntilItFailsForGood)
{
    Canned<DailymotionVideoParser> busy(kPage);
    // After a 503, each getter fetches again, so Title and DownloadUrl make two fetches.
    busy.replies[kPage] = CannedReply{"", 503};
    EXPECT_EQ(busy.Title(), "");
    EXPECT_EQ(busy.DownloadUrl(), "");
    EXPECT_EQ(busy.fetched.size(), 2u);

    // No reply is registered, so Canned answers 404.
    Canned<DailymotionVideoParser> gone(kPage);  // 404
    EXPECT_EQ(gone.Title(), "");
    EXPECT_EQ(gone.ImageUrl(), "");
    EXPECT_EQ(gone.DownloadUrl(), "");
    EXPECT_EQ(gone.fetched.size(), 1u);
}

}  // namespace
