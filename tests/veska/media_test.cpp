// Media entries, export records and error texts of the engine.
#include <fstream>

#include "fixture.h"
#include "veska/errors.h"

TEST(VeskaErrors, TextsByCodeEitherSign)
{
    // Negative and positive codes map to the same text, as the -6 and 6 pair shows.
    EXPECT_STREQ(MdesGetErrorText(0), " ok.");
    EXPECT_STREQ(MdesGetErrorText(-6), " over max run number.");
    EXPECT_STREQ(MdesGetErrorText(6), " over max run number.");
    EXPECT_STREQ(MdesGetErrorText(-23), " failed write muxer hed.");
    EXPECT_STREQ(MdesGetErrorText(-49), " media type not support.");
    // A code past those checked above must give a non-null empty string, because EXPECT_STREQ
    // treats a null pointer and "" as different.
    EXPECT_STREQ(MdesGetErrorText(-50), "");
}

TEST_F(VeskaTest, MediaEntryGivesDurationPathAndEstimate)
{
    const int id = Add(s_clip);
    ASSERT_GE(id, 0);
    long long duration = 0;
    ASSERT_EQ(MdesGetMediaDuration(m_timeline, id, &duration), 0);
    EXPECT_NEAR(duration, 2000, 60);

    char* path = nullptr;
    ASSERT_GE(MdesGetMediaPathName(m_timeline, id, &path), 0);
    EXPECT_EQ(std::string(path), s_clip);

    long long size = 0;
    // The size estimate comes from the export record, so it fails until one is stored.
    EXPECT_LT(MdesGetMediaEncodedSize(m_timeline, id, &size), 0) << "no settings yet";
    tagMdesExportSetting s = Mp4Setting();
    ASSERT_EQ(MdesSetExportSetting(m_timeline, id, &s), 0);
    ASSERT_EQ(MdesGetMediaEncodedSize(m_timeline, id, &size), 0);
    // Bit rates are in bits per second and the duration in milliseconds: for 2000 ms this gives
    // (364000 / 8) * 2 = 91,000 bytes, with 5% allowed either way.
    const double expected = (300000 + 64000) / 8.0 * duration / 1000.0;
    EXPECT_NEAR(static_cast<double>(size), expected, expected * 0.05);

    EXPECT_EQ(MdesRemoveMedia(m_timeline, id), 0);
    // Once removed, the id is unknown to every per-media call.
    EXPECT_EQ(MdesGetMediaDuration(m_timeline, id, &duration), -MDES_ERR_INVALID_FILE_ID);
    EXPECT_NE(Add(s_clip), id) << "media ids are not reused";
}

TEST_F(VeskaTest, FilesThatAreNotMediaGetNegativeIds)
{
    const std::string text = m_folder + "/notes.mp4";
    // The temporary stream writes the text and closes the file at the end of the statement.
    std::ofstream(text) << "this is not a video\n";
    const std::string empty = m_folder + "/empty.mkv";
    // Constructing and dropping the stream leaves a zero-length file.
    std::ofstream{empty};
    EXPECT_LT(Add(text), 0);
    EXPECT_LT(Add(empty), 0);
    EXPECT_LT(Add(m_folder + "/missing.mp4"), 0);
    EXPECT_LT(Add(""), 0);
    tagMdesMediaInfo wrongKind{};
    // Add always passes kind 1, so kind 2 on a real clip isolates the kind check from the file
    // check.
    wrongKind.nKind = 2;
    std::string path = s_clip;
    wrongKind.szPath = path.data();
    EXPECT_EQ(MdesAddMedia3(m_timeline, &wrongKind, 0, 0, 1), -MDES_ERR_INVALID_PARAM);
}

TEST_F(VeskaTest, ExportRecordsAreCheckedWhenStored)
{
    const int id = Add(s_clip);
    ASSERT_GE(id, 0);
    struct Row {
        const char* name;
        void (*change)(tagMdesExportSetting&);
        int result;
    };
    // Each row makes one change to a valid record, so the expected code belongs to that change
    // alone.
    const Row rows[] = {
        {"valid", [](tagMdesExportSetting&) {}, 0},
        {"unknown container", [](tagMdesExportSetting& s) { std::strcpy(s.szFormat, "hls"); },
         -MDES_ERR_UNKNOWN_FORMAT},
        {"format not terminated",
         [](tagMdesExportSetting& s) { std::memset(s.szFormat, 'a', sizeof s.szFormat); },
         -MDES_ERR_INVALID_PARAM},
        {"extension not terminated",
         [](tagMdesExportSetting& s) { std::memset(s.szExt, 'a', sizeof s.szExt); },
         -MDES_ERR_INVALID_PARAM},
        {"unknown video codec", [](tagMdesExportSetting& s) { s.nVideoCodec = 77; },
         -MDES_ERR_MEDIA_NOT_SUPPORTED},
        {"unknown audio codec", [](tagMdesExportSetting& s) { s.nAudioCodec = 77; },
         -MDES_ERR_MEDIA_NOT_SUPPORTED},
        {"neither stream",
         [](tagMdesExportSetting& s) {
             s.nVideoCodec = -1;
             s.nAudioCodec = -1;
         },
         -MDES_ERR_INVALID_PARAM},
        {"negative width", [](tagMdesExportSetting& s) { s.nWidth = -2; }, -MDES_ERR_INVALID_PARAM},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh record for each row keeps earlier changes from piling up.
        tagMdesExportSetting s = Mp4Setting();
        r.change(s);
        EXPECT_EQ(MdesSetExportSetting(m_timeline, id, &s), r.result);
    }
    tagMdesExportSetting s = Mp4Setting();
    // No media has this id, since only one was added.
    EXPECT_EQ(MdesSetExportSetting(m_timeline, id + 100, &s), -MDES_ERR_INVALID_FILE_ID);
    EXPECT_EQ(MdesSetExportSetting(nullptr, id, &s), -MDES_ERR_INVALID_PARAM);
}

TEST_F(VeskaTest, ConcurrencyIsOneToFour)
{
    // Both ends of the accepted range, 1 and 4, succeed, while 5 and 0 just outside it fail.
    EXPECT_EQ(SetNumOfConcurrentTasks(m_timeline, 4), 0);
    EXPECT_EQ(SetNumOfConcurrentTasks(m_timeline, 1), 0);
    EXPECT_LT(SetNumOfConcurrentTasks(m_timeline, 5), 0);
    EXPECT_LT(SetNumOfConcurrentTasks(m_timeline, 0), 0);
    EXPECT_LT(DestroyTimeline(nullptr), 0);
}
