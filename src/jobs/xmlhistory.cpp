#include "jobs/xmlhistory.h"

#include <array>
#include <atomic>
#include <deque>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// The elements of an "Info", in the order they are written.
enum Field {
    kMD5Code,
    kTitle,
    kOrgWebSite,
    kVideoWidth,
    kVideoHeight,
    kVideoExt,
    kFileName,
    kBaseName,
    kSaveAsPath,
    kSaveAsFileName,
    kSaveAsExt,
    kFileSize,
    kImageURL,
    kImagePath,
    kState,
    kDownLoadNow,
    kIsOrgVideo,
    kProgress,
    kSpeed,
    kDuration,
    kDownLoadStartTime,
    kDownLoadFinishTime,
    kProfile,
    kFieldCount
};
constexpr std::array<const char*, kFieldCount> kFieldNames = {"MD5Code",
                                                              "Title",
                                                              "OrgWebSite",
                                                              "VideoWidth",
                                                              "VideoHeight",
                                                              "VideoExt",
                                                              "FileName",
                                                              "BaseName",
                                                              "SaveAsPath",
                                                              "SaveAsFileName",
                                                              "SaveAsExt",
                                                              "FileSize",
                                                              "ImageURL",
                                                              "ImagePath",
                                                              "State",
                                                              "DownLoadNow",
                                                              "IsOrgVideo",
                                                              "Progress",
                                                              "Speed",
                                                              "Duration",
                                                              "DownLoadStartTime",
                                                              "DownLoadFinishTime",
                                                              "Profile"};

// The elements of a "Profile", in the order they are written. vCodecLevelHigh came last, after
// files without it existed: those read it as 0.
constexpr int kProfileFieldCount = 26;
constexpr std::array<const char*, kProfileFieldCount> kProfileNames = {
    "kindID",         "fileTypeID",      "fileTypeExt", "outFormat",    "includeVideo",
    "vCodecID",       "vCodecFcc",       "vCodecLevel", "vQuality",     "aQuality",
    "vBitRate",       "userOrginalSize", "vSize_Width", "vSize_Height", "vFps",
    "vAspect",        "interlaced",      "mplex",       "includeAudio", "aCodecID",
    "aBitRate",       "aSampleRate",     "aChannels",   "aVolume",      "pspTitle",
    "vCodecLevelHigh"};

// Date-times are local and written "yyyy-M-d h:m:s" without leading zeros. Both directions
// are done by hand: Qt's pattern parser costs more than the rest of a record's load.
QString dateText(const QDateTime& dt)
{
    if (!dt.isValid()) return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

// The reverse of dateText; also takes leading zeros. Anything else gives an invalid value.
QDateTime parseDate(QStringView text)
{
    int parts[6];
    int count = 0;
    int i = 0;
    const int n = text.size();
    static const char separators[] = "-- ::";
    while (count < 6) {
        const int start = i;
        int value = 0;
        while (i < n && text[i].isDigit() && i - start < 4)
            value = value * 10 + text[i++].digitValue();
        if (i == start) return QDateTime();
        parts[count++] = value;
        if (count == 6) break;
        if (i >= n || text[i] != QLatin1Char(separators[count - 1])) return QDateTime();
        ++i;
    }
    if (i != n) return QDateTime();
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

int indexOf(const QHash<QString, int>& table, QStringView name)
{
    return table.value(name.toString(), -1);
}

const QHash<QString, int>& fieldTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (int i = 0; i < kFieldCount; ++i) t.insert(QString::fromLatin1(kFieldNames[i]), i);
        return t;
    }();
    return table;
}

const QHash<QString, int>& profileTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (int i = 0; i < kProfileFieldCount; ++i)
            t.insert(QString::fromLatin1(kProfileNames[i]), i);
        return t;
    }();
    return table;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Up to 6 significant digits, shortest form: 29.97, 25, 1.77778.
QString floatText(float f)
{
    return QString::number(static_cast<double>(f), 'g', 6);
}

