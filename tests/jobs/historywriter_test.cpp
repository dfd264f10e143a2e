// The history file is written on CDown's writer thread: saves asked for during a write fold into
// one more write, the file ends with the newest history, a CDown being destroyed writes what was
// asked for, and a save from inside CDown's own callback (its lock held) neither deadlocks nor
// leaves an older write last.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <QFile>

#include "downfixture.h"
#include "filesizelimit.h"
#include "jobs/historywriter.h"

namespace {

TEST(HistoryWriter, SavesAskedForDuringAWriteFoldIntoOneMore)
{
    std::mutex mutex;
    std::condition_variable changed;
    int takes = 0;
    bool letGo = false;
    HistoryWriter writer([&] {
        std::unique_lock<std::mutex> hold(mutex);
        ++takes;
        changed.notify_all();
        changed.wait(hold, [&] { return letGo; });  // every write is slow until let go
        return HistoryWriter::Snapshot{};
    });
    writer.Request();
    {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return takes == 1; });
    }
    uint64_t last = 0;
    for (int i = 0; i < 20; ++i) last = writer.Request();
    {
        std::lock_guard<std::mutex> hold(mutex);
        letGo = true;
    }
    changed.notify_all();
    EXPECT_TRUE(writer.Wait(last));
    EXPECT_TRUE(writer.WaitAll());
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_EQ(takes, 2);
}

class HistorySaves : public DownFixture {
protected:
    static int savedProgress(const QString& history)
    {
        CXMLHistory saved;
        if (!saved.LoadFromFile(history) || saved.count() != 1) return -1;
        return saved.item(0)->nProgress;
    }
};

TEST_F(HistorySaves, TheFileEndsWithTheNewestHistory)
{
    const QString history = dir.filePath("history.xml");
    make(1, history);
    const QString url = "http://www.youtube.com/watch?v=aaaa";
    down->DoDownVideo(url, dir.path(), nullptr, 1, true);
    const QString key = CDown::GetURLToMD5(url);
    for (int i = 1; i <= 200; ++i) {
        down->setProgress(key, i);  // as the GUI thread changes a record, through CDown
        down->SaveHistorySoon();
    }
    EXPECT_TRUE(down->FlushHistory());
    EXPECT_EQ(savedProgress(history), 200);

    // Asked for just before the end: written before the CDown is gone.
    down->setProgress(key, 9999);
    down->SaveHistorySoon();
    down.reset();
    EXPECT_EQ(savedProgress(history), 9999);
}

TEST_F(HistorySaves, AFailedWriteIsTold)
{
    make(1, dir.filePath("missing/history.xml"));
    down->SaveHistorySoon();
    EXPECT_FALSE(down->FlushHistory());
    EXPECT_FALSE(down->AutoSaveXmlFile());
}

// Saves from the callback the engine makes on the caller's thread when it refuses a start:
// CDown's lock is held there, so the writer thread cannot copy until the start returns.
int saveFromTheCallback(void* owner, const char*, int code, const void*)
{
    CDown* self = *static_cast<CDown**>(owner);
    if (code == DOWNLOAD_STATE_DOWNLOAD_FAIL) {
        self->setProgress(self->getMD5(self->item(0)), 4242);
        EXPECT_TRUE(self->AutoSaveXmlFile());
    }
    return 0;
}

TEST_F(HistorySaves, ASaveFromInsideTheCallbackWritesInPlace)
{
    const QString history = dir.filePath("history.xml");
    CDown* self = nullptr;
    tagDownInfo info;
    info.pfnStateCallback = &saveFromTheCallback;
    info.strHistoryFile = history;
    info.strDataPath = dir.path();
    info.nMaxDownload = 1;
    down = std::make_unique<CDown>(&info, &self);
    self = down.get();
    EXPECT_FALSE(down->DoDownVideo("http://x", dir.path(), nullptr, 1, true));  // refused
    EXPECT_EQ(savedProgress(history), 4242);
    EXPECT_TRUE(down->FlushHistory());
    EXPECT_EQ(savedProgress(history), 4242);
}

