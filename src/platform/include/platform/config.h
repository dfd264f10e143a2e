#pragma once
// The settings of tovaro and the paths of its per-user folders (docs/formats/settings.md).
// GUI thread only. The program's one instance is g_Config, made and deleted by the main window.

#include <memory>
#include <vector>

#include <QDate>
#include <QString>

#include "platform/keychain.h"
#include "platform/systemproxy.h"

class QSettings;

class Config {
public:
    // Finds the support folder (AppDataFolder()), moves an older layout's folder into it and
    // rewrites the history's paths, creates the folders the program writes to, reads every key
    // of the settings file (support folder + "/" + keyWord), and moves an older file's clear-text
    // proxy password into the keychain. The keychain is not read here: the password is fetched
    // at its first use (waiting at most kKeychainTimeoutMs), and only when a proxy user name is
    // set. Failures of any of these are ignored: the affected values take their defaults. title
    // is kept, not used.
    Config(const QString& keyWord, const QString& title);
    // Does not Save().
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Writes every key from the in-memory values and stores a changed proxy password in the
    // keychain. The "password" key is written empty once the keychain holds the password; while
    // no keychain answers, a password from an older file is kept as it was (never a new one),
    // and a password set during the run lives in memory only. The file is replaced in one step
    // once the new one reads back whole; false, with the old file kept, when it could not be
    // written (a full disk included).
    bool Save();

    QString GetSavePath() const { return m_strSavePath; }
    void SetSavePath(const QString& path) { m_strSavePath = path; }
    // History file: support folder + "/" + keyWord + ".xml".
    QString GetXMLFile() const { return m_strXMLFile; }
    // Work folder of the task manager: support folder + "/Movies".
    QString GetSourceFile() const { return m_strSourcePath; }
    // The support folder.
    QString GetSupportPath() const { return m_strSupportPath; }
    // The settings file.
    QString GetSettingsFile() const { return m_strSettingsFile; }

    int GetAutoUpdate() const { return m_nUpdate; }
    void SetAutoUpdate(int mode) { m_nUpdate = mode; }
    int GetAutoDays() const { return m_nDays; }
    void SetAutoDays(int days) { m_nDays = days; }
    // The last automatic update check; invalid when "Year", "Month" and "Day" form no date.
    QDate GetDate() const;
    void SetDate(const QDate& date);

    int GetUseProxy() const { return m_nUseProxy; }
    void SetUseProxy(int use) { m_nUseProxy = use; }
    int GetProxyType() const { return m_nProxyType; }
    void SetProxyType(int type) { m_nProxyType = type; }
    QString GetProxyHost() const { return m_strProxyHost; }
    void SetProxyHost(const QString& host) { m_strProxyHost = host; }
    // Decimal text.
    QString GetProxyPort() const { return m_strProxyPort; }
    void SetProxyPort(const QString& port) { m_strProxyPort = port; }
    QString GetProxyUserName() const { return m_strProxyUserName; }
    // The user name and the password are entered for the proxy configured at that moment: each
    // setter keeps them with its host and port (proxycredentials.h).
    void SetProxyUserName(const QString& user);
    // The password as far as this run knows it; with a user name set, the first call asks the
    // keychain (at most once per run).
    QString GetProxyPassword() const;
    void SetProxyPassword(const QString& password);
    // The host and port the user name and password were entered for ("host:port"), or "".
    QString GetProxyCredentialsFor() const { return m_strProxyCredentialsFor; }

    // The user name and password to send to the configured proxy: those entered for its host
    // and port. For any other proxy, or without a user name, false with both cleared, and the
    // keychain is not asked.
    bool GetProxyCredentials(QString* user, QString* password) const;

    // Copies the system proxy in: "useProxy", "host" and "port" always; when the system proxy
    // names a user, also the user name and the password, kept with that proxy. Credentials kept
    // for another proxy stay stored but go to none but theirs. Does not Save().
    void SetSystemProxy(const SystemProxyInfo& info, const QString& password);

    int getAddOneValue() const { return m_nAddOne; }
    void setAddOneValue(int value) { m_nAddOne = value; }
    int getCheckOrigianlValue() const { return m_nCheckOrigianl; }
    void setCheckOrigianlValue(int value) { m_nCheckOrigianl = value; }
    // Always within kMinMaxRun..kMaxMaxRun: a stored or given value outside is brought in.
    int getMaxRunValue() const { return m_nMaxRun; }
    void setMaxRunValue(int value);
    int getUseMaxRun() const { return m_nMaxRunUse; }
    void setUseMaxRun(int value) { m_nMaxRunUse = value; }
    int getCheckShow() const { return m_nCheckShow; }
    void setCheckShow(int value) { m_nCheckShow = value; }

