#pragma once
// COlvexYoutubeConverter: the main window. Its members are split by concern:
//   mainwindow.cpp        start-up, widgets, menus, layout, drops, update start, close
//   downloadcontrol.cpp   engine events, adding tasks, task commands
//   enabling.cpp          which commands are enabled: the row rule table
//   taskhistory.cpp       task rows rebuilt from the history, states written back
//   fileprobes.cpp        duration and picture size read from a task's file
//   librarycontrol.cpp    library slots
//   conversioncontrol.cpp conversion starts, the waiting list, progress and the move of a
//                         finished task into the library
//   desktopcontrol.cpp    the tray, desktop notifications, the clipboard hint

#include <QDialog>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include "downloadinfo.h"
#include "formats/profiledesc.h"
#include "stateinfo.h"

class CAddUrlUi;
class CButton;
class CConvert;
class CLibraryWidget;
class CPlayWidget;
class CDesktopNotifier;
class CDown;
class CPressButton;
class CTaskWidget;
class CWTreeItem;
class CWelcomeWidget;
class QAction;
class QMenu;
class QMenuBar;
class QProcess;
class QLabel;
class QStackedWidget;
class QSystemTrayIcon;
class QToolButton;
class QTimer;
struct tagDownInfo;
struct tagTMdesProgInfo;

class COlvexYoutubeConverter : public QDialog {
    Q_OBJECT
public:
    // sglUpdateDownloadUI's state: the engine's code (DOWNLOAD_STATE_DOWNLOAD_SUCCESS or
    // DOWNLOAD_STATE_PROGRESS), or this: an information-only task has its thumbnail, its end.
    static constexpr int kThumbnailEndsTask = -100;
    // sendChangeState's state: how the task failed. Any other value pauses the row and starts
    // again a task set aside with "Queue".
    enum TFailure { FAIL_PARSE = -1, FAIL_DOWNLOAD = 4 };

