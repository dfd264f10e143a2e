/*
 * Builds the private data folder the main-window benchmarks run in, and opens and closes the
 * window on it. BenchHome's dir member exists before the constructor points XDG_DATA_HOME at it,
 * makes the data folder and saves n generated records there, so a BenchHome must be made before
 * showWindow for the window to read that history.
 */
#include "benchhome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>
#include <QWindow>

#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"

namespace bench {

BenchHome::BenchHome(int n, const RecordFill& fill)
{
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QDir().mkpath(AppDataFolder());
    if (n <= 0) return;
    CXMLHistory history;
    const QDateTime first(QDate(2024, 1, 1), QTime(9, 0, 0));
    for (int i = 0; i < n; ++i) {
        CXMLInfo* info = history.Add(nullptr);
        const QString url = QString("http://www.youtube.com/watch?v=%1").arg(i, 11, 36, QChar('x'));
        info->strMD5Code = CDown::GetURLToMD5(url);
        info->strOrgWebSite = url;
        info->strTitle = QString("A video title number %1").arg(i);
        info->strBaseName = info->strTitle;
        info->strSaveAsPath = "/home/user/Videos";
        info->dtDownLoadStartTime = first.addSecs(600LL * i);
        info->dtDownLoadFinishTime = info->dtDownLoadStartTime;
        fill(info, i, n);
    }
    history.SaveToFile(AppDataFolder() + "/Tovaro.xml");
}

COlvexYoutubeConverter* showWindow()
{
    auto* window = new COlvexYoutubeConverter;
    window->show();
    // Polls the event loop until the platform reports the window exposed, then runs one more pass
    // so its first paint happens.
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return window;
}

void closeWindow(COlvexYoutubeConverter* window)
{
    g_Config->setCheckShow(0);
    window->close();
    delete window;
}

}  // namespace bench
