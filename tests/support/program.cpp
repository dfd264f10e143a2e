#include "program.h"

#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const Outputs& outputs)
{
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!outputs.out.empty())
        posix_spawn_file_actions_addopen(&files, 1, outputs.out.c_str(), flags, 0644);
    if (!outputs.err.empty())
        posix_spawn_file_actions_addopen(&files, 2, outputs.err.c_str(), flags, 0644);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

int WaitProgram(pid_t pid, std::chrono::seconds bound)
{
    if (pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    // waitpid has no timeout: poll the child's state, a few milliseconds apart.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
