#include "fetchcore/stream/track.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <curl/curl.h>

#include "fetchcore/net/webrequest.h"

namespace stream {

double Track::Duration() const
{
    double total = 0;
    for (const Segment& segment : segments) total += segment.duration;
    return total;
}

std::string Track::Digest() const
{
    // 64-bit FNV-1a over every field that decides which bytes land where.
    uint64_t hash = 1469598103934665603ULL;
    auto mix = [&hash](const std::string& text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        hash ^= 0xff;
        hash *= 1099511628211ULL;
    };
    mix(id);
    for (const std::string& key : keyUris) mix(key);
    for (const Segment& segment : segments) {
        mix(segment.url);
        mix(std::to_string(segment.first) + "/" + std::to_string(segment.length) + "/" +
            std::to_string(segment.key) + (segment.init ? "i" : "m"));
        mix(std::string(segment.iv.begin(), segment.iv.end()));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(segments.size()) + "-" + text;
}

namespace {

// A plain relative path ("seg001.ts", "v/chunk-5.m4s"): only characters an address may carry as
// they stand, no "." or ".." segment, no query or fragment. Manifests name thousands of these;
// they are joined to the base's folder without a parse.
bool PlainRelativePath(const std::string& reference)
{
    if (reference.empty() || reference[0] == '/') return false;
    for (unsigned char c : reference) {
        if (!(std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@%/", c) != nullptr)) return false;
    }
    // A colon before the first slash would make it an address of its own scheme.
    const size_t colon = reference.find(':');
    if (colon != std::string::npos && colon < reference.find('/')) return false;
    const std::string padded = "/" + reference + "/";
    return padded.find("/./") == std::string::npos && padded.find("/../") == std::string::npos;
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    // The base is an address this function produced (absolute http or https); its folder ends
    // at the last slash before any query or fragment.
    if (PlainRelativePath(reference) && base.compare(0, 4, "http") == 0) {
        const size_t scheme = base.find("://");
        const size_t end = base.find_first_of("?#");
        const size_t slash = base.rfind('/', end == std::string::npos ? base.size() : end - 1);
        if (scheme != std::string::npos && slash != std::string::npos && slash > scheme + 2) {
            return base.substr(0, slash + 1) + reference;
        }
    }
    struct UrlFree {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || reference.empty()) return std::string();
    // A reference with a scheme stands alone; any other is read against the base.
    if (!base.empty() && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::string();
    }
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return std::string();
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::string();
    }
    std::string resolved(text);
    curl_free(text);
    if (resolved.find("://") == std::string::npos ||
        !System::Net::WebRequest::IsWebAddress(resolved)) {
        return std::string();
    }
    return resolved;
}

}  // namespace stream
