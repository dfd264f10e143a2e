// Arbitrary files against the task history loader; what loads must survive a save and a load.

#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "jobs/xmlhistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString input = QString("/tmp/fuzz-history-%1.xml").arg(::getpid());
    static const QString again = QString("/tmp/fuzz-history-%1-again.xml").arg(::getpid());
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    CXMLHistory history;
    history.LoadFromFile(input);

    // Every record that loaded is written and read back: a save never loses a record.
    if (!history.SaveToFile(again)) __builtin_trap();
    CXMLHistory reloaded;
    reloaded.LoadFromFile(again);
    if (reloaded.count() != history.count()) __builtin_trap();
    return 0;
}
