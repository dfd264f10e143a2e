/*
 * Tests the page reader. ReadPage turns a page address and its HTML into a MediaPlan of direct
 * streams, with title and thumbnail, taken from Open Graph and twitter meta tags, video and source
 * tags, and JSON-LD. The other tests cover ISO 8601 durations, deciding from a Content-Type and
 * the first bytes whether a fetched answer is itself media, the one-stream plan built for a direct
 * file, and resolving relative addresses. Table rows run under SCOPED_TRACE so that a failure
 * names its row.
 */
#include "fetchcore/resolve/pagereader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resolve::MediaPlan;
using resolve::StreamContent;
using resolve::StreamProtocol;

// Joins every format url with single spaces so that a whole plan compares as one string; a plan
// with no formats gives "", which is how rows say no stream is expected.
std::string Urls(const MediaPlan& plan)
{
    std::string urls;
    for (const resolve::MediaStream& s : plan.formats) urls += (urls.empty() ? "" : " ") + s.url;
    return urls;
}

const char* const kPage = "http://site.test/videos/watch.html?id=7";

TEST(PageReader, FindsTheVideoAPageNames)
{
    // The expected urls are space-joined as by Urls, the title has its entities decoded and the
    // thumbnail is absolute; an empty string means none is expected.
    struct Row {
        const char* name;
        const char* html;
        const char* urls;
        const char* title;
        const char* thumbnail;
    };
    // The rows pin what is kept and in what order. og:video:secure_url wins over og:video:url. An
    // og:video typed text/html is a player page, not a stream. A source after the closing video
    // tag is not taken, nor is an untyped one with an unknown extension such as x.txt. Tag and
    // attribute names match in any case, and single quotes work. A non-http base is ignored. Only
    // http and https addresses remain. A repeated address is listed once. Comments and script text
    // hide markup. With JSON-LD, <title> still gives the title over the object's name.
    const Row rows[] = {
        {"og:video with a video type",
         R"(<html><head><title>Page</title>
            <meta property="og:title" content="Sea &amp; Sky">
            <meta property="og:image" content="/img/t.jpg">
            <meta property="og:video" content="https://cdn.test/v.mp4">
            <meta property="og:video:type" content="video/mp4">
            <meta property="og:video:width" content="1280">
            <meta property="og:video:height" content="720">)",
         "https://cdn.test/v.mp4", "Sea & Sky", "http://site.test/img/t.jpg"},
        {"og:video secure_url preferred",
         R"(<meta property="og:video:url" content="http://cdn.test/v.mp4">
            <meta property="og:video:secure_url" content="https://cdn.test/v.mp4">
            <meta property="og:video:type" content="video/mp4">)",
         "https://cdn.test/v.mp4", "", ""},
        {"og:video of a player page is no stream",
         R"(<meta property="og:video" content="https://site.test/embed/7">
            <meta property="og:video:type" content="text/html">)",
         "", "", ""},
        {"video src relative to the page", R"(<video src="clip.webm" poster="p.png"></video>)",
         "http://site.test/videos/clip.webm", "", "http://site.test/videos/p.png"},
        {"video sources with types, in order",
         R"(<VIDEO controls><Source SRC='hd.mp4' type='video/mp4'>
            <source src="a.m3u8" type="application/x-mpegURL"><source src="x.txt"></video>
            <source src="outside.mp4" type="video/mp4">)",
         "http://site.test/videos/hd.mp4 http://site.test/videos/a.m3u8", "", ""},
        {"base href moves relative addresses",
         R"(<base href="https://media.test/root/"><video src="../v.mp4"></video>)",
         "https://media.test/v.mp4", "", ""},
        {"a non-http base is ignored", R"(<base href="javascript:x"><video src="v.mp4"></video>)",
         "http://site.test/videos/v.mp4", "", ""},
        {"JSON-LD VideoObject",
         R"(<title>Fallback</title><script type="application/ld+json">
            {"@context":"https://schema.org","@graph":[{"@type":"WebPage"},
             {"@type":"VideoObject","name":"LD name","contentUrl":"/m/ld.mp4",
              "thumbnailUrl":["https://img.test/ld.jpg"],"duration":"PT1M30.5S"}]}
            </script>)",
         "http://site.test/m/ld.mp4", "Fallback", "https://img.test/ld.jpg"},
        {"twitter player stream",
         R"(<meta name="twitter:player:stream" content="https://cdn.test/tw.mp4">
            <meta name="twitter:player:stream:content_type" content="video/mp4; codecs=avc1">)",
         "https://cdn.test/tw.mp4", "", ""},
        {"the same address once",
         R"(<meta property="og:video" content="http://site.test/videos/v.mp4">
            <meta property="og:video:type" content="video/mp4"><video src="v.mp4"></video>)",
         "http://site.test/videos/v.mp4", "", ""},
        {"other schemes are dropped",
         R"x(<video src="javascript:alert(1)"></video><video src="file:///etc/passwd"></video>
            <video src="data:video/mp4;base64,AAAA"></video><video src="ftp://h/v.mp4"></video>)x",
         "", "", ""},
        {"a comment hides its video", R"(<!-- <video src="old.mp4"></video> -->)", "", "", ""},
        {"a script's text is not markup",
         R"(<script>var s = '<video src="fake.mp4">';</script><title>T &lt;1&gt;</title>)", "",
         "T <1>", ""},
        {"unterminated markup ends quietly", R"(<video src="v.mp4)", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // ReadPage marks every plan it builds with PlanSource::Page, whether or not it found
        // streams.
        const MediaPlan plan = resolve::ReadPage(kPage, r.html);
        EXPECT_EQ(plan.source, resolve::PlanSource::Page);
        EXPECT_EQ(Urls(plan), r.urls);
        EXPECT_EQ(plan.title, r.title);
        EXPECT_EQ(plan.thumbnailUrl, r.thumbnail);
    }
}