    // 1: closing the window leaves the program running in the tray (where there is one).
    int getKeepInTray() const { return m_nKeepInTray; }
    void setKeepInTray(int value) { m_nKeepInTray = value; }
    // 1: a desktop notification when a task finishes or fails.
    int getNotifications() const { return m_nNotifications; }
    void setNotifications(int value) { m_nNotifications = value; }
    // 1: an address on the clipboard is offered when the window gains focus.
    int getClipboardHint() const { return m_nClipboardHint; }
    void setClipboardHint(int value) { m_nClipboardHint = value; }
    // The "Language" key: a locale name ("de", "fr_FR") that replaces the system's for the
    // program's texts; empty for the system's. Read from the settings file of keyWord without
    // making a Config (the texts are loaded before the window that makes it).
    static QString ReadLanguage(const QString& keyWord);
    QString language() const { return m_strLanguage; }
    void setLanguage(const QString& name) { m_strLanguage = name; }

    // The "ExternalResolver" key: the yt-dlp program that resolves pages outside the site table;
    // empty looks for "yt-dlp" on PATH.
    QString externalResolver() const { return m_strExternalResolver; }
    void setExternalResolver(const QString& path) { m_strExternalResolver = path; }

    // The range of simultaneous downloads the options dialog offers.
    static constexpr int kMinMaxRun = 1;
    static constexpr int kMaxMaxRun = 5;

    // Whether the keychain answered so far (false once it did not).
    bool keychainAvailable() const { return m_keychain.available(); }
    // The keychain account under which the proxy password is stored.
    QString passwordAccount() const;

    // The settings file's keys, one table per value type. Construction reads every key of the
    // tables, Save() writes every key, both in table order; nothing else reads or writes a key.
    struct IntKey {
        const char* name;
        int Config::*member;
        int fallback;  // when the key is absent
    };
    // The last update check's date: absent, a part falls back to today's.
    struct DateKey {
        const char* name;
        int Config::*member;
        int (QDate::*today)() const;
    };
    struct TextKey {
        const char* name;
        QString Config::*member;  // absent: empty
    };
    static const std::vector<IntKey>& intKeys();
    static const std::vector<DateKey>& dateKeys();
    static const std::vector<TextKey>& textKeys();

private:
    void MigrateOlderLayout();
    void ReadKeys();
    void MigratePassword();
    void StorePassword();

    QString m_strKeyWord;
    QString m_strTitle;
    QString m_strSupportPath;
    QString m_strSettingsFile;
    QString m_strXMLFile;
    QString m_strSourcePath;
    std::unique_ptr<QSettings> m_settings;
    // Asked lazily by the const readers of the password.
    mutable CKeychain m_keychain;

    // The keys' values; their defaults are in the key tables (config.cpp). Carried keys (window,
    // image, edit, translator, language, skin, proxy type) are read at start and written back
    // unchanged.
    int m_nWindowWidth = 0;
    int m_nWindowHeight = 0;
    int m_nWindowOriginX = 0;
    int m_nWindowOriginY = 0;
    int m_nFileExist = 0;
    int m_nBitmapTyle = 0;
    int m_nImageSize = 0;
    int m_nImageWidth = 0;
    int m_nImageHeith = 0;
    QString m_strImagePath;
    int m_nEditInfo = 0;
    int m_nUpdateShow = 0;
    QString m_strTranslator;
    QString m_strLanguage;
    QString m_strSkin;
    QString m_strExternalResolver;

    QString m_strSavePath;
    int m_nUpdate = 0;
    int m_nDays = 0;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nUseProxy = 0;
    int m_nProxyType = 0;
    QString m_strProxyHost;
    QString m_strProxyPort;
    QString m_strProxyUserName;
    QString m_strProxyCredentialsFor;
    int m_nAddOne = 0;
    int m_nCheckOrigianl = 0;
    int m_nMaxRun = 0;
    int m_nMaxRunUse = 0;
    int m_nCheckShow = 0;
    int m_nKeepInTray = 0;
    int m_nNotifications = 0;
    int m_nClipboardHint = 0;

    // The proxy password in effect for this run; valid once m_bPasswordKnown is set (read from
    // the keychain, taken from an older file, or set during the run).
    mutable QString m_strPassword;
    mutable bool m_bPasswordKnown = false;
    // What the keychain holds for the account, as far as this run knows.
    mutable QString m_strKeychainPassword;
    // The "password" key to write: an older file's value until the keychain holds the password.
    QString m_strFilePassword;
};

// The program's configuration (created by the main window; null before and after).
extern Config* g_Config;
// The support folder, set by Config's constructor.
extern QString g_appdatePath;
