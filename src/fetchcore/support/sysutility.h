#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Files, paths, the millisecond clock and rounding. Stateless and reentrant.
namespace sysutility {

// The nine characters MakeFileName removes: \ / : * ? " < > |
extern const char* const InvalidFileNameChars;

// True only for a path that stat() reaches and that names a regular file (links are followed
// by stat; a directory or a missing path is false). An empty path is a caller error.
bool FileExists(const std::string& path);

// A finished download may share its bytes with the user's copy in the output folder (a hard link
// made by the task manager). The engine therefore never writes into a file that has other names:
// a fresh file replaces the name (CreateNewFileWithSize, a whole-body write), and a file written
// in place (a resume) first gets bytes of its own here: a copy written beside it and renamed over
// the name, which leaves the other names with the old bytes. Returns 1, also when path has no
// other name or does not exist, or -1 with errno set (the file is then as it was).
int DetachFromOtherNames(const std::string& path);

// Removes the regular file at path so that the next open creates a new one. Anything else at
// path (a symbolic link, a folder) stays for the open to refuse. Returns 1, also when nothing is
// there, or -1 with errno set.
int RemoveRegularFile(const std::string& path);

// Creates the file anew (an existing one is unlinked, never truncated: its bytes may be the
// user's copy under another name) and makes it exactly size bytes: zeros and a last byte 0xFF
// (size 0 leaves one byte 0xFF). The space is reserved for real (posix_fallocate; a file system
// that cannot reserve gets the last byte written instead), so a full disk fails here and not
// half-way through a download. Returns 1, or -1 with errno set when the file cannot be opened,
// reserved, written or closed. A symbolic link at path is never followed (errno ELOOP).
int CreateNewFileWithSize(const std::string& path, uint64_t size);

// Opens an existing regular file for binary update without truncating it, or creates it empty;
// a symbolic link is not followed. Returns null when the open fails; the caller closes the
// stream. A null name is a caller error.
FILE* CreateOrOpenFile(const char* fileName);

// open(2) flags every engine file is opened with, on top of the access mode: close on exec, and
// no symbolic link followed in the last path component (a link planted in the data folder
// must not redirect a download to another file).
extern const int kEngineOpenFlags;

// Everything after the last "/" of the trimmed URL, query included, nothing decoded;
// "" when there is no "/". An empty URL is a caller error.
std::string GetFileNameForUrl(const std::string& url);

// The trimmed name without control bytes, without bytes from 0x80 up and without the nine
// InvalidFileNameChars. A name that is empty after trimming is a caller error.
std::string MakeFileName(const std::string& name);

// The text with the delimiter appended unless it already ends with it.
std::string IncludeTrailingDelimiter(const std::string& text, const std::string& delimiter);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The address with "/" appended unless it already ends with "/".
std::string IncludeTrailingUrlDelimiter(const std::string& url);

// Folder of the running executable (from /proc/self/exe), with or without the final "/";
// "" when the path holds no "/".
std::string GetCurrentPath(bool withDelimiter);

// Milliseconds of the monotonic clock, counted from an arbitrary origin and never 0: subtract two
// readings for an interval. A step of the wall clock (a time sync, the user setting the date)
// does not move it, so no interval jumps or goes negative.
uint64_t GetTickCounts();

// A source of GetTickCounts readings. Objects that time intervals take one, so a test can step
// their time by hand instead of sleeping.
typedef uint64_t (*TickSource)();

// x to `digits` decimals: half away from zero with the flag, else truncated toward zero.
double Round(double x, unsigned digits, bool halfAwayFromZero);

// One line in the engine's trace log (myLog); nothing while the log is off.
void WriteLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sysutility
