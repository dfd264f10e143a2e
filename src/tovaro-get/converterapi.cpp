#include "tovaro-get/converterapi.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

const ConverterApi* LoadConverterApi(std::string& error)
{
    static const ConverterApi* api = nullptr;
    if (api) return api;
    const std::string folder = ProgramFolder();
    for (const std::string& path :
         {folder + "/" + kConverterModule, folder + "/../lib/tovaro/" + kConverterModule}) {
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = ::dlerror();
            continue;
        }
        using Entry = const ConverterApi* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(module, kConverterApiSymbol));
        if (!entry) {
            error = path + ": no " + kConverterApiSymbol;
            ::dlclose(module);
            continue;
        }
        api = entry();  // the module stays loaded for the rest of the run
        return api;
    }
    return nullptr;
}
