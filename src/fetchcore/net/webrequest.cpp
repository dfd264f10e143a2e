#include "fetchcore/net/webrequest.h"

namespace System {
namespace Net {

WebRequest::WebRequest(const std::string&, void*, const tagProxyParam*) {}
WebRequest::~WebRequest() = default;
int WebRequest::GetResponse(std::string& body, const std::string&)
{
    body.clear();
    return -1;
}
int WebRequest::GetRealDownloadUrl(std::string& realUrl, const std::string&)
{
    realUrl.clear();
    return -1;
}
bool WebRequest::CheckSiteCanResumable(const std::string&)
{
    return false;
}
int WebRequest::Blockdownload(const std::string&, BlockProgressHook, const std::string&,
                              const std::string&, int64_t, int64_t)
{
    return -1;
}
int WebRequest::StopRequest()
{
    return 0;
}
bool WebRequest::HasFinish() const
{
    return true;
}
int WebRequest::GetHttpStatus() const
{
    return -1;
}
int WebRequest::GetLastResult() const
{
    return 7;
}
int WebRequest::GetWorkState() const
{
    return 1;
}
uint64_t WebRequest::GetFileSize() const
{
    return 0;
}
int WebRequest::SetProxy(const tagProxyParam*)
{
    return 1;
}

}  // namespace Net
}  // namespace System
