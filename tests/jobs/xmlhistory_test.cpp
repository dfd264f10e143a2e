#include "jobs/xmlhistory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "filesizelimit.h"

namespace {

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 20, 30));
}

CXMLInfo* addRecord(CXMLHistory& h, const QString& key, const QDateTime& start)
{
    CXMLInfo* info = h.Add(nullptr);
    info->strMD5Code = key;
    info->dtDownLoadStartTime = start;
    return info;
}

// The element tree above the records: "y2012[m3[d5[2],...]]" with the number of Info
// elements per day.
QString groups(const QString& xml)
{
    QXmlStreamReader r(xml);
    QString out;
    int infos = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto n = r.name();
            if (n == u"year") out += "y" + r.attributes().value("yearid").toString() + "[";
            if (n == u"month") out += "m" + r.attributes().value("monthid").toString() + "[";
            if (n == u"day") out += "d" + r.attributes().value("dayid").toString(), infos = 0;
            if (n == u"Info") {
                ++infos;
                r.skipCurrentElement();
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"day") out += "(" + QString::number(infos) + ")";
            if (r.name() == u"year" || r.name() == u"month") out += "]";
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList keys(const CXMLHistory& h)
{
    QStringList k;
    for (int i = 0; i < h.count(); ++i) k << h.item(i)->strMD5Code;
    return k;
}

class HistoryFile : public ::testing::Test {
protected:
    QString path(const char* name) { return dir.filePath(name); }
    QString write(const char* name, const QByteArray& bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

TEST(History, NewRecordDefaults)
{
    CXMLHistory h;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    CXMLInfo* info = h.Add(nullptr);
    EXPECT_EQ(info->nState, -1);
    EXPECT_EQ(info->nDownLoadNow, 1);
    EXPECT_EQ(info->nIsOrgVideo, 0);
    EXPECT_EQ(info->llFileSize, 0);
    EXPECT_TRUE(info->strMD5Code.isEmpty());
    EXPECT_GE(info->dtDownLoadStartTime, before);
    EXPECT_EQ(info->dtDownLoadFinishTime, info->dtDownLoadStartTime);
    EXPECT_EQ(info->history(), &h);
    EXPECT_EQ(info->profile.desc.fileTypeExt, QString());
}

TEST(History, LookupAddRemove)
{
    CXMLHistory h;
    addRecord(h, "A", at(2012, 1, 1));
    addRecord(h, "B", at(2012, 1, 1));
    addRecord(h, "A", at(2012, 1, 1));
    EXPECT_EQ(h.GetIndex("A"), 0);
    EXPECT_EQ(h.GetIndex("B"), 1);
    EXPECT_EQ(h.GetIndex("C"), -1);
    EXPECT_EQ(h.item("C"), nullptr);
    EXPECT_EQ(h.item("B"), h.item(1));
    EXPECT_EQ(h.remove(0), 0);
    EXPECT_EQ(h.remove(5), -1);
    EXPECT_EQ(keys(h), QStringList({"B", "A"}));
    h.removeAll();
    EXPECT_EQ(h.count(), 0);
}

TEST(History, DateGroups)
{
    struct Row {
        const char* name;
        std::vector<QDate> dates;
        const char* groups;
        const char* loaded;  // the records read back, in file order
    };
    const Row rows[] = {
        {"same year, two months",
         {{2012, 3, 5}, {2012, 3, 5}, {2012, 4, 1}},
         "y2012[m3[d5(2)]m4[d1(1)]]",
         "0,1,2"},
        {"a year after the first gets one element per record",
         {{2011, 7, 1}, {2012, 1, 2}, {2012, 1, 2}},
         "y2011[m7[d1(1)]]y2012[m1[d2(1)]]y2012[m1[d2(1)]]",
         "0,1,2"},
        {"first year's month found below a later year",
         {{2011, 1, 1}, {2012, 5, 1}, {2011, 5, 2}, {2011, 5, 1}},
         "y2011[m1[d1(1)]]y2012[m5[d1(2)d2(1)]]",
         "0,1,3,2"},
        {"new days and months of the first year",
         {{2010, 2, 9}, {2010, 2, 8}, {2010, 12, 31}, {2010, 2, 9}},
         "y2010[m2[d9(2)d8(1)]m12[d31(1)]]",
         "0,3,1,2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CXMLHistory h;
        int n = 0;
        for (const QDate& d : r.dates)
            addRecord(h, QString::number(n++), QDateTime(d, QTime(1, 2, 3)));
        EXPECT_EQ(groups(h.toXmlText()).toStdString(), r.groups);
        // Read back record for record; the file's grouping decides the order.
        QTemporaryDir dir;
        ASSERT_TRUE(h.SaveToFile(dir.filePath("h.xml")));
        CXMLHistory back;
        ASSERT_TRUE(back.LoadFromFile(dir.filePath("h.xml")));
        EXPECT_EQ(keys(back).join(',').toStdString(), r.loaded);
        for (int i = 0; i < back.count(); ++i) {
            const CXMLInfo* same = h.item(back.item(i)->strMD5Code);
            EXPECT_EQ(back.item(i)->dtDownLoadStartTime, same->dtDownLoadStartTime);
        }
    }
}

TEST(History, DocumentLayout)
{
    CXMLHistory h;
    EXPECT_EQ(h.toXmlText().toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<DownloadInfos_History version=\"2.0\" CacheUseSize=\"1000\" MaxID=\"100\"/>\n");

    CXMLInfo* info = addRecord(h, "K", QDateTime(QDate(2012, 3, 5), QTime(7, 8, 9)));
    info->dtDownLoadFinishTime = QDateTime(QDate(2013, 11, 25), QTime(17, 0, 0));
    info->profile.desc.vFps = 29.97f;
    info->profile.desc.vAspect = 16.0f / 9.0f;
    info->profile.desc.includeAudio = true;
    const QStringList lines = h.toXmlText().split('\n');
    ASSERT_GT(lines.size(), 60);
    const QStringList head = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<DownloadInfos_History version=\"2.0\" CacheUseSize=\"1000\" MaxID=\"100\">",
        "   <year yearid=\"2012\">",
        "      <month monthid=\"3\">",
        "         <day dayid=\"5\">",
        "            <Info>",
        "               <MD5Code>K</MD5Code>",
        "               <Title></Title>",
    };
    EXPECT_EQ(lines.mid(0, head.size()), head);
    EXPECT_TRUE(lines.contains("               <State>-1</State>"));
    EXPECT_TRUE(
        lines.contains("               <DownLoadStartTime>2012-3-5 7:8:9</DownLoadStartTime>"));
    EXPECT_TRUE(lines.contains(
        "               <DownLoadFinishTime>2013-11-25 17:0:0</DownLoadFinishTime>"));
    EXPECT_TRUE(lines.contains("                  <vFps>29.97</vFps>"));
    EXPECT_TRUE(lines.contains("                  <vAspect>1.77778</vAspect>"));
    EXPECT_TRUE(lines.contains("                  <includeAudio>true</includeAudio>"));
    EXPECT_TRUE(lines.contains("                  <interlaced>false</interlaced>"));
    // The H.264 profile half of the level word is stored, as the last Profile element.
    EXPECT_TRUE(lines.contains("                  <vCodecLevelHigh>0</vCodecLevelHigh>"));

    // Element order: the 22 fields, then Profile with its 26 children.
    QStringList order;
    QXmlStreamReader r(h.toXmlText());
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && ++depth >= 6) order << r.name().toString();
        if (r.isEndElement()) --depth;
    }
    EXPECT_EQ(order.join(','),
              "MD5Code,Title,OrgWebSite,VideoWidth,VideoHeight,VideoExt,FileName,BaseName,"
              "SaveAsPath,SaveAsFileName,SaveAsExt,FileSize,ImageURL,ImagePath,State,DownLoadNow,"
              "IsOrgVideo,Progress,Speed,Duration,DownLoadStartTime,DownLoadFinishTime,Profile,"
              "kindID,fileTypeID,fileTypeExt,outFormat,includeVideo,vCodecID,vCodecFcc,"
              "vCodecLevel,vQuality,aQuality,vBitRate,userOrginalSize,vSize_Width,vSize_Height,"
              "vFps,vAspect,interlaced,mplex,includeAudio,aCodecID,aBitRate,aSampleRate,aChannels,"
              "aVolume,pspTitle,vCodecLevelHigh");
}

TEST_F(HistoryFile, EveryFieldSurvivesSaveAndLoad)
{
    CXMLHistory h;
    CXMLInfo* a = addRecord(h, "0123456789ABCDEF0123456789ABCDEF", at(2012, 3, 5));
    a->strTitle =
        QString::fromUtf8("Tom & Jerry <b> \"2\" \xC3\xA9\xE4\xB8\xAD \xF0\x9F\x8E\xAC\r\nend");
    a->strOrgWebSite = "http://www.youtube.com/watch?v=x&feature=y";
    a->nVideoWidth = 640;
    a->nVideoHeight = 360;
    a->strVideoExt = "flv";
    a->strFileName = "/data/K.flv";
    a->strBaseName = "Tom  Jerry";
    a->strSaveAsPath = "/home/u/Movies";
    a->strSaveAsFileName = "/home/u/Movies/Tom  Jerry.flv";
    a->strSaveAsExt = "flv";
    a->llFileSize = 3000000000LL;
    a->strImageURL = "http://i.ytimg.com/vi/x/default.jpg";
    a->strImagePath = "/data/K.jpg";
    a->nState = 9;
    a->nDownLoadNow = -1;
    a->nIsOrgVideo = 1;
    a->nProgress = 10000;
    a->nSpeed = 123456;
    a->llDuration = 5000000000LL;
    a->dtDownLoadFinishTime = at(2013, 1, 2);
    Profile_Desc& p = a->profile.desc;
    p.kindID = 3;
    p.fileTypeID = -7;
    p.fileTypeExt = "mp4";
    p.outFormat = "mp4";
    p.includeVideo = true;
    p.vCodecID = 28;
    p.vCodecFcc = 0x31637661;
    p.vCodecLevelHigh = 77;
    p.vCodecLevel = 30;
    p.vQuality = 2;
    p.aQuality = 4;
    p.vBitRate = 1500000;
    p.userOrginalSize = true;
    p.vSize_Width = 1280;
    p.vSize_Height = 720;
    p.vFps = 29.97f;
    p.vAspect = 1.5f;
    p.interlaced = true;
    p.mplex = 1;
    p.includeAudio = true;
    p.aCodecID = 86018;
    p.aBitRate = 128000;
    p.aSampleRate = 44100;
    p.aChannels = 2;
    p.aVolume = 100;
    p.pspTitle = "H.264 <MP4>";
    addRecord(h, "SECOND", at(2011, 12, 31));

    ASSERT_TRUE(h.SaveToFile(path("h.xml")));
    CXMLHistory back;
    ASSERT_TRUE(back.LoadFromFile(path("h.xml")));
    EXPECT_EQ(back.version(), "2.0");
    ASSERT_EQ(keys(back), QStringList({"0123456789ABCDEF0123456789ABCDEF", "SECOND"}));
    const CXMLInfo* b = back.item(0);
    EXPECT_EQ(b->strTitle, a->strTitle);
    EXPECT_EQ(b->strOrgWebSite, a->strOrgWebSite);
    EXPECT_EQ(b->nVideoWidth, 640);
    EXPECT_EQ(b->nVideoHeight, 360);
    EXPECT_EQ(b->strVideoExt, a->strVideoExt);
    EXPECT_EQ(b->strFileName, a->strFileName);
    EXPECT_EQ(b->strBaseName, a->strBaseName);
    EXPECT_EQ(b->strSaveAsPath, a->strSaveAsPath);
    EXPECT_EQ(b->strSaveAsFileName, a->strSaveAsFileName);
    EXPECT_EQ(b->strSaveAsExt, a->strSaveAsExt);
    EXPECT_EQ(b->llFileSize, 3000000000LL);
    EXPECT_EQ(b->strImageURL, a->strImageURL);
    EXPECT_EQ(b->strImagePath, a->strImagePath);
    EXPECT_EQ(b->nState, 9);
    EXPECT_EQ(b->nDownLoadNow, -1);
    EXPECT_EQ(b->nIsOrgVideo, 1);
    EXPECT_EQ(b->nProgress, 10000);
    EXPECT_EQ(b->nSpeed, 123456);
    EXPECT_EQ(b->llDuration, 5000000000LL);
    EXPECT_EQ(b->dtDownLoadStartTime, at(2012, 3, 5));
    EXPECT_EQ(b->dtDownLoadFinishTime, at(2013, 1, 2));
    const Profile_Desc& q = b->profile.desc;
    EXPECT_EQ(q.kindID, 3);
    EXPECT_EQ(q.fileTypeID, -7);
    EXPECT_EQ(q.fileTypeExt, "mp4");
    EXPECT_EQ(q.outFormat, "mp4");
    EXPECT_TRUE(q.includeVideo);
    EXPECT_EQ(q.vCodecID, 28);
    EXPECT_EQ(q.vCodecFcc, 0x31637661);
    EXPECT_EQ(q.vCodecLevelHigh, 77);  // a restart keeps the H.264 profile
    EXPECT_EQ(q.vCodecLevel, 30);
    EXPECT_EQ(q.vQuality, 2);
    EXPECT_EQ(q.aQuality, 4);
    EXPECT_EQ(q.vBitRate, 1500000);
    EXPECT_TRUE(q.userOrginalSize);
    EXPECT_EQ(q.vSize_Width, 1280);
    EXPECT_EQ(q.vSize_Height, 720);
    EXPECT_FLOAT_EQ(q.vFps, 29.97f);
    EXPECT_FLOAT_EQ(q.vAspect, 1.5f);
    EXPECT_TRUE(q.interlaced);
    EXPECT_EQ(q.mplex, 1);
    EXPECT_TRUE(q.includeAudio);
    EXPECT_EQ(q.aCodecID, 86018);
    EXPECT_EQ(q.aBitRate, 128000);
    EXPECT_EQ(q.aSampleRate, 44100);
    EXPECT_EQ(q.aChannels, 2);
    EXPECT_EQ(q.aVolume, 100);
    EXPECT_EQ(q.pspTitle, "H.264 <MP4>");

    // Saving what was loaded gives the same file.
    ASSERT_TRUE(back.SaveToFile(path("again.xml")));
    QFile one(path("h.xml")), two(path("again.xml"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), two.readAll());
}

TEST_F(HistoryFile, ThreeYearElementsLoadInOrder)
{
    CXMLHistory h;
    addRecord(h, "A", at(2011, 6, 1));
    addRecord(h, "B", at(2012, 2, 2));
    addRecord(h, "C", at(2012, 2, 2));
    ASSERT_TRUE(h.SaveToFile(path("h.xml")));
    CXMLHistory back;
    addRecord(back, "HELD", at(2010, 1, 1));
    back.LoadFromFile(path("h.xml"));
    EXPECT_EQ(keys(back), QStringList({"HELD", "A", "B", "C"}));
}

TEST_F(HistoryFile, ControlCharactersNeverBreakTheFile)
{
    CXMLHistory h;
    CXMLInfo* info = addRecord(h, "A", at(2012, 1, 1));
    info->strTitle = QString(
                         "a\x01"
                         "b\x1f"
                         "c") +
                     QChar(0xfffe) + QChar(0xd800) + "d\te";
    addRecord(h, "B", at(2012, 1, 1));
    ASSERT_TRUE(h.SaveToFile(path("h.xml")));
    CXMLHistory back;
    back.LoadFromFile(path("h.xml"));
    ASSERT_EQ(keys(back), QStringList({"A", "B"}));
    EXPECT_EQ(back.item(0)->strTitle, "abcd\te");
}

TEST_F(HistoryFile, LoadsOnlyInfoAtTheRecordDepth)
{
    const QString file =
        write("depth.xml",
              "<r version='x'>"
              " <a><b><Info><MD5Code>TOO_HIGH</MD5Code></Info></b></a>"
              " <a><b><c><d><Info><MD5Code>TOO_DEEP</MD5Code></Info></d></c></b></a>"
              " <a><b><c><Info><MD5Code>OK</MD5Code></Info><Other/></c></b></a>"
              "</r>");
    CXMLHistory h;
    EXPECT_TRUE(h.LoadFromFile(file));
    EXPECT_EQ(keys(h), QStringList({"OK"}));
    EXPECT_EQ(h.version(), "x");
}

TEST_F(HistoryFile, MissingElementsAndOddValues)
{
    const QString file = write(
        "odd.xml",
        "<DownloadInfos_History><year><month><day><Info>"
        "<FileSize>3000000000</FileSize><State>abc</State><Title>first</Title><Title>second</Title>"
        "<DownLoadStartTime>yesterday</DownLoadStartTime>"
        "<Profile><includeVideo>TRUE</includeVideo><includeAudio>True</includeAudio>"
        "<interlaced>1</interlaced><userOrginalSize>yes</userOrginalSize><vFps>x</vFps></Profile>"
        "</Info><Info><DownLoadNow>-1</DownLoadNow></Info></day></month></year>"
        "</DownloadInfos_History>");
    CXMLHistory h;
    h.LoadFromFile(file);
    ASSERT_EQ(h.count(), 2);
    const CXMLInfo* a = h.item(0);
    EXPECT_EQ(a->llFileSize, 3000000000LL);
    EXPECT_EQ(a->nState, 0);
    EXPECT_EQ(a->nDownLoadNow, 1);  // missing reads as 1
    EXPECT_EQ(a->strTitle, "first");
    EXPECT_FALSE(a->dtDownLoadStartTime.isValid());
    EXPECT_FALSE(a->dtDownLoadFinishTime.isValid());
    EXPECT_TRUE(a->profile.desc.includeVideo);
    EXPECT_TRUE(a->profile.desc.includeAudio);
    EXPECT_FALSE(a->profile.desc.interlaced);
    EXPECT_FALSE(a->profile.desc.userOrginalSize);
    EXPECT_EQ(a->profile.desc.vFps, 0.0f);
    EXPECT_EQ(a->profile.desc.vCodecLevelHigh, 0);  // a file from before the element
    EXPECT_EQ(h.item(1)->nDownLoadNow, -1);
    EXPECT_TRUE(h.version().isEmpty());

    // A record without a valid date still saves and loads.
    ASSERT_TRUE(h.SaveToFile(path("odd-saved.xml")));
    CXMLHistory back;
    back.LoadFromFile(path("odd-saved.xml"));
    EXPECT_EQ(back.count(), 2);
}

TEST_F(HistoryFile, DamagedFilesLoadWhatPrecedesTheFault)
{
    CXMLHistory h;
    for (int i = 0; i < 5; ++i) addRecord(h, QString("K%1").arg(i), at(2012, 1, 1 + i));
    const QByteArray whole = h.toXmlText().toUtf8();
    const int cut = whole.indexOf("<Info>", whole.indexOf("<MD5Code>K3")) - 1;  // before K4's Info
    struct Row {
        const char* name;
        QByteArray bytes;
        int atLeast;
        int atMost;
    };
    const Row rows[] = {
        {"empty file", "", 0, 0},
        {"not xml", "\x00\xff garbage <<<", 0, 0},
        {"cut inside the fourth record",
         whole.left(whole.indexOf("<FileSize>", whole.indexOf("K3"))), 3, 4},
        {"cut between records", whole.left(cut), 4, 4},
        {"a stray end tag",
         QByteArray(whole).replace("</Info>\n         </day>", "</Info></x></day>"), 1, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CXMLHistory back;
        EXPECT_TRUE(back.LoadFromFile(write("damaged.xml", r.bytes)));
        EXPECT_GE(back.count(), r.atLeast);
        EXPECT_LE(back.count(), r.atMost);
        for (int i = 0; i < std::min(back.count(), 3); ++i)
            EXPECT_EQ(back.item(i)->strMD5Code, QString("K%1").arg(i));
    }
}

QString g_missing;
void onMissing(const QString& path)
{
    g_missing = path;
}

TEST_F(HistoryFile, MissingFileCallsTheHookAndChangesNothing)
{
    g_missing.clear();
    CXMLHistory h;
    addRecord(h, "A", at(2012, 1, 1));
    EXPECT_FALSE(h.LoadFromFile(path("none.xml")));
    EXPECT_EQ(h.count(), 1);
    EXPECT_TRUE(g_missing.isEmpty());

    CXMLHistory::setMissingFileHook(&onMissing);
    EXPECT_FALSE(h.LoadFromFile(path("none.xml")));
    CXMLHistory::setMissingFileHook(nullptr);
    EXPECT_EQ(g_missing, path("none.xml"));
    EXPECT_EQ(h.count(), 1);
}

TEST_F(HistoryFile, FailedSaveKeepsTheOldFile)
{
    CXMLHistory h;
    addRecord(h, "A", at(2012, 1, 1));
    ASSERT_TRUE(h.SaveToFile(path("h.xml")));
    EXPECT_FALSE(h.SaveToFile(path("no/such/folder/h.xml")));
    // A directory in the file's place cannot be replaced; the save fails as a whole.
    QDir(dir.path()).mkdir("taken.xml");
    EXPECT_FALSE(h.SaveToFile(path("taken.xml")));
    CXMLHistory back;
    back.LoadFromFile(path("h.xml"));
    EXPECT_EQ(keys(back), QStringList({"A"}));
}

TEST_F(HistoryFile, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    // Small enough that the whole document sits in the save file's buffer until the end.
    CXMLHistory h;
    addRecord(h, "A", at(2012, 1, 1));
    ASSERT_TRUE(h.SaveToFile(path("h.xml")));
    const QByteArray before = readAll(path("h.xml"));
    ASSERT_GT(before.size(), 1024);
    addRecord(h, "B", at(2012, 1, 2));
    QString error;
    {
        FileSizeLimit full(1024);
        EXPECT_FALSE(h.SaveToFile(path("h.xml"), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path("h.xml")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"h.xml"}));  // no leftovers
}

TEST_F(HistoryFile, ARawControlByteInATitleLosesNoLaterRecord)
{
    CXMLHistory h;
    for (int i = 0; i < 5; ++i) addRecord(h, QString("K%1").arg(i), at(2012, 1, 1 + i));
    h.item(1)->strTitle = "Holiday";
    QByteArray bytes = h.toXmlText().toUtf8();
    bytes.replace("<Title>Holiday</Title>",
                  "<Title>Holi\x01"
                  "day</Title>");

    CXMLHistory back;
    CXMLHistory::LoadReport report;
    EXPECT_TRUE(back.LoadFromFile(write("damaged.xml", bytes), &report));
    EXPECT_EQ(report.outcome, CXMLHistory::LoadReport::Damaged);
    EXPECT_FALSE(report.reason.isEmpty());
    EXPECT_EQ(report.records, 5);
    EXPECT_EQ(report.lost, 0);
    EXPECT_EQ(keys(back), QStringList({"K0", "K1", "K2", "K3", "K4"}));
    EXPECT_EQ(back.item(1)->strTitle, "Holiday");
}

TEST_F(HistoryFile, AFileThatCannotBeReadIsNotAnEmptyHistory)
{
    QDir(dir.path()).mkdir("folder.xml");  // exists, and cannot be opened as a file
    CXMLHistory back;
    CXMLHistory::LoadReport report;
    EXPECT_FALSE(back.LoadFromFile(path("folder.xml"), &report));
    EXPECT_EQ(report.outcome, CXMLHistory::LoadReport::Unreadable);
    EXPECT_FALSE(report.reason.isEmpty());

    CXMLHistory h;
    addRecord(h, "A", at(2012, 1, 1));
    ASSERT_TRUE(h.SaveToFile(path("good.xml")));
    EXPECT_TRUE(back.LoadFromFile(path("good.xml"), &report));
    EXPECT_EQ(report.outcome, CXMLHistory::LoadReport::Loaded);
    EXPECT_EQ(report.records, 1);
}

}  // namespace
