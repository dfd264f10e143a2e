// COlvexYoutubeConverter: start-up, widgets, menus, layout, drops, the updater, close.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "aboutdlg.h"
#include "addurl.h"
#include "downproxy.h"
#include "formats/profile.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "links.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"
#include "preview/playwidget.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "skin/pressbutton.h"
#include "skin/skinpicture.h"
#include "splashdlg.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "veska/mdes.h"
#include "welcomewidget.h"
#include "wtreeitem.h"

namespace {
// Only the constructor reads this, so setSplashEnabled takes effect only when it is called before
// the window is built.
bool s_splashEnabled = true;
}

void COlvexYoutubeConverter::setSplashEnabled(bool enabled)
{
    s_splashEnabled = enabled;
}

COlvexYoutubeConverter::COlvexYoutubeConverter(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Registered so that CWTreeItem pointers can travel as arguments of queued signal connections.
    qRegisterMetaType<CWTreeItem*>("CWTreeItem*");
    g_bExitApp = false;
    g_bAddDownUrl = false;

    // The profile list is read from pro.xml beside the executable. g_Config does not exist yet, so
    // the user's copy is set further down, once the settings file is known.
    g_pProfile =
        new Profile(this, "pro", QCoreApplication::applicationDirPath() + "/pro.xml", {}, false);
    g_defultObj = g_pProfile->getCurrentProfile(nullptr);
    connect(g_pProfile, &Profile::profile_Changed, this, &COlvexYoutubeConverter::ProfileChanged);

    // The skin picture fixes the window size, so the background decides the area the layouts have
    // to work in.
    m_background = SkinPixmap(m_ImagePath + "skin/main.png");
    // Device-independent: on a scaled screen the picture is the "@2x" one, of twice the pixels.
    setFixedSize(m_background.deviceIndependentSize().toSize());

    // setUserFile below needs g_Config to find the settings folder, so the settings object has to
    // be created before that call.
    g_Config = new Config(g_strKeyWord, g_strTitle);
    // The format settings the user changes are kept beside the settings file; the list
    // shipped with the program stays as it is.
    g_pProfile->setUserFile(QFileInfo(g_Config->GetSettingsFile()).absolutePath() + "/pro.xml");
    // The store checks g_Config because the destructor deletes it and sets it to null.
    CMessageBox::SetCheckShowStore([](int value) {
        if (!g_Config) return;
        g_Config->setCheckShow(value);
        g_Config->Save();
    });

    // The system's proxy is copied into the settings at every start.
    // A user name goes with it; its password only to the keychain.
    SystemProxyInfo proxy;
    QString password;
    // Once the settings have the password, the local string is overwritten with zeros so its plain
    // text does not stay in this buffer.
    GetSystemProxy(&proxy, &password);
    g_Config->SetSystemProxy(proxy, password);
    password.fill(QChar(0));
    g_Config->Save();

    // The splash is modal: exec blocks the constructor until the timer fires after 1000 to 1999 ms
    // and SplashDlgCloseSlot ends it.
    if (s_splashEnabled) {
        m_splash = new QSplashDlg;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            m_splash->move(desk.x() + (desk.width() - m_splash->width()) / 2,
                           desk.y() + (desk.height() - m_splash->height()) / 2);
        }
        m_splashTimer = new QTimer;
        connect(m_splashTimer, &QTimer::timeout, this, &COlvexYoutubeConverter::SplashDlgCloseSlot);
        m_splashTimer->start(1000 + int(QRandomGenerator::global()->bounded(1000)));
        m_splash->exec();
    }

    // The order matters. Menus look actions up by name, menus and signals need the widgets, and
    // the layout places them. The welcome page is shown first.
    createWidgets();
    createActions();
    createMenus();
    createDesktop();
    connectSignals();
    createLayout();
    setWidgetVisible(true, false, false);
    setAcceptDrops(true);

    setWindowTitle(g_strTitle);
    // Gives a normal window with a title, close and minimise buttons, and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    // The task manager's settings block is filled before CDown is built from it. It holds the
    // state callback, the stream merge, the history and data files, and the download limit.
    m_pInfo = new tagDownInfo;
    m_pInfo->pfnStateCallback = &COlvexYoutubeConverter::Download_RecvStateCallback;
    m_pInfo->pfnCopyStreams = &MdesCopyStreams;  // merges stream downloads' parts
    m_pInfo->strHistoryFile = g_Config->GetXMLFile();
    m_pInfo->strDataPath = g_Config->GetSourceFile();
    m_pInfo->strAppDataPath = g_appdatePath;
    // When the use-max-run setting is 0, the limit is forced to 5 and saved back to the settings.
    if (g_Config->getUseMaxRun() != 0) {
        m_pInfo->nMaxDownload = g_Config->getMaxRunValue();
    } else {
        m_pInfo->nMaxDownload = 5;
        g_Config->setMaxRunValue(5);
        g_Config->Save();
    }

    // The conversion engine is set up before CConvert, which is given its handle.
    m_pTimeline = CConvertInit(g_strBundleId.toLocal8Bit().constData(), -1);
    m_pDown = new CDown(m_pInfo, this);
    // The callback only emits sglHistorySaved, which connectSignals queues to historySaved on the
    // GUI thread.
    m_pDown->setHistoryTold(
        [this](bool ok, const QString& reason) { emit sglHistorySaved(ok, reason); });
    // The proxy and resolver are applied to CDown here, right after it exists.
    setDownProxy();
    SetDownResolver(m_pDown, *g_Config);
    m_pConvert = new CConvert(m_pTimeline, this, &COlvexYoutubeConverter::CallBackCoverter);

    // The saved history is loaded last, when the task manager, the converter and the widgets it
    // fills all exist.
    if (QFileInfo::exists(g_Config->GetXMLFile())) LoadVideoInfo();
}

