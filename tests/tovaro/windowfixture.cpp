#include "windowfixture.h"

#include <QDir>

#include "fakeengine/fakeengine.h"
#include "globals.h"
#include "jobs/down.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"

namespace testsupport {

void WindowFixture::setUpProgram()
{
    COlvexYoutubeConverter::setSplashEnabled(false);
    g_strBundleId = AppId();
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
}

void WindowFixture::setUpWindow()
{
    fake::Engine::instance().reset();
    m_home = std::make_unique<PrivateHome>();
    m_saveDir = m_home->path() + "/out";
    QDir().mkpath(m_saveDir);
    open();
}

void WindowFixture::tearDownWindow()
{
    if (m_win) closeWindow();
    fake::Engine::instance().reset();
    m_home.reset();
}

COlvexYoutubeConverter* WindowFixture::open()
{
    m_win = std::make_unique<COlvexYoutubeConverter>();
    // The previous window's close stopped its downloads for good, which refuses the next start
    // in this process once; a plain stop clears that, as a new program run would.
    m_win->down()->Stop(QString(), false);
    m_win->show();
    return m_win.get();
}

void WindowFixture::closeWindow()
{
    g_Config->setCheckShow(0);
    // Quit, not close: with "keep in the tray" on a close only hides the window.
    m_win->quitProgram();
    m_win.reset();
}

}  // namespace testsupport
