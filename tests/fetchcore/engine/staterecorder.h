/*
 * Collects every state callback into a mutex-guarded list of StateEvent records, filled through
 * the static Callback that Environment installs with the recorder as owner pointer. Tests read
 * copies with Events or Codes. WaitFor and WaitUntil block on the condition variable that each Add
 * signals, and return false once the bound runs out.
 */
#pragma once
// Records the engine's state callbacks from any thread and lets a test wait for them with a
// bound instead of sleeping.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetchcore/download_inf.h"

namespace testing_engine {

// One callback as received: a copy of the task id, the code, whether a payload came, its number
// and text, and the thread that called.
struct StateEvent {
    std::string taskId;
    tagDownloadStateCode code;
    bool hasPayload;
    double value;
    std::string text;
    std::thread::id thread;
};

class StateRecorder {
public:
    // owner must be the StateRecorder that Environment stored in pUIObjtct. The payload is read as
    // tagStatePayload, and 0 is returned on every call.
    static int Callback(void* owner, const char* taskId, tagDownloadStateCode code,
                        const void* payload)
    {
        static_cast<StateRecorder*>(owner)->Add(taskId, code,
                                                static_cast<const tagStatePayload*>(payload));
        return 0;
    }

    tagEnvironmentData Environment(const std::string& dataPath)
    {
        // Zeroing first leaves every other field zero and keeps a terminator after strncpy, which
        // copies at most size-1 bytes.
        tagEnvironmentData env;
        std::memset(&env, 0, sizeof(env));
        env.pUIObjtct = this;
        env.StateCallBack = Callback;
        env.nThreadNumber = 3;
        env.nReserved1 = -1;
        env.nReserved2 = -1;
        std::strncpy(env.szDataPath, dataPath.c_str(), sizeof(env.szDataPath) - 1);
        return env;
    }

    std::vector<StateEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Returns a copy, so callers can iterate while block threads keep adding.
        return m_Events;
    }

    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (const StateEvent& e : Events()) codes.push_back(e.code);
        return codes;
    }

    // Waits until an event with this code arrived (true) or the bound passed (false).
    bool WaitFor(tagDownloadStateCode code, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // wait_for with a predicate rechecks after each notify and returns the predicate's last
        // result, so an event that is already present returns true at once.
        return m_Changed.wait_for(lock, bound, [&] {
            for (const StateEvent& e : m_Events) {
                if (e.code == code) return true;
            }
            return false;
        });
    }

    // Waits until the predicate over the events holds, or the bound passed.
    bool WaitUntil(const std::function<bool(const std::vector<StateEvent>&)>& done,
                   std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, bound, [&] { return done(m_Events); });
    }

    // Does not notify, so waiters wake only on the next Add.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.clear();
    }

private:
    void Add(const char* taskId, tagDownloadStateCode code, const tagStatePayload* payload)
    {
        // The event is built before the lock is taken. A task id is read up to 64 bytes and a null
        // id is recorded as <null>. A missing payload gives value 0 and empty text.
        StateEvent e{taskId != nullptr ? std::string(taskId, strnlen(taskId, 64)) : "<null>",
                     code,
                     payload != nullptr,
                     payload != nullptr ? payload->dValue : 0,
                     payload != nullptr && payload->szText != nullptr ? payload->szText : "",
                     std::this_thread::get_id()};
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(e);
        m_Changed.notify_all();
    }

    std::mutex m_Mutex;  // guards m_Events
    // Signalled by each Add. WaitFor and WaitUntil wait on it while holding m_Mutex.
    std::condition_variable m_Changed;
    std::vector<StateEvent> m_Events;
};

}  // namespace testing_engine
