#include "fetchcore/support/sysutility.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "fetchcore/support/assertion.h"
#include "fetchcore/support/strutil.h"

namespace sysutility {

const char* const InvalidFileNameChars = "\\/:*?\"<>|";

bool FileExists(const std::string& path)
{
    FC_ASSERT(!path.empty());
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode);
}

int CreateNewFileWithSize(const std::string& path, uint64_t size)
{
    FC_ASSERT(!path.empty());
    FILE* file = std::fopen(path.c_str(), "wb+");
    if (!file) return -1;
    // For size 0 the seek to -1 fails and the byte lands at offset 0.
    ::fseeko(file, static_cast<off_t>(size) - 1, SEEK_SET);
    const unsigned char last = 0xFF;
    const bool written = std::fwrite(&last, 1, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : -1;
}

FILE* CreateOrOpenFile(const char* fileName)
{
    FC_ASSERT(NULL != fileName);
    if (FileExists(fileName)) return std::fopen(fileName, "rb+");
    return std::fopen(fileName, "wb+");
}

std::string GetFileNameForUrl(const std::string& url)
{
    FC_ASSERT(!url.empty());
    const std::string trimmed = strutil::trim(url);
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? std::string() : trimmed.substr(slash + 1);
}

std::string MakeFileName(const std::string& name)
{
    std::string cleaned = strutil::trim(name);
    FC_ASSERT(!cleaned.empty());
    std::string::size_type at = 0;
    while (at < cleaned.size()) {
        // Read as a signed byte: everything from 0x80 up is negative and goes with the
        // control bytes, which removes every byte of a multi-byte character.
        const signed char byte = static_cast<signed char>(cleaned[at]);
        if (byte > 31 && std::strchr(InvalidFileNameChars, cleaned[at]) == nullptr) {
            ++at;
        } else {
            cleaned.erase(at, 1);
        }
    }
    return cleaned;
}

std::string IncludeTrailingDelimiter(const std::string& text, const std::string& delimiter)
{
    if (text.size() >= delimiter.size() &&
        text.compare(text.size() - delimiter.size(), delimiter.size(), delimiter) == 0) {
        return text;
    }
    return text + delimiter;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    return IncludeTrailingDelimiter(path, "/");
}

std::string IncludeTrailingUrlDelimiter(const std::string& url)
{
    return IncludeTrailingDelimiter(url, "/");
}

std::string GetCurrentPath(bool withDelimiter)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const auto slash = path.rfind('/');
            if (slash == std::string::npos) return std::string();
            return path.substr(0, withDelimiter ? slash + 1 : slash);
        }
        // readlink cuts silently at the buffer size: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

uint64_t GetTickCounts()
{
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

double Round(double x, unsigned digits, bool halfAwayFromZero)
{
    const double scale = std::pow(10.0, digits);
    double y = x * scale;
    if (halfAwayFromZero) y += x >= 0 ? 0.5 : -0.5;
    return static_cast<double>(static_cast<int64_t>(y)) / scale;
}

void WriteLogInfo(const char* /*format*/, ...) {}

}  // namespace sysutility
