#pragma once
// The one conversion between the engine's download progress (percent, two decimals, 0..100)
// and the task list's and the history's progress (hundredths of a percent, 0..10000).

#include <cmath>

constexpr int kHundredthsComplete = 10000;

// Rounded to the nearest hundredth and kept within 0..10000; a value that is not a number
// reads as 0.
inline int PercentToHundredths(double percent)
{
    if (!(percent > 0)) return 0;
    if (percent >= 100.0) return kHundredthsComplete;
    return static_cast<int>(std::lround(percent * 100.0));
}

inline double HundredthsToPercent(int hundredths)
{
    return hundredths / 100.0;
}
