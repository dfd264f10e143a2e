// tovaro-get: parses the command line and runs the chosen form.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fetchcore/download_inf.h"
#include "fetchcore/support/tracelog.h"
#include "tovaro-get/failure.h"
#include "tovaro-get/filemode.h"
#include "tovaro-get/listformats.h"
#include "tovaro-get/moduleloader.h"
#include "tovaro-get/options.h"
#include "tovaro-get/pagemodule.h"

namespace {

// Goes to standard error, after the problem, on a usage error. It goes to standard output, ahead
// of kHelp, for --help.
const char* const kUsage =
    "usage: tovaro-get [--data DIR] [--save-to DIR] [--history FILE] [--max N]\n"
    "                  [--proxy HOST:PORT] [--info-only] [--profile NAME] [--events]\n"
    "                  [--verbose] [--resolver auto|yt-dlp|builtin|none]\n"
    "                  [--format best|smallest|ID] [--segments N] URL...\n"
    "       tovaro-get [--proxy HOST:PORT] [--resolver MODE] --list-formats URL\n"
    "       tovaro-get [--data DIR] [--verbose] --file URL OUTPUT\n"
    "       tovaro-get --list-profiles\n"
    "       tovaro-get --help | --version\n";

// TOVARO_APP_ID is a string literal pasted into the default folder's text, the same way
// DefaultDataDir builds the real path.
const char* const kHelp =
    "\n"
    "Downloads the video of each page address, at most --max at once (3), the rest queued.\n"
    "\n"
    "  --data DIR         the work folder: downloads, thumbnails and the resume database\n"
    "                     (default: ~/.local/share/" TOVARO_APP_ID
    ")\n"
    "  --save-to DIR      copy each finished video there, named after its title\n"
    "  --history FILE     keep the task history in FILE, as the app does\n"
    "  --max N            downloads at the same time, 1 to 100\n"
    "  --proxy HOST:PORT  an HTTP proxy\n"
    "  --info-only        fetch title and thumbnail only\n"
    "  --profile NAME     convert each finished video (names: --list-profiles)\n"
    "  --events           one line per engine event on standard output:\n"
    "                     KEY<TAB>CODE<TAB>VALUE<TAB>TEXT\n"
    "  --verbose          the engine's trace (with the resolver's command line and time),\n"
    "                     and every engine event, on standard error\n"
    "  --resolver MODE    pages outside the site table: auto (yt-dlp when installed, then\n"
    "                     the page itself), yt-dlp, builtin (the page itself) or none\n"
    "  --format FORMAT    best (default), smallest, or an ID that --list-formats shows\n"
    "  --segments N       segments of an HLS or DASH stream fetched at the same time,\n"
    "                     1 to 16 (8)\n"
    "  --list-formats URL the formats the page offers, as a table\n"
    "  --file URL OUTPUT  download one plain file; run again after an interruption, it resumes\n"
    "  --list-profiles    the conversion profiles\n"
    "\n"
    "Exit status: 0 when every task ended as wanted, 1 otherwise, 2 on a usage error.\n";

// The engine's resolver mode for a --resolver word; -1 for an unknown one.
int ResolverMode(const std::string& word)
{
    if (word == "auto") return RESOLVER_AUTO;
    if (word == "yt-dlp") return RESOLVER_EXTERNAL;
    if (word == "builtin") return RESOLVER_BUILTIN;
    if (word == "none") return RESOLVER_NONE;
    return -1;
}

// Always returns EXIT_USAGE, so main can return its result directly. Parse sets a problem on every
// failure it reports.
int Usage(const char* problem)
{
    if (problem) std::fprintf(stderr, "tovaro-get: %s\n", problem);
    std::fputs(kUsage, stderr);
    return EXIT_USAGE;
}

// A value that is missing, empty, only blanks, or itself an option is a usage error: a typo
// such as "--save-to --max 5" must not create a folder named "--max".
bool UsableValue(const std::string& value)
{
    // Examples: "  " is rejected, "-" and "-5" pass because a single dash is not an option here,
    // and "--max" is rejected. "-5" then fails --max's own range check.
    if (value.find_first_not_of(" \t\r\n") == std::string::npos) return false;
    return value.size() < 2 || value.compare(0, 2, "--") != 0;
}

// Parses argv into options; false with a message on a usage error.
bool Parse(int argc, char** argv, Options& options, std::string& problem)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument only when it is usable, and advances i past it so the value is
        // never read again as an option or a URL. On failure the message names the option, as in
        // "--data needs a value".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || !UsableValue(argv[i + 1])) {
                problem = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--data") {
            if (!value(options.strDataDir)) return false;
        } else if (arg == "--save-to") {
            if (!value(options.strSaveTo)) return false;
        } else if (arg == "--history") {
            if (!value(options.strHistory)) return false;
        } else if (arg == "--max") {
            std::string text;
            if (!value(text)) return false;
            char* end = nullptr;
            // The end pointer must reach the terminator, so "5x" is refused. For example, "--max
            // 12" gives 12, while "--max 0" and "--max 101" give the range message.
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 1 || n > 100) {
                problem = "--max needs a number from 1 to 100";
                return false;
            }
            options.nMax = static_cast<int>(n);
        } else if (arg == "--segments") {
            std::string text;
            if (!value(text)) return false;
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 1 || n > 16) {
                problem = "--segments needs a number from 1 to 16";
                return false;
            }
            options.nSegments = static_cast<int>(n);
        } else if (arg == "--proxy") {
            if (!value(options.strProxy)) return false;
        } else if (arg == "--profile") {
            if (!value(options.strProfile)) return false;
        } else if (arg == "--resolver") {
            if (!value(options.strResolver)) return false;
            // Only the word is stored. RunForm maps it to the engine's mode again with the same
            // function.
            if (ResolverMode(options.strResolver) < 0) {
                problem = "--resolver needs auto, yt-dlp, builtin or none";
                return false;
            }
        } else if (arg == "--format") {
            if (!value(options.strFormat)) return false;
            // The text must fit the fixed szFormat buffer with its terminator, because RunForm
            // copies it there.
            if (options.strFormat.size() >= sizeof(tagResolverParam{}.szFormat)) {
                problem = "--format needs best, smallest or a format id";
                return false;
            }
        } else if (arg == "--list-formats") {
            // The form flags only record what was asked. Whether they fit together is checked
            // after the loop, and RunForm decides which form runs.
            options.bListFormats = true;
        } else if (arg == "--info-only") {
            options.bInfoOnly = true;
        } else if (arg == "--events") {
            options.bEvents = true;
        } else if (arg == "--file") {
            options.bFile = true;
        } else if (arg == "--list-profiles") {
            options.bListProfiles = true;
        } else if (arg == "--verbose" || arg == "-v") {
            options.bVerbose = true;
        } else if (arg == "--help" || arg == "-h") {
            options.bHelp = true;
        } else if (arg == "--version") {
            options.bVersion = true;
        } else if (arg == "--") {
            // Every argument after "--" is a URL, even one that starts with a dash.
            for (++i; i < argc; ++i) options.urls.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option " + arg;
            return false;
        } else {
            options.urls.push_back(arg);
        }
    }
    // --help and --version skip every later check, so "--help --file" with no URLs still succeeds.
    if (options.bHelp || options.bVersion) return true;
    // With --file the second entry is the output path, so a blank output is refused here too.
    for (const std::string& url : options.urls) {
        if (url.find_first_not_of(" \t\r\n") == std::string::npos) {
            problem = options.bFile ? "an empty URL or output file" : "an empty URL";
            return false;
        }
    }
    // The forms are checked in this order: --list-formats, then --list-profiles, then --file. For
    // example, "--list-formats --file A B" fails with the --list-formats message.
    if (options.bListFormats) {
        if (options.bFile || options.bListProfiles || options.urls.size() != 1) {
            problem = "--list-formats needs one URL";
            return false;
        }
    } else if (options.bListProfiles) {
        if (options.bFile || !options.urls.empty()) {
            problem = "--list-profiles takes no other arguments";
            return false;
        }
    } else if (options.bFile) {
        if (options.urls.size() != 2) {
            problem = "--file needs a URL and an output file";
            return false;
        }
    } else if (options.urls.empty()) {
        problem = "no URL given";
        return false;
    }
    return true;
}

