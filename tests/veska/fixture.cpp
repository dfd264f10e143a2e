/*
 * Provides the shared setup for the engine tests. Once per suite, a two-second clip is made in its
 * own temporary folder, and that folder is removed when the suite ends. Each test gets a fresh
 * empty output folder and a timeline, and both are torn down after it. Add and Mp4Setting are the
 * helpers tests use to register media and to build an H.264/AAC MP4 export record.
 */
#include "fixture.h"

std::string VeskaTest::s_sourceFolder;
std::string VeskaTest::s_clip;

void VeskaTest::SetUpTestSuite()
{
    s_sourceFolder = testmedia::MakeTempFolder("veska-src");
    s_clip = s_sourceFolder + "/clip.mp4";
    testmedia::ClipSpec spec;
    spec.seconds = 2;
    ASSERT_TRUE(testmedia::MakeClip(s_clip, spec));
}

void VeskaTest::TearDownTestSuite()
{
    testmedia::RemoveTree(s_sourceFolder);
}

void VeskaTest::SetUp()
{
    m_folder = testmedia::MakeTempFolder("veska");
    ASSERT_FALSE(m_folder.empty());
    m_timeline = CreateTimelineEx("test", -1);
    ASSERT_NE(m_timeline, nullptr);
}

void VeskaTest::TearDown()
{
    // A test may destroy the timeline itself and null the pointer, so destruction is only checked
    // when it is still held.
    if (m_timeline) {
        EXPECT_EQ(DestroyTimeline(m_timeline), 0);
    }
    testmedia::RemoveTree(m_folder);
}

int VeskaTest::Add(const std::string& path)
{
    // szPath takes a non-const char pointer, so a local copy supplies one through data(), and it
    // stays alive until the call returns.
    std::string copy = path;
    tagMdesMediaInfo info{};
    info.nKind = 1;
    info.szPath = copy.data();
    return MdesAddMedia3(m_timeline, &info, 0, 0, 1);
}

tagMdesExportSetting VeskaTest::Mp4Setting(int width, int height)
{
    tagMdesExportSetting s{};
    s.nVideoCodec = MDES_VCODEC_H264;
    s.nVideoBitRate = 300000;
    s.nWidth = width;
    s.nHeight = height;
    s.dFrameRate = -1.0;
    s.dAspect = -1.0;
    s.nCodecLevel = -1;
    s.nAudioCodec = MDES_ACODEC_AAC;
    s.nAudioBitRate = 64000;
    s.nSampleRate = 44100;
    s.nChannels = 2;
    std::strcpy(s.szFormat, "mp4");
    std::strcpy(s.szExt, "mp4");
    return s;
}
