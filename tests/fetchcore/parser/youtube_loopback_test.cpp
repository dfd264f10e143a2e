// The YouTube parser over real HTTP: the fixture server is the proxy, so the parser's fixed
// http://www.youtube.com/... addresses reach it unchanged.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetchcore/parser/sites/youtube.h"
#include "tests/fetchcore/net/loopback.h"
#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Fixture;

// kWatch is the address the parser is built from; kInfo is the information service address for the
// same id abc.
const char* const kWatch = "http://www.youtube.com/watch?v=abc";
const char* const kInfo = "http://www.youtube.com/get_video_info?video_id=abc";

class YoutubeLoopback : public testnet::LoopbackTest {
protected:
    // status and errorFirst are set on the route as given. ServerErrorLeavesLaterGettersFreeToTry
    // reads errorFirst 3 as three leading 503 answers.
    void Serve(const std::string& key, const std::string& body, int status = 200,
               int errorFirst = 0)
    {
        fixtures::Route route;
        route.key = key;
        route.status = status;
        route.errorFirst = errorFirst;
        route.Body(body);
        ASSERT_TRUE(server.SetRoute(route));
    }

    // The proxied request log in order, each entry required to be a proxy request.
    std::vector<std::string> Requested()
    {
        std::vector<std::string> urls;
        for (const fixtures::LogEntry& e : server.Log()) {
            EXPECT_TRUE(e.proxied) << e.url;
            urls.push_back(e.url);
        }
        return urls;
    }
};

TEST_F(YoutubeLoopback, InformationServiceThroughTheProxy)
{
    Serve(kInfo, Fixture("youtube/info-three-signed-formats.txt"));
    // Only the information service is routed, and the log shows it is the one document fetched.
    YoutubeVideoParser parser(kWatch);
    EXPECT_EQ(parser.Title(), "Tom & Jerry");
    EXPECT_EQ(parser.ImageUrl(), "http://i.example/vi/abc/default.jpg");
    EXPECT_EQ(parser.DownloadUrl(),
              "http://media.example/videoplayback?itag=22&id=x&signature=SIG22");
    EXPECT_EQ(Requested(), std::vector<std::string>{kInfo});
    EXPECT_EQ(parser.HttpCode(), 200);
}

TEST_F(YoutubeLoopback, RefusedServiceFallsBackToTheWatchPage)
{
    // With the service refusing, the video and the hqdefault image come from the watch page, which
    // is fetched second.
    Serve(kInfo, Fixture("youtube/info-status-fail.txt"));
    Serve(kWatch, Fixture("youtube/watch-page-player.html"));
    YoutubeVideoParser parser(kWatch);
    EXPECT_EQ(parser.DownloadUrl(),
              "http://media.example/videoplayback?itag=22&id=x&signature=PAGE22");
    EXPECT_EQ(parser.ImageUrl(), "http://i.example/vi/abc/hqdefault.jpg");
    EXPECT_EQ(Requested(), (std::vector<std::string>{kInfo, kWatch}));
}

TEST_F(YoutubeLoopback, VideoIdComesFromTheFirstKeyEndingInV)
{
    // nav=1 comes first and ends in v, so the parser asks for video_id=1 and abc is never used.
    const std::string watch = "http://www.youtube.com/watch?nav=1&v=abc&feature=related";
    Serve("http://www.youtube.com/get_video_info?video_id=1",
          Fixture("youtube/info-three-signed-formats.txt"));
    YoutubeVideoParser parser(watch);
    EXPECT_EQ(parser.Title(), "Tom & Jerry");
    EXPECT_EQ(Requested(),
              std::vector<std::string>{"http://www.youtube.com/get_video_info?video_id=1"});
}

TEST_F(YoutubeLoopback, FormatListWithoutCommaGivesNoVideo)
{
    // With a single format whose list has no comma, the title is still found but no video address
    // is.
    Serve(kInfo, Fixture("youtube/info-single-format.txt"));
    YoutubeVideoParser parser(kWatch);
    EXPECT_EQ(parser.Title(), "Alone");
    EXPECT_EQ(parser.DownloadUrl(), "");
}

TEST_F(YoutubeLoopback, NotFoundStopsEveryLaterFetch)
{
    // Unrouted addresses answer 404: the first getter still tries the watch page within its
    // run, the later ones fetch nothing.
    YoutubeVideoParser parser(kWatch);
    // Nothing is routed, so the first getter's fetches answer 404 and mark the parser failed.
    EXPECT_EQ(parser.Title(), "");
    EXPECT_EQ(parser.HttpCode(), 404);
    const size_t requests = server.Log().size();
    EXPECT_GE(requests, 1u);
    EXPECT_EQ(parser.ImageUrl(), "");
    EXPECT_EQ(parser.DownloadUrl(), "");
    // The later getters add no request to the log.
    EXPECT_EQ(server.Log().size(), requests);
}

TEST_F(YoutubeLoopback, ServerErrorLeavesLaterGettersFreeToTry)
{
    // Both documents answer 503 to every attempt of the first round, then work.
    Serve(kInfo, Fixture("youtube/info-three-signed-formats.txt"), 200, 3);
    Serve(kWatch, "", 503, 3);
    YoutubeVideoParser parser(kWatch);
    // The first Title spends the failing round and ends empty with 503. A 503 does not mark the
    // parser failed and an empty result is not kept, so the second Title fetches again and
    // succeeds.
    EXPECT_EQ(parser.Title(), "");
    EXPECT_EQ(parser.HttpCode(), 503);
    EXPECT_EQ(parser.Title(), "Tom & Jerry");
    EXPECT_EQ(parser.ImageUrl(), "http://i.example/vi/abc/default.jpg");
}

}  // namespace
