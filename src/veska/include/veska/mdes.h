#pragma once
// The media engine's conversion surface: timelines, media entries, export settings and runs.
//
// Results: 0 or positive is success; a negative value is an engine error code (veska/errors.h).
// Text is 8-bit and NUL-terminated. Durations and times are milliseconds; progress is in
// hundredths of a percent (0..10000). The records are fixed C layouts shared across the library
// boundary. Every function may be called from any thread, except that DestroyTimeline must not
// be called from inside a progress callback of the same timeline.

#include <cstddef>
#include <cstdint>

#include "veska/veska_export.h"

// A media file given to MdesAddMedia3.
struct tagMdesMediaInfo {
    int32_t nKind;          // 1 = a file on disk; nothing else is accepted
    int32_t nReserved[5];   // 0
    char* szPath;           // the file's path; copied by the engine
    int32_t nReserved2[2];  // 0
};

// One progress report of a run, passed to the progress callback.
struct tagTMdesProgInfo {
    int32_t nMediaID;
    int32_t nWorkID;
    int32_t nProgress;   // hundredths of a percent; 10000 = complete
    int64_t llTimeUsed;  // milliseconds spent converting, pauses excluded
    int64_t llTimeLeft;  // estimated milliseconds left; 0 when finished; negative = ended
                         // without output: MDES_TIMELEFT_SKIPPED, or the negated engine code
                         // of the failure (-3 and below; its text by MdesGetErrorText)
};

constexpr int64_t MDES_TIMELEFT_SKIPPED = -2;  // the run was abandoned by MdesSkip

// How many runs a timeline lets be active at once (SetNumOfConcurrentTasks' upper bound).
constexpr int MDES_MAX_RUNS = 4;

// The report is a run's last: it finished (progress 10000, time left 0) or ended without
// output (negative time left).
inline bool MdesRunFinished(const tagTMdesProgInfo& info)
{
    return info.nProgress == 10000 && info.llTimeLeft == 0;
}
inline bool MdesRunEnded(const tagTMdesProgInfo& info)
{
    return info.llTimeLeft < 0 || MdesRunFinished(info);
}

// Codec identifiers of the export settings. 0 lets the engine take the output format's own
// default codec; -1 leaves the stream out.
enum tagMdesVideoCodec : int32_t {
    MDES_VCODEC_NONE = -1,
    MDES_VCODEC_DEFAULT = 0,
    MDES_VCODEC_H264 = 1,   // H.264 (x264)
    MDES_VCODEC_MPEG4 = 2,  // MPEG-4 Part 2
    MDES_VCODEC_VP8 = 3,    // VP8
    MDES_VCODEC_FLV1 = 4,   // Sorenson H.263 (FLV)
    MDES_VCODEC_H263 = 5,   // H.263; picture sizes 128x96, 176x144, 352x288, 704x576, 1408x1152
};
enum tagMdesAudioCodec : int32_t {
    MDES_ACODEC_NONE = -1,
    MDES_ACODEC_DEFAULT = 0,
    MDES_ACODEC_AAC = 1,
    MDES_ACODEC_MP3 = 2,
    MDES_ACODEC_VORBIS = 3,
};

// The export settings of one media entry: a 100-byte record with 4-byte packing.
// Zero or negative sizes, rates, channels and bit rates mean "as the source" or "the encoder's
// default"; frame rate and aspect -1.0 mean "as the source".
#pragma pack(push, 4)
struct tagMdesExportSetting {
    int32_t nVideoCodec;    // tagMdesVideoCodec
    int32_t nVideoBitRate;  // bits per second; 0 = use nVideoQuality or the encoder default
    int32_t nWidth;         // pixels
    int32_t nHeight;        // pixels
    double dFrameRate;      // frames per second
    double dAspect;         // display aspect ratio (width / height)
    int32_t nCodecLevel;    // -1 = not set; else (profile << 16) | level, each 0 = not set
    int32_t nReserved1;
    int32_t nVideoQuality;  // constant quality (x264/VP8 crf, else qscale) when no bit rate
    int32_t nAudioCodec;    // tagMdesAudioCodec
    int32_t nAudioBitRate;  // bits per second
    int32_t nSampleRate;    // Hz
    int32_t nChannels;
    int32_t nReserved2;
    int32_t nReserved3;
    int32_t nReserved4;
    int32_t nAudioQuality;  // carried; not used by the encoders here
    char szFormat[16];      // container: mp4 mov matroska webm avi flv 3gp mp3 ipod ogg
    char szExt[8];          // extension of the output, without the dot; informative
};
#pragma pack(pop)
static_assert(sizeof(tagMdesExportSetting) == 100, "export record is 100 bytes");
static_assert(offsetof(tagMdesExportSetting, dFrameRate) == 16, "frame rate at 16");
static_assert(offsetof(tagMdesExportSetting, nCodecLevel) == 32, "level word at 32");
static_assert(offsetof(tagMdesExportSetting, nAudioCodec) == 44, "audio codec at 44");
static_assert(offsetof(tagMdesExportSetting, nAudioQuality) == 72, "audio quality at 72");
static_assert(offsetof(tagMdesExportSetting, szFormat) == 76, "format at 76");
static_assert(offsetof(tagMdesExportSetting, szExt) == 92, "extension at 92");

