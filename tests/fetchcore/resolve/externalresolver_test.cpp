// The external resolver program's runs, with stand-in scripts for the faults a real one shows.

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "fetchcore/download_inf.h"
#include "fetchcore/resolve/externalprogram.h"
#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/resolver.h"
#include "records.h"
#include "sandbox.h"

namespace {

using resolve::ExternalProgram;

// Writes shell scripts into a sandbox folder and runs them through a Resolver in external-only
// mode. Each test therefore controls exactly what the external program prints, how it exits and
// what it leaves running.
class ExternalResolver : public ::testing::Test {
protected:
    // A stand-in program: a shell script with body after the #! line.
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = box.Path(name);
        // The ofstream is a temporary, so the file is closed before chmod runs and before the
        // script can be started.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // A resolver in external-only mode with that program and no proxy.
    bool Resolve(const std::string& program, resolve::MediaPlan& plan, std::string& reason,
                 uint64_t timeLimitMs = ExternalProgram::kTimeLimitMs)
    {
        const tagResolverParam param = testsupport::ResolverRecord(RESOLVER_EXTERNAL, program);
        const tagProxyParam proxy = testsupport::ProxyRecord("", 0);
        resolve::Resolver resolver(param, proxy);
        // The limits are set before Resolve. The time limit defaults to the class constant, while
        // the output cap is always kOutputCap, which the 41943040-byte row must exceed.
        resolver.SetExternalLimits(timeLimitMs, ExternalProgram::kOutputCap);
        // The scripts never read their argument, so this address is only passed along and never
        // fetched.
        return resolver.Resolve("http://127.0.0.1:9/watch?v=1", plan, reason);
    }

