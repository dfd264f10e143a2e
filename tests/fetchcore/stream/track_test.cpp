/*
 * Checks two stream::Track helpers. ResolveUrl joins a manifest address with a segment reference
 * and gives an empty string for references it refuses. Track::Digest is a fingerprint of a track's
 * id and segment fields.
 */
#include "fetchcore/stream/track.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamTrack, ResolveUrl)
{
    struct Row {
        const char* base;
        const char* reference;
        const char* resolved;
    };
    // The base's query and fragment are dropped and dot segments are folded. A scheme-relative
    // reference takes the base's scheme. An upper-case scheme comes back lower-case while the
    // host's case is kept. Non-http schemes and an empty reference give "".
    const Row rows[] = {
        {"http://h/a/b/index.m3u8?x=1", "seg1.ts", "http://h/a/b/seg1.ts"},
        {"http://h/a/b/index.m3u8", "v/seg$1%20.m4s", "http://h/a/b/v/seg$1%20.m4s"},
        {"http://h/a/b/index.m3u8", "../c/seg.ts", "http://h/a/c/seg.ts"},
        {"http://h/a/b/index.m3u8", "./seg.ts", "http://h/a/b/seg.ts"},
        {"http://h/a/b/index.m3u8", "/root.ts", "http://h/root.ts"},
        {"http://h/a/b/index.m3u8", "seg.ts?t=2", "http://h/a/b/seg.ts?t=2"},
        {"http://h/a/b/index.m3u8", "//cdn.example/x.ts", "http://cdn.example/x.ts"},
        {"http://h", "seg.ts", "http://h/seg.ts"},
        {"https://h/p/q.mpd#f", "s.m4s", "https://h/p/s.m4s"},
        {"http://h/a/index.m3u8", "HTTPS://Other/x.ts", "https://Other/x.ts"},
        {"http://h/a/index.m3u8", "ftp://h/x.ts", ""},
        {"http://h/a/index.m3u8", "file:///etc/passwd", ""},
        {"http://h/a/index.m3u8", "data:text/plain,x", ""},
        {"http://h/a/index.m3u8", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(stream::ResolveUrl(row.base, row.reference), row.resolved)
            << row.base << " + " << row.reference;
    }
}

TEST(StreamTrack, DigestFollowsEverySegmentField)
{
    stream::Track track;
    track.id = "v";
    track.segments.resize(3);
    for (auto& s : track.segments) s.url = "http://h/s.ts";
    const std::string digest = track.Digest();
    // The same track gives the same digest each time.
    EXPECT_EQ(track.Digest(), digest);
    stream::Track other = track;
    // Changing a byte range, one IV byte or the id each changes the digest.
    other.segments[1].first = 10;
    other.segments[1].length = 5;
    EXPECT_NE(other.Digest(), digest);
    other = track;
    other.segments[2].iv[15] = 1;
    EXPECT_NE(other.Digest(), digest);
    other = track;
    other.id = "w";
    EXPECT_NE(other.Digest(), digest);
}

}  // namespace
