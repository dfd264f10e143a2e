#pragma once
// Unit conversions of the engine in one place: libav time bases <-> milliseconds, and the
// progress of a run in hundredths of a percent.

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace veska {

constexpr int kProgressComplete = 10000;  // hundredths of a percent

// AV_TIME_BASE_Q without its compound literal, which is not C++.
constexpr AVRational kAvTimeBase{1, AV_TIME_BASE};

inline int64_t ToMilliseconds(int64_t ts, AVRational timeBase)
{
    return av_rescale_q(ts, timeBase, AVRational{1, 1000});
}

// Hundredths of a percent of done out of total, kept below complete: only the end of a run
// reports kProgressComplete.
inline int ProgressOf(int64_t doneMs, int64_t totalMs)
{
    if (totalMs <= 0 || doneMs <= 0) return 0;
    const int64_t p = doneMs * kProgressComplete / totalMs;
    return p >= kProgressComplete ? kProgressComplete - 1 : static_cast<int>(p);
}

}  // namespace veska