// Runs the form the options ask for. A plain file is fetched by this program alone, without
// Qt; page addresses and the profile list need the page module (pagemodule.h).
int RunForm(const Options& options)
{
    // File mode returns before the resolver and segment settings are made, because it never uses
    // them.
    if (options.bFile) return RunFileMode(options);
    // Page addresses outside the site table go to the resolver this way.
    tagResolverParam resolver{};
    resolver.nMode = ResolverMode(options.strResolver);
    std::snprintf(resolver.szFormat, sizeof resolver.szFormat, "%s", options.strFormat.c_str());
    DownloadSetResolverParam(&resolver);
    // Only a positive count is passed on; any other value leaves the engine's own segment count in
    // place.
    if (options.nSegments > 0) DownloadSetStreamSegments(options.nSegments);
    if (options.bListFormats) return RunListFormats(options);
    std::string error;
    using Entry = const PageModuleApi* (*)();
    // The page module is loaded only past this point, so --file and --list-formats never load it.
    // The symbol is cast to a function that returns the module's table of entry points.
    auto entry = reinterpret_cast<Entry>(LoadModuleEntry(kPageModule, kPageModuleSymbol, error));
    if (!entry) {
        std::fprintf(stderr, "tovaro-get: cannot load %s: %s\n", kPageModule, error.c_str());
        return EXIT_SOME_FAILED;
    }
    const PageModuleApi* api = entry();
    if (options.bListProfiles) return api->runListProfiles(options);
    // The module reports failures with this program's DescribeFailure, which it receives through
    // the host table.
    const PageHost host = {&DescribeFailure};
    return api->runPageMode(options, host);
}

}  // namespace

