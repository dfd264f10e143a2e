// The configuration store in a temporary HOME: first start, reading, saving, the older layout.
// No keychain is reachable here; the password's way through the keychain is keychain_test.cpp.
#include <sys/stat.h>

#include <QDate>
#include <QSet>
#include <QSettings>
#include <QtTest>
#include <memory>

#include "filesizelimit.h"
#include "platform/config.h"
#include "platform/proxycredentials.h"
#include "temphome.h"

class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartCreatesTheFoldersWithTheDefaults();
    void keysAreRead_data();
    void keysAreRead();
    void folderKeys_data();
    void folderKeys();
    void anImpossibleDateIsInvalidAndKeptAsWritten();
    void saveWritesEveryKeyAndCarriesWhatItDoesNotUse();
    void aFullDiskKeepsTheOldSettingsAndSaysSo();
    void everyKeyOfTheTablesIsReadAndWrittenBack();
    void absentKeysTakeTheTablesDefaults();
    void setSystemProxyTakesHostPortAndUserButNoCredentialInTheHost();
    void storedProxyCredentialsGoOnlyToTheProxyTheyWereEnteredFor();
    void anOlderFilesCredentialsBelongToTheProxyItNames();
    void proxyCredentialsReadWithoutAConfig_data();
    void proxyCredentialsReadWithoutAConfig();
    void olderLayoutMovesAndTheHistoryIsRewrittenThroughANewFile();
    void olderMakerFolderStaysWhileItHoldsSomethingElse();

private:
    QString settingsPath() const { return m_home->data() + "/" TOVARO_APP_ID "/Tovaro"; }
    void writeSettings(const QMap<QString, QString>& values);

    std::unique_ptr<TempHome> m_home;
};

void ConfigTest::init()
{
    m_home = std::make_unique<TempHome>();
}

void ConfigTest::cleanup()
{
    m_home.reset();
}

void ConfigTest::writeSettings(const QMap<QString, QString>& values)
{
    QDir().mkpath(m_home->data() + "/" TOVARO_APP_ID);
    QFile f(settingsPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[General]\n");
    for (auto it = values.begin(); it != values.end(); ++it)
        f.write((it.key() + "=" + it.value() + "\n").toUtf8());
}

void ConfigTest::firstStartCreatesTheFoldersWithTheDefaults()
{
    Config config("Tovaro", "Olvex Tovaro");
    const QString support = m_home->data() + "/" TOVARO_APP_ID;
    QCOMPARE(config.GetSupportPath(), support);
    QCOMPARE(g_appdatePath, support);
    QCOMPARE(config.GetXMLFile(), support + "/Tovaro.xml");
    QCOMPARE(config.GetSourceFile(), support + "/Movies");
    QVERIFY(QFileInfo(support + "/Movies").isDir());
    const QString videos = m_home->path() + "/Videos/Tovaro";
    QVERIFY(QFileInfo(videos).isDir());
    QVERIFY(QFileInfo(m_home->path() + "/Pictures/Tovaro").isDir());
    QCOMPARE(config.GetSavePath(), videos);
    QVERIFY(!QFileInfo::exists(settingsPath()));  // written by the first Save()

    QCOMPARE(config.GetAutoUpdate(), 2);
    QCOMPARE(config.GetAutoDays(), 0);
    QCOMPARE(config.getMaxRunValue(), 1);
    QCOMPARE(config.getUseMaxRun(), 0);
    QCOMPARE(config.getCheckShow(), 1);
    QCOMPARE(config.GetUseProxy(), 0);
    QCOMPARE(config.GetProxyHost(), QString());
    QCOMPARE(config.getAddOneValue(), 0);
    QCOMPARE(config.getCheckOrigianlValue(), 0);
    // Today, so the first start runs no automatic update check.
    QCOMPARE(config.GetDate(), QDate::currentDate());
}

void ConfigTest::keysAreRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("Update not a number reads 0") << "Update"
                                                 << "weekly" << 0;
    QTest::newRow("Update number") << "Update"
                                   << "4" << 4;
    QTest::newRow("CheckShow not a number reads 0") << "CheckShow"
                                                    << "yes" << 0;
    QTest::newRow("MaxRun 0 is brought to 1") << "MaxRun"
                                              << "0" << 1;
    QTest::newRow("MaxRun negative is brought to 1") << "MaxRun"
                                                     << "-3" << 1;
    QTest::newRow("MaxRun not a number is brought to 1") << "MaxRun"
                                                         << "many" << 1;
    QTest::newRow("MaxRun above 5 is brought to 5") << "MaxRun"
                                                    << "40" << 5;
    QTest::newRow("MaxRun in range") << "MaxRun"
                                     << "3" << 3;
}

