/*
 * Tests how the download manager keys and names its files. It covers the MD5 digest behind each
 * task key, title cleaning and splitting a path into base name and extension, and how a finished
 * download's output name is picked, copied, converted, renamed and deleted. Most file tests use
 * the NamingFiles fixture, whose finished() queues one task, gives it a downloaded file K.flv with
 * base name Clip, and creates the out folder. Each test then calls CDown and checks both the
 * record's fields and the bytes on disk. Tests that need a second file system skip when /dev/shm
 * shares the temporary folder's device, and the clone test branches on reflink support.
 */
#include "jobs/naming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "downfixture.h"
#include "filesizelimit.h"
#include "jobs/md5.h"

namespace {

// Returns the lowercase hex digest of a NUL-terminated string; CMD5::MD5 must return 0 and fill
// out with 32 hex digits plus the terminator that the std::string conversion needs.
std::string md5(const char* text)
{
    char out[33];
    EXPECT_EQ(CMD5().MD5(text, out), 0);
    return out;
}

TEST(Md5, RfcTestSuite)
{
    struct Row {
        const char* text;
        const char* digest;
    };
    // Each row pairs an input with its known digest; the set covers the empty input, a single
    // byte, and inputs past one 64-byte block, up to the last row's 80 bytes.
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& r : rows) {
        // Labels any failure with the input text, since the loop alone would not say which row
        // failed.
        SCOPED_TRACE(r.text);
        EXPECT_EQ(md5(r.text), r.digest);
    }
}

// Feeding "message " and "digest" in two updates must give the same state as one update of
// "message digest", so the first and last bytes match that row above, f9 and d0.
TEST(Md5, UpdateInPiecesEqualsOneUpdate)
{
    CMD5 m;
    // MD5Init resets the running state and must come before any MD5Update.
    m.MD5Init();
    m.MD5Update(reinterpret_cast<const unsigned char*>("message "), 8);
    m.MD5Update(reinterpret_cast<const unsigned char*>("digest"), 6);
    // MD5Final writes the raw 16-byte digest, not hex text.
    unsigned char d[16];
    m.MD5Final(d);
    EXPECT_EQ(d[0], 0xf9);
    EXPECT_EQ(d[15], 0xd0);
}

