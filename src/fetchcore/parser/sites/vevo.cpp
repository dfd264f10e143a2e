/*
 * Turns a Vevo watch address into a YouTube video: the ISRC is read from the address, or from the
 * page when the address has none, sent to Vevo's authentication service, and the YouTube id in its
 * answer is handed to the YouTube procedure.
 */
#include "fetchcore/parser/sites/vevo.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/httputility.h"

namespace {

// The text after "#" up to the next "/" (a "/" is appended to the address first).
const char* const kAddressCodePattern = "http://www\\.vevo\\.com/.+#(.+)/";
const char* const kPageCodePattern = "Vevo\\.Views\\.Watch\\.LoadData\\('(.+)',";
const char* const kVideoServiceStart =
    "http://videoplayer.vevo.com/VideoService/AuthenticateVideo?isrc=";
const char* const kVideoServiceEnd = "&domain=www.vevo.com";
const char* const kYoutubeIdPattern = "\"sourceType\":[ ]?0,\"id\":\"(.+)\",";
const char* const kYoutubeExtraQuery = "ps=vevo";

}  // namespace

VevoVideoParser::VevoVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool VevoVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    // The appended "/" lets a code at the very end match: "...song#USUV71200001" gives
    // "USUV71200001".
    std::string code =
        HttpUtility::UrlDecode(SimpleRegularParse(m_strPageUrl + "/", kAddressCodePattern));
    if (code.empty()) {
        const std::string page = WebData(m_strPageUrl);
        if (!page.empty())
            code = HttpUtility::UrlDecode(SimpleRegularParse(page, kPageCodePattern));
        if (code.empty()) return false;
    }

    const std::string answer = WebData(kVideoServiceStart + code + kVideoServiceEnd);
    if (answer.empty()) return false;

    // Only the entry whose sourceType is 0 supplies the id.
    const std::string id = HttpUtility::UrlDecode(SimpleRegularParse(answer, kYoutubeIdPattern));
    if (id.empty()) return false;
    return ParseYoutube(sitetext::YoutubeWatchUrl(id), kYoutubeExtraQuery);
}
