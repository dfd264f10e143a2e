/*
 * Reads VideoBash titles, images and file addresses from the page cached by GetHttpData, each
 * getter storing its own result and searching again only while that result is still empty.
 */
#include "fetchcore/parser/sites/videobash.h"

#include <utility>

#include "fetchcore/support/strutil.h"

namespace {

const char* const kTitlePattern =
    "<meta\\s+property\\s*=\\s*\"og:title\"\\s+content\\s*=\\s*\"(.+)\"\\s*/*>";
const char* const kImagePattern =
    "<meta\\s+property\\s*=\\s*\"og:image\"\\s+content\\s*=\\s*\"(.+)\"\\s*/*>";
const char* const kSchemePattern = "flashvars[\\s]*[\\+]?=.+'(http[s]?://)'";
const char* const kRestPattern = "flashvars[\\s]*[\\+]?=.+'http[s]?://'.+'(.+)';";

}  // namespace

VideoBashVideoParser::VideoBashVideoParser(std::string url) : VideoParser(std::move(url)) {}

std::string VideoBashVideoParser::Title()
{
    if (m_strTitle.empty()) {
        const std::string page = GetHttpData();
        // An empty page leaves the title empty, so the next call tries again.
        if (!page.empty()) m_strTitle = SimpleRegularParse(page, kTitlePattern);
    }
    return m_strTitle;
}

std::string VideoBashVideoParser::ImageUrl()
{
    if (m_strImageUrl.empty()) {
        const std::string page = GetHttpData();
        if (!page.empty()) m_strImageUrl = SimpleRegularParse(page, kImagePattern);
    }
    return m_strImageUrl;
}

std::string VideoBashVideoParser::DownloadUrl()
{
    if (m_strDownloadUrl.empty()) {
        const std::string page = GetHttpData();
        // The rest is looked for only after the flashvars script shows a quoted scheme.
        const std::string scheme = SimpleRegularParse(page, kSchemePattern);
        if (!scheme.empty()) {
            const std::string rest = SimpleRegularParse(page, kRestPattern);
            if (!rest.empty()) {
                std::string address = scheme + rest;
                // The rest may span several quoted pieces of the script.
                strutil::string_replace(address, "'", "");
                strutil::string_replace(address, " ", "");
                // Stored only when both parts were found.
                m_strDownloadUrl = address;
            }
        }
    }
    return m_strDownloadUrl;
}
