#pragma once

#include <curl/curl.h>

#include "fetchcore/download_inf.h"

namespace System {
namespace Net {

// Applies proxy records to libcurl easy handles.
class Curlex {
public:
    // Sets the handle's proxy to "host:port" with the record's type, and "user:password" as
    // proxy credentials when the trimmed user name is not empty. Returns 0; returns -1 and
    // leaves the handle as it is when the trimmed host is shorter than 3 characters.
    // Null arguments are caller errors.
    // True when the record's host, user name and password each end with a zero inside their
    // field. A record that fills a field to its end is refused everywhere: using it would send
    // a cut host or a cut password.
    static bool IsTerminated(const tagProxyParam& proxy);

    static int SetProxy(CURL* handle, const tagProxyParam* proxy);
};

}  // namespace Net
}  // namespace System
