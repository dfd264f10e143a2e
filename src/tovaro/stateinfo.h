#pragma once
// TStateInfo: the state of a task row. The same numbers are stored as a task's "State" in the
// history (the task manager does not read them).

#include <QString>

enum TStateInfo : int {
    TS_INITIAL = -1,  // restored or never started
    TS_DOWNLOADING = 0,
    TS_QUEUED = 1,  // waiting for a download slot
    TS_PAUSED = 2,  // download paused
    TS_STOPPED = 3,
    TS_FAILED = 4,  // download failed
    TS_CONVERTING = 5,
    TS_CONVERT_WAITING = 6,  // waiting for a conversion run
    TS_CONVERT_PAUSED = 7,
    TS_CONVERT_FAILED = 8,
    TS_FINISHED = 9,
    TS_CONVERT_INTERRUPTED = 10,  // restored after a close during a conversion
};

// A task's download mode, as the task manager keeps it and a row records it.
enum TDownloadMode : int {
    DM_LATER = -1,    // "Download later": title and thumbnail only
    DM_RESTORED = 0,  // a row rebuilt from the history or brought back from the library
    DM_NOW = 1,       // title, thumbnail and video
};

// How a state shows on its row: label, icon picture, and whether the speed label is cleared.
struct TStateLook {
    QString label;
    QString icon;
    bool clearsSpeed;
};

// False for a value outside -1..10 (such a value changes nothing on a row).
bool GetStateLook(int state, TStateLook* look);

// A download that holds or waits for a slot: the only rows engine progress may change.
inline bool IsActiveDownload(int state)
{
    return state == TS_DOWNLOADING || state == TS_QUEUED;
}
