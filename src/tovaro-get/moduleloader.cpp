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
    // Only where the install puts the modules (the build folder has the same layout): a module
    // left beside the program by an older build would be loaded against a newer program.
    const std::string path = ProgramFolder() + "/" TOVARO_INSTALLED_MODULE_DIR "/" + module;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = ::dlerror();
        return nullptr;
    }
    void* entry = ::dlsym(handle, symbol);
    if (!entry) {
        error = path + ": no " + symbol;
        ::dlclose(handle);
    }
    return entry;
}
