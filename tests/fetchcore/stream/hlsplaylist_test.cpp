/*
 * Checks ReadHlsPlaylist, which turns playlist text plus the address it came from into an
 * HlsPlaylist. A media playlist fills track with segments whose URLs, byte ranges, keys and IVs
 * are resolved. A master playlist sets master and fills variants, and AudioFor then picks a
 * variant's audio rendition. The tests pass literal text, so nothing is fetched. Each test checks
 * that error is empty before it reads any field. The last test checks that a refused playlist
 * gives a readable reason and no segments.
 */
#include "fetchcore/stream/hlsplaylist.h"

#include <gtest/gtest.h>

namespace {

using stream::HlsPlaylist;
using stream::ReadHlsPlaylist;

const char* const kBase = "http://media.example/v/index.m3u8";

TEST(HlsPlaylist, MediaSegmentsResolvedInOrder)
{
    // Mixes "\n" and "\r\n" line ends and uses relative, root-relative and absolute segment
    // addresses, so each kind of reference is resolved in one pass.
    const HlsPlaylist p = ReadHlsPlaylist(
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg0.ts\n#EXTINF:1.5,\r\n"
        "/abs/seg1.ts\r\n#EXTINF:1,\nhttps://cdn.example/seg2.ts?t=1\n#EXT-X-ENDLIST\n",
        kBase);
    ASSERT_EQ(p.error, "");
    EXPECT_FALSE(p.master);
    ASSERT_EQ(p.track.segments.size(), 3u);
    EXPECT_EQ(p.track.container, "ts");
    EXPECT_EQ(p.track.segments[0].url, "http://media.example/v/seg0.ts");
    EXPECT_EQ(p.track.segments[1].url, "http://media.example/abs/seg1.ts");
    EXPECT_EQ(p.track.segments[2].url, "https://cdn.example/seg2.ts?t=1");
    // Sums the EXTINF durations: 2.0 + 1.5 + 1 = 4.5.
    EXPECT_DOUBLE_EQ(p.track.Duration(), 4.5);
    // -1 in first and key marks a segment with no byte range and no key.
    EXPECT_EQ(p.track.segments[0].first, -1);
    EXPECT_EQ(p.track.segments[0].key, -1);
}

TEST(HlsPlaylist, ByteRangesFollowTheirPredecessor)
{
    // EXT-X-MAP turns into an init segment at index 0, so two EXTINF entries give three segments.
    const HlsPlaylist p = ReadHlsPlaylist(
        "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n"
        "#EXTINF:1,\n#EXT-X-BYTERANGE:1000@700\nall.mp4\n"
        "#EXTINF:1,\n#EXT-X-BYTERANGE:500\nall.mp4\n#EXT-X-ENDLIST\n",
        kBase);
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.track.segments.size(), 3u);
    EXPECT_EQ(p.track.container, "mp4");
    EXPECT_TRUE(p.track.segments[0].init);
    EXPECT_EQ(p.track.segments[0].first, 0);
    EXPECT_EQ(p.track.segments[0].length, 700);
    EXPECT_EQ(p.track.segments[1].first, 700);
    // The last range has no offset, so it starts where the one before it ended: 700 + 1000 = 1700.
    EXPECT_EQ(p.track.segments[2].first, 1700);
    EXPECT_EQ(p.track.segments[2].length, 500);
}

