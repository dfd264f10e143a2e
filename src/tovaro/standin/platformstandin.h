/*
 * Declares process-wide helpers for reading the proxy from the environment, the bundle id,
 * readable sizes and times and folder creation, and Config, which reads the program's settings
 * from an INI file when built and hands them out through plain getters and setters. A setter
 * changes only the member; the change reaches the file only when Save runs, and is lost otherwise.
 * Config also makes the data, source and save folders as it is built.
 */
#pragma once
// STAND-IN for the platform layer (src/platform): delete when the real one is merged.

#include <QDate>
#include <QSettings>
#include <QString>

#include <memory>

extern QString g_appdatePath;

// Plain fixed-size layout filled by GetSystemProxy: host is zero-terminated within 128 bytes, and
// that function leaves user and reserved zero.
struct SystemProxyInfo {
    int32_t enabled;
    char host[128];
    int32_t port;
    int32_t reserved;
    char user[256];
};

void GetSystemProxy(SystemProxyInfo* info);
int GetBundleIdentifier(char* buffer);
int GetInfoAttribute(char* buffer, const char* key);
void GetSizeString(long long bytes, QString& out);
void GetTimeString(long ms, QString& out, bool withMs);
bool CreateFolder(const QString& path);
bool isFileExtist(const QString& path);

class Config {
public:
    Config(const QString& keyWord, const QString& title);
    void Save();

    QString GetXMLFile() const { return m_xmlFile; }
    QString GetSourceFile() const { return m_sourceFolder; }
    QString GetSavePath() const { return m_savePath; }
    void SetSavePath(const QString& s) { m_savePath = s; }
    int GetAutoUpdate() const { return m_update; }
    void SetAutoUpdate(int v) { m_update = v; }
    int GetAutoDays() const { return m_days; }
    void SetAutoDays(int v) { m_days = v; }
    QDate GetDate() const { return m_date; }
    void SetDate(const QDate& d) { m_date = d; }
    int GetUseProxy() const { return m_useProxy; }
    void SetUseProxy(int v) { m_useProxy = v; }
    QString GetProxyHost() const { return m_host; }
    void SetProxyHost(const QString& s) { m_host = s; }
    QString GetProxyPort() const { return m_port; }
    void SetProxyPort(const QString& s) { m_port = s; }
    QString GetProxyUserName() const { return m_user; }
    // No password is kept; the result is always an empty string.
    QString GetProxyPassword() const { return QString(); }
    int getMaxRunValue() const { return m_maxRun; }
    void setMaxRunValue(int v) { m_maxRun = v; }
    int getUseMaxRun() const { return m_useMaxRun; }
    void setUseMaxRun(int v) { m_useMaxRun = v; }
    int getCheckShow() const { return m_checkShow; }
    void setCheckShow(int v) { m_checkShow = v; }

private:
    // Owned INI store opened by the constructor; Save writes through it, so it lives as long as
    // the Config.
    std::unique_ptr<QSettings> m_settings;
    QString m_xmlFile, m_sourceFolder, m_savePath, m_host, m_port, m_user;
    // Values before the INI is read; the constructor uses the same numbers as its read defaults.
    int m_update = 2, m_days = 0, m_useProxy = 0, m_maxRun = 1, m_useMaxRun = 0, m_checkShow = 1;
    QDate m_date;
};
