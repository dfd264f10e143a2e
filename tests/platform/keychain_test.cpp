// The proxy password's way through the keychain. Run by keychain-session.sh with a private
// session bus and an unlocked gnome-keyring ("secret-service"), with a secret service that never
// answers ("silent"), and with no session bus at all ("none"); TOVARO_KEYCHAIN_MODE names the run.
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>
#include <memory>

#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/keychain.h"
#include "platform/proxycredentials.h"
#include "temphome.h"

class KeychainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secretsGoInAndOut();
    void anOlderFilesPasswordMovesToTheKeychain();
    void aPasswordSetDuringTheRunIsNeverWrittenInTheClear();
    void withoutAProxyUserTheKeychainIsNeverAsked();
    void credentialsOfAnotherProxyAreNotAskedFor();

private:
    bool withSecretService() const { return m_mode == "secret-service"; }
    QString settingsPath() const { return m_home->data() + "/" + AppId() + "/Tovaro"; }
    QStringList filesContaining(const QByteArray& secret) const
    {
        return m_home->FilesContaining(secret) + TempHome::FilesContaining(m_sessionHome, secret);
    }

    QString m_mode;
    QString m_sessionHome;
    std::unique_ptr<TempHome> m_home;
};

void KeychainTest::initTestCase()
{
    m_mode = qEnvironmentVariable("TOVARO_KEYCHAIN_MODE");
    if (m_mode != "secret-service" && m_mode != "silent" && m_mode != "none")
        QSKIP("needs TOVARO_KEYCHAIN_MODE from tests/platform/keychain-session.sh");
    m_sessionHome = qEnvironmentVariable("HOME");
    // A silent secret service costs one full wait per test; a short one shows the same.
    if (m_mode == "silent") CKeychain::setTimeout(100);
}

void KeychainTest::init()
{
    m_home = std::make_unique<TempHome>();
}

void KeychainTest::cleanup()
{
    m_home.reset();
}

void KeychainTest::secretsGoInAndOut()
{
    CKeychain keychain(AppId());
    QString secret = "stale";
    QElapsedTimer clock;
    clock.start();
    if (!withSecretService()) {
        QCOMPARE(keychain.read("k", &secret), CKeychain::Unavailable);
        qInfo("the keychain was given up after %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(secret, QString());
        QVERIFY(!keychain.available());
        // Once found missing, the keychain is not asked again.
        QCOMPARE(keychain.write("k", "v"), CKeychain::Unavailable);
        QCOMPARE(keychain.remove("k"), CKeychain::Unavailable);
        return;
    }
    QCOMPARE(keychain.read("absent", &secret), CKeychain::NotFound);
    QCOMPARE(keychain.write("k", "v\u00e9 1"), CKeychain::Ok);
    QCOMPARE(keychain.read("k", &secret), CKeychain::Ok);
    QCOMPARE(secret, QString("v\u00e9 1"));
    QCOMPARE(keychain.remove("k"), CKeychain::Ok);
    QCOMPARE(keychain.read("k", &secret), CKeychain::NotFound);
    QCOMPARE(keychain.remove("k"), CKeychain::Ok);
    QVERIFY(keychain.available());
}

void KeychainTest::anOlderFilesPasswordMovesToTheKeychain()
{
    QDir().mkpath(m_home->data() + "/" + AppId());
    {
        QSettings s(settingsPath(), QSettings::IniFormat);
        s.setValue("ProxyUserName", "alice");
        s.setValue("password", "older-secret-1");
    }
    {
        Config config("Tovaro", "t");
        QCOMPARE(config.GetProxyPassword(), QString("older-secret-1"));
        QCOMPARE(config.keychainAvailable(), withSecretService());
        config.Save();
    }
    QSettings s(settingsPath(), QSettings::IniFormat);
    if (withSecretService()) {
        QCOMPARE(s.value("password").toString(), QString());
        QVERIFY(filesContaining("older-secret-1").isEmpty());
    } else {
        // Until a keychain takes it, the password stays where the user had put it.
        QCOMPARE(s.value("password").toString(), QString("older-secret-1"));
    }
    Config again("Tovaro", "t");
    QCOMPARE(again.GetProxyPassword(), QString("older-secret-1"));
}

void KeychainTest::aPasswordSetDuringTheRunIsNeverWrittenInTheClear()
{
    QElapsedTimer clock;
    clock.start();
    {
        Config config("Tovaro", "t");
        // A password is asked for only where a user name goes with it.
        config.SetProxyUserName("alice");
        config.SetProxyPassword("run-secret-2");
        config.Save();
        QCOMPARE(config.GetProxyPassword(), QString("run-secret-2"));
        config.Save();
    }
    // One bounded wait at most per run when no keychain answers; nothing hangs.
    qInfo("two starts and saves took %lld ms", static_cast<long long>(clock.elapsed()));
    QVERIFY2(filesContaining("run-secret-2").isEmpty(),
             qPrintable(filesContaining("run-secret-2").join(", ")));
    QCOMPARE(QSettings(settingsPath(), QSettings::IniFormat).value("password").toString(),
             QString());

    Config again("Tovaro", "t");
    QCOMPARE(again.GetProxyPassword(), withSecretService() ? QString("run-secret-2") : QString());
    if (!withSecretService()) return;
    // An emptied password leaves the keychain too.
    again.SetProxyPassword(QString());
    again.Save();
    CKeychain keychain(AppId());
    QString secret;
    QCOMPARE(keychain.read(again.passwordAccount(), &secret), CKeychain::NotFound);
}

void KeychainTest::withoutAProxyUserTheKeychainIsNeverAsked()
{
    // A question that finds no keychain, or one that is not answered, marks it unavailable;
    // a Config that never asks keeps it available whatever the session offers.
    QElapsedTimer clock;
    clock.start();
    Config config("Tovaro", "t");
    qputenv("http_proxy", "http://127.0.0.1:3128");
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    qunsetenv("http_proxy");
    config.SetSystemProxy(info, password);
    QString user;
    QVERIFY(!config.GetProxyCredentials(&user, &password));
    QCOMPARE(config.GetProxyPassword(), QString());
    config.Save();
    QVERIFY(config.keychainAvailable());
    QVERIFY(clock.elapsed() < CKeychain::timeout());
}

void KeychainTest::credentialsOfAnotherProxyAreNotAskedFor()
{
    QDir().mkpath(m_home->data() + "/" + AppId());
    {
        QSettings s(settingsPath(), QSettings::IniFormat);
        s.setValue("useProxy", 1);
        s.setValue("host", "127.0.0.1");
        s.setValue("port", "3129");
        s.setValue("ProxyUserName", "alice");
        s.setValue("ProxyCredentialsFor", "proxy.lan:8080");
    }
    QElapsedTimer clock;
    clock.start();
    Config config("Tovaro", "t");
    QString user;
    QString password;
    QVERIFY(!config.GetProxyCredentials(&user, &password));
    QVERIFY(!ReadProxyCredentials("Tovaro", "127.0.0.1", "3129", &user, &password));
    config.Save();
    QVERIFY(config.keychainAvailable());
    // A silent secret service would have cost a whole wait per question.
    QVERIFY(clock.elapsed() < CKeychain::timeout());
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "keychain_test.moc"
