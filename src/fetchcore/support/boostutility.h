#pragma once

#include <string>

// The pattern search every header reading and page parser relies on.
class BoostUtility {
public:
    // Leftmost match of strRegular (Perl syntax, case-sensitive, compiled per call) in
    // strWebData, with every repetition lazy: "title=(.+)&" on "title=a&b=c&" captures "a".
    // "." matches line breaks unless flags add boost::match_not_dot_newline.
    // Returns capture group 1 (empty when it took no part), the whole match when the pattern
    // has no group, or "" when nothing matches or the pattern cannot be run on this text.
    // Both texts must be non-empty (caller error).
    static std::string SimpleRegularParse(std::string strWebData, std::string strRegular,
                                          int flags);
};
