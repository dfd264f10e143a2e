#pragma once
// One media entry of a timeline: the probed facts of a file and its export settings.

#include <cstdint>
#include <string>

#include "veska/mdes.h"

struct AVFormatContext;

namespace veska {

struct Media {
    std::string path;
    int64_t durationMs = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;  // of the first video stream, pixels
    int height = 0;
    double frameRate = 0;  // of the first video stream; 0 when unknown
    bool hasSetting = false;
    tagMdesExportSetting setting{};
};

// Opens a conversion input: a local file only (the file protocol, nothing a name could turn
// into a network address or a device), read by one of the real container demuxers
// (kConversionInputFormats). Playlists and concat lists, which name other files, are refused.
// 0 with *input open, or -MDES_ERR_OPEN_FILE.
int OpenConversionInput(AVFormatContext** input, const std::string& path);
extern const char* const kConversionInputFormats;

// Opens the file (OpenConversionInput) and reads its streams: 0, or a negative engine code when it
// cannot be opened
// (-MDES_ERR_OPEN_FILE) or holds neither audio nor video (-MDES_ERR_NO_MEDIA_STREAM).
int ProbeMedia(const std::string& path, Media* media);

// Checks an export record: 0, or a negative engine code naming the first fault.
int CheckSetting(const tagMdesExportSetting& setting);

// Estimated bytes of the converted output of the media with its settings.
int64_t EstimateEncodedSize(const Media& media);

}  // namespace veska
