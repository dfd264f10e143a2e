// What the site parsers share: the factory builds each site's parser without network access, a
// fetch that fails for good ends every later fetch, and a stopped parser fetches nothing. The
// sites come from the one site table.

#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "fetchcore/parser/parserfactory.h"
#include "fetchcore/parser/sites/sitetable.h"
#include "tests/fetchcore/parser/cannedparser.h"

namespace {

using testing_parser::Canned;

TEST(SiteParsers, FactoryBuildsEachSiteWithoutNetwork)
{
    struct Row {
        tagWebSiteID id;
        const char* url;
        const std::type_info& type;
    };
#define TOVARO_SITE_ROW(id, Class, folder, sample) {id, sample, typeid(Class)},
    const Row rows[] = {TOVARO_PARSER_SITES(TOVARO_SITE_ROW)};
#undef TOVARO_SITE_ROW
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EXPECT_EQ(GetWebSiteID(r.url), r.id);
        std::unique_ptr<VideoParser> parser(download::CreateParser(r.id, r.url));
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(typeid(*parser), r.type);
        EXPECT_EQ(parser->HttpCode(), -1);
    }
}

// Calls every getter twice on a parser whose every fetch answers 404 (or that was stopped
// first); returns the number of fetches made.
template <class Parser>
size_t FetchesOfAGoneSite(const char* url, bool stopFirst)
{
    Canned<Parser> parser(url);
    if (stopFirst) parser.Stop();
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(parser.Title(), "");
        EXPECT_EQ(parser.ImageUrl(), "");
        EXPECT_EQ(parser.DownloadUrl(), "");
    }
    return parser.fetched.size();
}

TEST(SiteParsers, NotFoundEndsFetchingAndStopPreventsIt)
{
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "not found");
        const size_t expected = stop ? 0 : 1;
// YouTube asks its information service and then the watch page, one fetch each (its own tests
// cover that); every other site makes its one fetch.
#define TOVARO_EXPECT_GONE(id, Class, folder, sample)                                            \
    EXPECT_EQ(FetchesOfAGoneSite<Class>(sample, stop), expected*(id == WEBSITE_YOUTUBE ? 2 : 1)) \
        << #Class;
        TOVARO_PARSER_SITES(TOVARO_EXPECT_GONE)
#undef TOVARO_EXPECT_GONE
    }
}

}  // namespace
