#pragma once
// The progress reports of the engine's runs (see tests/support/progressrecorder.h), and a
// bounded wait for a polled condition.

#include <chrono>
#include <thread>

#include "progressrecorder.h"
#include "veska/mdes.h"

using Recorder = testsupport::ProgressRecorder<tagTMdesProgInfo>;

inline bool IsLastReport(const tagTMdesProgInfo& r)
{
    return testsupport::IsLastReport(r);
}

// Waits for a condition polled every few milliseconds, up to a bound.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
