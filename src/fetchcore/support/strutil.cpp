/*
 * Byte-string helpers used across the engine: trimming, marker-delimited extraction, in-place
 * replacement, splitting, digit checks and conversion, and bounded formatting. Misuse such as an
 * empty search text or a non-numeric atoli input stops the program through FC_ASSERT, while IsNum
 * throws for empty text.
 */
#include "fetchcore/support/strutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "fetchcore/support/assertion.h"

namespace strutil {

const char* const kWhiteSpace = " \n\r\t";

std::string trimLeft(const std::string& text, const std::string& set)
{
    const auto first = text.find_first_not_of(set);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trimRight(const std::string& text, const std::string& set)
{
    const auto last = text.find_last_not_of(set);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string trim(const std::string& text, const std::string& set)
{
    return trimLeft(trimRight(text, set), set);
}

std::string substr(const std::string& text, const std::string& begin, const std::string& end,
                   int& pos, int start, int limit)
{
    // Example: for text "id=<b>7</b>" with begin "<b>" and end "</b>", the result is "7" with pos
    // 6. With limit 5 the end marker at index 7 lies behind the limit, so the result is "" with
    // pos -1.
    pos = -1;
    if (text.empty() || begin.empty() || end.empty()) return std::string();
    if (start != -1 && limit != -1 && start >= limit) return std::string();

    const auto from = static_cast<std::string::size_type>(start == -1 ? 0 : start);
    const auto beginAt = text.find(begin, from);
    if (beginAt == std::string::npos) return std::string();
    if (limit != -1 && beginAt > static_cast<std::string::size_type>(limit)) return std::string();

    const auto contentAt = beginAt + begin.size();
    const auto endAt = text.find(end, contentAt);
    if (endAt == std::string::npos) return std::string();
    if (limit != -1 && endAt > static_cast<std::string::size_type>(limit)) return std::string();

    pos = static_cast<int>(contentAt);
    return text.substr(contentAt, endAt - contentAt);
}

std::string string_replace(std::string& text, const std::string& search,
                           const std::string& replacement)
{
    FC_ASSERT(!search.empty());
    std::string::size_type at = 0;
    while ((at = text.find(search, at)) != std::string::npos) {
        text.replace(at, search.size(), replacement);
        // Skipping past the inserted text means that replacing "a" with "aa" in "aa" ends at
        // "aaaa" rather than looping forever.
        at += replacement.size();
    }
    return text;
}

int SplitString(const std::string& text, const std::string& delimiter,
                std::vector<std::string>& out, bool keepEmpty)
{
    if (text.empty() || delimiter.empty()) return 0;

    // Positions are collected first so that out is cleared only once a delimiter is known to
    // occur.
    std::vector<std::string::size_type> positions;
    for (auto at = text.find(delimiter); at != std::string::npos;
         at = text.find(delimiter, at + delimiter.size())) {
        positions.push_back(at);
    }
    if (positions.empty()) return 0;

    out.clear();
    std::string::size_type pieceStart = 0;
    auto append = [&](std::string piece) {
        if (keepEmpty || !piece.empty()) out.push_back(std::move(piece));
    };
    for (const auto at : positions) {
        append(text.substr(pieceStart, at - pieceStart));
        pieceStart = at + delimiter.size();
    }
    // Example: "a,,b" split at "," gives "a", "", "b" with keepEmpty, and otherwise "a" and "b"
    // (returns 2).
    append(text.substr(pieceStart));
    return static_cast<int>(out.size());
}

bool IsNum(const std::string& text, bool allowDot)
{
    if (text.empty()) throw std::invalid_argument("Argument str is error for IsNum function!");

    bool seenDot = false;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        // A dot is accepted only once and never at either end: "1.5" passes with allowDot, while
        // ".5", "5." and "1.2.3" do not.
        if (c == '.' && allowDot && !seenDot && i != 0 && i != text.size() - 1) {
            seenDot = true;
            continue;
        }
        return false;
    }
    return true;
}

int64_t atoli(const char* text)
{
    FC_ASSERT(NULL != text);
    FC_ASSERT(*text != '\0' && IsNum(text, false));
    uint64_t value = 0;
    // Leading zeros add nothing: "042" gives 42.
    for (const char* c = text; *c; ++c) value = value * 10 + static_cast<uint64_t>(*c - '0');
    return static_cast<int64_t>(value);
}

std::string IntToString(int32_t value)
{
    return std::to_string(value);
}

int vsnpf(char* buffer, size_t size, const char* format, ...)
{
    FC_ASSERT(NULL != buffer);
    FC_ASSERT(NULL != format);
    // The buffer is cleared before the size check; with size 0 the memset writes nothing and 0 is
    // returned without formatting.
    std::memset(buffer, 0, size);
    if (size == 0) return 0;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

}  // namespace strutil
