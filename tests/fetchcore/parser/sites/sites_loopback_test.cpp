// The site parsers over real HTTP: the fixture server is the proxy, so the sites' fixed
// addresses reach it unchanged, and its request log shows which documents each parser fetched.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetchcore/parser/parserfactory.h"
#include "fetchcore/parser/videoparser.h"
#include "tests/fetchcore/net/loopback.h"
#include "tests/fetchcore/parser/cannedparser.h"
#include "tests/fetchcore/parser/sites/sitecases.h"

namespace {

using testing_parser::Fixture;
using testing_parser::SiteCase;

class SitesLoopback : public testnet::LoopbackTest {
protected:
    void Serve(const std::string& key, const std::string& body)
    {
        fixtures::Route route;
        route.key = key;
        route.Body(body);
        ASSERT_TRUE(server.SetRoute(route));
    }

    std::vector<std::string> Requested()
    {
        std::vector<std::string> urls;
        for (const fixtures::LogEntry& e : server.Log()) {
            EXPECT_TRUE(e.proxied) << e.url;
            EXPECT_EQ(e.method, "GET") << e.url;
            urls.push_back(e.url);
        }
        return urls;
    }
};

TEST_F(SitesLoopback, EachSiteThroughItsParser)
{
    for (const SiteCase& c : testing_parser::SiteCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Clear());
        for (const auto& document : c.documents) Serve(document.first, Fixture(document.second));

        const tagWebSiteID site = GetWebSiteID(c.url.c_str());
        std::unique_ptr<VideoParser> parser(download::CreateParser(site, c.url.c_str()));
        ASSERT_NE(parser, nullptr);
        // In the order the request worker asks.
        EXPECT_EQ(parser->Title(), c.title);
        EXPECT_EQ(parser->ImageUrl(), c.image);
        EXPECT_EQ(parser->DownloadUrl(), c.video);
        EXPECT_EQ(Requested(), c.fetched);
        EXPECT_EQ(parser->HttpCode(), 200);
    }
}

}  // namespace
