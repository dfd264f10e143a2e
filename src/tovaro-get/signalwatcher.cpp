/*
 * Blocks SIGINT, SIGTERM and SIGUSR1 in the constructing thread, whose mask the watcher thread
 * inherits, then waits for them there with sigwait. SIGINT or SIGTERM calls onStop; SIGUSR1, which
 * the destructor sends to that thread, ends the loop before the join.
 */
#include "tovaro-get/signalwatcher.h"

#include <utility>

#include <pthread.h>

SignalWatcher::SignalWatcher(std::function<void()> onStop) : m_onStop(std::move(onStop))
{
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    sigaddset(&m_set, SIGUSR1);  // ends the watcher
    pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher()
{
    pthread_kill(m_thread.native_handle(), SIGUSR1);
    m_thread.join();
}

void SignalWatcher::Watch()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&m_set, &signal) != 0) continue;
        if (signal == SIGUSR1) return;
        m_onStop();
    }
}
