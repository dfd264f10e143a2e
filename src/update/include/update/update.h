#pragma once
// The updater's command line and the messages it turns the update check into. GUI thread.

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include "update/updater.h"

// The stored strings that SzI returns.
enum enIndexInfo {
    INDEX_PROXYHOST,
    INDEX_PROXYPORT,
    INDEX_PROXYUSER,
    INDEX_URL,
    INDEX_PRODUCT,
    INDEX_VERSION,
    INDEX_MSG,
    INDEX_LANGUAGE,
    INDEX_LSKIN,
    INDEX_POSX,
    INDEX_POSY,
    INDEX_NEWVERSION,   // set with a newer version
    INDEX_DOWNURL,      // set with a newer version
    INDEX_DISPLAYNAME,  // the product name from the service's answer
    INDEX_COUNT
};

class CUpdate : public QObject {
    Q_OBJECT
public:
    // serviceUrl is where the check asks; tests point it at a loopback server. The "-url"
    // option does not change it.
    explicit CUpdate(QObject* parent = nullptr,
                     const QUrl& serviceUrl = CUpdater::DefaultServiceUrl());
    ~CUpdate() override;

    // Reads the options (argv[1] on). True when "-url", "-product" and "-ver" were all given;
    // the updater then exists.
    bool InitUpdate(int argc, char** argv);
    // Starts the check; sglUpdateInfo follows once.
    void TestUrl();

    bool IsShowFace() const { return m_bShowFace; }
    void SetShowFace(bool bShow) { m_bShowFace = bShow; }
    // The stored string of an index; empty outside the table.
    QString SzI(enIndexInfo index) const;

    // The proxy "-setProxy" gave (NoProxy without it). The password is never on the command
    // line the main program builds; see CUpdater::setProxyCredentialSource.
    QNetworkProxy proxy() const;
    CUpdater* updater() const { return m_pUpdater; }

public slots:
    void UpdateInfo(int state, QVariant extraData);

signals:
    // iType 1: a newer version, strMsg its description; 0: a plain result message.
    void sglUpdateInfo(QString strMsg, int iType);

private:
    QUrl m_serviceUrl;
    QString m_str[INDEX_COUNT];
    QString m_strProxyPassword;
    int m_nProxyType = 0;
    bool m_bProxyGiven = false;
    bool m_bShowFace = false;
    CUpdater* m_pUpdater = nullptr;
};