COlvexYoutubeConverter::~COlvexYoutubeConverter()
{
    // m_probes is waited on first so that none of its work is still running while the objects
    // below are deleted.
    m_probes.waitForDone();
    // A window torn down without its close path (a failed start) still stops its downloads:
    // the task manager must not be deleted with requests running.
    if (!g_bExitApp && m_pDown) {
        g_bExitApp = true;
        // Each task whose state counts as active is stopped through its MD5 key.
        for (int i = 0; i < m_taskWidget->count(); ++i)
            if (IsActiveDownload(m_taskWidget->item(i)->getItemState()))
                m_pDown->StopAll(m_taskWidget->item(i)->getMD5(), true);
    }
    // The settings are saved before g_Config is deleted and set to null, which is what the
    // message-box store checks.
    g_Config->Save();
    delete g_Config;
    g_Config = nullptr;
    delete g_pProfile;
    g_pProfile = nullptr;
    // The history callback is removed before CDown is deleted, so nothing emits into a window that
    // is being destroyed.
    if (m_pDown) m_pDown->setHistoryTold(nullptr);
    delete m_pDown;
    m_pDown = nullptr;
    delete m_pInfo;
    delete m_taskWidget;
    m_taskWidget = nullptr;
    // The conversion engine is uninitialised, and then CConvert, which was built on its handle, is
    // deleted.
    CConvertUnInit(m_pTimeline);
    m_pTimeline = nullptr;
    delete m_pConvert;
    m_pConvert = nullptr;
    delete m_updater;
    m_updater = nullptr;
    delete m_pPlayWidget.data();
    g_convetList.clear();
}

void COlvexYoutubeConverter::SplashDlgCloseSlot()
{
    // Disconnecting first stops any further timeout from re-entering this slot. done(0) ends the
    // splash's exec so the constructor can continue, and deleteLater waits until that exec has
    // unwound.
    if (m_splashTimer) m_splashTimer->disconnect();
    if (m_splash) m_splash->done(0);
    delete m_splashTimer;
    m_splashTimer = nullptr;
    if (m_splash) m_splash->deleteLater();
    m_splash = nullptr;
}

