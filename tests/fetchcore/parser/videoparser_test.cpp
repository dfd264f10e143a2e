/*
 * Tests the VideoParser base through Canned. It covers which fetch outcomes mark the parser failed
 * and stop later fetches, how WebData caches the page, that empty answers are fetched again, that
 * Stop blocks every fetch, and what the base getters and pattern helpers return. It also checks
 * the asserted caller errors and that Parser::SetProxy keeps its own copy of the proxy settings.
 */
#include "fetchcore/parser/videoparser.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include "fetchcore/support/boostutility.h"
#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;

const char* const kPage = "http://www.example.com/page";

TEST(VideoParser, FetchOutcomesThatEndFetching)
{
    struct Row {
        const char* name;
        int httpCode;
        int curlResult;
        bool failed;
    };
    // Any 4xx up to 499, no answer at all, and a failure to resolve or connect mark the parser
    // failed. A 503 does not, and neither does a transfer stopped by its callback.
    const Row rows[] = {
        {"success", 200, CURLE_OK, false},
        {"not found", 404, CURLE_OK, true},
        {"bad request", 400, CURLE_OK, true},
        {"last 4xx", 499, CURLE_OK, true},
        {"server error may pass", 503, CURLE_OK, false},
        {"no response at all", 0, CURLE_OPERATION_TIMEDOUT, true},
        {"proxy not resolved", -1, CURLE_COULDNT_RESOLVE_PROXY, true},
        {"host not resolved", -1, CURLE_COULDNT_RESOLVE_HOST, true},
        {"connection refused", -1, CURLE_COULDNT_CONNECT, true},
        {"stopped before any answer", -1, CURLE_ABORTED_BY_CALLBACK, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<VideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{"x", r.httpCode, r.curlResult};
        // An empty address fetches the page the parser was built for.
        parser.WebData("");
        EXPECT_EQ(parser.HttpCode(), r.httpCode);
        EXPECT_EQ(parser.Failed(), r.failed);
    }
}

TEST(VideoParser, WebDataCachesThePageButAlwaysFetchesAGivenAddress)
{
    Canned<VideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{"page"};
    parser.replies["http://other/doc"] = CannedReply{"doc"};

    EXPECT_EQ(parser.WebData(""), "page");
    // The second call is answered from the cache, so fetched stays at one.
    EXPECT_EQ(parser.WebData(""), "page");
    EXPECT_EQ(parser.fetched.size(), 1u);

    // An explicit address replaces the cache, even when it is not the page.
    EXPECT_EQ(parser.WebData("http://other/doc"), "doc");
    // The empty address now returns the other document, since the explicit fetch replaced the
    // cache.
    EXPECT_EQ(parser.WebData(""), "doc");
    // Naming the page fetches it again rather than reusing anything, making three fetches.
    EXPECT_EQ(parser.WebData(kPage), "page");
    EXPECT_EQ(parser.fetched.size(), 3u);
}

TEST(VideoParser, EmptyAnswersAreFetchedAgain)
{
    Canned<VideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{"", 503};
    // An empty 503 answer is not cached, so each call fetches again. After the 200 answer one
    // fetch serves both calls, for three in all.
    EXPECT_EQ(parser.GetHttpData(), "");
    EXPECT_EQ(parser.GetHttpData(), "");
    EXPECT_EQ(parser.fetched.size(), 2u);

    parser.replies[kPage] = CannedReply{"now", 200};
    EXPECT_EQ(parser.GetHttpData(), "now");
    EXPECT_EQ(parser.GetHttpData(), "now");
    EXPECT_EQ(parser.fetched.size(), 3u);
}

TEST(VideoParser, GetHttpDataStopsAfterAFailure)
{
    Canned<VideoParser> parser(kPage);
    EXPECT_EQ(parser.GetHttpData(), "");  // 404
    EXPECT_TRUE(parser.Failed());
    // After the failure the call returns empty without fetching again.
    EXPECT_EQ(parser.GetHttpData(), "");
    EXPECT_EQ(parser.fetched.size(), 1u);
}

TEST(VideoParser, StopSkipsEveryLaterFetch)
{
    Canned<VideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{"page"};
    // Stop comes before any fetch, so neither an explicit address nor the page is requested.
    parser.Stop();
    EXPECT_EQ(parser.WebData(kPage), "");
    EXPECT_EQ(parser.GetHttpData(), "");
    EXPECT_TRUE(parser.fetched.empty());
}

TEST(VideoParser, BaseGettersFindNothing)
{
    Canned<VideoParser> parser(kPage);
    EXPECT_EQ(parser.Title(), "");
    EXPECT_EQ(parser.ImageUrl(), "");
    EXPECT_EQ(parser.DownloadUrl(), "");
    EXPECT_EQ(parser.FaviconUrl(), "");
    EXPECT_TRUE(parser.fetched.empty());
}

TEST(VideoParser, PatternSearchesDifferOnlyInLineBreaks)
{
    Canned<VideoParser> parser(kPage);
    // SimpleRegularParse does not let . match \n, \r or \f. ParseTitle, and
    // BoostUtility::SimpleRegularParse with 0, let . match a newline.
    EXPECT_EQ(VideoParser::SimpleRegularParse("a\nb", "a.b"), "");
    EXPECT_EQ(VideoParser::SimpleRegularParse("a\rb", "a.b"), "");
    EXPECT_EQ(VideoParser::SimpleRegularParse("a\fb", "a.b"), "");
    EXPECT_EQ(parser.ParseTitle("a\nb", "a.b"), "a\nb");
    EXPECT_EQ(BoostUtility::SimpleRegularParse("a\nb", "a.b", 0), "a\nb");

    // The result is the capture group. It is a, not a&b, so the search does not return the longest
    // match for .+.
    EXPECT_EQ(VideoParser::SimpleRegularParse("title=a&b&", "title=(.+)&"), "a");
    // An empty text or an empty pattern gives an empty result, in both helpers.
    EXPECT_EQ(VideoParser::SimpleRegularParse("", "a"), "");
    EXPECT_EQ(VideoParser::SimpleRegularParse("a", ""), "");
    EXPECT_EQ(parser.ParseTitle("", "a"), "");
    EXPECT_EQ(parser.ParseTitle("a", ""), "");
}

TEST(ParserDeathTest, CallerErrors)
{
    Canned<VideoParser> parser(kPage);
    // Request with an empty address stops on its assert.
    EXPECT_DEATH(parser.VideoParser::Request(""), "!strUri.empty\\(\\)");
    EXPECT_DEATH(Parser::SetProxy(nullptr), "");
}

TEST(Parser, SetProxyKeepsACopy)
{
    // Fields in declaration order; nPort is 3128 and szHost, szUser and the password follow.
    tagProxyParam proxy = {0, 3128, "proxy.local", "user", "pw"};
    EXPECT_EQ(Parser::SetProxy(&proxy), 1);
    // Changing the caller's struct after the call leaves the stored settings unchanged.
    proxy.nPort = 1;
    const tagProxyParam copy = Parser::ProxyParam();
    EXPECT_EQ(copy.nPort, 3128);
    EXPECT_STREQ(copy.szHost, "proxy.local");
    EXPECT_STREQ(copy.szUser, "user");
}

}  // namespace