// Examples: with XDG_DATA_HOME=/x the result is "/x/ID". With no XDG_DATA_HOME and HOME="/h//" the
// trailing slashes are dropped, giving "/h/.local/share/ID". With HOME unset, empty or "/" the
// result is "/.local/share/ID".
std::string DefaultDataDir()
{
    // The folder the app's platform layer names (AppDataFolder: Qt's generic data location
    // and the application id), found here without Qt.
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string folder = home && *home ? home : "/";
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        base = (folder == "/" ? std::string() : folder) + "/.local/share";
    }
    return base + "/" TOVARO_APP_ID;
}

int main(int argc, char** argv)
{
    // --help and --version are answered before the data folder is chosen, so they never read the
    // environment. An empty --data is refused in Parse, so only a missing one falls back to the
    // default.
    Options options;
    std::string problem;
    if (!Parse(argc, argv, options, problem)) return Usage(problem.c_str());
    if (options.bHelp) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return EXIT_ALL_DONE;
    }
    if (options.bVersion) {
        std::printf("tovaro-get %s\n", TOVARO_VERSION);
        return EXIT_ALL_DONE;
    }
    if (options.strDataDir.empty()) options.strDataDir = DefaultDataDir();
    // The trace is opened before any form starts, so the whole run is traced.
    if (options.bVerbose) myLog.Open(std::string());  // the engine's trace on standard error
    return RunForm(options);
}

#if defined(__SANITIZE_THREAD__)
// Thread-sanitizer builds only: Qt is not built with the sanitizer, so the locks inside the
// thread pool that releases CDown's requests are invisible to it, and the pool's own
// bookkeeping looks like a race. Reports of calls made from within libQt6Core are dropped.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n";
}
#endif
