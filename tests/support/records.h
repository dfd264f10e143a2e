#pragma once
// Builders of the engine's C records that several suites fill the same way. Include
// "fetchcore/download_inf.h" (or a header that does) before this one.

#include <cstdio>
#include <cstring>
#include <string>

namespace testsupport {

// A task record: id and page address (cut to their fields), download mode, zeros elsewhere.
inline tagTaskInfo TaskRecord(const std::string& id, const std::string& url, int mode = 0)
{
    tagTaskInfo task;
    std::memset(&task, 0, sizeof task);
    std::snprintf(task.szTaskID, sizeof task.szTaskID, "%s", id.c_str());
    std::snprintf(task.szWebUrl, sizeof task.szWebUrl, "%s", url.c_str());
    task.nDownloadMode = mode;
    return task;
}

// An HTTP proxy record (type 0) at host:port, with user and password when given.
inline tagProxyParam ProxyRecord(const std::string& host, int port, const std::string& user = "",
                                 const std::string& password = "")
{
    tagProxyParam proxy;
    std::memset(&proxy, 0, sizeof proxy);
    proxy.nProxyType = 0;
    proxy.nPort = port;
    std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", host.c_str());
    std::snprintf(proxy.szUser, sizeof proxy.szUser, "%s", user.c_str());
    std::snprintf(proxy.szPassword, sizeof proxy.szPassword, "%s", password.c_str());
    return proxy;
}

// A resolver record: mode, external program ("" = yt-dlp on PATH) and format rule text.
inline tagResolverParam ResolverRecord(int mode, const std::string& program = "",
                                       const std::string& format = "")
{
    tagResolverParam param;
    std::memset(&param, 0, sizeof param);
    param.nMode = mode;
    std::snprintf(param.szExternalPath, sizeof param.szExternalPath, "%s", program.c_str());
    std::snprintf(param.szFormat, sizeof param.szFormat, "%s", format.c_str());
    return param;
}

}  // namespace testsupport