    // True once no process has this id, within a bound.
    static bool Gone(pid_t pid)
    {
        // 200 tries 20 ms apart bound the wait at about 4 seconds.
        for (int i = 0; i < 200; ++i) {
            // Signal 0 sends nothing; a failing kill is taken to mean no process has this id.
            if (::kill(pid, 0) != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // gtest builds a new fixture for each test, so each test gets its own sandbox.
    testsupport::Sandbox box{"resolver"};
};

TEST_F(ExternalResolver, AHangIsKilledAtTheLimitWithItsChildren)
{
    const std::string pidFile = box.Path("child.pid");
    // The script starts a background sleep, writes its pid, then blocks in the foreground.
    const std::string program =
        Script("hang", "sleep 300 &\necho $! > '" + pidFile + "'\nsleep 300\n");
    resolve::MediaPlan plan;
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    // A limit of 1500 ms must end the run well inside the 10 seconds checked below.
    EXPECT_FALSE(Resolve(program, plan, reason, 1500));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reason, "yt-dlp did not answer in time");
    EXPECT_LT(took, std::chrono::seconds(10));
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    // The recorded child must be gone too, so the kill must reach the script's children and not
    // only the script.
    EXPECT_TRUE(Gone(child));
}

TEST_F(ExternalResolver, AnExitLeavesNoChildBehind)
{
    const std::string pidFile = box.Path("child.pid");
    // The program answers and exits, while a child it started holds its output open.
    const std::string program =
        Script("leaves", "sleep 300 &\necho $! > '" + pidFile + "'\necho '{\"title\": \"t\"}'\n");
    resolve::MediaPlan plan;
    std::string reason;
    // The answer is valid JSON with a title but no formats, so resolving fails with a no-video
    // reason.
    EXPECT_FALSE(Resolve(program, plan, reason));
    EXPECT_EQ(reason, "yt-dlp found no video");
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    // This must hold even though the script itself exited on its own.
    EXPECT_TRUE(Gone(child));
}

TEST_F(ExternalResolver, FaultsEndInWords)
{
    struct Row {
        const char* name;
        const char* body;
        const char* reason;
    };
    // Reasons are expected word for word. The first row gives the last non-empty stderr line,
    // skipping the trailing blank one, after the program name. With no stderr the exit status is
    // reported. head -c prints 41943040 bytes, 40 MiB, past the output cap. The last row gives a
    // JSON object cut off mid-array.
    const Row rows[] = {
        {"non-zero exit gives its last error line",
         "echo 'WARNING: x' >&2\necho 'ERROR: Unsupported URL: http://127.0.0.1:9/watch?v=1' >&2\n"
         "echo '' >&2\nexit 1\n",
         "yt-dlp: ERROR: Unsupported URL: http://127.0.0.1:9/watch?v=1"},
        {"non-zero exit without a word", "exit 3\n", "yt-dlp: exit status 3"},
        {"40 MiB of output is refused", "head -c 41943040 /dev/zero\n",
         "yt-dlp's answer is too large"},
        {"malformed JSON", "echo '{\"title\": \"x\", \"formats\": [{'\n",
         "yt-dlp's answer is not JSON"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resolve::MediaPlan plan;
        std::string reason;
        // Each row rewrites the same file named fault in the sandbox, so a row never runs an
        // earlier row's script.
        EXPECT_FALSE(Resolve(Script("fault", r.body), plan, reason));
        EXPECT_EQ(reason, r.reason);
    }
}

TEST_F(ExternalResolver, OnlyDrmFormatsResolveButLeaveNothingToFetch)
{
    const std::string program = Script(
        "drm",
        "cat <<'EOF'\n{\"title\": \"Locked\", \"formats\": [\n"
        "{\"format_id\": \"1\", \"url\": \"https://cdn.test/1\", \"has_drm\": true}]}\nEOF\n");
    resolve::MediaPlan plan;
    std::string reason;
    // Resolving succeeds because the output parses; the DRM flag only matters once ChooseStreams
    // picks a stream.
    ASSERT_TRUE(Resolve(program, plan, reason)) << reason;
    const resolve::StreamChoice choice = resolve::ChooseStreams(plan, resolve::FormatRule());
    EXPECT_EQ(choice.reason, "no usable format: only DRM-protected formats");
}

TEST_F(ExternalResolver, MissingOrUnusableProgramsAreToldApart)
{
    std::string problem;
    EXPECT_EQ(ExternalProgram::Locate(box.Path("none"), problem), "");
    // A missing file is reported as not executable, with its full path.
    EXPECT_EQ(problem, box.Path("none") + " is not an executable program");
    const std::string plain = box.Path("plain");
    std::ofstream(plain) << "#!/bin/sh\n";
    // A file written without chmod is refused the same way.
    EXPECT_EQ(ExternalProgram::Locate(plain, problem), "");
    EXPECT_EQ(ExternalProgram::Locate(box.Path(""), problem), "");  // a folder

    // PATH is searched only in absolute folders.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // An empty path asks Locate to search PATH for yt-dlp, and this script is the one it should
    // find in the sandbox entry.
    Script("yt-dlp", "exit 0\n");
    ::setenv("PATH", (".:" + box.Path() + ":/usr/bin").c_str(), 1);
    EXPECT_EQ(ExternalProgram::Locate("", problem), box.Path("yt-dlp"));
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(ExternalProgram::Locate("", problem), "");
    // When no PATH folder holds the program, the problem reads "not installed" rather than "not
    // executable".
    EXPECT_EQ(problem, "yt-dlp is not installed");
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(ExternalResolver, StopKillsARunningProgramFromAnotherThread)
{
    const std::string program = Script("slow", "sleep 300\n");
    const tagResolverParam param = testsupport::ResolverRecord(RESOLVER_EXTERNAL, program);
    const tagProxyParam proxy = testsupport::ProxyRecord("", 0);
    resolve::Resolver resolver(param, proxy);
    // Stop comes from a second thread 300 ms into a 300-second script, while Resolve is blocked.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        resolver.Stop();
    });
    resolve::MediaPlan plan;
    // Preset to a non-empty value, so the empty result proves Resolve wrote it; an empty reason
    // tells a stop apart from a failure.
    std::string reason = "unset";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(resolver.Resolve("http://127.0.0.1:9/v", plan, reason));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(reason, "");
}

TEST_F(ExternalResolver, TheCommandLineCarriesNoSecret)
{
    const tagResolverParam param = testsupport::ResolverRecord(RESOLVER_EXTERNAL);
    std::vector<std::string> env;
    {
        const tagProxyParam proxy = testsupport::ProxyRecord("127.0.0.1", 3128);
        resolve::Resolver resolver(param, proxy);
        // The -- ends the options, so an address beginning like an option is still read as the
        // address. A proxy without credentials goes into --proxy, and env stays empty.
        EXPECT_EQ(resolver.ExternalCommand("/usr/bin/yt-dlp", "http://a.test/-v", env),
                  (std::vector<std::string>{"/usr/bin/yt-dlp", "-J", "--no-playlist",
                                            "--no-warnings", "--ignore-config", "--proxy",
                                            "http://127.0.0.1:3128", "--", "http://a.test/-v"}));
        EXPECT_TRUE(env.empty());
    }
    {
        const tagProxyParam proxy = testsupport::ProxyRecord("::1", 8080, "me", "p@ss:w");
        resolve::Resolver resolver(param, proxy);
        const std::vector<std::string> argv = resolver.ExternalCommand("yt-dlp", "http://a/", env);
        // With a user and password, the proxy leaves argv: no argument may contain ss, which is
        // part of the password.
        for (const std::string& a : argv) EXPECT_EQ(a.find("ss"), std::string::npos) << a;
        ASSERT_EQ(env.size(), 4u);
        // The user and password are percent-encoded, @ as %40 and : as %3A, and the IPv6 host is
        // bracketed.
        EXPECT_EQ(env[0], "http_proxy=http://me:p%40ss%3Aw@[::1]:8080");
    }
    {
        resolve::Resolver resolver(param, testsupport::ProxyRecord("", 0));
        // Without a proxy the command is the program, four flags, -- and the address: seven
        // entries.
        EXPECT_EQ(resolver.ExternalCommand("yt-dlp", "http://a/", env).size(), 7u);
    }
}

}  // namespace
