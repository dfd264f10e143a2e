// Every action of the menus and the context menus, triggered by its name on a window with task
// rows in each state and items in the library, runs its command: each row says what the command
// changes. The window is made again for every row.

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

#include "downwidget.h"
#include "fakeengine/fakeengine.h"
#include "globals.h"
#include "jobs/down.h"
#include "jobs/xmlhistory.h"
#include "librarywidget.h"
#include "links.h"
#include "mainwindow.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "skin/messagebox.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "treeview.h"
#include "treewidget.h"
#include "wtreeitem.h"

namespace {

QString page(const QString& name)
{
    return "http://www.youtube.com/watch?v=act" + name;
}

QString keyOf(const QString& name)
{
    return CDown::GetURLToMD5(page(name));
}

fake::Engine& engine()
{
    return fake::Engine::instance();
}

// The stored states of the task rows restored at start (a stored 0 or 1 is restored as "not
// started", -1); "run" and "wait" are added at start and become downloading and queued.
const struct {
    const char* name;
    int state;
} kStoredRows[] = {
    {"initial", TS_DOWNLOADING},
    {"paused", TS_PAUSED},
    {"stopped", TS_STOPPED},
    {"failed", TS_FAILED},
    {"converting", TS_CONVERTING},
    {"convertwait", TS_CONVERT_WAITING},
    {"convertpaused", TS_CONVERT_PAUSED},
    {"convertfailed", TS_CONVERT_FAILED},
    {"infoonly", TS_FINISHED},
    {"interrupted", TS_CONVERT_INTERRUPTED},
};
const char* const kLibraryItems[] = {"older", "newer"};

}  // namespace

class ActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::PrivateHome> m_home;
    std::unique_ptr<COlvexYoutubeConverter> m_win;
    QString m_out;
    testsupport::UrlSink m_sink;
    int m_indexBefore = -1;  // the clicked row's index before the action

    void open()
    {
        m_win = std::make_unique<COlvexYoutubeConverter>();
        m_win->down()->Stop(QString(), false);
        m_win->show();
    }

    void closeWindow()
    {
        g_Config->setCheckShow(0);
        m_win->close();
        m_win.reset();
    }

    // The history: a task row for each stored state and two library items, the newer of
    // which has lost its file.
    void writeHistory()
    {
        const QString history = g_Config->GetXMLFile();
        const QString work = g_Config->GetSourceFile();
        closeWindow();
        CXMLHistory file;
        auto add = [&](const QString& name, int state, int mode) {
            CXMLInfo* info = file.Add(nullptr);
            info->strMD5Code = keyOf(name);
            info->strOrgWebSite = page(name);
            info->strTitle = "Clip " + name;
            info->strBaseName = info->strTitle;
            info->strVideoExt = "flv";
            info->strFileName = work + "/" + keyOf(name) + ".flv";
            info->strSaveAsPath = m_out;
            info->strSaveAsFileName = m_out + "/" + info->strTitle + ".flv";
            info->strSaveAsExt = "flv";
            info->nState = state;
            info->nDownLoadNow = mode;
            info->nIsOrgVideo = 1;
            info->dtDownLoadStartTime = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        };
        for (const char* name : kLibraryItems) add(name, TS_FINISHED, DM_NOW);
        QFile(m_out + "/Clip older.flv").open(QIODevice::WriteOnly);
        for (const auto& r : kStoredRows)
            add(r.name, r.state, r.state == TS_FINISHED ? DM_LATER : DM_NOW);
        QVERIFY(file.SaveToFile(history));
    }

    CWTreeItem* row(const QString& name) const { return m_win->getTreeItem(keyOf(name)); }
    int stateOf(const QString& name) const { return row(name) ? row(name)->getItemState() : -99; }

    // A left click on the row's widget, as the user makes it current.
    void click(const QString& name)
    {
        CTaskWidget* tasks = m_win->taskWidget();
        tasks->tree()->scrollToItem(row(name));
        QTest::mouseClick(tasks->rowWidget(row(name)), Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(tasks->currentItem(), row(name));
    }

    // The actions of the menu bar's menus and of the two context menus, by name.
    QStringList menuActions() const
    {
        QList<QMenu*> menus{m_win->taskWidget()->menuPop(), m_win->libraryWidget()->menuPop()};
        for (QAction* top : m_win->menuBar()->actions()) menus << top->menu();
        QStringList names;
        for (QMenu* menu : menus)
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && !names.contains(a->objectName())) names << a->objectName();
        return names;
    }

    // What one action does. page: the page shown before ("tasks" with the named row clicked,
    // "library" with its newest item current, or "" for the page the window starts on);
    // answer: the result given to the modal dialog the command opens (-1: none opens);
    // ran: true once the command's effect is seen.
    struct Row {
        const char* action;
        const char* page;
        const char* clicked;
        int answer;
        std::function<bool()> ran;
    };
    // Made before the window (the data function needs the names): the checks reach the window
    // when they run.
    QList<Row> rows()
    {
        auto sinkHas = [this](const QUrl& url) {
            return [this, url] { return m_sink.opened.contains(url); };
        };
        auto becomes = [this](const char* name, int state) {
            return [this, name, state] { return stateOf(name) == state; };
        };
        auto movedBy = [this](int delta) {
            return [this, delta] {
                return m_win->taskWidget()->indexOf(row("convertpaused")) == m_indexBefore + delta;
            };
        };
        auto libraryRows = [this](int n) {
            return [this, n] { return m_win->libraryWidget()->getRowCount() == n; };
        };
        return {
            {"actAddUrl", "", "", 0, [this] { return m_win->addUrlShownCount() == 1; }},
            {"actOpenUrl", "tasks", "paused", -1, sinkHas(QUrl(page("paused")))},
            {"actQueue", "tasks", "run", -1,
             [this] {
                 return stateOf("run") == TS_QUEUED && !m_win->action("actQueue")->isEnabled();
             }},
            {"actMoveUp", "tasks", "convertpaused", -1, movedBy(-1)},
            {"actMoveDown", "tasks", "convertpaused", -1, movedBy(+1)},
            {"actPause", "tasks", "run", -1, becomes("run", TS_PAUSED)},
            {"actStart", "tasks", "paused", -1, becomes("paused", TS_QUEUED)},
            {"actRetry", "tasks", "failed", -1, becomes("failed", TS_QUEUED)},
            {"actDelete", "tasks", "stopped", -1, [this] { return !row("stopped"); }},
            {"actPauseAll", "tasks", "paused", -1, becomes("run", TS_PAUSED)},
            {"actStartAll", "tasks", "run", -1, becomes("stopped", TS_QUEUED)},
            {"actRetryAll", "tasks", "run", -1, becomes("failed", TS_QUEUED)},
            {"actDeleteAll", "tasks", "run", CMessageBox::IDYES,
             [this] { return m_win->taskWidget()->count() == 0; }},
            // The newer item's file is gone: Play says so.
            {"actLibPlay", "library", "", CMessageBox::IDOK,
             [this] { return !m_win->previewWindow(); }},
            {"actLibShow", "library", "", -1, sinkHas(QUrl::fromLocalFile(m_out))},
            {"actLibOpenUrl", "library", "", -1, sinkHas(QUrl(page("newer")))},
            {"actLibRename", "library", "", -1,
             [this] {
                 CTreeView* view = m_win->libraryWidget()->view();
                 return view->isEditing() && view->editedKey() == keyOf("newer");
             }},
            // The format chooser, cancelled: the item stays.
            {"actLibConvert", "library", "", 0, libraryRows(2)},
            {"actLibDelete", "library", "", CMessageBox::IDYES, libraryRows(1)},
            {"actLibClear", "library", "", CMessageBox::IDYES, libraryRows(0)},
            {"actAbout", "", "", 0, [] { return true; }},
            {"actOption", "", "", 0, [] { return true; }},
            {"actUpdate", "", "", -1, [this] { return m_win->updaterProcess() != nullptr; }},
            {"actSupport", "", "", -1, sinkHas(QUrl(kSupportPage))},
            {"actGuide", "", "", -1, sinkHas(QUrl(kOnlineGuide))},
            {"actFacebook", "", "", -1, sinkHas(QUrl(kFacebookPage))},
            {"actTwitter", "", "", -1, sinkHas(QUrl(kTwitterPage))},
            {"actQuit", "", "", -1, [this] { return !m_win->isVisible(); }},
        };
    }

    // The dialog class each action with a dialog opens.
    static QString dialogOf(const QString& action)
    {
        if (action == "actAddUrl") return "CAddUrlUi";
        if (action == "actAbout") return "CAboutDlg";
        if (action == "actOption") return "COptionSetting";
        if (action == "actLibConvert") return "QDialog";  // the format chooser's settings
        return "CMessageBox";
    }

