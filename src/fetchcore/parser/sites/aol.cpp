/*
 * Reads an AOL video's title, thumbnail and file address from the video information service's
 * document instead of the page. GetApiData builds the service address from the number in the page
 * address and fetches it; ParserData matches the three patterns and keeps each non-empty find.
 */
#include "fetchcore/parser/sites/aol.h"

#include <utility>

#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/sysutility.h"

namespace {

// The first run of digits after "video" behind a "-" or "/" and before a "?" or "/".
const char* const kVideoNumberPattern = "http://(?:www|on).aol.com/video.*[-/](\\d+)[?/]";
// The decoded video number goes in at %s, and the address must fit in kInfoAddressBufferSize
// bytes.
const char* const kInfoService = "http://api.5min.com/video/%s/info.xml";
const size_t kInfoAddressBufferSize = 128;
const char* const kTitlePattern = "<media:title[ ]+type[ ]*=[ ]*\"plain\">(.+)</media:title>";
const char* const kThumbnailPattern = "<media:thumbnail[ ]+url[ ]*=\"(.+)\"";
const char* const kContentPattern = "<media:content[ ]+url[ ]*=\"(.+)\"";

}  // namespace

AolVideoParser::AolVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

std::string AolVideoParser::GetApiData()
{
    // The trailing "/" lets a number at the very end of the address end the pattern.
    const std::string address = sysutility::IncludeTrailingUrlDelimiter(m_strPageUrl);
    const std::string id = HttpUtility::UrlDecode(SimpleRegularParse(address, kVideoNumberPattern));
    // Without a number no request is made, so ParserData returns false and fills nothing.
    if (id.empty()) return std::string();

    char request[kInfoAddressBufferSize];
    strutil::vsnpf(request, sizeof request, kInfoService, id.c_str());
    return WebData(request);
}

bool AolVideoParser::ParserData(bool bForce)
{
    // Without force, an earlier fetch is not repeated; the result only tells whether the file
    // address is already known.
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string document = GetApiData();
    if (document.empty()) return false;

    const std::string title = HttpUtility::UrlDecode(SimpleRegularParse(document, kTitlePattern));
    const std::string thumbnail =
        HttpUtility::UrlDecode(SimpleRegularParse(document, kThumbnailPattern));
    const std::string file = HttpUtility::UrlDecode(SimpleRegularParse(document, kContentPattern));
    // Only non-empty finds overwrite, so a partial answer keeps fields from an earlier run.
    if (!title.empty()) m_strTitle = title;
    if (!thumbnail.empty()) m_strImageUrl = thumbnail;
    if (!file.empty()) m_strDownloadUrl = file;
    return !file.empty();
}
