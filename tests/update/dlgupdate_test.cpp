// The updater's window against the loopback fixture server: what it shows for each outcome,
// when it appears at all, and what "Download" opens. Set TOVARO_GRAB_DIR to keep its pictures.

#include <memory>
#include <string>
#include <vector>

#include <QDesktopServices>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "fixtureserver.h"
#include "update/dlgupdate.h"
#include "update/update.h"
#include "updatetestsupport.h"

namespace {

using updatetest::Argv;
using updatetest::FixtureDir;
using updatetest::kServicePath;

// Writes the widget's current rendering into the folder named by the environment. With the
// variable unset or empty nothing is written, so no check depends on it.
void Grab(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TOVARO_GRAB_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name));
}

}  // namespace

// init and cleanup give each test function, and each data row, a fresh server, updater and dialog.
// open is a public slot because QDesktopServices::setUrlHandler calls it by name, so any URL the
// dialog hands to the desktop lands in m_opened and no browser starts.
class DlgUpdateTest : public QObject {
    Q_OBJECT
public slots:
    // Records what the desktop would have opened.
    void open(const QUrl& url) { m_opened.append(url); }

private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void downloadOpensTheOfferedAddress();
    void positionOptions_data();
    void positionOptions();

private:
    // Starts the server with file as the answer ("" for none) and a checked window.
    void start(const QString& file, const QStringList& extra);

    std::unique_ptr<fixtures::FixtureServer> m_server;
    // The dialog is built with a raw pointer to this updater, so m_dialog must go first. cleanup
    // resets the dialog, then the updater, then the server.
    std::unique_ptr<CUpdate> m_update;
    std::unique_ptr<CDlgUpdate> m_dialog;
    QList<QUrl> m_opened;
};

// The handlers are in place before anything can open a URL. If Start fails, QVERIFY returns at
// once and ConfineEnvironment is not reached.
void DlgUpdateTest::init()
{
    QDesktopServices::setUrlHandler("https", this, "open");
    QDesktopServices::setUrlHandler("http", this, "open");
    m_opened.clear();
    m_server = std::make_unique<fixtures::FixtureServer>();
    QVERIFY(m_server->Start());
    m_server->ConfineEnvironment();
}

void DlgUpdateTest::cleanup()
{
    m_dialog.reset();
    m_update.reset();
    m_server.reset();
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

void DlgUpdateTest::start(const QString& file, const QStringList& extra)
{
    // An empty name sets no route, so the service path is answered with 404, which ends as the
    // missing-record outcome.
    if (!file.isEmpty()) {
        fixtures::Route route;
        route.key = kServicePath;
        route.bodyFile = FixtureDir() + file.toStdString();
        QVERIFY(m_server->SetRoute(route));
    }
    m_update = std::make_unique<CUpdate>(nullptr,
                                         QUrl(QString::fromStdString(m_server->Url(kServicePath))));
    // -url and -product are always passed because the parser fails without -url. The request
    // itself goes to the address given to the constructor.
    Argv argv(QStringList{"-url", "https://ignored.invalid/", "-product", "tovaro"} + extra);
    QVERIFY(m_update->InitUpdate(argv.argc(), argv.argv()));
    m_dialog = std::make_unique<CDlgUpdate>(m_update.get(), ":/new/image/image/msg_ctop.png",
                                            nullptr, Qt::Dialog | Qt::WindowTitleHint);
    // Only a -showerr value the parser takes as true, 1 or true, shows the window before the
    // answer. Otherwise it stays hidden until a result makes it appear.
    if (m_update->IsShowFace()) m_dialog->show();
}

// Without -showerr, only a newer version makes the window appear; with it, the window stays up for
// every outcome. A status is matched by its start only.
void DlgUpdateTest::outcomes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("showerr");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("visible");  // after the result

    const QString newest = "You are using the newest version.";
    const QString notFound = "Failed to find product record.";
    QTest::newRow("newest, -showerr") << "newer.xml"
                                      << "2.10" << true << newest << true;
    QTest::newRow("newest") << "newer.xml"
                            << "2.10" << false << newest << false;
    QTest::newRow("not found, -showerr") << ""
                                         << "2.1" << true << notFound << true;
    QTest::newRow("not found") << ""
                               << "2.1" << false << notFound << false;
    QTest::newRow("empty product code") << "empty-code.xml"
                                        << "2.1" << false << notFound << false;
    QTest::newRow("malformed, -showerr") << "malformed.xml"
                                         << "2.1" << true << "Unknown error." << true;
    QTest::newRow("http download address, -showerr") << "http-download.xml"
                                                     << "2.1" << true << "Unknown error." << true;
    // 2.10 is newer than 2.1 because parts compare as numbers. This is the only row that expects
    // Download enabled.
    QTest::newRow("newer") << "newer.xml"
                           << "2.1" << false << "A new version of" << true;
}

