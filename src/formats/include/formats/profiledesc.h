#pragma once
// The one record that describes an output format. Its field order and widths are a layout
// contract between tovaro, libjobs, libtranscode and libformats: change it everywhere or nowhere.

#include <cstdint>

#include <QString>

struct Profile_Desc {
    int32_t kindID = 0;      // profile category of the format chooser
    int32_t fileTypeID = 0;  // file type of the format chooser
    QString fileTypeExt;     // output extension without the dot ("mp4")
    QString outFormat;       // container name handed to the media engine
    bool includeVideo = false;
    int32_t vCodecID = 0;         // media engine's video codec id
    int32_t vCodecFcc = 0;        // four-character code; carried only
    int32_t vCodecLevelHigh = 0;  // upper half of the codec level word; not in the history file
    int32_t vCodecLevel = 0;      // lower half of the codec level word
    int32_t vQuality = 0;
    int32_t aQuality = 0;
    int32_t vBitRate = 0;
    bool userOrginalSize = false;  // carried only
    int32_t vSize_Width = 0;       // pixels
    int32_t vSize_Height = 0;      // pixels
    float vFps = 0;                // frames per second; 0 = not set
    float vAspect = 0;             // display aspect ratio; 0 = not set
    bool interlaced = false;       // carried only
    int32_t mplex = 0;             // carried only
    bool includeAudio = false;
    int32_t aCodecID = 0;  // media engine's audio codec id
    int32_t aBitRate = 0;
    int32_t aSampleRate = 0;
    int32_t aChannels = 0;
    int32_t aVolume = 0;  // carried only
    QString pspTitle;     // title of the profile; carried only
};

// Copies every field of src to dest, in declaration order.
inline void CopyProFile(Profile_Desc* dest, Profile_Desc* src)
{
    *dest = *src;
}
