/*
 * Fills a SystemProxyInfo from the http_proxy environment variable, or from HTTP_PROXY when that
 * is empty, and accepts only a plain http proxy address. The value is parsed as a URL, and its
 * host, user and port go into fixed-size text fields of the record. The password is handed out
 * separately. Every failure leaves the record zeroed and so not enabled.
 */
#include "platform/systemproxy.h"

#include <cstring>

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>

namespace {

// libcurl's port for a proxy address without one.
constexpr int kDefaultProxyPort = 1080;

QString ProxyValue()
{
    QString value = qEnvironmentVariable("http_proxy").trimmed();
    if (value.isEmpty()) value = qEnvironmentVariable("HTTP_PROXY").trimmed();
    return value;
}

bool CopyField(char* field, size_t room, const QByteArray& text)
{
    // The text must leave room for the terminating zero: with room 8, at most 7 bytes fit.
    if (static_cast<size_t>(text.size()) >= room) return false;
    std::memcpy(field, text.constData(), static_cast<size_t>(text.size()));
    field[text.size()] = '\0';
    return true;
}

}  // namespace

void GetSystemProxy(SystemProxyInfo* info)
{
    GetSystemProxy(info, nullptr);
}

void GetSystemProxy(SystemProxyInfo* info, QString* password)
{
    if (password) password->clear();
    if (!info) return;
    // Cleared before any check, so every early return leaves a zeroed, disabled record.
    std::memset(info, 0, sizeof *info);

    QString value = ProxyValue();
    if (value.isEmpty()) return;
    if (!value.contains(QLatin1String("://"))) value.prepend(QLatin1String("http://"));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return;
    // A path beyond "/" is not part of a proxy address; such a value is not one.
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return;
    if (url.hasQuery() || url.hasFragment()) return;

    QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return;
    // An IPv6 host is put back in brackets, so a "host:port" form built from it stays unambiguous.
    if (host.contains(QLatin1Char(':'))) host = "[" + host + "]";
    // A value with no port gives 1080.
    const int port = url.port(kDefaultProxyPort);
    if (port < 1 || port > 65535) return;

    // The record is built apart and copied at the end, so a field that does not fit leaves info
    // zeroed rather than half filled.
    SystemProxyInfo filled;
    std::memset(&filled, 0, sizeof filled);
    if (!CopyField(filled.host, sizeof filled.host, host.toUtf8())) return;
    if (!CopyField(filled.user, sizeof filled.user, url.userName(QUrl::FullyDecoded).toUtf8()))
        return;
    filled.port = port;
    filled.enabled = 1;
    *info = filled;
    // The password is given out only when the record was filled.
    if (password) *password = url.password(QUrl::FullyDecoded);
}
