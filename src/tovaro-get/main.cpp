// tovaro-get: parses the command line and runs the chosen form.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QFile>

#include "platform/appinfo.h"
#include "tovaro-get/filemode.h"
#include "tovaro-get/options.h"
#include "tovaro-get/pagemode.h"
#include "tovaro-get/profilemode.h"

namespace {

const char* const kUsage =
    "usage: tovaro-get [--data DIR] [--save-to DIR] [--history FILE] [--max N]\n"
    "                  [--proxy HOST:PORT] [--info-only] [--profile NAME] [--events] URL...\n"
    "       tovaro-get [--data DIR] [--verbose] --file URL OUTPUT\n"
    "       tovaro-get --list-profiles\n";

int Usage(const char* problem)
{
    if (problem) std::fprintf(stderr, "tovaro-get: %s\n", problem);
    std::fputs(kUsage, stderr);
    return EXIT_USAGE;
}

// Parses argv into options; false with a message on a usage error.
bool Parse(int argc, char** argv, Options& options, std::string& problem)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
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
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 1 || n > 100) {
                problem = "--max needs a number from 1 to 100";
                return false;
            }
            options.nMax = static_cast<int>(n);
        } else if (arg == "--proxy") {
            if (!value(options.strProxy)) return false;
        } else if (arg == "--profile") {
            if (!value(options.strProfile)) return false;
        } else if (arg == "--info-only") {
            options.bInfoOnly = true;
        } else if (arg == "--events") {
            options.bEvents = true;
        } else if (arg == "--verbose") {
            options.bVerbose = true;
        } else if (arg == "--file") {
            options.bFile = true;
        } else if (arg == "--list-profiles") {
            options.bListProfiles = true;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) options.urls.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option " + arg;
            return false;
        } else {
            options.urls.push_back(arg);
        }
    }
    if (options.bListProfiles) {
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

}  // namespace

std::string DefaultDataDir()
{
    return QFile::encodeName(AppDataFolder()).toStdString();
}

int main(int argc, char** argv)
{
    Options options;
    std::string problem;
    if (!Parse(argc, argv, options, problem)) return Usage(problem.c_str());
    if (options.bFile) return RunFileMode(options);
    if (options.bListProfiles) return RunListProfiles(options);
    return RunPageMode(options);
}
