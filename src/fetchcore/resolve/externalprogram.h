#pragma once
// One run of the external resolver program as a child process: started without a shell in a
// process group of its own, its standard output collected up to a cap, its standard error's
// last line kept, bounded in time; on the limit, the cap or Stop the whole group (the program
// and every child it started) is killed.
//
// Threads: Run on one thread; Stop from any thread, once or more.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace resolve {

class ExternalProgram {
public:
    enum class Outcome {
        Finished,    // exited by itself; see ExitCode
        NotStarted,  // the program could not be started (missing, not executable)
        TimedOut,    // killed at the time limit
        TooLarge,    // killed when its output passed the cap
        Stopped,     // killed by Stop
    };

    // The limits a run starts with: 60 s and 32 MiB of standard output by default.
    static const uint64_t kTimeLimitMs = 60000;
    static const size_t kOutputCap = 32 * 1024 * 1024;
    void SetLimits(uint64_t timeLimitMs, size_t outputCap);

    // Runs argv (argv[0] the program's path; no shell: no argument is ever interpreted) with
    // the caller's environment plus extraEnvironment ("NAME=value" entries, which replace the
    // caller's of the same name), standard input from /dev/null, and no other open descriptor.
    // Blocks until the group is gone.
    Outcome Run(const std::vector<std::string>& argv,
                const std::vector<std::string>& extraEnvironment = {});

    // Any thread: kills the running group, and makes a later Run return Stopped at once.
    void Stop() { m_bStop = true; }

    const std::string& Output() const { return m_strOutput; }
    // The last non-empty line of standard error (trimmed, at most 300 bytes); "" for none.
    std::string LastErrorLine() const;
    int ExitCode() const { return m_nExitCode; }  // exit status, or -signal when killed
    uint64_t ElapsedMs() const { return m_uElapsedMs; }

    // The program's path: configured when not empty (it must be an executable file), else
    // "yt-dlp" looked for in PATH. "" when there is none; problem then says why in words.
    static std::string Locate(const std::string& configured, std::string& problem);

private:
    std::atomic<bool> m_bStop{false};
    uint64_t m_uTimeLimitMs = kTimeLimitMs;
    size_t m_uOutputCap = kOutputCap;
    std::string m_strOutput;
    std::string m_strError;  // the tail of standard error
    int m_nExitCode = 0;
    uint64_t m_uElapsedMs = 0;
};

}  // namespace resolve
