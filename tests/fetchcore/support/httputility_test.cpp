/*
 * Checks HttpUtility's decoders and status reader. HtmlDecode and UrlDecode must give the same
 * result for each row: '+' becomes a space, %XX with hex in either case becomes a byte, and broken
 * escapes stay literal. GetHttpCode reads the number on the first status line and gives -1 when
 * the number is missing, not numeric or too long.
 */
#include "fetchcore/support/httputility.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpUtility, HtmlDecode)
{
    struct Row {
        const char* name;
        const char* text;
        std::string expected;
    };
    const Row rows[] = {
        {"plus, escapes and broken escapes", "a+b%41%zz%4", "a bA%zz%4"},
        {"lower-case hex digits", "%2f%2F", "//"},
        {"escape at the very end", "x%41", "xA"},
        {"lone percent at the end", "100%", "100%"},
        {"encoded percent is decoded once", "%2541", "%41"},
        {"byte above 0x7f", "%C3%A9", "\xC3\xA9"},
        {"nul byte survives", "a%00b", std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(HttpUtility::HtmlDecode(r.text), r.expected);
        EXPECT_EQ(HttpUtility::UrlDecode(r.text), r.expected);
    }
}

TEST(HttpUtility, GetHttpCode)
{
    struct Row {
        const char* name;
        const char* headers;
        int expected;
    };
    const Row rows[] = {
        {"partial content", "HTTP/1.1 206 Partial Content\r\nContent-Length: 201\r\n\r\n", 206},
        {"redirect then success: the first status line",
         "HTTP/1.1 302 Found\r\nLocation: http://a/b\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", 302},
        {"http/1.0", "HTTP/1.0 404 Not Found\r\n", 404},
        {"no status line", "Content-Type: text/html\r\n\r\n", -1},
        {"status line without a number", "HTTP/1.1 abc def\r\n", -1},
        {"absurdly long number", "HTTP/1.1 99999999999999999999 X\r\n", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(HttpUtility::GetHttpCode(r.headers), r.expected);
    }
}

TEST(HttpUtilityDeathTest, EmptyHeaderTextIsACallerError)
{
    // Empty header text stops the process on a failed check.
    EXPECT_DEATH(HttpUtility::GetHttpCode(""), "!headers.empty\\(\\)");
}

}  // namespace
