#pragma once
// A parser whose fetches are answered from a table instead of the network, for the parser
// tests (and fuzz targets): Request keeps the base's stop rule and failure rule and records
// every address it was asked for.

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fetchcore/parser/videoparser.h"

namespace testing_parser {

struct CannedReply {
    std::string body;
    int httpCode = 200;
    int curlResult = 0;  // CURLE_OK
};

// A file below tests/fixtures/ (the source folder comes from TOVARO_SOURCE_DIR).
inline std::string Fixture(const std::string& relativePath)
{
    const char* root = std::getenv("TOVARO_SOURCE_DIR");
    const std::string path = std::string(root ? root : ".") + "/tests/fixtures/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class SiteParser>
class Canned : public SiteParser {
public:
    explicit Canned(const std::string& url) : SiteParser(url) {}

    // Addresses without a reply answer 404 with an empty body.
    std::map<std::string, CannedReply> replies;
    std::vector<std::string> fetched;

    std::string Request(std::string strUri) override
    {
        if (this->m_bStop) return std::string();
        fetched.push_back(strUri);
        const auto it = replies.find(strUri);
        const CannedReply reply = it == replies.end() ? CannedReply{"", 404, 0} : it->second;
        this->NoteFetchResult(reply.httpCode, reply.curlResult);
        return reply.body;
    }

    // The protected machinery, opened for the tests.
    using SiteParser::AnalyzeDownloadUrl;
    using SiteParser::GetHttpData;
    using SiteParser::GetYoutubeDataForUrl;
    using SiteParser::ParseYoutube;
};

}  // namespace testing_parser
