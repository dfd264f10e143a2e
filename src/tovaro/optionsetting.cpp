/*
 * Builds the Option dialog's three tabs and moves settings between them and the global g_Config.
 * COtherWidget holds the general fields and also the fields of the Downloads page. CUpdateWidget
 * holds the automatic-update choices. On construction the dialog loads both from g_Config. Ok
 * saves both, update first, and then closes. Cancel only closes. COtherWidget also checks the
 * yt-dlp resolver by running it with --version through one QProcess at a time, kept in m_pCheck,
 * and shows the result in a label beside the path.
 */
#include "optionsetting.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/config.h"

namespace {

// The style sheet's rule for the dialog buttons.
const char* const kStyleKey = "OLVEX_KEY";

// A spin box's text as a decimal number (0 when it is none).
int SpinText(const QSpinBox* spin)
{
    return spin->text().toInt(nullptr, 10);
}

// More than a version line ever takes: a program that writes more is not the one looked for.
constexpr qint64 kVersionOutputCap = 4096;

}  // namespace

COtherWidget::COtherWidget(QWidget* parent) : QWidget(parent)
{
    m_pCheckShow = new QCheckBox(tr("Show notice when program closed with task unfinished."), this);
    m_pMaxRunUse = new QCheckBox(tr("Max Run(1-5):"), this);
    m_pMaxRun = new QSpinBox(this);
    // The bounds come from Config, so a stored value outside them is clamped when iniOther sets
    // it.
    m_pMaxRun->setRange(Config::kMinMaxRun, Config::kMaxMaxRun);
    auto* segmentsLabel = new QLabel(tr("Segments at once:"), this);
    m_pSegments = new QSpinBox(this);
    m_pSegments->setRange(Config::kMinStreamSegments, Config::kMaxStreamSegments);
    m_pSegments->setToolTip(
        tr("Pieces of a streamed video (HLS or DASH) one download fetches at the same time"));
    segmentsLabel->setBuddy(m_pSegments);
    m_pKeepInTray = new QCheckBox(tr("Keep running in the tray when the window is closed"), this);
    m_pNotifications = new QCheckBox(tr("Show a desktop notification when a task ends"), this);
    m_pClipboardHint =
        new QCheckBox(tr("Offer a copied address when the window gains focus"), this);
    auto* note = new QLabel(tr("(New setting will be active until the program restarted.)"), this);
    note->setWordWrap(true);
    auto* resolverLabel = new QLabel(tr("yt-dlp program:"), this);
    m_pResolverPath = new QLineEdit(this);
    m_pResolverPath->setPlaceholderText(tr("looked for on PATH"));
    m_pResolverPath->setToolTip(
        tr("Resolves pages outside the site table. Leave empty to use yt-dlp from PATH."));
    resolverLabel->setBuddy(m_pResolverPath);
    m_pResolverState = new QLabel(this);
    // The label shows text an external program printed, so it is never read as rich text.
    m_pResolverState->setTextFormat(Qt::PlainText);
    m_pResolverState->setObjectName("resolverState");

    auto* group = new QGroupBox(this);
    auto* rows = new QVBoxLayout(group);
    auto* first = new QHBoxLayout;
    first->addWidget(m_pCheckShow);
    first->addStretch();
    auto* second = new QHBoxLayout;
    second->addWidget(m_pMaxRunUse);
    second->addWidget(m_pMaxRun);
    second->addWidget(note);
    second->addStretch();
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addWidget(m_pKeepInTray);
    rows->addWidget(m_pNotifications);
    rows->addWidget(m_pClipboardHint);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();

    // How addresses are fetched has a page of its own: the fixed-size dialog has no room for it
    // beside the general rows. The dialog shows it as a tab; this widget keeps its fields.
    m_pDownloads = new QWidget(this);
    auto* fetchGroup = new QGroupBox(m_pDownloads);
    auto* fetchRows = new QGridLayout(fetchGroup);
    // Row 0 holds the segments label and box, and row 1 holds the resolver path and its state
    // label. Column 1 stretches, so the path field takes the spare width.
    fetchRows->addWidget(segmentsLabel, 0, 0);
    fetchRows->addWidget(m_pSegments, 0, 1, Qt::AlignLeft);
    fetchRows->addWidget(resolverLabel, 1, 0);
    auto* resolver = new QHBoxLayout;
    resolver->addWidget(m_pResolverPath, 1);
    resolver->addWidget(m_pResolverState);
    fetchRows->addLayout(resolver, 1, 1);
    fetchRows->setColumnStretch(1, 1);
    auto* fetchLayout = new QVBoxLayout(m_pDownloads);
    fetchLayout->addWidget(fetchGroup);
    fetchLayout->addStretch();

    // clicked fires only on user clicks, not on setChecked, so iniOther calls
    // setSpinDownloadMaxEnable itself after loading.
    connect(m_pMaxRunUse, &QCheckBox::clicked, this, &COtherWidget::setSpinDownloadMaxEnable);
    // editingFinished also fires on Return or focus loss without any change. The modified flag
    // limits rechecks to real edits. Clearing it afterwards means the next focus loss without
    // typing starts no check.
    connect(m_pResolverPath, &QLineEdit::editingFinished, this, [this] {
        if (m_pResolverPath->isModified()) checkResolver();
        m_pResolverPath->setModified(false);
    });
}

