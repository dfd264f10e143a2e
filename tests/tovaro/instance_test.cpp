// One tovaro per user: real tovaro processes hand their addresses to the running one, over a
// socket that only this user's processes may use.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "addurl.h"
#include "jobs/down.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "singleinstance.h"
#include "testsupport.h"

namespace {

const char* const kPage = "http://127.0.0.1:9/watch?v=handed";

}  // namespace

class InstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::PrivateHome> m_home;
    QString m_runtime;
    QList<QProcess*> m_processes;

    // A real tovaro in the private home; the settings turn the update check off, so nothing but
    // loopback is ever asked.
    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.insert("http_proxy", "http://127.0.0.1:9");
        env.insert("HTTP_PROXY", "http://127.0.0.1:9");
        env.insert("no_proxy", "");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        p->setProcessEnvironment(env);
        // Standard error is read by the tests that check what a refusing start says.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(TOVARO_PROGRAM, args);
        m_processes << p;
        return p;
    }

    QString folder() const { return m_runtime + "/" + AppId(); }
    QString socketPath() const { return folder() + "/instance"; }

private slots:
    void init()
    {
        m_home = std::make_unique<testsupport::PrivateHome>();
        m_runtime = m_home->path() + "/run";
        QVERIFY(QDir().mkpath(m_runtime));
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.toUtf8());
        const QString data = m_home->path() + "/data/" + AppId();
        QVERIFY(QDir().mkpath(data));
        QFile settings(data + "/Tovaro");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\nUpdate=0\n");
    }

    void cleanup()
    {
        for (QProcess* p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        m_processes.clear();
        m_home.reset();
    }

    void addressesAreHttpOnesOnly()
    {
        struct Row {
            const char* name;
            QStringList args;
            QStringList want;
        };
        const Row rows[] = {
            {"plain",
             {"http://a.example/1", "https://b.example/2"},
             {"http://a.example/1", "https://b.example/2"}},
            {"trimmed", {"  http://a.example/1\n"}, {"http://a.example/1"}},
            {"repeat dropped",
             {"http://a.example/1", "http://a.example/1"},
             {"http://a.example/1"}},
            {"options and files", {"--verbose", "/home/x/video.mp4", "file:///etc/passwd"}, {}},
            {"other schemes", {"ftp://a.example/x", "javascript:alert(1)"}, {}},
            {"no host", {"http://", "https:///path"}, {}},
            {"inner space or newline", {"http://a.example/1 http://b", "http://a.example/\nx"}, {}},
        };
        for (const Row& r : rows) QVERIFY2(CSingleInstance::Addresses(r.args) == r.want, r.name);
    }

    // A second start hands its address to the first and exits 0; the first keeps running.
    void secondStartHandsOverAndExits()
    {
        QProcess* first = start({});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath()), 20000);
        QFileInfo info(socketPath());
        QCOMPARE(int(info.permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)),
                 0);
        QProcess* second = start({kPage});
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        // A start without addresses only brings the first window to the front.
        QProcess* third = start({});
        QVERIFY(third->waitForFinished(15000));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // The address a real second start hands over is in the running window's add-URL dialog.
    void handedAddressOpensTheDialog()
    {
        COlvexYoutubeConverter::setSplashEnabled(false);
        auto win = std::make_unique<COlvexYoutubeConverter>();
        win->show();
        CSingleInstance instance;
        QCOMPARE(instance.claim({}), CSingleInstance::Role::Primary);
        QVERIFY2(instance.listen(), qPrintable(instance.error()));
        connect(&instance, &CSingleInstance::addressesReceived, win.get(),
                &COlvexYoutubeConverter::openAddresses);

        QString seen;
        testsupport::ModalAnswerer answer;
        answer.answer(0, [&](QWidget* dialog) {
            seen = static_cast<CAddUrlUi*>(dialog)->oneEditor()->text();
        });
        QProcess* second = start({kPage});
        QTRY_COMPARE_WITH_TIMEOUT(answer.answered(), 1, 15000);
        QCOMPARE(seen, QString(kPage));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 15000);
        QCOMPARE(second->exitCode(), 0);
        g_Config->setCheckShow(0);
        win->close();
    }

    // A later start refuses a socket that is not this user's own and hands nothing over; the
    // lock's holder here is this test, with a socket open to everyone, another user's, or a
    // plain file in its place. (The refusing process then shows its error box: it is ended here.)
    void foreignSocketIsRefused()
    {
        QFETCH(QString, how);
        CSingleInstance holder;
        QCOMPARE(holder.claim({}), CSingleInstance::Role::Primary);
        QLocalServer stranger;
        const QByteArray path = QFile::encodeName(socketPath());
        if (how == "plain file") {
            QFile file(socketPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            stranger.setSocketOptions(QLocalServer::WorldAccessOption);
            QVERIFY(stranger.listen(socketPath()));
        }
        if (how == "other user") {
            if (geteuid() != 0) QSKIP("changing a file's owner needs root");
            QCOMPARE(::chmod(path.constData(), 0600), 0);
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        } else if (how == "open to all") {
            QCOMPARE(::chmod(path.constData(), 0666), 0);
        }
        QProcess* second = start({kPage});
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second->readAllStandardError()).contains("tovaro: "),
                                 15000);
        QVERIFY2(said.contains(how == "plain file" ? "is not a socket" : "is not this user's own"),
                 said.constData());
        QCoreApplication::processEvents();
        QVERIFY(!stranger.hasPendingConnections());
    }
    void foreignSocketIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("open to all") << "open to all";
        QTest::newRow("other user") << "other user";
        QTest::newRow("plain file") << "plain file";
    }

    // The folder itself must be closed to others, or nothing is handed over or listened on.
    void openFolderIsRefused()
    {
        QVERIFY(QDir().mkpath(folder()));
        QCOMPARE(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
        CSingleInstance instance;
        QCOMPARE(instance.claim({kPage}), CSingleInstance::Role::Failed);
        QVERIFY(!instance.error().isEmpty());
    }

    // A socket left by a run that crashed is removed by the next first process; a file that is
    // not a socket is left alone.
    void staleSocketIsReplaced()
    {
        QVERIFY(QDir().mkpath(folder()));
        QCOMPARE(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
        {
            // What a crash leaves: a bound socket file that nobody listens on.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socketPath());
            std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
            QCOMPARE(::chmod(path.constData(), 0700), 0);
        }
        QVERIFY(QFileInfo::exists(socketPath()));
        CSingleInstance instance;
        QCOMPARE(instance.claim({}), CSingleInstance::Role::Primary);
        QVERIFY2(instance.listen(), qPrintable(instance.error()));
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(2000));
    }

    // A peer that sends garbage or too much is dropped without an address reaching the window.
    void malformedHandOverIsDropped()
    {
        CSingleInstance instance;
        QCOMPARE(instance.claim({}), CSingleInstance::Role::Primary);
        QVERIFY(instance.listen());
        QSignalSpy received(&instance, &CSingleInstance::addressesReceived);
        for (const QByteArray& message :
             {QByteArray("hello\n\n"), QByteArray("tovaro-open 1\n") +
                                           QByteArray(CSingleInstance::kMaxMessage, 'a') +
                                           "\n\n"}) {
            QLocalSocket client;
            client.connectToServer(socketPath());
            QVERIFY(client.waitForConnected(2000));
            client.write(message);
            client.waitForBytesWritten(2000);
            QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        }
        QCOMPARE(received.count(), 0);
    }
};

QTEST_MAIN(InstanceTest)
#include "instance_test.moc"
