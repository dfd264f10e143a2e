/*
 * Loads the converter module once and hands out its table of entry points. A failed load leaves
 * the cached pointer null, so the next call tries again. The static mutex makes the check and the
 * load one step across threads.
 */
#include "tovaro-get/converterapi.h"

#include <mutex>

#include "tovaro-get/moduleloader.h"

const ConverterApi* LoadConverterApi(std::string& error)
{
    // Engine threads ask for the stream merge while the main thread may load for --profile.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    static const ConverterApi* api = nullptr;
    if (api) return api;
    using Entry = const ConverterApi* (*)();
    auto entry =
        reinterpret_cast<Entry>(LoadModuleEntry(kConverterModule, kConverterApiSymbol, error));
    if (entry) api = entry();
    return api;
}

int CopyStreamsOnDemand(const char* const* inputs, int count, const char* outputStem,
                        char* outputPath, int outputSize)
{
    std::string error;
    const ConverterApi* api = LoadConverterApi(error);
    if (!api) return -3;
    return api->copyStreams(inputs, count, outputStem, outputPath, outputSize);
}
