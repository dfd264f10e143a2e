/*
 * Turns the engine's C callbacks, made on engine threads, into queued Qt signals on the bridge's
 * own thread. Each callback copies what it needs before it returns, posts a lambda that emits the
 * signal, and returns 0 at once.
 */
#include "jobs/eventbridge.h"

#include <QMetaObject>

#include "fetchcore/download_inf.h"
#include "veska/mdes.h"

CEventBridge::CEventBridge(QObject* parent) : QObject(parent) {}

int CEventBridge::DownStateCallback(void* owner, const char* szKey, int nCode, const void* payload)
{
    auto* self = static_cast<CEventBridge*>(owner);
    const auto* p = static_cast<const tagStatePayload*>(payload);
    // Copies now: the key and the payload belong to the engine and die with this call.
    const QString key = QString::fromLocal8Bit(szKey ? szKey : "");
    const double value = p ? p->dValue : 0;
    QString text;
    if (p && p->szText) text = QString::fromUtf8(p->szText);
    QMetaObject::invokeMethod(
        self,
        [self, key, nCode, value, text] { emit self->downloadEvent(key, nCode, value, text); },
        Qt::QueuedConnection);
    return 0;
}

int CEventBridge::ConvertProgressCallback(tagTMdesProgInfo* info, void* user)
{
    auto* self = static_cast<CEventBridge*>(user);
    // Copied by value so that the queued lambda never reads through info after this call has
    // returned.
    const tagTMdesProgInfo copy = *info;
    QMetaObject::invokeMethod(
        self,
        [self, copy] {
            emit self->convertProgress(copy.nMediaID, copy.nWorkID, copy.nProgress, copy.llTimeUsed,
                                       copy.llTimeLeft);
            // convertEnded is emitted in the same queued call as convertProgress, so a receiver
            // sees the last progress before the end.
            if (MdesRunEnded(copy))
                emit self->convertEnded(copy.nMediaID, copy.nWorkID, MdesRunFinished(copy),
                                        copy.llTimeLeft);
        },
        Qt::QueuedConnection);
    return 0;
}
