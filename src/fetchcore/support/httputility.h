#pragma once

#include <string>

// Percent-decoding of URL text and the status code of HTTP header text.
class HttpUtility {
public:
    // Same as HtmlDecode.
    static std::string UrlDecode(const std::string& text);

    // Form-style decoding, left to right: "+" becomes a blank, "%" and two hexadecimal digits
    // become that byte; every other byte, a lone "%" included, is copied unchanged.
    static std::string HtmlDecode(const std::string& text);

    // Status code of the first "HTTP/... <code> " line of the header text; -1 when there is
    // none. An empty header text is a caller error.
    static int GetHttpCode(const std::string& headers);
};
