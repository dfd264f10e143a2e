// tovaro: the graphical program.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <cstring>

#include "globals.h"
#include "languageloader.h"
#include "mainwindow.h"
#include "mystyle.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"
#include "singleinstance.h"

int main(int argc, char* argv[])
{
    // The style, font and working folder are set before any widget exists, and relative paths then
    // resolve against the program's own folder.
    QApplication app(argc, argv);
    CMStyle::Apply();
    QApplication::setFont(QFont("Arial"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    char buffer[200];
    // Both reads count 0 as success. An empty or failed identifier falls back to kDefaultBundleId,
    // while a failed version read leaves g_strVersion as it was.
    if (GetBundleIdentifier(buffer) == 0 && buffer[0] != '\0')
        g_strBundleId = QString::fromUtf8(buffer);
    else
        g_strBundleId = kDefaultBundleId;
    // The buffer is zeroed so the version read does not start on top of the identifier's bytes.
    std::memset(buffer, 0, sizeof(buffer));
    if (GetInfoAttribute(buffer, "CFBundleVersion") == 0) g_strVersion = QString::fromUtf8(buffer);

    // The desktop entry's name: window managers and the notification service match it.
    QGuiApplication::setDesktopFileName(g_strBundleId);

    // Texts are translated as widgets make them: the language is chosen before the first one.
    InstallTranslations(Config::ReadLanguage(g_strKeyWord));

    // One process per user: a later start hands its addresses to the running one and ends.
    const QStringList addresses = CSingleInstance::Addresses(app.arguments().mid(1));
    CSingleInstance instance;
    // Only the primary instance goes on. A start whose addresses were handed over exits with 0,
    // and a failure is shown on stderr and in a dialog, then exits with 1.
    switch (instance.claim(addresses)) {
        case CSingleInstance::Role::HandedOver:
            return 0;
        case CSingleInstance::Role::Failed:
            std::fprintf(stderr, "tovaro: %s\n", qPrintable(instance.error()));
            QMessageBox::critical(nullptr, QStringLiteral("Tovaro"), instance.error());
            return 1;
        case CSingleInstance::Role::Primary:
            break;
    }

    QFile style(":/Resource/conver/qss/olvex.qss");
    // If the resource cannot be opened, g_strStyle keeps its earlier value, and that value is
    // applied.
    if (style.open(QIODevice::ReadOnly)) g_strStyle = QString::fromUtf8(style.readAll());
    app.setStyleSheet(g_strStyle);

    auto* window = new COlvexYoutubeConverter;
    // The centring below reads these globals; without a primary screen they keep whatever they
    // held before.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        g_iDesktopWithe = desk.width();
        g_iDesktopHeight = desk.height();
    }
    if (g_Config->GetAutoUpdate() > 0) window->AutoUpdate();
    window->move((g_iDesktopWithe - window->width()) / 2,
                 (g_iDesktopHeight - window->height()) / 2);
    window->show();
    // The connection is made before listen so that addresses from a later start have a receiver. A
    // failed listen only loses that hand-over, and the window still runs.
    QObject::connect(&instance, &CSingleInstance::addressesReceived, window,
                     &COlvexYoutubeConverter::openAddresses);
    if (!instance.listen())
        std::fprintf(stderr, "tovaro: later starts cannot hand over addresses: %s\n",
                     qPrintable(instance.error()));
    // Addresses on this start's own command line are opened once the window is visible.
    if (!addresses.isEmpty()) window->openAddresses(addresses);
    const int result = app.exec();
    // The window is deleted after the event loop ends, while the application object still exists.
    delete window;
    return result;
}
