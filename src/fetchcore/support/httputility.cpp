/*
 * Decodes percent-escaped form text and pulls the status code out of HTTP header text, using
 * BoostUtility's lazy pattern search and strutil's digit checks.
 */
#include "fetchcore/support/httputility.h"

#include <cstdlib>

#include "fetchcore/support/assertion.h"
#include "fetchcore/support/boostutility.h"
#include "fetchcore/support/strutil.h"

namespace {

// -1 marks a byte that is not a hexadecimal digit in either case.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpUtility::UrlDecode(const std::string& text)
{
    return HtmlDecode(text);
}

std::string HttpUtility::HtmlDecode(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            // Example: "a%2Fb+c" becomes "a/b c", while "%4" at the end or "%zz" is copied
            // unchanged, since both digits must be present and valid.
            decoded +=
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

int HttpUtility::GetHttpCode(const std::string& headers)
{
    FC_ASSERT(!headers.empty());
    const std::string code = BoostUtility::SimpleRegularParse(headers, "HTTP/.+[ ]+(\\d+)[ ]+", 0);
    if (code.empty() || !strutil::IsNum(code, false)) return -1;
    // A status of more digits than an int holds is no status at all.
    if (code.size() > 9) return -1;
    return static_cast<int>(strutil::atoli(code.c_str()));
}
