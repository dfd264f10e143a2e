#include "platform/config.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "platform/appinfo.h"
#include "platform/fileutil.h"
#include "platform/proxycredentials.h"

Config* g_Config = nullptr;
QString g_appdatePath;

namespace {

// The maker's folder of the older layout, under the data home, holding one folder per product.
const char kOlderMakerFolder[] = "Olvex";

int ReadInt(const QSettings& settings, const char* key, int fallback)
{
    const QVariant value = settings.value(QLatin1String(key));
    // A present value that is not a number reads as 0.
    return value.isValid() ? value.toInt() : fallback;
}

QString ReadString(const QSettings& settings, const char* key)
{
    const QVariant value = settings.value(QLatin1String(key));
    // An unquoted comma makes the INI reader split the text into a list; keep the text whole.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ");
    return value.toString();
}

// The program's folder inside one of the user's folders, named as the user knows the program
// ("~/Videos/Tovaro"), not by its application id.
QString UserFolder(QStandardPaths::StandardLocation location, const QString& name)
{
    const QString base = QStandardPaths::writableLocation(location);
    return base.isEmpty() ? QString() : base + "/" + name;
}

// Replaces every occurrence of from by to in the file, writing the result through a temporary
// file that replaces the original only when complete: a crash leaves the old or the new file.
void RewriteFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray text = in.readAll();
    in.close();
    QByteArray replaced = text;
    replaced.replace(from, to);
    if (replaced == text) return;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return;
    if (out.write(replaced) != replaced.size()) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

}  // namespace

Config::Config(const QString& keyWord, const QString& title)
    : m_strKeyWord(keyWord), m_strTitle(title), m_keychain(AppId())
{
    m_strSupportPath = AppDataFolder();
    MigrateOlderLayout();
    CreateFolder(m_strSupportPath);
    g_appdatePath = m_strSupportPath;

    m_strXMLFile = m_strSupportPath + "/" + m_strKeyWord + ".xml";
    m_strSourcePath = m_strSupportPath + "/Movies";
    CreateFolder(m_strSourcePath);

    m_strSettingsFile = m_strSupportPath + "/" + m_strKeyWord;
    m_settings = std::make_unique<QSettings>(m_strSettingsFile, QSettings::IniFormat);
    ReadKeys();
}

Config::~Config() = default;

void Config::MigrateOlderLayout()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString older = QString("%1/%2/%3").arg(base, kOlderMakerFolder, m_strKeyWord);
    if (!QFileInfo(older).isDir()) return;
    if (QDir().rename(older, m_strSupportPath)) {
        // Fails, as wanted, while the maker folder still holds something else.
        QDir().rmdir(base + "/" + kOlderMakerFolder);
    }
    RewriteFile(m_strSupportPath + "/" + m_strKeyWord + ".xml", older.toUtf8(),
                m_strSupportPath.toUtf8());
}

// Every key of the settings file. The order is the order of reading and writing; it matters
// once: "UserName" is read before "ProxyUserName", which supersedes it (both are written with
// the proxy user name).
const std::vector<Config::IntKey>& Config::intKeys()
{
    static const std::vector<IntKey> keys = {
        {"WindowWidth", &Config::m_nWindowWidth, 0},
        {"WindowHeight", &Config::m_nWindowHeight, 0},
        {"WindowOriginX", &Config::m_nWindowOriginX, 0},
        {"WindowOriginY", &Config::m_nWindowOriginY, 0},
        {"FileExist", &Config::m_nFileExist, 0},
        {"BitmapTyle", &Config::m_nBitmapTyle, 0},
        {"ImageSize", &Config::m_nImageSize, 0},
        {"ImageWidth", &Config::m_nImageWidth, 0},
        {"ImageHeith", &Config::m_nImageHeith, 0},
        {"Update", &Config::m_nUpdate, 2},
        {"Days", &Config::m_nDays, 0},
        {"EditInfo", &Config::m_nEditInfo, 0},
        {"UpdateShow", &Config::m_nUpdateShow, 0},
        {"useProxy", &Config::m_nUseProxy, 0},
        {"proxyType", &Config::m_nProxyType, 0},
        {"AddOne", &Config::m_nAddOne, 0},
        {"CheckOrigianl", &Config::m_nCheckOrigianl, 0},
        {"MaxRun", &Config::m_nMaxRun, 1},
        {"MaxRunUse", &Config::m_nMaxRunUse, 0},
        {"CheckShow", &Config::m_nCheckShow, 1},
        {"KeepInTray", &Config::m_nKeepInTray, 0},
        {"Notifications", &Config::m_nNotifications, 1},
        {"ClipboardHint", &Config::m_nClipboardHint, 1},
    };
    return keys;
}

