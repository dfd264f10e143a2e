// COlvexYoutubeConverter: the tray, desktop notifications and the clipboard hint.
//
// Decisions kept here:
// - The tray exists only where the desktop has one (QSystemTrayIcon::isSystemTrayAvailable());
//   its menu always exists, so the commands are the same with or without it.
// - Closing the window hides it into the tray only with the "KeepInTray" setting and a visible
//   tray icon; "Quit" (menu, tray, Ctrl+Q) always takes the close path.
// - One notification per task end: a finished task when it reaches the library, a failure when
//   its row turns "failed" from another state. A task that fails again while failed, or a row
//   rebuilt from the history, is not announced.
// - The clipboard is read only when the window gains focus, never polled: polling fails on
//   Wayland and reads what the user copied elsewhere.
#include "mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include "addurl.h"
#include "desktopnotifier.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "platform/config.h"
#include "singleinstance.h"
#include "skin/skinpicture.h"
#include "taskwidget.h"
#include "wtreeitem.h"

namespace {

// The longest address the hint shows whole; a longer one is shortened in the middle.
const int kHintAddressChars = 60;

}  // namespace

void COlvexYoutubeConverter::createDesktop()
{
    m_notifier = new CDesktopNotifier(this);

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName("trayMenu");
    QAction* show = m_trayMenu->addAction(tr("Show"));
    connect(show, &QAction::triggered, this, [this] { openAddresses({}); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(action("actPauseAll"));
    m_trayMenu->addAction(action("actStartAll"));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(action("actQuit"));

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QIcon(SkinPixmap(":/icons/tovaro.png")), this);
        m_tray->setContextMenu(m_trayMenu);
        m_tray->setToolTip(trayToolTip());
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) openAddresses({});
                });
        m_trayTimer = new QTimer(this);
        connect(m_trayTimer, &QTimer::timeout, this, [this] { m_tray->setToolTip(trayToolTip()); });
        m_trayTimer->start(1000);
        m_tray->show();
    }
    // At logout the session manager closes the windows: a window that hid itself into the tray
    // instead would hold the logout up.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_quitting = true; });

    // A row that turns "failed" from another state is a task that just failed.
    connect(m_taskWidget, &CTaskWidget::itemStateChanged, this,
            [this](CWTreeItem* row, int from, int to) {
                if (from == to || (to != TS_FAILED && to != TS_CONVERT_FAILED)) return;
                if (from == TS_FAILED || from == TS_CONVERT_FAILED) return;
                const QString title =
                    row->getFileTitle().isEmpty() ? row->getDownUrl() : row->getFileTitle();
                announceEnd(to == TS_FAILED ? TaskEnd::DownloadFailed : TaskEnd::ConversionFailed,
                            title, QString());
            });

    m_clipHint = new QWidget(this);
    m_clipHint->setObjectName("clipboardHint");
    m_clipHint->setProperty("OLVEX_KEY", "clip_hint");
    m_clipHint->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_clipHint);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(4);
    m_clipTake = new QToolButton(m_clipHint);
    m_clipTake->setObjectName("clipboardTake");
    m_clipTake->setAutoRaise(true);
    m_clipTake->setCursor(Qt::PointingHandCursor);
    auto* dismiss = new QToolButton(m_clipHint);
    dismiss->setObjectName("clipboardDismiss");
    dismiss->setAutoRaise(true);
    dismiss->setText(QStringLiteral("\u00d7"));
    dismiss->setToolTip(tr("Hide"));
    row->addWidget(m_clipTake);
    row->addWidget(dismiss);
    connect(m_clipTake, &QToolButton::clicked, this, &COlvexYoutubeConverter::takeClipboardAddress);
    connect(dismiss, &QToolButton::clicked, this, [this] {
        m_clipHint->hide();
        m_clipAddress.clear();
    });
    m_clipHint->hide();
}

QString COlvexYoutubeConverter::trayToolTip() const
{
    int active = 0;
    long long hundredths = 0;
    for (int i = 0; i < m_taskWidget->count(); ++i) {
        const CWTreeItem* row = m_taskWidget->item(i);
        const int state = row->getItemState();
        if (!IsActiveDownload(state) && state != TS_CONVERTING && state != TS_CONVERT_WAITING)
            continue;
        ++active;
        hundredths += row->view().progress;
    }
    if (active == 0) return tr("Tovaro: no task running");
    const int percent = int(hundredths / active / 100);
    return tr("Tovaro: %n task(s) running, %1% done", nullptr, active).arg(percent);
}

void COlvexYoutubeConverter::quitProgram()
{
    m_quitting = true;
    close();
    // The question before quitting may have been answered "Cancel".
    m_quitting = false;
}

void COlvexYoutubeConverter::announceEnd(TaskEnd end, const QString& title, const QString& file)
{
    if (!m_notifier || !g_Config || g_Config->getNotifications() == 0) return;
    QString summary;
    switch (end) {
        case TaskEnd::Finished:
            summary = tr("Download finished");
            break;
        case TaskEnd::DownloadFailed:
            summary = tr("Download failed");
            break;
        case TaskEnd::ConversionFailed:
            summary = tr("Conversion failed");
            break;
    }
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    m_notifier->notify(summary, title, folder);
}

void COlvexYoutubeConverter::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) offerClipboard();
}

void COlvexYoutubeConverter::offerClipboard()
{
    if (!m_clipHint) return;
    const QString text = g_Config && g_Config->getClipboardHint() != 0
                             ? QApplication::clipboard()->text().trimmed()
                             : QString();
    const QStringList found = CSingleInstance::Addresses({text});
    const bool offer = found.size() == 1 && found.first() == text && !text.isEmpty();
    const QString key = offer ? CDown::GetURLToMD5(text) : QString();
    if (!offer || getTreeItem(key) || libraryHasKey(key)) {
        m_clipHint->hide();
        m_clipAddress.clear();
        return;
    }
    m_clipAddress = text;
    const QString shown = text.size() > kHintAddressChars
                              ? text.left(kHintAddressChars / 2 - 1) + QStringLiteral("\u2026") +
                                    text.right(kHintAddressChars / 2 - 1)
                              : text;
    m_clipTake->setText(tr("Download %1?").arg(shown));
    m_clipTake->setToolTip(text);
    m_clipHint->adjustSize();
    // In the toolbar's free end, after its buttons, where it covers no page.
    const QRect last = m_stack[3]->geometry();
    m_clipHint->move(last.right() + 30, last.center().y() - m_clipHint->height() / 2);
    m_clipHint->show();
    m_clipHint->raise();
}

void COlvexYoutubeConverter::takeClipboardAddress()
{
    const QString address = m_clipAddress;
    m_clipHint->hide();
    m_clipAddress.clear();
    if (address.isEmpty() || m_addUrl) return;
    // "Download now" of the add-URL dialog with the folder and format chosen last; the dialog
    // shows itself only when the folder cannot take the download.
    CAddUrlUi dialog(address, this, Qt::Dialog);
    m_addUrl = &dialog;
    m_lastAddUrlText = address;
    dialog.downloadMovieNow();
    if (dialog.refusal()) {
        ++m_addUrlShown;
        dialog.exec();
    }
}
