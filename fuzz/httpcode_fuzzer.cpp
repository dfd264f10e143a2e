// Response header text against the status-code reader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fetchcore/support/httputility.h"

// Feeds non-empty header text to GetHttpCode and traps on any code below -1, so -1 is the lowest
// answer allowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string headers(reinterpret_cast<const char*>(data), size);
    if (headers.empty()) return 0;
    const int code = HttpUtility::GetHttpCode(headers);
    if (code < -1) __builtin_trap();
    return 0;
}
