/*
 * Loads and saves the profile list as XML. Load parses the whole file with QDomDocument, checks
 * for the <profiles> root, and reads each <profile> child's fields through FieldReader.
 * FieldReader records the first failure instead of stopping, so a single check after all fields of
 * a profile decides whether the whole load fails. Save writes the same element names in the same
 * order with QXmlStreamWriter into memory, then swaps the file in through QSaveFile. find searches
 * the loaded entries by short name or title, ignoring case.
 */
#include "formats/profilelist.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

// Reads the child element named field of a profile element, as text. Sets ok false (and
// leaves it false) when the element is missing.
class FieldReader {
public:
    explicit FieldReader(const QDomElement& profile) : m_profile(profile) {}

    QString text(const char* field)
    {
        // Only the first child with that name counts. A missing element yields an empty string, so
        // a following number or real conversion fails too, but fail keeps only the earlier
        // "missing" message.
        const QDomElement e = m_profile.firstChildElement(QString::fromLatin1(field));
        if (e.isNull()) fail(field, "missing");
        return e.text().trimmed();
    }
    int32_t number(const char* field)
    {
        bool good = false;
        // Base 10 only, and a value outside the int range reports not good: "2147483648" fails.
        const int32_t value = text(field).toInt(&good);
        if (!good) fail(field, "not a whole number");
        return value;
    }
    float real(const char* field)
    {
        bool good = false;
        const float value = text(field).toFloat(&good);
        if (!good) fail(field, "not a number");
        return value;
    }
    bool flag(const char* field)
    {
        const QString value = text(field);
        // Only these exact spellings pass: "True" or "yes" is reported and read as false.
        if (value == QLatin1String("true") || value == QLatin1String("1")) return true;
        if (value != QLatin1String("false") && value != QLatin1String("0"))
            fail(field, "not true or false");
        return false;
    }
    const QString& error() const { return m_error; }

private:
    void fail(const char* field, const char* why)
    {
        // Only the first failure is kept, so the message names the earliest bad field in reading
        // order.
        if (m_error.isEmpty())
            m_error = QStringLiteral("field %1: %2").arg(QLatin1String(field), QLatin1String(why));
    }
    QDomElement m_profile;
    QString m_error;
};

}  // namespace

QString CProfileList::DefaultPath()
{
    return QStringLiteral(":/formats/pro.xml");
}

bool CProfileList::Load(const QString& path)
{
    // Cleared before any check, so every failing return leaves the list empty.
    m_entries.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QDomDocument document;
    QString parseError;
    int line = 0;
    if (!document.setContent(&file, &parseError, &line)) {
        m_error = QStringLiteral("line %1: %2").arg(line).arg(parseError);
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("profiles")) {
        m_error = QStringLiteral("the root element is not <profiles>");
        return false;
    }
    QList<tagProfileEntry> entries;
    // Only direct <profile> children are read; other elements under the root are skipped silently.
    for (QDomElement e = root.firstChildElement(QStringLiteral("profile")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("profile"))) {
        tagProfileEntry entry;
        entry.strName = e.attribute(QStringLiteral("name")).trimmed();
        FieldReader r(e);
        Profile_Desc& d = entry.desc;
        d.kindID = r.number("kindID");
        d.fileTypeID = r.number("fileTypeID");
        d.fileTypeExt = r.text("fileTypeExt");
        d.outFormat = r.text("outFormat");
        d.includeVideo = r.flag("includeVideo");
        d.vCodecID = r.number("vCodecID");
        d.vCodecFcc = r.number("vCodecFcc");
        d.vCodecLevelHigh = r.number("vCodecLevelHigh");
        d.vCodecLevel = r.number("vCodecLevel");
        d.vQuality = r.number("vQuality");
        d.aQuality = r.number("aQuality");
        d.vBitRate = r.number("vBitRate");
        d.userOrginalSize = r.flag("userOrginalSize");
        d.vSize_Width = r.number("vSize_Width");
        d.vSize_Height = r.number("vSize_Height");
        d.vFps = r.real("vFps");
        d.vAspect = r.real("vAspect");
        d.interlaced = r.flag("interlaced");
        d.mplex = r.number("mplex");
        d.includeAudio = r.flag("includeAudio");
        d.aCodecID = r.number("aCodecID");
        d.aBitRate = r.number("aBitRate");
        d.aSampleRate = r.number("aSampleRate");
        d.aChannels = r.number("aChannels");
        d.aVolume = r.number("aVolume");
        d.pspTitle = r.text("pspTitle");
        // A profile with an empty name attribute is found by its extension, for example
        // fileTypeExt "mp4" becomes the name "mp4". This is done only when all fields were read,
        // so an error message can show an empty name.
        if (entry.strName.isEmpty() && r.error().isEmpty()) entry.strName = d.fileTypeExt;
        if (!r.error().isEmpty()) {
            // Profiles are counted from 1 in file order, for example: profile 3 ("avi"): field
            // vFps: not a number.
            m_error = QStringLiteral("profile %1 (\"%2\"): %3")
                          .arg(entries.size() + 1)
                          .arg(entry.strName, r.error());
            return false;
        }
        entries.append(entry);
    }
    // Entries are collected locally and assigned only after every profile passed, so a failing
    // file never leaves a partial list behind.
    m_entries = entries;
    return true;
}

