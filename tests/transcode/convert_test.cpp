// The converter: the export record made from a profile, the null timeline, the request that
// needs nothing, every shipped profile through the engine, and the list of running work ids.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <QTemporaryDir>
#include <QtTest>

#include "formats/profilelist.h"
#include "mediaclips.h"
#include "progressrecorder.h"
#include "transcode/convert.h"

namespace {

// The owner's side of the progress callback: records the reports from the engine's threads.
using Owner = testsupport::ProgressRecorder<tagTMdesProgInfo>;

// Reads a value of type T at a raw byte offset in the export record, so the tests check the
// record's binary layout and not its field names; memcpy rather than a cast avoids misaligned
// reads and aliasing trouble, and T must be trivially copyable.
template <typename T>
T At(const tagMdesExportSetting& s, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&s) + offset, sizeof value);
    return value;
}

// The baseline profile that every record and conversion test starts from; tests change single
// fields on a copy, so the values here are the ones the layout table in exportRecordLayout
// expects, such as 500000 at offset 4 and 44100 at offset 52.
Profile_Desc VideoProfile()
{
    Profile_Desc d;
    d.fileTypeExt = QStringLiteral("mp4");
    d.outFormat = QStringLiteral("mp4");
    d.includeVideo = true;
    d.vCodecID = 1;
    d.vBitRate = 500000;
    d.vSize_Width = 320;
    d.vSize_Height = 240;
    d.vFps = 30;
    d.vAspect = 1.5f;
    d.vCodecLevelHigh = 77;
    d.vCodecLevel = 30;
    d.vQuality = 7;
    d.includeAudio = true;
    d.aCodecID = 1;
    d.aBitRate = 96000;
    d.aSampleRate = 44100;
    d.aChannels = 2;
    d.aQuality = 5;
    return d;
}

}  // namespace

// Each slot makes its own timeline with CConvertInit and expects CConvertUnInit to return 0 at the
// end, so no engine state carries from one test to the next; only the temporary folder and the
// source clip are shared.
class ConvertTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exportRecordFollowsProfile_data();
    void exportRecordFollowsProfile();
    void exportRecordLayout();
    void nullTimelineCallsNothing();
    void requestWithoutConversionCallsNoEngine();
    void everyShippedProfileConverts_data();
    void everyShippedProfileConverts();
    void runningListFollowsReports();
    void refusalsComeBackUnchanged();
    void inputsThatNameOtherFilesAreRefused_data();
    void inputsThatNameOtherFilesAreRefused();
    void teardownInEitherOrder();

private:
    // Returns the path as a std::string; callers convert it back with QString::fromStdString
    // before passing it to RunThread.
    std::string outPath(const QString& name) { return m_dir.filePath(name).toStdString(); }
    QTemporaryDir m_dir;
    QString m_clip;  // 1 s, 320x240, 25 fps, H.264 + AAC stereo
};

void ConvertTest::initTestCase()
{
    // The whole test program writes into this folder, so nothing can run without it.
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("source clip.mp4"));
    testmedia::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    // Every later test converts or adds this clip, so a failure here makes the rest meaningless.
    QVERIFY(testmedia::MakeClip(m_clip.toStdString(), spec));
}

void ConvertTest::exportRecordFollowsProfile_data()
{
    QTest::addColumn<float>("fps");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<int>("levelHigh");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("levelWord");
    QTest::addColumn<float>("aspect");
    QTest::addColumn<double>("engineAspect");
    // Checks the fps rule with numbers: 15 comes out as 25.0 at offset 16, 0 leaves -1.0, and
    // 29.97 and 25 are kept as given.
    QTest::newRow("fps 15 is raised to 25") << 15.f << 25.0 << 0 << 30 << 30 << 0.f << -1.0;
    // The level word packs the high level into the upper 16 bits: 77 << 16 | 30 is 5046272 + 30 =
    // 5046302; a zero high level gives just the level (30), and -1 in either part gives -1. An
    // aspect of 0 gives -1.0, while 1.5 passes through.
    QTest::newRow("fps 0 is not set") << 0.f << -1.0 << 77 << 30 << (77 << 16 | 30) << 1.5f << 1.5;
    QTest::newRow("fps 29.97 kept") << 29.97f << double(29.97f) << -1 << 30 << -1 << 0.f << -1.0;
    QTest::newRow("fps 25 kept, level -1") << 25.f << 25.0 << 100 << -1 << -1 << 0.f << -1.0;
}

