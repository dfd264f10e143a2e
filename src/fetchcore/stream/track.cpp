/*
 * Derives values from a Track and resolves addresses for the stream readers. Duration sums the
 * segment seconds, and Digest fingerprints the segment layout so a resume can tell whether a track
 * still matches. ResolveUrl reads a reference against a base with libcurl's URL API and returns ""
 * whenever the result is not an http(s) web address.
 */
#include "fetchcore/stream/track.h"

#include <cstdio>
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
    // After each field a 0xff byte is mixed in, so field boundaries count: "ab" then "c" hashes
    // differently from "a" then "bc".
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
    // The segment count prefixes the 16 hex digits, for example "12-" followed by the hash.
    return std::to_string(segments.size()) + "-" + text;
}

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    struct UrlFree {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    // UrlFree releases the handle on every return path.
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || reference.empty()) return std::string();
    // A reference with a scheme stands alone; any other is read against the base.
    if (!base.empty() && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::string();
    }
    // With an empty base nothing was set before, so this parses the reference on its own.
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
