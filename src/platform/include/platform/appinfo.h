#pragma once
// The program's identity, fixed at build time: the reverse-domain application id (which names
// the data folder, the keychain service and the desktop entry) and the project version.

#include <QString>

// Room of the callers' buffers for GetBundleIdentifier and GetInfoAttribute, terminator included.
constexpr int kInfoBufferSize = 200;

// Zero-fills buffer (kInfoBufferSize bytes) and copies the application id into it as UTF-8
// with its terminator. Returns 0, or -1 when there is no id.
int GetBundleIdentifier(char* buffer);

// Copies the information value named key into buffer (kInfoBufferSize bytes, zero-filled by
// the caller) as UTF-8 with its terminator and returns 0. Known keys: "CFBundleIdentifier",
// "CFBundleVersion", "CFBundleShortVersionString", "CFBundleName". An unknown key, or a value
// that does not fit with its terminator (values are never cut), returns -1 and leaves buffer
// untouched.
int GetInfoAttribute(char* buffer, const char* key);

// The same values as Qt strings.
QString AppId();
QString AppVersion();

// The per-user data folder: the XDG data home ($XDG_DATA_HOME, normally ~/.local/share) + "/" +
// AppId(). Not created here.
QString AppDataFolder();
