#pragma once
// A temporary HOME for one test: every XDG folder under it, and no way to reach the user's own
// session bus, keychain or desktop.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

class TempHome {
public:
    TempHome()
    {
        const QString home = m_dir.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
        // The wrapper of the keychain tests gives its own runtime folder and bus; elsewhere no
        // bus is reachable at all.
        if (qEnvironmentVariableIsEmpty("TOVARO_KEYCHAIN_MODE")) {
            QDir().mkpath(home + "/run");
            QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "KDE_FULL_SESSION"}) {
            qunsetenv(name);
        }
    }

    QString path() const { return m_dir.path(); }
    QString data() const { return m_dir.path() + "/.local/share"; }

    // Every regular file under the home whose bytes contain needle.
    QStringList FilesContaining(const QByteArray& needle) const
    {
        return FilesContaining(m_dir.path(), needle);
    }

    static QStringList FilesContaining(const QString& root, const QByteArray& needle)
    {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found << f.fileName();
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
};
