/*
 * Prints the failed FC_ASSERT condition with its function, file and line to stderr, flushes it,
 * and aborts.
 */
#include "fetchcore/support/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace support {

void AssertionFailed(const char* condition, const char* file, int line, const char* function)
{
    std::fprintf(stderr, "%s: %s:%d: assertion \"%s\" failed\n", function, file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace support
