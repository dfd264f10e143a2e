/*
 * Tests ReadDashManifest, which parses a static MPD text and its own address into one Track of
 * segment addresses, byte ranges and durations per Representation. It also tests
 * ExpandSegmentIndex, which replaces a SegmentBase's single range with the references found in a
 * fetched sidx box. Refusals come back as words in error, and the representation list is then
 * empty.
 */
#include "fetchcore/stream/dashmanifest.h"

#include <gtest/gtest.h>

namespace {

using stream::DashManifest;
using stream::ReadDashManifest;

// Relative BaseURLs resolve against this address's directory, /d/.
const char* const kBase = "http://media.example/d/manifest.mpd";

TEST(DashManifest, TemplateWithTimelineAndBaseUrls)
{
    // The MPD-level BaseURL "media/" applies to the video set, while the audio set's absolute
    // BaseURL replaces it. In the video timeline, S t=0 d=2000 r=1 gives pieces at 0 and 2000, and
    // d=1500 adds one at 4000: three media segments plus init, 5.5 s in all. $Number%05d$ pads the
    // number to five digits, and $Time$ is the start in timescale units. For audio, 96000 / 48000
    // gives 2 s pieces, so 5.5 s makes three pieces of 2, 2 and 1.5 s, and $Bandwidth$ becomes
    // 64000.
    const DashManifest m = ReadDashManifest(
        R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT5.5S">
 <BaseURL>media/</BaseURL>
 <Period>
  <AdaptationSet contentType="video" mimeType="video/mp4">
   <SegmentTemplate timescale="1000" initialization="init-$RepresentationID$.m4s"
       media="chunk-$RepresentationID$-$Number%05d$-$Time$.m4s" startNumber="1">
    <SegmentTimeline><S t="0" d="2000" r="1"/><S d="1500"/></SegmentTimeline>
   </SegmentTemplate>
   <Representation id="v1" bandwidth="500000" width="640" height="360" codecs="avc1.4d401e"/>
  </AdaptationSet>
  <AdaptationSet contentType="audio" mimeType="audio/mp4">
   <BaseURL>https://cdn.example/a/</BaseURL>
   <Representation id="a1" bandwidth="64000">
    <SegmentTemplate timescale="48000" duration="96000" media="$Bandwidth$/$Number$.m4s"
        initialization="$Bandwidth$/init.m4s"/>
   </Representation>
  </AdaptationSet>
 </Period>
</MPD>)",
        kBase);
    ASSERT_EQ(m.error, "");
    EXPECT_DOUBLE_EQ(m.duration, 5.5);
    ASSERT_EQ(m.representations.size(), 2u);
    const stream::Track& v = m.representations[0].track;
    EXPECT_FALSE(v.audioOnly);
    EXPECT_EQ(v.height, 360);
    ASSERT_EQ(v.segments.size(), 4u);
    // The initialization segment comes first and is flagged init.
    EXPECT_EQ(v.segments[0].url, "http://media.example/d/media/init-v1.m4s");
    EXPECT_TRUE(v.segments[0].init);
    EXPECT_EQ(v.segments[1].url, "http://media.example/d/media/chunk-v1-00001-0.m4s");
    EXPECT_EQ(v.segments[3].url, "http://media.example/d/media/chunk-v1-00003-4000.m4s");
    EXPECT_DOUBLE_EQ(v.Duration(), 5.5);
    const stream::Track& a = m.representations[1].track;
    EXPECT_TRUE(a.audioOnly);
    ASSERT_EQ(a.segments.size(), 4u);  // 5.5 s in 2 s pieces, and the init section
    EXPECT_EQ(a.segments[0].url, "https://cdn.example/a/64000/init.m4s");
    EXPECT_EQ(a.segments[3].url, "https://cdn.example/a/64000/3.m4s");
    EXPECT_NEAR(a.segments[3].duration, 1.5, 1e-9);
}

