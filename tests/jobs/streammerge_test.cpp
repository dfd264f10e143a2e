// A stream download's part files, handed over with code 4, become one file before the task
// ends; the relayed code 4 names that file.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <QFile>

#include "downfixture.h"
#include "fakeengine/fakeengine.h"
#include "jobs/streammerge.h"
#include "mediaclips.h"
#include "veska/mdes.h"

namespace {

// The stream task's page; key(kPage) gives its task key.
const char* const kPage = "http://www.youtube.com/watch?v=stream";

class StreamMerge : public DownFixture {
protected:
    // After the base setup, the fixture's copier points at MdesCopyStreams, so the merge in these
    // tests runs through that function.
    void SetUp() override
    {
        DownFixture::SetUp();
        copier = &MdesCopyStreams;
    }

    // The source clip's video and audio as two transport-stream part files.
    bool MakeParts(const std::string& stem)
    {
        const std::string folder = dir.path().toStdString();
        testmedia::ClipSpec spec;
        spec.seconds = 1;
        if (!testmedia::MakeClip(folder + "/clip.mp4", spec)) return false;
        for (const char* kind : {"video", "audio"}) {
            const std::string map = std::string(kind) == "video" ? "0:v" : "0:a";
            const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + folder +
                                        "/clip.mp4' -map " + map + " -c copy -f mpegts '" + stem +
                                        "." + kind + ".part'";
            if (std::system(command.c_str()) != 0) return false;
        }
        return true;
    }
};

// Reporting success with the video part's name triggers the merge: the last event relayed is the
// success, naming stem.mp4, which must hold both a video and an audio stream, and both parts must
// be gone.
TEST_F(StreamMerge, PartsBecomeOneFileAndTheRelayNamesIt)
{
    make(1);
    ASSERT_TRUE(down->DoDownVideo(kPage, dir.path(), nullptr, 1, true));
    const std::string stem = dir.path().toStdString() + "/T_video";
    ASSERT_TRUE(MakeParts(stem));
    fake::Engine::instance().deliverOnThread(key(kPage), DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                                             (stem + ".video.part").c_str());
    const std::vector<Event> all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().code, DOWNLOAD_STATE_DOWNLOAD_SUCCESS);
    EXPECT_EQ(all.back().text, stem + ".mp4");
    const testmedia::Probe probe = testmedia::ProbeFile(stem + ".mp4");
    EXPECT_NE(probe.first("video"), nullptr);
    EXPECT_NE(probe.first("audio"), nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stem + ".video.part")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stem + ".audio.part")));
}

// A part that is not media fails the merge. The last event is the failure with the reason in
// words, the part stays on disk, and the task is no longer running.
TEST_F(StreamMerge, UnreadablePartsFailTheTaskInWordsAndStay)
{
    make(1);
    ASSERT_TRUE(down->DoDownVideo(kPage, dir.path(), nullptr, 1, true));
    const std::string part = dir.path().toStdString() + "/T_video.part";
    std::FILE* file = std::fopen(part.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not media", file);
    std::fclose(file);
    fake::Engine::instance().deliverOnThread(key(kPage), DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                                             part.c_str());
    const std::vector<Event> all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().code, DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_NE(all.back().text.find("could not merge the downloaded streams"), std::string::npos)
        << all.back().text;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(part)));
    EXPECT_TRUE(down->runningKeys().isEmpty());
}

// Only a plain ".part" name or a ".video.part" name starts a merge; the ".audio.part" file,
// another extension and an empty path do not.
TEST(StreamMergeNames, OnlyTheEnginesPartNamesAreMerged)
{
    EXPECT_TRUE(streammerge::IsPartFile("/d/T_video.part"));
    EXPECT_TRUE(streammerge::IsPartFile("/d/T_video.video.part"));
    EXPECT_FALSE(streammerge::IsPartFile("/d/T_video.audio.part"));
    EXPECT_FALSE(streammerge::IsPartFile("/d/T_video.flv"));
    EXPECT_FALSE(streammerge::IsPartFile(""));
}

// With no media engine passed, the merge returns an empty path and sets the error text shown.
TEST(StreamMergeNames, WithoutAMediaEngineTheMergeFailsInWords)
{
    QString error;
    EXPECT_TRUE(
        streammerge::MergeStreamParts("/nonexistent/T_video.part", nullptr, error).isEmpty());
    EXPECT_EQ(error, "could not merge the downloaded streams: no media engine");
}

}  // namespace
