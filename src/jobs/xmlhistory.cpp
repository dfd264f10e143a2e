#include "jobs/xmlhistory.h"

#include <array>
#include <atomic>
#include <deque>
#include <type_traits>
#include <variant>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// One element of a record in the history file: its name and the field it carries. The order of
// a table is the order the elements are written in; reading takes them in any order.
template <typename Record>
using Member = std::variant<QString Record::*, int32_t Record::*, qint64 Record::*, bool Record::*,
                            float Record::*, QDateTime Record::*>;

template <typename Record>
struct Element {
    const char* name;
    Member<Record> field;
    // Read in place of an empty or missing element; nullptr reads it as empty text.
    const char* missing = nullptr;
};

// The elements of an "Info", followed by its "Profile" element.
const Element<CXMLInfo> kInfoElements[] = {
    {"MD5Code", &CXMLInfo::strMD5Code},
    {"Title", &CXMLInfo::strTitle},
    {"OrgWebSite", &CXMLInfo::strOrgWebSite},
    {"VideoWidth", &CXMLInfo::nVideoWidth},
    {"VideoHeight", &CXMLInfo::nVideoHeight},
    {"VideoExt", &CXMLInfo::strVideoExt},
    {"FileName", &CXMLInfo::strFileName},
    {"BaseName", &CXMLInfo::strBaseName},
    {"SaveAsPath", &CXMLInfo::strSaveAsPath},
    {"SaveAsFileName", &CXMLInfo::strSaveAsFileName},
    {"SaveAsExt", &CXMLInfo::strSaveAsExt},
    {"FileSize", &CXMLInfo::llFileSize},
    {"ImageURL", &CXMLInfo::strImageURL},
    {"ImagePath", &CXMLInfo::strImagePath},
    {"State", &CXMLInfo::nState},
    // Files written before the task mode existed hold only downloads of the video.
    {"DownLoadNow", &CXMLInfo::nDownLoadNow, "1"},
    {"IsOrgVideo", &CXMLInfo::nIsOrgVideo},
    {"Progress", &CXMLInfo::nProgress},
    {"Speed", &CXMLInfo::nSpeed},
    {"Duration", &CXMLInfo::llDuration},
    {"DownLoadStartTime", &CXMLInfo::dtDownLoadStartTime},
    {"DownLoadFinishTime", &CXMLInfo::dtDownLoadFinishTime},
};
const char* const kProfileElement = "Profile";

// The elements of a "Profile". vCodecLevelHigh came last, after files without it existed:
// those read it as 0.
const Element<Profile_Desc> kProfileElements[] = {
    {"kindID", &Profile_Desc::kindID},
    {"fileTypeID", &Profile_Desc::fileTypeID},
    {"fileTypeExt", &Profile_Desc::fileTypeExt},
    {"outFormat", &Profile_Desc::outFormat},
    {"includeVideo", &Profile_Desc::includeVideo},
    {"vCodecID", &Profile_Desc::vCodecID},
    {"vCodecFcc", &Profile_Desc::vCodecFcc},
    {"vCodecLevel", &Profile_Desc::vCodecLevel},
    {"vQuality", &Profile_Desc::vQuality},
    {"aQuality", &Profile_Desc::aQuality},
    {"vBitRate", &Profile_Desc::vBitRate},
    {"userOrginalSize", &Profile_Desc::userOrginalSize},
    {"vSize_Width", &Profile_Desc::vSize_Width},
    {"vSize_Height", &Profile_Desc::vSize_Height},
    {"vFps", &Profile_Desc::vFps},
    {"vAspect", &Profile_Desc::vAspect},
    {"interlaced", &Profile_Desc::interlaced},
    {"mplex", &Profile_Desc::mplex},
    {"includeAudio", &Profile_Desc::includeAudio},
    {"aCodecID", &Profile_Desc::aCodecID},
    {"aBitRate", &Profile_Desc::aBitRate},
    {"aSampleRate", &Profile_Desc::aSampleRate},
    {"aChannels", &Profile_Desc::aChannels},
    {"aVolume", &Profile_Desc::aVolume},
    {"pspTitle", &Profile_Desc::pspTitle},
    {"vCodecLevelHigh", &Profile_Desc::vCodecLevelHigh},
};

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

// Index of the element named name in a table; -1 for an element the table does not hold.
template <typename Record, size_t N>
int indexOf(const Element<Record> (&elements)[N], QStringView name)
{
    static const QHash<QString, int> table = [&elements] {
        QHash<QString, int> t;
        for (size_t i = 0; i < N; ++i)
            t.insert(QString::fromLatin1(elements[i].name), static_cast<int>(i));
        return t;
    }();
    return table.value(name.toString(), -1);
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

// The text of a field in its element, and the field read back from that text.
template <typename Record>
QString textOf(const Record& record, const Member<Record>& field)
{
    return std::visit(
        [&record](auto member) -> QString {
            const auto& value = record.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else if constexpr (std::is_same_v<T, bool>) {
                return boolText(value);
            } else if constexpr (std::is_same_v<T, float>) {
                return floatText(value);
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                return dateText(value);
            } else {
                return QString::number(value);
            }
        },
        field);
}

template <typename Record>
void readInto(Record& record, const Element<Record>& element, const QString& text)
{
    const QString& t =
        text.isEmpty() && element.missing ? QString::fromLatin1(element.missing) : text;
    std::visit(
        [&record, &t](auto member) {
            auto& value = record.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) {
                value = t;
            } else if constexpr (std::is_same_v<T, bool>) {
                value = readBool(t);
            } else if constexpr (std::is_same_v<T, float>) {
                value = t.toFloat();
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                value = parseDate(t);
            } else if constexpr (std::is_same_v<T, qint64>) {
                value = t.toLongLong();
            } else {
                value = t.toInt();
            }
        },
        element.field);
}

