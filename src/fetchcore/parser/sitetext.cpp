/*
 * Small text helpers shared by the site parsers: address unescaping, filling a single "%s"
 * pattern, and building a YouTube watch address from an id.
 */
#include "fetchcore/parser/sitetext.h"

#include "fetchcore/support/strutil.h"

namespace sitetext {

namespace {
const size_t kPatternBufferSize = 256;
}

std::string Unescape(std::string text)
{
    strutil::string_replace(text, "\\/", "/");
    strutil::string_replace(text, " ", "+");
    return text;
}

std::string FillPattern(const char* pattern, const std::string& value)
{
    // A filled pattern has to fit in this fixed buffer.
    char buffer[kPatternBufferSize];
    strutil::vsnpf(buffer, sizeof buffer, pattern, value.c_str());
    return buffer;
}

std::string YoutubeWatchUrl(const std::string& id)
{
    return "http://www.youtube.com/watch?v=" + id;
}

}  // namespace sitetext
