#pragma once
// CDown's hold on its lock and its copy plan, shared by the files that implement CDown.

#include "jobs/down.h"

// Holds m_lock. When the outermost hold ends, requests that must be destroyed on the caller's
// thread (stop-all) are destroyed after the lock is released: destroying joins the request's
// threads, which may be waiting for this lock inside a callback.
class CDown::Locked {
public:
    explicit Locked(CDown& down);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CDown& m_down;
};

// What CopyVideo copies, decided under the lock.
struct CDown::CopyPlan {
    QString source;        // the download in the engine's folder
    QString dest;          // the output name, reserved in the record's SaveAsFileName
    bool replace = false;  // dest is this task's own earlier output and may be replaced
};
