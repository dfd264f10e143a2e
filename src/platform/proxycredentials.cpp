/*
 * Reads the proxy user name and password saved for a key word, and gives them out only when they
 * were saved for the same proxy host and port that is asked about. Host and port texts are joined
 * into one "host:port" address, and the saved address is compared with it without regard to case.
 * The user name comes from an INI file named after the key word. The password comes from that file
 * when it still holds one, or else from the keychain account built from the key word.
 */
#include "platform/proxycredentials.h"

#include <QSettings>

#include "platform/appinfo.h"
#include "platform/keychain.h"

namespace {

// The port of a decimal text, or -1 when it is none.
int PortNumber(const QString& text)
{
    bool ok = false;
    // Spaces around the number are dropped first, so " 8080 " gives 8080, while "70000" or "80a"
    // gives -1.
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 0 && port <= 65535 ? port : -1;
}

}  // namespace

QString ProxyAddress(const QString& host, const QString& port)
{
    const QString name = host.trimmed();
    if (name.isEmpty()) return QString();
    // The port text is not checked here: host " Cache " with port "3128" gives "Cache:3128", and
    // port "x" gives "Cache:-1".
    return name + QLatin1Char(':') + QString::number(PortNumber(port));
}

bool SameProxy(const QString& address, const QString& host, const QString& port)
{
    if (address.isEmpty()) return false;
    const QString other = ProxyAddress(host, port);
    // An empty host gives no address and so matches nothing; "CACHE:3128" matches host "cache"
    // with port "3128".
    return !other.isEmpty() && address.compare(other, Qt::CaseInsensitive) == 0;
}

QString ProxyPasswordAccount(const QString& keyWord)
{
    return keyWord + "/proxy-password";
}

bool ReadProxyCredentials(const QString& keyWord, const QString& host, const QString& port,
                          QString* user, QString* password)
{
    // Both outputs are emptied first, so after a false return the caller holds no user and no
    // password.
    user->clear();
    password->clear();
    const QSettings settings(AppDataFolder() + "/" + keyWord, QSettings::IniFormat);
    const QString name = settings.value("ProxyUserName").toString();
    if (name.isEmpty() || !SameProxy(settings.value("ProxyCredentialsFor").toString(), host, port))
        return false;
    // An older file's password that no keychain has taken yet is still the password.
    QString secret = settings.value("password").toString();
    if (secret.isEmpty()) {
        CKeychain keychain(AppId());
        keychain.read(ProxyPasswordAccount(keyWord), &secret);
    }
    *user = name;
    *password = secret;
    // True needs only a user name saved for this proxy; the password is still empty when neither
    // the file nor the keychain holds one.
    return true;
}