void COlvexYoutubeConverter::createWidgets()
{
    // Single-shot, so the modal add-URL dialog opens from the event loop after the drop or
    // hand-over that started it has returned.
    m_addUrlTimer = new QTimer(this);
    m_addUrlTimer->setSingleShot(true);
    connect(m_addUrlTimer, &QTimer::timeout, this, &COlvexYoutubeConverter::showAddUrlUi);

    m_libWidget = new CLibraryWidget(this);
    // m_library is the same object, used in the layout and in setWidgetVisible.
    m_library = m_libWidget;
    m_libraryPop = m_libWidget->createMenuPop();
    m_taskWidget = new CTaskWidget(this);
    m_welcome = new CWelcomeWidget(this);

    m_tabTask = new CPressButton(m_ImagePath + "skin/tasklist.png", QString(), this, 1, 0, 0);
    m_tabTask->setToolTip(tr("Task list"));
    m_tabLibrary = new CPressButton(m_ImagePath + "skin/library.png", QString(), this, 0, 0, 0);
    m_tabLibrary->setToolTip(tr("Library"));
    m_btnList = new CPressButton(m_ImagePath + "skin/li.png", QString(), this, 1, 0, 0);
    m_btnList->setToolTip(tr("Show as list"));
    m_btnCover = new CPressButton(m_ImagePath + "skin/sh.png", QString(), this, 0, 0, 0);
    m_btnCover->setToolTip(tr("Cover flow"));
    m_btnList->hide();
    m_btnCover->hide();

    // Helper for the toolbar buttons. Start, pause and delete-task begin disabled.
    auto button = [this](const QString& picture, const QString& tip, bool enabled) {
        auto* b = new CButton(picture, QString(), this, 0);
        b->setToolTip(tip);
        b->setEnabled(enabled);
        return b;
    };
    m_btnAddUrl = button(m_ImagePath + "skin/addurl.png", tr("Add a URL"), true);
    m_btnPlay = button(m_ImagePath + "skin/play.png", tr("Play"), true);
    m_btnShow = button(m_ImagePath + "skin/show.png", tr("Show in folder"), true);
    m_btnStart = button(m_ImagePath + "skin/start.png", tr("Start task"), false);
    m_btnPause = button(m_ImagePath + "skin/pause.png", tr("Pause task"), false);
    m_btnDelete = button(m_ImagePath + "skin/delete.png", tr("Delete task"), false);
    m_btnDeleteLib = button(m_ImagePath + "skin/delete.png", tr("Delete item"), true);

    // Each of the four toolbar slots is a stack. Page 0 holds the library button and page 1 the
    // task button, and slot 0 holds only Add URL. For example, slot 1 shows Start task at first
    // and shows Play when page 0 is chosen.
    QWidget* pages[4][2] = {{m_btnAddUrl, nullptr},
                            {m_btnPlay, m_btnStart},
                            {m_btnShow, m_btnPause},
                            {m_btnDeleteLib, m_btnDelete}};
    for (int i = 0; i < 4; ++i) {
        m_stack[i] = new QStackedWidget(this);
        m_stack[i]->addWidget(pages[i][0]);
        if (pages[i][1]) m_stack[i]->addWidget(pages[i][1]);
        // The stack is sized from page 0, so both pages of a slot share that button's size.
        m_stack[i]->setFixedSize(pages[i][0]->size());
        // Slots that have one show their task page first, the same page ShowTask selects.
        m_stack[i]->setCurrentIndex(pages[i][1] ? 1 : 0);
    }
}

// The object name is what action() and createMenus find the action by. The trigger is connected to
// a member slot of this window.
template <typename Slot>
QAction* COlvexYoutubeConverter::makeAction(const QString& name, const QString& text, Slot slot)
{
    auto* act = new QAction(text, this);
    act->setObjectName(name);
    connect(act, &QAction::triggered, this, slot);
    return act;
}

QAction* COlvexYoutubeConverter::action(const QString& name) const
{
    // Searches this window's children by object name and returns nullptr when no action has that
    // name.
    return findChild<QAction*>(name);
}