const std::vector<Config::DateKey>& Config::dateKeys()
{
    static const std::vector<DateKey> keys = {
        {"Year", &Config::m_nYear, &QDate::year},
        {"Month", &Config::m_nMonth, &QDate::month},
        {"Day", &Config::m_nDay, &QDate::day},
    };
    return keys;
}

const std::vector<Config::TextKey>& Config::textKeys()
{
    static const std::vector<TextKey> keys = {
        {"VideoSavePath", &Config::m_strSavePath},  // empty: the default video folder
        {"UserName", &Config::m_strProxyUserName},
        {"ImagePath", &Config::m_strImagePath},  // empty: the default picture folder
        {"Translator", &Config::m_strTranslator},
        {"host", &Config::m_strProxyHost},
        {"port", &Config::m_strProxyPort},
        {"ProxyUserName", &Config::m_strProxyUserName},
        {"ProxyCredentialsFor", &Config::m_strProxyCredentialsFor},  // see proxycredentials.h
        {"password", &Config::m_strFilePassword},  // an older file's; see MigratePassword
        {"Language", &Config::m_strLanguage},
        {"Skin", &Config::m_strSkin},
        {"ExternalResolver", &Config::m_strExternalResolver},  // empty: yt-dlp on PATH
    };
    return keys;
}

QString Config::ReadLanguage(const QString& keyWord)
{
    // Read before the window (and so this object) exists: the texts are translated as they
    // are made. The key is the table's; the file is the one the constructor reads.
    const QSettings settings(AppDataFolder() + "/" + keyWord, QSettings::IniFormat);
    for (const TextKey& key : textKeys())
        if (key.member == &Config::m_strLanguage) return ReadString(settings, key.name).trimmed();
    return QString();
}

void Config::ReadKeys()
{
    const QSettings& s = *m_settings;
    for (const IntKey& key : intKeys()) this->*key.member = ReadInt(s, key.name, key.fallback);
    const QDate today = QDate::currentDate();
    for (const DateKey& key : dateKeys())
        this->*key.member = ReadInt(s, key.name, (today.*key.today)());
    for (const TextKey& key : textKeys()) this->*key.member = ReadString(s, key.name);

    // The default folders exist whatever the keys name, and stand in for an empty key.
    const QString videoFolder = UserFolder(QStandardPaths::MoviesLocation, m_strKeyWord);
    if (m_strSavePath.isEmpty()) m_strSavePath = videoFolder;
    CreateFolder(videoFolder);
    const QString pictureFolder = UserFolder(QStandardPaths::PicturesLocation, m_strKeyWord);
    if (m_strImagePath.isEmpty()) m_strImagePath = pictureFolder;
    CreateFolder(pictureFolder);
    setMaxRunValue(m_nMaxRun);
    // A file written before credentials were kept with their proxy: they were entered for the
    // proxy it names.
    if (!m_strProxyUserName.isEmpty() && m_strProxyCredentialsFor.isEmpty())
        m_strProxyCredentialsFor = ProxyAddress(m_strProxyHost, m_strProxyPort);
    MigratePassword();
}

QString Config::passwordAccount() const
{
    return ProxyPasswordAccount(m_strKeyWord);
}

void Config::MigratePassword()
{
    if (m_strFilePassword.isEmpty()) return;
    // A clear-text password of an older file moves to the keychain; the key is emptied by the
    // next Save() once the keychain has taken it, and kept as it was while no keychain answers.
    m_strPassword = m_strFilePassword;
    m_bPasswordKnown = true;
    if (m_keychain.write(passwordAccount(), m_strFilePassword) == CKeychain::Ok) {
        m_strKeychainPassword = m_strFilePassword;
        m_strFilePassword.clear();
    }
}

QString Config::GetProxyPassword() const
{
    // No user name, no password in use: the keychain (up to 2 s with a silent secret service)
    // is not asked for one.
    if (!m_bPasswordKnown && !m_strProxyUserName.isEmpty()) {
        m_bPasswordKnown = true;
        QString stored;
        if (m_keychain.read(passwordAccount(), &stored) == CKeychain::Ok) {
            m_strPassword = stored;
            m_strKeychainPassword = stored;
        }
    }
    return m_strPassword;
}

