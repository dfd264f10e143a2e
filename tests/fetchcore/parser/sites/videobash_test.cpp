#include "fetchcore/parser/sites/videobash.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;

const char* const kPage = "http://www.videobash.com/video_show/crazy-stunt-fail-123456";

TEST(VideoBashVideoParser, VideoPage)
{
    Canned<VideoBashVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/videobash/video-page.html")};
    EXPECT_EQ(parser.Title(), "Crazy Stunt Fail");
    EXPECT_EQ(parser.ImageUrl(), "http://cdn.videobash.com/thumbs/stunt.jpg");
    // The quote and the blank inside the quoted piece are dropped.
    EXPECT_EQ(parser.DownloadUrl(), "http://cdn.videobash.com/videos/dontstop.mp4");
    // Asked a second time, the same address comes back without a new fetch, as the single entry in
    // fetched shows.
    EXPECT_EQ(parser.DownloadUrl(), "http://cdn.videobash.com/videos/dontstop.mp4");
    EXPECT_EQ(parser.fetched, std::vector<std::string>{kPage});
}

TEST(VideoBashVideoParser, FileAddressForms)
{
    struct Row {
        const char* name;
        const char* script;
        const char* video;
    };
    // In the plus row, removing quotes and blanks from ' + ' between cdn.vb/v/ and a.mp4 leaves
    // the +, which gives cdn.vb/v/+a.mp4.
    const Row rows[] = {
        {"https", "flashvars += 'f=' + 'https://' + 'cdn.vb/v/a.mp4';", "https://cdn.vb/v/a.mp4"},
        {"blanks around the piece", "flashvars+= 'f=' + 'http://' + ' cdn.vb/v/a.mp4 ';",
         "http://cdn.vb/v/a.mp4"},
        {"only quotes and blanks are dropped, a plus between pieces stays",
         "flashvars = 'f=' + 'http://' + 'cdn.vb/v/' + 'a.mp4';", "http://cdn.vb/v/+a.mp4"},
        {"address on the next line", "flashvars += 'f=' +\n'http://' + 'cdn.vb/v/a.mp4';", ""},
        {"no scheme piece", "flashvars += 'f=' + 'cdn.vb/v/a.mp4';", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<VideoBashVideoParser> parser(kPage);
        // Each snippet is wrapped in a script element on its own line.
        parser.replies[kPage] = CannedReply{std::string("<script>\n") + r.script + "\n</script>"};
        EXPECT_EQ(parser.DownloadUrl(), r.video);
    }
}

TEST(VideoBashVideoParser, EmptyResultsAreLookedForAgain)
{
    Canned<VideoBashVideoParser> parser(kPage);
    // An empty 503 answer yields an empty title. A 503 does not mark the parser failed, so the
    // next Title fetches the page again.
    parser.replies[kPage] = CannedReply{"", 503};
    EXPECT_EQ(parser.Title(), "");
    parser.replies[kPage] = CannedReply{Fixture("sites/videobash/video-page.html")};
    EXPECT_EQ(parser.Title(), "Crazy Stunt Fail");
    EXPECT_EQ(parser.ImageUrl(), "http://cdn.videobash.com/thumbs/stunt.jpg");
    // Two fetches, the 503 one and the good one; ImageUrl reuses the second page.
    EXPECT_EQ(parser.fetched.size(), 2u);
}

}  // namespace
