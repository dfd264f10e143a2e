#pragma once
// Placeholder of the HTTP request layer with its final interface, so that the parsers build
// before the transfer code lands; every operation fails.

#include <cstdint>
#include <string>

#include "fetchcore/download_inf.h"

namespace System {
namespace Net {

typedef int (*BlockProgressHook)(void* owner, const std::string& blockId, uint64_t expectedLength,
                                 uint64_t bytesWritten);

class WebRequest {
public:
    WebRequest(const std::string& url, void* owner, const tagProxyParam* proxy);
    virtual ~WebRequest();
    int GetResponse(std::string& body, const std::string& url);
    int GetRealDownloadUrl(std::string& realUrl, const std::string& url);
    bool CheckSiteCanResumable(const std::string& url);
    int Blockdownload(const std::string& blockId, BlockProgressHook hook, const std::string& url,
                      const std::string& filePath, int64_t start, int64_t end);
    int StopRequest();
    bool HasFinish() const;
    int GetHttpStatus() const;
    int GetLastResult() const;
    int GetWorkState() const;
    uint64_t GetFileSize() const;
    static int SetProxy(const tagProxyParam* proxy);
};

}  // namespace Net
}  // namespace System
