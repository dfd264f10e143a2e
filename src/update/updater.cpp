/*
 * Asks a web service whether a newer build of the product exists and reports the outcome once per
 * request through the updateInfo signal, as a state plus a text. The constructor sets up a network
 * manager that uses no proxy and a single-shot deadline timer; setProxy and
 * setProxyCredentialSource may change this before a request. getUpdateInfo sends one GET at a
 * time, guarded by m_reply, and both the deadline and the download-progress handler may abort it
 * after setting m_timedOut or m_tooLarge. onFinished reads those flags first, then the network
 * error, then parses the answer with ReadUpdateAnswer and compares versions with IsNewerVersion,
 * storing the display name, new version, description and download address it finds.
 */
#include "update/updater.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include "update/updateanswer.h"

#ifndef TOVARO_UPDATE_URL
#define TOVARO_UPDATE_URL "https://www.olvex.org/update-product-info/update.php"
#endif

// The compiled-in service address; a build can replace it by defining the macro before this file
// is compiled.
QUrl CUpdater::DefaultServiceUrl()
{
    return QUrl(QStringLiteral(TOVARO_UPDATE_URL));
}

CUpdater::CUpdater(const QString& strProduct, const QString& strVersion, const QUrl& serviceUrl,
                   QObject* parent)
    : QObject(parent),
      m_strProduct(strProduct),
      m_strVersion(strVersion),
      m_serviceUrl(serviceUrl),
      m_manager(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    // With no request in flight the timeout does nothing. m_timedOut is set before the abort
    // because the abort runs onFinished, which must report the timeout and not the cancellation
    // error.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply) return;
        m_timedOut = true;
        m_reply->abort();
    });
    // Without "-setProxy" no proxy is used, whatever the environment says.
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // Proxy credentials are asked for through onProxyAuthentication when the proxy demands them.
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &CUpdater::onProxyAuthentication);
}

CUpdater::~CUpdater() = default;

void CUpdater::setProxy(const QNetworkProxy& proxy)
{
    m_manager->setProxy(proxy);
}

void CUpdater::setProxyCredentialSource(CredentialSource source)
{
    m_credentials = std::move(source);
}

QUrl CUpdater::RequestUrl(const QUrl& serviceUrl, const QString& strProduct,
                          const QString& strVersion)
{
    // Any query already on the service address is replaced, not merged.
    QUrlQuery query;
    // Fully encoded values: "+", "&" and "=" in a product code or version stay data.
    const auto encoded = [](const QString& s) {
        // A version "1.0+beta" is passed as "1.0%2Bbeta", so the server does not read the plus as
        // a space.
        return QString::fromLatin1(QUrl::toPercentEncoding(s));
    };
    query.addQueryItem("action", "getinfo");
    query.addQueryItem("product", encoded(strProduct));
    query.addQueryItem("versioncur", encoded(strVersion));
    QUrl url = serviceUrl;
    url.setQuery(query);
    return url;
}

QNetworkProxy::ProxyType CUpdater::ProxyTypeFromNumber(int nType)
{
    // Numbers 1 to 3 pick a special proxy type; 0, negatives and anything else give a plain HTTP
    // proxy.
    switch (nType) {
        case 1:
            return QNetworkProxy::Socks5Proxy;
        case 2:
            return QNetworkProxy::HttpCachingProxy;
        case 3:
            return QNetworkProxy::FtpCachingProxy;
        default:
            return QNetworkProxy::HttpProxy;
    }
}

void CUpdater::getUpdateInfo()
{
    // A second call while a request runs is ignored and emits nothing.
    if (m_reply) return;
    QNetworkRequest request(RequestUrl(m_serviceUrl, m_strProduct, m_strVersion));
    // Redirects are followed only when they keep the scheme as safe (never https to http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The flags are cleared here so the outcome of an earlier request cannot colour this one.
    m_tooLarge = false;
    m_timedOut = false;
    m_reply = m_manager->get(request);
    // The deadline covers the whole exchange, redirects and body included, measured from now.
    m_deadline->start(m_timeoutMs);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // The flag stops a repeat abort, since progress can be reported again after the limit is
        // passed.
        if (received > kMaxAnswerBytes && !m_tooLarge) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &CUpdater::onFinished);
}

// The source may change the user name through its reference argument; returning false declines and
// leaves the authenticator empty, so the proxy refuses the request.
void CUpdater::onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* auth)
{
    // Asked once: a second request for credentials means they were refused, and the request
    // then ends with the proxy's authentication error.
    if (!proxy.password().isEmpty() || m_credentialsAsked || !m_credentials) return;
    m_credentialsAsked = true;
    QString user = proxy.user();
    QString password;
    if (!m_credentials(user, password)) return;
    auth->setUser(user);
    auth->setPassword(password);
}

void CUpdater::onFinished()
{
    // m_reply is cleared before any signal, so a slot reacting to updateInfo can start a new
    // request; the reply is deleted later because this runs inside its own finished signal.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // Stopped so it cannot fire into a later request.
    m_deadline->stop();

    // The timeout and size checks come before the error check, because either abort also leaves
    // the reply with a cancellation error. With m_timeoutMs of 15000 the text reads 15 seconds.
    if (m_timedOut) {
        emit updateInfo(
            STATE_NETERROR,
            tr("The update service did not answer within %1 seconds.").arg(m_timeoutMs / 1000.0));
        return;
    }
    if (m_tooLarge) {
        emit updateInfo(STATE_BADXML,
                        tr("The answer is larger than %1 bytes.").arg(kMaxAnswerBytes));
        return;
    }
    // An HTTP 404 from the service counts as the product not being found, not as a network
    // failure.
    if (reply->error() == QNetworkReply::ContentNotFoundError) {
        emit updateInfo(STATE_NOTFOUND, reply->errorString());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit updateInfo(STATE_NETERROR, reply->errorString());
        return;
    }

    tagUpdateAnswer answer;
    QString error;
    // At most one byte over the limit is read, so an answer that fits is read whole and an
    // oversized one can fail to parse.
    if (!ReadUpdateAnswer(reply->read(kMaxAnswerBytes + 1), answer, error)) {
        emit updateInfo(STATE_BADXML, error);
        return;
    }
    // The display name is kept even when the product turns out to be unknown.
    m_strDisplayName = answer.strDisplayName;
    // An empty product code in the answer means the service does not know this product; the local
    // product code is reported.
    if (answer.strProductCode.isEmpty()) {
        emit updateInfo(STATE_NOTFOUND, m_strProduct);
        return;
    }
    m_strNewVersion = answer.strVersion;
    m_strDescription = answer.strDescription;
    // An equal or older version on the server reports the server's version as the newest.
    if (!IsNewerVersion(answer.strVersion, m_strVersion)) {
        emit updateInfo(STATE_NEWEST, answer.strVersion);
        return;
    }
    // The address is opened in the browser: only an https address of a named host is taken.
    const QString address = answer.strDownloadUrl + "?product=" + answer.strProductCode;
    // StrictMode makes a malformed percent sequence or a disallowed character invalidate the
    // address, so it is refused below.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        emit updateInfo(STATE_BADDOWNURL, address);
        return;
    }
    // m_downloadUrl is only set on this path; every earlier return leaves the value of a previous
    // request.
    m_downloadUrl = url;
    emit updateInfo(STATE_NEWER, m_strDescription);
}
