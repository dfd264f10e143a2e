/*
 * Tests the Vevo parser, which takes title, image and video from YouTube only. It finds the isrc
 * code, asks kService for it, and hands the YouTube version named in the answer to the information
 * service with &ps=vevo. The code is read from the address after # when there is one, otherwise
 * from the watch page, which is then fetched first. NothingToFollow shows that a missing code or
 * an answer without a YouTube version makes the parse fail with no further fetch.
 */
#include "fetchcore/parser/sites/vevo.h"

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

const char* const kService =
    "http://videoplayer.vevo.com/VideoService/AuthenticateVideo?isrc=USUV71200001"
    "&domain=www.vevo.com";
// The handover address with &ps=vevo appended; the plain kHandoverInfo has no reply set in these
// tests.
const std::string kVevoInfo = std::string(testing_parser::kHandoverInfo) + "&ps=vevo";

TEST(VevoVideoParser, EverythingComesFromYoutube)
{
    const char* const kWatch = "http://www.vevo.com/watch/artist/song/USUV71200001";
    struct Row {
        const char* name;
        const char* url;
        Fetches fetched;
    };
    // The # forms expect the code cut at a slash and percent-decoded. %30 is the digit 0, so
    // USUV7120%30001 becomes USUV71200001 and yields the same service address.
    const Row rows[] = {
        {"code after # skips the page",
         "http://www.vevo.com/watch/artist/song#USUV71200001",
         {kService, kVevoInfo}},
        {"code after # ends at a slash",
         "http://www.vevo.com/watch/artist/song#USUV71200001/x",
         {kService, kVevoInfo}},
        {"percent-encoded code",
         "http://www.vevo.com/watch/artist/song#USUV7120%30001",
         {kService, kVevoInfo}},
        {"code read from the page", kWatch, {kWatch, kService, kVevoInfo}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<VevoVideoParser> parser(r.url);
        // Every row sets the same three replies; only the address decides whether the watch page
        // is fetched.
        parser.replies[kWatch] = CannedReply{Fixture("sites/vevo/watch-page.html")};
        parser.replies[kService] = CannedReply{Fixture("sites/vevo/authenticate-video.json")};
        parser.replies[kVevoInfo] = testing_parser::HandoverReply();
        EXPECT_EQ(parser.Title(), testing_parser::kHandoverTitle);
        EXPECT_EQ(parser.ImageUrl(), testing_parser::kHandoverImage);
        EXPECT_EQ(parser.DownloadUrl(), testing_parser::kHandoverVideo);
        EXPECT_EQ(parser.fetched, r.fetched);
    }
}

TEST(VevoVideoParser, NothingToFollow)
{
    const char* const kWatch = "http://www.vevo.com/watch/artist/song";
    struct Row {
        const char* name;
        std::string page;
        std::string answer;
        Fetches fetched;
    };
    // The first row's page has no code, so only the page is fetched. In the second, the service's
    // single version is not taken as a YouTube one, so the parse stops after the service.
    const Row rows[] = {
        {"page without a code", "<html></html>", "", {kWatch}},
        {"service without a YouTube version",
         Fixture("sites/vevo/watch-page.html"),
         R"({"videoVersions":[{"sourceType":2,"id":"x","data":""}]})",
         {kWatch, kService}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<VevoVideoParser> parser(kWatch);
        parser.replies[kWatch] = CannedReply{r.page};
        parser.replies[kService] = CannedReply{r.answer};
        // Both rows must fail, and fetched must stop where the row's list ends.
        EXPECT_FALSE(parser.ParserData(true));
        EXPECT_EQ(parser.fetched, r.fetched);
    }
}

}  // namespace
