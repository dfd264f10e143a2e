// The updater's command line, its request and how each answer of the update service ends,
// against the loopback fixture server.

#include <string>
#include <vector>

#include <QByteArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include "fixtureserver.h"
#include "update/update.h"
#include "update/updateanswer.h"
#include "update/updater.h"
#include "updatetestsupport.h"

namespace {

using updatetest::Argv;
using updatetest::FixtureDir;
using updatetest::kServicePath;

}  // namespace

// Needs no widgets. It covers the version comparison, CUpdate's option parser, the proxy mapping,
// the request address and each way one check can end, and each test that needs a fixture server
// starts its own.
class UpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void versionComparison_data();
    void versionComparison();
    void optionParser_data();
    void optionParser();
    void proxyTypeNumbers();
    void requestCarriesThreeEncodedItems();
    void answers_data();
    void answers();
    void refusedConnectionAsksToCheckTheProxy();
    void oversizedAnswerIsAbandoned();
    void silentServerEndsAsANetworkErrorAtTheTimeLimit();
    void proxyOptionSendsTheCheckThroughTheProxy();
    void proxyPasswordIsAskedForOnlyWhenTheProxyWantsOne();
};

// Rows trace the comparison. 10 beats 1 as a number, and a difference in the second part decides
// before length does. With shared parts equal, a longer service version is newer and a shorter one
// is not. A non-number part such as a counts as 0, so 2.a is older than 2.1. Texts that differ yet
// match part by part, 2.01 against 2.1, are still reported newer. An empty service version is
// never newer.
void UpdaterTest::versionComparison_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("newer");
    QTest::newRow("equal texts") << "2.1"
                                 << "2.1" << false;
    QTest::newRow("10 > 1") << "2.1"
                            << "2.10" << true;
    QTest::newRow("second part decides") << "2.1.3"
                                         << "2.2" << true;
    QTest::newRow("more parts, shared equal") << "2.1"
                                              << "2.1.0" << true;
    QTest::newRow("fewer parts, shared equal") << "2.1.0"
                                               << "2.1" << false;
    QTest::newRow("2.01 same parts as 2.1") << "2.1"
                                            << "2.01" << true;
    QTest::newRow("older") << "2.2"
                           << "2.1.9" << false;
    QTest::newRow("non-number part is 0") << "2.a"
                                          << "2.1" << true;
    QTest::newRow("empty part kept") << "2..1"
                                     << "2.0.1" << true;
    QTest::newRow("empty service version") << "2.1"
                                           << "" << false;
}

void UpdaterTest::versionComparison()
{
    QFETCH(QString, current);
    QFETCH(QString, service);
    QFETCH(bool, newer);
    // The service version comes first, so each row asks whether the service offers something newer
    // than the installed version.
    QCOMPARE(IsNewerVersion(service, current), newer);
}

// Each row runs InitUpdate alone. It succeeds only with -url, -product and a non-empty -ver, and
// an option's value is the next argument. A repeated -ver keeps the first non-empty value. Unknown
// arguments are skipped one at a time, so -what does not swallow -product.
void UpdaterTest::optionParser_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("proxyHost");
    QTest::addColumn<bool>("show");

    const QStringList base = {"-url", "u", "-product", "p"};
    QTest::newRow("complete") << base + QStringList{"-ver", "1.0"} << true << "1.0"
                              << "" << false;
    QTest::newRow("repeated -ver keeps the first")
        << base + QStringList{"-ver", "1.0", "-ver", "2.0"} << true << "1.0"
        << "" << false;
    QTest::newRow("empty first -ver lets the second in")
        << base + QStringList{"-ver", "", "-ver", "2.0"} << true << "2.0"
        << "" << false;
    QTest::newRow("missing -ver") << base << false << ""
                                  << "" << false;
    // The row expects -ver to be recorded even though the call fails, so values are stored before
    // the required options are checked.
    QTest::newRow("missing -url") << QStringList{"-product", "p", "-ver", "1"} << false << "1"
                                  << "" << false;
    QTest::newRow("unknown arguments skipped")
        << QStringList{"x", "-url", "u", "-what", "-product", "p", "-ver", "1"} << true << "1"
        << "" << false;
    // Five values always: "-ver" inside them is a value, not an option.
    QTest::newRow("-setProxy takes five values")
        << base + QStringList{"-setProxy", "h", "8080", "0", "-ver", "9", "-ver", "1"} << true
        << "1"
        << "h" << false;
    // The second -setProxy is passed over whole with its five values, the -ver 9 among them. The
    // first host stays, and only the final -ver is read.
    QTest::newRow("second -setProxy skipped with its five")
        << base + QStringList{"-setProxy", "h", "1", "0",    "",  "",     "-setProxy",
                              "k",         "2", "0", "-ver", "9", "-ver", "3"}
        << true << "3"
        << "h" << false;
    // Fewer than five values at the end still record the host and leave the parse successful.
    QTest::newRow("-setProxy at the end")
        << base + QStringList{"-ver", "1", "-setProxy", "h"} << true << "1"
        << "h" << false;
    QTest::newRow("-showerr 1") << base + QStringList{"-ver", "1", "-showerr", "1"} << true << "1"
                                << "" << true;
    QTest::newRow("-showerr true")
        << base + QStringList{"-showerr", "true", "-ver", "1"} << true << "1"
        << "" << true;
    // Only 1 and true switch the window on; yes does not. A later 1 overrides an earlier 0.
    QTest::newRow("-showerr yes") << base + QStringList{"-showerr", "yes", "-ver", "1"} << true
                                  << "1"
                                  << "" << false;
    QTest::newRow("-showerr 0 then 1")
        << base + QStringList{"-showerr", "0", "-showerr", "1", "-ver", "1"} << true << "1"
        << "" << true;
    // A trailing option with no value fails the parse.
    QTest::newRow("option without value at the end") << base + QStringList{"-ver"} << false << ""
                                                     << "" << false;
}

