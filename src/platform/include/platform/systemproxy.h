#pragma once
// The system's HTTP proxy. On Linux that is the environment: http_proxy, or HTTP_PROXY when the
// lower-case variable is unset or empty, in the form [http://][user[:password]@]host[:port].

#include <cstdint>

#include <QString>

struct SystemProxyInfo {
    int32_t enabled;   // 1 when a usable proxy is set, else 0 and every other field empty
    char host[128];    // UTF-8; an IPv6 literal keeps its brackets ("[::1]"), as every user of
                       // the host joins it with ":" and the port
    int32_t port;      // 1..65535; 1080 when the value names none
    int32_t reserved;  // stays 0
    char user[256];    // UTF-8, percent-decoded
};

// Zero-fills info and fills it from the environment. A value that does not parse, names a
// scheme other than http, has no host, or whose host or user name does not fit its field
// (values are never cut) means no system proxy. The host never carries the user information.
void GetSystemProxy(SystemProxyInfo* info);

// The same, and the proxy password (percent-decoded, empty when none or when there is no
// proxy) into password. The password belongs in the keychain only.
void GetSystemProxy(SystemProxyInfo* info, QString* password);
