#include "tovaro-get/converterapi.h"

#include "tovaro-get/moduleloader.h"

const ConverterApi* LoadConverterApi(std::string& error)
{
    static const ConverterApi* api = nullptr;
    if (api) return api;
    using Entry = const ConverterApi* (*)();
    auto entry =
        reinterpret_cast<Entry>(LoadModuleEntry(kConverterModule, kConverterApiSymbol, error));
    if (entry) api = entry();
    return api;
}
