#pragma once
// The conversion hand-over of tovaro-get, loaded only when --profile asks for a conversion: the
// media libraries (libtranscode, libveska, FFmpeg) live in the module tovaro-get-convert.so and
// are never loaded by a run without --profile.

#include <string>

#include "formats/convertinfo.h"

struct tagTMdesProgInfo;

// The module's entry points. open makes a timeline named appId and a CConvert reporting to
// callback(user);
// close releases the timeline (abandoned runs send their last report) and then the CConvert.
struct ConverterApi {
    void* (*open)(const char* appId, int (*callback)(tagTMdesProgInfo*, void*), void* user);
    // CConvert::ConvertVideo: 1000 for nothing to do, the work id, or a negative engine code.
    int (*convert)(void* converter, const tagConvertInfo* info, int* fileId, int* workId);
    void (*close)(void* converter);
    const char* (*errorText)(int code);  // the engine's text for a negative code
    // MdesCopyStreams: merges a stream download's part files (StreamCopyFunc of jobs/down.h).
    int (*copyStreams)(const char* const* inputs, int count, const char* outputStem,
                       char* outputPath, int outputSize);
};

// The name of the one exported symbol: a function returning a const ConverterApi*.
constexpr const char kConverterApiSymbol[] = "TovaroGetConverterApi";
constexpr const char kConverterModule[] = "tovaro-get-convert.so";

// Loads the module from beside the program (or ../lib/tovaro/); null with why on failure.
// Any thread.
const ConverterApi* LoadConverterApi(std::string& error);

// The stream merge of a page run: loads the module on its first call (so a run that fetches
// no stream never loads the media libraries) and calls its copyStreams; -3 (the engine's
// general failure) when the module cannot be loaded.
int CopyStreamsOnDemand(const char* const* inputs, int count, const char* outputStem,
                        char* outputPath, int outputSize);