COtherWidget::~COtherWidget()
{
    // The check process has no parent, so it must be stopped and freed here. Otherwise its
    // handlers would call into a destroyed widget.
    stopResolverCheck();
}

void COtherWidget::iniOther()
{
    m_pMaxRunUse->setChecked(g_Config->getUseMaxRun() != 0);
    m_pMaxRun->setValue(g_Config->getMaxRunValue());
    m_pSegments->setValue(g_Config->getStreamSegments());
    m_pCheckShow->setChecked(g_Config->getCheckShow() != 0);
    m_pKeepInTray->setChecked(g_Config->getKeepInTray() != 0);
    m_pNotifications->setChecked(g_Config->getNotifications() != 0);
    m_pClipboardHint->setChecked(g_Config->getClipboardHint() != 0);
    // setText clears the line edit's modified flag, so loading the path does not start a second
    // check through editingFinished.
    m_pResolverPath->setText(g_Config->externalResolver());
    setSpinDownloadMaxEnable();
    checkResolver();
}

void COtherWidget::showResolverState(const QString& text)
{
    m_pResolverState->setText(text);
}

void COtherWidget::stopResolverCheck()
{
    QProcess* check = m_pCheck;
    if (!check) return;
    // m_pCheck is cleared first, so a handler that still runs sees no check in progress.
    m_pCheck = nullptr;
    // Nothing of the check may reach this widget any more: its destructor may be running.
    check->disconnect();
    check->kill();
    check->waitForFinished(1000);
    // Deleting the process also cancels the time-out that checkResolver scheduled with it as
    // context. The wait before this can block the GUI for up to one second.
    delete check;
}

void COtherWidget::checkResolver()
{
    stopResolverCheck();
    // An empty field means searching PATH. A given path must be an existing executable file. A
    // directory or a plain text file, for example, ends in "not found" without running anything.
    const QString given = m_pResolverPath->text().trimmed();
    QString program = given;
    if (given.isEmpty()) {
        program = QStandardPaths::findExecutable("yt-dlp");
    } else {
        const QFileInfo file(given);
        if (!file.isFile() || !file.isExecutable()) program.clear();
    }
    if (program.isEmpty()) {
        showResolverState(tr("not found"));
        return;
    }

    showResolverState(tr("checking..."));
    // The process has no parent. It is freed either by stopResolverCheck or by deleteLater in the
    // finished and failed-to-start handlers.
    auto* check = new QProcess;
    m_pCheck = check;
    check->setProgram(program);
    check->setArguments({"--version"});
    // With no input the program cannot wait on stdin. Stderr is discarded, so only stdout is read
    // for the version.
    check->setStandardInputFile(QProcess::nullDevice());
    check->setStandardErrorFile(QProcess::nullDevice());
    // The version is read once the program ended; one that has not ended by then is killed.
    QTimer::singleShot(kVersionCheckMs, check, [this] {
        stopResolverCheck();
        showResolverState(tr("not found"));
    });
    connect(check, &QProcess::readyReadStandardOutput, this, [this, check] {
        // The buffered output is measured as it grows. A program that has printed 5000 bytes, for
        // example, is stopped as soon as more than 4096 are waiting.
        if (check->bytesAvailable() <= kVersionOutputCap) return;
        stopResolverCheck();
        showResolverState(tr("not found"));
    });
    connect(check, &QProcess::errorOccurred, this, [this, check](QProcess::ProcessError error) {
        // Only a failed start emits no finished signal, so only that error is handled here.
        // Crashes reach the finished handler with a crash status. deleteLater is used because this
        // runs inside one of the process's own signals.
        if (error != QProcess::FailedToStart) return;
        m_pCheck = nullptr;
        check->disconnect();
        check->deleteLater();
        showResolverState(tr("not found"));
    });
    connect(check, &QProcess::finished, this, [this, check](int code, QProcess::ExitStatus status) {
        // Only the first output line counts, and at most 40 of its characters are shown.
        const QString version =
            QString::fromUtf8(check->readAllStandardOutput()).section('\n', 0, 0).trimmed();
        m_pCheck = nullptr;
        check->disconnect();
        check->deleteLater();
        // A version counts only after a normal exit with code 0 and a non-empty first line.
        // Anything else shows "not found".
        if (status == QProcess::NormalExit && code == 0 && !version.isEmpty())
            showResolverState(tr("found: %1").arg(version.left(40)));
        else
            showResolverState(tr("not found"));
    });
    check->start(QIODevice::ReadOnly);
}

