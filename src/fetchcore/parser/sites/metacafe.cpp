/*
 * Reads a Metacafe page's flashVars parameter, HTML-decodes it and looks in its media description
 * for the best quality that has both a file address and a key, joining them into one address; when
 * that yields nothing, an itemID in the same parameters is treated as a YouTube id.
 */
#include "fetchcore/parser/sites/metacafe.h"

#include <utility>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/httputility.h"

namespace {

const char* const kTitlePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:title\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*/>";
const char* const kImagePattern =
    "<meta[ ]+property[ ]*=[ ]*\"og:image\"[ ]+content[ ]*=[ ]*\"(.+)\"[ ]*/>";
const char* const kPlayerParametersPattern =
    "<param[ ]+id[ ]*=[ ]*\"flashVars\"[ ]+name[ ]*=[ ]*\"flashvars\"[ ]+value[ ]*=(.+)\"[ ]*/>";
const char* const kMediaUrlPattern = "\"mediaURL\"[ ]*:[ ]*\"(.+)\"";
// Up to and including the first "}}".
const char* const kMediaDataPattern = "mediaData[ ]*=[ ]*(.+\\}\\})";
// Both want at least one character between the quality's "{" and the field they name; a field
// that opens the object is matched in a later quality's object instead.
const char* const kQualityFilePattern = "\"%s\"[ ]*:[ ]*\\{.+\"mediaURL\"[ ]*:[ ]*\"(.+)\"";
const char* const kQualityKeyPattern = "\"%s\"[ ]*:[ ]*\\{.+\"value\"[ ]*:[ ]*\"(.+)\"";
// Best first.
const char* const kQualities[] = {"highDefinitionMP4", "MP4", "flv"};
const char* const kKeyQuery = "?__gda__=";
const char* const kItemIdPattern = "itemID=(.+)&";

}  // namespace

MetacafeVideoParser::MetacafeVideoParser(std::string url) : SiteVideoParser(std::move(url)) {}

bool MetacafeVideoParser::ParserData(bool bForce)
{
    if (!bForce && m_bHavePageData) return !m_strDownloadUrl.empty();

    const std::string page = WebData(m_strPageUrl);
    if (page.empty()) return false;

    TakeMatch(m_strTitle, page, kTitlePattern);
    TakeMatch(m_strImageUrl, page, kImagePattern);

    std::string vars = SearchAcrossLines(page, kPlayerParametersPattern);
    // Without the parameters neither the file nor the YouTube fallback can be found.
    if (vars.empty()) return false;
    vars = HttpUtility::HtmlDecode(vars);

    std::string address;
    // The quality search runs only when some mediaURL appears in the parameters at all.
    if (!SearchAcrossLines(vars, kMediaUrlPattern).empty()) {
        const std::string mediaData = SearchAcrossLines(vars, kMediaDataPattern);
        if (!mediaData.empty()) {
            for (const char* quality : kQualities) {
                const std::string file = SearchAcrossLines(
                    mediaData, sitetext::FillPattern(kQualityFilePattern, quality));
                const std::string key = SearchAcrossLines(
                    mediaData, sitetext::FillPattern(kQualityKeyPattern, quality));
                if (file.empty() || key.empty()) continue;
                address = sitetext::Unescape(file + kKeyQuery + key);
                break;
            }
        }
    }
    if (!address.empty()) {
        m_strDownloadUrl = address;
        return true;
    }

    // Reached also when mediaURL exists but no quality gave both parts; the id runs from "itemID="
    // up to an "&".
    const std::string id = SearchAcrossLines(vars, kItemIdPattern);
    if (id.empty()) return false;
    return ParseYoutube(sitetext::YoutubeWatchUrl(id), std::string());
}
