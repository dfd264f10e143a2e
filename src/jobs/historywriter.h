#pragma once
// Writes the history file on a thread of its own. A whole-file write takes tens of milliseconds
// at thousands of records; done inside CDown's lock it stalled the GUI thread and every engine
// thread that reported meanwhile. Requests made while a write runs fold into one more write, so
// a burst of changes costs at most two writes, and a write never lands after a newer one.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>

#include "jobs/xmlhistory.h"

class HistoryWriter {
public:
    // What one write writes: a copy of the store and the file; an empty path writes nothing.
    // A refusal (non-empty) writes nothing and ends the write as failed with it as the reason.
    struct Snapshot {
        QString path;
        std::unique_ptr<CXMLHistory> records;
        QString refusal;
    };
    // Called on the writer's thread after every write that wrote or refused: its outcome and,
    // when it failed, the reason. No lock of the writer's is held.
    using Told = std::function<void(bool ok, const QString& reason)>;
    // Called on the writer's thread when a write starts; takes the owner's lock for the copy.
    using Take = std::function<Snapshot()>;

    explicit HistoryWriter(Take take);
    // Writes what was asked for and not written yet, then stops the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Asks for a write of the store as it is when the write starts, and returns at once with
    // the request's number. Any thread; the owner's lock may be held.
    uint64_t Request();
    // Waits until a write that started after request n has ended; true when that write (or a
    // later one that has ended since) succeeded. Never call it with the owner's lock held: the
    // write needs it for its copy.
    bool Wait(uint64_t n);
    // Wait for every request made so far.
    bool WaitAll();
    // The reason the last ended write failed; empty after a success.
    QString LastError();
    // Replaces the receiver of the writes' outcomes (none at first), after a call of the old
    // one in progress has returned. Any thread but the receiver's own call.
    void SetTold(Told told);

private:
    void Main();

    Take m_take;
    // m_mutex guards the counters, the last outcome, m_told and m_stop.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_asked = 0;    // requests so far
    uint64_t m_written = 0;  // requests covered by an ended write
    bool m_ok = true;        // outcome of the last ended write
    QString m_error;         // its reason when it failed
    Told m_told;
    bool m_telling = false;  // m_told is being called (without m_mutex)
    bool m_stop = false;
    std::thread m_thread;
};
