/*
 * Checks LiveLeakVideoParser on one fetched page. The player configuration gives the video
 * address, taking hd_file_url ahead of file_url, and the page gives the title and thumbnail. When
 * the content's iframe embeds YouTube, the parser hands over to the YouTube information service
 * and takes the title, thumbnail and video from it. An iframe from another player gives no video.
 */
#include "fetchcore/parser/sites/liveleak.h"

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

const char* const kPage = "http://www.liveleak.com/view?i=f9a_1355400000";

TEST(LiveLeakVideoParser, PlayerConfiguration)
{
    struct Row {
        const char* name;
        const char* page;
        const char* title;
        const char* image;
        const char* video;
    };
    // The expected titles carry the "LiveLeak.com - " prefix; the second row expects no thumbnail.
    const Row rows[] = {
        {"hd_file_url before file_url", "sites/liveleak/player-config.html",
         "LiveLeak.com - Storm over the bay", "http://edge.liveleak.com/80281E/u/thumbs/storm.jpg",
         "http://edge.liveleak.com/storm_hd.mp4?h=2"},
        {"file_url alone", "sites/liveleak/player-config-without-hd.html",
         "LiveLeak.com - Storm, low quality only", "", "http://edge.liveleak.com/storm_sd.mp4?h=3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<LiveLeakVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{Fixture(r.page)};
        EXPECT_TRUE(parser.ParserData(true));
        EXPECT_EQ(parser.Title(), r.title);
        EXPECT_EQ(parser.DownloadUrl(), r.video);
        // Title and DownloadUrl are both answered from the one page fetch.
        EXPECT_EQ(parser.fetched, Fetches{kPage});
        EXPECT_EQ(parser.ImageUrl(), r.image);
    }
}

TEST(LiveLeakVideoParser, EmbeddedYoutubePlayer)
{
    Canned<LiveLeakVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/liveleak/iframe-youtube.html")};
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    EXPECT_TRUE(parser.ParserData(true));
    // The page's title and thumbnail are replaced by YouTube's.
    EXPECT_EQ(parser.Title(), testing_parser::kHandoverTitle);
    EXPECT_EQ(parser.ImageUrl(), testing_parser::kHandoverImage);
    EXPECT_EQ(parser.DownloadUrl(), testing_parser::kHandoverVideo);
    EXPECT_EQ(parser.fetched, (Fetches{kPage, testing_parser::kHandoverInfo}));
}

TEST(LiveLeakVideoParser, IframeFromAnotherPlayerGivesNothing)
{
    Canned<LiveLeakVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/liveleak/iframe-other-player.html")};
    // The handover reply is registered so that a wrong handover would succeed and show up in the
    // fetched list.
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    // The YouTube link in the comments does not count: the content's iframe decides.
    EXPECT_FALSE(parser.ParserData(true));
    EXPECT_EQ(parser.Title(), "LiveLeak.com - Clip from another player");
    EXPECT_EQ(parser.DownloadUrl(), "");
    // ParserData fetches the page, then DownloadUrl fetches it again because the video address is
    // still empty.
    EXPECT_EQ(parser.fetched, (Fetches{kPage, kPage}));
}

}  // namespace