    explicit COlvexYoutubeConverter(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~COlvexYoutubeConverter() override;

    // The splash blocks construction for one to two seconds; tests and benchmarks turn it off.
    static void setSplashEnabled(bool enabled);
    // Decides whether the automatic update check is due and starts it.
    void AutoUpdate();
    void setWidgetVisible(bool welcome, bool library, bool tasks);

    // The engine's events arrive here through CDown, on engine threads: only signals leave.
    static int Download_RecvStateCallback(void* owner, const char* key, int code,
                                          const void* payload);
    // The converter's progress callback (conversion control).
    static int CallBackCoverter(tagTMdesProgInfo* info, void* user);

    CTaskWidget* taskWidget() const { return m_taskWidget; }
    CWelcomeWidget* welcomeWidget() const { return m_welcome; }
    CDown* down() const { return m_pDown; }
    CConvert* converter() const { return m_pConvert; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* action(const QString& name) const;  // by object name, e.g. "actStart"
    CButton* startButton() const { return m_btnStart; }
    CButton* pauseButton() const { return m_btnPause; }
    CButton* deleteButton() const { return m_btnDelete; }
    QProcess* updaterProcess() const { return m_updater; }
    QStringList updaterArguments() const;
    QString updaterProgram() const;
    CWTreeItem* getTreeItem(const QString& key) const;
    CLibraryWidget* libraryWidget() const { return m_libWidget; }
    // The preview window while it is open, and the key of the item it shows.
    CPlayWidget* previewWindow() const;
    QString previewKey() const { return m_strPreviewKey; }
    // The task key of the library's current row; empty when none.
    QString currentLibraryKey() const;
    // Addresses handed over by a later start (or given to this one): the window comes to the
    // front and the add-URL dialog gets them (the open one, or one opened for them).
    void openAddresses(const QStringList& addresses);
    // Desktop control (desktopcontrol.cpp).
    CDesktopNotifier* notifier() const { return m_notifier; }
    // The tray icon where the desktop has a tray, else null; its menu always exists.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    // The overall progress the tray shows: active tasks and their mean progress.
    QString trayToolTip() const;
    // The clipboard hint under the toolbar and the address it offers (empty: hidden).
    QWidget* clipboardHint() const { return m_clipHint; }
    QString clipboardAddress() const { return m_clipAddress; }
    // The add-URL dialog while it is open.
    CAddUrlUi* addUrlDialog() const;
    // The text the add-URL dialog was last opened with, and how often it was opened.
    QString lastAddUrlText() const { return m_lastAddUrlText; }
    int addUrlShownCount() const { return m_addUrlShown; }

signals:
    void sglUpdateDownloadUI(QString szTaskID, int state, double Value);
    void sglUpdateInfo(QString str);
    void sglUpdateImgMap(QString szTaskID);
    void sglUpdateSpeed(QString szTaskID, double dlValue);
    void sglUpdateVideoSize(QString szTaskID, double dlValue);
    void sendChangeState(QString szTaskID, QString strError, int state);
    void sglUpdateItemStart(QString szTaskID);
    void sglUpdateItemCovertUI(QString szTaskID, int nFileID, int iWorkId);
    void sglReStartConverter(CWTreeItem* pItem);
    // The code-4 hand-over, queued right after the progress signal of the same event.
    void sglConvertHandOver(QString szTaskID);
    // A converter report (media id, work id, hundredths, ms left, ms used), queued from the
    // converter's threads.
    void sglUpdateConvertUI(int iID, int iWorkID, int iPrent, long llTimeLeft, long llTimeUsed);

public slots:
    // Window (mainwindow.cpp).
    void showAddUrlUi();
    void ShowTask();
    // The Quit command: the close path, whatever the tray setting says.
    void quitProgram();
    // Looks at the clipboard once (the window gained focus): an http(s) address that is no
    // task yet is offered by the hint.
    void offerClipboard();
    // The hint's click: the offered address is added as "Download now" adds it.
    void takeClipboardAddress();
    void changeLiState();
    void changeShState();
    void showAbout();
    void showUpdate(bool);
    void linkSupport();
    void linkOnline();
    void linkFaceBook();
    void linkTwitter();
    void SplashDlgCloseSlot();
    void showSetProxy();
    void setDownProxy();
    void ProfileChanged(QImage*, QString);

    // Download control (downloadcontrol.cpp).
    void DownloadVideoFile(QStringList HttpList, Profile_Desc desc, QString strSavePath,
                           QString strPerfile, int nDownLoadNow, bool bOrgFormat);
    void updateDownloadPercent(QString key, int state, double value);
    void updateImgMapUI(QString key);
    void updateSpeedUi(QString key, double speed);
    void updateVideoSizeUi(QString key, double size);
    void ChangeItemState(QString key, QString text, int state);
    void updateItemStartUi(QString key);
    void convertHandOver(QString key);
    void TaskItemStart(CWTreeItem* item);
    void TaskItemPause(CWTreeItem* item);
    void DownloadItemDelete(CWTreeItem* item);
    void downloadItemStart();
    void downloadItemPause();
    void DownloadItemDelete();
    void DownloadItemRetry();
    void btnTaskStart();
    void btnTaskPause();
    void btnTaskDelete();
    void DownloadItemStartAll();
    void DownloadItemPauseAll();
    void downloadItemDeleteAll();
    void downloadItemQueue();
    void downloadItemMoveUp();
    void downloadItemMoveDown();
    void downloadItemOpenUrl();
    void TaskItemClick(bool rightButton, QPoint pos);
    void TaskItemDoubleClick(QPoint pos);

    // The task list's rows from the history (taskhistory.cpp): a task's title arrived.
    void UpdateVideoInfo(QString key);
    void updateDownListInfo(CDownloadInfo* info);

    // Enabling (enabling.cpp).
    void SelectMore();
    void setButtonState(bool b);
    void setAllBtnState(bool b);
    void setAllBtnState2();
    void setActionEnabled();
    void ShowTask2();
    void setMoveupMovedownState(CWTreeItem* item);

    // Library control (librarycontrol.cpp).
    void showLibrary();
    void librayItemPlay2();
    void librayItemOpenFolder();
    void librayItemOpenUrl();
    void librayItemRename();
    void librayItemConvert();
    void librayItemDelete();
    void librayItemClear();
    void DeleteLibrary();
    void addLibrayItem(CDownloadInfo* info);
    void LibrayItemClicked(int cnt, QPoint point);
    void LibrayItemDoubleClicked(QModelIndex index);
    void librayItemPlay(int iCurrent);
    void librayItemPlay();
    void ChangeItemName(QString strName);

    // Conversion control (conversioncontrol.cpp).
    void updateItemCovertPercent(QString key, int nFileID, int iWorkId);
    void restartConverter(CWTreeItem* item);
    void ConvertVideo(int iRow);
    void startConvertOrRedowdnloadVideo(QString TaskID, bool bReStart);
    void backProcess(int iFileId, int iWorkId);
    void updateConvertUIFunc(int iID, int iWorkID, int iPrent, long llTimeLeft, long llTimeUsed);
    void updateConvertPercent(QString szTaskID, int iWorkID, int iPrent, long llTimeLeft,
                              long llTimeUsed);
    void showConvertErrorMessage(int iError);

public:
    bool isHaveDownloaded(const QString& key);
    bool DeleteVideo(const QString& key);
    // taskhistory.cpp
    void LoadVideoInfo();
    void saveDownloadItemState();
    void CopyItem(CDownloadInfo* info, CWTreeItem* item);
    // librarycontrol.cpp
    void saveLibItemState();
    // Puts a finished task on top of the library (the history at start, a finished conversion).
    void addLibraryItem(CDownloadInfo* info);
    void DeleteItem();
    void DeleteLibrayExistFile(int row);
    void setSelectionLibItem(const QString& key);
    bool libraryHasKey(const QString& key) const;

    // Conversion control (conversioncontrol.cpp). GUI thread only.
    void StartConvert(const QString& key, const QString& source, Profile_Desc& profile,
                      const QString& output);
    void AutoConvert();
    void SaveWorkID(const QString& key, int fileId, int workId, TStateInfo state, long long size);
    void showCovertError(const QString& key, const QString& text);
    // Download control's report of a conversion it started (or could not start).
    void callBackCovertProcess(const char* key, int fileId, int workId);
    // Keys refused with -6, oldest first; each at most once.
    QStringList waitingConversions() const { return waitConvertList; }
    // Records the picture size of the task's downloaded file as the media engine reads it:
    // from a media entry already added, or by probing the record's downloaded file
    // (fileprobes.cpp).
    void recordPictureSize(const QString& key, int mediaId);
    void recordDownloadedPicture(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createWidgets();
    void createActions();
    void createMenus();
    void createLayout();
    void connectSignals();
    void connectLibrary();  // librarycontrol.cpp
    // desktopcontrol.cpp
    void createDesktop();
    // A task ended: a notification with its title, unless the setting turns them off.
    enum class TaskEnd { Finished, DownloadFailed, ConversionFailed };
    void announceEnd(TaskEnd end, const QString& title, const QString& file);
    // enabling.cpp
    void applyRowRule(CWTreeItem* item);
    void setTaskButtons(bool start, bool pause, bool del);
    // downloadcontrol.cpp
    void restartDownload(CWTreeItem* item);
    // What Start, Start all and Retry do to one row; they differ only for a download that
    // runs or waits, and Start alone resets the progress of a download it starts.
    enum class StartCommand { Start, StartAll, Retry };
    void startRow(CWTreeItem* item, StartCommand command);
    // Whether a task removed frees its download slot for the next waiting task (one task goes)
    // or not (every task goes).
    enum class NextWaiting { Starts, StaysWaiting };
    void removeTaskEverywhere(CWTreeItem* item, NextWaiting next);
    // The task list's compact or long style, after its length changed.
    void applyListStyle();
    // Removes a library task: the program's own files always, the user's file on request.
    void removeLibraryTask(const QString& key, bool deleteUserFile);
    // fileprobes.cpp. Starts the duration probe of the row's file on m_probes; durationProbed shows
    // the result.
    void probeDuration(CWTreeItem* item);
    // Probes the file on m_probes: its picture size goes to the task manager, and with
    // duration its duration to durationProbed. Results arrive queued on the GUI thread.
    void probeFile(const QString& key, const QString& path, bool duration);
    void durationProbed(const QString& key, long long duration);
    // Conversion control's helpers (conversioncontrol.cpp).
    void showConvertBox(const QString& text);
    void queueConversion(const QString& key);
    void finishConvertedTask(CWTreeItem* item, bool converted);
    // Starts a conversion of the task's downloaded file; the row shows the outcome. box says
    // whether a refusal shows its error box.
    void beginConversion(CWTreeItem* item, bool box);
    // Library "Convert": the finished task (key, title, page and folder from the library row)
    // becomes a task row again and is converted with the profile, or downloaded again when the
    // profile wants a larger picture than the download has.
    void convertFinishedTask(CDownloadInfo info, Profile_Desc profile);
    // A named action whose triggered() runs slot, a member function of this window.
    template <typename Slot>
    QAction* makeAction(const QString& name, const QString& text, Slot slot);

    CDown* m_pDown = nullptr;
    void* m_pTimeline = nullptr;
    CConvert* m_pConvert = nullptr;
    tagDownInfo* m_pInfo = nullptr;

    QPixmap m_background;
    CWelcomeWidget* m_welcome = nullptr;
    CTaskWidget* m_taskWidget = nullptr;
    QWidget* m_library = nullptr;           // the library page (conversion and library control)
    CLibraryWidget* m_libWidget = nullptr;  // the same page
    QPointer<CPlayWidget> m_pPlayWidget;    // the preview window (deletes itself when closed)
    int m_nPlayOpen = 0;                    // the preview window is open (it clears this)
    QString m_strPreviewKey;
    bool m_bLibMenuOpen = false;
    bool m_bLibraryShown = false;

    CPressButton* m_tabTask = nullptr;
    CPressButton* m_tabLibrary = nullptr;
    CPressButton* m_btnList = nullptr;
    CPressButton* m_btnCover = nullptr;
    CButton* m_btnAddUrl = nullptr;
    CButton* m_btnPlay = nullptr;
    CButton* m_btnShow = nullptr;
    CButton* m_btnStart = nullptr;
    CButton* m_btnPause = nullptr;
    CButton* m_btnDelete = nullptr;
    CButton* m_btnDeleteLib = nullptr;
    QStackedWidget* m_stack[4] = {};

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_taskMenu = nullptr;
    QMenu* m_libraryMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_libraryPop = nullptr;

    QString m_pendingDrop;
    QStringList m_pendingAddresses;  // handed over, for the next add-URL dialog
    QPointer<CAddUrlUi> m_addUrl;
    QTimer* m_addUrlTimer = nullptr;
    QDialog* m_splash = nullptr;
    QTimer* m_splashTimer = nullptr;
    QProcess* m_updater = nullptr;

    CDesktopNotifier* m_notifier = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_trayTimer = nullptr;
    bool m_quitting = false;  // the Quit command is closing the window
    QWidget* m_clipHint = nullptr;
    QToolButton* m_clipTake = nullptr;
    QString m_clipAddress;

    CDownloadInfo m_scratch;
    QStringList waitConvertList;  // keys waiting for a conversion run
    // Keys whose run reported failure before download control's start report arrived.
    QStringList m_convertFailed;
    QStringList queuedTaskList;  // keys set aside with "Queue"
    bool m_bLongList = false;
    QString m_lastAddUrlText;
    int m_addUrlShown = 0;
    // Duration probes, one at a time off the GUI thread; the destructor waits for them before
    // the converter goes.
    QThreadPool m_probes;
};
