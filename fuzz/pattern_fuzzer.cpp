// Page text against the pattern search and the percent decoding the parsers run on it.
// The patterns are the shapes the parsers use: lazy captures, alternatives, line-aware dots.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/regex.hpp>

#include "fetchcore/support/boostutility.h"
#include "fetchcore/support/httputility.h"

namespace {

const char* const kPatterns[] = {
    "title=(.+)&",
    "<title>(.+)</title>",
    "<meta property=\"og:image\" content=\"(.+)\"",
    "\"url_encoded_fmt_stream_map\": \"(.+?)\"",
    "(?:sig|signature)=([0-9A-F.]+)",
    "Location:[ ]+(.+)\\r\\n",
    "x(y)?",
    "([^&]*)&(.*)",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty()) return 0;
    for (const char* pattern : kPatterns) {
        const std::string found = BoostUtility::SimpleRegularParse(text, pattern, 0);
        if (found.size() > text.size()) __builtin_trap();
        BoostUtility::SimpleRegularParse(text, pattern, boost::match_not_dot_newline);
    }
    const std::string decoded = HttpUtility::HtmlDecode(text);
    if (decoded.size() > text.size()) __builtin_trap();  // decoding never grows the text
    return 0;
}