TEST(HlsPlaylist, KeysTakeTheTagsIvOrTheSequenceNumber)
{
    // Keys without an IV use the media sequence number as a 16-byte big-endian IV; here a.ts is
    // 258 and b.ts is 259.
    const HlsPlaylist p = ReadHlsPlaylist(
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:258\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"k1\"\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"k2\",IV=0x000102030405060708090A0B0C0D0E0F\n"
        "#EXTINF:1,\nc.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:1,\nd.ts\n#EXT-X-ENDLIST\n",
        kBase);
    ASSERT_EQ(p.error, "");
    // Only the two AES-128 tags add an entry; METHOD=NONE adds none, and segment.key indexes this
    // list.
    ASSERT_EQ(p.track.keyUris.size(), 2u);
    EXPECT_EQ(p.track.keyUris[0], "http://media.example/v/k1");
    const auto& s = p.track.segments;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].key, 0);
    EXPECT_EQ(s[0].iv[14], 1);  // 258 = 0x0102, big-endian
    EXPECT_EQ(s[0].iv[15], 2);
    // 259 = 0x0103, so the last byte is 3.
    EXPECT_EQ(s[1].iv[15], 3);
    EXPECT_EQ(s[2].key, 1);
    EXPECT_EQ(s[2].iv[0], 0);
    // c.ts takes the tag's explicit IV bytes 00..0F instead of its sequence number.
    EXPECT_EQ(s[2].iv[15], 15);
    // After METHOD=NONE, segments are clear again.
    EXPECT_EQ(s[3].key, -1);
}

TEST(HlsPlaylist, MasterVariantsAndTheirAudio)
{
    const HlsPlaylist p = ReadHlsPlaylist(
        "#EXTM3U\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",URI=\"a/en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"de\",DEFAULT=YES,URI=\"a/de.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.4d401e\","
        "AUDIO=\"aud\"\nlow.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=1280x720,CODECS=\"avc1.64001f,mp4a.40.2\"\n"
        "high.m3u8\n",
        kBase);
    ASSERT_EQ(p.error, "");
    ASSERT_TRUE(p.master);
    ASSERT_EQ(p.variants.size(), 2u);
    // RESOLUTION=640x360 is split into width 640 and height 360.
    EXPECT_EQ(p.variants[0].height, 360);
    EXPECT_EQ(p.variants[1].width, 1280);
    EXPECT_EQ(p.variants[1].url, "http://media.example/v/high.m3u8");
    // The AUDIO group "aud" has two renditions; the one marked DEFAULT=YES (de) wins over the
    // first one listed (en).
    EXPECT_EQ(stream::AudioFor(p, p.variants[0]), "http://media.example/v/a/de.m3u8");
    // A variant without an AUDIO attribute gets no separate audio.
    EXPECT_EQ(stream::AudioFor(p, p.variants[1]), "");
}

TEST(HlsPlaylist, RefusedInWords)
{
    struct Row {
        const char* name;
        std::string text;
        const char* why;  // a part of the reason
    };
    // One million comment lines, which must be refused because of the line count.
    std::string huge = "#EXTM3U\n";
    for (int i = 0; i < 1000000; ++i) huge += "#\n";
    // A playlist without EXT-X-ENDLIST counts as live. A byte range without an offset on the first
    // segment has no range before it to follow. Key URIs that are not http are refused just as
    // segment URIs are.
    const Row rows[] = {
        {"live", "#EXTM3U\n#EXTINF:1,\na.ts\n", "live"},
        {"sample aes",
         "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n"
         "#EXT-X-ENDLIST\n",
         "SAMPLE-AES"},
        {"key format",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.x\"\n"
         "#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
         "key format"},
        {"not a playlist", "<html></html>", "not an HLS playlist"},
        {"empty", "", "not an HLS playlist"},
        {"no segment", "#EXTM3U\n#EXT-X-ENDLIST\n", "no segment"},
        {"ftp segment", "#EXTM3U\n#EXTINF:1,\nftp://h/a.ts\n#EXT-X-ENDLIST\n", "not http"},
        {"file key",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/passwd\"\n"
         "#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
         "key"},
        {"range without offset",
         "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10\na.ts\n"
         "#EXT-X-ENDLIST\n",
         "byte range"},
        {"million lines", huge, "lines"},
    };
    for (const Row& row : rows) {
        const HlsPlaylist p = ReadHlsPlaylist(row.text, kBase);
        // Only a fragment of the reason is matched, so the wording around it may change.
        EXPECT_NE(p.error.find(row.why), std::string::npos) << row.name << ": " << p.error;
        // A refused playlist returns no segments.
        EXPECT_TRUE(p.track.segments.empty()) << row.name;
    }
}

}  // namespace
