/*
 * Wraps POSIX file calls, path and URL strings, the steady clock, decimal rounding and log
 * formatting in free functions that keep no state between calls. The file routines open with
 * kEngineOpenFlags, so no engine open follows a symbolic link in the last path component.
 * CreateNewFileWithSize calls RemoveRegularFile first, so it writes a new file instead of
 * truncating bytes shared with another hard link; DetachFromOtherNames gives a file that will be
 * written in place a copy of its own. A failing routine returns -1 with errno set to the first
 * error it met, saved across its cleanup calls.
 */
#include "fetchcore/support/sysutility.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fetchcore/support/assertion.h"
#include "fetchcore/support/strutil.h"
#include "fetchcore/support/tracelog.h"

namespace sysutility {

// MakeFileName looks bytes up here with strchr only after the byte > 31 test, so a NUL never
// reaches strchr, which would otherwise match the string's own terminator.
const char* const InvalidFileNameChars = "\\/:*?\"<>|";

bool FileExists(const std::string& path)
{
    FC_ASSERT(!path.empty());
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode);
}

const int kEngineOpenFlags = O_CLOEXEC | O_NOFOLLOW;

int DetachFromOtherNames(const std::string& path)
{
    FC_ASSERT(!path.empty());
    struct stat info;
    // lstat, not stat: a symbolic link at path is not a regular file here, so the next line
    // returns 1 and leaves the link alone; a missing file means there is nothing to detach.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 1 : -1;
    // With a single name, writing in place touches no other name's bytes.
    if (!S_ISREG(info.st_mode) || info.st_nlink <= 1) return 1;
    const int in = ::open(path.c_str(), O_RDONLY | kEngineOpenFlags);
    if (in < 0) return -1;
    // The copy sits in the same directory, so the rename below stays on one file system and swaps
    // the name in a single step.
    std::string temporary = path + ".detach-XXXXXX";
    // mkostemp replaces the XXXXXX in place, so temporary then holds the real name used by rename
    // and unlink; it creates the file with mode 0600.
    const int out = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (out < 0) {
        // close may overwrite errno, so the open error is saved and put back.
        const int error = errno;
        ::close(in);
        errno = error;
        return -1;
    }
    int error = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        // Handles short writes within one chunk: if a 1048576-byte read is followed by a write of
        // 600000 bytes, the next write sends the remaining 448576 bytes from offset 600000.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes is turned into EIO so the loop cannot spin forever.
            if (w <= 0) error = w < 0 ? errno : EIO;
            if (w > 0) done += w;
        }
        if (error != 0) break;
    }
    ::close(in);
    // Copies the permission bits, including setuid, setgid and sticky, over the 0600 that mkostemp
    // gave the copy.
    if (error == 0 && ::fchmod(out, info.st_mode & 07777) != 0) error = errno;
    // An error from close counts as well, but only when nothing failed before it.
    if (::close(out) != 0 && error == 0) error = errno;
    // The rename points path at the new copy, while every other hard link keeps the old inode and
    // its old bytes.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return 1;
}

int RemoveRegularFile(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 1 : -1;
    if (!S_ISREG(info.st_mode)) return 1;
    // ENOENT here means the file vanished after the lstat, which still counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 1 : -1;
}

int CreateNewFileWithSize(const std::string& path, uint64_t size)
{
    FC_ASSERT(!path.empty());
    // A new file, not the old one truncated: the old bytes may be the user's copy too.
    if (RemoveRegularFile(path) != 1) return -1;
    // O_TRUNC only matters for a regular file created at path between the removal and this open.
    // O_NOFOLLOW makes a link placed there fail with ELOOP.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | kEngineOpenFlags, 0644);
    if (fd < 0) return -1;
    int error = 0;
    if (size > 0) {
        // posix_fallocate returns its error number instead of setting errno.
        error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        // File systems (and devices) that cannot reserve space get the last byte written,
        // which at least makes the file its final size; the blocks' writes then report a full
        // disk themselves.
        if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == ENODEV ||
            error == ESPIPE) {
            error = 0;
        }
    }
    if (error == 0) {
        // For size 0 the byte lands at offset 0.
        const unsigned char last = 0xFF;
        // For example, size 1000 writes at offset 999, so the file is 1000 bytes; size 0 writes at
        // offset 0, so the file is 1 byte.
        const off_t at = size > 0 ? static_cast<off_t>(size - 1) : 0;
        ssize_t written;
        do {
            written = ::pwrite(fd, &last, 1, at);
        } while (written < 0 && errno == EINTR);
        if (written != 1) error = written < 0 ? errno : EIO;
    }
    // The close error is kept only when no earlier step failed.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 1;
}

FILE* CreateOrOpenFile(const char* fileName)
{
    FC_ASSERT(NULL != fileName);
    // No O_TRUNC, so an existing file keeps its content; "rb+" below matches the O_RDWR used here.
    const int fd = ::open(fileName, O_RDWR | O_CREAT | kEngineOpenFlags, 0644);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb+");
    // Without this close, the descriptor would leak when fdopen fails.
    if (file == nullptr) ::close(fd);
    return file;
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
            // at is not advanced after an erase, so the byte that moves into that place is checked
            // next: "a:b" becomes "ab".
            cleaned.erase(at, 1);
        }
    }
    return cleaned;
}

std::string IncludeTrailingDelimiter(const std::string& text, const std::string& delimiter)
{
    // The size test keeps the offset from going below zero. For example, "dir" becomes "dir/",
    // "dir/" is returned unchanged, "" becomes "/", and an empty delimiter returns text unchanged.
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
        // A length equal to the buffer size may be cut short, so only a strictly shorter result is
        // taken; the buffer then grows to 2048, 4096 and so on.
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const auto slash = path.rfind('/');
            if (slash == std::string::npos) return std::string();
            // For example, "/opt/app/bin" gives "/opt/app/" with the delimiter, or "/opt/app"
            // without it.
            return path.substr(0, withDelimiter ? slash + 1 : slash);
        }
        // readlink cuts silently at the buffer size: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

uint64_t GetTickCounts()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Callers keep 0 for "not started yet"; the clock's origin may lie less than 1 ms back.
    return static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) +
           1;
}

double Round(double x, unsigned digits, bool halfAwayFromZero)
{
    const double scale = std::pow(10.0, digits);
    double y = x * scale;
    if (halfAwayFromZero) y += x >= 0 ? 0.5 : -0.5;
    // The cast to int64_t truncates toward zero. For example, Round(1.25, 1, true) gives 12.5 +
    // 0.5 = 13, so 1.3; Round(-1.25, 1, true) gives -13, so -1.3; without the flag 12.5 truncates
    // to 12, so 1.2.
    return static_cast<double>(static_cast<int64_t>(y)) / scale;
}

void WriteLogInfo(const char* format, ...)
{
    // Checked before formatting, so a closed log costs no vsnprintf.
    if (!myLog.Enabled()) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters plus the terminating NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text goes through "%s", so any '%' it contains is not read as a format again.
    myLog.Write("%s", text);
}

}  // namespace sysutility
