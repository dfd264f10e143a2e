/*
 * Turns byte counts into size texts in GB, MB or KB (powers of 1024), parses such texts back into
 * bytes, and formats milliseconds as clock time. GetSizeString and GetSizeToLong use the same unit
 * factors, so "0KB" from the first parses back to 0, and "1.50 GB" parses back to 1610612736.
 */
#include "platform/sizetext.h"

#include <cmath>
#include <limits>

namespace {

constexpr long long kGiB = 1073741824LL;
constexpr long long kMiB = 1048576LL;
constexpr long long kKiB = 1024LL;

}  // namespace

// QString::asprintf and QString::toDouble ignore the locale: '.' is always the decimal mark.
void GetSizeString(long long bytes, QString& out)
{
    // Zero and negative counts both give "0KB".
    if (bytes <= 0) {
        out = QStringLiteral("0KB");
    } else if (bytes >= kGiB) {
        const float value = static_cast<float>(static_cast<double>(bytes) / kGiB);
        // Two decimals: 1610612736 bytes gives "1.50 GB".
        out = QString::asprintf("%.2f GB", static_cast<double>(value));
    } else if (bytes >= kMiB) {
        const float value = static_cast<float>(static_cast<double>(bytes) / kMiB);
        out = QString::asprintf("%.2f MB", static_cast<double>(value));
    } else {
        // Whole kilobytes rounded down, never below 1: 500 bytes gives "1 KB", and 1536 bytes also
        // gives "1 KB".
        out = QString::asprintf("%lld KB", qMax(1LL, bytes / kKiB));
    }
}

void GetTimeString(long ms, QString& out, bool withMs)
{
    if (ms < 0) ms = 0;
    long hours = ms / 3600000;
    // Minutes and seconds are the remainders within the hour and the minute: 3661500 ms gives 1
    // hour, 1 minute, 1 second and 500 ms left over.
    long minutes = ms / 60000 - 60 * hours;
    long seconds = ms / 1000 - 60 * (ms / 60000);
    const long rest = ms % 1000;
    if (withMs) {
        out = QString::asprintf("%02ld:%02ld:%02ld.%03ld", hours, minutes, seconds, rest);
        return;
    }
    // Only a remainder over 500 rounds up, and the carry can run on into minutes and hours: 59999
    // ms gives "00:01:00", while 3661500 ms stays "01:01:01".
    if (rest > 500 && ++seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    out = QString::asprintf("%02ld:%02ld:%02ld", hours, minutes, seconds);
}

qint64 GetSizeToLong(const QString& text)
{
    struct Unit {
        const char* name;
        long long factor;
    };
    // Units are tried in the order GB, MB, KB. The first one found after the start of the text
    // decides, and a number that will not parse gives 0 without trying the rest.
    static const Unit units[] = {{"GB", kGiB}, {"MB", kMiB}, {"KB", kKiB}};
    for (const Unit& unit : units) {
        const int at = text.lastIndexOf(QLatin1String(unit.name));
        // A unit at index 0 has no number before it, so it is passed over just like a unit that is
        // absent.
        if (at <= 0) continue;
        bool ok = false;
        const double number = text.left(at).simplified().toDouble(&ok);
        if (!ok || !std::isfinite(number)) return 0;
        // "1.5 MB" gives 1.5 * 1048576 = 1572864; any fraction of a byte is cut off.
        const double bytes = std::trunc(number * static_cast<double>(unit.factor));
        // The conversion of a double outside the 64-bit range is undefined; keep to the range.
        constexpr double kLimit = 9223372036854775807.0;
        if (bytes >= kLimit) return std::numeric_limits<qint64>::max();
        if (bytes <= -kLimit) return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(bytes);
    }
    return 0;
}
