// Arbitrary documents against every site parser's extraction, without network: a parser
// subclass answers each fetch with the next document of the input.
//
// Input: one byte choosing the site, then documents separated by "\n--8<--\n". The first
// document is appended to the site's sample page address (up to its first line break); the
// others answer the fetches in order, the last one repeating. The sites and their order come
// from the site table.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fetchcore/parser/sites/sitetable.h"

namespace {

const char* const kSeparator = "\n--8<--\n";
#define TOVARO_COUNT_SITE(id, Class, folder, sample) +1
const int kSiteCount = 0 TOVARO_PARSER_SITES(TOVARO_COUNT_SITE);
#undef TOVARO_COUNT_SITE

template <class Site>
class FuzzedParser : public Site {
public:
    FuzzedParser(const std::string& url, std::vector<std::string> documents)
        : Site(url), m_documents(std::move(documents))
    {
    }

    std::string Request(std::string strUri) override
    {
        if (strUri.empty()) __builtin_trap();  // a parser must never ask for an empty address
        if (m_documents.empty() || this->m_bStop) return std::string();
        const std::string& reply = m_documents[std::min(m_next, m_documents.size() - 1)];
        ++m_next;
        this->NoteFetchResult(reply.empty() ? 404 : 200, 0);
        return reply;
    }

private:
    std::vector<std::string> m_documents;
    size_t m_next = 0;
};

template <class Site>
void Run(const std::string& page, std::vector<std::string> documents)
{
    FuzzedParser<Site> parser(page, std::move(documents));
    parser.Title();
    parser.ImageUrl();
    parser.DownloadUrl();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t next = input.find(kSeparator, at);
        parts.push_back(
            input.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + std::char_traits<char>::length(kSeparator);
    }
    const std::string suffix = parts.front().substr(0, parts.front().find_first_of("\r\n"));
    std::vector<std::string> documents(parts.begin() + 1, parts.end());

    // One site per value of the first byte, in the table's order.
    int site = data[0] % kSiteCount;
#define TOVARO_RUN_SITE(id, Class, folder, sample) \
    if (site-- == 0) Run<Class>(sample + suffix, documents);
    TOVARO_PARSER_SITES(TOVARO_RUN_SITE)
#undef TOVARO_RUN_SITE
    return 0;
}
