/*
 * Tests ReadExternalPlan, which turns the external extractor's JSON answer into a MediaPlan marked
 * External, and CookieHeaderValue, which reduces cookie text to a Cookie header value. The cases
 * cover field mapping for each format, header and cookie handling, dropping non-http addresses and
 * out-of-range numbers, repeated format ids, the reason given for an answer that is not a plan,
 * single-file and playlist answers, and how ChooseStreams treats a plan of DRM-only formats.
 */
#include "fetchcore/resolve/planreader.h"

#include <string>

#include <gtest/gtest.h>

#include "fetchcore/resolve/formatchoice.h"

namespace {

using resolve::MediaPlan;
using resolve::StreamContent;
using resolve::StreamProtocol;

// Passed in as the page address and expected back unchanged in plan.pageUrl.
const char* const kPage = "https://site.test/v/1";

// A failed read fails the test and prints the reader's reason, but the plan is still returned so
// that the caller's checks run and report too.
MediaPlan Read(const std::string& text)
{
    MediaPlan plan;
    std::string reason;
    EXPECT_TRUE(resolve::ReadExternalPlan(text, kPage, plan, reason)) << reason;
    return plan;
}

TEST(PlanReader, ReadsTheFieldsOfEveryFormat)
{
    // A numeric format_id such as 140 becomes the string "140". http_dash_segments maps to Dash:
    // manifest_url replaces url and the format id also becomes the rendition. acodec "none" makes
    // a format VideoOnly, and vcodec "none" makes it AudioOnly. filesize_approx fills size and
    // sets sizeEstimated. m3u8_native is Hls, rtmp is Other, and has_drm true sets drm.
    const MediaPlan plan = Read(R"({
        "title": "Holiday", "thumbnail": "https://img.test/t.jpg", "duration": 61.5,
        "http_headers": {"User-Agent": "UA-top"},
        "formats": [
          {"format_id": "18", "url": "https://cdn.test/18.mp4", "protocol": "https", "ext": "mp4",
           "vcodec": "avc1.42001E", "acodec": "mp4a.40.2", "width": 640, "height": 360,
           "tbr": 500.5, "filesize": 1000},
          {"format_id": "137", "url": "https://cdn.test/seg", "manifest_url": "https://cdn.test/m.mpd",
           "protocol": "http_dash_segments", "ext": "mp4", "vcodec": "avc1.640028", "acodec": "none",
           "width": 1920, "height": 1080, "filesize_approx": 5e7,
           "http_headers": {"Referer": "https://site.test/", "Cookie": "s=1"}},
          {"format_id": 140, "url": "https://cdn.test/a.m4a", "protocol": "https", "ext": "m4a",
           "vcodec": "none", "acodec": "mp4a.40.2", "tbr": 129.5,
           "cookies": "k=v; Domain=.cdn.test; Path=/; Secure; Expires=Thu, 01 Jan 2099 00:00:00 GMT"},
          {"format_id": "hls-1", "url": "https://cdn.test/1.m3u8", "protocol": "m3u8_native"},
          {"format_id": "rtmp", "url": "https://cdn.test/r", "protocol": "rtmp"},
          {"format_id": "drm", "url": "https://cdn.test/d", "has_drm": true}
        ]})");
    EXPECT_EQ(plan.source, resolve::PlanSource::External);
    EXPECT_EQ(plan.pageUrl, kPage);
    EXPECT_EQ(plan.title, "Holiday");
    EXPECT_EQ(plan.thumbnailUrl, "https://img.test/t.jpg");
    EXPECT_EQ(plan.durationSec, 61.5);
    ASSERT_EQ(plan.formats.size(), 6u);

    const resolve::MediaStream& muxed = plan.formats[0];
    EXPECT_EQ(muxed.id, "18");
    EXPECT_EQ(muxed.protocol, StreamProtocol::Http);
    EXPECT_EQ(muxed.content, StreamContent::Muxed);
    EXPECT_EQ(muxed.videoCodec, "avc1.42001E");
    EXPECT_EQ(muxed.width, 640);
    EXPECT_EQ(muxed.bitrateKbps, 500.5);
    EXPECT_EQ(muxed.size, 1000u);
    EXPECT_FALSE(muxed.sizeEstimated);
    ASSERT_EQ(muxed.headers.size(), 1u);  // the answer's own headers where a format has none
    EXPECT_EQ(muxed.headers[0].name, "User-Agent");

    const resolve::MediaStream& dash = plan.formats[1];
    EXPECT_EQ(dash.protocol, StreamProtocol::Dash);
    EXPECT_EQ(dash.url, "https://cdn.test/m.mpd");
    EXPECT_EQ(dash.rendition, "137");
    EXPECT_EQ(dash.content, StreamContent::VideoOnly);
    EXPECT_EQ(dash.audioCodec, "");
    EXPECT_TRUE(dash.sizeEstimated);
    // A Cookie entry in http_headers is taken out of the header list and becomes the format's
    // cookie text.
    EXPECT_EQ(dash.cookies, "s=1");
    ASSERT_EQ(dash.headers.size(), 1u);  // the Cookie line became the cookie text
    EXPECT_EQ(dash.headers[0].name, "Referer");

