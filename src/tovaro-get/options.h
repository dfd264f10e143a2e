#pragma once

#include <string>
#include <vector>

// The command line of tovaro-get, as main parses it:
//   tovaro-get [--data DIR] [--save-to DIR] [--history FILE] [--max N] [--proxy HOST:PORT]
//              [--info-only] [--profile NAME] [--events] [--verbose]
//              [--resolver auto|yt-dlp|builtin|none] [--format best|smallest|ID]
//              [--segments N] URL [URL...]
//   tovaro-get [--proxy HOST:PORT] [--resolver MODE] [--verbose] --list-formats URL
//   tovaro-get [--data DIR] [--verbose] --file URL OUTPUT
//   tovaro-get --list-profiles
//   tovaro-get --help | --version
struct Options {
    std::string strDataDir;  // main fills in DefaultDataDir() when --data is not given
    std::string strSaveTo;
    std::string strHistory;
    int nMax = 3;
    std::string strProxy;  // "HOST:PORT" or ""
    bool bInfoOnly = false;
    std::string strProfile;
    bool bEvents = false;
    bool bFile = false;
    bool bListProfiles = false;
    bool bVerbose = false;
    std::string strResolver = "auto";  // auto, yt-dlp, builtin or none
    std::string strFormat = "best";    // best, smallest or a format id
    int nSegments = 0;                 // a stream's segments in flight, 1..16; 0: the engine's
    bool bListFormats = false;
    bool bHelp = false;
    bool bVersion = false;          // every engine event, and the engine's trace once it has one
    std::vector<std::string> urls;  // page addresses; with --file: URL and OUTPUT
};

// Exit statuses: every task ended as wanted, otherwise, and a usage error.
enum { EXIT_ALL_DONE = 0, EXIT_SOME_FAILED = 1, EXIT_USAGE = 2 };

// The app's own data folder, as the platform layer names it (AppDataFolder()), without Qt.
std::string DefaultDataDir();
