#pragma once
// The converter: a thin wrapper over one media-engine timeline that adds a file, gives it export
// settings made from a Profile_Desc, starts the run and relays the engine's progress reports.
//
// Results are the engine's: 0 or positive for success, a negative engine code otherwise
// (veska/errors.h; -6 means four runs are active and the caller should try again later).
// Every member that needs the engine returns -1 at once when the timeline is null.

#include <QString>

#include "formats/convertinfo.h"
#include "formats/profiledesc.h"
#include "transcode/transcode_export.h"
#include "veska/errors.h"
#include "veska/mdes.h"

// ConvertVideo's result when the request needs no conversion. Media and work ids count up from
// 0 and reach this value too: a caller tells the case by the request's bConvert (0), never by
// an id or this result alone.
constexpr int CONVERT_NOTHING_TO_DO = 1000;

// The timeline of CreateTimelineEx(name, mode), null on failure. The caller owns it and
// releases it with CConvertUnInit.
//
// Teardown: the programs release the timeline first and then delete the CConvert. Releasing
// abandons the active runs, and each run's last report reaches the CConvert and the owner's
// callback (so the owner learns that the run ended) before CConvertUnInit returns. The other
// order is safe too: reports that arrive after the CConvert is gone are dropped, and the
// destructor waits for reports already being relayed. The owner's callback must not delete
// the CConvert it is called through.
TRANSCODE_EXPORT void* CConvertInit(const char* name, int mode);
// DestroyTimeline(timeline), or -1 for a null timeline.
TRANSCODE_EXPORT int CConvertUnInit(void* timeline);

// Fills the engine's export record from a profile. Exposed for the tests of its field rules.
TRANSCODE_EXPORT void MakeExportSetting(const Profile_Desc& desc, tagMdesExportSetting* setting);

// One CConvert for the life of the process: the list of running work ids is process-wide.
// AddVideoFile, setExportSetting, RunThread and ConvertVideo may be called from any thread;
// the owner's callback is called on the engine's threads and must not touch widgets.
class TRANSCODE_EXPORT CConvert {
public:
    CConvert(void* timeline, void* user, int (*callback)(tagTMdesProgInfo*, void*));
    ~CConvert();
    CConvert(const CConvert&) = delete;
    CConvert& operator=(const CConvert&) = delete;

    // The media id of the file, or a negative engine code.
    int AddVideoFile(const QString& path);
    // Gives the media the export settings made from the profile.
    int setExportSetting(const Profile_Desc& desc, int fileId);
    // Starts converting the media ids into the output path: the work id (>= 0), which then
    // counts as running until its run finishes or fails, or a negative engine code.
    int RunThread(const QString& output, int* fileIds, int count);
    // Runs the request, a tagConvertInfo: CONVERT_NOTHING_TO_DO when its bConvert is 0, without
    // calling the engine (fileId and workId are then -1); otherwise the work id or the negative
    // result of the step that failed (fileId holds the media id once it was added).
    int ConvertVideo(void* info, int& fileId, int& workId);
    int Pause(int workId);
    int Resume(int workId);
    int Skip(int workId);
    int RemoveMedia(int fileId);
    // Estimated bytes of the converted output; the media's duration in milliseconds.
    int getMediaEncodedSize(int fileId, long long* size);
    int getMediaDuration(int fileId, long long* duration);
    // The picture size of the media's video in pixels (0 x 0 without video).
    int getMediaVideoSize(int fileId, int* width, int* height);
    // The media's path, or "" without a timeline or on failure.
    QString getMediaPathName(int fileId);
    // Whether a started run has not yet finished or failed (a paused run counts).
    bool HaveConvertingVideo();
    void CopyProFile(Profile_Desc* dest, Profile_Desc* src);

private:
    // The engine's progress callback; user is the CConvert. Runs on engine threads.
    static int CovertInfoCallBack(tagTMdesProgInfo* info, void* user);

    int (*m_callback)(tagTMdesProgInfo*, void*);
    void* m_user;
    void* m_timeline;
};
