#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/appinfo.h"

namespace {

const QByteArray kHeader = QByteArrayLiteral("tovaro-open 1\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A peer that connects and then says nothing is dropped after this long.
const int kPeerTimeoutMs = 5000;

// Owned by this process's user and closed to group and others.
bool PrivateTo(const struct stat& st)
{
    return st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

CSingleInstance::CSingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder)
{
}

CSingleInstance::~CSingleInstance()
{
    // The socket goes before the lock: a process that takes the lock next finds no socket of ours.
    if (m_server) m_server->close();
}

QString CSingleInstance::DefaultFolder()
{
    // Qt's runtime location is XDG_RUNTIME_DIR, checked to be the user's own, or a private
    // folder it makes under the temporary folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + AppId();
}

QStringList CSingleInstance::Addresses(const QStringList& args)
{
    QStringList out;
    for (const QString& arg : args) {
        const QString text = arg.trimmed();
        bool plain = !text.isEmpty();
        for (QChar c : text) plain = plain && !c.isSpace() && c.category() != QChar::Other_Control;
        if (!plain) continue;
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
            continue;
        if (!out.contains(text)) out << text;
    }
    return out;
}

bool CSingleInstance::preparePrivateFolder()
{
    if (m_folder.isEmpty()) {
        m_error = tr("There is no private runtime folder for this user.");
        return false;
    }
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        m_error = tr("The folder \"%1\" cannot be created: %2.")
                      .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // lstat: a link planted in place of the folder is not followed.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !PrivateTo(st)) {
        m_error =
            tr("The folder \"%1\" is not a folder of this user closed to others.").arg(m_folder);
        return false;
    }
    return true;
}

QString CSingleInstance::socketProblem(const QString& path) const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("absent");
    if (!S_ISSOCK(st.st_mode)) return tr("\"%1\" is not a socket.").arg(path);
    if (!PrivateTo(st)) return tr("The socket \"%1\" is not this user's own.").arg(path);
    return QString();
}

CSingleInstance::Role CSingleInstance::claim(const QStringList& addresses)
{
    m_error.clear();
    if (!preparePrivateFolder()) return Role::Failed;
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);

    const QDeadlineTimer deadline(kHandOverWaitMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            // The lock holder is the only process that listens: a socket here is a crashed
            // run's, and is removed when it is ours (a stranger's file stays and fails listen).
            const QString problem = socketProblem(socketPath());
            if (problem.isEmpty()) QFile::remove(socketPath());
            return Role::Primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_error = tr("The lock \"%1\" cannot be taken.").arg(lockPath());
            return Role::Failed;
        }
        const QString problem = socketProblem(socketPath());
        if (!problem.isEmpty() && problem != QLatin1String("absent")) {
            m_error = problem;
            return Role::Failed;
        }
        bool tryAgain = true;
        if (problem.isEmpty() && handOver(addresses, &tryAgain)) return Role::HandedOver;
        if (!tryAgain) return Role::Failed;
        if (deadline.hasExpired()) {
            m_error = tr("The running Tovaro does not answer.");
            return Role::Failed;
        }
        // The running process holds the lock but shows its splash before it listens.
        QThread::msleep(100);
    }
}

bool CSingleInstance::handOver(const QStringList& addresses, bool* tryAgain)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(1000)) return false;
    QByteArray message = kHeader;
    for (const QString& a : addresses) message += a.toUtf8() + '\n';
    message += '\n';
    if (message.size() > kMaxMessage) {
        *tryAgain = false;
        m_error = tr("Too many addresses to hand over.");
        return false;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kPeerTimeoutMs)) return false;
    QByteArray answer;
    const QDeadlineTimer deadline(kHandOverWaitMs);
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        answer += socket.readAll();
    }
    if (answer == kAnswer) return true;
    *tryAgain = false;
    m_error = tr("The running Tovaro did not take the addresses.");
    return false;
}

bool CSingleInstance::listen()
{
    m_error.clear();
    if (!m_lock || !m_lock->isLocked()) {
        m_error = tr("This process is not the running Tovaro.");
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::accept);
    if (!m_server->listen(socketPath())) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void CSingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The folder is closed to others already; the peer's user id is checked all the same,
        // so no other user's process can hand over addresses.
        struct ucred peer {};
        socklen_t size = sizeof(peer);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
                0 ||
            peer.uid != geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        timeout->start(kPeerTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void CSingleInstance::readFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("tovaro-buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxMessage || !kHeader.startsWith(buffer.left(kHeader.size()))) {
        socket->abort();
        return;
    }
    if (!buffer.startsWith(kHeader) || !buffer.endsWith("\n\n")) {
        socket->setProperty("tovaro-buffer", buffer);
        return;
    }
    socket->setProperty("tovaro-buffer", QByteArray());
    const QByteArray body = buffer.mid(kHeader.size());
    QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    emit addressesReceived(Addresses(lines));
}