// updater() exists only after a successful parse. SzI gives an empty string for an index past the
// end or below zero.
void UpdaterTest::optionParser()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, version);
    QFETCH(QString, proxyHost);
    QFETCH(bool, show);
    Argv argv(args);
    CUpdate update;
    QCOMPARE(update.InitUpdate(argv.argc(), argv.argv()), ok);
    QCOMPARE(update.updater() != nullptr, ok);
    QCOMPARE(update.SzI(INDEX_VERSION), version);
    QCOMPARE(update.SzI(INDEX_PROXYHOST), proxyHost);
    QCOMPARE(update.IsShowFace(), show);
    QCOMPARE(update.SzI(static_cast<enIndexInfo>(INDEX_COUNT)), QString());
    QCOMPARE(update.SzI(static_cast<enIndexInfo>(-1)), QString());
}

// Type numbers 1 to 3 pick SOCKS5, HTTP caching and FTP caching; 0 and any other number give a
// plain HTTP proxy. The -setProxy values are read as host, port, type number and user in that
// order. Without -setProxy the updater uses no proxy.
void UpdaterTest::proxyTypeNumbers()
{
    QCOMPARE(CUpdater::ProxyTypeFromNumber(1), QNetworkProxy::Socks5Proxy);
    QCOMPARE(CUpdater::ProxyTypeFromNumber(2), QNetworkProxy::HttpCachingProxy);
    QCOMPARE(CUpdater::ProxyTypeFromNumber(3), QNetworkProxy::FtpCachingProxy);
    QCOMPARE(CUpdater::ProxyTypeFromNumber(0), QNetworkProxy::HttpProxy);
    QCOMPARE(CUpdater::ProxyTypeFromNumber(7), QNetworkProxy::HttpProxy);

    Argv argv({"-url", "u", "-product", "p", "-ver", "1", "-setProxy", "proxy.lan", "3128", "1",
               "me", ""});
    CUpdate update;
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    const QNetworkProxy proxy = update.proxy();
    QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy.hostName(), QString("proxy.lan"));
    QCOMPARE(proxy.port(), quint16(3128));
    QCOMPARE(proxy.user(), QString("me"));

    CUpdate none;
    Argv plain({"-url", "u", "-product", "p", "-ver", "1"});
    QVERIFY(none.InitUpdate(plain.argc(), plain.argv()));
    QCOMPARE(none.proxy().type(), QNetworkProxy::NoProxy);
}

// The query holds exactly action, product and versioncur in that order, each value
// percent-encoded. A product containing +, & and = therefore stays one item, and decoding the
// second item gives a+b&c=d back.
void UpdaterTest::requestCarriesThreeEncodedItems()
{
    const QUrl url = CUpdater::RequestUrl(QUrl("https://h/update-product-info/update.php"),
                                          "a+b&c=d", "2.1 beta");
    QCOMPARE(url.toString(QUrl::FullyEncoded),
             QString("https://h/update-product-info/update.php"
                     "?action=getinfo&product=a%2Bb%26c%3Dd&versioncur=2.1%20beta"));
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[1].second, QString("a+b&c=d"));
}

