/*
 * Keeps one proxy record shared by all parsers behind one mutex: SetProxy copies a whole record in
 * and ProxyParam returns a copy.
 */
#include "fetchcore/parser/parser.h"

#include <cstring>
#include <utility>

#include "fetchcore/support/assertion.h"

std::mutex Parser::m_ProxyMutex;
// ProxyParam reports type -1 until the first SetProxy.
tagProxyParam Parser::m_ProxyParam = {-1, 0, {0}, {0}, {0}};

Parser::Parser(std::string url) : m_strPageUrl(std::move(url)) {}

Parser::~Parser() = default;

int Parser::SetProxy(const tagProxyParam* p)
{
    FC_ASSERT(p != nullptr);
    std::lock_guard<std::mutex> lock(m_ProxyMutex);
    std::memcpy(&m_ProxyParam, p, sizeof(m_ProxyParam));
    return 1;
}

tagProxyParam Parser::ProxyParam()
{
    std::lock_guard<std::mutex> lock(m_ProxyMutex);
    return m_ProxyParam;
}
