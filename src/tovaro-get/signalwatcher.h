#pragma once

#include <functional>
#include <thread>

#include <signal.h>

// Takes SIGINT and SIGTERM on a thread of its own, so that no engine code runs in a signal
// handler, and calls onStop on that thread for each of them. Construct it before any other
// thread starts: the constructing thread blocks the signals and every later thread inherits
// the mask.
class SignalWatcher {
public:
    explicit SignalWatcher(std::function<void()> onStop);
    ~SignalWatcher();

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    void Watch();

    std::function<void()> m_onStop;
    sigset_t m_set;
    std::thread m_thread;
};
