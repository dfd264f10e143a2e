// The profile list: the shipped file, and the refusals of a malformed one.
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "formats/profilelist.h"

// m_dir lasts as long as the test object, so every file the tests write goes into one folder
// removed at the end.
class ProfileListTest : public QObject {
    Q_OBJECT

private slots:
    void shippedFileFillsEveryProfile();
    void namesAndTitlesAreFoundIgnoringCase();
    void malformedFilesLeaveAnEmptyList_data();
    void malformedFilesLeaveAnEmptyList();

private:
    QString write(const QByteArray& text);
    QTemporaryDir m_dir;
};

namespace {

// One complete profile, with a placeholder for the field a test row breaks.
QByteArray Profile(const QByteArray& replaceFrom = {}, const QByteArray& replaceTo = {})
{
    QByteArray p =
        "<profile name=\"t\"><kindID>1</kindID><fileTypeID>2</fileTypeID>"
        "<fileTypeExt>mp4</fileTypeExt><outFormat>mp4</outFormat><includeVideo>true</includeVideo>"
        "<vCodecID>1</vCodecID><vCodecFcc>0</vCodecFcc><vCodecLevelHigh>77</vCodecLevelHigh>"
        "<vCodecLevel>30</vCodecLevel><vQuality>0</vQuality><aQuality>0</aQuality>"
        "<vBitRate>1000</vBitRate><userOrginalSize>false</userOrginalSize>"
        "<vSize_Width>640</vSize_Width><vSize_Height>360</vSize_Height><vFps>29.97</vFps>"
        "<vAspect>0</vAspect><interlaced>false</interlaced><mplex>0</mplex>"
        "<includeAudio>true</includeAudio><aCodecID>1</aCodecID><aBitRate>128000</aBitRate>"
        "<aSampleRate>44100</aSampleRate><aChannels>2</aChannels><aVolume>100</aVolume>"
        "<pspTitle>Test</pspTitle></profile>";
    if (!replaceFrom.isEmpty()) p.replace(replaceFrom, replaceTo);
    return p;
}

}  // namespace

QString ProfileListTest::write(const QByteArray& text)
{
    // A counter shared by every call gives each file a new name, p1.xml, p2.xml and so on, so no
    // file is reused in a run.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("p%1.xml").arg(++n));
    QFile file(path);
    // If opening fails the path is still returned, and loading it then fails.
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    return path;
}

void ProfileListTest::shippedFileFillsEveryProfile()
{
    CProfileList list;
    QVERIFY2(list.Load(CProfileList::DefaultPath()), qPrintable(list.errorText()));
    QStringList names;
    QSet<int> typeIds;
    for (const tagProfileEntry& e : list.entries()) {
        names << e.strName;
        typeIds.insert(e.desc.fileTypeID);
        QVERIFY(!e.desc.fileTypeExt.isEmpty());
        QVERIFY(!e.desc.outFormat.isEmpty());
        QVERIFY(!e.desc.pspTitle.isEmpty());
        QVERIFY(e.desc.includeAudio);
        QVERIFY(e.desc.aBitRate > 0 && e.desc.aSampleRate > 0 && e.desc.aChannels > 0);
        if (e.desc.includeVideo) {
            QVERIFY(e.desc.vSize_Width > 0 && e.desc.vSize_Height > 0 && e.desc.vBitRate > 0);
        }
    }
    // The order is checked too: entries follow the order of the file.
    QCOMPARE(names, QStringList({"mp4", "mov", "mkv", "webm", "avi", "flv", "3gp", "mp3", "m4a"}));
    // Nine distinct file type ids for nine names means no two profiles share one.
    QCOMPARE(typeIds.size(), names.size());

    // The same file as in the source tree.
    CProfileList source;
    // TOVARO_SOURCE_DIR must point at the source tree; only the entry counts are compared.
    QVERIFY(source.Load(qEnvironmentVariable("TOVARO_SOURCE_DIR") + "/resources/pro.xml"));
    QCOMPARE(source.entries().size(), list.entries().size());
}

void ProfileListTest::namesAndTitlesAreFoundIgnoringCase()
{
    CProfileList list;
    QVERIFY(list.Load(CProfileList::DefaultPath()));
    // find matches a name or a title regardless of case, and returns null for an unknown one.
    const tagProfileEntry* webm = list.find(QStringLiteral("WebM"));
    QVERIFY(webm);
    QCOMPARE(webm->desc.outFormat, QStringLiteral("webm"));
    const tagProfileEntry* byTitle = list.find(webm->desc.pspTitle.toUpper());
    QCOMPARE(byTitle, webm);
    QVERIFY(!list.find(QStringLiteral("wmv")));

    const QString path = write("<profiles>" + Profile() + "</profiles>");
    // Loading again replaces the earlier entries: entry 0 is now the test profile.
    QVERIFY(list.Load(path));
    const Profile_Desc& d = list.entries().at(0).desc;
    QCOMPARE(d.vCodecLevelHigh, 77);
    QCOMPARE(d.vCodecLevel, 30);
    // QCOMPARE on floats allows a small relative difference, so 29.97 read from text matches.
    QCOMPARE(d.vFps, 29.97f);
    QCOMPARE(d.pspTitle, QStringLiteral("Test"));
}

// Each row breaks one thing; the last shows that one bad profile rejects the whole file even after
// a valid one.
void ProfileListTest::malformedFilesLeaveAnEmptyList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not xml") << QByteArray("<profiles><profile>");
    QTest::newRow("wrong root") << "<formats>" + Profile() + "</formats>";
    QTest::newRow("missing field")
        << "<profiles>" + Profile("<aVolume>100</aVolume>", "") + "</profiles>";
    QTest::newRow("number expected")
        << "<profiles>" + Profile("<vBitRate>1000</vBitRate>", "<vBitRate>fast</vBitRate>") +
               "</profiles>";
    QTest::newRow("flag expected")
        << "<profiles>" + Profile("<includeVideo>true", "<includeVideo>yes") + "</profiles>";
    QTest::newRow("second profile broken")
        << "<profiles>" + Profile() + Profile("<vFps>29.97", "<vFps>x") + "</profiles>";
}

void ProfileListTest::malformedFilesLeaveAnEmptyList()
{
    QFETCH(QByteArray, text);
    CProfileList list;
    // A valid load comes first so the list is not empty; the failed load must then clear it rather
    // than keep the old entries.
    QVERIFY(list.Load(write("<profiles>" + Profile() + "</profiles>")));
    QVERIFY(!list.Load(write(text)));
    QVERIFY(list.entries().isEmpty());
    QVERIFY(!list.errorText().isEmpty());
    // A missing file is refused as well.
    QVERIFY(!list.Load(m_dir.filePath(QStringLiteral("missing.xml"))));
}

// No widgets are needed here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(ProfileListTest)
#include "profilelist_test.moc"
