#pragma once
// Runs a built program of the project as a child process, the way the tovaro-get suites drive
// tovaro-get: arguments as given (no shell), standard output and error into files when asked,
// and a bounded wait for the exit.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct Outputs {
    std::string out;  // file that takes standard output; "" keeps the test's own
    std::string err;  // file that takes standard error; "" keeps the test's own
};

// Starts program with args (program itself is argv[0]); the process id, or -1 when it could
// not be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const Outputs& outputs = {});

// Exit status of the process, 128 + the signal when a signal ended it, or -1 when it did not
// end within the bound (it is then killed) or was never started.
int WaitProgram(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(60));

inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const Outputs& outputs = {})
{
    return WaitProgram(StartProgram(program, args, outputs));
}

}  // namespace testsupport
