#include "fetchcore/parser/sites/dailymotion.h"

#include <cstring>
#include <utility>

#include "fetchcore/parser/sitetext.h"
#include "fetchcore/support/httputility.h"
#include "fetchcore/support/strutil.h"

namespace {

const char* const kTitleStart = "<meta property=\"og:title\" content=";
const char* const kImageStart = "<meta property=\"og:image\" content=";
const char* const kMetaEnd = "/>";
const char* const kPlayerMarker = "flashvars";
const char* const kConfigurationStart = "var";
const char* const kConfigurationEnd = "};";
const char* const kValueEnd = ",";
// Best first.
const char* const kQualityKeys[] = {"\"hd720URL\":", "\"hqURL\":", "\"sdURL\":", "\"ldURL\":"};

// The content of a meta tag whose start is given, up to the tag's "/>", without the quotes and
// blanks around it; "" when a marker is missing.
std::string MetaContent(const std::string& page, const char* start)
{
    int pos = -1;
    return strutil::trim(strutil::substr(page, start, kMetaEnd, pos), "\" ");
}

// The player configuration: from the "var" that starts the statement holding "flashvars" up to
// the statement's "};"; "" when a marker is missing.
std::string PlayerConfiguration(const std::string& page)
{
    const auto marker = page.find(kPlayerMarker);
    if (marker == std::string::npos) return std::string();
    const auto start = page.rfind(kConfigurationStart, marker);
    const auto end = page.find(kConfigurationEnd, marker + std::strlen(kPlayerMarker));
    if (start == std::string::npos || end == std::string::npos) return std::string();
    return page.substr(start, end - start);
}

}  // namespace

DailymotionVideoParser::DailymotionVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string DailymotionVideoParser::Title()
{
    return MetaContent(GetHttpData(), kTitleStart);
}

std::string DailymotionVideoParser::ImageUrl()
{
    std::string image = MetaContent(GetHttpData(), kImageStart);
    if (!image.empty()) strutil::string_replace(image, "\\/", "/");
    return image;
}

std::string DailymotionVideoParser::DownloadUrl()
{
    const std::string configuration = HttpUtility::HtmlDecode(PlayerConfiguration(GetHttpData()));
    std::string value;
    for (const char* key : kQualityKeys) {
        const auto keyAt = configuration.find(key);
        if (keyAt == std::string::npos) continue;
        const auto valueAt = keyAt + std::strlen(key);
        const auto end = configuration.find(kValueEnd, valueAt);
        if (end == std::string::npos) continue;
        // The first quality present decides, even with an empty value.
        value = strutil::trim(configuration.substr(valueAt, end - valueAt), "\"");
        break;
    }
    return value.empty() ? std::string() : sitetext::Unescape(value);
}
