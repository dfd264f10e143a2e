// COlvexYoutubeConverter: the options command and handing the configured proxy to the task
// manager (downproxy.h holds both steps).
#include <QMessageBox>
#include <QTimer>

#include "downproxy.h"
#include "globals.h"
#include "jobs/down.h"
#include "mainwindow.h"

void COlvexYoutubeConverter::showSetProxy()
{
    ShowSetProxy(this, m_pDown);
}

void COlvexYoutubeConverter::setDownProxy()
{
    const QString error = SetDownProxy(m_pDown, *g_Config);
    if (error.isEmpty()) return;
    // Runs at start, before the window shows: the refusal is said once, over the shown window,
    // without holding up the start.
    QTimer::singleShot(0, this, [this, error] {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Proxy"), ProxyRefusalText(error),
                                    QMessageBox::Ok, this);
        box->setObjectName("proxyRefusal");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}