// Called on the run's own thread, repeatedly until the run ends; the last call carries
// progress 10000 with time left 0 (finished) or a negative time left (failed or skipped).
// By then the run's slot is already free. The record is valid only during the call.
// The result is ignored (callers return 0).
typedef int (*MdesProgressCallback)(tagTMdesProgInfo* info, void* user);

extern "C" {

// A new, empty timeline; null if none can be made. The name and the mode are not used.
VESKA_EXPORT void* CreateTimelineEx(const char* name, int mode);
// Abandons the timeline's runs (each still sends its last, skipped report), waits for their
// threads and frees it.
// Returns 0, or MDES_ERR for a null timeline.
VESKA_EXPORT int DestroyTimeline(void* timeline);
// How many runs may be active at once: 1..4 (4 when the timeline is created).
VESKA_EXPORT int SetNumOfConcurrentTasks(void* timeline, int count);

// Probes the file and adds it: the media id (>= 0), or a negative code when the file cannot be
// opened or holds no audio or video stream. The three trailing arguments are not used.
VESKA_EXPORT int MdesAddMedia3(void* timeline, tagMdesMediaInfo* info, int reserved1, int reserved2,
                               int reserved3);
VESKA_EXPORT int MdesRemoveMedia(void* timeline, int mediaId);
// Duration of the media in milliseconds.
VESKA_EXPORT int MdesGetMediaDuration(void* timeline, int mediaId, long long* duration);
// Picture size of the media's first video stream in pixels; 0 x 0 for a file without video.
VESKA_EXPORT int MdesGetMediaVideoSize(void* timeline, int mediaId, int* width, int* height);
// Estimated size in bytes of the converted output, from the export settings and the duration;
// needs MdesSetExportSetting first.
VESKA_EXPORT int MdesGetMediaEncodedSize(void* timeline, int mediaId, long long* size);
// Writes the media's path; the text belongs to the timeline and lives as long as the entry.
VESKA_EXPORT int MdesGetMediaPathName(void* timeline, int mediaId, char** path);
// Checks and stores the export settings of a media entry (copied).
VESKA_EXPORT int MdesSetExportSetting(void* timeline, int mediaId, tagMdesExportSetting* setting);

// Starts converting the media (exactly one id) to the output path on a thread of its own:
// the work id (>= 0), -MDES_ERR_OVER_MAX_RUN when the allowed number of runs is active, or
// another negative code. The output appears under its name only when the run succeeds.
VESKA_EXPORT int MdesRun2(void* timeline, int* mediaIds, int count, const char* outputPath,
                          MdesProgressCallback callback, void* user);
// Pause, continue and abandon a run; negative for an unknown or ended work id.
VESKA_EXPORT int MdesSuspend(void* timeline, int workId);
VESKA_EXPORT int MdesResume(void* timeline, int workId);
VESKA_EXPORT int MdesSkip(void* timeline, int workId);

// Copies the streams of up to four local files (a stream download's part files: the pictures
// first, then a separate sound) into one new file without re-encoding: the first video and the
// last audio stream found. The output is outputStem + ".mp4" when both codecs fit MP4 (index in
// front), else outputStem + ".mkv"; it appears only when complete, and an existing file of
// that name is never replaced. Synchronous. 0 with the output's path in outputPath (of
// outputSize bytes), or a negative engine code.
VESKA_EXPORT int MdesCopyStreams(const char* const* inputs, int count, const char* outputStem,
                                 char* outputPath, int outputSize);

}  // extern "C"