// A task key is the uppercase hex MD5 of the page URL's bytes: 32 characters, stable for one URL
// and case-sensitive, so ?v=abc and ?v=aBc are two tasks.
TEST(Naming, TaskKeys)
{
    const QString k = CDown::GetURLToMD5("http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(k.size(), 32);
    EXPECT_EQ(k, k.toUpper());
    EXPECT_EQ(k, CDown::GetURLToMD5("http://www.youtube.com/watch?v=abc"));
    EXPECT_NE(k, CDown::GetURLToMD5("http://www.youtube.com/watch?v=aBc"));
    // "abc" gives the digest from the table above in uppercase, which shows the key is the plain
    // digest of the text.
    EXPECT_EQ(CDown::GetURLToMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // An empty URL yields an empty key rather than the digest of nothing.
    EXPECT_EQ(CDown::GetURLToMD5(""), "");
    // The 8-bit form is UTF-8; the digest stops at a NUL as a C string does.
    EXPECT_EQ(CDown::GetURLToMD5(QString::fromUtf8("\xC3\xA9")),
              QString::fromStdString(md5("\xC3\xA9")).toUpper());
    // The embedded NUL ends the hashed text, so "abc\0def" keys the same as "abc".
    EXPECT_EQ(CDown::GetURLToMD5(QString("abc") + QChar(0) + "def"),
              "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Naming, RemoveSpecialChar)
{
    struct Row {
        const char* name;
        QString title;
        QString clean;
    };
    const Row rows[] = {
        {"the title example", "Tom & Jerry: Part 1/2?", "Tom  Jerry Part 12"},
        {"all fifteen", "&;\\/:*?\"<>|',!^", ""},
        {"kept punctuation", "a(b)[c]_d-e #$%+=@`.", "a(b)[c]_d-e #$%+=@`."},
        {"dropped above z", "x{y}|~z", "xyz"},
        {"Latin-1 and other scripts", QString::fromUtf8("Caf\xC3\xA9 \xE4\xB8\xAD!"), "Caf "},
        {"only a foreign script", QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"), ""},
        {"controls", "a\tb\nc", "abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(RemoveSpecialChar(r.title), r.clean);
    }
}

// GetFileBaseName returns the part between the last separator, slash or backslash, and the last
// dot after it; the extension goes into the out parameter, so "clip.tar.gz" splits as "clip.tar"
// and "gz".
TEST(Naming, GetFileBaseName)
{
    struct Row {
        const char* path;
        const char* base;
        const char* ext;  // "?" stays as it was
    };
    // A path with no separator, "clip.flv", gives an empty base and leaves ext untouched; a dot in
    // a folder name ("b.c") is not taken as the extension.
    const Row rows[] = {
        {"/a/b/clip.flv", "clip", "flv"},
        {"/a/b/clip", "clip", ""},
        {"clip.flv", "", "?"},
        {"C:\\x\\clip.mp4", "clip", "mp4"},
        {"/a/b.c/clip", "clip", ""},
        {"/a/clip.tar.gz", "clip.tar", "gz"},
        {"/a/", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // ext starts as "?" so a row can tell "left as it was" from "set to empty".
        QString ext = "?";
        EXPECT_EQ(CDown::GetFileBaseName(r.path, ext), r.base);
        EXPECT_EQ(ext, r.ext);
    }
}

class NamingFiles : public DownFixture {
protected:
    // Builds a task as if its download had finished: the manager is made, the URL is queued with
    // out as its output folder and an mp4 profile, orgVideo 1 asks for the original format, and
    // the record gets K.flv holding "video bytes" with base name Clip.
    CXMLInfo* finished(const char* url, int orgVideo)
    {
        make(2);
        Profile_Desc p;
        p.fileTypeExt = "mp4";
        down->DoDownVideo(url, dir.filePath("out"), &p, 1, orgVideo == 1);
        // out must exist before any copy or conversion writes into it.
        QDir(dir.path()).mkdir("out");
        CXMLInfo* info = down->getXMLInfo(CDown::GetURLToMD5(url));
        info->strFileName = dir.filePath("K.flv");
        info->strBaseName = "Clip";
        writeFile(info->strFileName, "video bytes");
        return info;
    }
    // ASSERT_TRUE inside a void helper returns only from the helper; the test goes on after a
    // failed open.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // An unopenable file reads as "<missing>", so a comparison fails with a readable value
        // instead of matching an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(NamingFiles, OutputsNeverReplaceAnotherFile)
{
    // A page title chooses the name: a file of the user's, or one another task placed or
    // is placing, keeps its place; only this task's own earlier output may be replaced.
    struct Row {
        const char* name;
        QStringList onDisk;   // files in out/ before the copy
        QString ownOutput;    // the task's own earlier output, in out/
        QString otherClaims;  // another record's output name, in out/
        const char* expected;
    };
    // A free name takes the title; each file already there moves the name on to " (2)", then "
    // (3)"; the task's own earlier output at that name is reused; a name recorded by another task
    // counts as taken even with no file on disk.
    const Row rows[] = {
        {"free name", {}, "", "", "Clip.flv"},
        {"a user's file", {"Clip.flv"}, "", "", "Clip (2).flv"},
        {"two taken", {"Clip.flv", "Clip (2).flv"}, "", "", "Clip (3).flv"},
        {"own earlier output", {"Clip.flv"}, "Clip.flv", "", "Clip.flv"},
        {"claimed by another task", {}, "", "Clip.flv", "Clip (2).flv"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row swaps a fresh temporary folder into the fixture; after the row, down is reset
        // and the folder swapped back, so fresh deletes that row's files when it leaves scope and
        // the next row starts empty.
        QTemporaryDir fresh;
        dir.swap(fresh);
        CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
        for (const QString& f : r.onDisk) writeFile(dir.filePath("out/" + f), "user's bytes");
        if (!r.ownOutput.isEmpty()) info->strOwnOutput = dir.filePath("out/" + r.ownOutput);
        if (!r.otherClaims.isEmpty()) {
            // The other task is queued into the same out folder with no profile; only its recorded
            // output name is set and no file is written for it.
            down->DoDownVideo("http://www.youtube.com/watch?v=other", dir.filePath("out"), nullptr,
                              1, true);
            down->getXMLInfo(CDown::GetURLToMD5("http://www.youtube.com/watch?v=other"))
                ->strSaveAsFileName = dir.filePath("out/" + r.otherClaims);
        }
        EXPECT_TRUE(down->CopyVideo(info->strMD5Code));
        const QString expected = dir.filePath(QString("out/") + r.expected);
        EXPECT_EQ(info->strSaveAsFileName, expected);
        EXPECT_EQ(readFile(expected), "video bytes");
        for (const QString& f : r.onDisk) {
            if (dir.filePath("out/" + f) != expected) {
                EXPECT_EQ(readFile(dir.filePath("out/" + f)), "user's bytes");
            }
        }
        EXPECT_EQ(readFile(info->strFileName), "video bytes");  // the download stays
        // Both extensions follow the downloaded file's "flv", not the profile's "mp4", since an
        // original-format task is copied, not converted.
        EXPECT_EQ(info->strVideoExt, "flv");
        EXPECT_EQ(info->strSaveAsExt, "flv");
        // No hidden temporary copy file may stay behind in out after the copy.
        EXPECT_TRUE(QDir(dir.filePath("out"))
                        .entryList(QDir::Hidden | QDir::Files)
                        .filter(".tovaro-copy")
                        .isEmpty());
        // The manager is destroyed before its folder is swapped away, and finished() makes a new
        // one for the next row.
        down.reset();
        dir.swap(fresh);
    }
}

TEST_F(NamingFiles, ConversionTargets)
{
    // orgVideo 0 gives the task a conversion request, so getConvertInfo reports bConvert 1 and a
    // target in out named from the title with the profile's mp4.
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 0);
    const QString key = info->strMD5Code;
    tagConvertInfo ci;
    ASSERT_TRUE(down->getConvertInfo(key, &ci));
    EXPECT_EQ(ci.bConvert, 1);
    EXPECT_EQ(ci.strDstFile, dir.filePath("out/Clip.mp4"));

    // No title: the key names the output, never "<folder>/.mp4".
    info->strBaseName.clear();
    ASSERT_TRUE(down->getConvertInfo(key, &ci));
    EXPECT_EQ(ci.strDstFile, dir.filePath("out/" + key + ".mp4"));

    // A file of the user's keeps its place; the task's own earlier conversion is replaced.
    info->strBaseName = "Clip";
    writeFile(dir.filePath("out/Clip.mp4"), "user's");
    // The user's Clip.mp4 moves the target to "Clip (2).mp4".
    ASSERT_TRUE(down->getConvertInfo(key, &ci));
    EXPECT_EQ(ci.strDstFile, dir.filePath("out/Clip (2).mp4"));
    // ReNameSaveAsFileName returns false here because this fixture has no history file, yet it
    // still records Clip (2).mp4 as the task's output; that record is why the file written next
    // does not move the target on to " (3)".
    EXPECT_TRUE(down->ReNameSaveAsFileName(key, ci.strDstFile, "mp4") == false);  // no history
    writeFile(ci.strDstFile, "converted before");
    ASSERT_TRUE(down->getConvertInfo(key, &ci));
    EXPECT_EQ(ci.strDstFile, dir.filePath("out/Clip (2).mp4"));

    // Never the source, even when the source sits in the output folder under that name.
    info->strFileName = dir.filePath("out/Clip.webm");
    writeFile(info->strFileName, "source");
    info->profile.desc.fileTypeExt = "webm";
    // With the source at out/Clip.webm and a webm profile, the title's name is the input itself,
    // so the target becomes "Clip (2).webm" and the conversion never writes over its source.
    ASSERT_TRUE(down->getConvertInfo(key, &ci));
    EXPECT_EQ(ci.bConvert, 1);
    EXPECT_EQ(ci.strDstFile, dir.filePath("out/Clip (2).webm"));
}

TEST_F(NamingFiles, FreeOutputNameForAnyFormatAndTheProbedPictureSize)
{
    // An original-format task has no conversion request; a conversion into another format
    // still gets its output by the same rule.
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    const QString key = info->strMD5Code;
    writeFile(dir.filePath("out/Clip.webm"), "user's");
    // getFreeOutputName applies the same rule to any extension: a user's Clip.webm gives "Clip
    // (2).webm", while mkv is free; an unknown key gives an empty string.
    EXPECT_EQ(down->getFreeOutputName(key, "webm"), dir.filePath("out/Clip (2).webm"));
    EXPECT_EQ(down->getFreeOutputName(key, "mkv"), dir.filePath("out/Clip.mkv"));
    EXPECT_EQ(down->getFreeOutputName("NOKEY", "mkv"), QString());

    // setVideoPictureSize stores the probed size on the record and returns false for an unknown
    // key.
    EXPECT_TRUE(down->setVideoPictureSize(key, 320, 240));
    EXPECT_EQ(info->nVideoWidth, 320);
    EXPECT_EQ(info->nVideoHeight, 240);
    EXPECT_FALSE(down->setVideoPictureSize("NOKEY", 1, 1));
    Profile_Desc p;
    p.includeVideo = true;
    p.vSize_Width = 176;
    p.vSize_Height = 144;
    // The profile asks for 176x144, no larger than the stored 320x240, so no new download is
    // needed.
    EXPECT_FALSE(down->IsReDownLoadVideo(key, &p));
}

namespace {

struct stat StatOf(const QString& path)
{
    // info starts zero-initialized and the result of ::stat is not checked; callers compare st_dev
    // for the file system, and st_ino and st_nlink for the file and its number of names.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

}  // namespace

TEST_F(NamingFiles, AFailedCopyEndsTheTaskAsFailedWithTheReason)
{
    // On one file system the user's copy is a link that writes nothing: the output folder lies
    // on another one (/dev/shm, a memory file system), where the copy writes every byte.
    QTemporaryDir other(QStringLiteral("/dev/shm/tovaro-naming-XXXXXX"));
    // The test needs out to lie on another device than the download, so that the copy writes bytes
    // instead of making a link.
    if (!other.isValid() || StatOf(other.path()).st_dev == StatOf(dir.path()).st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    info->strSaveAsPath = other.path();
    const std::string key = info->strMD5Code.toStdString();
    FileSizeLimit full(4);  // the disk fills up during the copy
    // The success report arrives from another thread; the manager's copy then fails on the size
    // limit, and the last event relayed must turn the task into a failure whose text names the
    // write error as the system reports it.
    fake::Engine::instance().deliverOnThread(key, DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                                             info->strFileName.toUtf8().constData());
    const std::vector<Event> all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().code, DOWNLOAD_STATE_DOWNLOAD_FAIL);
    EXPECT_NE(all.back().text.find("could not write"), std::string::npos) << all.back().text;
    EXPECT_NE(all.back().text.find("File too large"), std::string::npos) << all.back().text;
    // The record points at the one file there is; the output folder holds no leftovers.
    EXPECT_EQ(info->strSaveAsFileName, info->strFileName);
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Hidden | QDir::Files).isEmpty());
    // After the failure, a further CopyVideo for the same key still reports false.
    EXPECT_FALSE(down->CopyVideo(info->strMD5Code));
}

TEST_F(NamingFiles, NoLockIsHeldWhileAFileIsCopied)
{
    // The download is a pipe: the copy blocks in its first read until the test writes.
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    const QString pipe = dir.filePath("pipe.flv");
    // A FIFO in place of the download makes the copy's first read block until this test writes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    info->strFileName = pipe;
    const std::string key = info->strMD5Code.toStdString();
    // deliver runs the success handling, and so the copy, on the worker thread, which then blocks
    // inside the copy.
    std::thread worker([&] {
        fake::Engine::instance().deliver(key, DOWNLOAD_STATE_DOWNLOAD_SUCCESS, 0,
                                         pipe.toUtf8().constData());
    });
    // A writer can open the pipe only once the copy has opened it for reading.
    int writer = -1;
    // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open, so polling up
    // to 10 seconds detects the moment the copy starts reading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::yield();
    }
    // The copy now waits for bytes; the GUI thread's calls must answer meanwhile.
    auto count = std::async(std::launch::async, [&] { return down->count(); });
    // The answer is awaited before any byte is written, so a lock held across the copy would make
    // count() time out here.
    const bool answered = count.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_GE(writer, 0);
    // Writing 11 bytes and closing gives the reader end-of-file, which lets the copy finish and
    // the worker return.
    EXPECT_EQ(::write(writer, "piped bytes", 11), 11);
    ::close(writer);
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(count.get(), 1);
    EXPECT_EQ(readFile(dir.filePath("out/Clip.flv")), "piped bytes");
    // Exactly one event is relayed for the task, and it is the success.
    EXPECT_EQ(codes(key), std::vector<int>{DOWNLOAD_STATE_DOWNLOAD_SUCCESS});
}

namespace {

// Whether the file system of folder makes reflink clones (Btrfs, XFS; not ext4 or tmpfs).
bool ClonesIn(const QString& folder)
{
    QFile a(folder + "/clone-probe-a");
    QFile b(folder + "/clone-probe-b");
    // Both probe files are created by opening them for reading and writing; if either cannot be
    // opened, the folder counts as making no clones.
    if (!a.open(QIODevice::ReadWrite) || !b.open(QIODevice::ReadWrite)) return false;
    a.write("probe");
    // QFile buffers writes, so the bytes must reach the file before the clone is asked for.
    a.flush();
    // FICLONE makes b share a's data and succeeds only on file systems that support reflinks.
    const bool clones = ::ioctl(b.handle(), FICLONE, a.handle()) == 0;
    a.remove();
    b.remove();
    return clones;
}

}  // namespace

TEST_F(NamingFiles, TheUsersCopyTakesNoSecondCopyOfTheData)
{
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    // The copy lands in out under the title, "Clip.flv", on the same file system as the download.
    ASSERT_TRUE(down->CopyVideo(info->strMD5Code));
    const QString work = info->strFileName;
    const QString copy = dir.filePath("out/Clip.flv");
    ASSERT_EQ(info->strSaveAsFileName, copy);
    EXPECT_EQ(readFile(copy), "video bytes");
    // One file system: a clone (its own file) where the file system makes them, else a second
    // name of the download's file.
    const struct stat a = StatOf(work);
    const struct stat b = StatOf(copy);
    // The same inode on the same device means the copy is a hard link of the download, not a file
    // of its own.
    const bool linked = a.st_ino == b.st_ino && a.st_dev == b.st_dev;
    if (ClonesIn(dir.path())) {
        EXPECT_FALSE(linked);
    } else {
        EXPECT_TRUE(linked);
        // Two names: the download and the user's copy.
        EXPECT_EQ(a.st_nlink, 2u);
    }
    EXPECT_TRUE(QDir(dir.filePath("out"))
                    .entryList(QDir::Hidden | QDir::Files)
                    .filter(".tovaro-copy")
                    .isEmpty());

    // Renaming or deleting either one leaves the other whole.
    ASSERT_TRUE(QFile::rename(copy, dir.filePath("out/Beach.flv")));
    EXPECT_EQ(readFile(work), "video bytes");
    ASSERT_TRUE(QFile::remove(work));
    EXPECT_EQ(readFile(dir.filePath("out/Beach.flv")), "video bytes");
}

TEST_F(NamingFiles, TheUsersCopyAcrossFileSystemsIsACopy)
{
    // /dev/shm is a memory file system on Linux, apart from the temporary folder's.
    QTemporaryDir other(QStringLiteral("/dev/shm/tovaro-naming-XXXXXX"));
    if (!other.isValid() || StatOf(other.path()).st_dev == StatOf(dir.path()).st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    // The output folder is moved to the other device, so the copy cannot be a link.
    info->strSaveAsPath = other.path();
    ASSERT_TRUE(down->CopyVideo(info->strMD5Code));
    EXPECT_EQ(readFile(other.filePath("Clip.flv")), "video bytes");
    // The download keeps a single name, which shows that no hard link was made.
    EXPECT_EQ(StatOf(info->strFileName).st_nlink, 1u);
}

TEST_F(NamingFiles, CopyVideoCases)
{
    // orgVideo 0 marks a task that will be converted, so CopyVideo returns false, sets only the
    // extension and writes no file.
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 0);
    // A task to be converted only learns its extension.
    EXPECT_FALSE(down->CopyVideo(info->strMD5Code));
    EXPECT_EQ(info->strSaveAsExt, "flv");
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Clip.flv")));
    // An empty key returns true and changes nothing, while a well-formed key with no record
    // returns false.
    EXPECT_TRUE(down->CopyVideo(""));                                   // not a key: no effect
    EXPECT_FALSE(down->CopyVideo("0123456789ABCDEF0123456789ABCDEF"));  // no record

    // Without a title the key names the copy, so two such tasks never share one file.
    info->nIsOrgVideo = 1;
    info->strBaseName.clear();
    EXPECT_TRUE(down->CopyVideo(info->strMD5Code));
    EXPECT_EQ(info->strSaveAsFileName, dir.filePath("out/" + info->strMD5Code + ".flv"));

    // A download that is gone never costs the file already in the output folder.
    writeFile(dir.filePath("out/Clip.flv"), "keep me");
    info->strOwnOutput = dir.filePath("out/Clip.flv");
    info->strBaseName = "Clip";
    info->strFileName = dir.filePath("gone.flv");
    EXPECT_FALSE(down->CopyVideo(info->strMD5Code));
    EXPECT_EQ(readFile(dir.filePath("out/Clip.flv")), "keep me");
    // Restores the real download for the last case.
    info->strFileName = dir.filePath("K.flv");

    // Output folder = engine folder and the same name: the download is not deleted.
    info->strSaveAsPath = dir.path();
    info->strBaseName = "K";
    EXPECT_TRUE(down->CopyVideo(info->strMD5Code));
    EXPECT_EQ(readFile(dir.filePath("K.flv")), "video bytes");
}

TEST_F(NamingFiles, IsReDownLoadVideo)
{
    struct Row {
        const char* name;
        int width, height;
        bool includeVideo;
        bool redownload;
    };
    // Starting from a stored 640x360, only a larger picture with video included asks for a new
    // download, which also clears nIsOrgVideo to 0; the same size or audio only keeps 1.
    const Row rows[] = {
        {"larger picture", 1280, 720, true, true},
        {"same picture", 640, 360, true, false},
        {"audio only", 1280, 720, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
        info->nVideoWidth = 640;
        info->nVideoHeight = 360;
        Profile_Desc p;
        p.vSize_Width = r.width;
        p.vSize_Height = r.height;
        p.includeVideo = r.includeVideo;
        // The row's name goes in as the extension so the last check can show that the profile is
        // stored on the record in every case.
        p.fileTypeExt = r.name;
        EXPECT_EQ(down->IsReDownLoadVideo(info->strMD5Code, &p), r.redownload);
        EXPECT_EQ(info->nIsOrgVideo, r.redownload ? 0 : 1);
        EXPECT_EQ(info->profile.desc.fileTypeExt, r.name);
    }
    Profile_Desc p;
    // An unknown key gives false.
    EXPECT_FALSE(down->IsReDownLoadVideo("NOKEY", &p));
}

TEST_F(NamingFiles, RenameAndRecordOutputNames)
{
    const QString history = dir.filePath("history.xml");
    // This fixture keeps a history file, so the calls below that save state can report success.
    make(1, history);
    QDir(dir.path()).mkdir("out");
    down->DoDownVideo("http://www.youtube.com/watch?v=a", dir.filePath("out"), nullptr, 1, true);
    CXMLInfo* info = down->getXMLInfo(CDown::GetURLToMD5("http://www.youtube.com/watch?v=a"));
    info->strFileName = dir.filePath("K.flv");
    info->strBaseName = "Clip";
    info->strSaveAsFileName = dir.filePath("out/Clip.flv");
    writeFile(info->strFileName, "video bytes");
    writeFile(dir.filePath("out/Clip.flv"), "copy");
    const QString key = info->strMD5Code;

    // A target in a folder that does not exist fails the first rename, and every field stays as it
    // was.
    EXPECT_FALSE(down->setSaveAsFileName(key, dir.filePath("no/such/dir/x.flv"), "New"));
    EXPECT_EQ(info->strBaseName, "Clip");  // a failed first rename changes nothing

    // A successful rename moves the download to the given path, sets the title and base name, and
    // renames the output in out to the new title with its old extension, "out/New.flv".
    EXPECT_TRUE(down->setSaveAsFileName(key, dir.filePath("Renamed.flv"), "New"));
    EXPECT_EQ(info->strTitle, "New");
    EXPECT_EQ(info->strBaseName, "New");
    EXPECT_EQ(info->strFileName, dir.filePath("Renamed.flv"));
    EXPECT_EQ(info->strSaveAsFileName, dir.filePath("out/New.flv"));
    EXPECT_EQ(readFile(dir.filePath("Renamed.flv")), "video bytes");
    EXPECT_EQ(readFile(dir.filePath("out/New.flv")), "copy");
    EXPECT_TRUE(down->FlushHistory());
    EXPECT_TRUE(QFile::exists(history));

    // ReNameSaveAsFileName only records a new output name and extension; an unknown key gives
    // false.
    EXPECT_TRUE(down->ReNameSaveAsFileName(key, "/x/New.mp4", "mp4"));
    EXPECT_EQ(info->strSaveAsFileName, "/x/New.mp4");
    EXPECT_FALSE(down->ReNameSaveAsFileName("NOKEY", "/x/y.mp4", "mp4"));
    EXPECT_TRUE(down->FlushHistory());
    CXMLHistory saved;
    // Reloading the flushed history shows the new extension was saved.
    saved.LoadFromFile(history);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.item(0)->strSaveAsExt, "mp4");

    // Without a history file the fields change but the result is false.
    make(1);
    down->DoDownVideo("http://www.youtube.com/watch?v=b", dir.path(), nullptr, 1, true);
    EXPECT_FALSE(down->ReNameSaveAsFileName(CDown::GetURLToMD5("http://www.youtube.com/watch?v=b"),
                                            "/y.mp4", "mp4"));
    EXPECT_EQ(down->getSaveAsFileName(CDown::GetURLToMD5("http://www.youtube.com/watch?v=b")),
              "/y.mp4");
}

TEST_F(NamingFiles, ARenameMovesTheRecordsOwnOutputAndNoOtherFile)
{
    // The user's own Holiday.flv was there, so the download became "Holiday (2).flv".
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    info->strBaseName = "Holiday";
    writeFile(dir.filePath("out/Holiday.flv"), "user's bytes");
    const QString key = info->strMD5Code;
    ASSERT_TRUE(down->CopyVideo(key));
    ASSERT_EQ(info->strSaveAsFileName, dir.filePath("out/Holiday (2).flv"));

    // The rename moves only the record's own output, "Holiday (2).flv", to "Beach.flv"; the user's
    // Holiday.flv keeps its bytes.
    EXPECT_TRUE(down->setSaveAsFileName(key, dir.filePath("Beach.flv"), "Beach"));
    EXPECT_EQ(info->strSaveAsFileName, dir.filePath("out/Beach.flv"));
    EXPECT_EQ(readFile(dir.filePath("out/Beach.flv")), "video bytes");
    EXPECT_EQ(readFile(dir.filePath("out/Holiday.flv")), "user's bytes");
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Holiday (2).flv")));

    // Deleting the item with its file from disk takes the renamed output, not the user's.
    EXPECT_TRUE(down->DeleteOutputFile(key));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Beach.flv")));
    EXPECT_EQ(readFile(dir.filePath("out/Holiday.flv")), "user's bytes");
}

TEST_F(NamingFiles, ARenameNeverReplacesAFileAndNeverLeavesTheRecordNamingAMissingOne)
{
    struct Row {
        const char* name;
        bool outputMissing;
        bool outputNameTaken;
    };
    // In both rows the rename fails; the download keeps its name and bytes, and the record still
    // names the old output.
    const Row rows[] = {
        {"the output is missing", true, false},
        {"the output's new name is taken", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir fresh;
        dir.swap(fresh);
        CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
        const QString key = info->strMD5Code;
        ASSERT_TRUE(down->CopyVideo(key));
        const QString output = info->strSaveAsFileName;
        // With the output gone, moving it cannot succeed.
        if (r.outputMissing) QFile::remove(output);
        // A user's file already at the new output name must not be replaced.
        if (r.outputNameTaken) writeFile(dir.filePath("out/Beach.flv"), "user's bytes");

        EXPECT_FALSE(down->setSaveAsFileName(key, dir.filePath("Beach.flv"), "Beach"));
        EXPECT_EQ(info->strFileName, dir.filePath("K.flv"));
        EXPECT_EQ(readFile(info->strFileName), "video bytes");
        EXPECT_EQ(info->strSaveAsFileName, output);
        EXPECT_EQ(info->strBaseName, "Clip");
        if (r.outputNameTaken) {
            EXPECT_EQ(readFile(dir.filePath("out/Beach.flv")), "user's bytes");
            EXPECT_EQ(readFile(output), "video bytes");
        }
        down.reset();
        dir.swap(fresh);
    }
}

TEST_F(NamingFiles, DeletesTrustNoPathInTheRecord)
{
    CXMLInfo* info = finished("http://www.youtube.com/watch?v=a", 1);
    const QString key = info->strMD5Code;
    QTemporaryDir elsewhere;
    const QString users = elsewhere.filePath("users.flv");
    const QString picture = elsewhere.filePath("users.jpg");
    writeFile(users, "user's bytes");
    writeFile(picture, "user's picture");
    info->strFileName = users;
    info->strImagePath = picture;
    // Every path on the record points outside the work and output folders, so each delete is
    // refused: both delete calls return false and remove returns 0, and the user's files stay.
    info->strSaveAsFileName = users;  // not in the task's output folder
    EXPECT_FALSE(down->DeleteVideoFile(key));
    EXPECT_FALSE(down->DeleteOutputFile(key));
    EXPECT_EQ(down->remove(key, true), 0);
    EXPECT_EQ(readFile(users), "user's bytes");
    EXPECT_EQ(readFile(picture), "user's picture");

    // The program's own files in its work folder, and the output in the output folder, go.
    info = finished("http://www.youtube.com/watch?v=b", 1);
    info->strImagePath = dir.filePath("K.jpg");
    writeFile(info->strImagePath, "thumbnail");
    ASSERT_TRUE(down->CopyVideo(info->strMD5Code));
    const QString output = info->strSaveAsFileName;
    EXPECT_TRUE(down->DeleteOutputFile(info->strMD5Code));
    EXPECT_TRUE(down->DeleteVideoFile(info->strMD5Code));
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(dir.filePath("K.flv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("K.jpg")));
}

TEST_F(NamingFiles, ATitleLongerThanAFileNameIsCutToFit)
{
    // 300 bytes, over the 255 a file name may have.
    const QString title = QString(150, QLatin1Char('a')) + QString(150, QLatin1Char('x'));
    for (const char* url :
         {"http://www.youtube.com/watch?v=a", "http://www.youtube.com/watch?v=b"}) {
        SCOPED_TRACE(url);
        // Both URLs share one manager, so the second task sees the first's name as taken.
        if (!down) make(2);
        down->DoDownVideo(url, dir.filePath("out"), nullptr, 1, true);
        QDir(dir.path()).mkdir("out");
        CXMLInfo* info = down->getXMLInfo(CDown::GetURLToMD5(url));
        // The download is named after the key, so the two tasks' downloads do not collide.
        info->strFileName = dir.filePath(QString("%1.flv").arg(info->strMD5Code));
        writeFile(info->strFileName, "video bytes");
        // The long title reaches the task the way the engine reports a title event.
        fake::Engine::instance().deliver(info->strMD5Code.toStdString(), DOWNLOAD_STATE_TITLE, 0,
                                         title.toUtf8().constData());
        ASSERT_TRUE(down->CopyVideo(info->strMD5Code)) << info->strSaveAsFileName.toStdString();
        const QString name = QFileInfo(info->strSaveAsFileName).fileName();
        const QByteArray bytes = QFile::encodeName(name);
        // 255 bytes minus 4 for ".flv" leaves at most 251 for the title: all 150 'a' and up to 101
        // 'x'. The second name also needs 4 bytes for " (2)", so its cut is shorter but still over
        // 240.
        EXPECT_LE(bytes.size(), 255);
        EXPECT_GT(bytes.size(), 240);
        // The first 200 characters must come straight from the start of the title.
        EXPECT_TRUE(title.startsWith(name.left(200)));
        EXPECT_TRUE(name.endsWith(QString(url).endsWith("a") ? "x.flv" : "x (2).flv"))
            << name.toStdString();
        EXPECT_EQ(readFile(info->strSaveAsFileName), "video bytes");
    }
}

}  // namespace