void ConvertTest::exportRecordFollowsProfile()
{
    QFETCH(float, fps);
    QFETCH(double, frameRate);
    QFETCH(int, levelHigh);
    QFETCH(int, level);
    QFETCH(int, levelWord);
    QFETCH(float, aspect);
    QFETCH(double, engineAspect);
    Profile_Desc d = VideoProfile();
    d.vFps = fps;
    d.vCodecLevelHigh = levelHigh;
    d.vCodecLevel = level;
    d.vAspect = aspect;
    tagMdesExportSetting s;
    // The record is filled only from the profile, with no engine involved, so this test needs no
    // timeline.
    MakeExportSetting(d, &s);
    QCOMPARE(At<double>(s, 16), frameRate);
    QCOMPARE(At<int32_t>(s, 32), levelWord);
    QCOMPARE(At<double>(s, 24), engineAspect);
}

void ConvertTest::exportRecordLayout()
{
    Profile_Desc d = VideoProfile();
    tagMdesExportSetting s;
    std::memset(&s, 0x5A, sizeof s);  // everything not written must come out zero
    MakeExportSetting(d, &s);
    // Pins the record at 100 bytes, so the byte offsets below stay meaningful.
    QCOMPARE(sizeof s, size_t(100));
    // Pairs of offset and expected value; offsets 36 and 68 must be zero, which the 0x5A fill
    // above makes a real check rather than chance.
    const int32_t ints[][2] = {{0, 1},   {4, 500000}, {8, 320},    {12, 240},   {36, 0},
                               {40, 7},  {44, 1},     {48, 96000}, {52, 44100}, {56, 2},
                               {60, -1}, {64, -1},    {68, 0},     {72, 5}};
    for (const auto& pair : ints) {
        // The offset is printed on failure, so a broken entry can be found in the table.
        QVERIFY2(At<int32_t>(s, pair[0]) == pair[1], qPrintable(QString::number(pair[0])));
    }
    QCOMPARE(QByteArray(s.szFormat), QByteArray("mp4"));
    QCOMPARE(QByteArray(s.szExt), QByteArray("mp4"));
    // Compares all 16 bytes, so the bytes after "mp4" must also be zero and not left over from the
    // fill.
    QCOMPARE(QByteArray(s.szFormat, 16), QByteArray("mp4").leftJustified(16, '\0'));

    // A stream left out gives -1 whatever its codec id holds.
    d.includeVideo = false;
    d.includeAudio = false;
    MakeExportSetting(d, &s);
    QCOMPARE(At<int32_t>(s, 0), -1);
    QCOMPARE(At<int32_t>(s, 44), -1);

    // Longer names are cut to fit with their terminator; the engine then refuses them.
    d.outFormat = QStringLiteral("a-very-long-container-name");
    d.fileTypeExt = QStringLiteral("extension");
    MakeExportSetting(d, &s);
    // 15 characters plus the terminator fill the 16-byte field; "extensi" is 7 plus a terminator,
    // so the extension field holds 8 bytes.
    QCOMPARE(QByteArray(s.szFormat), QByteArray("a-very-long-con"));
    QCOMPARE(QByteArray(s.szExt), QByteArray("extensi"));
}

