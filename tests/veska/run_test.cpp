// Conversion runs: output, progress, pause, skip, the limit of four, failures.
#include <algorithm>
#include <fstream>

#include "fixture.h"
#include "recorder.h"
#include "veska/errors.h"
#include "veska/timeline.h"

namespace {

bool IsParked(void* timeline, int workId)
{
    // Casts the opaque timeline handle to veska::Timeline to ask whether the run is parked.
    return static_cast<veska::Timeline*>(timeline)->IsParked(workId);
}

}  // namespace

class VeskaRunTest : public VeskaTest {
protected:
    // Adds the clip with the record and starts a run into the output folder.
    int Start(const tagMdesExportSetting& setting, const std::string& name)
    {
        int id = Add(s_clip);
        // Stops at the first failing step and returns its negative code. Otherwise the result is
        // MdesRun2's work id.
        if (id < 0) return id;
        tagMdesExportSetting s = setting;
        const int r = MdesSetExportSetting(m_timeline, id, &s);
        if (r < 0) return r;
        // The single media id is passed as a one-element array.
        return MdesRun2(m_timeline, &id, 1, (m_folder + "/" + name).c_str(), &Recorder::Callback,
                        &m_recorder);
    }
    std::vector<std::string> Files() { return testmedia::ListFolder(m_folder); }

    Recorder m_recorder;
};

TEST_F(VeskaRunTest, FinishedRunWritesOutputAndReportsProgress)
{
    const int work = Start(Mp4Setting(96, 72), "out.mp4");
    ASSERT_GE(work, 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));

    const auto reports = m_recorder.Reports(work);
    // Progress runs from 0 to 10000, and the last report also carries no time left.
    EXPECT_EQ(reports.front().nProgress, 0);
    EXPECT_EQ(reports.back().nProgress, 10000);
    EXPECT_EQ(reports.back().llTimeLeft, 0);
    // Each report is compared with the one before it, so the loop starts at the second.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].nProgress, reports[i - 1].nProgress);
        EXPECT_GE(reports[i].llTimeLeft, 0);
        EXPECT_EQ(reports[i].nWorkID, work);
        EXPECT_GE(reports[i].llTimeUsed, reports[i - 1].llTimeUsed);
    }
    // Exactly one report is marked as the last one.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), IsLastReport), 1);

    const testmedia::Probe p = testmedia::ProbeFile(m_folder + "/out.mp4");
    ASSERT_TRUE(p.ok);
    EXPECT_NE(p.formatName.find("mp4"), std::string::npos);
    ASSERT_NE(p.first("video"), nullptr);
    EXPECT_EQ(p.first("video")->codec, "h264");
    EXPECT_EQ(p.first("video")->width, 96);
    EXPECT_EQ(p.first("video")->height, 72);
    ASSERT_NE(p.first("audio"), nullptr);
    EXPECT_EQ(p.first("audio")->codec, "aac");
    EXPECT_NEAR(p.duration, 2.0, 0.08);
    // The clip sits in the suite's source folder, so the output folder should hold the output and
    // nothing else.
    EXPECT_EQ(Files(), std::vector<std::string>{"out.mp4"}) << "no temporary file is left";
}

TEST_F(VeskaRunTest, LeftOutStreamsAreNotWritten)
{
    tagMdesExportSetting s = Mp4Setting();
    // An audio codec of -1 leaves the sound out.
    s.nAudioCodec = -1;
    const int work = Start(s, "silent.mp4");
    ASSERT_GE(work, 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));
    const testmedia::Probe p = testmedia::ProbeFile(m_folder + "/silent.mp4");
    EXPECT_NE(p.first("video"), nullptr);
    EXPECT_EQ(p.first("audio"), nullptr);
}

TEST_F(VeskaRunTest, PausedRunWaitsAndCompletesAfterResume)
{
    // Every run is suspended from inside its own first report.
    m_recorder.OnFirstReport([t = m_timeline](int work) { MdesSuspend(t, work); });
    const int work = Start(Mp4Setting(), "paused.mp4");
    ASSERT_GE(work, 0);
    ASSERT_TRUE(WaitFor([&] { return IsParked(m_timeline, work); }));
    // The run parked after its first report and has sent nothing since.
    EXPECT_EQ(m_recorder.Reports(work).size(), 1u) << "no progress while paused";
    // The output exists only under a temporary name while the run is unfinished.
    EXPECT_EQ(Files().size(), 1u) << "only the temporary file exists";

    ASSERT_EQ(MdesResume(m_timeline, work), 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));
    EXPECT_EQ(m_recorder.Last(work).nProgress, 10000);
    EXPECT_TRUE(testmedia::ProbeFile(m_folder + "/paused.mp4").ok);
    // Once it has ended, the work id is no longer known to the timeline.
    EXPECT_LT(MdesResume(m_timeline, work), 0) << "an ended run is unknown";
}