void COlvexYoutubeConverter::createActions()
{
    using W = COlvexYoutubeConverter;
    QAction* add = makeAction("actAddUrl", tr("Add a URL"), &W::showAddUrlUi);
    add->setShortcut(QKeySequence("Alt+A"));
    makeAction("actOpenUrl", tr("Check source page"), &W::downloadItemOpenUrl);
    makeAction("actQueue", tr("Queue"), &W::downloadItemQueue);
    makeAction("actMoveUp", tr("Move up"), &W::downloadItemMoveUp);
    makeAction("actMoveDown", tr("Move down"), &W::downloadItemMoveDown);
    makeAction("actPause", tr("Pause"), &W::downloadItemPause);
    makeAction("actStart", tr("Start"), &W::downloadItemStart);
    makeAction("actRetry", tr("Retry"), &W::DownloadItemRetry);
    // qOverload picks the DownloadItemDelete overload that takes no arguments.
    makeAction("actDelete", tr("Delete"), qOverload<>(&W::DownloadItemDelete));
    makeAction("actPauseAll", tr("Pause all"), &W::DownloadItemPauseAll);
    makeAction("actStartAll", tr("Start all"), &W::DownloadItemStartAll);
    makeAction("actRetryAll", tr("Retry all"), &W::DownloadItemStartAll);
    makeAction("actDeleteAll", tr("Delete all"), &W::downloadItemDeleteAll);
    makeAction("actQuit", tr("Quit"), &W::quitProgram)->setShortcut(QKeySequence("Ctrl+Q"));
    makeAction("actLibPlay", tr("Play"), &W::librayItemPlay2);
    makeAction("actLibShow", tr("Show in folder"), &W::librayItemOpenFolder);
    makeAction("actLibOpenUrl", tr("Check source page"), &W::librayItemOpenUrl);
    makeAction("actLibRename", tr("Rename"), &W::librayItemRename);
    makeAction("actLibConvert", tr("Convert"), &W::librayItemConvert);
    makeAction("actLibDelete", tr("Delete"), &W::librayItemDelete);
    makeAction("actLibClear", tr("Empty all"), &W::librayItemClear);
    // The menu roles let a platform menu move About and Options to its own standard places.
    makeAction("actAbout", tr("About"), &W::showAbout)->setMenuRole(QAction::AboutRole);
    makeAction("actUpdate", tr("Check for updates"), &W::showUpdate);
    makeAction("actSupport", tr("Support"), &W::linkSupport);
    makeAction("actGuide", tr("Online guide"), &W::linkOnline);
    makeAction("actOption", tr("Option"), &W::showSetProxy)->setMenuRole(QAction::PreferencesRole);
    makeAction("actFacebook", tr("Find us on Facebook"), &W::linkFaceBook);
    makeAction("actTwitter", tr("Find us on Twitter"), &W::linkTwitter);
}

void COlvexYoutubeConverter::createMenus()
{
    // Each empty name in the list becomes a separator.
    auto fill = [this](QMenu* menu, const QStringList& names) {
        for (const QString& name : names) {
            if (name.isEmpty())
                menu->addSeparator();
            else
                menu->addAction(action(name));
        }
    };
    m_menuBar = new QMenuBar(this);
    // The menu bar stays inside the window at a fixed 250 pixels instead of using the platform's
    // menu bar. createLayout places it at the top-left.
    m_menuBar->setNativeMenuBar(false);
    m_menuBar->setFixedWidth(250);
    m_taskMenu = m_menuBar->addMenu(tr("Task"));
    fill(m_taskMenu, {"actAddUrl", "", "actQueue", "actMoveUp", "actMoveDown", "", "actPauseAll",
                      "actStartAll", "actRetryAll", "actDeleteAll", "", "actQuit"});
    m_libraryMenu = m_menuBar->addMenu(tr("Library"));
    fill(m_libraryMenu, {"actLibPlay", "actLibShow", "", "actLibRename", "actLibConvert",
                         "actLibDelete", "", "actLibClear"});
    m_helpMenu = m_menuBar->addMenu(tr("Help"));
    fill(m_helpMenu, {"actAbout", "actOption", "actUpdate", "", "actSupport", "actGuide", "",
                      "actFacebook", "actTwitter"});
    // The context menus reuse the same QAction objects as the menu bar, so enabling or disabling
    // an action changes it in both places.
    fill(m_taskWidget->createMenuPop(), {"actStart", "actPause", "actRetry", "actDelete", "",
                                         "actMoveUp", "actMoveDown", "", "actOpenUrl"});
    fill(m_libraryPop, {"actLibPlay", "actLibShow", "", "actLibRename", "actLibConvert",
                        "actLibDelete", "", "actLibOpenUrl"});
}

