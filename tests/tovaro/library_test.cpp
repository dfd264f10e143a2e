// The library page: its table (size sorted by bytes, a fixed filter), and the main window's
// library commands over the real task manager, with items restored from a history file.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

#include "coverflow/picview.h"
#include "editsearch.h"
#include "fakeengine/fakeengine.h"
#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "librarywidget.h"
#include "libraysortproxymodel.h"
#include "mainwindow.h"
#include "media/mediaclips.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "preview/playwidget.h"
#include "skin/messagebox.h"
#include "testsupport.h"
#include "treeview.h"

namespace {

// Every item's address differs only in n, so each n gives its own page and, through keyOf, its own
// key.
QString page(int n)
{
    return QString("http://www.youtube.com/watch?v=lib%1").arg(n);
}

// The key the task manager files an item under comes from its page address, so the work file, the
// thumbnail and the row lookups all follow from n alone.
QString keyOf(int n)
{
    return CDown::GetURLToMD5(page(n));
}

// One finished task of the history.
struct Item {
    // n picks the page, key, work copy and thumbnail; title is also the base name of the user's
    // output file; ext is only that output file's extension, since the work copy is always written
    // as .flv.
    int n;
    QString title;
    QString ext = "flv";
    qint64 size = 1000;
};

// QVERIFY returns from this helper only, so a file that cannot be opened fails the test but lets
// the caller carry on; the file is closed when f leaves scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Every test gets a fresh private home, a reset fake engine and a new window from init; cleanup
// closes any window before the home is dropped.
class LibraryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::PrivateHome> m_home;
    // Owned here. Null between closeWindow and the next open, which cleanup checks before closing
    // again.
    std::unique_ptr<COlvexYoutubeConverter> m_win;
    QString m_out;   // the user's output folder
    QString m_work;  // the program's work folder

    // A window built after the history is written restores its items from that history, as
    // restoredNewestFirstAndSavedAsFinished shows by reopening.
    void open()
    {
        m_win = std::make_unique<COlvexYoutubeConverter>();
        m_win->show();
    }
    // Leaves m_win null, so lib() and view() must not be called until open runs again.
    void closeWindow()
    {
        g_Config->setCheckShow(0);
        m_win->close();
        m_win.reset();
    }
    // Both helpers dereference m_win, so they need an open window.
    CLibraryWidget* lib() const { return m_win->libraryWidget(); }
    CTreeView* view() const { return lib()->view(); }

    // Work copy and thumbnail are named by key and never change with the title; e.g. n = 1 gives
    // m_work + "/" + keyOf(1) + ".flv".
    QString workFile(int n) const { return m_work + "/" + keyOf(n) + ".flv"; }
    QString thumbFile(int n) const { return m_work + "/" + keyOf(n) + ".png"; }
    // Named by title and ext, so a rename changes it: Item{1, "Clip A"} gives m_out + "/Clip
    // A.flv".
    QString userFile(const Item& it) const { return m_out + "/" + it.title + "." + it.ext; }

