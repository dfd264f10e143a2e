/*
 * Sends desktop notifications as asynchronous Notify calls on the session bus and keeps, for each
 * returned notification id, the folder it offers. The constructor subscribes to the service's
 * ActionInvoked and NotificationClosed signals. When the reply to a Notify call arrives, the id is
 * stored with its folder; actionInvoked opens that folder, and notificationClosed forgets it.
 * Without a connected bus, the constructor subscribes to nothing and notify returns at once.
 */
#include "desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

#include "platform/appinfo.h"

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kShowFolder[] = "show-folder";
// Clicking the notification itself: the same as "Show in folder".
const char kDefaultAction[] = "default";

}  // namespace

CDesktopNotifier::CDesktopNotifier(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_available = bus.isConnected();
    if (!m_available) return;
    // QDBusConnection::connect takes its slot by name only.
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(notificationClosed(uint, uint)));
}

void CDesktopNotifier::notify(const QString& summary, const QString& body, const QString& folder)
{
    if (!m_available) return;
    QStringList actions;
    // The list alternates action key and label, so both keys open the same folder.
    if (!folder.isEmpty())
        actions << kDefaultAction << tr("Show in folder") << kShowFolder << tr("Show in folder");
    QVariantMap hints;
    hints.insert("desktop-entry", AppId());
    hints.insert("category", "transfer.complete");
    // Arguments follow the Notify signature: application name, replaces-id 0 for a new
    // notification, icon, summary, body, actions, hints and timeout -1 for the server's default.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The body may hold markup for some services: a title is text.
    call << QString("Tovaro") << uint(0) << AppId() << summary << body.toHtmlEscaped() << actions
         << hints << int(-1);
    ++m_sent;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                // Only an answered call gives an id, so a failed call or a notification without a
                // folder stores nothing.
                if (!reply.isError() && !folder.isEmpty()) m_folders.insert(reply.value(), folder);
                // The watcher is the sender of this signal, so it is deleted later rather than
                // here.
                w->deleteLater();
            });
}

void CDesktopNotifier::actionInvoked(uint id, const QString& action)
{
    const auto found = m_folders.constFind(id);
    // Ids not in the map, such as notifications without a folder, are ignored.
    if (found == m_folders.constEnd()) return;
    if (action == QLatin1String(kShowFolder) || action == QLatin1String(kDefaultAction))
        QDesktopServices::openUrl(QUrl::fromLocalFile(*found));
}

void CDesktopNotifier::notificationClosed(uint id, uint)
{
    // Forgetting closed ids keeps the map from growing; an unknown id is a no-op.
    m_folders.remove(id);
}