void ConvertTest::nullTimelineCallsNothing()
{
    Owner owner;
    // A null timeline: every call below must fail with -1 or an empty string before reaching any
    // engine.
    CConvert convert(nullptr, &owner, &Owner::Callback);
    Profile_Desc d = VideoProfile();
    int ids[] = {0};
    long long value = 0;
    QCOMPARE(convert.AddVideoFile(m_clip), -1);
    QCOMPARE(convert.setExportSetting(d, 0), -1);
    QCOMPARE(convert.RunThread(QStringLiteral("/tmp/x.mp4"), ids, 1), -1);
    QCOMPARE(convert.Pause(0), -1);
    QCOMPARE(convert.Resume(0), -1);
    QCOMPARE(convert.Skip(0), -1);
    QCOMPARE(convert.RemoveMedia(0), -1);
    QCOMPARE(convert.getMediaEncodedSize(0, &value), -1);
    QCOMPARE(convert.getMediaDuration(0, &value), -1);
    QCOMPARE(convert.getMediaPathName(0), QString());
    tagConvertInfo request;
    request.bConvert = 1;
    request.strSrcFile = m_clip;
    int fileId = 5, workId = 6;
    QCOMPARE(convert.ConvertVideo(&request, fileId, workId), -1);
    // A refused request leaves the caller's work id as it was (6).
    QCOMPARE(workId, 6);
    QVERIFY(!convert.HaveConvertingVideo());
    // Releasing a null timeline is also refused, not ignored.
    QCOMPARE(CConvertUnInit(nullptr), -1);
}

void ConvertTest::requestWithoutConversionCallsNoEngine()
{
    void* timeline = CConvertInit("org.olvex.Tovaro", -1);
    QVERIFY(timeline);
    {
        Owner owner;
        CConvert convert(timeline, &owner, &Owner::Callback);
        tagConvertInfo request;
        request.bConvert = 0;
        request.strSrcFile = m_clip;
        int fileId = -1, workId = 42;
        // With bConvert 0 the request returns CONVERT_NOTHING_TO_DO at once; both ids come back as
        // -1 even though workId went in as 42.
        QCOMPARE(convert.ConvertVideo(&request, fileId, workId), CONVERT_NOTHING_TO_DO);
        // No id stands for "nothing to convert": ids count up and reach any number.
        QCOMPARE(fileId, -1);
        QCOMPARE(workId, -1);
        QVERIFY(!convert.HaveConvertingVideo());
        // Media ids count from 0 per timeline: had the request added its file, this would be 1.
        QCOMPARE(convert.AddVideoFile(m_clip), 0);
        QCOMPARE(convert.getMediaPathName(0), m_clip);
    }
    // The inner block ends first, so the converter is gone before the timeline is released.
    QCOMPARE(CConvertUnInit(timeline), 0);
}

void ConvertTest::everyShippedProfileConverts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");  // part of ffprobe's format name
    QTest::addColumn<QString>("brand");   // major brand of ISO files, else empty
    QTest::addColumn<QString>("video");   // ffprobe codec name, empty for none
    QTest::addColumn<QString>("audio");
    // Columns: the shipped profile's name, a piece of the probed format name, the ISO major brand,
    // and the expected video and audio codecs; an empty video means the profile makes an
    // audio-only file.
    QTest::newRow("mp4") << "mp4"
                         << "mp4"
                         << "isom"
                         << "h264"
                         << "aac";
    QTest::newRow("mov") << "mov"
                         << "mov"
                         << "qt  "
                         << "h264"
                         << "aac";
    QTest::newRow("mkv") << "mkv"
                         << "matroska"
                         << ""
                         << "h264"
                         << "aac";
    QTest::newRow("webm") << "webm"
                          << "webm"
                          << ""
                          << "vp8"
                          << "vorbis";
    QTest::newRow("avi") << "avi"
                         << "avi"
                         << ""
                         << "mpeg4"
                         << "mp3";
    QTest::newRow("flv") << "flv"
                         << "flv"
                         << ""
                         << "flv1"
                         << "mp3";
    QTest::newRow("3gp") << "3gp"
                         << "3gp"
                         << "3gp4"
                         << "h263"
                         << "aac";
    QTest::newRow("mp3") << "mp3"
                         << "mp3"
                         << ""
                         << ""
                         << "mp3";
    QTest::newRow("m4a") << "m4a"
                         << "m4a"
                         << "M4A "
                         << ""
                         << "aac";
}

