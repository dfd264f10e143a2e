// Arbitrary bytes as the settings file: reading never crashes, the values stay in their
// ranges, and what is read survives a save and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "platform/config.h"

namespace {

const char* const kKeyWord = "Tovaro";

bool SameValues(const Config& a, const Config& b)
{
    return a.GetSavePath() == b.GetSavePath() && a.GetAutoUpdate() == b.GetAutoUpdate() &&
           a.GetAutoDays() == b.GetAutoDays() && a.GetDate() == b.GetDate() &&
           a.GetUseProxy() == b.GetUseProxy() && a.GetProxyType() == b.GetProxyType() &&
           a.GetProxyHost() == b.GetProxyHost() && a.GetProxyPort() == b.GetProxyPort() &&
           a.GetProxyUserName() == b.GetProxyUserName() &&
           a.getAddOneValue() == b.getAddOneValue() &&
           a.getCheckOrigianlValue() == b.getCheckOrigianlValue() &&
           a.getMaxRunValue() == b.getMaxRunValue() && a.getUseMaxRun() == b.getUseMaxRun() &&
           a.getCheckShow() == b.getCheckShow();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Folders of this process only; no session bus, so the keychain is found missing at once.
    const QString home = QString("/tmp/fuzz-settings-%1").arg(::getpid());
    QDir().mkpath(home);
    ::setenv("XDG_DATA_HOME", home.toLocal8Bit().constData(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = [] {
        Config probe(kKeyWord, kKeyWord);
        return probe.GetSettingsFile();
    }();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Config first(kKeyWord, kKeyWord);
    if (first.getMaxRunValue() < Config::kMinMaxRun || first.getMaxRunValue() > Config::kMaxMaxRun)
        __builtin_trap();
    first.Save();
    Config second(kKeyWord, kKeyWord);
    if (!SameValues(first, second)) __builtin_trap();
    return 0;
}
