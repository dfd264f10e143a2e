#pragma once
// Texts of sizes and durations for the task list and the library, and the reading of a size
// text back into bytes (the library sorts its size column with it). The texts never depend on
// the user's locale: the decimal mark is always '.', so GetSizeToLong reads back what
// GetSizeString wrote under any locale.

#include <QString>
#include <QtGlobal>

// bytes <= 0: "0KB"; from 2^30: "%.2f GB"; from 2^20: "%.2f MB"; otherwise "%lld KB" of whole
// KiB, at least 1. The GB and MB values are rounded to single precision first.
void GetSizeString(long long bytes, QString& out);

// ms as "HH:MM:SS" (the seconds rounded up from 501 ms on) or, with withMs, "HH:MM:SS.mmm".
// Hours take as many digits as they need. A negative duration reads as 0.
void GetTimeString(long ms, QString& out, bool withMs);

// Bytes of a size text: the number before the last "GB", "MB" or "KB" (checked in this order,
// case-sensitive, the unit after at least one character) times 2^30, 2^20 or 2^10, truncated
// toward zero. No unit, or no number before it, gives 0; a value beyond the 64-bit range gives
// the largest one.
qint64 GetSizeToLong(const QString& text);
