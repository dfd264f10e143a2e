/*
 * Request raises m_asked and wakes Main, which takes a snapshot through m_take without holding
 * m_mutex, writes it, and then marks the requests it covered as written. Wait and WaitAll sleep on
 * m_changed until m_written reaches their number. The destructor sets m_stop, and Main writes what
 * is still asked for before it returns.
 */
#include "jobs/historywriter.h"

#include <QtGlobal>

HistoryWriter::HistoryWriter(Take take) : m_take(std::move(take))
{
    m_thread = std::thread(&HistoryWriter::Main, this);
}

HistoryWriter::~HistoryWriter()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

uint64_t HistoryWriter::Request()
{
    uint64_t n;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        n = ++m_asked;
    }
    m_changed.notify_all();
    return n;
}

bool HistoryWriter::Wait(uint64_t n)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [&] { return m_written >= n; });
    return m_ok;
}

bool HistoryWriter::WaitAll()
{
    uint64_t asked;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        asked = m_asked;
    }
    return Wait(asked);
}

QString HistoryWriter::LastError()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_error;
}

void HistoryWriter::SetTold(Told told)
{
    // Waits for a call of the old receiver in progress: its owner may go right after this.
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return !m_telling; });
    m_told = std::move(told);
}

void HistoryWriter::Main()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
        m_changed.wait(hold, [this] { return m_asked > m_written || m_stop; });
        if (m_asked == m_written) return;  // stopping, with nothing left to write
        // Every request made up to now sees the store as it is copied below, or later.
        const uint64_t covered = m_asked;
        hold.unlock();
        Snapshot snapshot = m_take();
        QString error = snapshot.refusal;
        bool ok = error.isEmpty();
        if (ok && !snapshot.path.isEmpty())
            ok = snapshot.records->SaveToFile(snapshot.path, &error);
        if (!ok)
            qWarning("The task history could not be written to %s: %s", qPrintable(snapshot.path),
                     qPrintable(error));
        hold.lock();
        // covered is used rather than m_asked because requests made during the write may not be in
        // this snapshot. For example, with 3 asked at the copy and 5 by the end, m_written becomes
        // 3 and the loop writes once more.
        m_written = covered;
        m_ok = ok;
        m_error = ok ? QString() : error;
        const Told told = m_told;
        const bool wrote = !snapshot.path.isEmpty();
        m_changed.notify_all();
        if (told && wrote) {
            // Set so that SetTold waits until this call ends. The receiver runs without m_mutex
            // and may call LastError or Request without deadlock.
            m_telling = true;
            hold.unlock();
            told(ok, error);
            hold.lock();
            m_telling = false;
            m_changed.notify_all();
        }
    }
}