void COtherWidget::setSpinDownloadMaxEnable()
{
    m_pMaxRun->setEnabled(m_pMaxRunUse->isChecked());
}

void COtherWidget::saveOther()
{
    g_Config->setMaxRunValue(SpinText(m_pMaxRun));
    g_Config->setUseMaxRun(m_pMaxRunUse->isChecked() ? 1 : 0);
    g_Config->setStreamSegments(SpinText(m_pSegments));
    g_Config->setCheckShow(m_pCheckShow->isChecked() ? 1 : 0);
    g_Config->setKeepInTray(m_pKeepInTray->isChecked() ? 1 : 0);
    g_Config->setNotifications(m_pNotifications->isChecked() ? 1 : 0);
    g_Config->setClipboardHint(m_pClipboardHint->isChecked() ? 1 : 0);
    // The path is trimmed as checkResolver trims it, so the saved path is the one that was
    // checked.
    g_Config->setExternalResolver(m_pResolverPath->text().trimmed());
    // All fields are set first, then written with one Save.
    g_Config->Save();
}

CUpdateWidget::CUpdateWidget(QWidget* parent) : QWidget(parent)
{
    m_pEnable = new QCheckBox(tr("Enable automatic update check"), this);
    m_pChoices = new QGroupBox(this);
    // The four radio buttons share m_pChoices as parent, so Qt makes them mutually exclusive.
    m_pDays = new QRadioButton(tr("Number of days between update checks"), m_pChoices);
    m_pDaysValue = new QSpinBox(m_pChoices);
    m_pDaysValue->setRange(1, 30);
    m_pDaily = new QRadioButton(tr("Update every day"), m_pChoices);
    m_pWeekly = new QRadioButton(tr("Update every week"), m_pChoices);
    m_pMonthly = new QRadioButton(tr("Update every month"), m_pChoices);

    auto* grid = new QGridLayout(m_pChoices);
    grid->addWidget(m_pDays, 0, 0);
    grid->addWidget(m_pDaysValue, 0, 1);
    grid->addWidget(m_pDaily, 1, 0);
    grid->addWidget(m_pWeekly, 2, 0);
    grid->addWidget(m_pMonthly, 3, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pEnable);
    layout->addWidget(m_pChoices);
    layout->addStretch();

    // The check box greys out the whole group of choices. The day count is editable only while the
    // days choice is picked.
    connect(m_pEnable, &QCheckBox::clicked, this, &CUpdateWidget::AutoMaticUpdate);
    connect(m_pDaily, &QRadioButton::clicked, this, &CUpdateWidget::setSpinBoxFalse);
    connect(m_pWeekly, &QRadioButton::clicked, this, &CUpdateWidget::setSpinBoxFalse);
    connect(m_pMonthly, &QRadioButton::clicked, this, &CUpdateWidget::setSpinBoxFalse);
    connect(m_pDays, &QRadioButton::clicked, this, &CUpdateWidget::setSpinBoxTrue);
}

