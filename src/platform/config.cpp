#include "platform/config.h"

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

QString UserFolder(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    return base.isEmpty() ? QString() : base + "/" + AppId();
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

void Config::ReadKeys()
{
    const QSettings& s = *m_settings;
    m_nWindowWidth = ReadInt(s, "WindowWidth", 0);
    m_nWindowHeight = ReadInt(s, "WindowHeight", 0);
    m_nWindowOriginX = ReadInt(s, "WindowOriginX", 0);
    m_nWindowOriginY = ReadInt(s, "WindowOriginY", 0);
    m_strSavePath = ReadString(s, "VideoSavePath");
    const QString videoFolder = UserFolder(QStandardPaths::MoviesLocation);
    if (m_strSavePath.isEmpty()) m_strSavePath = videoFolder;
    CreateFolder(videoFolder);
    // Superseded by "ProxyUserName" below; Save() writes both with the proxy user name.
    m_strProxyUserName = ReadString(s, "UserName");
    m_nFileExist = ReadInt(s, "FileExist", 0);
    m_nBitmapTyle = ReadInt(s, "BitmapTyle", 0);
    m_nImageSize = ReadInt(s, "ImageSize", 0);
    m_nImageWidth = ReadInt(s, "ImageWidth", 0);
    m_nImageHeith = ReadInt(s, "ImageHeith", 0);
    m_nUpdate = ReadInt(s, "Update", 2);
    m_nDays = ReadInt(s, "Days", 0);
    m_nEditInfo = ReadInt(s, "EditInfo", 0);
    m_strImagePath = ReadString(s, "ImagePath");
    const QString pictureFolder = UserFolder(QStandardPaths::PicturesLocation);
    if (m_strImagePath.isEmpty()) m_strImagePath = pictureFolder;
    CreateFolder(pictureFolder);
    const QDate today = QDate::currentDate();
    m_nMonth = ReadInt(s, "Month", today.month());
    m_nYear = ReadInt(s, "Year", today.year());
    m_nDay = ReadInt(s, "Day", today.day());
    m_nUpdateShow = ReadInt(s, "UpdateShow", 0);
    m_strTranslator = ReadString(s, "Translator");
    m_nAddOne = ReadInt(s, "AddOne", 0);
    m_nCheckOrigianl = ReadInt(s, "CheckOrigianl", 0);
    m_nUseProxy = ReadInt(s, "useProxy", 0);
    m_nProxyType = ReadInt(s, "proxyType", 0);
    m_strProxyHost = ReadString(s, "host");
    m_strProxyPort = ReadString(s, "port");
    m_strProxyUserName = ReadString(s, "ProxyUserName");
    LoadPassword(ReadString(s, "password"));
    m_strLanguage = ReadString(s, "Language");
    m_strSkin = ReadString(s, "Skin");
    setMaxRunValue(ReadInt(s, "MaxRun", 1));
    m_nMaxRunUse = ReadInt(s, "MaxRunUse", 0);
    m_nCheckShow = ReadInt(s, "CheckShow", 1);
}

QString Config::passwordAccount() const
{
    return m_strKeyWord + "/proxy-password";
}

void Config::LoadPassword(const QString& fromFile)
{
    if (fromFile.isEmpty()) {
        QString stored;
        if (m_keychain.read(passwordAccount(), &stored) == CKeychain::Ok) {
            m_strPassword = stored;
            m_strKeychainPassword = stored;
        }
        return;
    }
    // A clear-text password of an older file moves to the keychain; the key is emptied by the
    // next Save() once the keychain has taken it, and kept as it was while no keychain answers.
    m_strPassword = fromFile;
    m_strFilePassword = fromFile;
    if (m_keychain.write(passwordAccount(), fromFile) == CKeychain::Ok) {
        m_strKeychainPassword = fromFile;
        m_strFilePassword.clear();
    }
}

void Config::StorePassword()
{
    if (m_strPassword == m_strKeychainPassword || !m_keychain.available()) return;
    const CKeychain::Result result = m_strPassword.isEmpty()
                                         ? m_keychain.remove(passwordAccount())
                                         : m_keychain.write(passwordAccount(), m_strPassword);
    if (result == CKeychain::Ok) m_strKeychainPassword = m_strPassword;
}

void Config::SetProxyPassword(const QString& password)
{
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
        m_strProxyUserName = user;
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

void Config::Save()
{
    StorePassword();
    QSettings& s = *m_settings;
    s.setValue("WindowWidth", m_nWindowWidth);
    s.setValue("WindowHeight", m_nWindowHeight);
    s.setValue("WindowOriginX", m_nWindowOriginX);
    s.setValue("WindowOriginY", m_nWindowOriginY);
    s.setValue("VideoSavePath", m_strSavePath);
    s.setValue("UserName", m_strProxyUserName);
    s.setValue("FileExist", m_nFileExist);
    s.setValue("BitmapTyle", m_nBitmapTyle);
    s.setValue("ImageSize", m_nImageSize);
    s.setValue("ImageWidth", m_nImageWidth);
    s.setValue("ImageHeith", m_nImageHeith);
    s.setValue("ImagePath", m_strImagePath);
    s.setValue("Update", m_nUpdate);
    s.setValue("Days", m_nDays);
    s.setValue("EditInfo", m_nEditInfo);
    s.setValue("Year", m_nYear);
    s.setValue("Month", m_nMonth);
    s.setValue("Day", m_nDay);
    s.setValue("UpdateShow", m_nUpdateShow);
    s.setValue("Translator", m_strTranslator);
    s.setValue("useProxy", m_nUseProxy);
    s.setValue("proxyType", m_nProxyType);
    s.setValue("host", m_strProxyHost);
    s.setValue("port", m_strProxyPort);
    s.setValue("ProxyUserName", m_strProxyUserName);
    s.setValue("password", m_strFilePassword);
    s.setValue("Language", m_strLanguage);
    s.setValue("Skin", m_strSkin);
    s.setValue("AddOne", m_nAddOne);
    s.setValue("CheckOrigianl", m_nCheckOrigianl);
    s.setValue("MaxRun", m_nMaxRun);
    s.setValue("MaxRunUse", m_nMaxRunUse);
    s.setValue("CheckShow", m_nCheckShow);
    // Written now rather than when Qt gets to it, so a crash later loses nothing saved.
    s.sync();
}