void DlgUpdateTest::outcomes()
{
    QFETCH(QString, file);
    QFETCH(QString, installed);
    QFETCH(bool, showerr);
    QFETCH(QString, status);
    QFETCH(bool, visible);

    start(file, showerr ? QStringList{"-ver", installed, "-showerr", "1"}
                        : QStringList{"-ver", installed});
    QCOMPARE(m_dialog->isVisible(), showerr);
    QVERIFY(m_dialog->isBusy());
    QCOMPARE(m_dialog->statusText(), QString("Check for updates..."));
    if (showerr && file == "newer.xml") Grab(m_dialog.get(), "update-busy.png");

    // The spy must exist before TestUrl so the signal is caught. wait runs the event loop for up
    // to ten seconds, which lets the reply arrive and the dialog update.
    QSignalSpy messages(m_update.get(), &CUpdate::sglUpdateInfo);
    m_update->TestUrl();
    QVERIFY(messages.wait(10000));
    QVERIFY(!m_dialog->isBusy());
    // The new-version text goes on with the name and versions, hence startsWith. The actual text
    // is printed on failure.
    QVERIFY2(m_dialog->statusText().startsWith(status), qPrintable(m_dialog->statusText()));
    QCOMPARE(m_dialog->isVisible(), visible);
    QCOMPARE(m_dialog->isDownloadEnabled(), status.startsWith("A new"));
    if (showerr && file.isEmpty()) Grab(m_dialog.get(), "update-result.png");
}

// Follows a newer answer from a hidden window to the Download click. The answer alone brings the
// window up, and OnDown hands exactly one URL to the desktop and then hides the window.
void DlgUpdateTest::downloadOpensTheOfferedAddress()
{
    start("newer.xml", {"-ver", "2.1"});
    QVERIFY(!m_dialog->isVisible());
    QSignalSpy messages(m_update.get(), &CUpdate::sglUpdateInfo);
    m_update->TestUrl();
    QVERIFY(messages.wait(10000));
    QVERIFY(m_dialog->isVisible());

    // The name is shown as text, not as markup; the versions are the installed and the new.
    const QString status = m_dialog->statusText();
    QVERIFY2(status.contains("Tovaro &lt;i&gt;Plus&lt;/i&gt;"), qPrintable(status));
    // The current version comes from -ver and the latest from the answer. Each line ends in <br>
    // because the status is rich text.
    QVERIFY(status.contains("Current version: 2.1<br>"));
    QVERIFY(status.contains("Latest version: 2.10<br>"));
    // The description's markup is reduced to its text.
    QCOMPARE(m_dialog->descriptionText(),
             QString::fromUtf8("Faster downloads & fewer stalls. Ünïcode notes."));
    Grab(m_dialog.get(), "update-newer.png");

    QVERIFY(m_dialog->isDownloadEnabled());
    m_dialog->OnDown();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0], QUrl("https://downloads.olvex.org/tovaro.tar.gz?product=tovaro"));
    QVERIFY(!m_dialog->isVisible());
}

// The window moves only when -posX and -posY are both given and both parse as whole numbers. 12a
// or a missing -posY keeps the default place.
void DlgUpdateTest::positionOptions_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("moved");
    QTest::newRow("both numbers") << "123"
                                  << "77" << true;
    QTest::newRow("x not a number") << "12a"
                                    << "77" << false;
    QTest::newRow("y missing") << "123"
                               << "" << false;
}

void DlgUpdateTest::positionOptions()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, moved);
    QStringList args{"-ver", "1", "-posX", x};
    if (!y.isEmpty()) args << "-posY" << y;
    start("newer.xml", args);
    // The window is compared with the requested point, so the outcome does not depend on where an
    // unmoved window lands. The size is fixed either way.
    QCOMPARE(m_dialog->pos() == QPoint(123, 77), moved);
    QCOMPARE(m_dialog->size(), QSize(484, 350));
}

QTEST_MAIN(DlgUpdateTest)
#include "dlgupdate_test.moc"
