/*
 * Checks BoostUtility::SimpleRegularParse(data, pattern, flags). It returns the first capture
 * group of the leftmost match, the whole match when the pattern has no group, and "" when nothing
 * matches or the group took no part. Repetition behaves lazily, so the shortest match wins. Dot
 * crosses "\n" and "\r" unless boost::match_not_dot_newline is passed. Empty data or an empty
 * pattern stop the process on a failed check.
 */
#include "fetchcore/support/boostutility.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

namespace {

// One table row: the data searched, the pattern, and the expected result.
struct Row {
    const char* name;
    const char* data;
    const char* pattern;
    const char* expected;
};

TEST(BoostUtility, LeftmostLazyCaptures)
{
    // "\d+" on "12" gives "1" because the lazy match stops at one digit. "x(y)?" gives "" even on
    // "xy" because the optional group takes nothing. "(a{2,4})" takes the least count, "aa".
    const Row rows[] = {
        {"lazy up to the first delimiter", "title=a&b=c&", "title=(.+)&", "a"},
        {"stops at the first closing tag",
         "<media:title>One</media:title><media:title>Two</media:title>",
         "<media:title>(.+)</media:title>", "One"},
        {"leftmost of several matches", "id=1;id=2;", "id=(\\d+);", "1"},
        {"star is lazy too", "<a>x</a><a>y</a>", "<a>(.*)</a>", "x"},
        {"bounded repetition takes the least", "aaaa", "(a{2,4})", "aa"},
        {"dot crosses line breaks", "<t>a\nb</t>", "<t>(.+)</t>", "a\nb"},
        {"dot crosses carriage returns", "a\r\nb", "a.+b", "a\r\nb"},
        {"optional group that took no part", "x", "x(y)?", ""},
        {"optional group is lazy as well", "xy", "x(y)?", ""},
        {"no group gives the whole match", "Content-Length: 12\r\n", "\\d+", "1"},
        {"case-sensitive", "TITLE=a&", "title=(.+)&", ""},
        {"no match", "abc", "z(.+)", ""},
        {"location header up to its line end", "Location: http://h/a\r\nX: y\r\n",
         "Location:[ ]+(.+)\\r\\n", "http://h/a"},
        {"format list entry as the information service sends it",
         "fmt_list=22%2F1280x720,18%2F640x360&t=1", "fmt_list=(.+?)&",
         "22%2F1280x720,18%2F640x360"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(BoostUtility::SimpleRegularParse(r.data, r.pattern, 0), r.expected);
    }
}

TEST(BoostUtility, DotStopsAtLineBreaksWhenAsked)
{
    EXPECT_EQ(BoostUtility::SimpleRegularParse("a\nb", "a.b", 0), "a\nb");
    // With the flag, dot no longer matches "\n", so "a.b" fails on "a\nb".
    EXPECT_EQ(BoostUtility::SimpleRegularParse("a\nb", "a.b", boost::match_not_dot_newline), "");
    // The match may still start after a line break; only the captured text must stay on one line.
    EXPECT_EQ(BoostUtility::SimpleRegularParse("x\n<t>a</t>", "<t>(.+)</t>",
                                               boost::match_not_dot_newline),
              "a");
}

TEST(BoostUtility, TextThatMakesThePatternTooExpensiveReadsAsNotFound)
{
    // Nested repetition over a long run without the closing text makes Boost give up with
    // an exception; the search must answer "not found" instead of throwing.
    const std::string data(30000, 'a');
    EXPECT_EQ(BoostUtility::SimpleRegularParse(data, "(a+)+b", 0), "");
}

TEST(BoostUtilityDeathTest, EmptyInputsAreCallerErrors)
{
    // The death message matched is the text of the failed check.
    EXPECT_DEATH(BoostUtility::SimpleRegularParse("", "x", 0), "!strWebData.empty\\(\\)");
    EXPECT_DEATH(BoostUtility::SimpleRegularParse("x", "", 0), "!strRegular.empty\\(\\)");
}

}  // namespace