void ConfigTest::keysAreRead()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, expected);
    writeSettings({{key, value}});
    Config config("Tovaro", "t");
    const int got = key == "Update"   ? config.GetAutoUpdate()
                    : key == "MaxRun" ? config.getMaxRunValue()
                                      : config.getCheckShow();
    QCOMPARE(got, expected);
}

void ConfigTest::folderKeys_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");  // "<default>": the default video folder
    QTest::newRow("empty takes the default") << ""
                                             << "<default>";
    QTest::newRow("a folder is kept") << "/srv/videos"
                                      << "/srv/videos";
    QTest::newRow("an unquoted comma stays in the text") << "/srv/a, b"
                                                         << "/srv/a, b";
}

void ConfigTest::folderKeys()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    writeSettings({{"VideoSavePath", value}, {"ImagePath", value}});
    Config config("Tovaro", "t");
    const QString videos = m_home->path() + "/Videos/Tovaro";
    QCOMPARE(config.GetSavePath(), expected == "<default>" ? videos : expected);
    // The default folders exist whatever the keys say.
    QVERIFY(QFileInfo(videos).isDir());
    QVERIFY(QFileInfo(m_home->path() + "/Pictures/Tovaro").isDir());
    config.Save();
    QSettings s(settingsPath(), QSettings::IniFormat);
    if (expected != "<default>") QCOMPARE(s.value("ImagePath").toString(), expected);
}

void ConfigTest::anImpossibleDateIsInvalidAndKeptAsWritten()
{
    writeSettings({{"Year", "2012"}, {"Month", "2"}, {"Day", "30"}});
    {
        Config config("Tovaro", "t");
        QVERIFY(!config.GetDate().isValid());
        config.Save();
    }
    QSettings s(settingsPath(), QSettings::IniFormat);
    QCOMPARE(s.value("Year").toInt(), 2012);
    QCOMPARE(s.value("Month").toInt(), 2);
    QCOMPARE(s.value("Day").toInt(), 30);
}

void ConfigTest::saveWritesEveryKeyAndCarriesWhatItDoesNotUse()
{
    const QString keep = m_home->path() + "/my videos";
    QDir().mkpath(keep);
    const QMap<QString, QString> carried = {
        {"WindowWidth", "801"},  {"WindowHeight", "602"},
        {"WindowOriginX", "13"}, {"WindowOriginY", "14"},
        {"FileExist", "5"},      {"BitmapTyle", "6"},
        {"ImageSize", "7"},      {"ImageWidth", "8"},
        {"ImageHeith", "9"},     {"EditInfo", "10"},
        {"UpdateShow", "11"},    {"Translator", "tr.qm"},
        {"Language", "de"},      {"Skin", "dark"},
        {"proxyType", "2"},      {"ImagePath", m_home->path() + "/pics"}};
    QMap<QString, QString> file = carried;
    file.insert("VideoSavePath", "\"" + keep + "\"");
    file.insert("UserName", "old-name");
    file.insert("ProxyUserName", "proxy-user");
    writeSettings(file);
    {
        Config config("Tovaro", "t");
        QCOMPARE(config.GetSavePath(), keep);
        QCOMPARE(config.GetProxyUserName(), QString("proxy-user"));
        config.SetAutoUpdate(1);
        config.SetAutoDays(9);
        config.SetDate(QDate(2020, 7, 4));
        config.setAddOneValue(1);
        config.setCheckOrigianlValue(1);
        config.setMaxRunValue(4);
        config.setUseMaxRun(1);
        config.setCheckShow(0);
        config.SetUseProxy(1);
        config.SetProxyHost("proxy.lan");
        config.SetProxyPort("3128");
        config.Save();
    }
    QSettings s(settingsPath(), QSettings::IniFormat);
    for (auto it = carried.begin(); it != carried.end(); ++it)
        QCOMPARE(s.value(it.key()).toString(), it.value());
    QCOMPARE(s.value("UserName").toString(), QString("proxy-user"));
    QCOMPARE(s.value("ProxyUserName").toString(), QString("proxy-user"));
    QCOMPARE(s.value("password").toString(), QString());
    QCOMPARE(s.allKeys().size(), 38);

    // What one run saved, the next reads.
    Config again("Tovaro", "t");
    QCOMPARE(again.GetSavePath(), keep);
    QCOMPARE(again.GetAutoUpdate(), 1);
    QCOMPARE(again.GetAutoDays(), 9);
    QCOMPARE(again.GetDate(), QDate(2020, 7, 4));
    QCOMPARE(again.getAddOneValue(), 1);
    QCOMPARE(again.getCheckOrigianlValue(), 1);
    QCOMPARE(again.getMaxRunValue(), 4);
    QCOMPARE(again.getUseMaxRun(), 1);
    QCOMPARE(again.getCheckShow(), 0);
    QCOMPARE(again.GetUseProxy(), 1);
    QCOMPARE(again.GetProxyHost(), QString("proxy.lan"));
    QCOMPARE(again.GetProxyPort(), QString("3128"));
    QCOMPARE(again.GetProxyType(), 2);
}

