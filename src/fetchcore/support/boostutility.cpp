#include "fetchcore/support/boostutility.h"

#include <stdexcept>

#include <boost/regex.hpp>

#include "fetchcore/support/assertion.h"

std::string BoostUtility::SimpleRegularParse(std::string strWebData, std::string strRegular,
                                             int flags)
{
    FC_ASSERT(!strWebData.empty());
    FC_ASSERT(!strRegular.empty());

    // match_any lets the matcher stop at the first match it reaches, which turns every
    // greedy repetition into a lazy one; the parsers' patterns are written for that.
    const auto matchFlags = boost::match_any | static_cast<boost::match_flag_type>(flags);
    try {
        const boost::regex pattern(strRegular);
        boost::smatch match;
        if (!boost::regex_search(strWebData, match, pattern, matchFlags)) return std::string();
        if (pattern.mark_count() == 0) return match[0].str();
        return match[1].matched ? match[1].str() : std::string();
    } catch (const std::exception&) {
        // Boost gives up on texts that make a pattern too expensive to match
        // (error_complexity, error_stack); a page can do that, so it reads as "not found".
        return std::string();
    }
}
