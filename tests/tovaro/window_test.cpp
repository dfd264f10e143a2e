// The main window over the real task manager and the fake engine: engine events arrive on
// threads of their own, as they do from the engine; commands and enabling run as the user
// drives them.

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

#include "downwidget.h"
#include "fakeengine/fakeengine.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "mainwindow.h"
#include "progressbar.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "splashdlg.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "treewidget.h"
#include "welcomewidget.h"
#include "windowfixture.h"
#include "wtreeitem.h"

namespace {

QString page(int n)
{
    return QString("http://www.youtube.com/watch?v=w%1").arg(n);
}

std::string key(int n)
{
    return CDown::GetURLToMD5(page(n)).toStdString();
}

fake::Engine& engine()
{
    return fake::Engine::instance();
}

// Requests the engine was asked for with this task key.
int requestsFor(const std::string& k)
{
    int n = 0;
    for (int i = 0; i < engine().requestCount(); ++i) n += engine().request(i).taskId == k;
    return n;
}

}  // namespace

class WindowTest : public QObject, protected testsupport::WindowFixture {
    Q_OBJECT

    void add(QList<int> pages, int mode = 1, bool original = true)
    {
        QStringList list;
        for (int n : pages) list << page(n);
        m_win->DownloadVideoFile(list, Profile_Desc(), m_saveDir, "Original format", mode,
                                 original);
    }

    CWTreeItem* row(int n) const { return m_win->getTreeItem(QString::fromStdString(key(n))); }
    CDownWidget* widget(int n) const { return m_win->taskWidget()->rowWidget(row(n)); }
    void deliver(int n, int code, double value = 0, const char* text = nullptr)
    {
        engine().deliverOnThread(key(n), code, value, text);
    }
    // Waits until every event queued so far has reached its slot.
    void drain() { QTest::qWait(0), QCoreApplication::processEvents(); }
    // The maximum of simultaneous downloads, set as the options dialog sets it: it takes
    // effect when the dialog closes.
    void setMaximum(int n)
    {
        g_Config->setUseMaxRun(1);
        g_Config->setMaxRunValue(n);
        testsupport::ModalAnswerer answer;
        answer.answer(0);
        m_win->showSetProxy();
        QCOMPARE(answer.lastClass(), QString("COptionSetting"));
    }

