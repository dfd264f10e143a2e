// Each supported site end to end through tovaro-get --events: the program's engine asks the
// site's parser for title, thumbnail and video address and downloads both files, with every
// document served by the fixture server as its proxy.

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtureserver.h"
#include "program.h"
#include "sandbox.h"
#include "tests/fetchcore/parser/sites/sitecases.h"

namespace {

using testing_parser::SiteCase;

const char* const kThumbnail = "thumbnail bytes";
const int64_t kVideoSeed = 11;
const int64_t kVideoSize = 1536 * 1024;  // over 1 MiB: fetched in three blocks

std::string Fixture(const std::string& relativePath)
{
    const char* root = std::getenv("TOVARO_SOURCE_DIR");
    return fixtures::ReadFile(std::string(root ? root : ".") + "/tests/fixtures/" + relativePath);
}

struct Event {
    std::string key;
    std::string code;
    std::string value;
    std::string text;
};

std::vector<Event> Events(const std::string& out)
{
    std::vector<Event> events;
    std::string::size_type from = 0;
    for (auto end = out.find('\n'); end != std::string::npos; end = out.find('\n', from)) {
        const std::string line = out.substr(from, end - from);
        from = end + 1;
        std::vector<std::string> f;
        std::string::size_type at = 0;
        for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', at)) {
            f.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        f.push_back(line.substr(at));
        EXPECT_EQ(f.size(), 4u) << line;
        if (f.size() == 4) events.push_back({f[0], f[1], f[2], f[3]});
    }
    return events;
}

class SitesThroughTovaroGet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.ConfineEnvironment();
        dir = testsupport::Sandbox::Make("tovaro-get-sites");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        server.Stop();
        testsupport::Sandbox::Remove(dir);
    }

    void Serve(const std::string& key, const std::string& body)
    {
        fixtures::Route route;
        route.key = key;
        route.Body(body);
        ASSERT_TRUE(server.SetRoute(route));
    }

    // Runs tovaro-get --events on the page address with a data folder of its own; returns the
    // exit status (-1 when it did not end within a minute) and leaves its output in out.
    int Run(const std::string& url, const std::string& data, std::string& out)
    {
        const std::string outPath = dir + "/out";
        const int status =
            testsupport::RunProgram(TOVARO_GET_BINARY,
                                    {"--data", data, "--proxy",
                                     "127.0.0.1:" + std::to_string(server.Port()), "--events", url},
                                    {outPath, ""});
        out = fixtures::ReadFile(outPath);
        return status;
    }

    fixtures::FixtureServer server;
    std::string dir;
};

TEST_F(SitesThroughTovaroGet, EachSiteFromPageToFile)
{
    const std::string video = server.GeneratedBody(kVideoSeed, kVideoSize);
    int number = 0;
    for (const SiteCase& c : testing_parser::SiteCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Clear());
        for (const auto& document : c.documents) Serve(document.first, Fixture(document.second));
        Serve(c.image, kThumbnail);
        fixtures::Route file;
        file.key = c.video;
        file.seed = kVideoSeed;
        file.size = kVideoSize;
        ASSERT_TRUE(server.SetRoute(file));

        std::string out;
        const std::string data = dir + "/data" + std::to_string(++number);
        EXPECT_EQ(Run(c.url, data, out), 0) << out;
        const std::vector<Event> events = Events(out);
        ASSERT_GE(events.size(), 3u) << out;
        // Title first, then the thumbnail file, and the finished video last.
        EXPECT_EQ(events[0].code, "8");
        EXPECT_EQ(events[0].text, c.title);
        EXPECT_EQ(events[1].code, "9");
        EXPECT_EQ(fixtures::ReadFile(events[1].text), kThumbnail);
        EXPECT_EQ(events.back().code, "4");
        EXPECT_EQ(events.back().text.rfind(data + "/" + events[0].key + "_video.", 0), 0u);
        EXPECT_TRUE(fixtures::ReadFile(events.back().text) == video) << events.back().text;
        for (const Event& e : events) EXPECT_EQ(e.key, events[0].key);

        // The site's documents, in order; everything else asked for was one of the two files.
        std::vector<std::string> documents;
        for (const fixtures::LogEntry& e : server.Log()) {
            EXPECT_TRUE(e.proxied) << e.url;
            if (e.url != c.image && e.url != c.video) documents.push_back(e.url);
        }
        EXPECT_EQ(documents, c.fetched);
    }
}

}  // namespace
