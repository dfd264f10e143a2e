/*
 * Delegates all extraction of a YouTube page to the shared YouTube procedure, keyed on the page
 * address itself.
 */
#include "fetchcore/parser/sites/youtube.h"

#include <utility>

YoutubeVideoParser::YoutubeVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool YoutubeVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();
    return ParseYoutube(m_strPageUrl, std::string());
}