void COlvexYoutubeConverter::connectSignals()
{
    connect(m_tabTask, &CPressButton::clicked, this, &COlvexYoutubeConverter::ShowTask);
    connect(m_tabLibrary, &CPressButton::clicked, this, &COlvexYoutubeConverter::showLibrary);
    connect(m_btnList, &CPressButton::clicked, this, &COlvexYoutubeConverter::changeLiState);
    connect(m_btnCover, &CPressButton::clicked, this, &COlvexYoutubeConverter::changeShState);
    connect(m_btnAddUrl, &CButton::clicked, this, &COlvexYoutubeConverter::showAddUrlUi);
    connect(m_btnPlay, &CButton::clicked, this, &COlvexYoutubeConverter::librayItemPlay2);
    connect(m_btnShow, &CButton::clicked, this, &COlvexYoutubeConverter::librayItemOpenFolder);
    connect(m_btnStart, &CButton::clicked, this, &COlvexYoutubeConverter::btnTaskStart);
    connect(m_btnPause, &CButton::clicked, this, &COlvexYoutubeConverter::btnTaskPause);
    connect(m_btnDelete, &CButton::clicked, this, &COlvexYoutubeConverter::btnTaskDelete);
    connect(m_btnDeleteLib, &CButton::clicked, this, &COlvexYoutubeConverter::DeleteLibrary);
    connectLibrary();

    // Engine events: emitted on engine threads, always run queued on the GUI thread, in order.
    // Queued also for a refusal reported on the GUI thread itself, so no command is re-entered
    // from inside a task-manager call.
    const auto q = Qt::QueuedConnection;
    connect(this, &COlvexYoutubeConverter::sglUpdateDownloadUI, this,
            &COlvexYoutubeConverter::updateDownloadPercent, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateInfo, this,
            &COlvexYoutubeConverter::UpdateVideoInfo, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateImgMap, this,
            &COlvexYoutubeConverter::updateImgMapUI, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateSpeed, this,
            &COlvexYoutubeConverter::updateSpeedUi, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateVideoSize, this,
            &COlvexYoutubeConverter::updateVideoSizeUi, q);
    connect(this, &COlvexYoutubeConverter::sendChangeState, this,
            &COlvexYoutubeConverter::ChangeItemState, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateItemStart, this,
            &COlvexYoutubeConverter::updateItemStartUi, q);
    connect(this, &COlvexYoutubeConverter::sglConvertHandOver, this,
            &COlvexYoutubeConverter::convertHandOver, q);
    connect(this, &COlvexYoutubeConverter::sglUpdateItemCovertUI, this,
            &COlvexYoutubeConverter::updateItemCovertPercent, q);
    connect(this, &COlvexYoutubeConverter::sglConvertNotNeeded, this,
            &COlvexYoutubeConverter::convertNotNeeded, q);
    // This connection uses the default type: it runs at once when emitted on the GUI thread and is
    // queued when emitted from another thread.
    connect(this, &COlvexYoutubeConverter::sglReStartConverter, this,
            &COlvexYoutubeConverter::restartConverter);
    connect(this, &COlvexYoutubeConverter::sglUpdateConvertUI, this,
            &COlvexYoutubeConverter::updateConvertUIFunc, q);
    connect(this, &COlvexYoutubeConverter::sglHistorySaved, this,
            &COlvexYoutubeConverter::historySaved, q);
}

