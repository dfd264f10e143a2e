#pragma once
// CEventBridge: carries the task manager's and the converter's reports from the threads they
// arrive on to the thread the bridge lives on (the GUI thread in the app, the main thread in
// tovaro-get), as signals.
//
// Use: give DownStateCallback and the bridge as CDown's callback and owner (tagDownInfo), and
// ConvertProgressCallback and the bridge as CConvert's callback and user pointer. Each call
// copies its payload and returns at once; the signal is emitted later from the event loop of
// the bridge's thread, never inside the callback, even when the callback runs on that thread
// (a start refused synchronously inside CDown::DoDownVideo). Slots connected to the bridge on
// its own thread therefore run outside every lock of CDown and CConvert and may call them.
//
// Lifetime: the bridge must outlive the CDown and the converter timeline that report to it
// (delete CDown and release the timeline first). Reports that are still queued when the bridge
// is deleted are dropped.

#include <QObject>
#include <QString>

#include "jobs/jobs_export.h"

struct tagTMdesProgInfo;

class JOBS_EXPORT CEventBridge : public QObject {
    Q_OBJECT
public:
    explicit CEventBridge(QObject* parent = nullptr);

    // CDown's state callback (tagDownInfo::pfnStateCallback); owner is the bridge. Any thread.
    // Returns 0.
    static int DownStateCallback(void* owner, const char* szKey, int nCode, const void* payload);
    // CConvert's progress callback; user is the bridge. Any thread. Returns 0.
    static int ConvertProgressCallback(tagTMdesProgInfo* info, void* user);

signals:
    // One engine event relayed by CDown: the task key, the state code, the payload's number
    // (percent, bytes per second or bytes; 0 without payload) and its text decoded as UTF-8
    // (a path or a title; empty without).
    void downloadEvent(const QString& key, int code, double value, const QString& text);
    // One report of a conversion run: progress in hundredths of a percent, times in
    // milliseconds (time left: see tagTMdesProgInfo).
    void convertProgress(int mediaId, int workId, int progress, qint64 timeUsed, qint64 timeLeft);
    // Emitted right after the run's last convertProgress: finished is true when the output was
    // written; otherwise timeLeft is the run's negative outcome (skipped, or the negated
    // engine code of the failure).
    void convertEnded(int mediaId, int workId, bool finished, qint64 timeLeft);
};