    EXPECT_EQ(plan.formats[2].id, "140");
    EXPECT_EQ(plan.formats[2].content, StreamContent::AudioOnly);
    // The cookies string is cut down to its pairs; Domain, Path, Secure and Expires are dropped,
    // leaving "k=v".
    EXPECT_EQ(plan.formats[2].cookies, "k=v");
    EXPECT_EQ(plan.formats[3].protocol, StreamProtocol::Hls);
    EXPECT_EQ(plan.formats[4].protocol, StreamProtocol::Other);
    EXPECT_TRUE(plan.formats[5].drm);
}

// Only http and https addresses survive, so the file: thumbnail becomes "". Header values holding
// CR or LF, names with a space, and Host and Range are all dropped. Negative, huge or non-numeric
// numbers become 0.
TEST(PlanReader, OutsideTextCannotSteerAddressesOrHeaders)
{
    const MediaPlan plan = Read(R"({"title": "t", "thumbnail": "file:///etc/passwd",
        "formats": [
          {"format_id": "a", "url": "file:///etc/passwd"},
          {"format_id": "b", "url": "https://cdn.test/b",
           "http_headers": {"X-Evil": "a\r\nInjected: 1", "Bad Name": "x", "Host": "other.test",
                            "Range": "bytes=0-1", "Accept": "*/*"}},
          {"format_id": "b", "url": "https://cdn.test/duplicate"},
          {"format_id": "c", "url": "https://cdn.test/c", "width": -5, "height": 1e30,
           "tbr": "fast", "filesize": -1}
        ]})");
    EXPECT_EQ(plan.thumbnailUrl, "");
    // Four formats go in and three come out: the second format with id "b" is dropped.
    ASSERT_EQ(plan.formats.size(), 3u);
    EXPECT_EQ(plan.formats[0].url, "");  // kept for a listing, never chosen
    ASSERT_EQ(plan.formats[1].headers.size(), 1u);
    EXPECT_EQ(plan.formats[1].headers[0].name, "Accept");
    EXPECT_EQ(plan.formats[2].width, 0);
    EXPECT_EQ(plan.formats[2].height, 0);
    EXPECT_EQ(plan.formats[2].bitrateKbps, 0);
    EXPECT_EQ(plan.formats[2].size, 0u);
}

TEST(PlanReader, AnswersThatAreNotAPlanSayWhy)
{
    struct Row {
        const char* name;
        const char* text;
        const char* reason;
    };
    // Malformed text, a JSON array and empty text all give the same reason. An object with no
    // title, url or formats names no video, and a playlist with an empty entries list has its own
    // reason.
    const Row rows[] = {
        {"malformed", R"({"title": "x", "formats": [)", "yt-dlp's answer is not JSON"},
        {"not an object", R"(["a"])", "yt-dlp's answer is not JSON"},
        {"empty", "", "yt-dlp's answer is not JSON"},
        {"nothing about a video", R"({"id": "1"})", "yt-dlp's answer names no video"},
        {"an empty list", R"({"_type": "playlist", "entries": []})",
         "yt-dlp found a list without videos"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MediaPlan plan;
        std::string reason;
        EXPECT_FALSE(resolve::ReadExternalPlan(r.text, kPage, plan, reason));
        EXPECT_EQ(reason, r.reason);
    }
}

TEST(PlanReader, SingleFileAnswersAndListsGiveOneVideo)
{
    // A top-level url with no formats list becomes a single format.
    const MediaPlan single = Read(R"({"title": "One", "url": "http://cdn.test/one.mp4",
                                      "ext": "mp4", "protocol": "http"})");
    ASSERT_EQ(single.formats.size(), 1u);
    EXPECT_EQ(single.formats[0].url, "http://cdn.test/one.mp4");

    // Null entries are skipped, and the first entry that is a video gives the plan its title and
    // formats.
    const MediaPlan list = Read(R"({"_type": "playlist", "entries": [null,
        {"title": "First", "formats": [{"format_id": "x", "url": "http://cdn.test/x.mp4"}]}]})");
    EXPECT_EQ(list.title, "First");
    ASSERT_EQ(list.formats.size(), 1u);
}

TEST(PlanReader, DrmOnlyAnswersLeaveNothingToChoose)
{
    // has_drm given as the string "maybe" also counts as DRM: the choice reason reports only
    // DRM-protected formats, so neither format is usable.
    const MediaPlan plan = Read(R"({"title": "Locked", "formats": [
        {"format_id": "1", "url": "https://cdn.test/1", "has_drm": true},
        {"format_id": "2", "url": "https://cdn.test/2", "has_drm": "maybe"}]})");
    const resolve::StreamChoice choice = resolve::ChooseStreams(plan, resolve::FormatRule());
    EXPECT_TRUE(choice.streams.empty());
    EXPECT_EQ(choice.reason, "no usable format: only DRM-protected formats");
}

TEST(PlanReader, CookieTextLosesItsAttributes)
{
    struct Row {
        const char* text;
        const char* header;
    };
    // Attribute names are dropped wherever they stand, and spaces around names and values are
    // trimmed. A piece without '=' is dropped, and the remaining pairs are joined with "; ". Text
    // of attributes alone gives "".
    const Row rows[] = {
        {"a=1; Domain=.x.test; Path=/; b=2; HttpOnly; Max-Age=5", "a=1; b=2"},
        {"  a = 1 ;", "a=1"},
        {"Secure; Path=/", ""},
        {"novalue; a=1", "a=1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(resolve::CookieHeaderValue(r.text), r.header);
    }
}

}  // namespace