    // A drag that enters the window and is dropped, as the window system delivers it.
    void drop(QMimeData* data)
    {
        const QPoint at(400, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_win.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_win.get(), &move);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_win.get(), &dropped);
    }
    void setState(int n, int state)
    {
        m_win->taskWidget()->setItemState(row(n), static_cast<TStateInfo>(state), false);
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // The engine's proxy record holds 15 characters of password; a longer one turns the proxy
    // off, and the start says so once instead of going on silently without it.
    void proxyPasswordTooLongForTheEngineIsSaidOnceAtStart()
    {
        closeWindow();
        qputenv("http_proxy", "http://alice:0123456789abcdef@127.0.0.1:3128");
        open();
        qunsetenv("http_proxy");
        const auto boxes = [&] { return m_win->findChildren<QMessageBox*>("proxyRefusal"); };
        QTRY_COMPARE(boxes().size(), 1);
        QMessageBox* box = boxes().first();
        QTRY_VERIFY(box->isVisible());
        QVERIFY2(box->text().contains("longer than 15"), qPrintable(box->text()));
        QVERIFY(!box->text().contains("0123456789abcdef"));
        testsupport::Shot(box, "proxy-refused-at-start");
        // Nothing else queued at start says it again.
        QCoreApplication::processEvents();
        QCOMPARE(boxes().size(), 1);
        box->button(QMessageBox::Ok)->click();
        QTRY_COMPARE(boxes().size(), 0);
    }

    void aGoodProxyStartsWithoutAWord()
    {
        closeWindow();
        qputenv("http_proxy", "http://alice:0123456789abcde@127.0.0.1:3128");
        open();
        qunsetenv("http_proxy");
        QCoreApplication::processEvents();
        QCOMPARE(m_win->findChildren<QMessageBox*>("proxyRefusal").size(), 0);
    }

    void startsOnTheWelcomePageWithTheTaskCommandsOff()
    {
        QVERIFY(m_win->welcomeWidget()->isVisible());
        QVERIFY(!m_win->taskWidget()->isVisible());
        QVERIFY(!m_win->startButton()->isEnabled());
        QVERIFY(!m_win->pauseButton()->isEnabled());
        QVERIFY(!m_win->deleteButton()->isEnabled());
        QCOMPARE(m_win->minimumSize(), m_win->maximumSize());
        QStringList menus;
        for (QAction* a : m_win->menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, (QStringList{"Task", "Library", "Help"}));
        QCOMPARE(m_win->action("actQuit")->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(m_win->action("actAddUrl")->shortcut(), QKeySequence("Alt+A"));
        // Escape never closes the window.
        QTest::keyClick(m_win.get(), Qt::Key_Escape);
        QVERIFY(m_win->isVisible());
    }

    void addingPutsRowsOnTopAsQueued()
    {
        add({1, 2, 3});
        QCOMPARE(m_win->taskWidget()->count(), 3);
        QCOMPARE(m_win->taskWidget()->item(0)->getMD5().toStdString(), key(3));
        QCOMPARE(widget(1)->stateText(), QString("Queued"));
        QVERIFY(m_win->taskWidget()->isVisible());
        QVERIFY(!m_win->welcomeWidget()->isVisible());
        QCOMPARE(requestsFor(key(1)), 1);
    }

    void eventTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("progress");
        auto row = [](const char* name, int code, double value, const char* state,
                      const char* speed = "Speed: 2KB/s", const char* size = "0KB",
                      int progress = 1000) {
            QTest::newRow(name) << code << value << QString(state) << QString(speed)
                                << QString(size) << progress;
        };
        // Each row starts downloading at 10 % with a speed shown.
        row("-1 none ends the task", -1, 0, "Failed", "");
        row("0 parse start", 0, 0, "Downloading");
        row("1 parse success", 1, 0, "Downloading");
        row("2 parse fail", 2, 0, "Failed", "");
        row("3 start", 3, 0, "Downloading");
        row("5 progress", 5, 42.57, "Downloading", "Speed: 2KB/s", "0KB", 4257);
        row("6 speed", 6, 5120, "Downloading", "Speed: 5KB/s");
        row("6 speed below one byte", 6, 0.7, "Downloading");
        row("7 download fail", 7, 0, "Failed", "");
        row("10 thumbnail fail of a video task", 10, 0, "Downloading");
        row("11 favicon", 11, 0, "Downloading");
        row("12 favicon fail", 12, 0, "Downloading");
        row("13 size of 3 GiB", 13, 3.0 * 1024 * 1024 * 1024, "Downloading", "Speed: 2KB/s",
            "3.00 GB");
        row("14 retry", 14, 0, "Downloading");
        row("15 resume unsupported", 15, 0, "Failed", "");
        row("16 restart", 16, 0, "Downloading");
        row("17 disk full", 17, 0, "Failed", "");
        row("19 unused", 19, 0, "Failed", "");
        row("42 unknown", 42, 0, "Downloading");
    }
    void eventTable()
    {
        QFETCH(int, code);
        QFETCH(double, value);
        QFETCH(QString, state);
        QFETCH(QString, speed);
        QFETCH(QString, size);
        QFETCH(int, progress);
        add({1});
        deliver(1, 3, 0, "/tmp/none.flv");
        deliver(1, 5, 10.0);
        deliver(1, 6, 2048);
        QTRY_COMPARE(widget(1)->speedText(), QString("Speed: 2KB/s"));
        deliver(1, code, value);
        deliver(1, 11);  // a marker: once it is through, so is the event before it
        drain();
        QTRY_COMPARE(widget(1)->stateText(), state);
        QCOMPARE(widget(1)->speedText(), speed);
        QCOMPARE(widget(1)->sizeText(), size);
        QCOMPARE(m_win->taskWidget()->progressOf(row(1)), progress);
    }

    void titleAndThumbnailReachTheRow()
    {
        add({1});
        deliver(1, 8, 0, "A clip");
        QTRY_COMPARE(widget(1)->titleText(), QString("A clip"));
        QCOMPARE(row(1)->getFileTitle(), QString("A clip"));
        const QString thumb = m_home->path() + "/thumb.png";
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(thumb));
        deliver(1, 9, 0, thumb.toUtf8().constData());
        QTRY_COMPARE(row(1)->getImgPath(), thumb);
    }

    // An information-only task ends at its thumbnail; without one it fails instead of
    // staying queued.
    void informationOnlyTasksEnd()
    {
        add({1, 2, 3}, -1);
        const QString thumb = m_home->path() + "/thumb.png";
        QImage(8, 8, QImage::Format_RGB32).save(thumb);
        deliver(1, 9, 0, thumb.toUtf8().constData());
        deliver(2, 10);
        deliver(3, -1);
        QTRY_COMPARE(widget(1)->stateText(), QString("Sucessful"));
        QCOMPARE(m_win->taskWidget()->progressOf(row(1)), 10000);
        QTRY_COMPARE(widget(2)->stateText(), QString("Failed"));
        QTRY_COMPARE(widget(3)->stateText(), QString("Failed"));
        // Start and Retry leave a finished information-only task alone.
        const int before = requestsFor(key(1));
        m_win->TaskItemStart(row(1));
        m_win->taskWidget()->setCurrentItem(row(1));
        m_win->DownloadItemRetry();
        QCOMPARE(row(1)->getItemState(), TS_FINISHED);
        QCOMPARE(requestsFor(key(1)), before);
    }

    void progressDuringAddingIsDropped()
    {
        add({1});
        g_bAddDownUrl = true;
        deliver(1, 5, 50.0);
        g_bAddDownUrl = false;
        deliver(1, 5, 20.0);
        QTRY_COMPARE(m_win->taskWidget()->progressOf(row(1)), 2000);
    }

    // Late reports of a request being destroyed never bring a paused row back to running.
    void stoppedRowsNeverShowAsRunning()
    {
        add({1, 2});
        deliver(1, 3, 0, "/tmp/a.flv");
        QTRY_COMPARE(widget(1)->stateText(), QString("Downloading"));
        m_win->TaskItemPause(row(1));
        QCOMPARE(widget(1)->stateText(), QString("Paused"));
        deliver(1, 5, 60.0);
        deliver(1, 3, 0, "/tmp/a.flv");
        deliver(1, 6, 4096);
        deliver(1, 7);
        drain();
        QTest::qWait(0);
        QCOMPARE(widget(1)->stateText(), QString("Paused"));
        QCOMPARE(widget(1)->speedText(), QString());

        // Pause all marks downloading and queued rows paused, and Start then restarts them.
        deliver(2, 3, 0, "/tmp/b.flv");
        QTRY_COMPARE(widget(2)->stateText(), QString("Downloading"));
        m_win->DownloadItemPauseAll();
        QCOMPARE(widget(2)->stateText(), QString("Paused"));
        deliver(2, 5, 70.0);
        drain();
        QCOMPARE(widget(2)->stateText(), QString("Paused"));
        const int before = requestsFor(key(2));
        m_win->TaskItemStart(row(2));
        QCOMPARE(widget(2)->stateText(), QString("Queued"));
        // The new request is made once the paused one is destroyed (on the pool).
        QTRY_COMPARE(requestsFor(key(2)), before + 1);
        deliver(2, 3, 0, "/tmp/b.flv");
        QTRY_COMPARE(widget(2)->stateText(), QString("Downloading"));
    }

    void startPauseRetry_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("restartsConversion");
        auto row = [](const char* command, int from, int to, bool restarts, bool conv = false) {
            QTest::addRow("%s from %d", command, from)
                << QString(command) << from << to << restarts << conv;
        };
        for (int s : {2, 3, 4}) row("start", s, 1, true);
        row("start", 1, 1, false);
        row("start", 0, 0, false);
        row("start", 5, 5, false);
        row("start", 9, 9, false);
        // A conversion started again without its downloaded file downloads the task again.
        for (int s : {6, 8, 10}) row("start", s, 1, true, true);
        row("start", 7, 1, true, true);  // no run id: the conversion starts again
        for (int s : {2, 3, 4}) row("retry", s, 1, true);
        row("retry", 0, 1, false);
        row("retry", 1, 1, false);
        row("retry", 5, 5, false);
        row("retry", 9, 9, false);
        row("retry", 8, 1, true, true);
        for (int s : {2, 3, 4}) row("start all", s, 1, true);
        row("start all", 0, 1, false);
        row("start all", 5, 5, false);
        row("start all", 9, 9, false);
        row("start all", 10, 1, true, true);
        row("pause", 0, 2, false);
        row("pause", 1, 2, false);
        row("pause", 5, 7, false);
        row("pause", 6, 7, false);
        for (int s : {2, 3, 4, 8, 9}) row("pause", s, s, false);
        row("pause all", 0, 2, false);
        row("pause all", 1, 2, false);
        row("pause all", 5, 7, false);
        row("pause all", 4, 4, false);
        row("pause all", 9, 9, false);
    }
    void startPauseRetry()
    {
        QFETCH(QString, command);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, restarts);
        QFETCH(bool, restartsConversion);
        add({1});
        if (from != 0 && from != 1) m_win->down()->Stop(QString::fromStdString(key(1)), false);
        setState(1, from);
        const int before = requestsFor(key(1));
        QSignalSpy conversions(m_win.get(), &COlvexYoutubeConverter::sglReStartConverter);
        m_win->taskWidget()->setCurrentItem(row(1));
        if (command == "start") m_win->TaskItemStart(row(1));
        if (command == "retry") m_win->DownloadItemRetry();
        if (command == "start all") m_win->DownloadItemStartAll();
        if (command == "pause") m_win->TaskItemPause(row(1));
        if (command == "pause all") m_win->DownloadItemPauseAll();
        QCOMPARE(int(row(1)->getItemState()), to);
        QTRY_COMPARE(requestsFor(key(1)), before + (restarts ? 1 : 0));
        QCOMPARE(conversions.size(), restartsConversion ? 1 : 0);
        if (command.startsWith("start") || command == "retry") {
            QVERIFY(!m_win->startButton()->isEnabled());
            QVERIFY(m_win->pauseButton()->isEnabled());
        } else {
            QVERIFY(m_win->startButton()->isEnabled());
            QVERIFY(!m_win->pauseButton()->isEnabled());
        }
    }

    // The row rule: buttons (start, pause, delete) and the actions for the clicked row.
    void enablingByRowState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");  // Start,Pause,Delete buttons; actions
        // Letters: buttons S P D, actions start pause retry queue (1 on, 0 off).
        QTest::newRow("-1") << -1 << "101 1000";
        QTest::newRow("0") << 0 << "011 0101";
        QTest::newRow("1") << 1 << "011 0100";
        QTest::newRow("2") << 2 << "101 1000";
        QTest::newRow("3") << 3 << "101 1000";
        QTest::newRow("4") << 4 << "101 0010";
        QTest::newRow("5") << 5 << "011 0100";
        QTest::newRow("6") << 6 << "011 0100";
        QTest::newRow("7") << 7 << "101 1000";
        QTest::newRow("8") << 8 << "101 0010";
        QTest::newRow("9") << 9 << "101 1000";
        QTest::newRow("10") << 10 << "101 1000";
    }
    void enablingByRowState()
    {
        QFETCH(int, state);
        QFETCH(QString, expected);
        add({1, 2});
        setState(1, state);
        QPoint at = m_win->taskWidget()->tree()->visualItemRect(row(1)).center();
        m_win->TaskItemClick(false, at);
        QCOMPARE(m_win->taskWidget()->currentItem(), row(1));
        auto bit = [](bool b) { return b ? '1' : '0'; };
        QString got;
        got += bit(m_win->startButton()->isEnabled());
        got += bit(m_win->pauseButton()->isEnabled());
        got += bit(m_win->deleteButton()->isEnabled());
        got += ' ';
        for (const char* a : {"actStart", "actPause", "actRetry", "actQueue"})
            got += bit(m_win->action(a)->isEnabled());
        QCOMPARE(got, expected);
        QVERIFY(m_win->action("actDelete")->isEnabled());
        QVERIFY(m_win->action("actOpenUrl")->isEnabled());
        // Row 1 is the lower of two rows: it can move up, not down.
        QVERIFY(m_win->action("actMoveUp")->isEnabled());
        QVERIFY(!m_win->action("actMoveDown")->isEnabled());
    }

    void selectionOfSeveralRows()
    {
        add({1, 2, 3});
        setState(1, 4);
        setState(2, 9);
        setState(3, 9);
        for (int n : {1, 2, 3}) row(n)->setSelected(true);
        m_win->SelectMore();
        QVERIFY(m_win->startButton()->isEnabled());
        QVERIFY(!m_win->pauseButton()->isEnabled());
        QVERIFY(m_win->deleteButton()->isEnabled());
        m_win->setButtonState(false);
        QVERIFY(!m_win->deleteButton()->isEnabled());
        QVERIFY(!m_win->action("actStart")->isEnabled());
    }

    void moveUpAndDown()
    {
        add({1, 2, 3});  // order from the top: 3, 2, 1
        widget(1)->setSpeedValue(1024);
        m_win->taskWidget()->setProgress(row(1), 3300, true);
        deliver(1, 8, 0, "Bottom clip");
        QTRY_COMPARE(row(1)->getFileTitle(), QString("Bottom clip"));
        m_win->taskWidget()->setCurrentItem(row(1));
        m_win->downloadItemMoveUp();
        QCOMPARE(m_win->taskWidget()->indexOf(row(1)), 1);
        QCOMPARE(m_win->taskWidget()->currentItem(), row(1));
        QCOMPARE(widget(1)->titleText(), QString("Bottom clip"));
        QCOMPARE(m_win->taskWidget()->progressOf(row(1)), 3300);
        QCOMPARE(row(1)->getItemState(), TS_QUEUED);
        m_win->downloadItemMoveUp();
        m_win->downloadItemMoveUp();  // already first: only reselected
        QCOMPARE(m_win->taskWidget()->indexOf(row(1)), 0);
        QCOMPARE(m_win->taskWidget()->currentItem(), row(1));
        m_win->taskWidget()->setCurrentItem(row(2));
        m_win->downloadItemMoveDown();
        m_win->downloadItemMoveDown();
        QCOMPARE(m_win->taskWidget()->indexOf(row(2)), 2);
        // Events still reach moved rows.
        deliver(1, 5, 50.0);
        QTRY_COMPARE(m_win->taskWidget()->progressOf(row(1)), 5000);
    }

    // Move up and Move down move the row whole: a failed row keeps its failure reason (the
    // state's tool tip) along with everything else it shows.
    void moveUpKeepsTheFailureReason()
    {
        add({1, 2, 3});  // order from the top: 3, 2, 1
        deliver(1, 8, 0, "Failing clip");
        deliver(1, 13, 3 * 1024 * 1024);
        deliver(1, 7, 0, "HTTP 403 Forbidden");
        QTRY_COMPARE(row(1)->getItemState(), TS_FAILED);
        QCOMPARE(widget(1)->stateReason(), QString("HTTP 403 Forbidden"));
        QTest::mouseClick(widget(1), Qt::LeftButton, {}, QPoint(200, 30));
        QCOMPARE(m_win->taskWidget()->currentItem(), row(1));
        QVERIFY(m_win->action("actMoveUp")->isEnabled());
        m_win->action("actMoveUp")->trigger();
        QCOMPARE(m_win->taskWidget()->indexOf(row(1)), 1);
        m_win->action("actMoveUp")->trigger();
        QCOMPARE(m_win->taskWidget()->indexOf(row(1)), 0);
        QCOMPARE(m_win->taskWidget()->currentItem(), row(1));
        QCOMPARE(widget(1)->stateText(), QString("Failed"));
        QCOMPARE(widget(1)->stateReason(), QString("HTTP 403 Forbidden"));
        QCOMPARE(widget(1)->titleText(), QString("Failing clip"));
        QCOMPARE(widget(1)->sizeText(), QString("3.00 MB"));
        m_win->action("actMoveDown")->trigger();
        QCOMPARE(m_win->taskWidget()->indexOf(row(1)), 1);
        QCOMPARE(widget(1)->stateReason(), QString("HTTP 403 Forbidden"));
        // Retry stays the command of the failed row after the moves.
        QVERIFY(m_win->action("actRetry")->isEnabled());
    }

    // The delete question runs an event loop; a task finishing meanwhile leaves the task list
    // for the library. "Yes" then finds no row and deletes nothing (it used the freed row).
    void rowFinishingWhileTheDeleteQuestionIsOpenIsNotUsedAfterward()
    {
        add({1, 2});
        const QString work = g_Config->GetSourceFile();
        const QString file1 = work + "/" + QString::fromStdString(key(1)) + ".flv";
        QFile f(file1);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'v'));
        f.close();
        deliver(1, 8, 0, "Finishing clip");
        deliver(1, 3, 0, file1.toUtf8().constData());
        QTRY_COMPARE(row(1)->getItemState(), TS_DOWNLOADING);
        auto finishWhileAsked = [&](QWidget*) {
            deliver(1, 4, 0, file1.toUtf8().constData());
            QVERIFY(QTest::qWaitFor([&] { return row(1) == nullptr; }, 5000));
        };
        const QString k1 = QString::fromStdString(key(1));

        // The row's own delete button.
        g_Config->setCheckShow(1);
        testsupport::ModalAnswerer answer;
        answer.answer(CMessageBox::IDYES, finishWhileAsked);
        auto* button = widget(1)->findChild<CButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);
        QVERIFY(!row(1));
        QVERIFY(row(2));
        // The finished task is in the library, with its record and its file.
        QVERIFY(m_win->libraryWidget()->hasKey(k1));
        QVERIFY(m_win->down()->getXMLInfo(k1));
        QVERIFY(QFile::exists(m_saveDir + "/Finishing clip.flv"));
    }

    void rowsFinishingWhileTheToolbarDeleteQuestionIsOpenAreNotUsedAfterward()
    {
        add({1, 2});
        const QString work = g_Config->GetSourceFile();
        const QString file1 = work + "/" + QString::fromStdString(key(1)) + ".flv";
        QFile f(file1);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'v'));
        f.close();
        deliver(1, 8, 0, "Finishing clip");
        deliver(1, 3, 0, file1.toUtf8().constData());
        QTRY_COMPARE(row(1)->getItemState(), TS_DOWNLOADING);
        for (int n : {1, 2}) row(n)->setSelected(true);
        m_win->SelectMore();
        QVERIFY(m_win->deleteButton()->isEnabled());
        testsupport::ModalAnswerer answer;
        answer.answer(CMessageBox::IDYES, [&](QWidget*) {
            deliver(1, 4, 0, file1.toUtf8().constData());
            QVERIFY(QTest::qWaitFor([&] { return row(1) == nullptr; }, 5000));
        });
        QTest::mouseClick(m_win->deleteButton(), Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);
        // The row still there went; the finished one is in the library.
        QVERIFY(!row(2));
        QVERIFY(!m_win->down()->getXMLInfo(QString::fromStdString(key(2))));
        QVERIFY(m_win->libraryWidget()->hasKey(QString::fromStdString(key(1))));
        QVERIFY(QFile::exists(m_saveDir + "/Finishing clip.flv"));
    }

    // Ctrl+click adds a row to the selection (or takes it out) once, and the toolbar follows
    // the selection it acts on.
    void ctrlClickTogglesTheRowOnce()
    {
        add({1, 2, 3});  // order from the top: 3, 2, 1
        setState(3, TS_PAUSED);
        setState(2, TS_PAUSED);
        setState(1, TS_FAILED);
        CTaskWidget* tasks = m_win->taskWidget();
        const QPoint inRow(200, 30);
        QTest::mouseClick(widget(3), Qt::LeftButton, {}, inRow);
        QCOMPARE(tasks->selectedItems(), QList<CWTreeItem*>{row(3)});
        QTest::mouseClick(widget(1), Qt::LeftButton, Qt::ControlModifier, inRow);
        QCOMPARE(tasks->selectedItems(), (QList<CWTreeItem*>{row(3), row(1)}));
        QVERIFY(m_win->startButton()->isEnabled());
        QVERIFY(!m_win->pauseButton()->isEnabled());
        // Start acts on the rows selected: both, and not the one left out.
        QTest::mouseClick(m_win->startButton(), Qt::LeftButton);
        QCOMPARE(row(3)->getItemState(), TS_QUEUED);
        QCOMPARE(row(1)->getItemState(), TS_QUEUED);
        QCOMPARE(row(2)->getItemState(), TS_PAUSED);

        // A second Ctrl+click takes the row out again.
        QTest::mouseClick(widget(1), Qt::LeftButton, Qt::ControlModifier, inRow);
        QCOMPARE(tasks->selectedItems(), QList<CWTreeItem*>{row(3)});
        // A plain click selects that row only.
        QTest::mouseClick(widget(2), Qt::LeftButton, {}, inRow);
        QCOMPARE(tasks->selectedItems(), QList<CWTreeItem*>{row(2)});
        QCOMPARE(tasks->currentItem(), row(2));
        QVERIFY(m_win->startButton()->isEnabled());
    }

    // A row out of view has no widget; engine events and commands reach it all the same, and
    // the widget made when it comes into view shows what the row is now.
    void rowsOutOfViewTakeEventsAndCommands()
    {
        add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // row 1 is last, out of view
        CTaskWidget* tasks = m_win->taskWidget();
        QTRY_VERIFY(tasks->hasRowWidget(row(12)));
        QVERIFY(!tasks->hasRowWidget(row(1)));
        deliver(1, 8, 0, "Far clip");
        deliver(1, 3, 0, "/tmp/far.flv");
        deliver(1, 13, 5 * 1024 * 1024);
        deliver(1, 5, 42.5);
        deliver(1, 6, 812345);
        QTRY_COMPARE(tasks->progressOf(row(1)), 4250);
        QTRY_COMPARE(row(1)->getFileTitle(), QString("Far clip"));
        QCOMPARE(row(1)->getItemState(), TS_DOWNLOADING);

        // Selected and paused through the commands while it has no widget.
        QVERIFY(!tasks->hasRowWidget(row(1)));
        tasks->setCurrentItem(row(1));
        QCOMPARE(tasks->selectedItems(), QList<CWTreeItem*>{row(1)});
        m_win->btnTaskPause();
        QCOMPARE(row(1)->getItemState(), TS_PAUSED);
        QTRY_VERIFY(!m_win->down()->runningKeys().contains(QString::fromStdString(key(1))));
        deliver(1, 5, 60.0);  // late progress of the stopped request
        drain();
        QCOMPARE(tasks->progressOf(row(1)), 4250);

        tasks->tree()->scrollToItem(row(1));
        QVERIFY(tasks->hasRowWidget(row(1)));
        QVERIFY(!tasks->hasRowWidget(row(12)));
        QCOMPARE(widget(1)->stateText(), QString("Paused"));
        QCOMPARE(widget(1)->speedText(), QString());
        QCOMPARE(widget(1)->titleText(), QString("Far clip"));
        QCOMPARE(widget(1)->sizeText(), QString("5.00 MB"));
        QCOMPARE(widget(1)->progressBar()->getProgressValue(), 4250);

        // A row now out of view at the top is deleted as a row in view is.
        QVERIFY(!tasks->hasRowWidget(row(12)));
        g_Config->setCheckShow(0);
        m_win->DownloadItemDelete(row(12));
        QVERIFY(!row(12));
        QCOMPARE(tasks->count(), 11);
        QVERIFY(!m_win->down()->getXMLInfo(QString::fromStdString(key(12))));
    }

    void doubleClickStartsOrPauses()
    {
        add({1});
        setState(1, 4);
        m_win->taskWidget()->setCurrentItem(row(1));
        m_win->TaskItemDoubleClick(QPoint());
        QCOMPARE(row(1)->getItemState(), TS_QUEUED);
        m_win->TaskItemDoubleClick(QPoint());
        QCOMPARE(row(1)->getItemState(), TS_PAUSED);
    }

    void queueSendsTheTaskToTheBackOfTheQueue()
    {
        setMaximum(1);
        add({1, 2});
        QCOMPARE(m_win->down()->runningKeys(), QStringList{QString::fromStdString(key(1))});
        deliver(1, 3, 0, "/tmp/a.flv");
        QTRY_COMPARE(widget(1)->stateText(), QString("Downloading"));
        m_win->taskWidget()->setCurrentItem(row(1));
        m_win->downloadItemQueue();
        QCOMPARE(widget(1)->stateText(), QString("Queued"));
        QCOMPARE(m_win->down()->runningKeys(), QStringList{QString::fromStdString(key(2))});
        QCOMPARE(m_win->down()->waitingKeys(), QStringList{QString::fromStdString(key(1))});
        QVERIFY(!m_win->action("actQueue")->isEnabled());
    }

    // Whatever deletes a task leaves no request, waiting entry or record behind.
    void deletingLeavesNothingBehind()
    {
        setMaximum(1);
        add({1, 2, 3, 4});
        QCOMPARE(m_win->down()->waitingKeys().size(), 3);
        g_Config->setCheckShow(1);
        testsupport::ModalAnswerer answer;
        answer.answer(3);
        m_win->DownloadItemDelete(row(2));  // a waiting task
        QCOMPARE(answer.answered(), 1);
        QVERIFY(!m_win->down()->waitingKeys().contains(QString::fromStdString(key(2))));
        QVERIFY(!m_win->down()->getXMLInfo(QString::fromStdString(key(2))));

        // The duplicate question's "Yes" replaces the task: it is queued once.
        answer.answer(3);
        add({3});
        QCOMPARE(answer.lastTitle(), QString("Duplicated task detected"));
        QCOMPARE(m_win->down()->waitingKeys().count(QString::fromStdString(key(3))), 1);
        QCOMPARE(m_win->taskWidget()->count(), 3);

        answer.answer(3);
        m_win->downloadItemDeleteAll();
        QCOMPARE(m_win->taskWidget()->count(), 0);
        QVERIFY(m_win->down()->waitingKeys().isEmpty());
        QVERIFY(m_win->down()->runningKeys().isEmpty());
        QVERIFY(!m_win->down()->HaveDownloadingTask());
        QCOMPARE(m_win->down()->count(), 0);
        QVERIFY(m_win->welcomeWidget()->isVisible());
        QVERIFY(!m_win->action("actDeleteAll")->isEnabled());
    }

    void duplicateAnsweredNoIsSkipped()
    {
        add({2});
        testsupport::ModalAnswerer answer;
        answer.answer(4);
        add({1, 2, 3});
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(m_win->taskWidget()->count(), 3);
        QCOMPARE(m_win->taskWidget()->item(0)->getMD5().toStdString(), key(3));
        QCOMPARE(requestsFor(key(2)), 1);
    }

    void deletingRowsSwitchesListStyleAndWelcome()
    {
        g_Config->setCheckShow(0);
        add({1, 2, 3, 4, 5, 6, 7, 8});
        m_win->DownloadItemDelete(row(8));
        QCOMPARE(m_win->taskWidget()->tree()->styleSheet(),
                 QString("QTreeView {margin: 0 1 0 0;}"));
        m_win->DownloadItemDelete(row(7));
        QCOMPARE(m_win->taskWidget()->tree()->styleSheet(),
                 QString("QTreeView {margin: 0 8 0 8;}"));
        for (int n = 1; n <= 6; ++n) m_win->DownloadItemDelete(row(n));
        QVERIFY(m_win->welcomeWidget()->isVisible());
    }

    void emptyOutputFolderIsRefused()
    {
        testsupport::ModalAnswerer answer;
        answer.answer(1);
        m_win->DownloadVideoFile({page(1)}, Profile_Desc(), "/", "Original format", 1, true);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(m_win->taskWidget()->count(), 0);
        QCOMPARE(engine().requestCount(), 0);
    }

    // The original-format copy is the product: a missing copy is a failure with its reason;
    // a made one finishes the row. The hand-over runs on the GUI thread (it asserts so).
    void finishedDownloadIsHandedOver()
    {
        add({1, 2});
        const QString work = g_Config->GetSourceFile();
        const QString file1 = work + "/" + QString::fromStdString(key(1)) + ".flv";
        QFile f(file1);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'v'));
        f.close();
        deliver(1, 8, 0, "Good clip");
        deliver(1, 3, 0, file1.toUtf8().constData());
        deliver(1, 4, 0, file1.toUtf8().constData());
        // Finished, the task leaves the task list for the library.
        QTRY_VERIFY(!row(1));
        QCOMPARE(m_win->down()->getState(m_win->down()->getXMLInfo(QString::fromStdString(key(1)))),
                 int(TS_FINISHED));
        QVERIFY(QFile::exists(m_saveDir + "/Good clip.flv"));

        const QString missing = work + "/gone.flv";
        deliver(2, 3, 0, missing.toUtf8().constData());
        deliver(2, 4, 0, missing.toUtf8().constData());
        QTRY_COMPARE(widget(2)->stateText(), QString("Failed"));
        QVERIFY(!widget(2)->stateReason().isEmpty());
    }

    void durationIsProbedFromHalfAMebibyteOnce()
    {
        add({1, 2});
        auto write = [&](int n, qint64 size) {
            const QString path = m_home->path() + QString("/f%1.flv").arg(n);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.resize(size);
            return path;
        };
        const QString small = write(1, 524287);
        const QString big = write(2, 524288);
        deliver(1, 3, 0, small.toUtf8().constData());
        deliver(2, 3, 0, big.toUtf8().constData());
        deliver(1, 5, 1.0);
        deliver(2, 5, 1.0);
        QTRY_COMPARE(m_win->taskWidget()->progressOf(row(2)), 100);
        QTRY_COMPARE(m_win->taskWidget()->progressOf(row(1)), 100);
        QVERIFY(!row(1)->getVideoTime());
        QVERIFY(row(2)->getVideoTime());  // tried once for this run, not at every event
        // A new run probes again.
        deliver(2, 16);
        QTRY_VERIFY(!row(2)->getVideoTime());
    }

    void checkSourcePageOpensOnlyWebPages()
    {
        testsupport::UrlSink sink;
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        const QStringList addresses{"file:///etc/passwd", "javascript:alert(1)",
                                    "ftp://example.com/x", page(1)};
        m_win->DownloadVideoFile(addresses, Profile_Desc(), m_saveDir, "", 1, true);
        for (const QString& a : addresses) {
            m_win->taskWidget()->setCurrentItem(m_win->getTreeItem(CDown::GetURLToMD5(a)));
            m_win->downloadItemOpenUrl();
        }
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(page(1))});
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void droppedAddressesOpenTheDialogOnceWithTheLast()
    {
        testsupport::ModalAnswerer answer;
        answer.answer(0);
        QMimeData data;
        data.setText("http://a.example/1 \n http://b.example/2\thttp://c.example/3 ");
        drop(&data);
        QTRY_COMPARE(m_win->addUrlShownCount(), 1);
        QCOMPARE(m_win->lastAddUrlText(), QString("http://c.example/3"));
        QTRY_COMPARE(answer.answered(), 1);
        QVERIFY(m_win->acceptDrops());

        QMimeData noText;
        noText.setData("application/octet-stream", "x");
        drop(&noText);
        answer.answer(0);
        m_win->showAddUrlUi();  // opens with nothing pending
        QCOMPARE(m_win->lastAddUrlText(), QString());
        QCOMPARE(m_win->addUrlShownCount(), 2);
    }

    // Closing writes each row's state; the next start rebuilds the rows from the history.
    void restartRestoresRowsAndStates()
    {
        add({1, 2, 3, 4});
        add({5}, -1);
        deliver(1, 3, 0, "/tmp/a.flv");
        deliver(1, 5, 25.0);
        deliver(2, 7);
        const QString thumb = m_home->path() + "/t.png";
        QImage(8, 8, QImage::Format_RGB32).save(thumb);
        deliver(5, 8, 0, "Info only");
        deliver(5, 9, 0, thumb.toUtf8().constData());
        QTRY_COMPARE(widget(5)->stateText(), QString("Sucessful"));
        QTRY_COMPARE(widget(2)->stateText(), QString("Failed"));
        QTRY_COMPARE(m_win->taskWidget()->progressOf(row(1)), 2500);
        setState(3, 5);  // a conversion running at close
        setState(4, 6);  // a conversion waiting at close
        closeWindow();

        open();
        QCOMPARE(m_win->taskWidget()->count(), 5);
        QCOMPARE(widget(1)->stateText(), QString("Paused"));
        QCOMPARE(row(1)->getItemState(), TS_PAUSED);
        QCOMPARE(m_win->taskWidget()->progressOf(row(1)), 2500);
        QCOMPARE(row(2)->getItemState(), TS_FAILED);
        QCOMPARE(row(3)->getItemState(), TS_CONVERT_INTERRUPTED);
        QCOMPARE(row(4)->getItemState(), TS_CONVERT_INTERRUPTED);
        QCOMPARE(widget(5)->stateText(), QString("Sucessful"));
        QCOMPARE(widget(5)->titleText(), QString("Info only"));
        QVERIFY(m_win->taskWidget()->isVisible());
        // Nothing runs after a start until the user says so.
        QVERIFY(!m_win->down()->HaveDownloadingTask());
        m_win->TaskItemStart(row(1));
        QCOMPARE(row(1)->getItemState(), TS_QUEUED);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("checkShow");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::newRow("asked, cancel") << 1 << 2 << true << false;
        QTest::newRow("asked, quit") << 1 << 1 << true << true;
        QTest::newRow("not asked") << 0 << 2 << false << true;
    }
    void closeQuestion()
    {
        QFETCH(int, checkShow);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        add({1});
        deliver(1, 3, 0, "/tmp/a.flv");
        QTRY_COMPARE(widget(1)->stateText(), QString("Downloading"));
        g_Config->setCheckShow(checkShow);
        testsupport::ModalAnswerer answerer;
        if (asked) answerer.answer(answer);
        m_win->action("actQuit")->trigger();  // Quit takes the close path
        QCOMPARE(answerer.answered(), asked ? 1 : 0);
        QCOMPARE(m_win->isVisible(), !closes);
        if (!closes) {
            QCOMPARE(widget(1)->stateText(), QString("Downloading"));
            QVERIFY(m_win->down()->HaveDownloadingTask());
            QCOMPARE(engine().request(0).destroyCount, 0);
            return;
        }
        // Every download was paused before the history was written.
        QVERIFY(!m_win->down()->HaveDownloadingTask());
        QCOMPARE(engine().request(0).destroyCount, 1);
        QFile history(g_Config->GetXMLFile());
        QVERIFY(history.open(QIODevice::ReadOnly));
        QVERIFY(history.readAll().contains("<State>2</State>"));
    }

    // A history that cannot be written (here a folder holds its place) is told once, not at
    // every save; the close path asks, and Cancel keeps the window and its tasks.
    void aFailedHistorySaveIsToldOnceAndTheCloseAsks()
    {
        add({1});
        const QString history = g_Config->GetXMLFile();
        QVERIFY(m_win->down()->FlushHistory());
        QFile::remove(history);
        QVERIFY(QDir().mkpath(history));
        const QString prefix = "the task list could not be saved: ";
        QString text;
        testsupport::ModalAnswerer first;
        first.answer(CMessageBox::IDOK, [&text](QWidget* box) {
            text = static_cast<CMessageBox*>(box)->textLabel()->text();
            testsupport::Shot(box, "history-save-failed");
        });
        m_win->down()->SaveHistorySoon();
        QTRY_COMPARE(first.answered(), 1);
        QVERIFY2(text.startsWith(prefix) && text.size() > prefix.size(), qPrintable(text));

        {
            testsupport::ModalAnswerer again;
            again.answer(CMessageBox::IDOK);
            for (int i = 0; i < 3; ++i) {
                m_win->down()->SaveHistorySoon();
                QVERIFY(!m_win->down()->FlushHistory());
            }
            QTest::qWait(100);
            QCOMPARE(again.answered(), 0);
        }

        g_Config->setCheckShow(0);
        testsupport::ModalAnswerer atClose;
        text.clear();
        atClose.answer(CMessageBox::IDCANCEL, [&text](QWidget* box) {
            text = static_cast<CMessageBox*>(box)->textLabel()->text();
        });
        m_win->close();
        QCOMPARE(atClose.answered(), 1);
        QVERIFY(text.startsWith(prefix));
        QVERIFY(m_win->isVisible());
        QVERIFY(row(1));

        // Room again: the close saves and the window goes.
        QVERIFY(QDir().rmdir(history));
        m_win->close();
        QVERIFY(!m_win->isVisible());
        m_win.reset();
        QVERIFY(testsupport::ReadAll(history).contains(QByteArray::fromStdString(key(1))));
    }

    // A raw control byte in one title: every task still comes back, the damaged file is kept
    // aside and the user is told where, once.
    void aDamagedHistoryLosesNoTaskAndIsKeptAside()
    {
        add({1, 2});
        deliver(1, 8, 0, "Holiday");
        QTRY_COMPARE(widget(1)->titleText(), QString("Holiday"));
        const QString history = g_Config->GetXMLFile();
        closeWindow();
        QByteArray bytes = testsupport::ReadAll(history);
        QVERIFY(bytes.contains("<Title>Holiday</Title>"));
        bytes.replace("<Title>Holiday</Title>",
                      "<Title>Holi\x01"
                      "day</Title>");
        {
            QFile f(history);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QString text;
        testsupport::ModalAnswerer told;
        told.answer(CMessageBox::IDOK, [&text](QWidget* box) {
            text = static_cast<CMessageBox*>(box)->textLabel()->text();
            testsupport::Shot(box, "history-damaged");
        });
        open();
        QTRY_COMPARE(told.answered(), 1);
        QVERIFY(row(1) && row(2));
        QCOMPARE(widget(1)->titleText(), QString("Holiday"));
        const QStringList aside =
            QDir(QFileInfo(history).absolutePath())
                .entryList({QFileInfo(history).fileName() + ".damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(text.contains(aside.first()), qPrintable(text));
        QCOMPARE(testsupport::ReadAll(QFileInfo(history).absolutePath() + "/" + aside.first()),
                 bytes);
    }

    // The updater gets exactly these arguments, never a credential.
    void updaterArguments()
    {
        const QString program = QCoreApplication::applicationDirPath() + "/update";
        const QString record = m_home->path() + "/args.txt";
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        closeWindow();

        qputenv("http_proxy", "http://alice:s3cret@proxy.example:3128");
        open();
        qunsetenv("http_proxy");
        m_win->showUpdate(true);
        QVERIFY(m_win->updaterProcess()->waitForFinished(10000));
        QFile out(record);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(out.readAll()).split('\n');
        QCOMPARE(args, (QStringList{"",
                                    "-setProxy",
                                    "proxy.example",
                                    "3128",
                                    "",
                                    "",
                                    "",
                                    "-url",
                                    TOVARO_UPDATE_URL,
                                    "-product",
                                    "Olvex Tovaro Mac",
                                    "-ver",
                                    g_strVersion,
                                    "-showerr",
                                    "1",
                                    "-language",
                                    "eng",
                                    "-lskin",
                                    "en",
                                    ""}));
        QFile::remove(program);
    }

    // "Check for updates" while the updater's window is open leaves that updater running:
    // replacing its process object would kill it.
    void secondUpdateCheckKeepsTheOpenUpdater()
    {
        const QString program = QCoreApplication::applicationDirPath() + "/update";
        const QString record = m_home->path() + "/starts.txt";
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QString("#!/bin/sh\necho started >> '%1'\nexec sleep 30\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_win->action("actUpdate")->trigger();
        QProcess* first = m_win->updaterProcess();
        QVERIFY(first);
        QVERIFY(first->waitForStarted(5000));
        QTRY_COMPARE(testsupport::ReadAll(record), QByteArray("started\n"));
        m_win->action("actUpdate")->trigger();
        QCOMPARE(m_win->updaterProcess(), first);
        QCOMPARE(first->state(), QProcess::Running);
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        // With the first one gone, the next check starts a new updater.
        m_win->action("actUpdate")->trigger();
        QVERIFY(m_win->updaterProcess()->waitForStarted(5000));
        QTRY_COMPARE(testsupport::ReadAll(record), QByteArray("started\nstarted\n"));
        m_win->updaterProcess()->kill();
        m_win->updaterProcess()->waitForFinished(5000);
        QFile::remove(program);
    }

    void automaticUpdateCheck_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("runs");
        QTest::newRow("monthly, 29 days") << 4 << 29 << false;
        QTest::newRow("monthly, 30 days") << 4 << 30 << true;
        QTest::newRow("daily, same day") << 2 << 0 << false;
        QTest::newRow("daily, next day") << 2 << 1 << true;
        QTest::newRow("weekly, 6 days") << 3 << 6 << false;
        QTest::newRow("clock set back a year") << 2 << -366 << true;
    }
    void automaticUpdateCheck()
    {
        QFETCH(int, mode);
        QFETCH(int, daysAgo);
        QFETCH(bool, runs);
        g_Config->SetAutoUpdate(mode);
        g_Config->SetDate(QDate::currentDate().addDays(-daysAgo));
        m_win->AutoUpdate();
        QCOMPARE(m_win->updaterProcess() != nullptr, runs);
        QCOMPARE(g_Config->GetDate() == QDate::currentDate(), runs || daysAgo == 0);
        if (m_win->updaterProcess()) m_win->updaterProcess()->waitForFinished(5000);
    }

    void pictures()
    {
        testsupport::Shot(m_win.get(), "main-welcome");
        add({1, 2, 3, 4, 5, 6});
        const char* titles[] = {"",
                                "Mountain bike trail in the rain",
                                "Cooking pasta: the whole recipe from start to finish, step by "
                                "step and without shortcuts",
                                "Night train",
                                "Lecture 4: sorting",
                                "Garden birds",
                                "Piano"};
        for (int n = 1; n <= 6; ++n) deliver(n, 8, 0, titles[n]);
        deliver(1, 3, 0, "/tmp/x.flv");
        deliver(1, 13, 734003200);
        deliver(1, 5, 42.5);
        deliver(1, 6, 812345);
        deliver(2, 7);
        deliver(4, 13, 3.2 * 1024 * 1024 * 1024);
        QTRY_COMPARE(widget(2)->stateText(), QString("Failed"));
        QTRY_COMPARE(widget(1)->speedText(), QString("Speed: 793.3KB/s"));
        setState(3, 2);
        setState(5, 5);
        setState(6, 9);
        m_win->taskWidget()->setProgress(row(5), 6000, false);
        m_win->taskWidget()->setProgress(row(6), 10000, true);
        // Progress reaches a row's widget with the next repaint tick, or when it is asked for.
        QCOMPARE(widget(6)->progressBar()->getProgressValue(), 10000);
        m_win->ShowTask2();
        testsupport::Shot(m_win.get(), "main-tasks");
        QMenu* task = m_win->menuBar()->actions().at(0)->menu();
        task->popup(m_win->mapToGlobal(QPoint(0, 24)));
        QVERIFY(QTest::qWaitForWindowExposed(task));
        testsupport::Shot(task, "menu-task");
        task->hide();
        QMenu* help = m_win->menuBar()->actions().at(2)->menu();
        help->popup(m_win->mapToGlobal(QPoint(100, 24)));
        QVERIFY(QTest::qWaitForWindowExposed(help));
        testsupport::Shot(help, "menu-help");
        help->hide();
        testsupport::ModalAnswerer answer;
        answer.answer(0, [](QWidget* about) { testsupport::Shot(about, "about"); });
        m_win->showAbout();
        QCOMPARE(answer.lastClass(), QString("CAboutDlg"));
        QSplashDlg splash;
        testsupport::Shot(&splash, "splash");
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