void ConfigTest::aFullDiskKeepsTheOldSettingsAndSaysSo()
{
    writeSettings({{"Skin", "dark"}, {"MaxRun", "3"}});
    Config config("Tovaro", "t");
    QVERIFY(config.Save());
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(before.size() > 200);

    config.setMaxRunValue(4);
    {
        FileSizeLimit full(200);
        QVERIFY(!config.Save());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(!QFile::exists(settingsPath() + ".new"));

    QVERIFY(config.Save());  // room again: the change is written
    QCOMPARE(Config("Tovaro", "t").getMaxRunValue(), 4);
}

// The key tables are the only place a key is named: what a file holds under each key reaches
// the key's value, and Save writes every key of the tables and nothing else.
void ConfigTest::everyKeyOfTheTablesIsReadAndWrittenBack()
{
    QMap<QString, QString> file;
    QSet<QString> names;
    int n = 10;
    for (const Config::IntKey& key : Config::intKeys()) {
        file.insert(key.name, QString::number(n++));
        names.insert(key.name);
    }
    const QStringList date{"2021", "6", "17"};
    for (int i = 0; i < int(Config::dateKeys().size()); ++i) {
        file.insert(Config::dateKeys()[i].name, date.value(i, "1"));
        names.insert(Config::dateKeys()[i].name);
    }
    for (const Config::TextKey& key : Config::textKeys()) {
        file.insert(key.name, QString("text of ") + key.name);
        names.insert(key.name);
    }
    QCOMPARE(names.size(), 38);
    writeSettings(file);
    {
        Config config("Tovaro", "t");
        for (const Config::IntKey& key : Config::intKeys()) {
            const int value = file.value(key.name).toInt();
            // The one value kept within a range (keysAreRead has its cases).
            const bool bounded = QByteArray(key.name) == "MaxRun";
            QCOMPARE(config.*key.member, bounded ? Config::kMaxMaxRun : value);
        }
        for (const Config::DateKey& key : Config::dateKeys())
            QCOMPARE(config.*key.member, file.value(key.name).toInt());
        QCOMPARE(config.GetDate(), QDate(2021, 6, 17));
        // Two keys sharing a value: the later one of the table wins.
        for (const Config::TextKey& key : Config::textKeys()) {
            QString expected;
            for (const Config::TextKey& other : Config::textKeys())
                if (other.member == key.member) expected = file.value(other.name);
            QCOMPARE(config.*key.member, expected);
        }
        config.Save();
    }
    QSettings s(settingsPath(), QSettings::IniFormat);
    const QStringList written = s.allKeys();
    QCOMPARE(QSet<QString>(written.begin(), written.end()), names);
    Config again("Tovaro", "t");
    for (const Config::IntKey& key : Config::intKeys())
        QCOMPARE(s.value(key.name).toInt(), again.*key.member);
    for (const Config::DateKey& key : Config::dateKeys())
        QCOMPARE(s.value(key.name).toInt(), again.*key.member);
    for (const Config::TextKey& key : Config::textKeys())
        QCOMPARE(s.value(key.name).toString(), again.*key.member);
}

void ConfigTest::absentKeysTakeTheTablesDefaults()
{
    Config config("Tovaro", "t");
    for (const Config::IntKey& key : Config::intKeys()) QCOMPARE(config.*key.member, key.fallback);
    const QDate today = QDate::currentDate();
    for (const Config::DateKey& key : Config::dateKeys())
        QCOMPARE(config.*key.member, (today.*key.today)());
}

void ConfigTest::setSystemProxyTakesHostPortAndUserButNoCredentialInTheHost()
{
    qputenv("http_proxy", "http://alice:pw-7x@proxy.lan:8080");
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    qunsetenv("http_proxy");
    {
        Config config("Tovaro", "t");
        config.SetSystemProxy(info, password);
        QCOMPARE(config.GetProxyPassword(), QString("pw-7x"));
        config.Save();
    }
    QSettings s(settingsPath(), QSettings::IniFormat);
    QCOMPARE(s.value("useProxy").toInt(), 1);
    QCOMPARE(s.value("host").toString(), QString("proxy.lan"));
    QCOMPARE(s.value("port").toString(), QString("8080"));
    QCOMPARE(s.value("ProxyUserName").toString(), QString("alice"));
    QVERIFY2(m_home->FilesContaining("pw-7x").isEmpty(),
             qPrintable(m_home->FilesContaining("pw-7x").join(", ")));

    // A system proxy without a user leaves the configured credentials alone.
    SystemProxyInfo none;
    qunsetenv("http_proxy");
    GetSystemProxy(&none);
    Config config("Tovaro", "t");
    config.SetSystemProxy(none, QString());
    QCOMPARE(config.GetUseProxy(), 0);
    QCOMPARE(config.GetProxyHost(), QString());
    QCOMPARE(config.GetProxyUserName(), QString("alice"));
}

namespace {

ino_t Inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

namespace {

// What the start does with the system proxy of value (the environment's http_proxy).
void StartWithSystemProxy(Config& config, const char* value)
{
    qputenv("http_proxy", value);
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    qunsetenv("http_proxy");
    config.SetSystemProxy(info, password);
}

}  // namespace

void ConfigTest::storedProxyCredentialsGoOnlyToTheProxyTheyWereEnteredFor()
{
    Config config("Tovaro", "t");
    StartWithSystemProxy(config, "http://alice:pw-7x@127.0.0.1:3128");
    QString user;
    QString password;
    QVERIFY(config.GetProxyCredentials(&user, &password));
    QCOMPARE(user, QString("alice"));
    QCOMPARE(password, QString("pw-7x"));
    config.Save();

    // Another proxy, named without a user: it gets none of alice's.
    StartWithSystemProxy(config, "http://127.0.0.1:3129");
    QVERIFY(!config.GetProxyCredentials(&user, &password));
    QCOMPARE(user, QString());
    QCOMPARE(password, QString());
    StartWithSystemProxy(config, "http://proxy.other:3128");
    QVERIFY(!config.GetProxyCredentials(&user, &password));
    // They stay kept with their proxy, and go to it again when it comes back.
    config.Save();
    QCOMPARE(QSettings(settingsPath(), QSettings::IniFormat).value("ProxyCredentialsFor"),
             QVariant("127.0.0.1:3128"));
    StartWithSystemProxy(config, "http://127.0.0.1:3128/");
    QVERIFY(config.GetProxyCredentials(&user, &password));
    QCOMPARE(password, QString("pw-7x"));
    // A user typed for the proxy now configured is kept with that one.
    config.SetProxyHost("proxy.lan");
    QVERIFY(!config.GetProxyCredentials(&user, &password));
    config.SetProxyUserName("bob");
    config.SetProxyPassword("pw-bob");
    QVERIFY(config.GetProxyCredentials(&user, &password));
    QCOMPARE(user, QString("bob"));
}

void ConfigTest::anOlderFilesCredentialsBelongToTheProxyItNames()
{
    writeSettings(
        {{"useProxy", "1"}, {"host", "proxy.lan"}, {"port", "8080"}, {"ProxyUserName", "alice"}});
    Config config("Tovaro", "t");
    QCOMPARE(config.GetProxyCredentialsFor(), QString("proxy.lan:8080"));
    StartWithSystemProxy(config, "http://127.0.0.1:3128");
    QString user;
    QString password;
    QVERIFY(!config.GetProxyCredentials(&user, &password));
}

void ConfigTest::proxyCredentialsReadWithoutAConfig_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("given");
    QTest::newRow("the proxy they were entered for") << "proxy.lan"
                                                     << "8080" << true;
    QTest::newRow("host in capitals") << "PROXY.LAN"
                                      << "8080" << true;
    QTest::newRow("another port") << "proxy.lan"
                                  << "8081" << false;
    QTest::newRow("another host") << "127.0.0.1"
                                  << "8080" << false;
    QTest::newRow("no host") << ""
                             << "8080" << false;
}

void ConfigTest::proxyCredentialsReadWithoutAConfig()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, given);
    // An older file's clear-text password stands in for the keychain, which this test has not.
    writeSettings({{"ProxyUserName", "alice"},
                   {"ProxyCredentialsFor", "proxy.lan:8080"},
                   {"password", "pw-old"}});
    const QStringList before = QDir(m_home->path()).entryList(QDir::AllEntries | QDir::Hidden);
    QString user = "stale";
    QString password = "stale";
    QCOMPARE(ReadProxyCredentials("Tovaro", host, port, &user, &password), given);
    QCOMPARE(user, given ? QString("alice") : QString());
    QCOMPARE(password, given ? QString("pw-old") : QString());
    // Nothing is made: no video or picture folder, no moved layout.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void ConfigTest::olderLayoutMovesAndTheHistoryIsRewrittenThroughANewFile()
{
    const QString older = m_home->data() + "/Olvex/Tovaro";
    QVERIFY(QDir().mkpath(older + "/Movies"));
    QFile(older + "/Movies/ABC.flv").open(QIODevice::WriteOnly);
    const QByteArray history =
        "<?xml version=\"1.0\"?><History><Item><FileName>" + older.toUtf8() +
        "/Movies/ABC.flv</FileName><Image>" + older.toUtf8() +
        "/Movies/ABC.jpg</Image><Title>Olvex/Tovaro is kept</Title></Item></History>\n";
    {
        QFile f(older + "/Tovaro.xml");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(history);
    }
    const ino_t before = Inode(older + "/Tovaro.xml");

    Config config("Tovaro", "t");
    const QString support = config.GetSupportPath();
    QVERIFY(!QFileInfo::exists(older));
    QVERIFY(!QFileInfo::exists(m_home->data() + "/Olvex"));
    QVERIFY(QFileInfo::exists(support + "/Movies/ABC.flv"));
    QFile f(support + "/Tovaro.xml");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray expected = history;
    expected.replace(older.toUtf8(), support.toUtf8());
    QCOMPARE(f.readAll(), expected);
    // Written to a new file that replaced the old one, never over the old one in place.
    QVERIFY(Inode(support + "/Tovaro.xml") != before);
    QVERIFY(QDir(support).entryList({"*.xml*"}, QDir::Files | QDir::Hidden).size() == 1);
}

void ConfigTest::olderMakerFolderStaysWhileItHoldsSomethingElse()
{
    QVERIFY(QDir().mkpath(m_home->data() + "/Olvex/Tovaro"));
    QVERIFY(QDir().mkpath(m_home->data() + "/Olvex/OtherProduct"));
    Config config("Tovaro", "t");
    QVERIFY(!QFileInfo::exists(m_home->data() + "/Olvex/Tovaro"));
    QVERIFY(QFileInfo::exists(m_home->data() + "/Olvex/OtherProduct"));
    QVERIFY(QFileInfo(config.GetSupportPath()).isDir());
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "config_test.moc"
