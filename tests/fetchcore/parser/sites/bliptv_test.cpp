/*
 * Checks BliptvVideoParser, which reads an episode's flash RSS at blip.tv/rss/flash/<number>. An
 * address ending in an episode number goes straight to that RSS. A show or player page is fetched
 * first, and the number is taken from its featured link or its og:video link. MediaEntryChoice
 * passes RSS text straight to AnalyzeBliptvRssData to test which media:content entry is picked.
 * The death test checks that an empty RSS string ends the program on an assertion.
 */
#include "fetchcore/parser/sites/bliptv.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;
using testing_parser::CannedReply;
using testing_parser::Fixture;
using Fetches = std::vector<std::string>;

const char* const kRss5678 = "http://blip.tv/rss/flash/5678";
const char* const kRss4242 = "http://blip.tv/rss/flash/4242";
// Every chosen address carries this showplayer query; MediaEntryChoice shows it appended even when
// the url is empty.
const char* const kSourceFile =
    "http://blip.tv/file/get/Cooking-Pancakes.mov?showplayer=20121129151840";
// Title() is expected to return this text with the entity left as written.
const char* const kRssTitle = "Pancakes &amp; Syrup";
const char* const kRssImage = "http://a.images.blip.tv/Cooking-Pancakes-5678.jpg";

TEST(BliptvVideoParser, EpisodeAddressFetchesOnlyTheRss)
{
    struct Row {
        const char* name;
        const char* url;
    };
    const Row rows[] = {
        {"number at the end", "http://blip.tv/cooking-show/pancakes-5678"},
        {"number before a query", "http://blip.tv/cooking-show/pancakes-5678?autoplay=1"},
        {"number before a slash", "http://blip.tv/cooking-show/pancakes-5678/"},
        {"title with dashes", "http://blip.tv/cooking-show/best-pancakes-2012-5678"},
    };
    // Each form yields the number 5678, so the one RSS reply answers all of them and the episode
    // page itself is never fetched.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<BliptvVideoParser> parser(r.url);
        parser.replies[kRss5678] = CannedReply{Fixture("sites/bliptv/episode-rss.xml")};
        EXPECT_EQ(parser.Title(), kRssTitle);
        EXPECT_EQ(parser.ImageUrl(), kRssImage);
        EXPECT_EQ(parser.DownloadUrl(), kSourceFile);
        EXPECT_EQ(parser.fetched, Fetches{kRss5678});
    }
}