bool readBool(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Characters XML 1.0 cannot carry (most controls, U+FFFE, U+FFFF, lone surrogates) are dropped:
// a title from a page holding one would otherwise make the whole file unreadable. A carriage
// return is written as a reference, because a parser turns a literal one into a line feed.
void appendEscaped(QString& out, const QString& text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '&') {
            out += QLatin1String("&amp;");
        } else if (u == '<') {
            out += QLatin1String("&lt;");
        } else if (u == '>') {
            out += QLatin1String("&gt;");
        } else if (u == '\r') {
            out += QLatin1String("&#xd;");
        } else if (u < 0x20 && u != '\t' && u != '\n') {
            continue;
        } else if (u == 0xfffe || u == 0xffff) {
            continue;
        } else if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
        } else if (c.isLowSurrogate()) {
            continue;
        } else {
            out += c;
        }
    }
}

void appendIndent(QString& out, int depth)
{
    out += QString(depth * 3, QLatin1Char(' '));
}

void appendTextElement(QString& out, int depth, const char* name, const QString& text)
{
    appendIndent(out, depth);
    out += QLatin1Char('<');
    out += QLatin1String(name);
    out += QLatin1Char('>');
    appendEscaped(out, text);
    out += QLatin1String("</");
    out += QLatin1String(name);
    out += QLatin1String(">\n");
}

void appendOpen(QString& out, int depth, const char* name, const char* attribute, int value)
{
    appendIndent(out, depth);
    out += QLatin1Char('<');
    out += QLatin1String(name);
    out += QLatin1Char(' ');
    out += QLatin1String(attribute);
    out += QLatin1String("=\"");
    out += QString::number(value);
    out += QLatin1String("\">\n");
}

void appendClose(QString& out, int depth, const char* name)
{
    appendIndent(out, depth);
    out += QLatin1String("</");
    out += QLatin1String(name);
    out += QLatin1String(">\n");
}

std::atomic<CXMLHistory::MissingFileHook> g_missingFileHook{nullptr};

}  // namespace

CXMLInfo::CXMLInfo(CXMLHistory* pHistory)
    : dtDownLoadStartTime(QDateTime::currentDateTime()),
      dtDownLoadFinishTime(dtDownLoadStartTime),
      m_pHistory(pHistory)
{
}

void CXMLInfo::toXml(QString& out, int depth) const
{
    const Profile_Desc& p = profile.desc;
    const std::array<QString, kProfile> values = {
        strMD5Code,
        strTitle,
        strOrgWebSite,
        QString::number(nVideoWidth),
        QString::number(nVideoHeight),
        strVideoExt,
        strFileName,
        strBaseName,
        strSaveAsPath,
        strSaveAsFileName,
        strSaveAsExt,
        QString::number(llFileSize),
        strImageURL,
        strImagePath,
        QString::number(nState),
        QString::number(nDownLoadNow),
        QString::number(nIsOrgVideo),
        QString::number(nProgress),
        QString::number(nSpeed),
        QString::number(llDuration),
        dateText(dtDownLoadStartTime),
        dateText(dtDownLoadFinishTime),
    };
    for (int i = 0; i < kProfile; ++i) appendTextElement(out, depth, kFieldNames[i], values[i]);

    const std::array<QString, kProfileFieldCount> profileValues = {
        QString::number(p.kindID),
        QString::number(p.fileTypeID),
        p.fileTypeExt,
        p.outFormat,
        boolText(p.includeVideo),
        QString::number(p.vCodecID),
        QString::number(p.vCodecFcc),
        QString::number(p.vCodecLevel),
        QString::number(p.vQuality),
        QString::number(p.aQuality),
        QString::number(p.vBitRate),
        boolText(p.userOrginalSize),
        QString::number(p.vSize_Width),
        QString::number(p.vSize_Height),
        floatText(p.vFps),
        floatText(p.vAspect),
        boolText(p.interlaced),
        QString::number(p.mplex),
        boolText(p.includeAudio),
        QString::number(p.aCodecID),
        QString::number(p.aBitRate),
        QString::number(p.aSampleRate),
        QString::number(p.aChannels),
        QString::number(p.aVolume),
        p.pspTitle,
        QString::number(p.vCodecLevelHigh),
    };
    appendIndent(out, depth);
    out += QLatin1String("<Profile>\n");
    for (int i = 0; i < kProfileFieldCount; ++i)
        appendTextElement(out, depth + 1, kProfileNames[i], profileValues[i]);
    appendClose(out, depth, "Profile");
}

