// The task list view: rows, their widget, the state table, the progress bar and the tree.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "downwidget.h"
#include "progressbar.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "treewidget.h"
#include "wtreeitem.h"

// Stands where the main window stands: receives the view's signals.
class ViewParent : public QWidget {
    Q_OBJECT
public:
    // One entry per setButtonState call, in order, so a test can check both the values and how
    // many arrived.
    QList<bool> buttonStates;
    // Counts SelectMore calls.
    int selectMore = 0;
    // The items passed to DownloadItemDelete, in the order they arrived.
    QList<CWTreeItem*> deleted;

public slots:
    void setButtonState(bool b) { buttonStates << b; }
    void SelectMore() { ++selectMore; }
    void DownloadItemDelete(CWTreeItem* item) { deleted << item; }
};

// Each private slot is one test. A slot ending in _data supplies the rows, and QTest runs the slot
// of the same name once per row.
class TaskViewTest : public QObject {
    Q_OBJECT

private:
    // What a tool tip shows: read as markup when it looks like markup, as QToolTip does.
    static QString shownText(const QString& tip)
    {
        // Plain text passes through unchanged. Markup is rendered to its visible characters, so
        // the tests compare what a user reads, not the escaped source.
        if (!Qt::mightBeRichText(tip)) return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText().trimmed();
    }

