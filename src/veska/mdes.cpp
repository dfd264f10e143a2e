// The exported C surface: each function checks the handle and hands over to the Timeline.
#include "veska/mdes.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "veska/errors.h"
#include "veska/streamcopy.h"
#include "veska/timeline.h"

namespace {

// The cast does no check; every caller below tests the pointer for null first.
veska::Timeline* AsTimeline(void* timeline)
{
    return static_cast<veska::Timeline*>(timeline);
}

}  // namespace

void* CreateTimelineEx(const char*, int)
{
    // libav logs every encoder's statistics to stderr by default; the engine reports through
    // its results and callbacks, so only errors are let through.
    static std::once_flag quiet;
    // call_once sets the level once even when timelines are created on several threads at the same
    // moment.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    // A failed allocation yields null instead of an exception.
    return new (std::nothrow) veska::Timeline();
}

int DestroyTimeline(void* timeline)
{
    // A null timeline gives -MDES_ERR here, where the other calls give -MDES_ERR_INVALID_PARAM.
    if (!timeline) return -MDES_ERR;
    delete AsTimeline(timeline);
    return 0;
}

int SetNumOfConcurrentTasks(void* timeline, int count)
{
    return timeline ? AsTimeline(timeline)->SetConcurrentRuns(count) : -MDES_ERR_INVALID_PARAM;
}

int MdesAddMedia3(void* timeline, tagMdesMediaInfo* info, int, int, int)
{
    // Only entries whose nKind is 1 are accepted; the three trailing int parameters are ignored.
    if (!timeline || !info || info->nKind != 1) return -MDES_ERR_INVALID_PARAM;
    return AsTimeline(timeline)->AddMedia(info->szPath);
}

int MdesRemoveMedia(void* timeline, int mediaId)
{
    return timeline ? AsTimeline(timeline)->RemoveMedia(mediaId) : -MDES_ERR_INVALID_PARAM;
}

int MdesGetMediaDuration(void* timeline, int mediaId, long long* duration)
{
    return timeline ? AsTimeline(timeline)->GetDuration(mediaId, duration)
                    : -MDES_ERR_INVALID_PARAM;
}

int MdesGetMediaVideoSize(void* timeline, int mediaId, int* width, int* height)
{
    return timeline ? AsTimeline(timeline)->GetVideoSize(mediaId, width, height)
                    : -MDES_ERR_INVALID_PARAM;
}

int MdesGetMediaEncodedSize(void* timeline, int mediaId, long long* size)
{
    return timeline ? AsTimeline(timeline)->GetEncodedSize(mediaId, size) : -MDES_ERR_INVALID_PARAM;
}

int MdesGetMediaPathName(void* timeline, int mediaId, char** path)
{
    return timeline ? AsTimeline(timeline)->GetPathName(mediaId, path) : -MDES_ERR_INVALID_PARAM;
}

int MdesSetExportSetting(void* timeline, int mediaId, tagMdesExportSetting* setting)
{
    if (!timeline || !setting) return -MDES_ERR_INVALID_PARAM;
    return AsTimeline(timeline)->SetExportSetting(mediaId, *setting);
}

int MdesRun2(void* timeline, int* mediaIds, int count, const char* outputPath,
             MdesProgressCallback callback, void* user)
{
    // A count below 1 is rejected before the count above 1, and only mediaIds[0] is ever used.
    if (!timeline || !mediaIds || count < 1) return -MDES_ERR_INVALID_PARAM;
    // Joining several media into one output is not offered.
    if (count > 1) return -MDES_ERR_NOT_IMPLEMENTED;
    return AsTimeline(timeline)->Run(mediaIds[0], outputPath, callback, user);
}

int MdesSuspend(void* timeline, int workId)
{
    return timeline ? AsTimeline(timeline)->Suspend(workId) : -MDES_ERR_INVALID_PARAM;
}

int MdesResume(void* timeline, int workId)
{
    return timeline ? AsTimeline(timeline)->Resume(workId) : -MDES_ERR_INVALID_PARAM;
}

int MdesSkip(void* timeline, int workId)
{
    return timeline ? AsTimeline(timeline)->Skip(workId) : -MDES_ERR_INVALID_PARAM;
}

int MdesCopyStreams(const char* const* inputs, int count, const char* outputStem, char* outputPath,
                    int outputSize)
{
    // Between 1 and 4 inputs; everything is checked before CopyStreams writes anything.
    if (!inputs || count < 1 || count > 4 || !outputStem || !outputPath || outputSize < 1)
        return -MDES_ERR_INVALID_PARAM;
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        // A null entry stops the call before any output file is made.
        if (!inputs[i]) return -MDES_ERR_INVALID_PARAM;
        files.emplace_back(inputs[i]);
    }
    std::string path;
    const int result = veska::CopyStreams(files, outputStem, path);
    if (result < 0) return result;
    // The path must fit together with its terminator: with an outputSize of 10, at most 9
    // characters. When it does not fit, the file CopyStreams already wrote is removed, so the
    // failure leaves no output behind.
    if (path.size() >= static_cast<size_t>(outputSize)) {
        std::remove(path.c_str());
        return -MDES_ERR_INVALID_PARAM;
    }
    // The terminator is copied too; it fits because the size is below outputSize.
    std::memcpy(outputPath, path.c_str(), path.size() + 1);
    return 0;
}
