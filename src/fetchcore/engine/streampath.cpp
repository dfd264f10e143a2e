#include "fetchcore/engine/requestdownload.h"

void RequestDownload::StreamPath(const resolve::MediaPlan& /*plan*/,
                                 const resolve::StreamChoice& /*choice*/)
{
    m_FinalState = DOWNLOAD_STATE_DOWNLOAD_FAIL;
    m_strFailReason = "this format needs the stream engine";
}
