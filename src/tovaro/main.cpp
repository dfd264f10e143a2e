// tovaro: the graphical program.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>

#include <cstring>

#include "globals.h"
#include "mainwindow.h"
#include "mystyle.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new CMStyle);
    QApplication::setFont(QFont("Arial"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    char buffer[200];
    if (GetBundleIdentifier(buffer) == 0 && buffer[0] != '\0')
        g_strBundleId = QString::fromUtf8(buffer);
    else
        g_strBundleId = kDefaultBundleId;
    std::memset(buffer, 0, sizeof(buffer));
    if (GetInfoAttribute(buffer, "CFBundleVersion") == 0) g_strVersion = QString::fromUtf8(buffer);

    QFile style(":/Resource/conver/qss/olvex.qss");
    if (style.open(QIODevice::ReadOnly)) g_strStyle = QString::fromUtf8(style.readAll());
    app.setStyleSheet(g_strStyle);

    auto* window = new COlvexYoutubeConverter;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        g_iDesktopWithe = desk.width();
        g_iDesktopHeight = desk.height();
    }
    if (g_Config->GetAutoUpdate() > 0) window->AutoUpdate();
    window->move((g_iDesktopWithe - window->width()) / 2,
                 (g_iDesktopHeight - window->height()) / 2);
    window->show();
    const int result = app.exec();
    delete window;
    return result;
}