const tagProfileEntry* CProfileList::find(const QString& name) const
{
    // The first match in file order wins, whether it matched on the short name or on the title.
    for (const tagProfileEntry& entry : m_entries)
        if (entry.strName.compare(name, Qt::CaseInsensitive) == 0 ||
            entry.desc.pspTitle.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool CProfileList::Save(const QString& path, const QList<tagProfileEntry>& entries, QString* error)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("profiles"));
    // Load does not read this attribute.
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    const auto number = [&](const char* field, qint64 value) {
        w.writeTextElement(QLatin1String(field), QString::number(value));
    };
    const auto real = [&](const char* field, float value) {
        // Nine significant digits are enough for any float to read back through toFloat as the
        // same value.
        w.writeTextElement(QLatin1String(field), QString::number(double(value), 'g', 9));
    };
    const auto flag = [&](const char* field, bool value) {
        // These two words are among the spellings FieldReader::flag accepts.
        w.writeTextElement(QLatin1String(field),
                           value ? QStringLiteral("true") : QStringLiteral("false"));
    };
    for (const tagProfileEntry& entry : entries) {
        const Profile_Desc& d = entry.desc;
        w.writeStartElement(QStringLiteral("profile"));
        // A name that Load filled in from the extension is written out as an explicit name.
        w.writeAttribute(QStringLiteral("name"), entry.strName);
        number("kindID", d.kindID);
        number("fileTypeID", d.fileTypeID);
        w.writeTextElement(QStringLiteral("fileTypeExt"), d.fileTypeExt);
        w.writeTextElement(QStringLiteral("outFormat"), d.outFormat);
        flag("includeVideo", d.includeVideo);
        number("vCodecID", d.vCodecID);
        number("vCodecFcc", d.vCodecFcc);
        number("vCodecLevelHigh", d.vCodecLevelHigh);
        number("vCodecLevel", d.vCodecLevel);
        number("vQuality", d.vQuality);
        number("aQuality", d.aQuality);
        number("vBitRate", d.vBitRate);
        flag("userOrginalSize", d.userOrginalSize);
        number("vSize_Width", d.vSize_Width);
        number("vSize_Height", d.vSize_Height);
        real("vFps", d.vFps);
        real("vAspect", d.vAspect);
        flag("interlaced", d.interlaced);
        number("mplex", d.mplex);
        flag("includeAudio", d.includeAudio);
        number("aCodecID", d.aCodecID);
        number("aBitRate", d.aBitRate);
        number("aSampleRate", d.aSampleRate);
        number("aChannels", d.aChannels);
        number("aVolume", d.aVolume);
        w.writeTextElement(QStringLiteral("pspTitle"), d.pspTitle);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();

    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Creates any missing parent folders; a folder that already exists counts as success.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of %1").arg(path));
    // QSaveFile writes to a temporary file and puts it in place of path only on commit.
    QSaveFile file(path);
    // Unbuffered: a write that fails (a full disk) fails here, before the commit, and the old
    // file stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    // A short write counts as a failure just as a device error does.
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // Commit flushes and renames; if it fails, the old file at path is left as it was.
    if (!file.commit()) return fail(file.errorString());
    return true;
}
