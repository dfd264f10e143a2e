#pragma once
// The version request to the update service and the reading of its answer. GUI thread (it lives
// on the thread of its QNetworkAccessManager); one request per object.

#include <functional>

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class CUpdater : public QObject {
    Q_OBJECT
public:
    // Results of updateInfo(state, extra).
    enum {
        STATE_NEWER = 1,       // extra: the description
        STATE_NEWEST = 2,      // extra: the service's version
        STATE_NETERROR = -1,   // extra: the network error text
        STATE_BADXML = -4,     // extra: the parser's message (also for an oversized answer)
        STATE_NOTFOUND = -5,   // extra: the error text, or the requested product code
        STATE_BADDOWNURL = -6  // extra: the refused download address (not https)
    };

    // Largest answer read; a longer one is abandoned as not being an answer.
    static constexpr qint64 kMaxAnswerBytes = 256 * 1024;
    // The whole request's time limit: a server that accepts and stays silent (or trickles)
    // ends as a network error instead of keeping the window, or a hidden updater, for ever.
    static constexpr int kDefaultTimeoutMs = 30000;

    // The service address fixed at build time (https).
    static QUrl DefaultServiceUrl();

    CUpdater(const QString& strProduct, const QString& strVersion,
             const QUrl& serviceUrl = DefaultServiceUrl(), QObject* parent = nullptr);
    ~CUpdater() override;

    void setProxy(const QNetworkProxy& proxy);
    // The time limit of the next request, in milliseconds.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Asked once, on the GUI thread, when the proxy asks for credentials that the proxy record
    // does not hold; returns false when none are known.
    using CredentialSource = std::function<bool(QString& strUser, QString& strPassword)>;
    void setProxyCredentialSource(CredentialSource source);

    // Sends the version request; updateInfo is emitted once with the outcome.
    void getUpdateInfo();

    QString newVersion() const { return m_strNewVersion; }
    QString newDescription() const { return m_strDescription; }
    QUrl newDownloadUrl() const { return m_downloadUrl; }
    QString productDisplayName() const { return m_strDisplayName; }

    // The service request for a product and version: three percent-encoded query items.
    static QUrl RequestUrl(const QUrl& serviceUrl, const QString& strProduct,
                           const QString& strVersion);
    // The proxy type number of "-setProxy": 1 SOCKS 5, 2 HTTP caching, 3 FTP caching, else HTTP.
    static QNetworkProxy::ProxyType ProxyTypeFromNumber(int nType);

signals:
    void updateInfo(int state, QVariant extra);

private slots:
    void onFinished();

private:
    void onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* auth);

    QString m_strProduct;
    QString m_strVersion;
    QUrl m_serviceUrl;
    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    QTimer* m_deadline;
    CredentialSource m_credentials;
    bool m_credentialsAsked = false;

    QString m_strDisplayName;
    QString m_strNewVersion;
    QString m_strDescription;
    QUrl m_downloadUrl;
};
