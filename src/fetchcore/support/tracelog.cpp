/*
 * A TraceLog pairs an atomic enabled flag, read without locking, with a mutex that guards the
 * stream and its ownership flag. Open and Close swap the stream under the lock; Write formats,
 * timestamps and cleans the text outside the lock and holds it only to print and flush, so lines
 * from different threads never interleave. PrintableLine and LoggedUrl are free helpers. The
 * global myLog is built at load time, with a configuration path formed from the executable's
 * folder.
 */
#include "fetchcore/support/tracelog.h"

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <utility>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include "fetchcore/support/sysutility.h"

const char* const LOG_NAME = "videodownload";
const char* const LOG_CONFIG_FILE = "videodownload.config";

namespace TraceLog {

TraceLog::TraceLog(std::string name, std::string configFile)
    : m_strName(std::move(name)), m_strConfigFile(std::move(configFile))
{
}

TraceLog::~TraceLog()
{
    Close();
}

bool TraceLog::Open(const std::string& path)
{
    // The stderr stream is never owned, so Close and a later Open never close it.
    FILE* file = stderr;
    const bool own = !path.empty() && path != "-";
    if (own) {
        // The 'e' in "ae" adds close-on-exec; "a" always appends.
        file = std::fopen(path.c_str(), "ae");
        // The open fails before the lock is taken, so the current stream and state stay as they
        // were.
        if (file == nullptr) return false;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // The previous owned file is closed only after the new one has opened.
    if (m_bOwnFile && m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = file;
    m_bOwnFile = own;
    m_bEnabled = true;
    return true;
}

void TraceLog::Close()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bEnabled = false;
    if (m_bOwnFile && m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOwnFile = false;
}

void TraceLog::Write(const char* format, ...)
{
    // This check is unlocked; a Close that comes between here and the lock is caught by the null
    // test under the lock.
    if (!m_bEnabled) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    struct timeval now;
    ::gettimeofday(&now, nullptr);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // The kernel thread id, not the pthread_t value.
    const long thread = static_cast<long>(::syscall(SYS_gettid));

    const std::string line = PrintableLine(text);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_pFile == nullptr) return;
    // For example: "14:03:07.042 [1234] text".
    std::fprintf(m_pFile, "%s.%03ld [%ld] %s\n", stamp, static_cast<long>(now.tv_usec / 1000),
                 thread, line.c_str());
    std::fflush(m_pFile);
}

std::string LoggedUrl(const std::string& url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const auto hostStart = scheme + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    const auto at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    // An '@' found before the host start is not user info, so the URL is kept whole.
    if (at == std::string::npos || at < hostStart) return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string PrintableLine(const std::string& text)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (lead == '\t' || lead == '\n' || lead == '\r') {
                out += ' ';
            } else if (lead < 0x20 || lead == 0x7F) {
                out += '?';
            } else {
                out += static_cast<char>(lead);
            }
            ++at;
            continue;
        }
        // The length of the sequence and the least code point it may encode (shorter
        // encodings of a smaller value are invalid, as are surrogates and values past U+10FFFF).
        size_t length = 0;
        uint32_t point = 0;
        uint32_t least = 0;
        // Leads 0x80 to 0xC1 and from 0xF5 up leave length at 0, which marks them invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        }
        // A sequence cut off by the end of the text is invalid.
        bool valid = length > 0 && at + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        valid =
            valid && point >= least && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
        if (!valid) {
            out += kReplacement;
            // Only one byte is consumed, so the bytes after it are read afresh: "\xE2\x28" becomes
            // the replacement character followed by "(".
            ++at;
        } else if (point < 0xA0) {
            out += '?';  // C1 control characters (U+0080..U+009F)
            at += length;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

}  // namespace TraceLog

TraceLog::TraceLog myLog(LOG_NAME, sysutility::GetCurrentPath(true) + LOG_CONFIG_FILE);
