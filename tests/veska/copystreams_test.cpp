// Part files of a stream download merged into one file without re-encoding.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "mediaclips.h"
#include "veska/errors.h"
#include "veska/mdes.h"

namespace {

class CopyStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testmedia::MakeTempFolder("copystreams");
        ASSERT_FALSE(folder.empty());
        testmedia::ClipSpec spec;
        spec.seconds = 2;
        ASSERT_TRUE(testmedia::MakeClip(folder + "/source.mp4", spec));
    }
    void TearDown() override { testmedia::RemoveTree(folder); }

    // ffmpeg on the source into folder/name; true when it wrote the file.
    bool Make(const std::string& arguments, const std::string& name)
    {
        testmedia::RunCommand("cd '" + folder +
                              "' && ffmpeg -nostdin -loglevel error -y -i source.mp4 " + arguments +
                              " " + name + " 2>&1");
        return testmedia::ProbeFile(folder + "/" + name).ok;
    }

    int Copy(std::vector<std::string> inputs, const std::string& stem, std::string& out)
    {
        std::vector<const char*> names;
        for (std::string& input : inputs) {
            input = folder + "/" + input;
            names.push_back(input.c_str());
        }
        char path[1024] = {0};
        const int result = MdesCopyStreams(names.data(), static_cast<int>(names.size()),
                                           (folder + "/" + stem).c_str(), path, sizeof path);
        out = path;
        return result;
    }

    std::string folder;
};

TEST_F(CopyStreamsTest, TransportStreamsBecomeOneFastStartMp4)
{
    // A video-only and an audio-only part as an HLS master's variant and rendition give them:
    // the sound in ADTS, which MP4 cannot hold as it stands.
    ASSERT_TRUE(Make("-map 0:v -c copy -f mpegts", "v.video.part"));
    ASSERT_TRUE(Make("-map 0:a -c copy -f mpegts", "v.audio.part"));
    std::string out;
    ASSERT_EQ(Copy({"v.video.part", "v.audio.part"}, "merged", out), 0);
    EXPECT_EQ(out, folder + "/merged.mp4");
    const testmedia::Probe probe = testmedia::ProbeFile(out);
    ASSERT_TRUE(probe.ok);
    ASSERT_NE(probe.first("video"), nullptr);
    ASSERT_NE(probe.first("audio"), nullptr);
    EXPECT_EQ(probe.first("audio")->codec, "aac");
    EXPECT_NEAR(probe.duration, testmedia::ProbeFile(folder + "/source.mp4").duration, 0.1);
    EXPECT_EQ(testmedia::CountFrames(out, "video"),
              testmedia::CountFrames(folder + "/source.mp4", "video"));
    // Every sound frame of the part: the source's own count has one frame less, as its edit
    // list hides the encoder's priming frame, which a transport stream cannot say.
    EXPECT_EQ(testmedia::CountFrames(out, "audio"),
              testmedia::CountFrames(folder + "/v.audio.part", "audio"));
    // The index comes before the media: "moov" ahead of "mdat".
    std::ifstream in(out, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    ASSERT_NE(data.find("moov"), std::string::npos);
    EXPECT_LT(data.find("moov"), data.find("mdat"));
    // Nothing but the output is left beside it.
    EXPECT_FALSE(testmedia::ProbeFile(folder + "/merged.copying").ok);
}

TEST_F(CopyStreamsTest, CodecsMp4CannotHoldGoToMatroska)
{
    ASSERT_TRUE(Make("-map 0:v -c copy -f mpegts", "v.video.part"));
    ASSERT_TRUE(Make("-map 0:a -c:a libvorbis -f ogg", "v.audio.part"));
    std::string out;
    ASSERT_EQ(Copy({"v.video.part", "v.audio.part"}, "merged", out), 0);
    EXPECT_EQ(out, folder + "/merged.mkv");
    const testmedia::Probe probe = testmedia::ProbeFile(out);
    ASSERT_NE(probe.first("audio"), nullptr);
    EXPECT_EQ(probe.first("audio")->codec, "vorbis");
}

TEST_F(CopyStreamsTest, NeverReplacesAFileAndRefusesPlaylists)
{
    ASSERT_TRUE(Make("-c copy -f mpegts", "v.part"));
    std::ofstream(folder + "/taken.mp4") << "mine";
    std::string out;
    EXPECT_LT(Copy({"v.part"}, "taken", out), 0);
    std::ifstream in(folder + "/taken.mp4");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "mine");

    // A playlist is not a container of the whitelist: nothing it names is opened.
    std::ofstream(folder + "/list.part") << "#EXTM3U\n#EXTINF:1,\nv.part\n#EXT-X-ENDLIST\n";
    EXPECT_EQ(Copy({"list.part"}, "fromlist", out), -MDES_ERR_OPEN_FILE);
    EXPECT_FALSE(testmedia::ProbeFile(folder + "/fromlist.mp4").ok);
}

}  // namespace
