#pragma once
// CSingleInstance: one tovaro per user. The first process holds a lock file in a private
// per-user folder for its whole run and listens on a local socket beside it; a later start
// hands its addresses over that socket and exits, so two processes never write the same
// history, settings or work files.
//
// The folder (default: the user's runtime folder, XDG_RUNTIME_DIR, + "/" + application id) must
// be a real folder owned by this user with no access for group or others; a socket is used only
// when it is a socket owned by this user with no access for group or others, and the listener
// drops every peer whose user id differs. A socket left by a run that crashed is removed by the
// process that holds the lock, the only one that may listen.
//
// Wire format (one connection per hand-over, UTF-8): "tovaro-open 1\n", then one address per
// line, then an empty line; the listener answers "ok\n". At most kMaxMessage bytes.
//
// GUI thread only.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,     // this process is the one: call listen() once it can take addresses
        HandedOver,  // the running process took the addresses: exit with status 0
        Failed,      // neither: error() says why; the caller must not run a second writer
    };
    static constexpr int kMaxMessage = 64 * 1024;
    // How long claim() waits for a running process that holds the lock but does not listen
    // yet (it shows its splash first), or for its answer.
    static constexpr int kHandOverWaitMs = 10000;

    explicit CSingleInstance(const QString& folder = DefaultFolder(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The runtime folder for this user and application id; empty when there is none.
    static QString DefaultFolder();
    // The http(s) addresses among args (a program's arguments after its name): each trimmed,
    // valid, without spaces or control characters; the order kept, repeats dropped.
    static QStringList Addresses(const QStringList& args);

    // Takes the lock, or hands addresses to the process that has it (bounded in time).
    Role claim(const QStringList& addresses);
    // Primary only: listens for hand-overs; false (and error()) when the socket cannot be made.
    bool listen();
    QString error() const { return m_error; }
    QString socketPath() const { return m_folder + QStringLiteral("/instance"); }
    QString lockPath() const { return m_folder + QStringLiteral("/instance.lock"); }

signals:
    // Addresses handed over by a later start (possibly none: it was started without any).
    void addressesReceived(const QStringList& addresses);

private:
    bool preparePrivateFolder();
    // "" when path may be connected to: a socket of this user with no access for others.
    QString socketProblem(const QString& path) const;
    bool handOver(const QStringList& addresses, bool* tryAgain);
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_folder;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