TEST_F(VeskaRunTest, SkippedRunEndsWithoutOutput)
{
    m_recorder.OnFirstReport([t = m_timeline](int work) { MdesSuspend(t, work); });
    const int work = Start(Mp4Setting(), "skipped.mp4");
    ASSERT_GE(work, 0);
    ASSERT_TRUE(WaitFor([&] { return IsParked(m_timeline, work); }));
    ASSERT_EQ(MdesSkip(m_timeline, work), 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));
    // A skipped run says so in the time left of its last report.
    EXPECT_EQ(m_recorder.Last(work).llTimeLeft, MDES_TIMELEFT_SKIPPED);
    // Skipping removes the temporary file as well.
    EXPECT_TRUE(Files().empty());
    EXPECT_LT(MdesSkip(m_timeline, work), 0);
}

TEST_F(VeskaRunTest, FifthRunIsRefusedUntilASlotFrees)
{
    // All runs park after their first report, so each keeps its slot until resumed, skipped or
    // abandoned.
    m_recorder.OnFirstReport([t = m_timeline](int work) { MdesSuspend(t, work); });
    int works[4];
    for (int i = 0; i < 4; ++i) {
        works[i] = Start(Mp4Setting(), "run" + std::to_string(i) + ".mp4");
        ASSERT_GE(works[i], 0);
    }
    // Four runs fill every slot.
    EXPECT_EQ(Start(Mp4Setting(), "fifth.mp4"), -MDES_ERR_OVER_MAX_RUN);

    // A resume before the first report's pause has landed would be undone by that pause.
    ASSERT_TRUE(WaitFor([&] { return IsParked(m_timeline, works[0]); }));
    ASSERT_EQ(MdesResume(m_timeline, works[0]), 0);
    ASSERT_TRUE(m_recorder.WaitEnded(works[0]));
    // The finished run's slot is free again, and this run takes it.
    const int later = Start(Mp4Setting(), "later.mp4");
    ASSERT_GE(later, 0);
    EXPECT_EQ(Start(Mp4Setting(), "sixth.mp4"), -MDES_ERR_OVER_MAX_RUN);

    // Destroying the timeline abandons the paused runs; each still sends its last report.
    ASSERT_EQ(DestroyTimeline(m_timeline), 0);
    // Cleared so the fixture's TearDown does not destroy the timeline a second time.
    m_timeline = nullptr;
    // The three remaining first runs and the later one were all still parked.
    for (int work : {works[1], works[2], works[3], later}) {
        ASSERT_TRUE(m_recorder.WaitEnded(work, nullptr, std::chrono::seconds(0)));
        EXPECT_EQ(m_recorder.Last(work).llTimeLeft, MDES_TIMELEFT_SKIPPED);
    }
    // Only the run that was resumed and finished left a file.
    EXPECT_EQ(Files(), std::vector<std::string>{"run0.mp4"});
}

