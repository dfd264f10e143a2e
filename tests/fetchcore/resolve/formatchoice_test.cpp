/*
 * Tests the stream choice and the plan text. Each case builds a MediaPlan from streams made by
 * Format and hands it, with a FormatRule, to ChooseStreams. The chosen ids joined by + are then
 * compared, or the reason when nothing is chosen. IsHttpAddress is checked on its own, and
 * PlanText is checked for what its JSON carries and what it leaves out.
 */
#include "fetchcore/resolve/formatchoice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetchcore/resolve/plantext.h"

namespace {

using resolve::ChooseStreams;
using resolve::FormatRule;
using resolve::MediaPlan;
using resolve::MediaStream;
using resolve::StreamContent;
using resolve::StreamProtocol;

// Every stream gets a distinct https address built from its id. So only DRM, the protocol or a
// changed url can make one unusable. The rows use 0 for width and height for audio and for unknown
// sizes.
MediaStream Format(const std::string& id, int width, int height, double kbps,
                   StreamContent content = StreamContent::Muxed,
                   StreamProtocol protocol = StreamProtocol::Http,
                   const std::string& container = "mp4")
{
    MediaStream s;
    s.id = id;
    s.url = "https://media.example/" + id;
    s.width = width;
    s.height = height;
    s.bitrateKbps = kbps;
    s.content = content;
    s.protocol = protocol;
    s.container = container;
    return s;
}

// Takes the stream by value and returns a flagged copy, so it can wrap a Format call inline.
MediaStream Drm(MediaStream s)
{
    s.drm = true;
    return s;
}

// Renders a choice as ids joined by +; for example, video v with audio a2 gives v+a2. An empty
// choice renders as -, which never equals a wanted id.
std::string Ids(const resolve::StreamChoice& choice)
{
    if (choice.streams.empty()) return "-";
    std::string ids;
    for (const MediaStream& s : choice.streams) ids += (ids.empty() ? "" : "+") + s.id;
    return ids;
}

const auto kVideo = StreamContent::VideoOnly;
const auto kAudio = StreamContent::AudioOnly;

TEST(FormatChoice, ChoosesByRuleFromATableOfPlans)
{
    struct Row {
        const char* name;
        std::vector<MediaStream> formats;
        FormatRule rule;
        const char* ids;
    };
    // A default FormatRule asks for the best stream.
    const FormatRule best;
    // With a 1280x720 profile, "best" takes the smallest picture at least that large in both
    // dimensions, or the best one when none is.
    const FormatRule for720 = resolve::RuleFor("best", 1280, 720);
    const FormatRule smallest = resolve::RuleFor("smallest", 0, 0);
    // Preference as the rows fix it: picture size first, then bit rate; muxed before separate
    // streams at equal picture; http before HLS. A 1920x1080 video-only stream beats a 640x360
    // muxed one only when audio can join it. Among audio, the video's container family beats a
    // higher bit rate: webm 128 beats m4a 160.
    const std::vector<Row> rows = {
        {"the highest picture",
         {Format("a", 640, 360, 800), Format("b", 1280, 720, 2000)},
         best,
         "b"},
        {"at equal picture the higher bit rate",
         {Format("a", 1280, 720, 1500), Format("b", 1280, 720, 2500)},
         best,
         "b"},
        {"muxed preferred at equal picture",
         {Format("v", 1280, 720, 3000, kVideo), Format("a", 0, 0, 128, kAudio),
          Format("m", 1280, 720, 2000)},
         best,
         "m"},
        {"a larger video-only picture comes with the best audio",
         {Format("m", 640, 360, 800), Format("v", 1920, 1080, 4000, kVideo),
          Format("a1", 0, 0, 64, kAudio), Format("a2", 0, 0, 128, kAudio)},
         best,
         "v+a2"},
        {"audio of the video's container family first",
         {Format("v", 1920, 1080, 4000, kVideo, StreamProtocol::Http, "webm"),
          Format("a1", 0, 0, 160, kAudio, StreamProtocol::Http, "m4a"),
          Format("a2", 0, 0, 128, kAudio, StreamProtocol::Http, "webm")},
         best,
         "v+a2"},
        {"a silent picture loses to a muxed one when no audio pairs it",
         {Format("m", 640, 360, 800), Format("v", 1920, 1080, 4000, kVideo)},
         best,
         "m"},
        {"a silent picture alone when it is all there is",
         {Format("v", 1920, 1080, 4000, kVideo)},
         best,
         "v"},
        {"sound alone when the page has no pictures",
         {Format("a1", 0, 0, 64, kAudio), Format("a2", 0, 0, 128, kAudio)},
         best,
         "a2"},
        {"http preferred over a manifest at equal quality",
         {Format("h", 1280, 720, 2000, StreamContent::Muxed, StreamProtocol::Hls),
          Format("f", 1280, 720, 2000)},
         best,
         "f"},
        {"profile size: the smallest picture at least that large",
         {Format("a", 640, 360, 800), Format("b", 1280, 720, 2000), Format("c", 1920, 1080, 4000)},
         for720,
         "b"},
        {"profile size: nothing large enough gives the best",
         {Format("a", 640, 360, 800), Format("b", 854, 480, 1200)},
         for720,
         "b"},
        {"profile size: wide enough but not tall enough does not count",
         {Format("a", 1280, 536, 900), Format("c", 1920, 1080, 4000)},
         for720,
         "c"},
        {"smallest picture of all",
         {Format("b", 1280, 720, 2000), Format("a", 640, 360, 800)},
         smallest,
         "a"},
        {"smallest: an unknown size comes after known ones",
         {Format("u", 0, 0, 0), Format("a", 640, 360, 800)},
         smallest,
         "a"},
        {"a format without size is taken when it is the only one",
         {Format("u", 0, 0, 0)},
         best,
         "u"},
        {"DRM formats are skipped",
         {Drm(Format("d", 1920, 1080, 5000)), Format("a", 640, 360, 800)},
         best,
         "a"},
        {"unknown protocols are skipped",
         {Format("o", 1920, 1080, 5000, StreamContent::Muxed, StreamProtocol::Other),
          Format("a", 640, 360, 800)},
         best,
         "a"},
        {"by id",
         {Format("a", 640, 360, 800), Format("b", 1280, 720, 2000)},
         resolve::RuleFor("a", 1280, 720),
         "a"},
        {"by id: a video-only format gets the best audio",
         {Format("v", 1920, 1080, 4000, kVideo), Format("a", 0, 0, 128, kAudio)},
         resolve::RuleFor("v", 0, 0),
         "v+a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MediaPlan plan;
        plan.formats = r.formats;
        // A rule naming an id picks that format regardless of the profile size, and a video-only
        // format named this way still gets the best audio added.
        const resolve::StreamChoice choice = ChooseStreams(plan, r.rule);
        EXPECT_EQ(Ids(choice), r.ids) << choice.reason;
        // A successful choice must leave reason empty.
        EXPECT_TRUE(choice.reason.empty());
    }
}

TEST(FormatChoice, NothingUsableIsToldInWords)
{
    struct Row {
        const char* name;
        std::vector<MediaStream> formats;
        FormatRule rule;
        const char* reason;
    };
    MediaStream noAddress = Format("n", 640, 360, 800);
    noAddress.url.clear();
    MediaStream ftp = Format("f", 640, 360, 800);
    ftp.url = "ftp://media.example/f";
    // When several faults appear, each distinct kind is named once inside parentheses, in the
    // order DRM, address, scheme. A single kind gets the "only" form. An id rule reports either
    // the missing id or why the named format fails.
    const std::vector<Row> rows = {
        {"no formats", {}, FormatRule(), "no video found"},
        {"only DRM",
         {Drm(Format("a", 640, 360, 800)), Drm(Format("b", 1280, 720, 9))},
         FormatRule(),
         "no usable format: only DRM-protected formats"},
        {"mixed faults",
         {Drm(Format("a", 640, 360, 800)), noAddress, ftp},
         FormatRule(),
         "no usable format (DRM-protected, no address, not an http or https address)"},
        {"unknown id",
         {Format("a", 640, 360, 800)},
         resolve::RuleFor("zz", 0, 0),
         "no format with id zz"},
        {"an id naming a DRM format",
         {Drm(Format("a", 640, 360, 800))},
         resolve::RuleFor("a", 0, 0),
         "format a cannot be fetched: DRM-protected"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MediaPlan plan;
        plan.formats = r.formats;
        const resolve::StreamChoice choice = ChooseStreams(plan, r.rule);
        EXPECT_TRUE(choice.streams.empty());
        EXPECT_EQ(choice.reason, r.reason);
    }
}

TEST(FormatChoice, AddressesMustBeHttpWithAHost)
{
    struct Row {
        const char* url;
        bool ok;
    };
    // Only http or https, in any letter case, with a non-empty host passes. A missing scheme, an
    // empty host even after user info, and blanks or CR LF anywhere all fail.
    const Row rows[] = {
        {"http://a.example/v.mp4", true},
        {"HTTPS://a.example", true},
        {"https://user:pw@a.example/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"//a.example/v.mp4", false},
        {"http:///v.mp4", false},
        {"http://a.example/a b", false},
        {"http://a.example/\r\nX: y", false},
        {"http://@/x", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EXPECT_EQ(resolve::IsHttpAddress(r.url), r.ok);
    }
}

TEST(PlanText, CarriesNoAddressHeaderOrCookie)
{
    MediaPlan plan;
    plan.source = resolve::PlanSource::External;
    // A lone 0xFF byte is not valid UTF-8.
    plan.title = "Holiday \xff";
    plan.thumbnailUrl = "https://img.example/t.jpg";
    MediaStream s = Format("137", 1920, 1080, 4400.5, kVideo, StreamProtocol::Dash);
    s.headers.push_back({"Authorization", "Bearer secret-token"});
    s.cookies = "session=secret-cookie";
    resolve::StreamChoice choice;
    choice.streams.push_back(s);
    const std::string text = resolve::PlanText(plan, choice);
    // Neither the header value nor the cookie may appear in the text.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    // The stream's address, on host media.example, is left out as well.
    EXPECT_EQ(text.find("media.example"), std::string::npos) << text;
    // The External source is written as yt-dlp, VideoOnly content as video and Dash as dash.
    EXPECT_NE(text.find("\"source\":\"yt-dlp\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"content\":\"video\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"protocol\":\"dash\""), std::string::npos) << text;
    // Bytes that are not UTF-8 are replaced, not refused.
    EXPECT_NE(text.find("Holiday \xef\xbf\xbd"), std::string::npos) << text;
}

}  // namespace
