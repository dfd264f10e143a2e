/*
 * Tests the Veoh parser through Canned, which answers each fetched address from replies and
 * records it in fetched. The page may hold both an embedded YouTube player and preview path
 * entries. The tests show the player is tried first, and a handover the information service
 * refuses does not fall back to a preview path. PreviewPathForms feeds script snippets to show
 * which preview entries are accepted and how the address is rewritten.
 */
#include "fetchcore/parser/sites/veoh.h"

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

const char* const kPage = "http://www.veoh.com/watch/v1234";

TEST(VeohVideoParser, PreviewPaths)
{
    Canned<VeohVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/veoh/preview-paths.html")};
    EXPECT_EQ(parser.Title(), "Mountain Bike Downhill");
    EXPECT_EQ(parser.ImageUrl(), "http://ll-images.veoh.com/media/w300/thumb-v1234.jpg");
    // The high path is preferred although the page lists the low one first.
    EXPECT_EQ(parser.DownloadUrl(), "http://content.veoh.com/flash/p/2/v1234/high.mp4?ct=2");
    // Three getters, one fetch: the page is fetched once and reused.
    EXPECT_EQ(parser.fetched, Fetches{kPage});
}

TEST(VeohVideoParser, EmbeddedYoutubeIsCheckedFirst)
{
    Canned<VeohVideoParser> parser(kPage);
    parser.replies[kPage] = CannedReply{Fixture("sites/veoh/embedded-youtube.html")};
    parser.replies[testing_parser::kHandoverInfo] = testing_parser::HandoverReply();
    // ParserData(true) runs the whole parse at once and reports whether a video address was found.
    EXPECT_TRUE(parser.ParserData(true));
    // The page also has a preview path; the YouTube video wins and replaces the page's title.
    EXPECT_EQ(parser.DownloadUrl(), testing_parser::kHandoverVideo);
    EXPECT_EQ(parser.Title(), testing_parser::kHandoverTitle);
    EXPECT_EQ(parser.ImageUrl(), testing_parser::kHandoverImage);
    // The page, then the information service; no preview file address is fetched.
    EXPECT_EQ(parser.fetched, (Fetches{kPage, testing_parser::kHandoverInfo}));

    // A refused YouTube video is not replaced by the preview path.
    Canned<VeohVideoParser> refused(kPage);
    refused.replies[kPage] = CannedReply{Fixture("sites/veoh/embedded-youtube.html")};
    // A status=fail answer makes the handover fail, and ParserData reports it.
    refused.replies[testing_parser::kHandoverInfo] = CannedReply{"status=fail&reason=x"};
    EXPECT_FALSE(refused.ParserData(true));
    // After a failed handover the title the page gives is still reported.
    EXPECT_EQ(refused.Title(), "Veoh Title of a YouTube Clip");
}

TEST(VeohVideoParser, PreviewPathForms)
{
    // Wraps a snippet as a variable assignment inside a script element, the form the parser scans.
    auto page = [](const std::string& script) {
        return "<script>\nvar v = " + script + "\n</script>";
    };
    struct Row {
        const char* name;
        std::string page;
        const char* video;
    };
    // The expected addresses show the \/ escapes undone and a blank turned into +. A value may end
    // with blanks and a comma, not only with }. An entry whose value does not start with http is
    // passed over for the next entry.
    const Row rows[] = {
        {"low path alone, ended by }", page(R"({"fullPreviewHashLowPath":"http:\/\/c\/low.mp4"})"),
         "http://c/low.mp4"},
        {"blanks before the end", page(R"({"fullPreviewHashHighPath": "http:\/\/c\/h i.mp4"  ,)"),
         "http://c/h+i.mp4"},
        {"an address must start with http",
         page(
             R"({"fullPreviewHashHighPath":"\/\/c\/high.mp4","fullPreviewHashLowPath":"http:\/\/c\/low.mp4"})"),
         "http://c/low.mp4"},
        {"no preview path", page(R"({"previewPath":"http:\/\/c\/p.mp4"})"), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<VeohVideoParser> parser(kPage);
        parser.replies[kPage] = CannedReply{r.page};
        // An empty expected address means ParserData must report failure.
        EXPECT_EQ(parser.ParserData(true), *r.video != '\0');
        EXPECT_EQ(parser.DownloadUrl(), r.video);
    }
}

}  // namespace
