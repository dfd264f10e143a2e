#pragma once
// CDesktopNotifier: desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Without a session bus, or without the
// service, nothing is shown and nothing waits: every call is asynchronous. A notification that
// names a folder offers "Show in folder", which opens the folder with the desktop's opener.
//
// GUI thread only.

#include <QHash>
#include <QObject>
#include <QString>

class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit CDesktopNotifier(QObject* parent = nullptr);

    // Whether a session bus is connected (the service itself may still be missing).
    bool available() const { return m_available; }
    // Sends one notification: summary and body as plain text (markup is escaped), and with a
    // folder the "Show in folder" action.
    void notify(const QString& summary, const QString& body, const QString& folder);
    // Notifications sent so far (also those the service has not answered).
    int sentCount() const { return m_sent; }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    bool m_available = false;
    int m_sent = 0;
    QHash<uint, QString> m_folders;  // notification id -> folder of its "Show in folder"
};
