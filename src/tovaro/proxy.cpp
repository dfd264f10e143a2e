// COlvexYoutubeConverter: the options command and handing the configured proxy to the task
// manager (downproxy.h holds both steps).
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
    SetDownProxy(m_pDown, *g_Config);
}
