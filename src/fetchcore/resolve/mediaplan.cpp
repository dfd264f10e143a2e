/*
 * Implements the helpers that work on plan records. They give the words shown for a plan's source,
 * check that an address is an absolute http(s) address with a host, build the header lines a
 * stream's requests send, and take the lower-case host out of an address. HostOf calls
 * IsHttpAddress first, so it only splits addresses that passed the same authority rules.
 */
#include "fetchcore/resolve/mediaplan.h"

#include <cctype>

namespace resolve {

const char* PlanSourceName(PlanSource source)
{
    switch (source) {
        case PlanSource::SiteTable:
            return "site table";
        case PlanSource::External:
            return "yt-dlp";
        case PlanSource::Page:
            return "page";
    }
    // Reached only for a value outside the enum's three members; it falls back to the first
    // source's words.
    return "site table";
}

bool IsHttpAddress(const std::string& url)
{
    std::string scheme;
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    for (size_t i = 0; i < colon; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme != "http" && scheme != "https") return false;
    // A host: something before the path, query or fragment that is not only credentials.
    const size_t hostStart = colon + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(
        hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    if (authority.empty() || authority[0] == ':') return false;
    // Control characters and spaces would change what the request line says.
    for (unsigned char c : url) {
        // The whole address is checked here, not only the authority, so a space in the path also
        // refuses it.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

std::string RequestLines(const MediaStream& stream, bool withCookies)
{
    std::string lines;
    for (const HttpHeader& h : stream.headers) lines += h.name + ": " + h.value + "\r\n";
    if (withCookies && !stream.cookies.empty()) lines += "Cookie: " + stream.cookies + "\r\n";
    return lines;
}

std::string HostOf(const std::string& url)
{
    if (!IsHttpAddress(url)) return std::string();
    const size_t start = url.find("://") + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        host = authority.substr(1, authority.find(']') - 1);
    } else {
        // For "Example.com:443" the port is cut, and the lowering below gives "example.com".
        host = authority.substr(0, authority.find(':'));
    }
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

}  // namespace resolve
