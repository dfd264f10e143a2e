// The platform helpers: size and time texts, folders, application information, system proxy.
#include <clocale>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/appinfo.h"
#include "platform/fileutil.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void sizeTexts_data();
    void sizeTexts();
    void sizeTextsIgnoreTheLocale();
    void timeTexts_data();
    void timeTexts();
    void sizeTextsReadBack_data();
    void sizeTextsReadBack();

    void createFolderMakesParentsAndAcceptsExisting();
    void deleteDirRemovesReadOnlyFilesAndHiddenEntries();
    void deleteDirRemovesLinksWithoutTouchingTheirTargets();
    void deleteDirOfALinkRemovesOnlyTheLink();

    void bundleValuesComeFromTheBuild();

    void systemProxy_data();
    void systemProxy();
    void systemProxyFieldsThatDoNotFitAreRefused();

private:
    static void WriteFile(const QString& path, const QByteArray& data);
};

void PlatformTest::WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void PlatformTest::sizeTexts_data()
{
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0LL << "0KB";
    QTest::newRow("negative") << -5LL << "0KB";
    QTest::newRow("less than a KiB is 1 KB") << 500LL << "1 KB";
    QTest::newRow("just under a MiB") << 1048575LL << "1023 KB";
    QTest::newRow("one MiB") << 1048576LL << "1.00 MB";
    QTest::newRow("one and a half GiB") << 1610612736LL << "1.50 GB";
    QTest::newRow("beyond 2 GiB stays 64-bit") << 5LL * 1073741824LL << "5.00 GB";
    QTest::newRow("beyond 4 GiB") << 4LL * 1073741824LL + 536870912LL << "4.50 GB";
}

void PlatformTest::sizeTexts()
{
    QFETCH(qlonglong, bytes);
    QFETCH(QString, text);
    QString out;
    GetSizeString(bytes, out);
    QCOMPARE(out, text);
}

void PlatformTest::sizeTextsIgnoreTheLocale()
{
    // A locale with a decimal comma must change neither the text nor its reading back.
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString out;
    GetSizeString(1610612736LL, out);
    QCOMPARE(out, QStringLiteral("1.50 GB"));
    QCOMPARE(GetSizeToLong(out), 1610612736LL);
    GetSizeString(3LL * 1048576 / 2, out);
    QCOMPARE(out, QStringLiteral("1.50 MB"));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    Q_UNUSED(chosen);
}

void PlatformTest::timeTexts_data()
{
    QTest::addColumn<qlonglong>("ms");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("59.5 s is not rounded up") << 59500LL << false << "00:00:59";
    QTest::newRow("59.501 s carries into the minutes") << 59501LL << false << "00:01:00";
    QTest::newRow("59 min 59.501 s carries into the hours") << 3599501LL << false << "01:00:00";
    QTest::newRow("with milliseconds") << 59500LL << true << "00:00:59.500";
    QTest::newRow("with milliseconds, no rounding") << 3599999LL << true << "00:59:59.999";
    QTest::newRow("zero") << 0LL << false << "00:00:00";
    QTest::newRow("hours beyond two digits") << 360000000LL << false << "100:00:00";
    QTest::newRow("negative reads as zero") << -1500LL << false << "00:00:00";
}

void PlatformTest::timeTexts()
{
    QFETCH(qlonglong, ms);
    QFETCH(bool, withMs);
    QFETCH(QString, text);
    QString out;
    GetTimeString(static_cast<long>(ms), out, withMs);
    QCOMPARE(out, text);
}

void PlatformTest::sizeTextsReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("bytes");
    QTest::newRow("1.50 GB") << "1.50 GB" << 1610612736LL;
    QTest::newRow("0KB") << "0KB" << 0LL;
    QTest::newRow("12 KB") << "12 KB" << 12288LL;
    QTest::newRow("1.00 MB") << "1.00 MB" << 1048576LL;
    QTest::newRow("no unit") << "1234" << 0LL;
    QTest::newRow("unit without a number before it") << "KB" << 0LL;
    QTest::newRow("not a number") << "abc MB" << 0LL;
    QTest::newRow("truncated toward zero") << "1.999 KB" << 2046LL;
    QTest::newRow("spaces inside are simplified") << "  12  KB" << 12288LL;
    QTest::newRow("lower-case unit is no unit") << "12 kb" << 0LL;
    QTest::newRow("beyond 4 GiB") << "5.00 GB" << 5368709120LL;
    QTest::newRow("beyond the 64-bit range") << "1e30 GB" << LLONG_MAX;
    QTest::newRow("infinity is no number") << "inf GB" << 0LL;
}

void PlatformTest::sizeTextsReadBack()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, bytes);
    QCOMPARE(GetSizeToLong(text), static_cast<qint64>(bytes));
}