TEST_F(HistorySaves, AFullDiskKeepsTheHistoryAndTellsWhy)
{
    const QString history = dir.filePath("history.xml");
    make(1, history);
    std::mutex mutex;
    std::vector<std::pair<bool, QString>> told;
    down->setHistoryTold([&](bool ok, const QString& reason) {
        std::lock_guard<std::mutex> hold(mutex);
        told.emplace_back(ok, reason);
    });
    const QString url = "http://www.youtube.com/watch?v=aaaa";
    down->DoDownVideo(url, dir.path(), nullptr, 1, true);
    const QString key = CDown::GetURLToMD5(url);
    down->setProgress(key, 1);
    ASSERT_TRUE(down->AutoSaveXmlFile());
    {
        FileSizeLimit full(1024);
        down->setProgress(key, 2);
        down->SaveHistorySoon();
        EXPECT_FALSE(down->FlushHistory());
        QString error;
        EXPECT_FALSE(down->SaveToFile(history, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(savedProgress(history), 1);  // the last good file, whole
    down->setHistoryTold(nullptr);
    std::lock_guard<std::mutex> hold(mutex);
    ASSERT_GE(told.size(), 2u);  // saves asked for during a write may fold into one
    EXPECT_TRUE(told.front().first);
    EXPECT_FALSE(told.back().first);
    EXPECT_FALSE(told.back().second.isEmpty());
    EXPECT_NE(told.back().second, "Unknown error");
}

TEST_F(HistorySaves, TitleSizeAndStateSurviveACrash)
{
    const QString history = dir.filePath("history.xml");
    make(1, history);
    const QString url = "http://www.youtube.com/watch?v=aaaa";
    ASSERT_TRUE(down->DoDownVideo(url, dir.path(), nullptr, 1, true));
    const QString k = CDown::GetURLToMD5(url);
    fake::Engine::instance().deliverOnThread(k.toStdString(), DOWNLOAD_STATE_TITLE, 0, "Holiday");
    fake::Engine::instance().deliverOnThread(k.toStdString(), DOWNLOAD_STATE_FILE_SIZE, 123456);
    down->setState(down->getXMLInfo(k), 3);
    // No save is asked for by the test: what the file holds now is what a crash leaves.
    EXPECT_TRUE(down->FlushHistory());
    CXMLHistory saved;
    ASSERT_TRUE(saved.LoadFromFile(history));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.item(0)->strTitle, "Holiday");
    EXPECT_EQ(saved.item(0)->llFileSize, 123456);
    EXPECT_EQ(saved.item(0)->nState, 3);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two records, the first with a raw control byte in its title.
QByteArray damagedHistory()
{
    CXMLHistory h;
    for (const char* key : {"K0", "K1"}) {
        CXMLInfo* record = h.Add(nullptr);
        record->strMD5Code = key;
        record->strTitle = "Holiday";
    }
    return h.toXmlText().toUtf8().replace("Holiday",
                                          "Holi\x01"
                                          "day");
}

TEST_F(HistorySaves, ADamagedHistoryIsKeptAsideBeforeItIsSavedOver)
{
    const QString history = dir.filePath("history.xml");
    const QByteArray damaged = damagedHistory();
    {
        QFile f(history);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    make(1, history);
    CXMLHistory::LoadReport report;
    EXPECT_TRUE(down->LoadFromFile(history, &report));
    EXPECT_EQ(report.outcome, CXMLHistory::LoadReport::Damaged);
    EXPECT_EQ(down->count(), 2);
    ASSERT_FALSE(report.keptAs.isEmpty());
    EXPECT_TRUE(report.keptAs.startsWith(history + ".damaged-"));
    EXPECT_EQ(bytesOf(report.keptAs), damaged);
    EXPECT_TRUE(down->AutoSaveXmlFile());  // the damage is kept: the history may be written
    CXMLHistory saved;
    saved.LoadFromFile(history);
    EXPECT_EQ(saved.count(), 2);
}

TEST_F(HistorySaves, ADamagedHistoryThatCannotBeKeptAsideIsNeverSavedOver)
{
    const QString history = dir.filePath("history.xml");
    const QByteArray damaged = damagedHistory() + QByteArray(4096, ' ');
    {
        QFile f(history);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    make(1, history);
    CXMLHistory::LoadReport report;
    {
        FileSizeLimit full(1024);  // the copy aside fails
        EXPECT_TRUE(down->LoadFromFile(history, &report));
    }
    EXPECT_TRUE(report.keptAs.isEmpty());
    QString error;
    EXPECT_FALSE(down->SaveToFile(history, &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    down->SaveHistorySoon();
    EXPECT_FALSE(down->FlushHistory());
    EXPECT_EQ(bytesOf(history), damaged);
}

}  // namespace
