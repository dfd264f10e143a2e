/*
 * Checks that TraceLog::PrintableLine turns any text into a line safe for a terminal. From the
 * rows: CR, LF and tab each become one space; other control bytes, DEL and C1 controls written in
 * valid UTF-8 become '?'; valid UTF-8 passes unchanged; each byte of invalid UTF-8 (a raw C1 byte,
 * an overlong form, a surrogate or a sequence cut at the end) becomes one copy of the same
 * three-byte sequence.
 */
#include "fetchcore/support/tracelog.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TraceLogText, ControlCharactersNeverReachTheTerminal)
{
    struct Row {
        const char* name;
        std::string text;
        std::string printed;
    };
    const Row rows[] = {
        {"plain text", "GET http://a.test/x range -: status 200",
         "GET http://a.test/x range -: status 200"},
        {"line breaks and tabs", "a\r\nb\tc", "a  b c"},
        {"escape sequence", "\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
        {"DEL", "a\x7f", "a?"},
        {"C1 control (CSI) in UTF-8",
         "a\xc2\x9b"
         "31m",
         "a?31m"},
        {"raw C1 byte, not UTF-8",
         "a\x9b"
         "31m",
         "a\xef\xbf\xbd"
         "31m"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac"},
        {"overlong slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut sequence at the end", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd"},
        {"NUL inside", std::string("a\0b", 3), "a?b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TraceLog::PrintableLine(r.text), r.printed);
    }
}

}  // namespace
