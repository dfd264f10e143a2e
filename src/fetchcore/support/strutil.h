#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte-string helpers of the engine; nothing here knows about character encodings.
namespace strutil {

// Default set of white space for the trim functions.
extern const char* const kWhiteSpace;  // " \n\r\t"

std::string trim(const std::string& text, const std::string& set = kWhiteSpace);
std::string trimLeft(const std::string& text, const std::string& set = kWhiteSpace);
std::string trimRight(const std::string& text, const std::string& set = kWhiteSpace);

// Text between the first begin marker at or after start (-1: from the beginning) and the next
// end marker; pos receives the index of its first byte. Returns "" with pos -1 when an input or
// a marker is empty, when start is not below limit (both given), when a marker is missing, or
// when a marker starts behind limit (-1: no limit).
std::string substr(const std::string& text, const std::string& begin, const std::string& end,
                   int& pos, int start = -1, int limit = -1);

// Replaces every occurrence left to right; the search continues behind each replacement, so
// inserted text is never searched again. Returns a copy of the result. An empty search text is
// a caller error.
std::string string_replace(std::string& text, const std::string& search,
                           const std::string& replacement);

// Splits at every delimiter. Returns 0 and leaves out untouched when the text or the
// delimiter is empty or the delimiter does not occur; otherwise the number of pieces in out
// (empty pieces only with keepEmpty).
int SplitString(const std::string& text, const std::string& delimiter,
                std::vector<std::string>& out, bool keepEmpty);

// True when every byte is a decimal digit; allowDot accepts one "." that is neither first nor
// last. Throws std::invalid_argument for an empty text.
bool IsNum(const std::string& text, bool allowDot);

// Decimal value of a text IsNum accepts (without dot); anything else is a caller error.
int64_t atoli(const char* text);

std::string IntToString(int32_t value);

// printf into a fixed buffer: zero-fills all size bytes, then writes at most size - 1 bytes,
// so the result is always terminated. Returns what vsnprintf returns.
int vsnpf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace strutil
