/*
 * Checks strutil's text helpers: trimming, extracting text between markers, replacement,
 * splitting, number checks and conversions, and bounded formatting. Caller errors are of two
 * kinds. An empty search text, a null or non-numeric string for atoli stop the process on a failed
 * check. IsNum on empty text throws std::invalid_argument.
 */
#include "fetchcore/support/strutil.h"

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

TEST(Strutil, Trim)
{
    EXPECT_EQ(strutil::trim(" \tx \r\n"), "x");
    EXPECT_EQ(strutil::trim(" \t\r\n"), "");
    EXPECT_EQ(strutil::trimLeft("  a b  "), "a b  ");
    EXPECT_EQ(strutil::trimRight("  a b  "), "  a b");
    // The second argument replaces the default whitespace set with the characters to strip.
    EXPECT_EQ(strutil::trim("--a-b--", "-"), "a-b");
}

TEST(Strutil, Substr)
{
    struct Row {
        const char* name;
        const char* text;
        const char* begin;
        const char* end;
        int start;
        int limit;
        const char* expected;
        int pos;
    };
    // pos gets the index where the extracted text starts, or -1 on failure; start and limit of -1
    // mean no bound. "[1][2]" from start 1 finds the "[" at 3 and gives "2" at 4. The begin marker
    // must lie before limit, and start must be below it. The end marker may start at limit but not
    // past it: "</a>" at 4 with limit 4 passes, at 6 it fails.
    const Row rows[] = {
        {"between the markers", "<a>x</a>", "<a>", "</a>", -1, -1, "x", 3},
        {"first begin marker at or after start", "[1][2]", "[", "]", 1, -1, "2", 4},
        {"missing end marker", "<a>x", "<a>", "</a>", -1, -1, "", -1},
        {"missing begin marker", "x</a>", "<a>", "</a>", -1, -1, "", -1},
        {"start not below limit", "<a>x</a>", "<a>", "</a>", 5, 5, "", -1},
        {"begin marker behind the limit", "....<a>x</a>", "<a>", "</a>", -1, 3, "", -1},
        {"end marker may reach past the limit by its own length", "<a>x</a>", "<a>", "</a>", -1, 4,
         "x", 3},
        {"end marker starting behind the limit", "<a>xyz</a>", "<a>", "</a>", -1, 4, "", -1},
        {"empty text", "", "<a>", "</a>", -1, -1, "", -1},
        {"empty marker", "<a>x</a>", "", "</a>", -1, -1, "", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Seeded with 123 so each row proves pos is written, failures included.
        int pos = 123;
        EXPECT_EQ(strutil::substr(r.text, r.begin, r.end, pos, r.start, r.limit), r.expected);
        EXPECT_EQ(pos, r.pos);
    }
}

TEST(Strutil, StringReplaceNeverRescansTheReplacement)
{
    struct Row {
        const char* name;
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // Scanning goes on after the inserted text. "aaa" with a→aa gives six a's, and "aab" with ab→b
    // gives "ab", not "b". The result is both returned and written back to text.
    const Row rows[] = {
        {"replacement contains the search text", "aaa", "a", "aa", "aaaaaa"},
        {"replacement builds a new occurrence", "aab", "ab", "b", "ab"},
        {"longer search text", "x&amp;y&amp;", "&amp;", "&", "x&y&"},
        {"nothing to replace", "abc", "z", "y", "abc"},
        {"replace with nothing", "a,b,", ",", "", "ab"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = r.text;
        EXPECT_EQ(strutil::string_replace(text, r.search, r.replacement), r.expected);
        EXPECT_EQ(text, r.expected);
    }
}

TEST(Strutil, SplitString)
{
    using List = std::vector<std::string>;
    struct Row {
        const char* name;
        const char* text;
        const char* delimiter;
        bool keepEmpty;
        int count;
        List pieces;
    };
    // The count is the number of pieces. Occurrences of the delimiter don't overlap: "aaa" split
    // on "aa" gives "" and "a".
    const Row rows[] = {
        {"inner empty piece dropped", "a,,b", ",", false, 2, {"a", "b"}},
        {"inner empty piece kept", "a,,b", ",", true, 3, {"a", "", "b"}},
        {"outer empty pieces dropped", ",a,", ",", false, 1, {"a"}},
        {"outer empty pieces kept", ",a,", ",", true, 3, {"", "a", ""}},
        {"delimiter of several bytes", "a%2Cb%2Cc", "%2C", false, 3, {"a", "b", "c"}},
        {"non-overlapping occurrences", "aaa", "aa", true, 2, {"", "a"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts with a stale entry, which must be gone when a split happens.
        List out = {"stale"};
        EXPECT_EQ(strutil::SplitString(r.text, r.delimiter, out, r.keepEmpty), r.count);
        EXPECT_EQ(out, r.pieces);
    }
}

TEST(Strutil, SplitStringLeavesTheListAloneWhenThereIsNothingToSplit)
{
    // When there is nothing to split (no delimiter in the text, empty text, or an empty
    // delimiter), the result is 0 and the list is left as it was.
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(strutil::SplitString("abc", ",", out, true), 0);
    EXPECT_EQ(strutil::SplitString("", ",", out, true), 0);
    EXPECT_EQ(strutil::SplitString("a,b", "", out, true), 0);
    EXPECT_EQ(out, std::vector<std::string>{"kept"});
}

TEST(Strutil, IsNum)
{
    struct Row {
        const char* text;
        bool withoutDot;
        bool withDot;
    };
    // Digits only. When a dot is allowed, exactly one dot with digits on both sides is accepted. A
    // sign, a space or an exponent is refused.
    const Row rows[] = {
        {"0123", true, true},    {"12.5", false, true}, {".5", false, false}, {"5.", false, false},
        {"1.2.3", false, false}, {"-1", false, false},  {"1 ", false, false}, {"1e5", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(strutil::IsNum(r.text, false), r.withoutDot);
        EXPECT_EQ(strutil::IsNum(r.text, true), r.withDot);
    }
}

TEST(Strutil, IsNumRejectsEmptyTextWithItsMessage)
{
    try {
        strutil::IsNum("", true);
        // Reaching this line means IsNum returned instead of throwing.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Argument str is error for IsNum function!");
    }
}

TEST(Strutil, NumberConversions)
{
    EXPECT_EQ(strutil::atoli("0"), 0);
    EXPECT_EQ(strutil::atoli("1234"), 1234);
    // atoli returns 64 bits: values above int32 range, up to INT64_MAX, come back whole.
    EXPECT_EQ(strutil::atoli("3000000000"), 3000000000LL);
    EXPECT_EQ(strutil::atoli("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(strutil::IntToString(0), "0");
    EXPECT_EQ(strutil::IntToString(-42), "-42");
    EXPECT_EQ(strutil::IntToString(INT32_MIN), "-2147483648");
}

TEST(StrutilDeathTest, CallerErrors)
{
    std::string text = "abc";
    EXPECT_DEATH(strutil::string_replace(text, "", "x"), "!search.empty\\(\\)");
    EXPECT_DEATH(strutil::atoli(nullptr), "NULL != text");
    // "12a" fails the digit check atoli makes before it converts.
    EXPECT_DEATH(strutil::atoli("12a"), "IsNum");
}

TEST(Strutil, VsnpfCutsAtSizeMinusOne)
{
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    // Writes at most size - 1 characters plus a terminator, so an 8-byte buffer keeps "1234567".
    strutil::vsnpf(buffer, sizeof buffer, "%s", "123456789");
    EXPECT_STREQ(buffer, "1234567");

    char wide[16];
    std::memset(wide, 'X', sizeof wide);
    strutil::vsnpf(wide, sizeof wide, "%s:%d", "h", 8080);
    EXPECT_STREQ(wide, "h:8080");
    // Every byte after the text, up to the buffer's size, is zeroed as well, so none of the 'X'
    // fill is left.
    for (size_t i = 6; i < sizeof wide; ++i) EXPECT_EQ(wide[i], '\0') << "byte " << i;
}

}  // namespace
