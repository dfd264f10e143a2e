#pragma once
// The user's keychain (the desktop's Secret Service, through QtKeychain) under one service name.
// GUI thread only, with a QCoreApplication: each call runs a local event loop until the secret
// service answers, at most kKeychainTimeoutMs (see setTimeout). Once a call finds no usable
// keychain (no session bus, no secret service, a refusal, or no answer in time) the object stops
// asking and every later call returns Unavailable at once, so a missing keychain costs one wait per
// run. Secrets are never written anywhere else: there is no clear-text fallback.

#include <QString>

constexpr int kKeychainTimeoutMs = 2000;

class CKeychain {
public:
    enum Result { Ok, NotFound, Unavailable };

    // service: the keychain's service name, normally AppId().
    explicit CKeychain(const QString& service);

    // Ok with the secret, NotFound (secret cleared) or Unavailable (secret cleared).
    Result read(const QString& key, QString* secret);
    Result write(const QString& key, const QString& secret);
    // Ok also when there was nothing to remove.
    Result remove(const QString& key);

    // False once a call found no usable keychain.
    bool available() const { return m_bAvailable; }

    // The longest wait for an answer of the secret service, for every call of every object
    // from now on; kKeychainTimeoutMs by default. GUI thread.
    static void setTimeout(int ms);
    static int timeout();

private:
    QString m_strService;
    bool m_bAvailable = true;
};
