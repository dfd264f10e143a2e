#pragma once
// Caller errors of the engine (a null record, an empty required text) are programming errors:
// they stop the program with the function, the source file and the failed condition. The check
// stays on in release builds, where carrying on would corrupt memory or files instead.

namespace support {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line,
                                  const char* function);

}  // namespace support

#define FC_ASSERT(condition)            \
    ((condition) ? static_cast<void>(0) \
                 : ::support::AssertionFailed(#condition, __FILE__, __LINE__, __func__))
