#pragma once
// Proxy credentials belong to the proxy they were entered for. The settings file keeps the user
// name with "ProxyCredentialsFor", the host and port of that proxy; the password sits in the
// keychain under ProxyPasswordAccount(). A proxy at another host or port is sent neither, so a
// changed http_proxy never receives the password meant for the previous one. GUI thread.

#include <QString>

// The address the credentials are kept with: "host:port", the host as the settings keep it (an
// IPv6 literal in brackets) and the port as a decimal number. Empty without a host.
QString ProxyAddress(const QString& host, const QString& port);

// Whether address (from ProxyAddress) names the proxy at host and port. Host names compare
// without regard to case; ports by value ("08080" is 8080). An empty address names no proxy.
bool SameProxy(const QString& address, const QString& host, const QString& port);

// The keychain account of the proxy password of the settings file named keyWord.
QString ProxyPasswordAccount(const QString& keyWord);

// The credentials the settings file keyWord (in AppDataFolder()) keeps for the proxy at host and
// port, read without building a Config: nothing is created, moved or written. The keychain is
// asked only when a user name is kept for exactly that proxy. False, with both cleared, when none.
bool ReadProxyCredentials(const QString& keyWord, const QString& host, const QString& port,
                          QString* user, QString* password);
