#include "fetchcore/parser/sites/funnyordie.h"

#include <utility>

#include "fetchcore/parser/sites/sitetext.h"
#include "fetchcore/support/boostutility.h"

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

FunnyordieVideoParser::FunnyordieVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string FunnyordieVideoParser::DownloadUrl()
{
    return Fill(m_strDownloadUrl);
}
std::string FunnyordieVideoParser::ImageUrl()
{
    return Fill(m_strImageUrl);
}
std::string FunnyordieVideoParser::Title()
{
    return Fill(m_strTitle);
}

std::string FunnyordieVideoParser::Fill(const std::string& field)
{
    if (field.empty() && !m_bFailed) ParserData(true);
    return field;
}

bool FunnyordieVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    m_strTitle = SimpleRegularParse(page, kTitlePattern);
    const std::string thumbnail = SimpleRegularParse(page, kThumbnailPattern);
    if (!thumbnail.empty()) m_strImageUrl = sitetext::Unescape(thumbnail);
    const std::string file = BoostUtility::SimpleRegularParse(page, kPlayerSourcePattern, 0);
    if (!file.empty()) m_strDownloadUrl = sitetext::Unescape(file);
    return !m_strDownloadUrl.empty();
}
