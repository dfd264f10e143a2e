#pragma once

#include <mutex>
#include <string>

#include "fetchcore/download_inf.h"

// Root of every page parser: the page address it was built for and the text of the document it
// fetched last. Owned by the request worker that created it (through the factory) and used on
// that worker's thread only.
class Parser {
public:
    // Stores the address; nothing is fetched until a getter of a derived class runs.
    explicit Parser(std::string url);
    virtual ~Parser();

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Copies the record into the parsers' shared proxy copy; returns 1. A null record is a
    // caller error. The parsers' own fetches use the HTTP layer's process-wide proxy; this
    // copy only records what the engine was given.
    static int SetProxy(const tagProxyParam* p);

    // A copy of the shared proxy record (type -1 until SetProxy ran).
    static tagProxyParam ProxyParam();

protected:
    std::string m_strPageData;     // text of the document fetched last (the page cache)
    std::string m_strPageUrl;      // the page address this parser reads
    bool m_bHavePageData = false;  // a fetch returned non-empty text; never cleared

private:
    // Written by DownloadInit and DownloadSetProxyParam on the caller's thread while workers
    // may run. m_ProxyMutex guards m_ProxyParam.
    static std::mutex m_ProxyMutex;
    static tagProxyParam m_ProxyParam;
};
