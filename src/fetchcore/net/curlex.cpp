/*
 * Turns a proxy record into libcurl proxy settings on one easy handle, refusing it with -1 before
 * any option is set when a text field lacks its terminating zero or the trimmed host is shorter
 * than 3 characters.
 */
#include "fetchcore/net/curlex.h"

#include <cstring>
#include <string>

#include "fetchcore/support/assertion.h"
#include "fetchcore/support/strutil.h"

namespace System {
namespace Net {

bool Curlex::IsTerminated(const tagProxyParam& proxy)
{
    // strnlen stops at the field's size, so a result equal to the size means the field holds no
    // zero.
    return strnlen(proxy.szHost, sizeof proxy.szHost) < sizeof proxy.szHost &&
           strnlen(proxy.szUser, sizeof proxy.szUser) < sizeof proxy.szUser &&
           strnlen(proxy.szPassword, sizeof proxy.szPassword) < sizeof proxy.szPassword;
}

int Curlex::SetProxy(CURL* handle, const tagProxyParam* proxy)
{
    FC_ASSERT(NULL != handle);
    FC_ASSERT(NULL != proxy);
    if (!IsTerminated(*proxy)) return -1;
    // The record's texts are fixed buffers; a missing terminator must not run past them.
    const std::string host =
        strutil::trim(std::string(proxy->szHost, strnlen(proxy->szHost, sizeof proxy->szHost)));
    if (host.size() < 3) return -1;
    const std::string user =
        strutil::trim(std::string(proxy->szUser, strnlen(proxy->szUser, sizeof proxy->szUser)));
    // The password is taken as stored, unlike the trimmed host and user name.
    const std::string password(proxy->szPassword,
                               strnlen(proxy->szPassword, sizeof proxy->szPassword));

    // For host " proxy.lan " and port 8080, the trimmed host gives "proxy.lan:8080".
    const std::string address = host + ":" + std::to_string(proxy->nPort);
    curl_easy_setopt(handle, CURLOPT_PROXY, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(proxy->nProxyType));
    if (!user.empty()) {
        const std::string credentials = user + ":" + password;
        curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, credentials.c_str());
    } else {
        // Credentials of an earlier record must not be sent to this proxy.
        curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, static_cast<char*>(nullptr));
    }
    return 0;
}

}  // namespace Net
}  // namespace System