void CUpdateWidget::InitUpdate()
{
    const int days = g_Config->GetAutoDays();
    // A stored day count outside 1 to 30 shows as 3, so 0 or 45 both display 3. Selecting the text
    // makes typing replace it.
    m_pDaysValue->setValue(days >= 1 && days <= 30 ? days : 3);
    m_pDaysValue->selectAll();

    // The mode is 0 or less when off, then 1 for a day count, 2 for daily, 3 for weekly and 4 for
    // monthly, the values SaveUpdate writes. When it is off, the days choice is still checked so
    // that turning updates on shows a picked choice.
    const int mode = g_Config->GetAutoUpdate();
    if (mode <= 0) {
        m_pChoices->setEnabled(false);
        m_pEnable->setChecked(false);
        m_pDays->setChecked(true);
        m_pDaysValue->setEnabled(true);
        return;
    }
    m_pChoices->setEnabled(true);
    m_pEnable->setChecked(true);
    switch (mode) {
        case 1:
            m_pDays->setChecked(true);
            m_pDaysValue->setEnabled(true);
            break;
        case 2:
            m_pDaily->setChecked(true);
            m_pDaysValue->setEnabled(false);
            break;
        case 3:
            m_pWeekly->setChecked(true);
            m_pDaysValue->setEnabled(false);
            break;
        case 4:
            m_pMonthly->setChecked(true);
            m_pDaysValue->setEnabled(false);
            break;
        default:
            // An unknown mode checks no choice.
            m_pDaysValue->setEnabled(true);
            break;
    }
}

void CUpdateWidget::AutoMaticUpdate(bool bUpdate)
{
    m_pChoices->setEnabled(bUpdate);
}

void CUpdateWidget::setSpinBoxTrue()
{
    m_pDaysValue->setEnabled(true);
}

void CUpdateWidget::setSpinBoxFalse()
{
    m_pDaysValue->setEnabled(false);
}

void CUpdateWidget::SaveUpdate()
{
    // The first write turns updates on or off. The branches then replace the 1 with the chosen
    // mode, and with no choice checked it stays 1. The day count is saved only with the days
    // choice.
    g_Config->SetAutoUpdate(m_pEnable->isChecked() ? 1 : 0);
    if (m_pEnable->isChecked()) {
        if (m_pDays->isChecked()) {
            g_Config->SetAutoUpdate(1);
            g_Config->SetAutoDays(SpinText(m_pDaysValue));
        } else if (m_pMonthly->isChecked()) {
            g_Config->SetAutoUpdate(4);
        } else if (m_pDaily->isChecked()) {
            g_Config->SetAutoUpdate(2);
        } else if (m_pWeekly->isChecked()) {
            g_Config->SetAutoUpdate(3);
        }
    }
    g_Config->Save();
}

COptionSetting::COptionSetting(const QString& str, QWidget* parent) : QDialog(parent), m_str(str)
{
    m_pUpdate = new CUpdateWidget(this);
    m_pOther = new COtherWidget(this);

    m_pOk = new QPushButton(tr("Ok"), this);
    m_pOk->setShortcut(QKeySequence(tr("Ctrl+O")));
    // The property gives style sheet rules a selector for the two dialog buttons.
    m_pOk->setProperty(kStyleKey, "button_def");
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setShortcut(QKeySequence(tr("Ctrl+W")));
    m_pCancel->setProperty(kStyleKey, "button_def");

    m_pTab = new QTabWidget(this);
    // The tab is 432 wide and the dialog's left and right margins are 10 each, which gives the
    // fixed dialog width of 452.
    m_pTab->setFixedWidth(432);
    m_pTab->setAutoFillBackground(true);
    // The tab widget paints an opaque background of its own rather than showing the dialog through
    // it.
    m_pTab->setAttribute(Qt::WA_TranslucentBackground, false);
    m_pTab->addTab(m_pOther, tr("General"));
    m_pTab->addTab(m_pUpdate, tr("Update settings"));
    // addTab reparents the page COtherWidget built into the tab widget, so its fields still belong
    // to COtherWidget but show on their own tab.
    m_pTab->addTab(m_pOther->downloadsPage(), tr("Downloads"));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 4, 0);
    buttons->addStretch();
    buttons->addWidget(m_pCancel);
    buttons->addSpacing(10);
    buttons->addWidget(m_pOk);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 7);
    layout->addSpacing(10);
    layout->addWidget(m_pTab);
    layout->addLayout(buttons);

    setFixedSize(452, 300);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Option"));

    // Both load only after every widget exists. Loading the general fields also starts the first
    // resolver check.
    m_pUpdate->InitUpdate();
    m_pOther->iniOther();
    connect(m_pOk, &QPushButton::clicked, this, &COptionSetting::SaveOptions);
    // Cancel discards edits, since nothing reaches g_Config without Ok.
    connect(m_pCancel, &QPushButton::clicked, this, &QWidget::close);
}

void COptionSetting::SaveOptions()
{
    // Each widget calls Save itself, so g_Config is written twice, first with the update settings.
    m_pUpdate->SaveUpdate();
    m_pOther->saveOther();
    close();
}
