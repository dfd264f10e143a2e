/*
 * Tests the video parser against canned replies: each Canned<YoutubeVideoParser> is given replies
 * per address and records every address it asks for in fetched. Tests can therefore check both
 * what Title, ImageUrl and DownloadUrl return and how many requests each call costs. The parser
 * asks the information service first and reads the watch page only when the service refuses or
 * answers empty. Other tests call GetYoutubeDataForUrl and AnalyzeDownloadUrl directly to pin down
 * the video id rules and the format choice rules.
 */
#include "fetchcore/parser/sites/youtube.h"

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;

const char* const kWatch = "http://www.youtube.com/watch?v=abc";
// The service address expected for kWatch: the id taken from after v= becomes the video_id
// parameter.
const char* const kInfo = "http://www.youtube.com/get_video_info?video_id=abc";

// Builds the address DownloadUrl is expected to return, the stream's url followed by &signature=.
// For example, Media("22", "SIG22") gives ...videoplayback?itag=22&id=x&signature=SIG22, whether
// the fixture named the field sig or signature.
std::string Media(const char* itag, const char* signature)
{
    return std::string("http://media.example/videoplayback?itag=") + itag +
           "&id=x&signature=" + signature;
}

// Both fixtures must yield the same title and thumbnail; they differ only in which entry of the
// format list ends up chosen.
TEST(YoutubeVideoParser, InformationServiceGivesAllThree)
{
    struct Row {
        const char* name;
        const char* fixture;
        std::string address;
    };
    const Row rows[] = {
        {"the format list's order decides, sig field", "youtube/info-three-signed-formats.txt",
         Media("22", "SIG22")},
        {"best format unsigned, next one has signature field",
         "youtube/info-best-format-unsigned.txt", Media("43", "SIG43")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<YoutubeVideoParser> parser(kWatch);
        parser.replies[kInfo] = CannedReply{Fixture(r.fixture)};
        EXPECT_EQ(parser.Title(), "Tom & Jerry");  // "%26" inside the title does not end it
        EXPECT_EQ(parser.ImageUrl(), "http://i.example/vi/abc/default.jpg");
        EXPECT_EQ(parser.DownloadUrl(), r.address);
        EXPECT_EQ(parser.fetched, std::vector<std::string>{kInfo});  // one fetch for all three
        // The chosen address must come out fully percent-decoded, with no escape left in it.
        EXPECT_EQ(parser.DownloadUrl().find('%'), std::string::npos);
    }
}

// A failing status from the service sends the parser to the watch page, which then supplies all
// three values.
TEST(YoutubeVideoParser, RefusedServiceFallsBackToTheWatchPage)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    parser.replies[kInfo] = CannedReply{Fixture("youtube/info-status-fail.txt")};
    parser.replies[kWatch] = CannedReply{Fixture("youtube/watch-page-player.html")};

    EXPECT_EQ(parser.DownloadUrl(), Media("22", "PAGE22"));
    // The page's title is inserted decoded, so it ends at its first "&".
    EXPECT_EQ(parser.Title(), "Tom ");
    // The watch page names a different thumbnail file than the service fixtures do, which shows
    // that this value came from the page.
    EXPECT_EQ(parser.ImageUrl(), "http://i.example/vi/abc/hqdefault.jpg");
    // Order matters: the service is tried first, then the page, each exactly once.
    EXPECT_EQ(parser.fetched, (std::vector<std::string>{kInfo, kWatch}));
}

TEST(YoutubeVideoParser, EmptyServiceAnswerFallsBackAsWell)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    // An empty body with status 503 is treated like a refusal and also leads to the watch page.
    parser.replies[kInfo] = CannedReply{"", 503};
    parser.replies[kWatch] = CannedReply{Fixture("youtube/watch-page-player.html")};
    EXPECT_EQ(parser.DownloadUrl(), Media("22", "PAGE22"));
}

