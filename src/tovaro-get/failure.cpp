/*
 * Turns what is known about a failed download into one short reason. DescribeFailure prefers a
 * text already given, then an unsupported site, then, for a download that started, a nearly full
 * disk. For a page whose title was not read, it asks the page once with libcurl; otherwise it
 * falls back to "no video found on the page".
 */
#include "tovaro-get/failure.h"

#include <sys/statvfs.h>

#include <curl/curl.h>

#include "fetchcore/parser/websitetable.h"

namespace {

// Below this, a failed video download is put down to the full disk.
constexpr unsigned long long kLowSpace = 1024 * 1024;

std::string HostOf(const std::string& url)
{
    auto from = url.find("://");
    from = from == std::string::npos ? 0 : from + 3;
    const auto to = url.find_first_of(":/?#", from);
    return url.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Asks for the page once: "" when it answered, else the words for what went wrong.
std::string ProbePage(const FailureFacts& facts)
{
    CURL* curl = curl_easy_init();
    // Without a curl handle no probe is made, and the caller falls through to its last reason.
    if (!curl) return std::string();
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, facts.url.c_str());
    // Asks for headers only, because just whether and how the server answers matters; Discard
    // swallows anything written.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals to enforce the 10-second timeout.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    // The proxy is given as host and port and is used as an HTTP proxy.
    const std::string proxy = facts.proxy.empty() ? std::string() : "http://" + facts.proxy;
    if (!proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    const std::string host = HostOf(facts.url);
    if (rc != CURLE_OK)
        return "could not reach " + host + ": " + (error[0] ? error : curl_easy_strerror(rc));
    if (status >= 400) return host + " answered HTTP " + std::to_string(status);
    return std::string();
}

bool LowSpace(const std::string& folder)
{
    struct statvfs fs {};
    // A folder that cannot be examined counts as having room, so the generic reason is used.
    if (::statvfs(folder.c_str(), &fs) != 0) return false;
    // Blocks available to unprivileged users times the fragment size gives free bytes, compared
    // against the 1 MiB limit.
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kLowSpace;
}

}  // namespace

std::string DescribeFailure(const FailureFacts& facts)
{
    if (!facts.text.empty()) return facts.text;
    const tagWebSiteID site = GetWebSiteID(facts.url.c_str());
    if (site == WEBSITE_NONE || site == WEBSITE_LAST) return "unsupported site";
    if (facts.bStarted) {
        if (LowSpace(facts.dataDir)) return "no space left on device";
        return "the download of the video failed";
    }
    if (!facts.bTitle) {
        const std::string probe = ProbePage(facts);
        if (!probe.empty()) return probe;
    }
    return "no video found on the page";
}
