#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

// The engine's trace log: one line per HTTP request (method, address, range, status or the HTTP
// library's error text, bytes), per retry and per download decision (resume, fresh start and
// why). Off until a caller opens it; then every engine thread writes to it. Addresses are written
// without user information, and proxy credentials are never written.
namespace TraceLog {

class TraceLog {
public:
    // name: what the log calls itself; configFile: kept for its callers, never read.
    TraceLog(std::string name, std::string configFile);
    ~TraceLog();

    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Starts writing to standard error ("" or "-") or appending to the file at path. False (and
    // the log stays as it was) when the file cannot be opened. Any thread.
    bool Open(const std::string& path);
    // Stops writing and closes a file it opened. Any thread.
    void Close();
    bool Enabled() const { return m_bEnabled; }

    // One line: time, thread and the formatted text. Does nothing while the log is off.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& Name() const { return m_strName; }

private:
    std::string m_strName;
    std::string m_strConfigFile;
    std::atomic<bool> m_bEnabled{false};  // read without the lock, so a closed log costs nothing
    std::mutex m_Lock;                    // guards m_pFile and keeps lines whole
    FILE* m_pFile = nullptr;
    bool m_bOwnFile = false;
};

// The address as the log shows it: "user:password@" removed.
std::string LoggedUrl(const std::string& url);

// A line of the log made safe for a terminal, as the program prints page text: line breaks
// and tabs become blanks, every other control character (C0, DEL, C1: the start of an escape
// sequence) becomes "?", and each byte that is not part of valid UTF-8 becomes U+FFFD. Write
// passes every line through it, since the log repeats server and page text (addresses,
// redirect targets) as it came.
std::string PrintableLine(const std::string& text);

}  // namespace TraceLog

// The library's one trace log, built at load time and off until a caller opens it.
extern const char* const LOG_NAME;         // "videodownload"
extern const char* const LOG_CONFIG_FILE;  // "videodownload.config", beside the program
extern TraceLog::TraceLog myLog;
