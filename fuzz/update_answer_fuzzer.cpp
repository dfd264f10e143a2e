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
        // Only a version's own text is never newer: "2.01" and "2.1" are each newer than the
        // other, as the comparison's rule has it.
        if (IsNewerVersion(answer.strVersion, answer.strVersion)) __builtin_trap();
        IsNewerVersion(answer.strVersion, answer.strCheckSum);
    }
    return 0;
}