void PlatformTest::createFolderMakesParentsAndAcceptsExisting()
{
    QTemporaryDir dir;
    const QString deep = dir.filePath("a/b/c");
    QVERIFY(!isFileExtist(deep));
    QVERIFY(CreateFolder(deep));
    QVERIFY(QFileInfo(deep).isDir());
    QVERIFY(CreateFolder(deep));
    QVERIFY(isFileExtist(deep));
    QVERIFY(!isFileExtist(QString()));
    // A parent that is a file cannot hold the folder.
    WriteFile(dir.filePath("file"), "x");
    QVERIFY(!CreateFolder(dir.filePath("file/sub")));
}

void PlatformTest::deleteDirRemovesReadOnlyFilesAndHiddenEntries()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("victim");
    QVERIFY(QDir().mkpath(root + "/sub/.hidden-dir"));
    WriteFile(root + "/readonly", "r");
    QVERIFY(QFile::setPermissions(root + "/readonly", QFileDevice::ReadOwner));
    WriteFile(root + "/.hidden", "h");
    WriteFile(root + "/sub/.hidden-dir/deep", "d");
    QVERIFY(deleteDir(root));
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(deleteDir(dir.filePath("never-existed")));
}

void PlatformTest::deleteDirRemovesLinksWithoutTouchingTheirTargets()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside + "/inner"));
    WriteFile(outside + "/keep.txt", "keep");
    WriteFile(outside + "/inner/keep2.txt", "keep");
    WriteFile(dir.filePath("readonly-target"), "ro");
    QVERIFY(QFile::setPermissions(dir.filePath("readonly-target"), QFileDevice::ReadOwner));

    const QString root = dir.filePath("victim");
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QFile::link(outside, root + "/folder-link"));
    QVERIFY(QFile::link(dir.filePath("readonly-target"), root + "/file-link"));
    QVERIFY(QFile::link(dir.filePath("nowhere"), root + "/dangling-link"));

    QVERIFY(deleteDir(root));
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
    QVERIFY(QFileInfo::exists(outside + "/inner/keep2.txt"));
    QCOMPARE(QFile::permissions(dir.filePath("readonly-target")) & QFileDevice::WriteOwner,
             QFileDevice::Permissions());
}

void PlatformTest::deleteDirOfALinkRemovesOnlyTheLink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkpath(target));
    WriteFile(target + "/keep.txt", "keep");
    const QString link = dir.filePath("link");
    QVERIFY(QFile::link(target, link));
    QVERIFY(deleteDir(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(target + "/keep.txt"));
}