TEST_F(VeskaRunTest, FailedRunReportsNegativeTimeLeftAndLeavesNoFile)
{
    struct Row {
        const char* name;
        std::string output;
        tagMdesExportSetting setting;
        int code;  // the engine code the last report carries, negated, as its time left
    };
    tagMdesExportSetting h263 = Mp4Setting(100, 80);  // not an H.263 picture size
    h263.nVideoCodec = MDES_VCODEC_H263;
    std::strcpy(h263.szFormat, "3gp");
    tagMdesExportSetting vp8InMp3 = Mp4Setting();
    std::strcpy(vp8InMp3.szFormat, "mp3");  // a video stream the container cannot carry
    const Row rows[] = {
        {"missing folder", m_folder + "/none/out.mp4", Mp4Setting(), -MDES_ERR_CREATE_OUTPUT},
        {"encoder refuses size", m_folder + "/out.3gp", h263, -MDES_ERR_OPEN_VIDEO_CODEC},
        {"container without video", m_folder + "/out.mp3", vp8InMp3, -MDES_ERR_WRITE_HEADER},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int id = Add(s_clip);
        tagMdesExportSetting s = r.setting;
        // These records pass the checks made when stored. They fail only once the run starts.
        ASSERT_EQ(MdesSetExportSetting(m_timeline, id, &s), 0);
        const int work =
            MdesRun2(m_timeline, &id, 1, r.output.c_str(), &Recorder::Callback, &m_recorder);
        // The run starts. Its failure arrives later in the last report.
        ASSERT_GE(work, 0);
        ASSERT_TRUE(m_recorder.WaitEnded(work));
        EXPECT_EQ(m_recorder.Last(work).llTimeLeft, r.code);
        // A failed run leaves neither its output nor a temporary file, and the source lives
        // elsewhere.
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(VeskaRunTest, RunsNeedKnownMediaWithSettings)
{
    int id = Add(s_clip);
    ASSERT_GE(id, 0);
    const std::string out = m_folder + "/x.mp4";
    EXPECT_EQ(MdesRun2(m_timeline, &id, 1, out.c_str(), &Recorder::Callback, &m_recorder),
              -MDES_ERR_NOT_READY);
    // Only one media was added, so id + 10 is unknown.
    int unknown = id + 10;
    EXPECT_EQ(MdesRun2(m_timeline, &unknown, 1, out.c_str(), &Recorder::Callback, &m_recorder),
              -MDES_ERR_INVALID_FILE_ID);
    int two[] = {id, id};
    // Two entries and zero entries are both refused, even though the id itself is valid.
    EXPECT_LT(MdesRun2(m_timeline, two, 2, out.c_str(), &Recorder::Callback, &m_recorder), 0);
    EXPECT_LT(MdesRun2(m_timeline, &id, 0, out.c_str(), &Recorder::Callback, &m_recorder), 0);
    // No run has this work id.
    EXPECT_LT(MdesSuspend(m_timeline, 12345), 0);
}

TEST_F(VeskaRunTest, SourcesOfOtherShapesConvert)
{
    struct Row {
        const char* name;
        testmedia::ClipSpec source;
        const char* format;
        int videoCodec;
        int audioCodec;
        double frameRate;
        const char* expectVideo;  // ffprobe codec name, "" for none
        const char* expectAudio;
    };
    testmedia::ClipSpec fps30;
    fps30.fps = 30;
    testmedia::ClipSpec fps15;
    fps15.fps = 15;
    testmedia::ClipSpec audioOnly;
    audioOnly.video = false;
    testmedia::ClipSpec videoOnly;
    videoOnly.audio = false;
    const Row rows[] = {
        {"30 fps to 25 fps", fps30, "avi", MDES_VCODEC_MPEG4, MDES_ACODEC_MP3, 25.0, "mpeg4",
         "mp3"},
        {"15 fps to 25 fps", fps15, "webm", MDES_VCODEC_VP8, MDES_ACODEC_VORBIS, 25.0, "vp8",
         "vorbis"},
        {"source rate kept", fps30, "matroska", MDES_VCODEC_H264, MDES_ACODEC_AAC, -1.0, "h264",
         "aac"},
        {"audio-only source", audioOnly, "mp4", MDES_VCODEC_H264, MDES_ACODEC_AAC, -1.0, "", "aac"},
        {"video-only source", videoOnly, "flv", MDES_VCODEC_FLV1, MDES_ACODEC_MP3, -1.0, "flv1",
         ""},
        {"container defaults", fps30, "mov", MDES_VCODEC_DEFAULT, MDES_ACODEC_DEFAULT, -1.0, "h264",
         "aac"},
    };
    // Numbers the rows so every source and output has its own name.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string source = m_folder + "/source" + std::to_string(++n) + ".mp4";
        ASSERT_TRUE(testmedia::MakeClip(source, r.source));
        tagMdesExportSetting s = Mp4Setting(96, 72);
        std::strcpy(s.szFormat, r.format);
        s.nVideoCodec = r.videoCodec;
        s.nAudioCodec = r.audioCodec;
        s.dFrameRate = r.frameRate;
        int id = Add(source);
        ASSERT_GE(id, 0);
        ASSERT_EQ(MdesSetExportSetting(m_timeline, id, &s), 0);
        // The output has no extension, so only szFormat decides the container.
        const std::string output = m_folder + "/out" + std::to_string(n);
        const int work =
            MdesRun2(m_timeline, &id, 1, output.c_str(), &Recorder::Callback, &m_recorder);
        ASSERT_GE(work, 0);
        ASSERT_TRUE(m_recorder.WaitEnded(work));
        ASSERT_EQ(m_recorder.Last(work).nProgress, 10000);

        const testmedia::Probe p = testmedia::ProbeFile(output);
        ASSERT_TRUE(p.ok);
        const testmedia::ProbedStream* v = p.first("video");
        const testmedia::ProbedStream* a = p.first("audio");
        // A missing stream compares as an empty codec name.
        EXPECT_EQ(v ? v->codec : "", r.expectVideo);
        EXPECT_EQ(a ? a->codec : "", r.expectAudio);
        // The rows' clips keep the spec's default length, which is expected to come out at about
        // one second.
        EXPECT_NEAR(p.duration, 1.0, 0.08);
    }
}

TEST_F(VeskaRunTest, NothingToWriteFailsTheRun)
{
    testmedia::ClipSpec videoOnly;
    videoOnly.audio = false;
    const std::string source = m_folder + "/video-only.mp4";
    ASSERT_TRUE(testmedia::MakeClip(source, videoOnly));
    tagMdesExportSetting s = Mp4Setting();
    // A video codec of -1 leaves the pictures out, and the source has no sound, so no stream
    // remains to write.
    s.nVideoCodec = -1;  // audio only, from a source without audio
    std::strcpy(s.szFormat, "mp3");
    s.nAudioCodec = MDES_ACODEC_MP3;
    int id = Add(source);
    ASSERT_GE(id, 0);
    ASSERT_EQ(MdesSetExportSetting(m_timeline, id, &s), 0);
    const std::string output = m_folder + "/out.mp3";
    const int work = MdesRun2(m_timeline, &id, 1, output.c_str(), &Recorder::Callback, &m_recorder);
    ASSERT_GE(work, 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));
    // The run still starts and fails in its last report.
    EXPECT_EQ(m_recorder.Last(work).llTimeLeft, -MDES_ERR_NO_MEDIA_STREAM);
    // Only the source made in this folder remains.
    EXPECT_EQ(Files(), std::vector<std::string>{"video-only.mp4"});
}

