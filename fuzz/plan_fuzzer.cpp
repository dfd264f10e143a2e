// Arbitrary answers of the external resolver program against the plan reader, and the plan it
// gives against the format choice and code 20's text.
//
// Input: the program's standard output, as it would be read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/planreader.h"
#include "fetchcore/resolve/plantext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    resolve::MediaPlan plan;
    std::string reason;
    if (!resolve::ReadExternalPlan(text, "https://site.test/v/1", plan, reason)) {
        if (reason.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (const resolve::MediaStream& s : plan.formats) {
        // Every address the reader keeps is http or https; a header stays one line.
        if (!s.url.empty() && !resolve::IsHttpAddress(s.url)) __builtin_trap();
        for (const resolve::HttpHeader& h : s.headers) {
            if ((h.name + h.value).find_first_of("\r\n") != std::string::npos) __builtin_trap();
        }
        if (s.cookies.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    if (!plan.thumbnailUrl.empty() && !resolve::IsHttpAddress(plan.thumbnailUrl)) __builtin_trap();
    for (const char* rule : {"best", "smallest", "1"}) {
        const resolve::StreamChoice choice =
            resolve::ChooseStreams(plan, resolve::RuleFor(rule, 1280, 720));
        if (choice.streams.empty() == choice.reason.empty()) __builtin_trap();
        resolve::PlanText(plan, choice);
    }
    return 0;
}