TEST(YoutubeVideoParser, VideoIdRules)
{
    struct Row {
        const char* name;
        const char* url;
        const char* request;  // "" when nothing may be fetched
    };
    const Row rows[] = {
        {"plain watch page", "http://www.youtube.com/watch?v=abc",
         "http://www.youtube.com/get_video_info?video_id=abc"},
        {"further parameter after the id", "http://www.youtube.com/watch?v=abc&feature=related",
         "http://www.youtube.com/get_video_info?video_id=abc"},
        {"earlier key ending in v", "http://www.youtube.com/watch?nav=1&v=abc",
         "http://www.youtube.com/get_video_info?video_id=1"},
        {"id ended by a slash", "http://www.youtube.com/watch?v=abc/x",
         "http://www.youtube.com/get_video_info?video_id=abc"},
        {"https is not read", "https://www.youtube.com/watch?v=abc", ""},
        {"host without www", "http://youtube.com/watch?v=abc", ""},
        {"no v= at all", "http://www.youtube.com/user/someone", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<YoutubeVideoParser> parser(r.url);
        // No replies are canned here, so the result is expected to be empty; the test only checks
        // which address, if any, was requested.
        EXPECT_EQ(parser.GetYoutubeDataForUrl(r.url, ""), "");
        // An empty request string marks rows whose address is rejected before any fetch.
        if (*r.request == '\0') {
            EXPECT_TRUE(parser.fetched.empty());
        } else {
            // ASSERT rather than EXPECT, so front() is never read from an empty vector.
            ASSERT_FALSE(parser.fetched.empty());
            EXPECT_EQ(parser.fetched.front(), r.request);
        }
    }
}

TEST(YoutubeVideoParser, ExtraQueryJoinsTheServiceRequest)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    // The extra query is appended after the video_id, joined with &.
    parser.GetYoutubeDataForUrl(kWatch, "ps=vevo");
    ASSERT_FALSE(parser.fetched.empty());
    EXPECT_EQ(parser.fetched.front(), std::string(kInfo) + "&ps=vevo");
}

TEST(YoutubeVideoParser, FormatChoice)
{
    // Stream maps as they stand inside a description (encoded twice).
    const std::string signed22 = "itag%3D22%26url%3Dhttp%253A%252F%252Fm%252F22%26sig%3DS22";
    const std::string signed43 = "itag%3D43%26url%3Dhttp%253A%252F%252Fm%252F43%26signature%3DS43";
    const std::string unsigned22 = "itag%3D22%26url%3Dhttp%253A%252F%252Fm%252F22";
    const std::string signed225 = "itag%3D225%26url%3Dhttp%253A%252F%252Fm%252F225%26sig%3DS225";
    struct Row {
        const char* name;
        std::string formats;
        std::string map;
        const char* address;
    };
    // fmt_list decodes to entries like 22/a,43/b, and formats are tried in that order rather than
    // the map's; the first with a signed map entry wins. A list without a comma gives nothing.
    // Numbers longer than three characters or empty are passed over. Itag 22 matches inside
    // itag=225.
    const Row rows[] = {
        {"first listed signed format wins", "22%2Fa%2C43%2Fb", signed43 + "%2C" + signed22,
         "http://m/22&signature=S22"},
        {"single format without a comma gives nothing", "22%2Fa", signed22, ""},
        {"unsigned last entry makes the format count as missing", "22%2Fa%2C43%2Fb",
         signed43 + "%2C" + unsigned22, "http://m/43&signature=S43"},
        {"only an unsigned entry", "22%2Fa%2C99%2Fb", unsigned22, ""},
        {"itag is a substring test", "22%2Fa%2C99%2Fb", signed225, "http://m/225&signature=S225"},
        {"format number longer than three characters is skipped", "2222%2Fa%2C43%2Fb",
         "itag%3D2222%26url%3Dhttp%253A%252F%252Fm%252Fx%26sig%3DX%2C" + signed43,
         "http://m/43&signature=S43"},
        {"empty format numbers are skipped", "%2Fa%2C43%2Fb", signed43,
         "http://m/43&signature=S43"},
        {"no stream map", "22%2Fa%2C43%2Fb", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<YoutubeVideoParser> parser(kWatch);
        // Reply data carrying just the two fields the format choice reads.
        const std::string data =
            "fmt_list=" + r.formats + "&url_encoded_fmt_stream_map=" + r.map + "&";
        EXPECT_EQ(parser.AnalyzeDownloadUrl(data), r.address);
    }
    Canned<YoutubeVideoParser> parser(kWatch);
    // Data with neither field yields an empty address.
    EXPECT_EQ(parser.AnalyzeDownloadUrl("title=x&"), "");
}

TEST(YoutubeVideoParser, AddressKeepsPlusAndSlashes)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    // "+" decodes to a blank and comes back as "+"; "\/" comes back as "/".
    const std::string data =
        "fmt_list=5%2Fa%2C6%2Fb&url_encoded_fmt_stream_map=itag%3D5%26url%3Dhttp%253A%255C%252F"
        "%255C%252Fm%252Fa%252Bb%26sig%3DA.B&";
    // The url decodes to http:\/\/m/a+b, so each \/ pair must become / and the + must survive. The
    // signature A.B keeps its dot.
    EXPECT_EQ(parser.AnalyzeDownloadUrl(data), "http://m/a+b&signature=A.B");
}