void ConvertTest::everyShippedProfileConverts()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, brand);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    CProfileList profiles;
    // Uses the profile list the program ships, so a broken or missing profile fails here rather
    // than in the conversion.
    QVERIFY(profiles.Load(CProfileList::DefaultPath()));
    const tagProfileEntry* entry = profiles.find(name);
    QVERIFY(entry);

    void* timeline = CConvertInit("org.olvex.Tovaro", -1);
    Owner owner;
    CConvert convert(timeline, &owner, &Owner::Callback);
    tagConvertInfo request;
    request.bConvert = 1;
    request.strSrcFile = m_clip;
    request.strDstFile = m_dir.filePath(QStringLiteral("out.") + entry->desc.fileTypeExt);
    request.desc = entry->desc;
    int fileId = -1, workId = -1;
    const int r = convert.ConvertVideo(&request, fileId, workId);
    // A negative result is an engine error code, and its text is shown on failure.
    QVERIFY2(r >= 0, MdesGetErrorText(r));
    // On success the return value is the work id, also written through the reference.
    QCOMPARE(r, workId);
    QVERIFY(fileId >= 0);
    long long estimate = 0;
    // The size estimate must be ready as soon as the request is accepted, before the run ends.
    QCOMPARE(convert.getMediaEncodedSize(fileId, &estimate), 0);
    QVERIFY(estimate > 0);
    tagTMdesProgInfo last{};
    // Blocks until the engine's thread sends the run's final report, which must show progress
    // 10000, no time left and the file id handed back by ConvertVideo.
    QVERIFY(owner.WaitEnded(workId, &last));
    QCOMPARE(last.nProgress, 10000);
    QCOMPARE(last.llTimeLeft, 0LL);
    QCOMPARE(last.nMediaID, fileId);
    QVERIFY(!convert.HaveConvertingVideo());
    QCOMPARE(CConvertUnInit(timeline), 0);

    // The output is checked with a probe after the timeline is released, so the engine has let go
    // of the file.
    const testmedia::Probe p = testmedia::ProbeFile(request.strDstFile.toStdString());
    QVERIFY(p.ok);
    QVERIFY2(p.formatName.find(format.toStdString()) != std::string::npos, p.formatName.c_str());
    if (!brand.isEmpty()) QCOMPARE(QString::fromStdString(p.brand), brand);
    const testmedia::ProbedStream* v = p.first("video");
    if (video.isEmpty()) {
        QVERIFY(!v);
    } else {
        QVERIFY(v);
        QCOMPARE(QString::fromStdString(v->codec), video);
        // The probed frame must match the profile's size, not the 320x240 source, so profiles with
        // other sizes prove that scaling took place.
        QCOMPARE(v->width, entry->desc.vSize_Width);
        QCOMPARE(v->height, entry->desc.vSize_Height);
    }
    const testmedia::ProbedStream* a = p.first("audio");
    QVERIFY(a);
    QCOMPARE(QString::fromStdString(a->codec), audio);
    QCOMPARE(a->channels, entry->desc.aChannels);
    QCOMPARE(a->sampleRate, entry->desc.aSampleRate);
    // Within two frames at 25 fps of the one-second source.
    QVERIFY2(qAbs(p.duration - 1.0) <= 0.08, qPrintable(QString::number(p.duration)));
}

