/*
 * Finds a LiveLeak video from one page fetch: whether the playlist script's jwplayer()
 * configuration exists decides the path, either reading a file key from that configuration or,
 * without it, following a YouTube iframe in the content block to the shared YouTube procedure.
 */
#include "fetchcore/parser/sites/liveleak.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/httputility.h"

namespace {

const char* const kTitlePattern = "<title>(.+)</title>";
const char* const kImagePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:image\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*/*>";
const char* const kConfigurationPattern =
    "var[ ]+playlist_.+loaded.+jwplayer\\(.+config:[ ]*\"(.+)\"";
// One "&key=value&" pair inside the configuration string.
const char* const kConfigurationValuePattern =
    "var[ ]+playlist_.+loaded.+jwplayer\\(.+config:[ ]*\".+&%s=(.+)&.+\"";
// Best first.
const char* const kFileKeys[] = {"hd_file_url", "file_url"};
const char* const kIframePattern =
    "<div[ ]+id=\"content\".+<iframe[ ]+.+src=\"(.+)\".+>[ ]?</iframe>";
const char* const kYoutubeHost = "youtube.com";
const char* const kYoutubeIdPattern = "http://www.youtube.com/embed[/?](.+)[/?]";

}  // namespace

LiveLeakVideoParser::LiveLeakVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool LiveLeakVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    TakeMatch(m_strTitle, page, kTitlePattern);
    TakeMatch(m_strImageUrl, page, kImagePattern, sitetext::Unescape);

    // Once the configuration exists the YouTube path is never tried, even when no file key is
    // found.
    if (!SearchAcrossLines(page, kConfigurationPattern).empty()) {
        for (const char* key : kFileKeys) {
            // For "hd_file_url" the pattern reads the value between "&hd_file_url=" and a later
            // "&" inside the quoted configuration; the HD key is tried before the plain one.
            const std::string value =
                SearchAcrossLines(page, sitetext::FillPattern(kConfigurationValuePattern, key));
            if (value.empty()) continue;
            m_strDownloadUrl = sitetext::Unescape(HttpUtility::HtmlDecode(value));
            return true;
        }
        return false;
    }

    const std::string src = SearchAcrossLines(page, kIframePattern);
    // An empty src also fails here, since the host cannot be found in it.
    if (src.find(kYoutubeHost) == std::string::npos) return false;
    // The id is read from the first embed address anywhere in the page.
    const std::string id = SearchAcrossLines(page, kYoutubeIdPattern);
    if (id.empty()) return false;
    return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());
}
