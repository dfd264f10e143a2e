/*
 * Resolves one page address into a media plan and prints its formats as a table. RunListFormats
 * first hands the --proxy text to the engine through ApplyProxy, then builds a second proxy record
 * of its own for the resolver. The site table's parser is tried first, and the resolver runs only
 * when that left no formats and the mode is not RESOLVER_NONE. The reason starts as "unsupported
 * site", becomes "no video found on the page" once the site table knows the address, and the
 * resolver may replace it. PrintPlan writes a header and one row per format, and Cell trims the
 * text columns.
 */
#include "tovaro-get/listformats.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "fetchcore/engine/downloadfactory.h"
#include "fetchcore/parser/parserfactory.h"
#include "fetchcore/parser/videoparser.h"
#include "fetchcore/parser/websitetable.h"
#include "fetchcore/resolve/formatchoice.h"
#include "fetchcore/resolve/plantext.h"
#include "fetchcore/resolve/resolver.h"
#include "fetchcore/resolve/siteplan.h"
#include "fetchcore/support/tracelog.h"
#include "tovaro-get/filemode.h"

namespace {

// Makes the text printable, then cuts anything longer than width to width - 1 characters and a
// "~". For example, a 20-character id in the 16-wide ID column prints as its first 15 characters
// and "~".
std::string Cell(const std::string& text, size_t width)
{
    std::string cell = TraceLog::PrintableLine(text);
    if (cell.size() > width) cell = cell.substr(0, width - 1) + "~";
    return cell;
}

void PrintPlan(const resolve::MediaPlan& plan)
{
    std::printf("%s: %s\n", resolve::PlanSourceName(plan.source),
                TraceLog::PrintableLine(plan.title).c_str());
    std::printf("%-16s %-5s %-6s %-5s %-10s %8s %12s  %s\n", "ID", "PROTO", "KIND", "EXT",
                "PICTURE", "KBIT/S", "BYTES", "CODECS / NOTE");
    for (const resolve::MediaStream& s : plan.formats) {
        const std::string picture = s.width > 0 || s.height > 0
                                        ? std::to_string(s.width) + "x" + std::to_string(s.height)
                                        : "-";
        // A size of 0 prints "-". An estimated size gets a "~" in front, as in "~1048576".
        const std::string bytes =
            s.size == 0 ? "-" : (s.sizeEstimated ? "~" : "") + std::to_string(s.size);
        // The codecs are joined by a comma, and any reason the format cannot be fetched follows
        // two spaces later in brackets, as in "avc1,mp4a  (REASON)".
        std::string note = s.videoCodec;
        if (!s.audioCodec.empty()) note += (note.empty() ? "" : ",") + s.audioCodec;
        const std::string why = resolve::UnusableReason(s);
        if (!why.empty()) note += (note.empty() ? "" : "  ") + std::string("(") + why + ")";
        std::printf("%-16s %-5s %-6s %-5s %-10s %8.0f %12s  %s\n", Cell(s.id, 16).c_str(),
                    resolve::ProtocolName(s.protocol), resolve::ContentName(s.content),
                    Cell(s.container.empty() ? "-" : s.container, 5).c_str(), picture.c_str(),
                    s.bitrateKbps, bytes.c_str(), Cell(note, 60).c_str());
    }
}

}  // namespace

int RunListFormats(const Options& options)
{
    const std::string url = options.urls.at(0);
    curl_global_init(CURL_GLOBAL_ALL);
    if (!options.strProxy.empty() && !ApplyProxy(options.strProxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        curl_global_cleanup();
        return EXIT_USAGE;
    }
    // Stays at -1 when no --proxy is given. Otherwise it is an HTTP proxy split at the last colon;
    // ApplyProxy has already accepted that text, so the colon and port exist here.
    tagProxyParam proxy{};
    proxy.nProxyType = -1;
    if (!options.strProxy.empty()) {
        const size_t colon = options.strProxy.rfind(':');
        proxy.nProxyType = 0;
        proxy.nPort = std::atoi(options.strProxy.c_str() + colon + 1);
        std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s",
                      options.strProxy.substr(0, colon).c_str());
    }

    // Nothing ever sets this flag, so the site parser runs to its end.
    const std::atomic<bool> stop{false};
    resolve::MediaPlan plan;
    std::string reason = "unsupported site";
    const tagWebSiteID site = GetWebSiteID(url.c_str());
    // WEBSITE_NONE and WEBSITE_LAST are not sites, so such an address keeps the "unsupported site"
    // reason.
    if (site != WEBSITE_NONE && site != WEBSITE_LAST) {
        std::unique_ptr<VideoParser> parser(download::CreateParser(site, url.c_str()));
        if (parser) resolve::PlanFromSiteParser(*parser, url, stop, plan);
        reason = "no video found on the page";
    }
    const tagResolverParam settings = download::Factory::instance().ResolverParam();
    if (plan.formats.empty() && settings.nMode != RESOLVER_NONE) {
        resolve::Resolver resolver(settings, proxy);
        resolve::MediaPlan resolved;
        // A resolver result replaces the plan when Resolve reports success, or when it failed but
        // still returned formats. Otherwise the plan stays empty and the reason holds the
        // resolver's words.
        if (resolver.Resolve(url, resolved, reason) || !resolved.formats.empty()) plan = resolved;
    }
    // The network is no longer needed here, because printing works only on the plan already in
    // memory.
    curl_global_cleanup();
    if (plan.formats.empty()) {
        std::fprintf(stderr, "tovaro-get: %s: %s\n", TraceLog::PrintableLine(url).c_str(),
                     TraceLog::PrintableLine(reason).c_str());
        return EXIT_SOME_FAILED;
    }
    PrintPlan(plan);
    return EXIT_ALL_DONE;
}
