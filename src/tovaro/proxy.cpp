// COlvexYoutubeConverter: the options command and handing the configured proxy to the task
// manager.
#include <cstring>

#include "globals.h"
#include "jobs/down.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"

void COlvexYoutubeConverter::showSetProxy()
{
    // The options dialog joins here with its own change; what follows runs after it closes.
    setDownProxy();
    int maximum = g_Config->getMaxRunValue();
    if (g_Config->getUseMaxRun() == 0) {
        maximum = 5;
        g_Config->setMaxRunValue(5);
        g_Config->Save();
    }
    if (m_pDown) m_pDown->setDownThreadNum(maximum);
}

void COlvexYoutubeConverter::setDownProxy()
{
    m_pDown->setProxySet(g_Config->GetUseProxy());
    tagProxyParam proxy;
    std::memset(&proxy, 0, sizeof(proxy));
    if (g_Config->GetUseProxy() == 1) {
        proxy.nProxyType = 0;
        qstrncpy(proxy.szHost, g_Config->GetProxyHost().toLatin1().constData(),
                 sizeof(proxy.szHost));
        qstrncpy(proxy.szUser, g_Config->GetProxyUserName().toLatin1().constData(),
                 sizeof(proxy.szUser));
        QByteArray password = g_Config->GetProxyPassword().toLatin1();
        qstrncpy(proxy.szPassword, password.constData(), sizeof(proxy.szPassword));
        password.fill('\0');
        bool ok = false;
        const int port = g_Config->GetProxyPort().toInt(&ok, 10);
        proxy.nPort = ok ? port : 0;
    }
    m_pDown->setProxyInfo(&proxy);
    std::memset(proxy.szPassword, 0, sizeof(proxy.szPassword));
}
