// Arbitrary pages against the built-in page reader, and arbitrary answers against its media
// sniffing.
//
// Input: the first line is the answer's Content-Type, the rest its body.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/pagereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    const std::string type = line == std::string::npos ? input : input.substr(0, line);
    const std::string body = line == std::string::npos ? std::string() : input.substr(line + 1);

    resolve::StreamProtocol protocol;
    resolve::StreamContent content;
    if (resolve::IsMediaAnswer(type, body, protocol, content)) {
        resolve::DirectPlan("http://site.test/a/b.mp4", type, protocol, content);
    }
    const resolve::MediaPlan plan = resolve::ReadPage("http://site.test/a/page.html?x=1", body);
    for (const resolve::MediaStream& s : plan.formats) {
        // Every address the reader keeps is http or https.
        if (!resolve::IsHttpAddress(s.url)) __builtin_trap();
    }
    if (!plan.thumbnailUrl.empty() && !resolve::IsHttpAddress(plan.thumbnailUrl)) __builtin_trap();
    resolve::ChooseStreams(plan, resolve::FormatRule());
    resolve::IsoDurationSeconds(type);
    return 0;
}
