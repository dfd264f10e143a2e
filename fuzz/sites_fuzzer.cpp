// Arbitrary documents against every site parser's extraction, without network: a parser
// subclass answers each fetch with the next document of the input.
//
// Input: one byte choosing the site, then documents separated by "\n--8<--\n". The first
// document is appended to the site's page address (up to its first line break); the others
// answer the fetches in order, the last one repeating.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fetchcore/parser/sites/aol.h"
#include "fetchcore/parser/sites/bliptv.h"
#include "fetchcore/parser/sites/break.h"
#include "fetchcore/parser/sites/dailymotion.h"
#include "fetchcore/parser/sites/funnyordie.h"
#include "fetchcore/parser/sites/liveleak.h"
#include "fetchcore/parser/sites/metacafe.h"
#include "fetchcore/parser/sites/veoh.h"
#include "fetchcore/parser/sites/vevo.h"
#include "fetchcore/parser/sites/videobash.h"
#include "fetchcore/parser/sites/youtube.h"

namespace {

const char* const kSeparator = "\n--8<--\n";

template <class SiteParser>
class FuzzedParser : public SiteParser {
public:
    FuzzedParser(const std::string& url, std::vector<std::string> documents)
        : SiteParser(url), m_documents(std::move(documents))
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

template <class SiteParser>
void Run(const std::string& page, std::vector<std::string> documents)
{
    FuzzedParser<SiteParser> parser(page, std::move(documents));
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

    switch (data[0] % 11) {
        case 0:
            Run<YoutubeVideoParser>("http://www.youtube.com/watch?v=" + suffix, documents);
            break;
        case 1:
            Run<VevoVideoParser>("http://www.vevo.com/watch/" + suffix, documents);
            break;
        case 2:
            Run<DailymotionVideoParser>("http://www.dailymotion.com/video/" + suffix, documents);
            break;
        case 3:
            Run<MetacafeVideoParser>("http://www.metacafe.com/watch/" + suffix, documents);
            break;
        case 4:
            Run<BliptvVideoParser>("http://blip.tv/" + suffix, documents);
            break;
        case 5:
            Run<VeohVideoParser>("http://www.veoh.com/watch/" + suffix, documents);
            break;
        case 6:
            Run<LiveLeakVideoParser>("http://www.liveleak.com/view?i=" + suffix, documents);
            break;
        case 7:
            Run<VideoBashVideoParser>("http://www.videobash.com/video_show/" + suffix, documents);
            break;
        case 8:
            Run<FunnyordieVideoParser>("http://www.funnyordie.com/videos/" + suffix, documents);
            break;
        case 9:
            Run<AolVideoParser>("http://on.aol.com/video/" + suffix, documents);
            break;
        default:
            Run<BreakVideoParser>("http://www.break.com/index/" + suffix, documents);
            break;
    }
    return 0;
}
