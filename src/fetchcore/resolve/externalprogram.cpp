#include "fetchcore/resolve/externalprogram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace resolve {

namespace {

// Standard error matters only for its last line; a chatty program keeps only this much.
const size_t kErrorTail = 64 * 1024;

uint64_t NowMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// True once the child has exited; it stays unreaped (a zombie keeps its group id taken).
bool Exited(pid_t pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid == pid;
}

struct Pipe {
    int fd[2] = {-1, -1};
    bool Open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void Close(int end)
    {
        if (fd[end] >= 0) ::close(fd[end]);
        fd[end] = -1;
    }
    ~Pipe()
    {
        Close(0);
        Close(1);
    }
};

}  // namespace

void ExternalProgram::SetLimits(uint64_t timeLimitMs, size_t outputCap)
{
    m_uTimeLimitMs = timeLimitMs;
    m_uOutputCap = outputCap;
}

std::string ExternalProgram::Locate(const std::string& configured, std::string& problem)
{
    problem.clear();
    if (!configured.empty()) {
        if (IsExecutableFile(configured)) return configured;
        problem = configured + " is not an executable program";
        return std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        from = to + 1;
        // An empty or relative entry would make the current folder choose the program.
        if (dir.empty() || dir[0] != '/') continue;
        const std::string candidate = dir + "/yt-dlp";
        if (IsExecutableFile(candidate)) return candidate;
    }
    problem = "yt-dlp is not installed";
    return std::string();
}

std::string ExternalProgram::LastErrorLine() const
{
    size_t end = m_strError.size();
    while (end > 0) {
        const size_t start = m_strError.rfind('\n', end - 1);
        const size_t first = start == std::string::npos ? 0 : start + 1;
        std::string line = m_strError.substr(first, end - first);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) return line.substr(0, 300);
        if (start == std::string::npos) break;
        end = start;
    }
    return std::string();
}

ExternalProgram::Outcome ExternalProgram::Run(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& extraEnvironment)
{
    m_strOutput.clear();
    m_strError.clear();
    m_nExitCode = 0;
    m_uElapsedMs = 0;
    if (m_bStop) return Outcome::Stopped;
    if (argv.empty()) return Outcome::NotStarted;

    Pipe out;
    Pipe err;
    if (!out.Open() || !err.Open()) return Outcome::NotStarted;

    // The environment: the caller's, with the extra entries in place of their names.
    std::map<std::string, std::string> byName;
    std::vector<std::string> order;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (byName.emplace(name, entry).second) order.push_back(name);
    }
    for (const std::string& entry : extraEnvironment) {
        const std::string name = entry.substr(0, entry.find('='));
        if (byName.count(name) == 0) order.push_back(name);
        byName[name] = entry;
    }
    std::vector<std::string> envText;
    for (const std::string& name : order) envText.push_back(byName[name]);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(&a[0]);
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
    // The engine's database and sockets stay the engine's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a kill reaches every child it starts; default signal
    // handling, since the engine's caller may ignore some.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigemptyset(&all);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&all, sig);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return Outcome::NotStarted;
    out.Close(1);
    err.Close(1);

    const uint64_t start = NowMs();
    Outcome outcome = Outcome::Finished;
    bool outOpen = true;
    bool errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        if (m_bStop) {
            outcome = Outcome::Stopped;
            break;
        }
        const uint64_t elapsed = NowMs() - start;
        if (elapsed >= m_uTimeLimitMs) {
            outcome = Outcome::TimedOut;
            break;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (outOpen) fds[count++] = {out.fd[0], POLLIN, 0};
        if (errOpen) fds[count++] = {err.fd[0], POLLIN, 0};
        // Short waits, so that a stop from another thread is seen soon.
        const int wait = static_cast<int>(std::min<uint64_t>(100, m_uTimeLimitMs - elapsed));
        const int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) break;
        // A program that has exited while a child of its own still holds the pipes open:
        // what it wrote is all there is.
        if (ready == 0 && Exited(pid)) break;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0) continue;
            const bool isOut = fds[i].fd == out.fd[0];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                (isOut ? outOpen : errOpen) = false;
                continue;
            }
            if (isOut) {
                if (m_strOutput.size() + static_cast<size_t>(n) > m_uOutputCap) {
                    outcome = Outcome::TooLarge;
                    break;
                }
                m_strOutput.append(buffer, static_cast<size_t>(n));
            } else {
                m_strError.append(buffer, static_cast<size_t>(n));
                if (m_strError.size() > kErrorTail)
                    m_strError.erase(0, m_strError.size() - kErrorTail);
            }
        }
        if (outcome != Outcome::Finished) break;
    }

    // The program is not reaped before its group is killed: while it is unreaped its group id
    // cannot be taken by another process, so the kill reaches only its own children. Its
    // exit is awaited without reaping, then every process left in the group is killed.
    // A program that closed its output but runs on is held to the same limit.
    while (outcome == Outcome::Finished && !Exited(pid)) {
        if (m_bStop) {
            outcome = Outcome::Stopped;
        } else if (NowMs() - start >= m_uTimeLimitMs) {
            outcome = Outcome::TimedOut;
        } else {
            ::usleep(20 * 1000);
        }
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_uElapsedMs = NowMs() - start;
    if (outcome == Outcome::Finished) {
        m_nExitCode = WIFEXITED(status) ? WEXITSTATUS(status)
                                        : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
    } else {
        m_nExitCode = -SIGKILL;
    }
    return outcome;
}

}  // namespace resolve
