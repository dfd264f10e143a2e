#include "fetchcore/parser/sites/youtube.h"

#include <utility>

YoutubeVideoParser::YoutubeVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string YoutubeVideoParser::DownloadUrl()
{
    return Fill(m_strDownloadUrl);
}
std::string YoutubeVideoParser::ImageUrl()
{
    return Fill(m_strImageUrl);
}
std::string YoutubeVideoParser::Title()
{
    return Fill(m_strTitle);
}

std::string YoutubeVideoParser::Fill(const std::string& field)
{
    if (field.empty() && !m_bFailed) ParseYoutube(m_strPageUrl, std::string());
    return field;
}