void ConvertTest::runningListFollowsReports()
{
    void* timeline = CConvertInit("org.olvex.Tovaro", -1);
    Owner owner;
    CConvert convert(timeline, &owner, &Owner::Callback);
    const int id = convert.AddVideoFile(m_clip);
    QVERIFY(id >= 0);
    Profile_Desc d = VideoProfile();
    // fps 0 leaves the frame rate unset (-1.0 in the record), so the source's 25 fps is used.
    d.vFps = 0;
    QCOMPARE(convert.setExportSetting(d, id), 0);
    int ids[] = {id};

    // A paused run is still converting; it leaves the list when it finishes.
    owner.OnFirstReport([&convert](int work) { convert.Pause(work); });
    const int paused = convert.RunThread(QString::fromStdString(outPath("paused.mp4")), ids, 1);
    QVERIFY(paused >= 0);
    QVERIFY(owner.WaitFirst(paused));
    // Cleared so later runs are not paused on their first report.
    owner.OnFirstReport(nullptr);
    QVERIFY(convert.HaveConvertingVideo());

    // A failing run leaves the list with its negative time left; the paused one stays.
    const int failing =
        convert.RunThread(QString::fromStdString(outPath("no/such/folder/x.mp4")), ids, 1);
    QVERIFY(failing >= 0);
    tagTMdesProgInfo last{};
    QVERIFY(owner.WaitEnded(failing, &last));
    QVERIFY(last.llTimeLeft < 0);
    // Only the failed run leaves the list; the paused one still counts as converting.
    QVERIFY(convert.HaveConvertingVideo());

    QCOMPARE(convert.Resume(paused), 0);
    QVERIFY(owner.WaitEnded(paused, &last));
    // Resuming lets the paused run finish normally with full progress.
    QCOMPARE(last.nProgress, 10000);
    QVERIFY(!convert.HaveConvertingVideo());

    // Skipping ends the run with a negative time left, which also empties the list.
    owner.OnFirstReport([&convert](int work) { convert.Pause(work); });
    const int skipped = convert.RunThread(QString::fromStdString(outPath("skipped.mp4")), ids, 1);
    QVERIFY(owner.WaitFirst(skipped));
    QVERIFY(convert.HaveConvertingVideo());
    QCOMPARE(convert.Skip(skipped), 0);
    QVERIFY(owner.WaitEnded(skipped, &last));
    QVERIFY(last.llTimeLeft < 0);
    QVERIFY(!convert.HaveConvertingVideo());
    // A skipped run leaves no output file behind.
    QVERIFY(!QFile::exists(QString::fromStdString(outPath("skipped.mp4"))));
    QCOMPARE(CConvertUnInit(timeline), 0);
}

void ConvertTest::refusalsComeBackUnchanged()
{
    void* timeline = CConvertInit("org.olvex.Tovaro", -1);
    Owner owner;
    CConvert convert(timeline, &owner, &Owner::Callback);
    const QString notMedia = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile file(notMedia);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();

    tagConvertInfo request;
    request.bConvert = 1;
    request.strSrcFile = notMedia;
    request.strDstFile = m_dir.filePath(QStringLiteral("never.mp4"));
    request.desc = VideoProfile();
    int fileId = 77, workId = 88;
    // The text file cannot be opened as media, so no file id is given and the work id stays 88.
    QVERIFY(convert.ConvertVideo(&request, fileId, workId) < 0);
    QVERIFY(fileId < 0);
    QCOMPARE(workId, 88);

    request.strSrcFile = m_clip;
    request.desc.outFormat = QStringLiteral("wmv");
    const int r = convert.ConvertVideo(&request, fileId, workId);
    // The clip opens and gets a file id, but the unknown container name is refused with -16 before
    // any run starts, so the work id is still 88.
    QCOMPARE(r, -16);
    QVERIFY(fileId >= 0);
    QCOMPARE(workId, 88);
    // The engine's error texts start with a space, as here.
    QCOMPARE(QString::fromLatin1(MdesGetErrorText(r)), QStringLiteral(" unknown output format."));
    QVERIFY(!convert.HaveConvertingVideo());
    QCOMPARE(CConvertUnInit(timeline), 0);
}

