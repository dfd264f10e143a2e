#pragma once
// The main window's options command and the hand-over of the configured proxy to the task
// manager: COlvexYoutubeConverter::showSetProxy() is ShowSetProxy(this, m_pDown) and
// setDownProxy() is SetDownProxy(m_pDown, *g_Config). Down is CDown (a template only so that
// tests can record the calls). GUI thread.

#include <cstring>

#include <QMessageBox>
#include <QObject>
#include <QString>

#include "fetchcore/download_inf.h"
#include "optionsetting.h"
#include "platform/config.h"

// Fills the engine's proxy record from config: when "useProxy" is 1, an HTTP proxy (type 0)
// with the host (IDNA form for names outside ASCII), the user name and the password in Latin-1
// when they were entered for this host and port (Config::GetProxyCredentials; none otherwise),
// and the port text as a decimal number (0 when it is none); otherwise all zero. A text that
// does not fit its field (63, 31, 15 bytes) or has no Latin-1 form is never cut: the record
// is left all zero and the returned message says which setting was refused (it never holds a
// secret). Returns "" on success.
QString MakeDownProxyParam(const Config& config, tagProxyParam& param);

// What the user reads when the configured proxy was refused: the reason and its consequence.
QString ProxyRefusalText(const QString& error);

// setDownProxy(): "useProxy" and the record above to down; a refused proxy hands the all-zero
// record (no proxy). Returns MakeDownProxyParam's message.
template <class Down>
QString SetDownProxy(Down* down, const Config& config)
{
    if (!down) return QString();
    down->setProxySet(config.GetUseProxy());
    tagProxyParam param;
    const QString error = MakeDownProxyParam(config, param);
    down->setProxyInfo(&param);
    std::memset(param.szPassword, 0, sizeof(param.szPassword));
    return error;
}

// The yt-dlp program ("ExternalResolver", empty for the one on PATH) to down; false when down
// refused it (a path too long for the engine), which leaves the engine's earlier program.
template <class Down>
bool SetDownResolver(Down* down, const Config& config)
{
    return down && down->setResolverProgram(config.externalResolver()) == 1;
}

// What runs after every closing of the options dialog, also after "Cancel": the proxy (a
// refusal shown over parent when there is one), the yt-dlp program, then the maximum number of
// downloads ("MaxRun", or 5, stored, when "MaxRunUse" is 0) to down. down may be null.
template <class Down>
void ApplyOptions(QWidget* parent, Down* down)
{
    const QString error = SetDownProxy(down, *g_Config);
    if (!error.isEmpty() && parent)
        QMessageBox::warning(parent, QObject::tr("Proxy"), ProxyRefusalText(error));
    SetDownResolver(down, *g_Config);
    int maximum = g_Config->getMaxRunValue();
    if (g_Config->getUseMaxRun() == 0) {
        maximum = Config::kMaxMaxRun;
        g_Config->setMaxRunValue(maximum);
        g_Config->Save();
    }
    if (down) down->setDownThreadNum(maximum);
}

// showSetProxy(): the options dialog, modal, then ApplyOptions.
template <class Down>
void ShowSetProxy(QWidget* parent, Down* down)
{
    {
        COptionSetting dialog(QString(), parent);
        dialog.exec();
    }
    ApplyOptions(parent, down);
}