TEST(BliptvVideoParser, ShowAndPlayerPagesAreFetchedFirst)
{
    struct Row {
        const char* name;
        const char* page;
        Fetches fetched;
        const char* title;
        const char* image;
        const char* video;
    };
    const char* const kShow = "http://blip.tv/cooking-show";
    const Row rows[] = {
        // The featured link wins over og:video and over episode links outside the block.
        {"featured episode",
         "sites/bliptv/show-featured-episode.html",
         {kShow, kRss5678},
         "Cooking Show",
         "http://a.images.blip.tv/CookingShow-logo.png",
         kSourceFile},
        // No og:title on the page: the RSS gives the title, the page the thumbnail.
        {"og:video link with a query",
         "sites/bliptv/player-og-video.html",
         {kShow, kRss4242},
         kRssTitle,
         "http://a.images.blip.tv/Cooking-Omelette-4242.jpg",
         kSourceFile},
        // The og:video link keeps its closing quote, so digits right before it are no number.
        {"og:video link ending in the number",
         "sites/bliptv/player-og-video-ends-in-number.html",
         {kShow},
         "Omelette",
         "",
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from the show address; only the page served for it changes.
        Canned<BliptvVideoParser> parser(kShow);
        parser.replies[kShow] = CannedReply{Fixture(r.page)};
        // Both RSS addresses get the same reply, so whichever number the page yields finds data,
        // and only the fetched list tells which one was chosen.
        parser.replies[kRss5678] = CannedReply{Fixture("sites/bliptv/episode-rss.xml")};
        parser.replies[kRss4242] = CannedReply{Fixture("sites/bliptv/episode-rss.xml")};
        // True only in rows that reach an RSS with a usable video entry.
        EXPECT_EQ(parser.ParserData(true), *r.video != '\0');
        EXPECT_EQ(parser.fetched, r.fetched);
        EXPECT_EQ(parser.Title(), r.title);
        EXPECT_EQ(parser.DownloadUrl(), r.video);
        // The RSS is fetched without touching the page cache.
        EXPECT_EQ(parser.GetHttpData(), Fixture(r.page));
        // The thumbnail is checked only in rows that reached an RSS.
        if (*r.video != '\0') {
            EXPECT_EQ(parser.ImageUrl(), r.image);
        }
    }
}

TEST(BliptvVideoParser, MediaEntryChoice)
{
    // The role is never the first attribute of an entry: the pattern wants text before it.
    auto entry = [](const char* role, const char* attributes) {
        // Builds one entry with the given attributes first, then the role, then a trailing
        // expression attribute.
        return std::string("<media:content ") + attributes + " blip:role=\"" + role +
               "\" expression=\"full\"/>\n";
    };
    const char* const kQuery = "?showplayer=20121129151840";
    struct Row {
        const char* name;
        std::string entries;
        std::string video;
    };
    // The rows show this ranking: Source first, then Blip HD 720, then Blip SD or Blip LD. An
    // unknown role is never chosen, and the role decides even when the winning entry has no url.
    const Row rows[] = {
        {"Source before HD 720 whatever the order",
         entry("Blip HD 720", "url=\"http://f/hd.m4v\"") +
             entry("Source", "url=\"http://f/src.mov\""),
         std::string("http://f/src.mov") + kQuery},
        {"HD 720 before SD and LD",
         entry("Blip LD", "url=\"http://f/ld.flv\"") + entry("Blip SD", "url=\"http://f/sd.flv\"") +
             entry("Blip HD 720", "url=\"http://f/hd.m4v\""),
         std::string("http://f/hd.m4v") + kQuery},
        {"only Blip SD", entry("Blip SD", "fileSize=\"2\" url=\"http://f/sd.flv\""),
         std::string("http://f/sd.flv") + kQuery},
        {"entry without url still gets the player query",
         entry("Source", "fileSize=\"9\" type=\"video/quicktime\"") +
             entry("Blip SD", "url=\"http://f/sd.flv\""),
         kQuery},
        {"a later attribute of the same name wins",
         entry("Source", "url=\"http://f/first.mov\" url=\"http://f/second.mov\""),
         std::string("http://f/second.mov") + kQuery},
        {"unknown roles only", entry("Web", "url=\"http://f/web.flv\""), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<BliptvVideoParser> parser("http://blip.tv/show/clip-1");
        const std::string rss =
            "<rss><item><media:group>\n" + r.entries + "</media:group></item></rss>";
        // True whenever the chosen address is non-empty. An entry without url still gives true,
        // because its address is the query alone.
        EXPECT_EQ(parser.AnalyzeBliptvRssData(rss), !r.video.empty());
        EXPECT_EQ(parser.DownloadUrl(), r.video);
    }
}

TEST(BliptvVideoParser, NothingToFollow)
{
    struct Row {
        const char* name;
        const char* url;
        CannedReply page;
        size_t fetches;
    };
    // A 404 page and a page holding only og:title both end after the one page fetch, since there
    // is nothing to follow.
    const Row rows[] = {
        {"show page not found", "http://blip.tv/cooking-show", CannedReply{"", 404}, 1},
        {"show page without links", "http://blip.tv/cooking-show",
         CannedReply{"<html><meta property=\"og:title\" content=\"T\" /></html>"}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Canned<BliptvVideoParser> parser(r.url);
        parser.replies[r.url] = r.page;
        EXPECT_FALSE(parser.ParserData(true));
        EXPECT_EQ(parser.fetched.size(), r.fetches);
    }

    // An episode whose RSS is missing gives nothing, and a 404 ends every later fetch.
    Canned<BliptvVideoParser> parser("http://blip.tv/cooking-show/pancakes-5678");
    EXPECT_EQ(parser.DownloadUrl(), "");
    EXPECT_EQ(parser.Title(), "");
    EXPECT_EQ(parser.fetched, Fetches{kRss5678});
}

}  // namespace

namespace {

// Google Test runs suites whose names end in DeathTest before the other suites.
TEST(BliptvVideoParserDeathTest, EmptyRssIsACallerError)
{
    // A plain parser is used here; the test expects the call to end on the assertion that the RSS
    // text is not empty.
    BliptvVideoParser parser("http://blip.tv/cooking-show/pancakes-5678");
    // The parentheses are escaped because the expected message is a regular expression.
    EXPECT_DEATH(parser.AnalyzeBliptvRssData(""), "!strRssData.empty\\(\\)");
}

}  // namespace
