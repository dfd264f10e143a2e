#pragma once

#include <string>

#include "fetchcore/parser/videoparser.h"

// The getter rule of the sites that find all three results in one extraction pass: each getter
// runs the site's ParserData(true) while its field is empty and no fetch failed for good, then
// returns the field. A site derives from SiteVideoParser<itself> and provides
// `bool ParserData(bool bForce)`, which runs its extraction when nothing was fetched yet or
// bForce is set and fills what it finds.
template <class Site>
class SiteVideoParser : public VideoParser {
public:
    explicit SiteVideoParser(std::string url) : VideoParser(std::move(url)) {}

    std::string DownloadUrl() override { return Fill(m_strDownloadUrl); }
    std::string ImageUrl() override { return Fill(m_strImageUrl); }
    std::string Title() override { return Fill(m_strTitle); }

private:
    std::string Fill(const std::string& field)
    {
        if (field.empty() && !m_bFailed) static_cast<Site*>(this)->ParserData(true);
        return field;
    }
};