    // Writes the items into the history (the first is the oldest), with their work copy,
    // thumbnail and output file, then starts the window on it.
    void startWith(const QList<Item>& items, const QByteArray& content = "video bytes")
    {
        // The window running now is closed before the history is rewritten, so the window opened
        // at the end reads only what is written here.
        const QString history = g_Config->GetXMLFile();
        closeWindow();
        // The work folder may not exist yet in a fresh home.
        QDir().mkpath(m_work);
        CXMLHistory file;
        // Each item starts n minutes after this moment, so a larger n is newer; with items 1 to 3,
        // item 3 becomes row 0.
        const QDateTime first(QDate(2026, 1, 1), QTime(9, 0, 0));
        for (const Item& it : items) {
            // Each call adds one more record to the file that SaveToFile writes.
            CXMLInfo* info = file.Add(nullptr);
            info->strMD5Code = keyOf(it.n);
            info->strOrgWebSite = page(it.n);
            info->strTitle = it.title;
            info->strBaseName = it.title;
            info->strVideoExt = "flv";
            info->strFileName = workFile(it.n);
            info->strSaveAsPath = m_out;
            info->strSaveAsFileName = userFile(it);
            info->strSaveAsExt = it.ext;
            info->strImagePath = thumbFile(it.n);
            info->llFileSize = it.size;
            // State 9 is the value restoredNewestFirstAndSavedAsFinished reads back through the
            // task manager after a reopen.
            info->nState = 9;
            info->nDownLoadNow = 1;
            info->nIsOrgVideo = 1;
            info->nProgress = 10000;
            // A distinct duration per item: n = 2 gives 61000 * 2 + 4000 = 126000.
            info->llDuration = 61000LL * it.n + 4000;
            info->dtDownLoadStartTime = first.addSecs(60LL * it.n);
            // The same bytes go into the work copy and the output file; content defaults to plain
            // text, and playOpensThePreviewOnTheFile passes a real clip instead.
            writeFile(workFile(it.n), content);
            writeFile(userFile(it), content);
            // The hue is (n * 47) % 360, so n = 3 gives 141 and neighbouring items get different
            // colours; the title is drawn in the middle.
            QImage thumb(120, 90, QImage::Format_RGB32);
            thumb.fill(QColor::fromHsv((it.n * 47) % 360, 160, 220));
            QPainter p(&thumb);
            p.setPen(Qt::white);
            p.drawText(thumb.rect(), Qt::AlignCenter, it.title);
            p.end();
            thumb.save(thumbFile(it.n));
        }
        // If saving fails, QVERIFY returns before the window is opened, and the calling test then
        // finds no window.
        QVERIFY(file.SaveToFile(history));
        open();
        // The tests act on the library page, so it is brought up right away.
        m_win->showLibrary();
    }

    // -1 when no row carries the key, which the delete tests use to check that a row is gone.
    int rowOf(int n) const { return lib()->rowOfKey(keyOf(n)); }
    QString titleOf(int n) const { return lib()->getItemText(rowOf(n), CLibraryWidget::ColTitle); }

    // The title editor opened by "Rename" on item n.
    QLineEdit* renameEditor(int n)
    {
        // Rename acts on the current row, so item n is made current first.
        lib()->setCurentIndex(rowOf(n));
        m_win->librayItemRename();
        // The editor is looked up as the index widget on column 0 of the row; if there is none,
        // any line edit under the view is taken. Null if both fail, which every caller checks.
        auto* editor =
            qobject_cast<QLineEdit*>(view()->indexWidget(lib()->getModelIndex(rowOf(n), 0)));
        if (!editor) editor = view()->findChild<QLineEdit*>();
        return editor;
    }

    // Answers the next message box with Yes, ticking its check box first when asked.
    void answerYes(testsupport::ModalAnswerer& answerer, bool tick, QString* text = nullptr)
    {
        // Ticks the box only if there is one, copies the box's text when asked, and clicks the
        // button whose label is "Yes".
        answerer.answer(CMessageBox::IDYES, [tick, text](QWidget* box) {
            if (auto* check = box->findChild<QCheckBox*>()) check->setChecked(tick);
            if (text) *text = static_cast<CMessageBox*>(box)->textLabel()->text();
            for (auto* button : box->findChildren<QPushButton*>())
                if (button->text() == "Yes") button->click();
        });
    }

private slots:
    // Runs once for the whole class. SDL_AUDIODRIVER set to dummy lets audio open without a sound
    // device, and the proxy variables are cleared so loopback requests go direct.
    void initTestCase()
    {
        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        qputenv("SDL_AUDIODRIVER", "dummy");
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
    }

    // The engine is reset before each test so no state carries over; m_work is read from the
    // config only after the window exists.
    void init()
    {
        fake::Engine::instance().reset();
        m_home = std::make_unique<testsupport::PrivateHome>();
        m_out = m_home->path() + "/out";
        QDir().mkpath(m_out);
        open();
        m_work = g_Config->GetSourceFile();
    }

    // Each test may already have closed the window itself, hence the check.
    void cleanup()
    {
        if (m_win) closeWindow();
        fake::Engine::instance().reset();
        m_home.reset();
    }

    // ---- the table ----

