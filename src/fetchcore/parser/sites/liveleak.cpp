#include "fetchcore/parser/sites/liveleak.h"

#include <utility>

#include "fetchcore/parser/sites/sitetext.h"
#include "fetchcore/support/boostutility.h"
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

std::string Search(const std::string& text, const std::string& pattern)
{
    return BoostUtility::SimpleRegularParse(text, pattern, 0);
}

}  // namespace

LiveLeakVideoParser::LiveLeakVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string LiveLeakVideoParser::DownloadUrl()
{
    return Fill(m_strDownloadUrl);
}
std::string LiveLeakVideoParser::ImageUrl()
{
    return Fill(m_strImageUrl);
}
std::string LiveLeakVideoParser::Title()
{
    return Fill(m_strTitle);
}

std::string LiveLeakVideoParser::Fill(const std::string& field)
{
    if (field.empty() && !m_bFailed) ParserData(true);
    return field;
}

bool LiveLeakVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    const std::string title = Search(page, kTitlePattern);
    if (!title.empty()) m_strTitle = title;
    const std::string thumbnail = Search(page, kImagePattern);
    if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);

    if (!Search(page, kConfigurationPattern).empty()) {
        for (const char* key : kFileKeys) {
            const std::string value =
                Search(page, sitetext::FillPattern(kConfigurationValuePattern, key));
            if (value.empty()) continue;
            m_strDownloadUrl = sitetext::Unescape(HttpUtility::HtmlDecode(value));
            return true;
        }
        return false;
    }

    const std::string src = Search(page, kIframePattern);
    if (src.find(kYoutubeHost) == std::string::npos) return false;
    // The id is read from the first embed address anywhere in the page.
    const std::string id = Search(page, kYoutubeIdPattern);
    if (id.empty()) return false;
    return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());
}