void COlvexYoutubeConverter::createLayout()
{
    // The top row holds the four toolbar stacks with fixed gaps, then the list and cover-flow
    // switches aligned to the bottom. The 26-pixel top margin leaves room for the menu bar placed
    // by hand.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(1, 26, 12, 0);
    top->setSpacing(0);
    top->addSpacing(18);
    top->addWidget(m_stack[0]);
    top->addSpacing(40);
    top->addWidget(m_stack[1]);
    top->addSpacing(38);
    top->addWidget(m_stack[2]);
    top->addSpacing(38);
    top->addWidget(m_stack[3]);
    top->addStretch();
    top->addWidget(m_btnList, 0, Qt::AlignBottom);
    top->addWidget(m_btnCover, 0, Qt::AlignBottom);

    auto* tabs = new QWidget(this);
    tabs->setFixedWidth(100);
    auto* tabBox = new QVBoxLayout(tabs);
    tabBox->setContentsMargins(11, 5, 0, 0);
    tabBox->setSpacing(0);
    tabBox->addWidget(m_tabTask);
    tabBox->addSpacing(3);
    tabBox->addWidget(m_tabLibrary);
    tabBox->addStretch();

    // The welcome page, the library and the task list share one grid cell, and setWidgetVisible
    // decides which of them is seen.
    auto* cell = new QGridLayout;
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(m_welcome, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    cell->addWidget(m_library, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    cell->addWidget(m_taskWidget, 0, 0, Qt::AlignTop | Qt::AlignLeft);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(tabs, 0, Qt::AlignTop);
    body->addLayout(cell);
    body->addStretch();

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addLayout(top);
    whole->addSpacing(3);
    whole->addLayout(body);
    // The menu bar is in no layout, and raise keeps it above the widgets laid out beneath it.
    m_menuBar->move(0, 0);
    m_menuBar->raise();
}

void COlvexYoutubeConverter::setWidgetVisible(bool welcome, bool library, bool tasks)
{
    m_welcome->setVisible(welcome);
    m_library->setVisible(library);
    // The list and cover-flow switches are shown only together with the library.
    m_btnList->setVisible(library);
    m_btnCover->setVisible(library);
    m_taskWidget->setVisible(tasks);
}

void COlvexYoutubeConverter::showAddUrlUi()
{
    // Stopping the timer keeps a start that is already pending from opening a second dialog after
    // this one closes. Drops are refused while the dialog is open.
    m_addUrlTimer->stop();
    setAcceptDrops(false);
    {
        // When no drop is pending, the first queued address seeds the dialog and the rest are
        // added to it. Pending {a, b} gives a first with b added, while a pending drop d with {a,
        // b} gives d first with a and b added.
        QStringList more = m_pendingAddresses;
        m_pendingAddresses.clear();
        const QString first =
            m_pendingDrop.isEmpty() && !more.isEmpty() ? more.takeFirst() : m_pendingDrop;
        CAddUrlUi dialog(first, this, Qt::Dialog);
        dialog.addAddresses(more);
        // While the dialog runs, openAddresses passes new addresses to it through m_addUrl instead
        // of queueing them.
        m_addUrl = &dialog;
        m_lastAddUrlText = first;
        ++m_addUrlShown;
        dialog.exec();
    }
    // The drop text is cleared after the dialog closes, so it is not offered again.
    m_pendingDrop.clear();
    setAcceptDrops(true);
}

CAddUrlUi* COlvexYoutubeConverter::addUrlDialog() const
{
    return m_addUrl.data();
}

void COlvexYoutubeConverter::openAddresses(const QStringList& addresses)
{
    // The window is restored and brought forward even for an empty list, so a plain second start
    // just shows the running window.
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
    if (addresses.isEmpty()) return;
    if (m_addUrl) {
        m_addUrl->addAddresses(addresses);
        m_addUrl->raise();
        m_addUrl->activateWindow();
        return;
    }
    // Addresses that arrive before the dialog opens accumulate here, and all of them go to the one
    // dialog.
    m_pendingAddresses += addresses;
    // Opened from the event loop: the caller (a socket's read) returns before the dialog runs.
    m_addUrlTimer->start(0);
}

void COlvexYoutubeConverter::ShowTask()
{
    // Stacks 1 to 3 switch to their task buttons, while stack 0 keeps Add URL.
    for (int i = 1; i < 4; ++i) m_stack[i]->setCurrentIndex(1);
    m_tabTask->SetState(CPressButton::Pressed);
    m_tabLibrary->SetState(CPressButton::Normal);
    // With no tasks, the welcome page takes the empty list's place and the task buttons are
    // disabled.
    if (m_taskWidget->count() == 0) {
        setAllBtnState(false);
        setWidgetVisible(true, false, false);
        return;
    }
    setActionEnabled();
    setWidgetVisible(false, false, true);
    // The current task, or the first one if none is current, is selected, and applyRowRule sets
    // the controls for it. Move up is then turned off, and Move down stays on only with two or
    // more tasks.
    CWTreeItem* current = m_taskWidget->currentItem();
    if (!current) current = m_taskWidget->item(0);
    m_taskWidget->setCurrentItem(current);
    applyRowRule(current);
    action("actMoveUp")->setEnabled(false);
    action("actMoveDown")->setEnabled(m_taskWidget->count() >= 2);
}

void COlvexYoutubeConverter::changeLiState()
{
    m_btnList->SetState(CPressButton::Pressed);
    m_btnCover->SetState(CPressButton::Normal);
    // Only the switch buttons change here; the library widget changes its own view.
    m_libWidget->showLib();
}

void COlvexYoutubeConverter::changeShState()
{
    m_btnList->SetState(CPressButton::Normal);
    m_btnCover->SetState(CPressButton::Pressed);
    m_libWidget->showSh();
}

void COlvexYoutubeConverter::showAbout()
{
    if (isMinimized()) showNormal();
    CAboutDlg about(g_strTitle, kSupportPage, kHomePage, this);
    about.exec();
}

QString COlvexYoutubeConverter::updaterProgram() const
{
    // The updater beside the executable is used when it can be run. Otherwise the program looks in
    // libexec, so /usr/bin gives /usr/libexec/tovaro/update after cleanPath resolves the "..".
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + "/update";
    if (QFileInfo(beside).isExecutable()) return beside;
    return QDir::cleanPath(dir + "/../libexec/tovaro/update");
}

QStringList COlvexYoutubeConverter::updaterArguments() const
{
    // The first argument is this window's object name. Proxy details are added only when use-proxy
    // is 1, as the host, the port and three empty strings.
    QStringList args{objectName()};
    // Host and port only: credentials never reach a command line.
    if (g_Config->GetUseProxy() == 1)
        args << "-setProxy" << g_Config->GetProxyHost() << g_Config->GetProxyPort() << ""
             << ""
             << "";
    // The update address, product name and version are followed by fixed display options.
    args << "-url" << TOVARO_UPDATE_URL << "-product" << g_strRegName << "-ver" << g_strVersion
         << "-showerr"
         << "1"
         << "-language"
         << "eng"
         << "-lskin"
         << "en";
    return args;
}

void COlvexYoutubeConverter::showUpdate(bool)
{
    // An updater still running keeps its window: deleting its process object would kill it.
    if (m_updater && m_updater->state() != QProcess::NotRunning) return;
    // A finished process object is deleted and a new one started each time. Its parent is this
    // window.
    delete m_updater;
    m_updater = new QProcess(this);
    m_updater->start(updaterProgram(), updaterArguments());
}

void COlvexYoutubeConverter::AutoUpdate()
{
    // The setting maps to an interval in days: 1 uses the user's day count, 2 gives 1, 3 gives 7
    // and 4 gives 30. Any other value gives 0.
    int interval = 0;
    switch (g_Config->GetAutoUpdate()) {
        case 1:
            interval = g_Config->GetAutoDays();
            break;
        case 2:
            interval = 1;
            break;
        case 3:
            interval = 7;
            break;
        case 4:
            interval = 30;
            break;
        default:
            interval = 0;
            break;
    }
    const QDate last = g_Config->GetDate();
    const QDate today = QDate::currentDate();
    // With setting 3 and a last check three days ago, days is 3, which is below 7, so nothing
    // happens. At eight days, or with a future or invalid date, today is recorded and the check
    // runs. With an interval of 0 the check always runs.
    if (last.isValid() && today.year() >= last.year() && last.year() > 0) {
        const qint64 days = last.daysTo(today);
        if (days >= 0 && days < interval) return;
    }
    // Today is stored before showUpdate is called, and showUpdate returns at once if an updater is
    // still running.
    g_Config->SetDate(today);
    showUpdate(true);
}

void COlvexYoutubeConverter::linkSupport()
{
    // Whether the page actually opened is ignored by each of these link slots.
    OpenWebPage(kSupportPage);
}

void COlvexYoutubeConverter::linkOnline()
{
    OpenWebPage(kOnlineGuide);
}

void COlvexYoutubeConverter::linkFaceBook()
{
    OpenWebPage(kFacebookPage);
}

void COlvexYoutubeConverter::linkTwitter()
{
    OpenWebPage(kTwitterPage);
}

// Takes no action when the profile changes.
void COlvexYoutubeConverter::ProfileChanged(QImage*, QString) {}

void COlvexYoutubeConverter::keyPressEvent(QKeyEvent* event)
{
    // Escape would otherwise reach QDialog, which rejects and closes the window; here it is
    // swallowed.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void COlvexYoutubeConverter::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The skin picture is drawn first, so the base class and the child widgets paint over it.
    p.drawPixmap(0, 0, m_background);
    p.end();
    QDialog::paintEvent(event);
}

void COlvexYoutubeConverter::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted, and dropEvent keeps only text.
    event->acceptProposedAction();
}

void COlvexYoutubeConverter::dropEvent(QDropEvent* event)
{
    // Non-text drops are ignored. The text is split on whitespace, and the dialog opens 100 ms
    // later from the timer, after the drop has returned.
    if (!event->mimeData() || !event->mimeData()->hasText()) return;
    const QStringList parts =
        event->mimeData()->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        m_pendingDrop = part;
        m_addUrlTimer->start(100);
    }
}