    void sizeColumnSortsByBytes()
    {
        // The sorted text differs from the sorted numbers: as strings "1000.00 MB" sorts before
        // "2.00 MB", and "5 KB" after "3.00 GB"; with bytes, 5 KB (5120) comes first and 3.00 GB
        // (3 << 30) last.
        CLibraryWidget widget;
        const qint64 sizes[] = {3LL << 30, 900LL << 10, 2LL << 20, 5LL << 10, 1000LL << 20};
        for (qint64 size : sizes) {
            CDownloadInfo info;
            info.strTitle = QString::number(size);
            info.llSize = size;
            widget.addLibraryItem(&info);
        }
        widget.view()->sortByColumn(CLibraryWidget::ColSize, Qt::AscendingOrder);
        QStringList order;
        // Rows are read through the proxy, so they come in the sorted order.
        for (int r = 0; r < widget.proxy()->rowCount(); ++r) order << widget.getItemText(r, 3);
        QCOMPARE(order, (QStringList{"5 KB", "900 KB", "2.00 MB", "1000.00 MB", "3.00 GB"}));
    }

    // The filter text is taken literally and matched in any letter case: ".", "*" and "[x]" each
    // match only titles that contain those characters.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("any letter case") << "abc" << QStringList{"Abc clip", "the ABC"};
        QTest::newRow("dot is a dot") << "." << QStringList{"a.c"};
        QTest::newRow("asterisk is an asterisk") << "*" << QStringList{"a*c"};
        QTest::newRow("brackets") << "[x]" << QStringList{"[x] tag"};
        QTest::newRow("empty shows all")
            << "" << QStringList{"Abc clip", "the ABC", "a.c", "a*c", "[x] tag", "other"};
    }
    // The expected lists are the reverse of the order of adding, as each added item appears above
    // the earlier ones.
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        CLibraryWidget widget;
        const QStringList titles{"other", "[x] tag", "a*c", "a.c", "the ABC", "Abc clip"};
        for (const QString& title : titles) {
            CDownloadInfo info;
            info.strTitle = title;
            widget.addLibraryItem(&info);
        }
        widget.searchField()->setText(text);
        QStringList seen;
        for (int r = 0; r < widget.proxy()->rowCount(); ++r) seen << widget.getItemText(r, 0);
        QCOMPARE(seen, shown);
        // The row count is the number of items, not of filtered rows, so it stays at 6 for every
        // filter.
        QCOMPARE(widget.getRowCount(), titles.size());
        QCOMPARE(widget.searchField()->clearButton()->isVisibleTo(&widget), !text.isEmpty());
    }

    // ---- items from the history ----

    void restoredNewestFirstAndSavedAsFinished()
    {
        // Item 3 started last, so it is row 0 and item 1 the last row.
        startWith({{1, "First"}, {2, "Second"}, {3, "Third"}});
        QCOMPARE(lib()->getRowCount(), 3);
        QCOMPARE(lib()->getItemText(0, 0), QString("Third"));
        QCOMPARE(lib()->getItemText(2, 0), QString("First"));
        QCOMPARE(lib()->getItemText(0, CLibraryWidget::ColPage), page(3));
        QCOMPARE(lib()->getItemText(0, CLibraryWidget::ColThumb), thumbFile(3));
        QVERIFY(lib()->isVisible());
        QVERIFY(m_win->action("actLibPlay")->isEnabled());
        QVERIFY(!m_win->action("actStart")->isEnabled());
        // Nothing is written between close and open, so the second window reads the history the
        // first one left, and the state is still 9.
        closeWindow();
        open();
        QCOMPARE(m_win->libraryWidget()->getRowCount(), 3);
        QCOMPARE(m_win->down()->getState(m_win->down()->getXMLInfo(keyOf(2))), 9);
    }

    // ---- rename ----

    void rename_data()
    {
        // Clip B is an mp4, so "Clip B.flv" is free; Clip C is an flv, so "Clip C.flv" is taken;
        // "Taken" clashes with a file outside the history. Every refused case leaves the title
        // "Clip A".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");  // shown afterwards
        QTest::addColumn<bool>("renamed");
        QTest::newRow("new name") << "New name"
                                  << "New name" << true;
        QTest::newRow("trimmed") << "  Spaced  "
                                 << "Spaced" << true;
        QTest::newRow("same title, other format") << "Clip B"
                                                  << "Clip B" << true;
        QTest::newRow("slash") << "a/b"
                               << "Clip A" << false;
        QTest::newRow("dot") << "."
                             << "Clip A" << false;
        QTest::newRow("dot dot") << ".."
                                 << "Clip A" << false;
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b"
                             << "Clip A" << false;
        QTest::newRow("empty") << "   "
                               << "Clip A" << false;
        QTest::newRow("same title, same format") << "Clip C"
                                                 << "Clip A" << false;
        QTest::newRow("taken output name") << "Taken"
                                           << "Clip A" << false;
    }
    // In every row m_out/title.flv exists: the renamed file when renamed is true, the untouched
    // Clip A.flv otherwise. After a rename the work copy at the key's path is gone, and Taken.flv
    // always keeps its bytes.
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(bool, renamed);
        const Item a{1, "Clip A"};
        startWith({a, {2, "Clip B", "mp4"}, {3, "Clip C"}});
        writeFile(m_out + "/Taken.flv", "someone else's");

        QLineEdit* editor = renameEditor(1);
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);

        QTRY_COMPARE(titleOf(1), title);
        CXMLInfo* record = m_win->down()->getXMLInfo(keyOf(1));
        QCOMPARE(m_win->down()->getTitle(record), title);
        QCOMPARE(QFile::exists(userFile(a)), !renamed);
        QCOMPARE(QFile::exists(m_out + "/" + title + ".flv"), true);
        QCOMPARE(QFile::exists(workFile(1)), !renamed);
        QCOMPARE(testsupport::ReadAll(m_out + "/Taken.flv"), QByteArray("someone else's"));
        QCOMPARE(titleOf(3), QString("Clip C"));
    }

    // Escape drops the typed text: no title change, no file renamed, and no column is left marked
    // as being edited.
    void escapeCancelsARename()
    {
        const Item a{1, "Clip A"};
        startWith({a, {2, "Clip B"}});
        QLineEdit* editor = renameEditor(1);
        QVERIFY(editor);
        editor->setText("Typed");
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!view()->isEditing());
        QCOMPARE(titleOf(1), QString("Clip A"));
        QVERIFY(QFile::exists(userFile(a)));
        QVERIFY(!QFile::exists(m_out + "/Typed.flv"));
        QCOMPARE(view()->editColumn(), -1);
    }

    // The cover flow makes another row current while the editor is open: the rename still
    // reaches the item being edited.
    void coverFlowMoveKeepsTheEditedItem()
    {
        // Moving the cover flow alone commits the open editor: no Enter is pressed, yet item 1
        // takes the typed title while the current row becomes item 2, whose title and file stay as
        // they were.
        const Item a{1, "Clip A"};
        const Item b{2, "Clip B"};
        startWith({a, b, {3, "Clip C"}});
        m_win->changeShState();  // the strip shows the newest item, Clip C
        QLineEdit* editor = renameEditor(1);
        QVERIFY(editor);
        editor->setText("Edited");
        lib()->coverFlow()->SetCurIndex(rowOf(2));
        QTRY_COMPARE(titleOf(1), QString("Edited"));
        QCOMPARE(lib()->currentRow(), rowOf(2));
        QCOMPARE(titleOf(2), QString("Clip B"));
        QVERIFY(QFile::exists(m_out + "/Edited.flv"));
        QVERIFY(QFile::exists(userFile(b)));
    }

    // The hover look of the rows turns mouse tracking on: the pointer passing over other rows
    // while a name is typed keeps the editor, and Enter then renames.
    void pointerMovingOverRowsKeepsTheRenameBeingTyped()
    {
        // The program's style sheet, as main() sets it: its hover look is what turns the
        // rows' mouse tracking on.
        QFile style(qEnvironmentVariable("TOVARO_SOURCE_DIR") + "/resources/qss/olvex.qss");
        // Restored to no style sheet by the guard on any return, including a failed QVERIFY, so
        // later tests do not inherit it.
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const Item a{1, "Clip A"};
        startWith({a, {2, "Clip B"}, {3, "Clip C"}});
        // Checks that the style sheet really turned tracking on; otherwise the moves below would
        // test nothing.
        QVERIFY(view()->viewport()->hasMouseTracking());
        QLineEdit* editor = renameEditor(1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "Typed name");
        QWidget* viewport = view()->viewport();
        // Moves over rows 2, 3 and back to 2 are sent straight to the viewport; the editor must
        // stay open and item 1 keep its old title until Return.
        for (int n : {2, 3, 2}) {
            const QPoint over = view()->visualRect(lib()->getModelIndex(rowOf(n), 0)).center();
            QMouseEvent move(QEvent::MouseMove, QPointF(over), viewport->mapToGlobal(QPointF(over)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QVERIFY(view()->isEditing());
        QCOMPARE(titleOf(1), QString("Clip A"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(titleOf(1), QString("Typed name"));
        QVERIFY(QFile::exists(m_out + "/Typed name.flv"));
        QVERIFY(!QFile::exists(userFile(a)));
    }

    void clickOnTheSelectedTitleStartsEditing()
    {
        // A click on a row that is not current only selects it; a second click on the same, now
        // current, row opens the editor on that item's key.
        startWith({{1, "Clip A"}, {2, "Clip B"}});
        lib()->setCurentIndex(rowOf(2));
        const QPoint other = view()->visualRect(lib()->getModelIndex(rowOf(1), 0)).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, other);
        QCOMPARE(lib()->currentRow(), rowOf(1));
        QVERIFY(!view()->isEditing());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, other);
        QTRY_VERIFY(view()->isEditing());
        QCOMPARE(view()->editedKey(), keyOf(1));
    }

    // ---- delete ----

    void deleteKeepsTheUserFileUnlessAsked()
    {
        // Unticked, Yes removes the row, the record, the work copy and the thumbnail but keeps the
        // user's file; ticked, the user's file goes too. Afterwards g_bDelFile is false again.
        const Item a{1, "Clip A"};
        const Item b{2, "Clip B"};
        startWith({a, b, {3, "Clip C"}});

        testsupport::ModalAnswerer answerer;
        lib()->setCurentIndex(rowOf(1));
        answerYes(answerer, false);
        m_win->librayItemDelete();
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(rowOf(1), -1);
        QVERIFY(!m_win->down()->getXMLInfo(keyOf(1)));
        QVERIFY(QFile::exists(userFile(a)));
        QVERIFY(!QFile::exists(workFile(1)));   // the program's own copy
        QVERIFY(!QFile::exists(thumbFile(1)));  // and thumbnail always go

        lib()->setCurentIndex(rowOf(2));
        answerYes(answerer, true);
        m_win->librayItemDelete();
        QCOMPARE(rowOf(2), -1);
        QVERIFY(!QFile::exists(userFile(b)));
        QVERIFY(!QFile::exists(workFile(2)));
        QCOMPARE(lib()->getRowCount(), 1);
        QVERIFY(!g_bDelFile);

        // Answered No: nothing changes.
        lib()->setCurentIndex(rowOf(3));
        // No callback: the box is answered No as it stands.
        answerer.answer(CMessageBox::IDNO);
        m_win->librayItemDelete();
        QCOMPARE(lib()->getRowCount(), 1);
        QVERIFY(QFile::exists(workFile(3)));
    }

    // The filter shows only "Dog", yet emptying removes all four records and work copies; the box
    // is unticked, so every user file stays, and play is turned off with nothing left.
    void emptyAllUnderAFilterEmptiesEverything()
    {
        const QList<Item> items{{1, "Cat"}, {2, "Dog"}, {3, "Catfish"}, {4, "Bird"}};
        startWith(items);
        lib()->searchField()->setText("dog");
        QCOMPARE(lib()->proxy()->rowCount(), 1);
        testsupport::ModalAnswerer answerer;
        answerYes(answerer, false);
        m_win->librayItemClear();
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(lib()->getRowCount(), 0);
        for (const Item& it : items) {
            QVERIFY(!m_win->down()->getXMLInfo(keyOf(it.n)));
            QVERIFY(QFile::exists(userFile(it)));
            QVERIFY(!QFile::exists(workFile(it.n)));
        }
        QVERIFY(!m_win->action("actLibPlay")->isEnabled());
    }

    // Adding the address of a library item again, answered Yes, moves the task back to the
    // task list: the library no longer shows it.
    void downloadingAnItemAgainTakesItOutOfTheLibrary()
    {
        // Item 1's address is already in the library; answering Yes moves its task to the task
        // list under the same key, and the library keeps only item 2.
        startWith({{1, "Clip A"}, {2, "Clip B"}});
        testsupport::ModalAnswerer answerer;
        answerer.answer(CMessageBox::IDYES);
        m_win->DownloadVideoFile({page(1)}, Profile_Desc(), m_out, "Original format", 1, true);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(rowOf(1), -1);
        QVERIFY(m_win->getTreeItem(keyOf(1)));
        QCOMPARE(lib()->getRowCount(), 1);
    }

    // ---- play, folder, page ----

    void playOpensThePreviewOnTheFile()
    {
        // A real 2-second clip whose bytes become item 1's files; the folder can go once startWith
        // has copied them.
        const QString folder = QString::fromStdString(testmedia::MakeTempFolder("libplay"));
        const QString clip = folder + "/clip.mp4";
        testmedia::ClipSpec spec;
        spec.seconds = 2;
        QVERIFY(testmedia::MakeClip(clip.toStdString(), spec));
        const Item a{1, "Playable", "mp4"};
        startWith({a, {2, "Gone"}}, testsupport::ReadAll(clip));
        testmedia::RemoveTree(folder.toStdString());

        // A double click on the current cover plays it.
        m_win->changeShState();
        // The signal is emitted directly, as a double click on the current cover would.
        lib()->coverFlow()->SetCurIndex(rowOf(1));
        emit lib()->coverFlow()->DoubleClickItem(rowOf(1));
        QVERIFY(m_win->previewWindow());
        QTRY_VERIFY(m_win->previewWindow()->isVisible());
        QCOMPARE(m_win->previewKey(), keyOf(1));
        QTRY_COMPARE(m_win->previewWindow()->getState(), STATE_PLAY);

        // A missing file says so and opens nothing new.
        CPlayWidget* preview = m_win->previewWindow();
        // Item 2's output file is removed after the window started, so only the play command can
        // find it missing. The same preview window stays and its key is cleared.
        QFile::remove(userFile({2, "Gone"}));
        lib()->setCurentIndex(rowOf(2));
        testsupport::ModalAnswerer answerer;
        QString text;
        answerer.answer(CMessageBox::IDOK, [&text](QWidget* box) {
            text = static_cast<CMessageBox*>(box)->textLabel()->text();
        });
        m_win->librayItemPlay2();
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(text, "'" + userFile({2, "Gone"}) + "' file not founded!");
        QCOMPARE(m_win->previewWindow(), preview);
        QCOMPARE(m_win->previewKey(), QString());
    }

    // Handlers for all four schemes send any opened address to the sink. Only the output folder
    // and item 1's page arrive; the javascript: address put on item 2 is never opened.
    void folderAndSourcePageOpenSafely()
    {
        startWith({{1, "Clip A"}, {2, "Clip B"}});
        testsupport::UrlSink sink;
        const QStringList schemes{"http", "https", "file", "javascript"};
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        lib()->setCurentIndex(rowOf(1));
        m_win->librayItemOpenFolder();
        m_win->librayItemOpenUrl();
        // setSourceText takes a source row, so the proxy row from rowOf would not do here.
        lib()->setSourceText(lib()->sourceRowOfKey(keyOf(2)), CLibraryWidget::ColPage,
                             "javascript:alert(1)");
        lib()->setCurentIndex(rowOf(2));
        m_win->librayItemOpenUrl();
        for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.opened, (QList<QUrl>{QUrl::fromLocalFile(m_out), QUrl(page(1))}));
    }

    // Seven items alternate flv and mp4 with sizes of (i * 37 + 3) MiB: 3 MiB for the first, 225
    // MiB for the last. The table is 205 pixels high beside the cover flow and 435 without it.
    void pictures()
    {
        QList<Item> items;
        const char* titles[] = {"Sunrise over the bay", "Cooking pasta at home",
                                "Guitar lesson 3",      "City timelapse",
                                "Cat meets cucumber",   "Mountain bike trail",
                                "Chess opening basics"};
        for (int i = 0; i < 7; ++i)
            items.append({i + 1, titles[i], i % 2 ? "mp4" : "flv", (qint64(i) * 37 + 3) << 20});
        startWith(items);
        // A proxy row: the third row from the top, which is item 5 since the newest item comes
        // first.
        lib()->setCurentIndex(2);
        QCoreApplication::processEvents();
        testsupport::Shot(m_win.get(), "library-list");
        m_win->changeShState();
        QCoreApplication::processEvents();
        testsupport::Shot(m_win.get(), "library-coverflow");
        QVERIFY(lib()->coverFlow()->isVisible());
        QCOMPARE(view()->height(), 205);
        m_win->changeLiState();
        QVERIFY(!lib()->coverFlow()->isVisible());
        QCOMPARE(view()->height(), 435);
    }
};

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LibraryTest)
#include "library_test.moc"
