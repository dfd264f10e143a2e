#include "fetchcore/parser/sites/veoh.h"

#include <utility>

#include "fetchcore/parser/sites/sitetext.h"
#include "fetchcore/support/boostutility.h"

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

std::string Search(const std::string& text, const std::string& pattern)
{
    return BoostUtility::SimpleRegularParse(text, pattern, 0);
}

}  // namespace

VeohVideoParser::VeohVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string VeohVideoParser::DownloadUrl()
{
    return Fill(m_strDownloadUrl);
}
std::string VeohVideoParser::ImageUrl()
{
    return Fill(m_strImageUrl);
}
std::string VeohVideoParser::Title()
{
    return Fill(m_strTitle);
}

std::string VeohVideoParser::Fill(const std::string& field)
{
    if (field.empty() && !m_bFailed) ParserData(true);
    return field;
}

bool VeohVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    const std::string title = Search(page, kTitlePattern);
    if (!title.empty()) m_strTitle = title;
    const std::string thumbnail = Search(page, kImagePattern);
    if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);

    const std::string id = Search(page, kEmbeddedYoutubePattern);
    if (!id.empty()) return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());

    for (const char* key : kPreviewKeys) {
        const std::string file = Search(page, sitetext::FillPattern(kPreviewPathPattern, key));
        if (file.empty()) continue;
        m_strDownloadUrl = sitetext::Unescape(file);
        return true;
    }
    return false;
}
