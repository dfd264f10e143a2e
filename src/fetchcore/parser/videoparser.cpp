#include "fetchcore/parser/videoparser.h"

#include <memory>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include <boost/regex.hpp>

#include "fetchcore/net/webrequest.h"
#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/boostutility.h"
#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"

namespace {

// The information service and the texts read from YouTube's answers and pages.
const char* const kYoutubeInfoService = "http://www.youtube.com/get_video_info?video_id=";
const char* const kVideoIdPattern = "http://www.youtube.com/.+v=(.+)[&/]";
const char* const kPageTitlePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:title\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*>";
const char* const kPageThumbnailPattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:image\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*>";
const char* const kPagePlayerPattern =
    R"re(<script>[ \t\r\n]*\(function\(\)[ \t\r\n]*\{[ \t\r\n]*var[ ]+swf[ ]*=[ ]*"(.+)";)re";
const char* const kEscapedAmpersand = "\\u0026amp;";
const char* const kTitleKeyPattern = "title=(.+)&";
const char* const kThumbnailKeyPattern = "thumbnail_url=(.+)&";
const char* const kFormatListPattern = "fmt_list=(.+)&";
const char* const kStreamMapStart = "url_encoded_fmt_stream_map=";
const char* const kItagPrefix = "%26itag%3D";
const char* const kUrlFieldPattern = "%26url%3D(.+)%26";
const char* const kSigFieldPattern = "%26sig%3D(.+)%26";
const char* const kSignatureFieldPattern = "%26signature%3D(.+)%26";
const char* const kSignaturePrefix = "%26signature%3D";

// Format numbers (itags) have at most three digits; a longer text before the first "/" of a
// format list entry is no format number, and that entry is skipped.
const std::string::size_type kMaxFormatNumberLength = 3;

// The service and the player text escape "/" as "\/", and a "+" decoded to a blank belongs in
// the address as "+".
}  // namespace

VideoParser::VideoParser(std::string url)
    : Parser(std::move(url)),
      m_pRequest(std::make_unique<System::Net::WebRequest>(m_strPageUrl, nullptr, nullptr))
{
}

VideoParser::~VideoParser()
{
    m_pRequest->StopRequest();
}

std::string VideoParser::DownloadUrl()
{
    return std::string();
}
std::string VideoParser::ImageUrl()
{
    return std::string();
}
std::string VideoParser::Title()
{
    return std::string();
}
std::string VideoParser::FaviconUrl()
{
    return std::string();
}

std::string VideoParser::Request(std::string strUri)
{
    FC_ASSERT(!strUri.empty());
    if (m_bStop) return std::string();

    std::string text;
    m_pRequest->GetResponse(text, strUri);
    NoteFetchResult(m_pRequest->GetHttpStatus(), m_pRequest->GetLastResult());
    return text;
}

void VideoParser::NoteFetchResult(int httpCode, int curlResult)
{
    m_nHttpCode = httpCode;
    // An unreachable host or proxy and a 4xx answer will not change on a second try; a 5xx
    // answer may, so it leaves later getters free to fetch again.
    if (curlResult == CURLE_COULDNT_RESOLVE_PROXY || curlResult == CURLE_COULDNT_RESOLVE_HOST ||
        curlResult == CURLE_COULDNT_CONNECT || (httpCode >= 400 && httpCode <= 499) ||
        httpCode == 0) {
        m_bFailed = true;
    }
}

std::string VideoParser::WebData(std::string url)
{
    if (url.empty()) {
        if (m_bHavePageData) return m_strPageData;
        url = m_strPageUrl;
    }
    m_strPageData = Request(url);
    if (!m_strPageData.empty()) m_bHavePageData = true;
    return m_strPageData;
}

std::string VideoParser::ParseTitle(std::string data, std::string pattern)
{
    return SearchAcrossLines(std::move(data), std::move(pattern));
}

void VideoParser::Stop()
{
    m_bStop = true;
    m_pRequest->StopRequest();
}

std::string VideoParser::SimpleRegularParse(std::string strWebData, std::string strRegular)
{
    if (strWebData.empty() || strRegular.empty()) return std::string();
    return BoostUtility::SimpleRegularParse(std::move(strWebData), std::move(strRegular),
                                            boost::match_not_dot_newline);
}

std::string VideoParser::SearchAcrossLines(std::string strWebData, std::string strRegular)
{
    if (strWebData.empty() || strRegular.empty()) return std::string();
    return BoostUtility::SimpleRegularParse(std::move(strWebData), std::move(strRegular), 0);
}

void VideoParser::TakeMatch(std::string& field, const std::string& text, const char* pattern,
                            std::string (*clean)(std::string))
{
    std::string match = SearchAcrossLines(text, pattern);
    if (match.empty()) return;
    field = clean != nullptr ? clean(std::move(match)) : std::move(match);
}

std::string VideoParser::GetHttpData()
{
    if (m_bHavePageData && !m_strPageData.empty()) return m_strPageData;
    if (m_bFailed || m_bStop) return std::string();
    return WebData(std::string());
}