void CXMLInfo::fromXml(QXmlStreamReader& reader)
{
    // The first element of each name counts; the others are skipped.
    std::array<QString, kFieldCount> values;
    std::array<bool, kFieldCount> seen{};
    std::array<QString, kProfileFieldCount> profileValues;
    std::array<bool, kProfileFieldCount> profileSeen{};

    while (reader.readNextStartElement()) {
        const int field = indexOf(fieldTable(), reader.qualifiedName());
        if (field < 0 || seen[field]) {
            reader.skipCurrentElement();
        } else if (field == kProfile) {
            seen[field] = true;
            while (reader.readNextStartElement()) {
                const int i = indexOf(profileTable(), reader.qualifiedName());
                if (i < 0 || profileSeen[i]) {
                    reader.skipCurrentElement();
                } else {
                    profileSeen[i] = true;
                    profileValues[i] =
                        reader.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            }
        } else {
            seen[field] = true;
            values[field] = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }

    strMD5Code = values[kMD5Code];
    strTitle = values[kTitle];
    strOrgWebSite = values[kOrgWebSite];
    nVideoWidth = values[kVideoWidth].toInt();
    nVideoHeight = values[kVideoHeight].toInt();
    strVideoExt = values[kVideoExt];
    strFileName = values[kFileName];
    strBaseName = values[kBaseName];
    strSaveAsPath = values[kSaveAsPath];
    strSaveAsFileName = values[kSaveAsFileName];
    strSaveAsExt = values[kSaveAsExt];
    llFileSize = values[kFileSize].toLongLong();
    strImageURL = values[kImageURL];
    strImagePath = values[kImagePath];
    nState = values[kState].toInt();
    nDownLoadNow = values[kDownLoadNow].isEmpty() ? 1 : values[kDownLoadNow].toInt();
    nIsOrgVideo = values[kIsOrgVideo].toInt();
    nProgress = values[kProgress].toInt();
    nSpeed = values[kSpeed].toInt();
    llDuration = values[kDuration].toLongLong();
    dtDownLoadStartTime = parseDate(values[kDownLoadStartTime]);
    dtDownLoadFinishTime = parseDate(values[kDownLoadFinishTime]);

    Profile_Desc& p = profile.desc;
    const auto& v = profileValues;
    p.kindID = v[0].toInt();
    p.fileTypeID = v[1].toInt();
    p.fileTypeExt = v[2];
    p.outFormat = v[3];
    p.includeVideo = readBool(v[4]);
    p.vCodecID = v[5].toInt();
    p.vCodecFcc = v[6].toInt();
    p.vCodecLevel = v[7].toInt();
    p.vQuality = v[8].toInt();
    p.aQuality = v[9].toInt();
    p.vBitRate = v[10].toInt();
    p.userOrginalSize = readBool(v[11]);
    p.vSize_Width = v[12].toInt();
    p.vSize_Height = v[13].toInt();
    p.vFps = v[14].toFloat();
    p.vAspect = v[15].toFloat();
    p.interlaced = readBool(v[16]);
    p.mplex = v[17].toInt();
    p.includeAudio = readBool(v[18]);
    p.aCodecID = v[19].toInt();
    p.aBitRate = v[20].toInt();
    p.aSampleRate = v[21].toInt();
    p.aChannels = v[22].toInt();
    p.aVolume = v[23].toInt();
    p.pspTitle = v[24];
    p.vCodecLevelHigh = v[25].toInt();
}

void CXMLHistory::setMissingFileHook(MissingFileHook hook)
{
    g_missingFileHook.store(hook);
}

CXMLHistory::~CXMLHistory()
{
    removeAll();
}

CXMLInfo* CXMLHistory::item(const QString& strKey) const
{
    const int index = GetIndex(strKey);
    return index < 0 ? nullptr : m_list.at(index);
}

int CXMLHistory::GetIndex(const QString& strKey) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i)->strMD5Code == strKey) return i;
    }
    return -1;
}

CXMLInfo* CXMLHistory::Add(CXMLInfo* pInfo)
{
    if (!pInfo) pInfo = new CXMLInfo(this);
    m_list.append(pInfo);
    return pInfo;
}