// For SegmentList, the init range comes first and then one segment per mediaRange; first is the
// start byte and length is end - first + 1, so 200-299 gives 100. For SegmentBase, until the index
// is read there is one segment covering 0-899, the init and index ranges together.
TEST(DashManifest, SegmentListAndSegmentBase)
{
    const DashManifest m = ReadDashManifest(
        R"(<MPD type="static" mediaPresentationDuration="PT4S"><Period>
 <AdaptationSet mimeType="video/mp4">
  <Representation id="l" bandwidth="1"><BaseURL>v.mp4</BaseURL>
   <SegmentList duration="2"><Initialization range="0-99"/>
    <SegmentURL mediaRange="100-199"/><SegmentURL mediaRange="200-299"/></SegmentList>
  </Representation>
  <Representation id="b" bandwidth="2"><BaseURL>w.mp4</BaseURL>
   <SegmentBase indexRange="800-899"><Initialization range="0-799"/></SegmentBase>
  </Representation>
 </AdaptationSet></Period></MPD>)",
        kBase);
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.representations.size(), 2u);
    const auto& list = m.representations[0].track.segments;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].url, "http://media.example/d/v.mp4");
    EXPECT_EQ(list[2].first, 200);
    EXPECT_EQ(list[2].length, 100);

    stream::DashRepresentation base = m.representations[1];
    EXPECT_EQ(base.indexFirst, 800);
    ASSERT_EQ(base.track.segments.size(), 1u);
    EXPECT_EQ(base.track.segments[0].length, 900);
    // A version-0 index of two references: 1000 and 1200 bytes.
    std::string box("\0\0\0\x38sidx\0\0\0\0\0\0\0\1\0\0\x03\xe8\0\0\0\0\0\0\0\0\0\0\0\2", 32);
    box += std::string("\0\0\x03\xe8\0\0\x07\xd0\x90\0\0\0", 12);
    box += std::string("\0\0\x04\xb0\0\0\x07\xd0\x90\0\0\0", 12);
    std::string why;
    // Expanding the index keeps the leading 0-899 piece and lays the references end to end after
    // it: 900 + 1000 = 1900.
    ASSERT_TRUE(stream::ExpandSegmentIndex(base, box, why)) << why;
    ASSERT_EQ(base.track.segments.size(), 3u);
    EXPECT_EQ(base.track.segments[1].first, 900);
    EXPECT_EQ(base.track.segments[1].length, 1000);
    EXPECT_EQ(base.track.segments[2].first, 1900);
    EXPECT_EQ(base.track.segments[2].length, 1200);
    EXPECT_DOUBLE_EQ(base.track.segments[2].duration, 2.0);
    // A box cut short at 40 bytes must be refused.
    EXPECT_FALSE(stream::ExpandSegmentIndex(base, box.substr(0, 40), why));
}

TEST(DashManifest, ProtectionIsMarked)
{
    // ContentProtection on the AdaptationSet marks its representation drm, and the representation
    // is still listed.
    const DashManifest m = ReadDashManifest(
        R"(<MPD type="static" mediaPresentationDuration="PT2S"><Period>
 <AdaptationSet mimeType="video/mp4"><ContentProtection schemeIdUri="urn:x"/>
  <Representation id="v" bandwidth="1"><BaseURL>v.mp4</BaseURL></Representation>
 </AdaptationSet></Period></MPD>)",
        kBase);
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.representations.size(), 1u);
    EXPECT_TRUE(m.representations[0].drm);
}

TEST(DashManifest, RefusedInWords)
{
    struct Row {
        const char* name;
        std::string text;
        const char* why;
    };
    // 100000 nested elements must be reported as not well-formed rather than parsed; 300000
    // siblings exceed the element limit.
    std::string deep = "<MPD type=\"static\">";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "</MPD>";
    std::string wide = "<MPD type=\"static\">";
    for (int i = 0; i < 300000; ++i) wide += "<a/>";
    wide += "</MPD>";
    // A dynamic MPD is live, a doctype is refused, more than one Period is refused, a two-billion
    // repeat exceeds the segment limit, and a file: BaseURL is not http.
    const Row rows[] = {
        {"live", "<MPD type=\"dynamic\"><Period/></MPD>", "live"},
        {"not xml", "#EXTM3U", "not well-formed"},
        {"not an mpd", "<html/>", "not a DASH manifest"},
        {"entities", "<!DOCTYPE MPD [<!ENTITY a \"b\">]><MPD>&a;</MPD>", "document type"},
        {"deeply nested", deep, "not well-formed"},
        {"too many elements", wide, "elements"},
        {"two periods", "<MPD type=\"static\"><Period/><Period/></MPD>", "several periods"},
        {"endless repeat",
         "<MPD type=\"static\"><Period><AdaptationSet mimeType=\"video/mp4\"><Representation "
         "id=\"v\"><SegmentTemplate media=\"$Number$\"><SegmentTimeline><S d=\"1\" "
         "r=\"2000000000\"/></SegmentTimeline></SegmentTemplate></Representation>"
         "</AdaptationSet></Period></MPD>",
         "segments"},
        {"file base",
         "<MPD type=\"static\"><BaseURL>file:///etc/</BaseURL><Period>"
         "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\"/>"
         "</AdaptationSet></Period></MPD>",
         "not http"},
    };
    for (const Row& row : rows) {
        const DashManifest m = ReadDashManifest(row.text, kBase);
        // The error only has to contain the expected word, so the wording around it can change.
        EXPECT_NE(m.error.find(row.why), std::string::npos) << row.name << ": " << m.error;
        EXPECT_TRUE(m.representations.empty()) << row.name;
    }
}

}  // namespace
