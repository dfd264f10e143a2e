// tovaro-get-convert.so: tovaro-get's conversion hand-over over libtranscode, loaded on demand.

#include "tovaro-get/converterapi.h"
#include "transcode/convert.h"
#include "veska/errors.h"
#include "veska/mdes.h"

namespace {

struct Converter {
    void* timeline;
    CConvert* convert;
};

void* Open(const char* appId, int (*callback)(tagTMdesProgInfo*, void*), void* user)
{
    void* timeline = CConvertInit(appId, -1);
    return new Converter{timeline, new CConvert(timeline, user, callback)};
}

int Convert(void* converter, const tagConvertInfo* info, int* fileId, int* workId)
{
    tagConvertInfo request = *info;
    return static_cast<Converter*>(converter)->convert->ConvertVideo(&request, *fileId, *workId);
}

void Close(void* converter)
{
    auto* c = static_cast<Converter*>(converter);
    // The order convert.h states: the timeline first, so the last reports reach the owner.
    CConvertUnInit(c->timeline);
    delete c->convert;
    delete c;
}

const char* ErrorText(int code)
{
    return MdesGetErrorText(code);
}

const ConverterApi kApi = {&Open, &Convert, &Close, &ErrorText, &MdesCopyStreams};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ConverterApi* TovaroGetConverterApi()
{
    return &kApi;
}