    // Every task in these tests is built here, with strMD5 as its key and strPerfileName fixed to
    // "flv". An empty title stands for a title not yet known.
    static CDownloadInfo info(const QString& key, const QString& title = QString())
    {
        CDownloadInfo i;
        i.strMD5 = key;
        i.strTitle = title;
        i.strPerfileName = "flv";
        return i;
    }

private slots:
    // One row per state value from -1 to 10. The last column says whether the state empties the
    // speed text that stateTable sets before changing the state.
    void stateTable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("clearsSpeed");
        // States -1, 2, 7 and 10 all show Paused, but only -1 keeps the speed text.
        QTest::newRow("initial") << -1 << "Paused"
                                 << "skin/pause-icon.png" << false;
        QTest::newRow("downloading") << 0 << "Downloading"
                                     << "skin/run-icon.png" << false;
        QTest::newRow("queued") << 1 << "Queued"
                                << "skin/ready-icon.png" << false;
        QTest::newRow("paused") << 2 << "Paused"
                                << "skin/pause-icon.png" << true;
        QTest::newRow("stopped") << 3 << "Stop"
                                 << "skin/stop-icon.png" << true;
        QTest::newRow("failed") << 4 << "Failed"
                                << "skin/error-icon.png" << true;
        QTest::newRow("converting") << 5 << "Converting"
                                    << "skin/cover-icon.png" << true;
        // A waiting conversion shares the Queued label and icon with state 1 but, unlike it,
        // clears the speed.
        QTest::newRow("convert waiting") << 6 << "Queued"
                                         << "skin/ready-icon.png" << true;
        QTest::newRow("convert paused") << 7 << "Paused"
                                        << "skin/pause-icon.png" << true;
        QTest::newRow("convert failed") << 8 << "Convert file error"
                                        << "skin/error-icon.png" << true;
        // Finished keeps the speed text, as states 0 and 1 do.
        QTest::newRow("finished") << 9 << "Sucessful"
                                  << "skin/success-icon.png" << false;
        QTest::newRow("interrupted") << 10 << "Paused"
                                     << "skin/pause-icon.png" << true;
    }
    void stateTable()
    {
        QFETCH(int, state);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(bool, clearsSpeed);
        CDownWidget row;
        // The speed is set first, so an empty speed text afterwards can only come from the state
        // change.
        row.setSpeedValue(2048);
        row.setDownloadStateString(static_cast<TStateInfo>(state));
        QCOMPARE(row.stateText(), label);
        QCOMPARE(row.stateIcon(), icon);
        QCOMPARE(row.speedText().isEmpty(), clearsSpeed);
    }

    void valuesOutsideTheTableChangeNothing()
    {
        CDownWidget row;
        row.setDownloadStateString(TS_FAILED);
        // 11 is one past the last state in the table and -2 one below the first. Neither may
        // overwrite the Failed label set just before.
        row.setDownloadStateString(static_cast<TStateInfo>(11));
        row.setDownloadStateString(static_cast<TStateInfo>(-2));
        QCOMPARE(row.stateText(), QString("Failed"));
    }

    void titleIsCutFrom59Characters()
    {
        CDownWidget row;
        // 58 characters is the longest title shown whole.
        const QString t58(58, 'a');
        row.setTitleString(t58);
        QCOMPARE(row.titleText(), t58);
        // At 59 characters the label keeps the first 55 and appends "...", so "cdef" drops out of
        // the label while the tool tip keeps all 59.
        const QString t59 = QString(55, 'b') + "cdef";
        row.setTitleString(t59);
        QCOMPARE(row.titleText(), QString(55, 'b') + "...");
        QCOMPARE(shownText(row.titleToolTip()), t59);
    }

    // Titles and reasons come from pages and servers: the row shows their characters, in the
    // label and in the tool tips, never markup made of them.
    void titlesAndReasonsAreShownAsPlainText()
    {
        CDownWidget row;
        const QString shortTitle = "<b>Bold</b> & <img src=\"/tmp/x.png\">";
        row.setTitleString(shortTitle);
        // The label must not interpret the title, so the tags, the entity and the image reference
        // stay visible as typed.
        QCOMPARE(row.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row.titleText(), shortTitle);
        testsupport::Shot(&row, "row-markup-title");
        // Longer than 58 characters, so the label cuts it and the whole text is read back from the
        // tool tip instead.
        const QString longTitle = "<h1>Big</h1><a href=\"http://127.0.0.1/\">link</a> " +
                                  QString(60, 'x') + " <i>end</i>";
        row.setTitleString(longTitle);
        QCOMPARE(shownText(row.titleToolTip()), longTitle);
        const QString reason = "HTTP 500: <font color=red>down</font>";
        row.setDownloadStateString(TS_FAILED);
        row.setStateReason(reason);
        // shownText renders anything that looks like markup, so this holds only if the tip's
        // visible text equals the raw reason, tags included.
        QCOMPARE(shownText(row.stateToolTip()), reason);
        QCOMPARE(row.stateReason(), reason);
        // Every non-empty label in the row, not just the title, must use plain text.
        for (QLabel* label : row.findChildren<QLabel*>())
            if (!label->text().isEmpty()) QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void titleToolTipNamesWhereThePlanCameFrom_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("tip");  // as shown
        const QString longTitle = QString(60, 'L');
        // A short title with no source gives no tip at all.
        QTest::newRow("short title, no source") << "Short"
                                                << ""
                                                << "";
        QTest::newRow("site table") << "Short"
                                    << "site table"
                                    << "Found by: site table";
        QTest::newRow("yt-dlp") << "Short"
                                << "yt-dlp"
                                << "Found by: yt-dlp";
        QTest::newRow("page") << "Short"
                              << "page"
                              << "Found by: page";
        // A long title puts the full title first and the source line after a newline.
        QTest::newRow("long title and source")
            << longTitle << "page" << longTitle + "\nFound by: page";
        QTest::newRow("long title, no source") << longTitle << "" << longTitle;
        // The source string is shown character for character, so a source that looks like markup
        // stays as typed.
        QTest::newRow("an unknown source as it is, never markup") << "Short"
                                                                  << "<b>x</b>"
                                                                  << "Found by: <b>x</b>";
        // Without a title, the tip still names the source.
        QTest::newRow("no title yet") << ""
                                      << "yt-dlp"
                                      << "Found by: yt-dlp";
    }

    // The row's title tool tip says where the task's media plan came from, also for a row whose
    // widget is made after the source arrived.
    void titleToolTipNamesWhereThePlanCameFrom()
    {
        QFETCH(QString, title);
        QFETCH(QString, source);
        QFETCH(QString, tip);
        CTaskWidget view;
        CDownloadInfo i = info("K", title);
        i.strPlanSource = source;
        // The row is added with its source already set. Its widget may appear only after the view
        // is exposed, so the test waits for it.
        CWTreeItem* row = view.addTaskItemDown(&i, "", 1, TS_DOWNLOADING, 0, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.hasRowWidget(row));
        QCOMPARE(shownText(view.rowWidget(row)->titleToolTip()), tip);

        // Told later, through the title's arrival.
        CDownloadInfo later = info("K", title.isEmpty() ? QString("Known") : title);
        // updateItemInfo takes effect only with a title (see updateItemInfoNeedsATitle), so an
        // empty title is replaced by "Known" here. The source then changes to yt-dlp.
        later.strPlanSource = "yt-dlp";
        view.updateItemInfo(row, &later);
        // Asking for the widget brings it up to date with what the row holds. The result is not
        // needed here.
        view.rowWidget(row);
        // endsWith, because a long title comes before the source line.
        QVERIFY(shownText(view.rowWidget(row)->titleToolTip()).endsWith("Found by: yt-dlp"));
        // Only this data row shows the tool tip for real and saves pictures of it and of the view.
        if (QTest::currentDataTag() == QString("long title and source")) {
            CDownWidget* w = view.rowWidget(row);
            QToolTip::showText(w->titleLabel()->mapToGlobal(QPoint(4, 4)), w->titleToolTip(),
                               w->titleLabel());
            // The shown tip is a top-level window of Qt's private QTipLabel class, found here by
            // its class name.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel") && top->isVisible())
                    testsupport::Shot(top, "row-title-tooltip");
            testsupport::Shot(&view, "row-plan-source");
            // Hides the tip so it does not carry over into the next data row.
            QToolTip::hideText();
        }
    }

    void speedText_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        // The expected texts divide bytes by 1024 and cut to two decimals instead of rounding. For
        // example, 1023/1024 is 0.999 and reads 0.99.
        QTest::newRow("1023 B/s") << 1023.0 << "Speed: 0.99KB/s";
        // Trailing zeros are dropped: the text reads 0.5, not 0.50.
        QTest::newRow("512 B/s") << 512.0 << "Speed: 0.5KB/s";
        // 12345.9/1024 is 12.056, which reads 12.05 once cut.
        QTest::newRow("fraction cut") << 12345.9 << "Speed: 12.05KB/s";
        // 5e9/1024 is 4882812.5, which is shown with six significant digits in exponent form.
        QTest::newRow("large") << 5.0e9 << "Speed: 4.88281e+06KB/s";
    }
    void speedText()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        CDownWidget row;
        row.setSpeedValue(bytes);
        QCOMPARE(row.speedText(), text);
    }

    // Sizes are 64-bit all the way to the label.
    void largeSizesKeepTheirValue()
    {
        CTaskWidget view;
        CDownloadInfo i = info("K");
        // 3 × 1024³ is 3221225472, beyond a 32-bit int, so any 32-bit step on the way would change
        // the shown size.
        i.llSize = 3LL * 1024 * 1024 * 1024;
        CWTreeItem* row = view.addTaskItemDown(&i, "flv", 1, TS_QUEUED, 0, 1);
        QCOMPARE(view.rowWidget(row)->sizeText(), QString("3.00 GB"));
        // 2147483648 is one past the largest 32-bit signed int. The row's stored size is checked
        // as well as the label.
        view.setItemVideoSize(row, 2147483648LL);
        QCOMPARE(view.rowWidget(row)->sizeText(), QString("2.00 GB"));
        QCOMPARE(row->getFileSize(), 2147483648LL);
    }

    void rowCreatedInitialShowsPausedAndStoresPaused()
    {
        CTaskWidget view;
        CDownloadInfo i = info("K", "Title");
        // The fifth argument comes back as the progress and the sixth as the download mode, which
        // keeps the -1 given here.
        CWTreeItem* row = view.addTaskItemDown(&i, "flv", 1, TS_INITIAL, 1234, -1);
        // The initial state is not stored as such: both the row and its widget turn it into
        // Paused.
        QCOMPARE(row->getItemState(), TS_PAUSED);
        QCOMPARE(view.rowWidget(row)->stateText(), QString("Paused"));
        QCOMPARE(view.rowWidget(row)->stateIcon(), QString("skin/pause-icon.png"));
        QCOMPARE(view.progressOf(row), 1234);
        QCOMPARE(row->getDownloadMode(), -1);
        QCOMPARE(view.rowWidget(row)->titleText(), QString("Title"));
    }

    void newRowsGoOnTopAndBecomeCurrent()
    {
        CTaskWidget view;
        CDownloadInfo a = info("A"), b = info("B"), c = info("C");
        // Each added row goes to index 0, so B, added second, sits above A and becomes current.
        view.addTaskItemDown(&a, "", 1, TS_QUEUED, 0, 1);
        CWTreeItem* rb = view.addTaskItemDown(&b, "", 1, TS_QUEUED, 0, 1);
        QCOMPARE(view.item(0)->getMD5(), QString("B"));
        QCOMPARE(view.currentItem(), rb);
        // The fourth argument is the index. 2 is the end of the two-row list, and the given state
        // is kept.
        view.insertTaskItemDown(&c, "", 1, 2, TS_FAILED, 0);
        QCOMPARE(view.item(2)->getMD5(), QString("C"));
        QCOMPARE(view.item(2)->getItemState(), TS_FAILED);
        CWTreeItem* first = view.item(0);
        // Takes the pointer's address so it can set the pointer to null after removing the row. A
        // then moves up to index 0.
        view.DeleteTaskItem(&first);
        QVERIFY(first == nullptr);
        QCOMPARE(view.count(), 2);
        QCOMPARE(view.item(0)->getMD5(), QString("A"));
    }

    void progressIsCappedAtTheMaximum()
    {
        CProgressBar bar("skin/c_back.png", "skin/c_downloader.png", "skin/c_covert.png");
        // 10000 is the maximum, and anything above it is stored as 10000.
        bar.setProgressValue(12000);
        QCOMPARE(bar.getProgressValue(), 10000);
        bar.setProgressValue(2500);
        QCOMPARE(bar.getProgressValue(), 2500);
        // A new bar starts in the download state and leaves it only through
        // setDownloadState(false).
        QVERIFY(bar.isDownloadState());
        bar.setDownloadState(false);
        QVERIFY(!bar.isDownloadState());
    }

    void updateItemInfoNeedsATitle()
    {
        CTaskWidget view;
        CDownloadInfo i = info("K");
        CWTreeItem* row = view.addTaskItemDown(&i, "", 1, TS_QUEUED, 0, 1);
        CDownloadInfo update = info("K");
        update.strFileName = "/x/file.flv";
        // Without a title the whole update is dropped, the file name included.
        view.updateItemInfo(row, &update);
        QVERIFY(row->getFileName().isEmpty());
        update.strTitle = "Known";
        // Read as milliseconds: 3723000 is 3723 s, which the row shows as 01:02:03 (1 h, 2 min, 3
        // s).
        update.llDuration = 3723000;
        view.updateItemInfo(row, &update);
        QCOMPARE(row->getFileName(), QString("/x/file.flv"));
        QCOMPARE(view.rowWidget(row)->titleText(), QString("Known"));
        QCOMPARE(view.rowWidget(row)->timeText(), QString("01:02:03"));
    }

    void deleteButtonAndTreeSignalsReachTheParent()
    {
        ViewParent parent;
        // Made a child of parent, which owns and deletes it. What the view reports shows up in
        // parent's lists.
        auto* view = new CTaskWidget(&parent);
        CDownloadInfo a = info("A");
        CWTreeItem* row = view->addTaskItemDown(&a, "", 1, TS_QUEUED, 0, 1);
        parent.resize(820, 460);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Pressing the row's delete button passes that row, and only that row, to the parent.
        view->rowWidget(row)->BtnDeleteItem();
        QCOMPARE(parent.deleted, QList<CWTreeItem*>{row});

        // A release over the empty area below the rows turns the task commands off.
        QWidget* viewport = view->tree()->viewport();
        // Five pixels above the viewport's bottom, well below the one row.
        const QPoint empty(100, viewport->height() - 5);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        // Exactly one report, and it is false.
        QCOMPARE(parent.buttonStates, QList<bool>{false});
        // A release after a drag reports the grown selection.
        QMouseEvent move(QEvent::MouseMove, QPointF(empty), viewport->mapToGlobal(QPointF(empty)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // A move with the left button held, sent straight to the viewport, starts the drag that
        // the next release ends.
        QApplication::sendEvent(viewport, &move);
        // Released at y 10, inside the one row.
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QCOMPARE(parent.selectMore, 1);
        QCOMPARE(parent.buttonStates.size(), 1);  // that release was over a row
    }

    void clickOnARowWidgetReportsTreePositions()
    {
        ViewParent parent;
        auto* view = new CTaskWidget(&parent);
        CDownloadInfo a = info("A"), b = info("B");
        view->addTaskItemDown(&a, "", 1, TS_QUEUED, 0, 1);
        CWTreeItem* top = view->addTaskItemDown(&b, "", 1, TS_QUEUED, 0, 1);
        parent.resize(820, 460);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy clicks(view, &CTaskWidget::sglTaskItemClick);
        CDownWidget* second = view->rowWidget(view->item(1));
        // A right click inside the second row's widget, given in the widget's own coordinates.
        QTest::mouseClick(second, Qt::RightButton, Qt::NoModifier, QPoint(200, 30));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].toBool(), true);
        const QPoint at = clicks[0][1].toPoint();
        // The reported point is in the tree viewport's coordinates, as itemAt expects, and must
        // land on the clicked row rather than on the widget-local point.
        QCOMPARE(view->tree()->itemAt(at), view->item(1));
        // top only names the upper row.
        Q_UNUSED(top);
    }

    // A long list makes widgets only for the rows in view: scrolling moves them along.
    void onlyRowsInViewHaveWidgets()
    {
        CTaskWidget view;
        for (int i = 0; i < 300; ++i) {
            CDownloadInfo r = info(QString::number(i), QString("Row %1").arg(i));
            // Inserting at index i keeps item(i) as row i.
            view.insertTaskItemDown(&r, "", 1, i, TS_PAUSED, 0);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.hasRowWidget(view.item(0)));
        // The default window shows roughly six to ten rows. That count is the baseline for the
        // check after scrolling.
        const int inView = view.rowWidgetCount();
        QVERIFY2(inView >= 6 && inView <= 10, qPrintable(QString::number(inView)));
        // A row in the middle of the list has no widget.
        QVERIFY(!view.hasRowWidget(view.item(150)));

        QScrollBar* bar = view.tree()->verticalScrollBar();
        // Jumping to the end must move widgets onto the last rows and away from the first.
        bar->setValue(bar->maximum());
        QVERIFY(view.hasRowWidget(view.item(299)));
        QVERIFY(!view.hasRowWidget(view.item(0)));
        // One widget more than before is allowed, for a row that is only partly visible.
        QVERIFY(view.rowWidgetCount() <= inView + 1);
        // Each widget lies over its own row.
        for (int i = 290; i < 300; ++i) {
            if (!view.hasRowWidget(view.item(i))) continue;
            CDownWidget* w = view.rowWidget(view.item(i));
            QCOMPARE(w->treeItem(), view.item(i));
            QCOMPARE(w->titleText(), QString("Row %1").arg(i));
            // Retried until the widget's centre lies over its own item, since placement may follow
            // the scroll later in the event loop.
            QTRY_COMPARE(view.tree()->itemAt(w->geometry().center()), view.item(i));
        }
        // Deleting rows brings others into view, with widgets.
        while (view.count() > 3) {
            // Deleting from the end of a list scrolled to the bottom pulls earlier rows into view.
            CWTreeItem* last = view.item(view.count() - 1);
            view.DeleteTaskItem(&last);
        }
        // With three rows left, all of them fit and each has a widget.
        QTRY_COMPARE(view.rowWidgetCount(), 3);
    }

    // Whatever happens to a row while it has no widget (scrolled out, or never in view), the
    // widget made when it comes into view shows the latest values.
    void rowWidgetsMadeLaterShowTheLatestValues()
    {
        CTaskWidget view;
        for (int i = 0; i < 100; ++i) {
            // Row 90 has no title yet.
            CDownloadInfo r =
                info(QString::number(i), i == 90 ? QString() : QString("Row %1").arg(i));
            view.insertTaskItemDown(&r, "", 1, i, TS_QUEUED, 0);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CWTreeItem* top = view.item(0);
        CWTreeItem* far = view.item(80);
        QTRY_VERIFY(view.hasRowWidget(top));
        // top gets its widget first, then these values while it is shown.
        view.setItemState(top, TS_DOWNLOADING, false);
        view.setProgress(top, 1000, true);
        view.setSpeed(top, 1024);

        // Out of view: progress and speed go on, the size and title arrive.
        view.tree()->scrollToItem(far);
        // Scrolling far away takes top's widget, and the rows near far get widgets.
        QVERIFY(!view.hasRowWidget(top));
        QVERIFY(view.hasRowWidget(far));
        // Thirty-two progress steps ending at 4200, all while top has no widget.
        for (int p = 1100; p <= 4200; p += 100) view.setProgress(top, p, true);
        view.setSpeed(top, 12345.9);
        view.setItemVideoSize(top, 3LL * 1024 * 1024 * 1024);
        CDownloadInfo known = info("0", "Known title");
        known.llDuration = 3723000;
        known.strPlanSource = "page";
        // This update has a title, so updateItemInfo applies it along with the duration and
        // source.
        view.updateItemInfo(top, &known);

        // Never in view: failed with a reason, then the conversion fill.
        CWTreeItem* never = view.item(40);
        // Row 40 lies between the first screen and row 80, and has never been in view.
        QVERIFY(!view.hasRowWidget(never));
        // 12000 is capped to 10000 even without a widget, and false leaves the download state.
        view.setProgress(never, 12000, false);
        view.setItemState(never, TS_FAILED, true);
        view.setStateReason(never, "Not enough disk space");
        QCOMPARE(view.progressOf(never), 10000);

        view.tree()->scrollToItem(top);
        QVERIFY(view.hasRowWidget(top));
        CDownWidget* w = view.rowWidget(top);
        QCOMPARE(w->stateText(), QString("Downloading"));
        QCOMPARE(w->stateIcon(), QString("skin/run-icon.png"));
        // Only the last speed shows: 12345.9, cut to 12.05.
        QCOMPARE(w->speedText(), QString("Speed: 12.05KB/s"));
        QCOMPARE(w->progressBar()->getProgressValue(), 4200);
        QVERIFY(w->progressBar()->isDownloadState());
        QCOMPARE(w->sizeText(), QString("3.00 GB"));
        QCOMPARE(w->titleText(), QString("Known title"));
        QCOMPARE(w->timeText(), QString("01:02:03"));
        // A short title with a source, so the tip is only the source line.
        QCOMPARE(shownText(w->titleToolTip()), QString("Found by: page"));

        view.tree()->scrollToItem(never);
        QVERIFY(view.hasRowWidget(never));
        w = view.rowWidget(never);
        QCOMPARE(w->stateText(), QString("Failed"));
        QCOMPARE(w->stateReason(), QString("Not enough disk space"));
        // Failed clears the speed text, as in the state table.
        QCOMPARE(w->speedText(), QString());
        QCOMPARE(w->progressBar()->getProgressValue(), 10000);
        QVERIFY(!w->progressBar()->isDownloadState());
        QCOMPARE(w->titleText(), QString("Row 40"));

        // A widget that served other rows shows nothing of theirs.
        view.tree()->scrollToItem(view.item(90));
        // Row 90 has no title and default values. Its widget may be one that showed other rows
        // before.
        w = view.rowWidget(view.item(90));
        QCOMPARE(w->titleText(), QString("Please wait to get video information..."));
        // An empty title with no source gives an empty tip, not one left over from an earlier row.
        QCOMPARE(w->titleToolTip(), QString());
        QCOMPARE(w->stateText(), QString("Queued"));
        QCOMPARE(w->stateReason(), QString());
        QCOMPARE(w->progressBar()->getProgressValue(), 0);
        // The download state is back on, even though row 40 turned it off.
        QVERIFY(w->progressBar()->isDownloadState());
    }

    // Progress and speed reach a shown row once per repaint tick, whatever their number; the
    // row's values are current at once, and asking for the widget brings it up to date.
    void progressReachesTheWidgetWithTheTick()
    {
        CTaskWidget view;
        CDownloadInfo a = info("A");
        CWTreeItem* row = view.addTaskItemDown(&a, "", 1, TS_DOWNLOADING, 0, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.hasRowWidget(row));
        CDownWidget* w = view.rowWidget(row);
        // Five hundred updates in a row, with no turn of the event loop in between.
        for (int p = 1; p <= 500; ++p) {
            view.setProgress(row, p * 10, true);
            view.setSpeed(row, p * 1024.0);
        }
        // The row holds the last value at once.
        QCOMPARE(view.progressOf(row), 5000);
        QCOMPARE(w->progressBar()->getProgressValue(), 0);  // not yet: the tick has not come
        // Waits for the tick, after which the widget jumps straight to the last value.
        QTRY_COMPARE(w->progressBar()->getProgressValue(), 5000);
        // 500 × 1024 bytes per second reads as 500KB/s, the last speed set.
        QCOMPARE(w->speedText(), QString("Speed: 500KB/s"));
        // A state shows at once and carries what was waiting with it.
        view.setProgress(row, 6000, true);
        // Pausing updates the widget without waiting for the tick and brings the pending 6000
        // along.
        view.setItemState(row, TS_PAUSED, true);
        QCOMPARE(w->stateText(), QString("Paused"));
        QCOMPARE(w->speedText(), QString());
        QCOMPARE(view.rowWidget(row)->progressBar()->getProgressValue(), 6000);
    }

    void longListStyleMovesTheScrollBar()
    {
        CTaskWidget view;
        for (int i = 0; i < 12; ++i) {
            CDownloadInfo r = info(QString::number(i));
            // Twelve rows overflow the default view height, so the scroll bar gets a range.
            view.addTaskItemDown(&r, "", 1, TS_QUEUED, 0, 1);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first true selects the one-pixel right margin, and the second true scrolls to the
        // bottom.
        view.setTreeViewStype(true, true);
        QCOMPARE(view.tree()->styleSheet(), QString("QTreeView {margin: 0 1 0 0;}"));
        auto* bar = view.tree()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // With the second argument false, the view scrolls back to the top.
        view.setTreeViewStype(true, false);
        QCOMPARE(bar->value(), bar->minimum());
        view.setTreeViewStype(false, false);
        // With the first argument false, the margin becomes eight pixels on both sides.
        QCOMPARE(view.tree()->styleSheet(), QString("QTreeView {margin: 0 8 0 8;}"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot.
QTEST_MAIN(TaskViewTest)
#include "taskview_test.moc"
