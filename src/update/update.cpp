/*
 * Reads the updater's command line into the string table and the proxy settings. When product,
 * version and "-url" are present, it creates the CUpdater. It then turns each updater result into
 * one sglUpdateInfo message. InitUpdate has to come first: without it there is no updater, and
 * TestUrl does nothing. Before emitting, UpdateInfo copies the display name into the table, and
 * for a newer version also the version and download address, so the window can read them through
 * SzI.
 */
#include "update/update.h"

#include <QStringList>

CUpdate::CUpdate(QObject* parent, const QUrl& serviceUrl)
    : QObject(parent), m_serviceUrl(serviceUrl)
{
}

CUpdate::~CUpdate() = default;

bool CUpdate::InitUpdate(int argc, char** argv)
{
    // An index past the end gives an empty string, so an option given last reads an empty value,
    // and that value leaves the slot open for a later occurrence.
    const auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    // Options of one value and where they are stored. A stored value that is not empty makes
    // a later occurrence of its option skip with its value: the first non-empty value wins.
    const struct {
        const char* name;
        enIndexInfo index;
    } single[] = {
        {"-url", INDEX_URL},   {"-product", INDEX_PRODUCT},   {"-ver", INDEX_VERSION},
        {"-msg", INDEX_MSG},   {"-language", INDEX_LANGUAGE}, {"-lskin", INDEX_LSKIN},
        {"-posX", INDEX_POSX}, {"-posY", INDEX_POSY},
    };

    // An unknown token is skipped alone, so a value that follows it is then read as an option
    // itself.
    for (int i = 1; i < argc; ++i) {
        const QString option = arg(i);
        if (option == QLatin1String("-setProxy")) {
            // Always five values, also when a proxy was given before.
            if (m_str[INDEX_PROXYHOST].isEmpty()) {
                m_str[INDEX_PROXYHOST] = arg(i + 1);
                m_str[INDEX_PROXYPORT] = arg(i + 2);
                m_nProxyType = arg(i + 3).toInt();
                m_str[INDEX_PROXYUSER] = arg(i + 4);
                m_strProxyPassword = arg(i + 5);
                m_bProxyGiven = true;
            }
            // Together with the loop's own ++i, this skips the option and its five values.
            i += 5;
            continue;
        }
        if (option == QLatin1String("-showerr")) {
            const QString value = arg(i + 1);
            // The first "-showerr" with "1" or "true" turns the window on, and a later one cannot
            // turn it off.
            if (!m_bShowFace)
                m_bShowFace = value == QLatin1String("1") || value == QLatin1String("true");
            ++i;
            continue;
        }
        for (const auto& s : single) {
            if (option == QLatin1String(s.name)) {
                // "-ver 1.0 -ver 2.0" keeps "1.0", but "-ver '' -ver 2.0" keeps "2.0".
                if (m_str[s.index].isEmpty()) m_str[s.index] = arg(i + 1);
                ++i;
                break;
            }
        }
    }

    // "-url" is required even though the request goes to m_serviceUrl.
    if (m_str[INDEX_PRODUCT].isEmpty() || m_str[INDEX_VERSION].isEmpty() ||
        m_str[INDEX_URL].isEmpty())
        return false;
    m_pUpdater = new CUpdater(m_str[INDEX_PRODUCT], m_str[INDEX_VERSION], m_serviceUrl, this);
    m_pUpdater->setProxy(proxy());
    connect(m_pUpdater, &CUpdater::updateInfo, this, &CUpdate::UpdateInfo);
    return true;
}

QNetworkProxy CUpdate::proxy() const
{
    if (!m_bProxyGiven || m_str[INDEX_PROXYHOST].isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A port that is not a number reads as 0.
    return QNetworkProxy(CUpdater::ProxyTypeFromNumber(m_nProxyType), m_str[INDEX_PROXYHOST],
                         static_cast<quint16>(m_str[INDEX_PROXYPORT].toUShort()),
                         m_str[INDEX_PROXYUSER], m_strProxyPassword);
}

void CUpdate::TestUrl()
{
    if (m_pUpdater) m_pUpdater->getUpdateInfo();
}

QString CUpdate::SzI(enIndexInfo index) const
{
    // The index may come from an int cast, so out-of-range values give an empty string instead of
    // reading past m_str.
    if (index < 0 || index >= INDEX_COUNT) return QString();
    return m_str[index];
}

void CUpdate::UpdateInfo(int state, QVariant extraData)
{
    if (m_pUpdater) m_str[INDEX_DISPLAYNAME] = m_pUpdater->productDisplayName();
    switch (state) {
        case CUpdater::STATE_NEWER:
            m_str[INDEX_NEWVERSION] = m_pUpdater->newVersion();
            // Stored fully encoded; OnDown turns it back into a QUrl and checks its scheme.
            m_str[INDEX_DOWNURL] = m_pUpdater->newDownloadUrl().toString(QUrl::FullyEncoded);
            emit sglUpdateInfo(extraData.toString(), 1);
            break;
        case CUpdater::STATE_NEWEST:
            emit sglUpdateInfo(tr("You are using the newest version."), 0);
            break;
        case CUpdater::STATE_NOTFOUND:
            emit sglUpdateInfo(tr("Failed to find product record."), 0);
            break;
        case CUpdater::STATE_NETERROR:
            emit sglUpdateInfo(
                tr("Failed to connect server,please check the validity of the proxy."), 0);
            break;
        // STATE_BADXML, STATE_BADDOWNURL and any other value all end here.
        default:
            emit sglUpdateInfo(tr("Unknown error."), 0);
            break;
    }
}
