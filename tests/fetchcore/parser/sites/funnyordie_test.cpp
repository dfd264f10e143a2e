/*
 * Checks FunnyordieVideoParser on one fetched page. The og:title gives the title as written, and a
 * videothumbnail link of type image/jpeg gives the thumbnail. A source tag inside the writePlayer
 * script gives the video address, with blanks turned into plus. ParserData returns whether a video
 * address was found.
 */
#include "fetchcore/parser/sites/funnyordie.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;

const char* const kPage = "http://www.funnyordie.com/videos/0b1e/drunk-history-lincoln";

TEST(FunnyordieVideoParser, VideoPage)
{
    Canned<FunnyordieVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/funnyordie/video-page.html")};
    EXPECT_EQ(parser.Title(), "Drunk History: Lincoln &amp; Douglass");  // not decoded
    EXPECT_EQ(parser.ImageUrl(), "http://t.fod4.com/t/0b1e/c480x270_1.jpg");
    // The trailer before the player script and the source with a "," are passed over.
    EXPECT_EQ(parser.DownloadUrl(), "http://vo.fod4.com/v/0b1e/v600.mp4");
    // All three getters are answered from the one page fetch.
    EXPECT_EQ(parser.fetched, std::vector<std::string>{kPage});
}

TEST(FunnyordieVideoParser, PartsMissing)
{
    struct Row {
        const char* name;
        const char* page;
        const char* title;
        const char* image;
        const char* video;
    };
    // A source outside the player script is not read, a png thumbnail is passed over, and a title
    // is read even when no video is found.
    const Row rows[] = {
        {"no player script",
         "<meta property=\"og:title\" content=\"T\">\n<source src=\"http://v/a.mp4\" />", "T", "",
         ""},
        {"source only, blank turned into plus",
         "function writePlayer() {\n'<source src=\"http://v/a b.mp4\"/>'\n}", "", "",
         "http://v/a+b.mp4"},
        {"thumbnail without the jpeg type",
         "<link rel=\"videothumbnail\" href=\"http://t/a.png\" type=\"image/png\" />", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<FunnyordieVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        EXPECT_EQ(parser.ParserData(true), *r.video != '\0');
        EXPECT_EQ(parser.Title(), r.title);
        EXPECT_EQ(parser.ImageUrl(), r.image);
        EXPECT_EQ(parser.DownloadUrl(), r.video);
    }
}

}  // namespace
