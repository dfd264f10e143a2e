// The updater: asks the update service whether a newer version of the product exists and offers
// it. Started by tovaro with its product code and version; see CUpdate for the options.

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QTimer>

#include "platform/proxycredentials.h"
#include "update/dlgupdate.h"
#include "update/update.h"

namespace {

// The base name of tovaro's settings file, whose proxy user and keychain password the updater
// uses when the proxy asks for them (tovaro never puts them on the command line): only when they
// were kept for the very proxy asking, and only under the user name kept with them.
const char* const kKeyWord = "Tovaro";

bool ProxyCredentials(const QNetworkProxy& proxy, QString& user, QString& password)
{
    QString keptUser;
    if (!ReadProxyCredentials(kKeyWord, proxy.hostName(), QString::number(proxy.port()), &keptUser,
                              &password))
        return false;
    if (!user.isEmpty() && user != keptUser) {
        password.fill(QChar(0));
        password.clear();
        return false;
    }
    user = keptUser;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CUpdate update;
    if (!update.InitUpdate(argc, argv)) {
        QMessageBox::information(nullptr, QObject::tr("Update"), QObject::tr("Can't run alone!"),
                                 QMessageBox::Ok);
        return -1;
    }
    QApplication::setFont(QFont("Tahoma", 13));
    if (!QDir::setCurrent(QCoreApplication::applicationDirPath())) {
        QMessageBox::information(nullptr, QObject::tr("Error directory path:"),
                                 QDir::currentPath());
        return 0;
    }

    update.updater()->setProxyCredentialSource(ProxyCredentials);

    CDlgUpdate dialog(&update, ":/new/image/image/msg_ctop.png", nullptr,
                      Qt::Dialog | Qt::WindowTitleHint);
    // A plain result closes a window that was never shown, which does not end the event loop.
    QObject::connect(&update, &CUpdate::sglUpdateInfo, &app, [&](const QString&, int type) {
        if (type == 0 && !update.IsShowFace()) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    update.TestUrl();
    if (update.IsShowFace()) {
        dialog.show();
        dialog.raise();
    }
    return app.exec();
}
