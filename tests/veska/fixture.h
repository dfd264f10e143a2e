#pragma once
// A timeline and a two-second clip (160x120, 25 fps, H.264/AAC) in a fresh folder per test.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "mediaclips.h"
#include "veska/mdes.h"

class VeskaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Adds a file to the timeline: the media id or the negative code.
    int Add(const std::string& path);
    // An MP4 (H.264/AAC) record at the given size.
    static tagMdesExportSetting Mp4Setting(int width = 96, int height = 72);

    static std::string s_sourceFolder;
    static std::string s_clip;  // 2 s, 160x120, 25 fps, H.264 + AAC
    std::string m_folder;       // empty output folder of this test
    void* m_timeline = nullptr;
};
