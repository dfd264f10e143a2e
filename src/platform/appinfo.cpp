/*
 * Answers fixed facts about the application from build-time constants: attribute lookups copy the
 * id, version or name into a caller's buffer, and the Qt helpers return them as strings or build
 * the data folder path.
 */
#include "platform/appinfo.h"

#include <cstring>

#include <QStandardPaths>

namespace {

const char kAppId[] = TOVARO_APP_ID;
const char kVersion[] = TOVARO_VERSION;
const char kName[] = "Tovaro";

// Copies text with its terminator when it fits into the caller's buffer.
int CopyInfo(char* buffer, const char* text)
{
    const size_t length = std::strlen(text);
    // An empty text, or one whose terminator would not fit in kInfoBufferSize bytes, fails with -1
    // and copies nothing.
    if (length == 0 || length >= static_cast<size_t>(kInfoBufferSize)) return -1;
    std::memcpy(buffer, text, length + 1);
    return 0;
}

}  // namespace

int GetBundleIdentifier(char* buffer)
{
    if (!buffer) return -1;
    // The buffer is zeroed first, so it is cleared even when the copy fails.
    std::memset(buffer, 0, kInfoBufferSize);
    return CopyInfo(buffer, kAppId);
}

int GetInfoAttribute(char* buffer, const char* key)
{
    if (!buffer || !key) return -1;
    const char* value = nullptr;
    if (std::strcmp(key, "CFBundleIdentifier") == 0) {
        value = kAppId;
    } else if (std::strcmp(key, "CFBundleVersion") == 0 ||
               std::strcmp(key, "CFBundleShortVersionString") == 0) {
        value = kVersion;
    } else if (std::strcmp(key, "CFBundleName") == 0) {
        value = kName;
    }
    // An unknown key returns -1 and leaves the buffer untouched.
    return value ? CopyInfo(buffer, value) : -1;
}

QString AppId()
{
    return QString::fromUtf8(kAppId);
}

QString AppVersion()
{
    return QString::fromUtf8(kVersion);
}

QString AppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + AppId();
}