void PlatformTest::bundleValuesComeFromTheBuild()
{
    char buffer[kInfoBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(GetBundleIdentifier(buffer), 0);
    QCOMPARE(QString::fromUtf8(buffer), QStringLiteral(TOVARO_APP_ID));
    QCOMPARE(buffer[sizeof buffer - 1], '\0');
    QCOMPARE(AppId(), QStringLiteral(TOVARO_APP_ID));

    std::memset(buffer, 0, sizeof buffer);
    QCOMPARE(GetInfoAttribute(buffer, "CFBundleVersion"), 0);
    QCOMPARE(QString::fromUtf8(buffer), QStringLiteral(TOVARO_VERSION));
    QCOMPARE(AppVersion(), QStringLiteral(TOVARO_VERSION));

    // An unknown key leaves the buffer as it was.
    std::memset(buffer, 'q', sizeof buffer);
    QCOMPARE(GetInfoAttribute(buffer, "NoSuchKey"), -1);
    QCOMPARE(buffer[0], 'q');
    QCOMPARE(GetInfoAttribute(nullptr, "CFBundleVersion"), -1);

    qputenv("XDG_DATA_HOME", "/tmp/xdg-data-probe");
    QCOMPARE(AppDataFolder(), QStringLiteral("/tmp/xdg-data-probe/" TOVARO_APP_ID));
    qunsetenv("XDG_DATA_HOME");
}

void PlatformTest::systemProxy_data()
{
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // An empty QByteArray leaves the variable unset.
    const QByteArray unset;
    QTest::newRow("unset") << unset << unset << 0 << "" << 0 << ""
                           << "";
    QTest::newRow("lower case") << QByteArray("http://proxy.lan:3128") << unset << 1 << "proxy.lan"
                                << 3128 << ""
                                << "";
    QTest::newRow("upper case") << unset << QByteArray("http://proxy.lan:8080/") << 1 << "proxy.lan"
                                << 8080 << ""
                                << "";
    QTest::newRow("lower case wins")
        << QByteArray("http://low:1") << QByteArray("http://up:2") << 1 << "low" << 1 << ""
        << "";
    QTest::newRow("empty lower falls to upper")
        << QByteArray(" ") << QByteArray("http://up:2") << 1 << "up" << 2 << ""
        << "";
    QTest::newRow("user and password") << QByteArray("http://user:pa%40ss@proxy.lan:3128") << unset
                                       << 1 << "proxy.lan" << 3128 << "user"
                                       << "pa@ss";
    QTest::newRow("user only") << QByteArray("http://user@proxy.lan:3128") << unset << 1
                               << "proxy.lan" << 3128 << "user"
                               << "";
    QTest::newRow("no scheme") << QByteArray("proxy.lan:3128") << unset << 1 << "proxy.lan" << 3128
                               << ""
                               << "";
    QTest::newRow("no scheme, credentials")
        << QByteArray("u:pw9@proxy.lan:3128") << unset << 1 << "proxy.lan" << 3128 << "u"
        << "pw9";
    QTest::newRow("no port") << QByteArray("http://proxy.lan") << unset << 1 << "proxy.lan" << 1080
                             << ""
                             << "";
    QTest::newRow("IPv6 literal") << QByteArray("http://[::1]:3128") << unset << 1 << "[::1]"
                                  << 3128 << ""
                                  << "";
    QTest::newRow("IPv6 literal, credentials, no port")
        << QByteArray("http://u:pw9@[fe80::2]") << unset << 1 << "[fe80::2]" << 1080 << "u"
        << "pw9";
    QTest::newRow("garbage") << QByteArray("::::") << unset << 0 << "" << 0 << ""
                             << "";
    QTest::newRow("spaces in the host")
        << QByteArray("http://pro xy:80") << unset << 0 << "" << 0 << ""
        << "";
    QTest::newRow("no host") << QByteArray("http://:3128") << unset << 0 << "" << 0 << ""
                             << "";
    QTest::newRow("port out of range")
        << QByteArray("http://proxy:70000") << unset << 0 << "" << 0 << ""
        << "";
    QTest::newRow("port not a number")
        << QByteArray("http://proxy:abc") << unset << 0 << "" << 0 << ""
        << "";
    QTest::newRow("other scheme") << QByteArray("socks5://proxy:1080") << unset << 0 << "" << 0
                                  << ""
                                  << "";
    QTest::newRow("a path is no proxy address")
        << QByteArray("http://proxy:3128/some/path") << unset << 0 << "" << 0 << ""
        << "";
    QTest::newRow("unencoded @ in the password")
        << QByteArray("http://user:p@ss@proxy.lan:3128") << unset << 0 << "" << 0 << ""
        << "";
}

void PlatformTest::systemProxy()
{
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    QFETCH(int, enabled);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    if (!lower.isNull()) qputenv("http_proxy", lower);
    if (!upper.isNull()) qputenv("HTTP_PROXY", upper);

    SystemProxyInfo info;
    std::memset(&info, 0x55, sizeof info);
    QString secret = "stale";
    GetSystemProxy(&info, &secret);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");

    QCOMPARE(info.enabled, enabled);
    const QString gotHost = QString::fromUtf8(info.host);
    QCOMPARE(gotHost, host);
    QCOMPARE(info.port, port);
    QCOMPARE(info.reserved, 0);
    QCOMPARE(QString::fromUtf8(info.user), user);
    QCOMPARE(secret, password);
    // No credential ever reaches the host.
    QVERIFY(!gotHost.contains('@'));
    if (!password.isEmpty()) QVERIFY(!gotHost.contains(password));
    if (!user.isEmpty()) QVERIFY(!gotHost.contains(user));

    // The plain form fills the record alike.
    if (!lower.isNull()) qputenv("http_proxy", lower);
    if (!upper.isNull()) qputenv("HTTP_PROXY", upper);
    SystemProxyInfo plain;
    GetSystemProxy(&plain);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    QCOMPARE(std::memcmp(&plain, &info, sizeof info), 0);
}

void PlatformTest::systemProxyFieldsThatDoNotFitAreRefused()
{
    // A host name of the given length, in labels of at most 63 characters.
    auto hostOf = [](int length) {
        QByteArray host;
        while (host.size() < length) {
            if (!host.isEmpty()) host += '.';
            host += QByteArray(qMin(40, length - static_cast<int>(host.size())), 'h');
        }
        return host;
    };
    SystemProxyInfo info;
    qputenv("http_proxy", "http://" + hostOf(128) + ":80");
    GetSystemProxy(&info);
    QCOMPARE(info.enabled, 0);
    QCOMPARE(info.host[0], '\0');

    qputenv("http_proxy", "http://" + hostOf(127) + ":80");
    GetSystemProxy(&info);
    QCOMPARE(info.enabled, 1);
    QCOMPARE(std::strlen(info.host), size_t(127));

    qputenv("http_proxy", "http://" + QByteArray(256, 'u') + "@proxy:80");
    GetSystemProxy(&info);
    QCOMPARE(info.enabled, 0);
    qunsetenv("http_proxy");
}

QTEST_GUILESS_MAIN(PlatformTest)
#include "platform_test.moc"