void ConvertTest::inputsThatNameOtherFilesAreRefused_data()
{
    // Each names the real clip; opened with the demuxers' defaults, each would read it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    // m_clip is set by initTestCase, which QtTest runs before this data function.
    const QByteArray clip = m_clip.toUtf8();
    QTest::newRow("playlist named .flv")
        << "video.flv"
        << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n" + clip +
               "\n#EXT-X-ENDLIST\n";
    QTest::newRow("concat list") << "list.mp4"
                                 << QByteArray("ffconcat version 1.0\nfile 'source clip.mp4'\n");
}

void ConvertTest::inputsThatNameOtherFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    void* timeline = CConvertInit("org.olvex.Tovaro", -1);
    Owner owner;
    CConvert convert(timeline, &owner, &Owner::Callback);
    QCOMPARE(convert.AddVideoFile(path), -9);  // " failed open file."
    // A real file whose name looks like an address still opens.
    const QString odd = m_dir.filePath(QStringLiteral("http:clip.mp4"));
    // Shows that the refusal above comes from the file's contents and not from a name with a
    // colon.
    QVERIFY(QFile::copy(m_clip, odd));
    QVERIFY(convert.AddVideoFile(odd) >= 0);
    // Removed so the shared folder keeps only the files other tests expect.
    QVERIFY(QFile::remove(odd));
    QCOMPARE(CConvertUnInit(timeline), 0);
}

void ConvertTest::teardownInEitherOrder()
{
    Profile_Desc d = VideoProfile();
    // Timeline first (the programs' order): the paused run's last report reaches the owner
    // before the release returns.
    {
        void* timeline = CConvertInit("org.olvex.Tovaro", -1);
        Owner owner;
        CConvert convert(timeline, &owner, &Owner::Callback);
        int id = convert.AddVideoFile(m_clip);
        QCOMPARE(convert.setExportSetting(d, id), 0);
        owner.OnFirstReport([&convert](int work) { convert.Pause(work); });
        const int work = convert.RunThread(QString::fromStdString(outPath("a.mp4")), &id, 1);
        QVERIFY(owner.WaitFirst(work));
        QCOMPARE(CConvertUnInit(timeline), 0);
        // The run was paused when the timeline was released, yet its final report still reached
        // the owner before CConvertUnInit returned, and the converter's list is empty afterwards.
        QVERIFY(testsupport::IsLastReport(owner.Last(work)));
        QVERIFY(!convert.HaveConvertingVideo());
    }
    // Converter first: the release's last report finds it gone and is dropped.
    {
        void* timeline = CConvertInit("org.olvex.Tovaro", -1);
        Owner owner;
        // Made on the heap so it can be deleted while the timeline is still alive.
        auto* convert = new CConvert(timeline, &owner, &Owner::Callback);
        int id = convert->AddVideoFile(m_clip);
        QCOMPARE(convert->setExportSetting(d, id), 0);
        owner.OnFirstReport([convert](int work) { convert->Pause(work); });
        const int work = convert->RunThread(QString::fromStdString(outPath("b.mp4")), &id, 1);
        QVERIFY(owner.WaitFirst(work));
        // Cleared before the delete, so no later first report calls Pause on a converter that is
        // gone.
        owner.OnFirstReport(nullptr);
        delete convert;
        const size_t before = owner.Reports(work).size();
        QCOMPARE(CConvertUnInit(timeline), 0);
        // The report sent during the release finds no converter and is dropped, so the owner's
        // count stays as it was.
        QCOMPARE(owner.Reports(work).size(), before);
    }
}

// Runs the tests under a QCoreApplication with no GUI, since nothing here opens a window.
QTEST_GUILESS_MAIN(ConvertTest)
#include "convert_test.moc"