// Formats keep their order of discovery: og:video first, then each source. Protocol and content
// are judged from the extension when no type is given: .m3u8 is Hls, .mpd is Dash and .mp3 is
// AudioOnly.
TEST(PageReader, StreamsCarryTheirKind)
{
    const MediaPlan plan = resolve::ReadPage(kPage, R"(
        <meta property="og:video" content="https://cdn.test/v.mp4">
        <meta property="og:video:type" content="video/mp4">
        <meta property="og:video:width" content="1280"><meta property="og:video:height" content="720">
        <video><source src="a.m3u8"><source src="b.mpd"><source src="s.mp3"></video>)");
    // One format comes from og:video and three from the source tags.
    ASSERT_EQ(plan.formats.size(), 4u);
    EXPECT_EQ(plan.formats[0].width, 1280);
    EXPECT_EQ(plan.formats[0].height, 720);
    // The container comes from og:video:type "video/mp4", and width and height from the og:video
    // size tags.
    EXPECT_EQ(plan.formats[0].container, "mp4");
    EXPECT_EQ(plan.formats[1].protocol, StreamProtocol::Hls);
    EXPECT_EQ(plan.formats[2].protocol, StreamProtocol::Dash);
    EXPECT_EQ(plan.formats[3].content, StreamContent::AudioOnly);
    std::vector<std::string> ids;
    for (const auto& f : plan.formats) ids.push_back(f.id);
    // Ids are positions counted from "1" and are never taken from the page.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(PageReader, DurationFromJsonLd)
{
    // "@type" may be an array holding "VideoObject", and "PT1H2M3S" is 3600 + 120 + 3 = 3723
    // seconds.
    const MediaPlan plan = resolve::ReadPage(kPage, R"(<script type="application/ld+json">
        {"@type":["VideoObject"],"contentUrl":"v.mp4","duration":"PT1H2M3S"}</script>)");
    EXPECT_EQ(plan.durationSec, 3723);
    struct Row {
        const char* text;
        double seconds;
    };
    // "P1DT1S" is 86400 + 1 and fractional minutes count, so "PT1.5M" is 90. A bare "PT", a clock
    // form, an unknown designator, a negative value and an hour before the T all give 0 rather
    // than an error.
    const Row rows[] = {{"PT90S", 90}, {"P1DT1S", 86401}, {"PT1.5M", 90}, {"PT", 0},
                        {"1:30", 0},   {"PT5X", 0},       {"PT-5S", 0},   {"P1H", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(resolve::IsoDurationSeconds(r.text), r.seconds);
    }
}

// The type matches in any case, and parameters after ';' are ignored. audio/mpegurl is still an
// HLS playlist, so it counts as Muxed, not AudioOnly. A generic type leaves the body to decide: a
// UTF-8 BOM and a newline may come before #EXTM3U, and an XML declaration may come before the MPD
// root. text/html is not media even when its body holds #EXTM3U.
TEST(PageReader, MediaAnswersAreKnownByTypeOrFirstBytes)
{
    struct Row {
        const char* name;
        const char* type;
        const char* body;
        bool media;
        StreamProtocol protocol;
        StreamContent content;
    };
    const Row rows[] = {
        {"mp4 by type", "video/mp4", "", true, StreamProtocol::Http, StreamContent::Muxed},
        {"audio by type", "Audio/MPEG", "", true, StreamProtocol::Http, StreamContent::AudioOnly},
        {"hls by type", "application/vnd.apple.mpegurl; charset=utf-8", "", true,
         StreamProtocol::Hls, StreamContent::Muxed},
        {"hls audio type is still a playlist", "audio/mpegurl", "", true, StreamProtocol::Hls,
         StreamContent::Muxed},
        {"hls by first bytes", "text/plain", "\xEF\xBB\xBF\n#EXTM3U\n#EXT-X-VERSION:3", true,
         StreamProtocol::Hls, StreamContent::Muxed},
        {"dash by type", "application/dash+xml", "", true, StreamProtocol::Dash,
         StreamContent::Muxed},
        {"dash by first bytes", "application/xml", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"x\">",
         true, StreamProtocol::Dash, StreamContent::Muxed},
        {"html", "text/html", "<html>#EXTM3U</html>", false, StreamProtocol::Http,
         StreamContent::Muxed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StreamProtocol protocol;
        StreamContent content;
        EXPECT_EQ(resolve::IsMediaAnswer(r.type, r.body, protocol, content), r.media);
        // protocol and content are only compared for rows that count as media.
        if (!r.media) continue;
        EXPECT_EQ(protocol, r.protocol);
        EXPECT_EQ(content, r.content);
    }
}

TEST(PageReader, DirectPlanIsNamedAfterTheFile)
{
    // The title is the last path segment with percent escapes decoded and the extension and query
    // removed, so "My%20Clip.mp4?x=1" gives "My Clip". The url itself is kept exactly as given,
    // still encoded.
    const MediaPlan plan = resolve::DirectPlan("http://cdn.test/a/My%20Clip.mp4?x=1", "video/mp4",
                                               StreamProtocol::Http, StreamContent::Muxed);
    EXPECT_EQ(plan.title, "My Clip");
    ASSERT_EQ(plan.formats.size(), 1u);
    EXPECT_EQ(plan.formats[0].container, "mp4");
    EXPECT_EQ(plan.formats[0].url, "http://cdn.test/a/My%20Clip.mp4?x=1");
}

TEST(PageReader, ResolvesAddressesAgainstTheBase)
{
    struct Row {
        const char* base;
        const char* ref;
        const char* result;
    };
    // "../../" from /x/ stops at the root. A fragment is dropped but the query is kept. A
    // scheme-relative reference takes the base's scheme, and a space becomes %20. A non-http
    // scheme, an empty reference or an empty base gives "".
    const Row rows[] = {
        {"http://a.test/x/y.html", "z.mp4", "http://a.test/x/z.mp4"},
        {"http://a.test/x/y.html", "/z.mp4", "http://a.test/z.mp4"},
        {"http://a.test/x/y.html", "//b.test/z.mp4", "http://b.test/z.mp4"},
        {"https://a.test/x/", "../../z.mp4?q=1#frag", "https://a.test/z.mp4?q=1"},
        {"http://a.test/", "a b.mp4", "http://a.test/a%20b.mp4"},
        {"http://a.test/", "mailto:x@y", ""},
        {"http://a.test/", "", ""},
        {"", "relative.mp4", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.base) + " + " + r.ref);
        EXPECT_EQ(resolve::ResolveAddress(r.base, r.ref), r.result);
    }
}

}  // namespace