bool Config::GetProxyCredentials(QString* user, QString* password) const
{
    user->clear();
    password->clear();
    if (m_strProxyUserName.isEmpty() ||
        !SameProxy(m_strProxyCredentialsFor, m_strProxyHost, m_strProxyPort))
        return false;
    *user = m_strProxyUserName;
    *password = GetProxyPassword();
    return true;
}

void Config::StorePassword()
{
    // Never read nor set during this run: the keychain holds what it held.
    if (!m_bPasswordKnown) return;
    if (m_strPassword == m_strKeychainPassword || !m_keychain.available()) return;
    const CKeychain::Result result = m_strPassword.isEmpty()
                                         ? m_keychain.remove(passwordAccount())
                                         : m_keychain.write(passwordAccount(), m_strPassword);
    if (result == CKeychain::Ok) m_strKeychainPassword = m_strPassword;
}

void Config::SetProxyUserName(const QString& user)
{
    m_strProxyUserName = user;
    m_strProxyCredentialsFor = ProxyAddress(m_strProxyHost, m_strProxyPort);
}

void Config::SetProxyPassword(const QString& password)
{
    m_strProxyCredentialsFor = ProxyAddress(m_strProxyHost, m_strProxyPort);
    // What the keychain holds decides whether Save() writes or removes the entry.
    GetProxyPassword();
    m_bPasswordKnown = true;
    if (password == m_strPassword) return;
    m_strPassword = password;
    // The older file's value no longer is the password; it must not outlive it in the file.
    m_strFilePassword.clear();
}

void Config::SetSystemProxy(const SystemProxyInfo& info, const QString& password)
{
    m_nUseProxy = info.enabled ? 1 : 0;
    m_strProxyHost =
        QString::fromUtf8(info.host, static_cast<int>(qstrnlen(info.host, sizeof info.host)));
    m_strProxyPort = QString::number(info.port);
    const QString user =
        QString::fromUtf8(info.user, static_cast<int>(qstrnlen(info.user, sizeof info.user)));
    if (!user.isEmpty()) {
        SetProxyUserName(user);
        SetProxyPassword(password);
    }
}

QDate Config::GetDate() const
{
    QDate date;
    date.setDate(m_nYear, m_nMonth, m_nDay);
    return date;
}

void Config::SetDate(const QDate& date)
{
    m_nYear = date.year();
    m_nMonth = date.month();
    m_nDay = date.day();
}

void Config::setMaxRunValue(int value)
{
    m_nMaxRun = qBound(kMinMaxRun, value, kMaxMaxRun);
}

bool Config::Save()
{
    StorePassword();
    // QSettings writes through a save file and does not look at the outcome of its last
    // buffered write: on a full disk a cut settings file replaced the good one and sync()
    // reported no error. The keys go to a file beside it instead, which replaces the settings
    // file only once it is seen whole.
    const QString next = m_strSettingsFile + ".new";
    QFile::remove(next);
    bool ok;
    {
        QSettings out(next, QSettings::IniFormat);
        for (const IntKey& key : intKeys()) out.setValue(key.name, this->*key.member);
        for (const DateKey& key : dateKeys()) out.setValue(key.name, this->*key.member);
        for (const TextKey& key : textKeys()) out.setValue(key.name, this->*key.member);
        out.sync();
        ok = out.status() == QSettings::NoError;
    }
    // Read as bytes: another QSettings on the file would answer from QSettings' own cache.
    // A write cut short ends inside a line or lacks the lines after it; every key is a plain
    // name written at the start of its line.
    if (ok) {
        QFile written(next);
        const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : "";
        ok = bytes.endsWith('\n');
        auto present = [&bytes](const char* name) {
            return bytes.contains("\n" + QByteArray(name) + "=");
        };
        for (const IntKey& key : intKeys()) ok = ok && present(key.name);
        for (const DateKey& key : dateKeys()) ok = ok && present(key.name);
        for (const TextKey& key : textKeys()) ok = ok && present(key.name);
    }
    // Written now rather than when Qt gets to it, so a crash later loses nothing saved; the
    // rename replaces the old file in one step.
    if (ok)
        ok = std::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(m_strSettingsFile).constData()) == 0;
    if (!ok) {
        QFile::remove(next);
        qWarning("The settings could not be written to %s", qPrintable(m_strSettingsFile));
        return false;
    }
    m_settings = std::make_unique<QSettings>(m_strSettingsFile, QSettings::IniFormat);
    return true;
}