void COlvexYoutubeConverter::closeEvent(QCloseEvent* event)
{
    // With the setting, closing the window leaves the program in the tray; Quit ends it.
    if (!m_quitting && m_tray && m_tray->isVisible() && g_Config->getKeepInTray() != 0) {
        hide();
        event->ignore();
        return;
    }
    // With the confirm setting at 1 and a download or conversion running, any answer other than
    // Quit cancels the close.
    if (g_Config->getCheckShow() == 1 &&
        (m_pDown->HaveDownloadingTask() || m_pConvert->HaveConvertingVideo())) {
        CMessageBox box(g_strTitle, tr("Some tasks unfinished. Would you like to quit at once?"),
                        true, CMessageBox::IconInformation, CMessageBox::ButtonsCancelQuit, false,
                        this);
        if (box.show() != CMessageBox::IDQUIT) {
            event->ignore();
            return;
        }
    }
    // From here the program is leaving. Downloads are paused and the task and library states are
    // saved, in that order, before the history file is written.
    g_bExitApp = true;
    DownloadItemPauseAll();
    saveDownloadItemState();
    saveLibItemState();
    QString reason;
    if (!m_pDown->SaveToFile(g_Config->GetXMLFile(), &reason)) {
        // Quitting now loses what changed since the last good save: the user decides.
        CMessageBox box(g_strTitle, HistorySaveFailedText(reason), false, CMessageBox::IconError,
                        CMessageBox::ButtonsCancelQuit, false, this);
        if (box.show() != CMessageBox::IDQUIT) {
            // Staying after a failed save clears g_bExitApp again, so the program keeps running.
            g_bExitApp = false;
            event->ignore();
            return;
        }
    }
    // The player window is closed along with the main window.
    if (m_pPlayWidget) m_pPlayWidget->close();
    event->accept();
}