bool VideoParser::ParseYoutube(std::string strYoutubeUrl, std::string strExtraQuery)
{
    FC_ASSERT(!strYoutubeUrl.empty());
    std::string data = GetYoutubeDataForUrl(std::move(strYoutubeUrl), std::move(strExtraQuery));
    if (data.empty()) return false;
    // Every key=value pair, the last one included, must be followed by "&" for the lazy
    // key patterns to find it.
    if (data.back() != '&') data += '&';
    return AnalyzeYoutubeData(std::move(data));
}

std::string VideoParser::GetYoutubeDataForUrl(std::string strYoutubeUrl, std::string strExtraQuery)
{
    const std::string id = SearchAcrossLines(strYoutubeUrl + "/", kVideoIdPattern);
    if (id.empty()) return std::string();

    std::string data = GetYoutubeDataForApi(id, std::move(strExtraQuery));
    if (!data.empty()) return data;

    // The service refused: rebuild an equivalent description from the watch page's player
    // configuration and its title and thumbnail meta tags.
    const std::string page = WebData(strYoutubeUrl);
    if (page.empty()) return std::string();
    const std::string title = HttpUtility::UrlDecode(SimpleRegularParse(page, kPageTitlePattern));
    const std::string thumbnail =
        HttpUtility::UrlDecode(SimpleRegularParse(page, kPageThumbnailPattern));
    std::string player = SimpleRegularParse(page, kPagePlayerPattern);
    if (player.empty()) return std::string();

    strutil::string_replace(player, kEscapedAmpersand, "&");
    player.insert(0, "title=" + title + "&");
    player.insert(0, "thumbnail_url=" + thumbnail + "&");
    return player;
}

std::string VideoParser::GetYoutubeDataForApi(std::string strYoutubeVideoID,
                                              std::string strExtraQuery)
{
    FC_ASSERT(!strYoutubeVideoID.empty());
    std::string request = kYoutubeInfoService + strYoutubeVideoID;
    if (!strExtraQuery.empty()) request += "&" + strExtraQuery;
    std::string response = WebData(request);
    if (response.find("status=fail") != std::string::npos) return std::string();
    return response;
}

bool VideoParser::AnalyzeYoutubeData(std::string strYoutubeData)
{
    FC_ASSERT(!strYoutubeData.empty());
    const std::string title =
        HttpUtility::UrlDecode(SimpleRegularParse(strYoutubeData, kTitleKeyPattern));
    const std::string thumbnail =
        HttpUtility::UrlDecode(SimpleRegularParse(strYoutubeData, kThumbnailKeyPattern));
    const std::string address = AnalyzeDownloadUrl(strYoutubeData);

    if (!title.empty()) m_strTitle = title;
    if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);
    if (address.empty()) return false;
    m_strDownloadUrl = sitetext::Unescape(address);
    return true;
}

std::string VideoParser::AnalyzeDownloadUrl(std::string strYoutubeData)
{
    const std::string formats =
        HttpUtility::UrlDecode(SimpleRegularParse(strYoutubeData, kFormatListPattern));
    if (formats.empty()) return std::string();

    // The site lists its formats best first; that order decides, not the stream map's.
    std::vector<std::string> formatEntries;
    strutil::SplitString(formats, ",", formatEntries, true);

    int pos = -1;
    std::string map = strutil::substr(strYoutubeData, kStreamMapStart, "&", pos);
    strutil::string_replace(map, "%2C", "&");
    map += "&";
    std::vector<std::string> streams;
    strutil::SplitString(map, "&", streams, true);

    for (const std::string& entry : formatEntries) {
        const std::string format = entry.substr(0, entry.find('/'));
        if (format.empty() || format.size() > kMaxFormatNumberLength) continue;

        std::string result;
        std::string sig;
        for (const std::string& stream : streams) {
            result.clear();
            sig.clear();
            if (stream.empty()) continue;
            const std::string wrapped = "%26" + stream + "%26";
            // A substring test, as the site writes it: "itag%3D22" also matches 225.
            if (wrapped.find(kItagPrefix + format) == std::string::npos) continue;
            result = SimpleRegularParse(wrapped, kUrlFieldPattern);
            if (result.empty()) continue;
            sig = SimpleRegularParse(wrapped, kSigFieldPattern);
            if (!sig.empty()) break;
            sig = SimpleRegularParse(wrapped, kSignatureFieldPattern);
            if (!sig.empty()) break;
        }
        // An entry without a signature gives an address the media server refuses; such a
        // format counts as missing and the next one is tried.
        if (sig.empty()) continue;

        // The stream map is encoded twice: once inside the answer and once more as a whole.
        result += kSignaturePrefix + sig;
        result = sitetext::Unescape(HttpUtility::UrlDecode(HttpUtility::UrlDecode(result)));
        if (!result.empty()) return result;
    }
    return std::string();
}