TEST_F(VeskaRunTest, PictureSizeAndSampleRateMayChangeMidway)
{
    // Two MPEG-TS pieces of different picture size and sample rate, joined byte for byte, as a
    // stream that switches quality does.
    testmedia::ClipSpec first;
    first.width = 160;
    first.height = 120;
    testmedia::ClipSpec second;
    second.width = 320;
    second.height = 180;
    second.sampleRate = 22050;
    // The second piece's timestamps start at 1 s, so the joined stream's times keep rising across
    // the join.
    second.startAt = 1.0;
    ASSERT_TRUE(testmedia::MakeClip(m_folder + "/a.ts", first));
    ASSERT_TRUE(testmedia::MakeClip(m_folder + "/b.ts", second));
    const std::string joined = m_folder + "/joined.ts";
    {
        std::ofstream out(joined, std::ios::binary);
        out << std::ifstream(m_folder + "/a.ts", std::ios::binary).rdbuf();
        out << std::ifstream(m_folder + "/b.ts", std::ios::binary).rdbuf();
    }
    int id = Add(joined);
    ASSERT_GE(id, 0);
    tagMdesExportSetting s = Mp4Setting(128, 96);
    ASSERT_EQ(MdesSetExportSetting(m_timeline, id, &s), 0);
    const std::string output = m_folder + "/out.mp4";
    const int work = MdesRun2(m_timeline, &id, 1, output.c_str(), &Recorder::Callback, &m_recorder);
    ASSERT_GE(work, 0);
    ASSERT_TRUE(m_recorder.WaitEnded(work));
    ASSERT_EQ(m_recorder.Last(work).nProgress, 10000);
    const testmedia::Probe p = testmedia::ProbeFile(output);
    ASSERT_NE(p.first("video"), nullptr);
    // Both pieces, 160 wide and 320 wide, are scaled to the record's 128.
    EXPECT_EQ(p.first("video")->width, 128);
    ASSERT_NE(p.first("audio"), nullptr);
    // The record's 44100 Hz applies to the whole output, including the 22050 Hz piece.
    EXPECT_EQ(p.first("audio")->sampleRate, 44100);
    EXPECT_NEAR(p.duration, 2.0, 0.15);  // each piece brings its own AAC padding
    EXPECT_NEAR(p.first("video")->duration, 2.0, 0.1) << "the second piece's pictures are kept";
}