int CXMLHistory::remove(int index)
{
    if (index < 0 || index >= m_list.size()) return -1;
    delete m_list.takeAt(index);
    return index;
}

void CXMLHistory::removeAll()
{
    qDeleteAll(m_list);
    m_list.clear();
}

bool CXMLHistory::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        if (MissingFileHook hook = g_missingFileHook.load()) hook(path);
        return false;
    }
    m_strVersion.clear();
    if (!file.open(QIODevice::ReadOnly)) return true;

    // Records sit at a fixed depth: root, year, month, day, Info; the names of the levels
    // above Info are not checked. Whatever precedes a parse error is kept.
    QXmlStreamReader reader(&file);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                m_strVersion = reader.attributes().value(QLatin1String("version")).toString();
            } else if (depth == 5 && reader.qualifiedName() == QLatin1String("Info")) {
                Add(nullptr)->fromXml(reader);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return true;
}

bool CXMLHistory::writeXml(QIODevice& device) const
{
    // Records are grouped year > month > day by their start date. A record of the first year
    // element's year goes to the first month element of the whole document with its month
    // (which may sit below a later year element), and into that month's day, created when
    // missing; a record of any other year gets a year, month and day element of its own.
    // The indexes below find those places in constant time; the result is the same.
    struct Day {
        int id;
        std::vector<const CXMLInfo*> infos;
    };
    struct Month {
        int id;
        std::deque<Day> days;
        QHash<int, Day*> dayById;
    };
    struct Year {
        int id;
        std::deque<Month> months;
    };
    std::deque<Year> years;
    QHash<int, Month*> firstMonthById;  // first month element with that id, document order

    auto addMonth = [&](Year& year, int id) {
        year.months.push_back(Month{id, {}, {}});
        Month* month = &year.months.back();
        if (!firstMonthById.contains(id)) firstMonthById.insert(id, month);
        return month;
    };
    auto dayIn = [](Month* month, int id) {
        Day* day = month->dayById.value(id, nullptr);
        if (!day) {
            month->days.push_back(Day{id, {}});
            day = &month->days.back();
            month->dayById.insert(id, day);
        }
        return day;
    };

    for (const CXMLInfo* info : m_list) {
        const QDate date = info->dtDownLoadStartTime.date();
        const int y = date.year(), m = date.month(), d = date.day();
        Day* day;
        if (years.empty() || years.front().id != y) {
            years.push_back(Year{y, {}});
            day = dayIn(addMonth(years.back(), m), d);
        } else if (Month* month = firstMonthById.value(m, nullptr)) {
            day = dayIn(month, d);
        } else {
            day = dayIn(addMonth(years.front(), m), d);
        }
        day->infos.push_back(info);
    }

    // Written in pieces so that a large history never sits in memory as one text.
    QString out;
    bool ok = true;
    auto flush = [&] {
        const QByteArray bytes = out.toUtf8();
        ok = ok && device.write(bytes) == bytes.size();
        out.clear();
    };
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const char* rootOpen =
        "<DownloadInfos_History version=\"2.0\" CacheUseSize=\"1000\" MaxID=\"100\"";
    if (years.empty()) {
        out += QLatin1String(rootOpen);
        out += QLatin1String("/>\n");
        flush();
        return ok;
    }
    out += QLatin1String(rootOpen);
    out += QLatin1String(">\n");
    for (const Year& year : years) {
        appendOpen(out, 1, "year", "yearid", year.id);
        for (const Month& month : year.months) {
            appendOpen(out, 2, "month", "monthid", month.id);
            for (const Day& day : month.days) {
                appendOpen(out, 3, "day", "dayid", day.id);
                for (const CXMLInfo* info : day.infos) {
                    appendIndent(out, 4);
                    out += QLatin1String("<Info>\n");
                    info->toXml(out, 5);
                    appendClose(out, 4, "Info");
                    if (out.size() > 65536) flush();
                }
                appendClose(out, 3, "day");
            }
            appendClose(out, 2, "month");
        }
        appendClose(out, 1, "year");
    }
    out += QLatin1String("</DownloadInfos_History>\n");
    flush();
    return ok;
}

QString CXMLHistory::toXmlText() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeXml(buffer);
    return QString::fromUtf8(buffer.data());
}

bool CXMLHistory::SaveToFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!writeXml(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
