#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "fetchcore/parser/parser.h"

namespace System {
namespace Net {
class WebRequest;
}
}  // namespace System

// Base of every site parser: fetches the page (and whatever further documents a site needs)
// through one HTTP request object and extracts the title, the thumbnail address and the video
// file address. "Not found" is always the empty string; a parser never fails loudly.
//
// Threads: used by one request worker thread. Stop() is the one call allowed from another
// thread; after it every fetch is skipped and the getters return what they already have.
// The YouTube logic lives here because several sites embed YouTube players.
class VideoParser : public Parser {
public:
    // Stores the address and creates the request object; no network access happens here.
    explicit VideoParser(std::string url);
    ~VideoParser() override;

    // The three results. Site classes fetch and extract on the first call whose field is
    // still empty (unless a fetch already failed for good); the base returns "".
    virtual std::string DownloadUrl();
    virtual std::string ImageUrl();
    virtual std::string Title();
    // Part of the interface; nothing calls it and no site overrides it. Returns "".
    virtual std::string FaviconUrl();

    // One HTTP GET of strUri (non-empty, caller error otherwise); "" when stopped or when the
    // fetch gave nothing. Records the HTTP status and marks the parser failed for good when
    // the host or proxy cannot be reached, on a 4xx status or without any response.
    // Virtual so that tests can serve canned documents.
    virtual std::string Request(std::string strUri);

    // Fetches url (always, replacing the page cache even when it is not the page address);
    // with an empty url returns the cached page, fetching the page address only when nothing
    // was cached yet.
    virtual std::string WebData(std::string url);

    // Pattern search in which "." also matches line breaks; "" for empty inputs. Unused.
    virtual std::string ParseTitle(std::string data, std::string pattern);

    // Called from the stopping thread: no further fetch starts and a running one ends early.
    void Stop();

    int HttpCode() const { return m_nHttpCode; }
    bool Failed() const { return m_bFailed; }

    // The two flavours of the leftmost lazy search (see BoostUtility) every site uses; both give
    // "" for an empty text or pattern. In SimpleRegularParse "." stops at line feed, carriage
    // return and form feed; in SearchAcrossLines it matches them too.
    static std::string SimpleRegularParse(std::string strWebData, std::string strRegular);
    static std::string SearchAcrossLines(std::string strWebData, std::string strRegular);

protected:
    // Records the outcome of one fetch (HTTP status, libcurl result): the status, and failure
    // for good when the host or proxy cannot be reached, on a 4xx status or on status 0.
    void NoteFetchResult(int httpCode, int curlResult);

    // Sets field to the first match of pattern in text (searched across lines), passed through
    // clean when one is given; a text without a match leaves field as it is.
    static void TakeMatch(std::string& field, const std::string& text, const char* pattern,
                          std::string (*clean)(std::string) = nullptr);

    // The cached page when there is one; "" once failed or stopped; else WebData("").
    std::string GetHttpData();

    // YouTube: the whole procedure for one watch address; true when a file address was found.
    // strExtraQuery is appended to the information-service request ("" for YouTube pages).
    bool ParseYoutube(std::string strYoutubeUrl, std::string strExtraQuery);
    // The video description for a watch address: the information service's answer, or one
    // rebuilt from the watch page's player configuration; "" when neither works.
    std::string GetYoutubeDataForUrl(std::string strYoutubeUrl, std::string strExtraQuery);
    // The information service's answer for a non-empty video id; "" when it refused.
    std::string GetYoutubeDataForApi(std::string strYoutubeVideoID, std::string strExtraQuery);
    // Fills the three fields from a non-empty description; true when a file address was set.
    bool AnalyzeYoutubeData(std::string strYoutubeData);
    // The file address of the first format, in the site's order, whose stream entry carries a
    // url and a signature, fully decoded; "" when none does.
    std::string AnalyzeDownloadUrl(std::string strYoutubeData);

    std::string m_strDownloadUrl;
    std::string m_strImageUrl;
    std::string m_strTitle;
    std::atomic<bool> m_bStop{false};  // one-way flag written by Stop() on another thread
    // Created in the constructor and never replaced, so Stop() may reach it from another thread.
    const std::unique_ptr<System::Net::WebRequest> m_pRequest;
    int m_nHttpCode = -1;    // HTTP status of the last fetch; -1 before the first
    bool m_bFailed = false;  // further fetches are useless; never cleared
};
