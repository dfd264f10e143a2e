#include "tovaro-get/moduleloader.h"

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

void* LoadModuleEntry(const char* module, const char* symbol, std::string& error)
{
    const std::string folder = ProgramFolder();
    for (const std::string& path :
         {folder + "/" + module, folder + "/" TOVARO_INSTALLED_MODULE_DIR "/" + module}) {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = ::dlerror();
            continue;
        }
        void* entry = ::dlsym(handle, symbol);
        if (!entry) {
            error = path + ": no " + symbol;
            ::dlclose(handle);
            continue;
        }
        return entry;
    }
    return nullptr;
}
