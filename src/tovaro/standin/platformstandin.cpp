// STAND-IN for the platform layer (src/platform): delete when the real one is merged.
#include "standin/platformstandin.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>

#include "globals.h"

// Set by the Config constructor to the application's data folder; empty until a Config has been
// made.
QString g_appdatePath;

void GetSystemProxy(SystemProxyInfo* info)
{
    // Zeroed first, so an unset or unusable variable leaves enabled at 0 and both strings empty.
    std::memset(info, 0, sizeof(*info));
    QByteArray value = qgetenv("http_proxy");
    if (value.isEmpty()) value = qgetenv("HTTP_PROXY");
    if (value.isEmpty()) return;
    QString text = QString::fromUtf8(value);
    if (!text.contains("://")) text.prepend("http://");
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) return;
    info->enabled = 1;
    // qstrncpy cuts the host to 127 bytes plus the terminator; user and reserved stay zero.
    qstrncpy(info->host, url.host().toUtf8().constData(), sizeof(info->host));
    // A URL without a port gives 1080.
    info->port = url.port(1080);
}

int GetBundleIdentifier(char* buffer)
{
    // The buffer must hold at least 200 bytes; the id is cut to 199 characters plus the
    // terminator, and the result is always 0.
    std::memset(buffer, 0, 200);
    qstrncpy(buffer, TOVARO_APP_ID, 200);
    return 0;
}

// Always fails with -1 and leaves the buffer untouched.
int GetInfoAttribute(char*, const char*)
{
    return -1;
}

void GetSizeString(long long bytes, QString& out)
{
    // Binary units: 1572864 bytes gives "1.50 MB", 1536 gives "1 KB", 500 gives "1 KB" through the
    // max, and zero or a negative count gives "0KB" without a space; the quotient passes through
    // float before printing.
    if (bytes <= 0)
        out = "0KB";
    else if (bytes >= 1073741824LL)
        out = QString::asprintf("%.2f GB", double(float(double(bytes) / 1073741824.0)));
    else if (bytes >= 1048576LL)
        out = QString::asprintf("%.2f MB", double(float(double(bytes) / 1048576.0)));
    else
        out = QString::asprintf("%lld KB", std::max(1LL, bytes / 1024));
}

void GetTimeString(long ms, QString& out, bool withMs)
{
    // For 3723456 ms: h 1, m 62 - 60 = 2, s 3723 - 3720 = 3, rest 456, so withMs gives
    // "01:02:03.456".
    long h = ms / 3600000, m = ms / 60000 - 60 * h, s = ms / 1000 - 60 * (ms / 60000),
         rest = ms % 1000;
    if (withMs) {
        out = QString::asprintf("%02ld:%02ld:%02ld.%03ld", h, m, s, rest);
        return;
    }
    // Without milliseconds, more than 500 ms rounds the seconds up and carries into minutes and
    // hours: 59999 ms gives "00:01:00", while exactly 500 rounds down.
    if (rest > 500 && ++s == 60) {
        s = 0;
        if (++m == 60) {
            m = 0;
            ++h;
        }
    }
    out = QString::asprintf("%02ld:%02ld:%02ld", h, m, s);
}

bool CreateFolder(const QString& path)
{
    return QDir().mkpath(path);
}

bool isFileExtist(const QString& path)
{
    return QFileInfo::exists(path);
}

// Every path lies under the generic data location in a folder named by g_strBundleId; the second
// argument is unused.
Config::Config(const QString& keyWord, const QString&)
{
    const QString support =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + g_strBundleId;
    CreateFolder(support);
    g_appdatePath = support;
    m_xmlFile = support + "/" + keyWord + ".xml";
    m_sourceFolder = support + "/Movies";
    CreateFolder(m_sourceFolder);
    // The INI file is named keyWord with no extension and sits beside keyWord.xml in the same
    // folder.
    m_settings = std::make_unique<QSettings>(support + "/" + keyWord, QSettings::IniFormat);
    QSettings& s = *m_settings;
    // A missing or empty save path falls back to the movies location plus the bundle id.
    m_savePath = s.value("VideoSavePath").toString();
    if (m_savePath.isEmpty())
        m_savePath =
            QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/" + g_strBundleId;
    CreateFolder(m_savePath);
    // A missing key takes the same default as the member initialiser in the class, so a first run
    // and a fresh Config agree.
    m_update = s.value("Update", 2).toInt();
    m_days = s.value("Days", 0).toInt();
    const QDate today = QDate::currentDate();
    // A missing date part takes today's; a stored combination that is no real date leaves m_date
    // invalid.
    m_date.setDate(s.value("Year", today.year()).toInt(), s.value("Month", today.month()).toInt(),
                   s.value("Day", today.day()).toInt());
    m_useProxy = s.value("useProxy", 0).toInt();
    m_host = s.value("host").toString();
    m_port = s.value("port").toString();
    m_user = s.value("ProxyUserName").toString();
    m_maxRun = s.value("MaxRun", 1).toInt();
    m_useMaxRun = s.value("MaxRunUse", 0).toInt();
    m_checkShow = s.value("CheckShow", 1).toInt();
}

// Writes back every key the constructor reads, taking the values from the members, so setters
// reach the file only through here.
void Config::Save()
{
    QSettings& s = *m_settings;
    s.setValue("VideoSavePath", m_savePath);
    s.setValue("Update", m_update);
    s.setValue("Days", m_days);
    s.setValue("Year", m_date.year());
    s.setValue("Month", m_date.month());
    s.setValue("Day", m_date.day());
    s.setValue("useProxy", m_useProxy);
    s.setValue("host", m_host);
    s.setValue("port", m_port);
    s.setValue("ProxyUserName", m_user);
    s.setValue("MaxRun", m_maxRun);
    s.setValue("MaxRunUse", m_useMaxRun);
    s.setValue("CheckShow", m_checkShow);
    // sync writes the INI file at once instead of leaving it to QSettings later.
    s.sync();
}