TEST(YoutubeVideoParser, SingleFormatListLeavesTheVideoMissing)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    parser.replies[kInfo] = CannedReply{Fixture("youtube/info-single-format.txt")};
    // The fixture lists one format, so by the no-comma rule no address can be found, although the
    // title can.
    EXPECT_EQ(parser.Title(), "Alone");
    EXPECT_EQ(parser.DownloadUrl(), "");
    // Each getter whose field is empty runs the whole procedure again.
    EXPECT_EQ(parser.DownloadUrl(), "");
    // Title's run costs 1 request, then each empty DownloadUrl adds one more: 1 + 2 = 3.
    EXPECT_EQ(parser.fetched.size(), 3u);
}

TEST(YoutubeVideoParser, MissingThumbnailFetchesAgain)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    parser.replies[kInfo] = CannedReply{"status=ok&title=Only+title&video_id=abc"};
    EXPECT_EQ(parser.Title(), "Only title");
    EXPECT_EQ(parser.Title(), "Only title");
    // The second Title is answered from the stored field, so there is still only one request.
    EXPECT_EQ(parser.fetched.size(), 1u);
    // No thumbnail: the whole procedure runs again and asks the service once more.
    EXPECT_EQ(parser.ImageUrl(), "");
    EXPECT_EQ(parser.fetched.size(), 2u);
}

TEST(YoutubeVideoParser, NotFoundEndsFetchingButServerErrorsDoNot)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    parser.replies[kInfo] = CannedReply{"", 404};
    EXPECT_EQ(parser.Title(), "");
    // Whatever the 404 cost is recorded here; the later getters must add nothing to it.
    const size_t afterFirst = parser.fetched.size();
    EXPECT_EQ(parser.ImageUrl(), "");
    EXPECT_EQ(parser.DownloadUrl(), "");
    EXPECT_EQ(parser.fetched.size(), afterFirst);

    Canned<YoutubeVideoParser> busy(kWatch);
    busy.replies[kInfo] = CannedReply{"", 503};
    busy.replies[kWatch] = CannedReply{"", 503};
    EXPECT_EQ(busy.Title(), "");
    // A 503 from both service and page costs two requests and does not stop later attempts.
    EXPECT_EQ(busy.fetched.size(), 2u);
    busy.replies[kInfo] = CannedReply{Fixture("youtube/info-three-signed-formats.txt")};
    // The next getter starts over at the service and succeeds with one more request, three in all.
    EXPECT_EQ(busy.Title(), "Tom & Jerry");
    EXPECT_EQ(busy.fetched.size(), 3u);
}

TEST(YoutubeVideoParser, StoppedParserFetchesNothing)
{
    Canned<YoutubeVideoParser> parser(kWatch);
    parser.replies[kInfo] = CannedReply{Fixture("youtube/info-three-signed-formats.txt")};
    // Stop comes before any getter, so every getter returns empty and nothing is requested, even
    // though a reply is ready.
    parser.Stop();
    EXPECT_EQ(parser.Title(), "");
    EXPECT_EQ(parser.DownloadUrl(), "");
    EXPECT_TRUE(parser.fetched.empty());
}

}  // namespace
