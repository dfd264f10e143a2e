// Arbitrary bytes as the update service's answer: reading never crashes, and a version never
// compares as newer than itself.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "update/updateanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tagUpdateAnswer answer;
    QString error;
    if (ReadUpdateAnswer(bytes, answer, error)) {
        if (IsNewerVersion(answer.strVersion, answer.strVersion)) __builtin_trap();
        // Both orders newer at once would offer an update back and forth.
        if (IsNewerVersion(answer.strVersion, answer.strCheckSum) &&
            IsNewerVersion(answer.strCheckSum, answer.strVersion))
            __builtin_trap();
    }
    return 0;
}
