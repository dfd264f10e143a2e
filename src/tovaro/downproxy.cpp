/*
 * Builds the task manager's fixed-size proxy record from the configuration, refusing any text
 * rather than cutting it. MakeDownProxyParam zeroes the record first, returns at once when the
 * proxy is off, then checks the host, the user name and the password in that order. Only when all
 * three pass does it copy them with CopyField and parse the port. The password copies are
 * overwritten once used. ProxyRefusalText turns a refusal message into the text the user reads.
 */
#include "downproxy.h"

#include <QByteArray>
#include <QUrl>

namespace {

// The text in Latin-1 when every character has a Latin-1 form.
bool ToLatin1(const QString& text, QByteArray& out)
{
    // QString::toLatin1 would put a substitute in place of any character it cannot map, so every
    // UTF-16 unit is checked first: "é" (0xE9) passes, while anything above 0xFF refuses the whole
    // text.
    for (const QChar c : text)
        if (c.unicode() > 0xff) return false;
    out = text.toLatin1();
    return true;
}

// Copies text and its terminating NUL; the caller has checked that it fits.
template <size_t N>
void CopyField(char (&field)[N], const QByteArray& text)
{
    // Writing the NUL at index size needs size < N; the ">= sizeof" checks before every call
    // guarantee it.
    std::memcpy(field, text.constData(), static_cast<size_t>(text.size()));
    field[text.size()] = '\0';
}

}  // namespace

QString ProxyRefusalText(const QString& error)
{
    return error + "\n" + QObject::tr("Downloads go without a proxy.");
}

QString MakeDownProxyParam(const Config& config, tagProxyParam& param)
{
    // Zeroing first means each early return below leaves the all-zero "no proxy" record.
    std::memset(&param, 0, sizeof(param));
    if (config.GetUseProxy() != 1) return QString();

    const QString host = config.GetProxyHost().trimmed();
    QByteArray hostBytes;
    if (host.startsWith('[')) {
        // An IPv6 literal stays as it is.
        hostBytes = host.toLatin1();
    } else {
        // toAce gives an empty result for a name it cannot convert, and also for an empty host, so
        // only a non-empty host that failed is refused here.
        hostBytes = QUrl::toAce(host);
        if (hostBytes.isEmpty() && !host.isEmpty())
            return QObject::tr("The proxy host \"%1\" is not a valid host name.").arg(host);
    }
    // One byte stays for the NUL, so the longest host taken is sizeof(szHost) - 1 bytes; a host of
    // exactly sizeof(szHost) bytes is refused.
    if (hostBytes.size() >= static_cast<qsizetype>(sizeof(param.szHost)))
        return QObject::tr("The proxy host is longer than %1 characters.")
            .arg(sizeof(param.szHost) - 1);

    // Only the credentials entered for this very proxy go with it.
    QString userName;
    QString secret;
    config.GetProxyCredentials(&userName, &secret);
    QByteArray user;
    if (!ToLatin1(userName, user))
        return QObject::tr("The proxy user name has characters outside Latin-1.");
    if (user.size() >= static_cast<qsizetype>(sizeof(param.szUser)))
        return QObject::tr("The proxy user name is longer than %1 characters.")
            .arg(sizeof(param.szUser) - 1);

    QByteArray password;
    // The result is kept before the QString copy is wiped, so the secret is overwritten whether or
    // not it converts.
    const bool latin1 = ToLatin1(secret, password);
    secret.fill(QChar(0));
    if (!latin1) return QObject::tr("The proxy password has characters outside Latin-1.");
    if (password.size() >= static_cast<qsizetype>(sizeof(param.szPassword))) {
        // The password bytes are wiped before this early return as well as after the copy below.
        password.fill('\0');
        return QObject::tr("The proxy password is longer than %1 characters.")
            .arg(sizeof(param.szPassword) - 1);
    }

    // Copying only after every check passed keeps a refusal from leaving a partly filled record.
    param.nProxyType = 0;
    CopyField(param.szHost, hostBytes);
    CopyField(param.szUser, user);
    CopyField(param.szPassword, password);
    password.fill('\0');
    bool ok = false;
    // The port is parsed in base 10: "8080" gives 8080, while an empty or non-numeric text such as
    // "80a" fails and leaves 0.
    const int port = config.GetProxyPort().toInt(&ok, 10);
    param.nPort = ok ? port : 0;
    return QString();
}
