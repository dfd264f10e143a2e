#pragma once

#include <string>

// What tovaro-get knows about a task that ended without its result.
struct FailureFacts {
    std::string url;        // the page address
    std::string proxy;      // "HOST:PORT" or ""
    std::string dataDir;    // the engine's folder
    int code = 0;           // the final engine code
    std::string text;       // the final event's text (CDown's reason when the placing failed)
    bool bTitle = false;    // the page gave a title
    bool bStarted = false;  // the video file was being written
};

// The failure in words: "unsupported site", "no video found on the page", "could not reach
// HOST: REASON", "HOST answered HTTP 404", "no space left on device", or the reason CDown
// gave. When the page was never read, the page address is asked once more (through the same
// proxy, at most 10 s) to tell an unreachable host from a page without a video.
std::string DescribeFailure(const FailureFacts& facts);