// state is the number carried by CUpdater::updateInfo, and type is the second argument of
// sglUpdateInfo, which is 1 only for an offer. The offer's message is the description exactly as
// sent, with its tags and line break.
void UpdaterTest::answers_data()
{
    QTest::addColumn<QString>("file");  // "" for no route (the server answers 404)
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");

    const QString newer =
        QString::fromUtf8("Faster downloads & fewer stalls.\n<b>Ünïcode</b> notes.");
    QTest::newRow("newest") << "newer.xml"
                            << "2.10" << 2 << 0 << "You are using the newest version.";
    QTest::newRow("newer") << "newer.xml"
                           << "2.1" << 1 << 1 << newer;
    // The 404 for an unrouted path and an empty product code both end as -5.
    QTest::newRow("content not found") << ""
                                       << "2.1" << -5 << 0 << "Failed to find product record.";
    QTest::newRow("malformed XML") << "malformed.xml"
                                   << "2.1" << -4 << 0 << "Unknown error.";
    QTest::newRow("empty product code") << "empty-code.xml"
                                        << "2.1" << -5 << 0 << "Failed to find product record.";
    // The text is the same as for malformed XML. Only the state, -6 against -4, sets an http
    // download address apart.
    QTest::newRow("http download address") << "http-download.xml"
                                           << "2.1" << -6 << 0 << "Unknown error.";
    // Only a newer version opens the address, so an http one does not spoil "newest".
    QTest::newRow("http download address, newest")
        << "http-download.xml"
        << "2.10" << 2 << 0 << "You are using the newest version.";
}

// Runs one check end to end through CUpdate. The server log must show a single request to the
// constructor's address, not the -url value, carrying the three items and not going through a
// proxy. Only state 1 fills in the new version, download address and display name.
void UpdaterTest::answers()
{
    QFETCH(QString, file);
    QFETCH(QString, installed);
    QFETCH(int, state);
    QFETCH(int, type);
    QFETCH(QString, message);

    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    if (!file.isEmpty()) {
        fixtures::Route route;
        route.key = kServicePath;
        route.bodyFile = FixtureDir() + file.toStdString();
        route.headers = {{"Content-Type", "text/xml"}};
        QVERIFY(server.SetRoute(route));
    }

    CUpdate update(nullptr, QUrl(QString::fromStdString(server.Url(kServicePath))));
    Argv argv({"-url", "https://ignored.invalid/", "-product", "tovaro", "-ver", installed});
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    // Both spies exist before TestUrl. Once sglUpdateInfo has arrived, updateInfo must already
    // have fired exactly once.
    QSignalSpy states(update.updater(), &CUpdater::updateInfo);
    QSignalSpy messages(&update, &CUpdate::sglUpdateInfo);
    update.TestUrl();
    QVERIFY(messages.wait(10000));
    QCOMPARE(states.size(), 1);
    QCOMPARE(states[0][0].toInt(), state);
    QCOMPARE(messages[0][0].toString(), message);
    QCOMPARE(messages[0][1].toInt(), type);

    const std::vector<fixtures::LogEntry> log = server.Log();
    QCOMPARE(log.size(), size_t(1));
    // The installed version is appended unencoded, which matches here because digits and dots need
    // no encoding.
    QCOMPARE(QString::fromStdString(log[0].url),
             QString::fromStdString(server.Url(kServicePath)) +
                 "?action=getinfo&product=tovaro&versioncur=" + installed);
    QVERIFY(!log[0].proxied);

    if (state == 1) {
        QCOMPARE(update.SzI(INDEX_NEWVERSION), QString("2.10"));
        QCOMPARE(update.SzI(INDEX_DOWNURL),
                 QString("https://downloads.olvex.org/tovaro.tar.gz?product=tovaro"));
        // The name keeps its markup at this stage; the dialog escapes it when showing it.
        QCOMPARE(update.SzI(INDEX_DISPLAYNAME), QString("Tovaro <i>Plus</i>"));
    } else {
        QCOMPARE(update.SzI(INDEX_DOWNURL), QString());
    }
}

// The port comes from a started server that is stopped before the check, so the connection is
// refused. That ends as state -1 with the proxy advice, even though no proxy is set.
void UpdaterTest::refusedConnectionAsksToCheckTheProxy()
{
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    const QUrl closed(QString::fromStdString(server.Url(kServicePath)));
    server.Stop();

    CUpdate update(nullptr, closed);
    Argv argv({"-url", "u", "-product", "tovaro", "-ver", "1"});
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    QSignalSpy states(update.updater(), &CUpdater::updateInfo);
    QSignalSpy messages(&update, &CUpdate::sglUpdateInfo);
    update.TestUrl();
    QVERIFY(messages.wait(10000));
    QCOMPARE(states[0][0].toInt(), -1);
    QCOMPARE(messages[0][0].toString(),
             QString("Failed to connect server,please check the validity of the proxy."));
}

