/*
 * Fills a Funny or Die video from one page fetch: title and thumbnail come from single-line
 * patterns, while the file address needs a search across lines because the writePlayer() function
 * and its source tag sit on different lines.
 */
#include "fetchcore/parser/sites/funnyordie.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"

namespace {

const char* const kTitlePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:title\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*>";
const char* const kThumbnailPattern =
    "<link[ ]+rel[ ]*=[ ]*\"videothumbnail\"[ ]+href[ ]*=[ ]*\"(.+)\"[ ]+type[ ]*=[ ]*"
    "\"image/jpeg\"[ ]*/>";
// Spans the lines of the script; a source whose address holds a "," is passed over.
const char* const kPlayerSourcePattern =
    "function[ ]+writePlayer\\(\\)[ ]*.+<source[ ]+src[ ]*=[ ]*\"([^,]+)\"[ ]*/>";

}  // namespace

FunnyordieVideoParser::FunnyordieVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool FunnyordieVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    // Overwritten even with an empty match, unlike the thumbnail and file, which keep an earlier
    // value when nothing is found.
    m_strTitle = SimpleRegularParse(page, kTitlePattern);
    const std::string thumbnail = SimpleRegularParse(page, kThumbnailPattern);
    if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);
    const std::string file = SearchAcrossLines(page, kPlayerSourcePattern);
    if (!file.empty()) m_strDownloadUrl = sitetext::Unescape(file);
    return !m_strDownloadUrl.empty();
}
