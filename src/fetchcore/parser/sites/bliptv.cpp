#include "fetchcore/parser/sites/bliptv.h"

#include <map>
#include <stdexcept>
#include <utility>

#include <boost/regex.hpp>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/assertion.h"
#include "fetchcore/support/boostutility.h"

namespace {

const char* const kEpisodeNumberPattern = "http://blip.tv/.+/.+-(\\d+)[/?]";
const char* const kRssService = "http://blip.tv/rss/flash/";
const char* const kFeaturedEpisodePattern =
    "<div[ ]+class[ ]*=[ ]*\"FeaturedEpisodes\">.+"
    "<a[ ]+class[ ]*=[ ]*\"EpisodeThumb\"[ ]+href[ ]*=[ ]*\"(.+)\"[ ]*>";
const char* const kFeaturedEpisodePrefix = "http://blip.tv";
// Without a closing quote before "/>": the link keeps it, and the episode number is then read
// only where a "/" or "?" follows the digits inside the link.
const char* const kOgVideoPattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:video\"[ ]+content[ ]*=[ ]*\"(.+)[ ]*/>";
const char* const kOgTitlePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:title\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*/>";
const char* const kOgImagePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:image\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*/>";
const char* const kRssTitlePattern = "<media:title>(.+)</media:title>";
const char* const kRssThumbnailPattern = "<\\bmedia:thumbnail\\b\\s+url=\"([^\"]+)\"/>";
// No capture group: the search gives the whole <media:content ...> tag of one role. The role
// must follow another attribute and be followed by one.
const char* const kMediaEntryPattern = "<media:content\\s[^<]+blip:role=%s\\s[^>]+/?>";
// Best first.
const char* const kRoles[] = {"\"Source\"", "\"Blip HD 720\"", "\"Blip SD\"", "\"Blip LD\""};
const char* const kAttributePattern = "([a-zA-Z:]+)=\"([^\"]+)\"";
const char* const kPlayerQuery = "?showplayer=20121129151840";

// Every name="value" attribute of a media entry; a later one of the same name wins. The
// searches run with the same lazy matching as BoostUtility::SimpleRegularParse.
std::map<std::string, std::string> ReadAttributes(const std::string& entry)
{
    std::map<std::string, std::string> attributes;
    const boost::regex pattern(kAttributePattern);
    boost::smatch match;
    auto from = entry.cbegin();
    try {
        while (boost::regex_search(from, entry.cend(), match, pattern, boost::match_any)) {
            attributes[match[1].str()] = match[2].str();
            from = match[0].second;
        }
    } catch (const std::exception&) {
        // Too expensive for the matcher: the attributes read so far are all there is.
    }
    return attributes;
}

}  // namespace

BliptvVideoParser::BliptvVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool BliptvVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    std::string id = SearchAcrossLines(m_strPageUrl + "/", kEpisodeNumberPattern);
    if (id.empty()) {
        // A show or player page: its featured episode, or the player address of its episode.
        std::string link;
        const std::string page = WebData(m_strPageUrl);
        if (!page.empty()) {
            link = SearchAcrossLines(page, kFeaturedEpisodePattern);
            if (!link.empty()) {
                link = kFeaturedEpisodePrefix + link;
            } else {
                link = SearchAcrossLines(page, kOgVideoPattern);
            }
            m_strTitle = SearchAcrossLines(page, kOgTitlePattern);
            m_strImageUrl = SearchAcrossLines(page, kOgImagePattern);
        }
        if (!link.empty()) id = SearchAcrossLines(link + "/", kEpisodeNumberPattern);
        if (id.empty()) return false;
    }

    const std::string rss = GetRssWebData(id);
    if (rss.empty()) return false;
    return AnalyzeBliptvRssData(rss);
}

std::string BliptvVideoParser::GetRssWebData(std::string strVideoID)
{
    return Request(kRssService + strVideoID);
}

bool BliptvVideoParser::AnalyzeBliptvRssData(std::string strRssData)
{
    FC_ASSERT(!strRssData.empty());
    if (m_strTitle.empty()) m_strTitle = SearchAcrossLines(strRssData, kRssTitlePattern);
    if (m_strImageUrl.empty()) m_strImageUrl = SearchAcrossLines(strRssData, kRssThumbnailPattern);

    std::string entry;
    for (const char* role : kRoles) {
        entry = SearchAcrossLines(strRssData, sitetext::FillPattern(kMediaEntryPattern, role));
        if (!entry.empty()) break;
    }
    if (entry.empty()) return !m_strDownloadUrl.empty();

    const std::map<std::string, std::string> attributes = ReadAttributes(entry);
    if (!attributes.empty()) {
        const auto url = attributes.find("url");
        m_strDownloadUrl = (url == attributes.end() ? std::string() : url->second) + kPlayerQuery;
    }
    return !m_strDownloadUrl.empty();
}