// A server that takes the connection and never answers: the check ends at its time limit as a
// network error (a hidden updater then exits), instead of spinning for ever.
void UpdaterTest::silentServerEndsAsANetworkErrorAtTheTimeLimit()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl url(QString("http://127.0.0.1:%1%2").arg(silent.serverPort()).arg(kServicePath));
    CUpdate update(nullptr, url);
    Argv argv({"-url", "u", "-product", "tovaro", "-ver", "1"});
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    // The default limit is 30 s. 400 ms keeps the test short while the ten-second wait leaves
    // ample margin.
    QCOMPARE(CUpdater::kDefaultTimeoutMs, 30000);
    update.updater()->setTimeout(400);
    QSignalSpy states(update.updater(), &CUpdater::updateInfo);
    QSignalSpy messages(&update, &CUpdate::sglUpdateInfo);
    update.TestUrl();
    QVERIFY(messages.wait(10000));
    QVERIFY(silent.hasPendingConnections());  // the request did reach the server
    QCOMPARE(states.size(), 1);
    // A timeout gives the same text, with type 0, as a refused connection.
    QCOMPARE(states[0][0].toInt(), int(CUpdater::STATE_NETERROR));
    QCOMPARE(messages[0][0].toString(),
             QString("Failed to connect server,please check the validity of the proxy."));
    QCOMPARE(messages[0][1].toInt(), 0);
}

// The route's body is four times kMaxAnswerBytes. The check is given up with state -4, the state
// malformed XML also gives, and a message about the size. CUpdater is driven directly, with no
// option parsing.
void UpdaterTest::oversizedAnswerIsAbandoned()
{
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    fixtures::Route route;
    route.key = kServicePath;
    route.seed = 1;
    route.size = CUpdater::kMaxAnswerBytes * 4;
    QVERIFY(server.SetRoute(route));

    CUpdater updater("tovaro", "1", QUrl(QString::fromStdString(server.Url(kServicePath))));
    QSignalSpy states(&updater, &CUpdater::updateInfo);
    updater.getUpdateInfo();
    QVERIFY(states.wait(10000));
    QCOMPARE(states[0][0].toInt(), -4);
    QVERIFY(states[0][1].toString().contains("larger"));
}

// The service host is under .invalid and cannot resolve, and the route key is the full absolute
// address. An answer can therefore only come through the fixture server acting as the proxy. Here
// -setProxy comes before -url, and with an empty type value the request still goes through the
// fixture server as an HTTP proxy.
void UpdaterTest::proxyOptionSendsTheCheckThroughTheProxy()
{
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    fixtures::Route route;
    route.key = std::string("http://update.invalid") + kServicePath;
    route.bodyFile = FixtureDir() + "newer.xml";
    QVERIFY(server.SetRoute(route));

    CUpdate update(nullptr, QUrl(QString("http://update.invalid") + kServicePath));
    Argv argv({"-setProxy", "127.0.0.1", QString::number(server.Port()), "", "", "", "-url", "u",
               "-product", "tovaro", "-ver", "2.10"});
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    QSignalSpy messages(&update, &CUpdate::sglUpdateInfo);
    update.TestUrl();
    QVERIFY(messages.wait(10000));
    QCOMPARE(messages[0][0].toString(), QString("You are using the newest version."));
    const std::vector<fixtures::LogEntry> log = server.Log();
    QCOMPARE(log.size(), size_t(1));
    QVERIFY(log[0].proxied);
}

// Every request gets a 407 with a Basic challenge. The credential source must be called once, and
// its user and password must reach the server as a Basic Proxy-Authorization header. The second
// refusal must end the check instead of asking again.
void UpdaterTest::proxyPasswordIsAskedForOnlyWhenTheProxyWantsOne()
{
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    fixtures::Route route;
    route.key = std::string("http://update.invalid") + kServicePath;
    route.status = 407;
    route.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    route.Body("");
    QVERIFY(server.SetRoute(route));

    CUpdate update(nullptr, QUrl(QString("http://update.invalid") + kServicePath));
    Argv argv({"-setProxy", "127.0.0.1", QString::number(server.Port()), "", "", "", "-url", "u",
               "-product", "tovaro", "-ver", "1"});
    QVERIFY(update.InitUpdate(argv.argc(), argv.argv()));
    int asked = 0;
    // Returning true tells the updater that credentials were supplied through the two references.
    update.updater()->setProxyCredentialSource([&](QString& user, QString& password) {
        ++asked;
        user = "user";
        password = "pw";
        return true;
    });
    QSignalSpy messages(&update, &CUpdate::sglUpdateInfo);
    update.TestUrl();
    QVERIFY(messages.wait(10000));
    QCOMPARE(asked, 1);
    bool sent = false;
    // Every logged request is searched for the header, not one fixed entry.
    for (const fixtures::LogEntry& e : server.Log())
        sent = sent ||
               e.proxyAuthorization == "Basic " + QByteArray("user:pw").toBase64().toStdString();
    QVERIFY(sent);
    // The proxy refused them again: a plain failure, not an offer.
    QCOMPARE(messages[0][1].toInt(), 0);
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is enough for these network checks.
QTEST_GUILESS_MAIN(UpdaterTest)
#include "updater_test.moc"