// Reads the children of the element the reader stands on into record; the first element of
// each name counts, the others and unknown ones are skipped. readOther gets the elements the
// table does not hold and returns false to have one skipped. Missing elements read as empty.
template <typename Record, size_t N, typename Other>
void readElements(QXmlStreamReader& reader, Record& record, const Element<Record> (&elements)[N],
                  Other readOther)
{
    std::array<QString, N> values;
    std::array<bool, N> seen{};
    while (reader.readNextStartElement()) {
        const int i = indexOf(elements, reader.qualifiedName());
        if (i < 0) {
            if (!readOther(reader)) reader.skipCurrentElement();
        } else if (seen[i]) {
            reader.skipCurrentElement();
        } else {
            seen[i] = true;
            values[i] = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    for (size_t i = 0; i < N; ++i) readInto(record, elements[i], values[i]);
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

CXMLInfo::CXMLInfo(const CXMLInfo& other, CXMLHistory* pHistory) : CXMLInfo(other)
{
    m_pHistory = pHistory;
}

void CXMLInfo::toXml(QString& out, int depth) const
{
    for (const Element<CXMLInfo>& e : kInfoElements)
        appendTextElement(out, depth, e.name, textOf(*this, e.field));
    appendIndent(out, depth);
    out += QLatin1Char('<');
    out += QLatin1String(kProfileElement);
    out += QLatin1String(">\n");
    for (const Element<Profile_Desc>& e : kProfileElements)
        appendTextElement(out, depth + 1, e.name, textOf(profile.desc, e.field));
    appendClose(out, depth, kProfileElement);
}

void CXMLInfo::fromXml(QXmlStreamReader& reader)
{
    bool profileSeen = false;
    Profile_Desc& desc = profile.desc;
    readElements(reader, *this, kInfoElements, [&profileSeen, &desc](QXmlStreamReader& r) {
        if (profileSeen || r.qualifiedName() != QLatin1String(kProfileElement)) return false;
        profileSeen = true;
        readElements(r, desc, kProfileElements, [](QXmlStreamReader&) { return false; });
        return true;
    });
    // A record without a profile element reads every profile field from empty text.
    if (!profileSeen) {
        for (const Element<Profile_Desc>& e : kProfileElements) readInto(desc, e, QString());
    }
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

std::unique_ptr<CXMLHistory> CXMLHistory::Copy() const
{
    auto copy = std::make_unique<CXMLHistory>();
    copy->m_strVersion = m_strVersion;
    copy->m_list.reserve(m_list.size());
    for (const CXMLInfo* info : m_list) copy->m_list.append(new CXMLInfo(*info, copy.get()));
    return copy;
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

bool CXMLHistory::LoadFromFile(const QString& path, LoadReport* report)
{
    LoadReport local;
    LoadReport& r = report ? *report : local;
    r = LoadReport();
    QFile file(path);
    if (!file.exists()) {
        r.outcome = LoadReport::Missing;
        if (MissingFileHook hook = g_missingFileHook.load()) hook(path);
        return false;
    }
    m_strVersion.clear();
    // Read whole: a damaged file is read a second time, record by record.
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        r.outcome = LoadReport::Unreadable;
        r.reason = file.errorString();
        return false;
    }

    // Records sit at a fixed depth: root, year, month, day, Info; the names of the levels
    // above Info are not checked.
    const int before = m_list.size();
    QXmlStreamReader reader(bytes);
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
    if (reader.hasError()) {
        r.outcome = LoadReport::Damaged;
        // The reader quotes the character it met, which may be a raw control character.
        QString message;
        for (const QChar c : reader.errorString())
            message += c.unicode() < 0x20
                           ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                           : QString(c);
        r.reason = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(message);
        while (m_list.size() > before) delete m_list.takeLast();
        r.lost = Salvage(bytes);
    }
    r.records = m_list.size() - before;
    return true;
}

int CXMLHistory::Salvage(const QByteArray& bytes)
{
    // The fault ends the reader for the rest of the file; every "Info" element is read on its
    // own instead, whatever its depth, with the characters XML cannot carry dropped (a raw
    // control character is what a file written by another program usually holds). A record
    // cut short, or still malformed, is lost.
    static const QByteArray open = "<Info>";
    static const QByteArray close = "</Info>";
    int lost = 0;
    int at = bytes.indexOf(open);
    while (at >= 0) {
        const int next = bytes.indexOf(open, at + open.size());
        const int end = bytes.indexOf(close, at + open.size());
        if (end < 0 || (next >= 0 && next < end)) {
            ++lost;
            at = next;
            continue;
        }
        const QString text = QString::fromUtf8(bytes.mid(at, end + close.size() - at));
        QString clean;
        clean.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff)
                continue;
            clean += c;
        }
        QXmlStreamReader one(clean);
        auto record = std::make_unique<CXMLInfo>(this);
        if (one.readNextStartElement()) record->fromXml(one);
        if (one.hasError() || record->strMD5Code.isEmpty()) {
            ++lost;
        } else {
            m_list.append(record.release());
        }
        at = next;
    }
    return lost;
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

bool CXMLHistory::SaveToFile(const QString& path, QString* error) const
{
    QSaveFile file(path);
    auto fail = [&file, error] {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    if (!writeXml(file)) return fail();
    // QSaveFile::commit() writes what is still buffered without looking at the outcome: on a
    // full disk it then renames a cut or empty file over the good one and reports success.
    // Flushed here, a failed write is seen while the old file is still in place.
    if (!file.flush()) {
        // A write cut short sets no reason; the retry meets the system's error itself.
        file.flush();
        return fail();
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}
