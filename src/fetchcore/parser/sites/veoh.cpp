/*
 * Finds a Veoh video from one page fetch: title and image are taken first, then an embedded
 * YouTube movie parameter inside the player container, and only without one the page's high, then
 * low, preview path.
 */
#include "fetchcore/parser/sites/veoh.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"

namespace {

const char* const kTitlePattern =
    "<meta\\s+name\\s?=\\s?\"og:title\"\\s+content\\s?=\\s?\"(.+)\"\\s*>";
const char* const kImagePattern =
    "<meta\\s+name\\s?=\\s?\"og:image\"\\s+content\\s?=\\s?\"(.+)\"\\s?>";
const char* const kEmbeddedYoutubePattern =
    "<div[ ]+id[ ]*=[ ]*\"videoPlayerContainer\"[ ]+class[ ]*=[ ]*\"veoh-video-player\">.+"
    "<param[ ]+name=\"movie\"[ ]+value=\"http://www.youtube.com/v/(.+)\"";
// An address in double quotes followed by optional blanks and "," or "}".
const char* const kPreviewPathPattern = "\"%s\"\\s?:\\s?\"(http.+)\"\\s*[,}]";
// Best first.
const char* const kPreviewKeys[] = {"fullPreviewHashHighPath", "fullPreviewHashLowPath"};

}  // namespace

VeohVideoParser::VeohVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool VeohVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    TakeMatch(m_strTitle, page, kTitlePattern);
    TakeMatch(m_strImageUrl, page, kImagePattern, sitetext::Unescape);

    const std::string id = SearchAcrossLines(page, kEmbeddedYoutubePattern);
    // The YouTube result is returned as it is; the preview paths are not tried when it fails.
    if (!id.empty()) return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());

    // For "fullPreviewHashHighPath" the pattern reads a quoted address starting with "http" after
    // that key; the first key found decides.
    for (const char* key : kPreviewKeys) {
        const std::string file =
            SearchAcrossLines(page, sitetext::FillPattern(kPreviewPathPattern, key));
        if (file.empty()) continue;
        m_strDownloadUrl = sitetext::Unescape(file);
        return true;
    }
    return false;
}
