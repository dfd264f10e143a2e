/*
 * Extracts a Break video from its page: the flashVars block is cut out by its start and end
 * markers, each field is pulled from it with a pattern and URL-decoded, and only when that block
 * is absent does the page's embedded YouTube player take over through the shared YouTube
 * procedure.
 */
#include "fetchcore/parser/sites/break.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"

namespace {

const char* const kConfigurationStart = "var flashVars";
const char* const kConfigurationEnd = "};";
// Each value ends at its first single quote.
const char* const kTitlePattern = "sVidTitle:[ ]*'(.+)'[,]?";
const char* const kThumbnailPattern = "thumbnailURL:[ ]*'(.+)'[,]?";
const char* const kPathPattern = "videoPath:[ ]*'(.+)'[,]?";
const char* const kIconPattern = "icon:[ ]*'(.+)'[,]?";
const char* const kEmbeddedYoutubePattern = "src=\"http://www.youtube.com/embed/(.+)\\?";

}  // namespace

BreakVideoParser::BreakVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool BreakVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    int pos = -1;
    // Empty when either marker is missing, which sends the page to the YouTube fallback below.
    const std::string block = strutil::substr(page, kConfigurationStart, kConfigurationEnd, pos);
    if (!block.empty()) {
        const std::string title = HttpUtility::UrlDecode(SimpleRegularParse(block, kTitlePattern));
        const std::string thumbnail =
            HttpUtility::UrlDecode(SimpleRegularParse(block, kThumbnailPattern));
        const std::string path = HttpUtility::UrlDecode(SimpleRegularParse(block, kPathPattern));
        const std::string icon = HttpUtility::UrlDecode(SimpleRegularParse(block, kIconPattern));
        // Only non-empty values are taken, so a title from an earlier run is kept when the new one
        // is missing.
        if (!title.empty()) m_strTitle = title;
        if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);
        // The file address is the path with the configuration's icon value as its query.
        if (!path.empty() && !icon.empty()) {
            m_strDownloadUrl = sitetext::Unescape(path + "?" + icon);
        }
        return true;
    }

    const std::string id =
        HttpUtility::UrlDecode(SimpleRegularParse(page, kEmbeddedYoutubePattern));
    if (id.empty()) return false;
    return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());
}
