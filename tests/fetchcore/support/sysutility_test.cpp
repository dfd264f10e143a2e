/*
 * Exercises the sysutility helpers against real files in a fresh temporary folder per test:
 * existence checks, pre-sized file creation, refusal to open through symbolic links, splitting a
 * path from its hard-linked names, URL and file-name cleanup, path delimiters, rounding and the
 * millisecond tick clock. TempDir supplies the folder, and ReadAll and WriteAll move whole files
 * as raw bytes so results can be compared exactly. Several checks read errno, so each errno
 * expectation must directly follow the failing call that set it. The death test at the end
 * confirms that empty or null arguments stop the program with an assertion whose text names the
 * broken condition.
 */
#include "fetchcore/support/sysutility.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "fetchcore/net/blockfile.h"
#include "sandbox.h"
#include "tests/fetchcore/net/filelimit.h"

namespace {

// A fresh folder under the system's temporary folder, removed with its files afterwards.
class TempDir : public testsupport::Sandbox {
public:
    TempDir() : Sandbox("fetchcore-sysutility") {}
    // Full path of a name inside the folder; the name may hold slashes, as the missing-folder
    // cases use.
    std::string File(const std::string& name) const { return Path(name); }
};

// Binary mode keeps NUL, CR and bytes above 0x7F exactly, which the byte-for-byte comparisons
// below depend on.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are on disk before the caller reads them back.
void WriteAll(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// FileExists counts a regular file, even an empty one, and a link to one, but not a folder or a
// missing name.
TEST(Sysutility, FileExists)
{
    TempDir dir;
    WriteAll(dir.File("empty"), "");
    // ASSERT stops the test if the file system refuses symbolic links, since the link check would
    // be meaningless.
    ASSERT_EQ(::symlink(dir.File("empty").c_str(), dir.File("link").c_str()), 0);
    EXPECT_TRUE(sysutility::FileExists(dir.File("empty")));
    EXPECT_TRUE(sysutility::FileExists(dir.File("link")));  // stat follows the link
    EXPECT_FALSE(sysutility::FileExists(dir.Path()));
    EXPECT_FALSE(sysutility::FileExists(dir.File("missing")));
}

// Each row gives the requested size and the size the file really ends at; a size of zero still
// yields a one-byte file.
TEST(Sysutility, CreateNewFileWithSize)
{
    TempDir dir;
    struct Row {
        const char* name;
        uint64_t size;
        uint64_t expectedSize;
    };
    const Row rows[] = {
        {"one byte over a mebibyte", 1048577, 1048577},
        {"zero: the failed seek puts the byte at offset 0", 0, 1},
        {"one", 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = dir.File("file");
        // Pre-filling with five million bytes proves creation truncates: a result of 1 or 1048577
        // bytes leaves no trace of the old content.
        WriteAll(path, std::string(5000000, 'x'));  // truncated, never kept
        // The call returns 1 on success and -1 on failure, as the missing-folder case at the end
        // shows.
        ASSERT_EQ(sysutility::CreateNewFileWithSize(path, r.size), 1);
        const std::string content = ReadAll(path);
        ASSERT_EQ(content.size(), r.expectedSize);
        EXPECT_EQ(static_cast<unsigned char>(content.back()), 0xFF);
        // The file is all zeros with one 0xFF last: for 1048577 bytes, indexes 0 to 1048575 are
        // zero and index 1048576 holds 0xFF, so the first non-zero byte is at size - 1.
        EXPECT_EQ(content.find_first_not_of('\0'), content.size() - 1);
    }
    EXPECT_EQ(sysutility::CreateNewFileWithSize(dir.File("no/such/folder"), 10), -1);
}

TEST(Sysutility, CreateNewFileWithSizeReservesItsSpace)
{
    TempDir dir;
    {
        SCOPED_TRACE("the blocks of the file are allocated, not left as a hole");
        const std::string path = dir.File("reserved");
        ASSERT_EQ(sysutility::CreateNewFileWithSize(path, 4000000), 1);
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 4000000);
        // st_blocks counts 512-byte units, so blocks times 512 reaching the size shows the disk
        // space is allocated and the file is not sparse.
        EXPECT_GE(static_cast<int64_t>(info.st_blocks) * 512, 4000000);
    }
    {
        SCOPED_TRACE("a size beyond four gigabytes is not cut to 32 bits");
        // The space is reserved for real, so the test lets the file system refuse one byte
        // short of it instead of taking five gigabytes of disk.
        const uint64_t size = 5000000000ULL;
        // With the limit at 4999999999 bytes, a size cut to 32 bits (5000000000 - 4294967296 =
        // 705032704) would fit and succeed, so EFBIG shows the whole 64-bit size reached the
        // reservation.
        testnet::FileSizeLimit limit(size - 1);
        EXPECT_EQ(sysutility::CreateNewFileWithSize(dir.File("big"), size), -1);
        EXPECT_EQ(errno, EFBIG);
    }
    {
        SCOPED_TRACE("a full disk fails at once");
        testnet::FileSizeLimit limit(1000);
        EXPECT_EQ(sysutility::CreateNewFileWithSize(dir.File("full"), 3000), -1);
        EXPECT_EQ(errno, EFBIG);
    }
    {
        SCOPED_TRACE("a device without reservation falls back to writing the last byte");
        // Writes to /dev/full always fail with ENOSPC, so -1 with ENOSPC shows the error of the
        // fallback write is passed back to the caller.
        EXPECT_EQ(sysutility::CreateNewFileWithSize("/dev/full", 3000), -1);
        EXPECT_EQ(errno, ENOSPC);
    }
}

// ELOOP from all three openers shows the last path component is opened without following a link,
// and the final check shows the target was not truncated before the refusal.
TEST(Sysutility, FilesAreNeverOpenedThroughASymbolicLink)
{
    TempDir dir;
    const std::string outside = dir.File("outside");
    WriteAll(outside, "keep");
    const std::string link = dir.File("planted");
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_EQ(sysutility::CreateNewFileWithSize(link, 100), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(sysutility::CreateOrOpenFile(link.c_str()), nullptr);
    System::Net::BlockFile file;
    EXPECT_FALSE(file.Open(link, true));
    EXPECT_EQ(file.Error(), ELOOP);
    EXPECT_EQ(ReadAll(outside), "keep");
}

// The task manager may make the user's copy a second name of a finished download. Whatever the
// engine writes afterwards (a new download over it, a whole body, a resume) goes to a file of its
// own: the other name keeps its bytes.
TEST(Sysutility, WritesNeverReachAnotherNameOfTheFile)
{
    TempDir dir;
    const std::string work = dir.File("work.mp4");
    const std::string users = dir.File("users.mp4");
    // Resets both names so every block starts from one file holding "finished bytes" under two
    // hard-linked names; it returns false where hard links are not supported.
    const auto linked = [&] {
        ::unlink(work.c_str());
        ::unlink(users.c_str());
        WriteAll(work, "finished bytes");
        return ::link(work.c_str(), users.c_str()) == 0;
    };
    {
        SCOPED_TRACE("a fresh download at the same path");
        ASSERT_TRUE(linked());
        // A 3-byte result at work while users keeps its 14 bytes shows creation gives the path a
        // new file instead of truncating the shared one.
        ASSERT_EQ(sysutility::CreateNewFileWithSize(work, 3), 1);
        EXPECT_EQ(ReadAll(work).size(), 3u);
        EXPECT_EQ(ReadAll(users), "finished bytes");
    }
    {
        SCOPED_TRACE("a whole body written over it");
        ASSERT_TRUE(linked());
        System::Net::BlockFile file;
        // Opening with false is already enough to split the names: users keeps its bytes before
        // anything is written.
        ASSERT_TRUE(file.Open(work, false));
        EXPECT_EQ(ReadAll(users), "finished bytes");
    }
    {
        SCOPED_TRACE("a resume writes in place, into bytes of its own");
        ASSERT_TRUE(linked());
        // Detaching copies the content into a new file of its own: a different inode, a link count
        // of 1 and the same bytes, as the next checks confirm.
        ASSERT_EQ(sysutility::DetachFromOtherNames(work), 1);
        struct stat a, b;
        ASSERT_EQ(::stat(work.c_str(), &a), 0);
        ASSERT_EQ(::stat(users.c_str(), &b), 0);
        EXPECT_NE(a.st_ino, b.st_ino);
        EXPECT_EQ(a.st_nlink, 1u);
        EXPECT_EQ(ReadAll(work), "finished bytes");
        System::Net::BlockFile file;
        ASSERT_TRUE(file.Open(work, true));
        file.Seek(0);
        ASSERT_TRUE(file.Write("FRESH", 5));
        // Flush before reading back, so the written bytes are in the file; "FRESH" over "finis"
        // leaves "FRESHhed bytes" in work only.
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(ReadAll(work), "FRESHhed bytes");
        EXPECT_EQ(ReadAll(users), "finished bytes");
    }
    {
        SCOPED_TRACE("a file with one name, or none, is left as it is");
        WriteAll(dir.File("single"), "x");
        struct stat before, after;
        ASSERT_EQ(::stat(dir.File("single").c_str(), &before), 0);
        EXPECT_EQ(sysutility::DetachFromOtherNames(dir.File("single")), 1);
        ASSERT_EQ(::stat(dir.File("single").c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino);
        // A missing path also returns 1: nothing to detach counts as success.
        EXPECT_EQ(sysutility::DetachFromOtherNames(dir.File("missing")), 1);
    }
}

TEST(Sysutility, CreateOrOpenFile)
{
    TempDir dir;
    const std::string existing = dir.File("existing");
    WriteAll(existing, "hello");
    // An existing file is opened for update without truncation: writing 'a' at offset 1 turns
    // "hello" into "hallo".
    FILE* file = sysutility::CreateOrOpenFile(existing.c_str());
    ASSERT_NE(file, nullptr);
    std::fseek(file, 1, SEEK_SET);
    std::fputc('a', file);
    std::fclose(file);
    EXPECT_EQ(ReadAll(existing), "hallo");

    const std::string missing = dir.File("missing");
    file = sysutility::CreateOrOpenFile(missing.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(sysutility::FileExists(missing));
    EXPECT_EQ(ReadAll(missing), "");

    EXPECT_EQ(sysutility::CreateOrOpenFile(dir.File("no/such/folder").c_str()), nullptr);
}

// The name is the text after the last slash, with blanks and line ends trimmed and the query and
// percent escapes kept as they are; no slash, or a slash at the end, gives an empty name.
TEST(Sysutility, GetFileNameForUrl)
{
    struct Row {
        const char* url;
        const char* expected;
    };
    const Row rows[] = {
        {"/video/a/b.flv?x=1", "b.flv?x=1"},
        {"http://h/get?itag=5&x=%2F", "get?itag=5&x=%2F"},
        {"  http://h/clip.mp4 \r\n", "clip.mp4"},
        {"http://h/", ""},
        {"no-slash-here", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EXPECT_EQ(sysutility::GetFileNameForUrl(r.url), r.expected);
    }
}

TEST(Sysutility, MakeFileName)
{
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"invalid characters around blanks", "  a:b*c  ", "abc"},
        {"all nine characters", "x\\/:*?\"<>|y", "xy"},
        {"control bytes", std::string("a\x01\x1f\tb", 5), "ab"},
        {"both bytes of an accented letter", "caf\xC3\xA9.mp4", "caf.mp4"},
        {"consecutive bytes to delete", "a\xFF\xFE\x80z", "az"},
        {"kept as is", "ABC_video.mp4", "ABC_video.mp4"},
        {"DEL is above 31 and stays", "a\x7f", "a\x7f"},
        {"a name of only deleted bytes", "::", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sysutility::MakeFileName(r.text), r.expected);
    }
    // Every byte from 0x80 up goes.
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
    EXPECT_EQ(sysutility::MakeFileName("a" + high + "b"), "ab");
}

// The delimiter is compared whole: "a\n" does not end with "\r\n", so all of "\r\n" is appended,
// giving "a\n\r\n"; an empty path becomes "/".
TEST(Sysutility, IncludeTrailingDelimiter)
{
    EXPECT_EQ(sysutility::IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(sysutility::IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(sysutility::IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(sysutility::IncludeTrailingDelimiter("a\r\n", "\r\n"), "a\r\n");
    EXPECT_EQ(sysutility::IncludeTrailingDelimiter("a\n", "\r\n"), "a\n\r\n");
}

TEST(Sysutility, GetCurrentPathIsTheExecutablesFolder)
{
    // readlink does not add a terminating NUL, so the buffer starts zeroed and one byte is kept
    // free for it.
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string folder(exe);
    folder = folder.substr(0, folder.rfind('/'));
    // GetCurrentPath is the folder of the executable, not the working directory; true adds the
    // trailing slash.
    EXPECT_EQ(sysutility::GetCurrentPath(false), folder);
    EXPECT_EQ(sysutility::GetCurrentPath(true), folder + "/");
}

// halfAway true rounds halves away from zero (2.5 to 3, -2.5 to -3, 99.995 to 100), while false
// drops the extra digits toward zero (12.349 to 12.34, -12.349 to -12.34).
TEST(Sysutility, Round)
{
    struct Row {
        double x;
        unsigned digits;
        bool halfAway;
        double expected;
    };
    const Row rows[] = {
        {12.345, 2, true, 12.35},    {-12.345, 2, true, -12.35}, {12.349, 2, false, 12.34},
        {-12.349, 2, false, -12.34}, {99.995, 2, true, 100.0},   {0.004, 2, true, 0.0},
        {33.333333, 2, true, 33.33}, {2.5, 0, true, 3.0},        {-2.5, 0, true, -3.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.x << " to " << r.digits << " digits, half away " << r.halfAway);
        EXPECT_DOUBLE_EQ(sysutility::Round(r.x, r.digits, r.halfAway), r.expected);
    }
}

TEST(Sysutility, GetTickCountsIsTheMonotonicClockInMilliseconds)
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // before is read from the steady clock just ahead of the first call, so first falling between
    // before and before + 5000 shows GetTickCounts counts milliseconds on that same clock.
    const uint64_t before =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    const uint64_t first = sysutility::GetTickCounts();
    ::usleep(20000);
    const uint64_t second = sysutility::GetTickCounts();
    EXPECT_NE(first, 0u);  // 0 stays free for "not started"
    EXPECT_GE(first, before);
    EXPECT_LT(first - before, 5000u);
    // After a 20 ms sleep the two readings must differ by at least 20, so the unit is
    // milliseconds, not a coarser tick.
    EXPECT_GE(second - first, 20u);
}

// Each call runs in a child process, and the message is matched as a regular expression, hence the
// escaped parentheses.
TEST(SysutilityDeathTest, CallerErrors)
{
    EXPECT_DEATH(sysutility::FileExists(""), "!path.empty\\(\\)");
    EXPECT_DEATH(sysutility::GetFileNameForUrl(""), "!url.empty\\(\\)");
    EXPECT_DEATH(sysutility::MakeFileName(" \t "), "!cleaned.empty\\(\\)");
    EXPECT_DEATH(sysutility::CreateOrOpenFile(nullptr), "NULL != fileName");
}

}  // namespace