private slots:
    void initTestCase()
    {
        COlvexYoutubeConverter::setSplashEnabled(false);
        g_strBundleId = AppId();
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &m_sink, "open");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void init()
    {
        engine().reset();
        m_sink.opened.clear();
        m_home = std::make_unique<testsupport::PrivateHome>();
        m_out = m_home->path() + "/out";
        QDir().mkpath(m_out);
        open();
        writeHistory();
        open();
        g_Config->setCheckShow(0);
        m_win->DownloadVideoFile({page("wait"), page("run")}, Profile_Desc(), m_out, "", DM_NOW,
                                 true);
        engine().deliverOnThread(keyOf("run").toStdString(), DOWNLOAD_STATE_DOWNLOAD_START, 0,
                                 "/tmp/run.flv");
        QTRY_COMPARE(stateOf("run"), int(TS_DOWNLOADING));
    }

    void cleanup()
    {
        if (m_win) closeWindow();
        engine().reset();
        m_home.reset();
    }

    void everyActionRunsItsCommand_data()
    {
        QTest::addColumn<QString>("action");
        for (const Row& r : rows()) QTest::newRow(r.action) << QString(r.action);
    }
    void everyActionRunsItsCommand()
    {
        QFETCH(QString, action);
        // Every state a row can be in is on the page.
        for (const auto& r : kStoredRows) QVERIFY2(row(r.name), r.name);
        QSet<int> states;
        for (int i = 0; i < m_win->taskWidget()->count(); ++i)
            states << m_win->taskWidget()->item(i)->getItemState();
        QCOMPARE(states.size(), 11);  // -1 is shown (and kept) as 2
        QCOMPARE(m_win->libraryWidget()->getRowCount(), 2);

        Row r;
        for (const Row& candidate : rows())
            if (action == candidate.action) r = candidate;
        if (QByteArray(r.page) == "tasks") {
            m_win->ShowTask();
            click(r.clicked);
            m_indexBefore = m_win->taskWidget()->indexOf(row(r.clicked));
        } else if (QByteArray(r.page) == "library") {
            m_win->showLibrary();
            m_win->libraryWidget()->setCurentIndex(
                m_win->libraryWidget()->rowOfKey(keyOf("newer")));
        }
        QAction* act = m_win->action(action);
        QVERIFY(act);
        QVERIFY2(act->isEnabled(), "the page shown enables it");
        testsupport::ModalAnswerer answerer;
        if (r.answer >= 0) answerer.answer(r.answer);
        act->trigger();
        QTRY_VERIFY2(r.ran(), qPrintable(action + " ran"));
        QCOMPARE(answerer.answered(), r.answer >= 0 ? 1 : 0);
        if (r.answer >= 0) QCOMPARE(answerer.lastClass(), dialogOf(action));
        if (m_win->updaterProcess()) m_win->updaterProcess()->waitForFinished(5000);
    }

    // The table above names every action of the menus and context menus.
    void theTableNamesEveryMenuAction()
    {
        QStringList named;
        for (const Row& r : rows()) named << r.action;
        QStringList menus = menuActions();
        named.sort();
        menus.sort();
        QCOMPARE(named, menus);
    }
};

QTEST_MAIN(ActionsTest)
#include "actions_test.moc"
