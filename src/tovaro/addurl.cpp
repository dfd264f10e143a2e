/*
 * Implements the Add URL dialog: an address field, a save folder, and a choice between the
 * original format and a conversion profile. The address field is either one line or, in the
 * several-address form, a text box; the two forms share grid cells, swap visibility and resize the
 * dialog. Dropped text and the initial address or clipboard feed these fields, while m_urlList
 * keeps repeats out. Download now or later checks the folder, emits sglDownloadVideo to the parent
 * and closes. Settings come from g_Config on opening and go back on destruction.
 */
#include "addurl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "formats/profile.h"
#include "globals.h"
#include "plaintooltip.h"
#include "platform/config.h"
#include "platform/fileutil.h"
#include "skin/lineedit.h"
#include "skin/profilebutton.h"

namespace {

const char* const kStyleKey = "OLVEX_KEY";
const char* const kFolderIcon = "./res/skin/open-icon.png";
const char* const kComboSkin = "./res/skin/combox_l.png";
const int kWidth = 550;  // at least; wider where a translation needs it
const int kFieldWidth = 330;
// The fixed heights of the one-address and several-address forms; setAddUrlSize picks one.
const int kHeightOne = 290;
const int kHeightMore = 370;

QPushButton* DefButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty(kStyleKey, "button_def");
    return button;
}

}  // namespace

CAddUrlUi::CAddUrlUi(const QString& text, QWidget* parent, Qt::WindowFlags)
    : QDialog(parent), m_strUrl(text)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setStyleSheet("QDialog{background-color:#e6e6e6;}");

    m_pUrlLabel = new QLabel(tr("Video URL:"), this);
    m_pHint = new QLabel(tr("Use one URL per line please!"), this);
    m_pLineUrl = new QLineEdit(this);
    m_pLineUrl->setMinimumSize(kFieldWidth, 25);
    // Both address fields refuse drops, so a drop reaches the dialog's dropEvent, which splits the
    // text and skips repeats.
    m_pLineUrl->setAcceptDrops(false);
    m_pTextUrl = new QTextEdit(this);
    m_pTextUrl->setMinimumWidth(kFieldWidth);
    m_pTextUrl->setFixedHeight(100);
    m_pTextUrl->setLineWrapMode(QTextEdit::NoWrap);
    m_pTextUrl->setAutoFormatting(QTextEdit::AutoAll);
    m_pTextUrl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pTextUrl->setAcceptDrops(false);
    // Addresses are text: pasted markup must not turn "&amp;" into "&" or hide a part.
    m_pTextUrl->setAcceptRichText(false);
    m_pOnlyOne = DefButton(tr("Only one"), this);
    m_pAddMore = DefButton(tr("Add more"), this);

    m_pOrgFormat = new QRadioButton(tr("Original format"), this);
    m_pOrgFormat->setChecked(true);
    m_pConvert = new QRadioButton(QString(), this);
    auto* saveAs = new QLabel(tr("Save as:"), this);
    auto* saveTo = new QLabel(tr("Save to:"), this);
    m_pSavePath = new CLineEdit(kFolderIcon, QString(), 2, QString(), this);
    m_pSavePath->setMinimumWidth(kFieldWidth);
    m_pSavePath->setReadOnly(true);
    m_pProfileBtn = new CProfileButton(kComboSkin, this);
    m_pProfileBtn->setMinimumWidth(kFieldWidth - 25);
    m_pProfileBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pProfileBtn->setFocusPolicy(Qt::WheelFocus);
    // Disabled until the conversion choice is taken (changeSaveCheckState).
    m_pProfileBtn->SetEnabled(false);
    m_pSetting = DefButton(tr("Setting"), this);
    m_pSetting->setEnabled(false);
    m_pOpen = DefButton(tr("Open"), this);
    m_pCancel = DefButton(tr("Cancel"), this);
    m_pDownload = new QToolButton(this);
    m_pDownload->setText(tr("Download now") + "     ");
    m_pDownload->setProperty(kStyleKey, "toolbutton_def");
    m_pDownload->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(m_pDownload);
    m_pLater = menu->addAction(tr("Download later"));
    m_pDownload->setMenu(menu);

    // Enter in the address field means "Download now"; no push button of the dialog takes
    // Enter as its default.
    connect(m_pLineUrl, &QLineEdit::returnPressed, this, &CAddUrlUi::downloadMovieNow);
    for (QPushButton* b : {m_pOnlyOne, m_pAddMore, m_pSetting, m_pOpen, m_pCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_pOnlyOne, &QPushButton::clicked, this, &CAddUrlUi::setAddOneVisiable);
    connect(m_pAddMore, &QPushButton::clicked, this, &CAddUrlUi::setAddMoreVisiable);
    connect(m_pOpen, &QPushButton::clicked, this, &CAddUrlUi::openSaveFolder);
    connect(m_pCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_pDownload, &QToolButton::clicked, this, &CAddUrlUi::downloadMovieNow);
    connect(m_pLater, &QAction::triggered, this, &CAddUrlUi::downloadMovieLater);
    connect(m_pProfileBtn, &CProfileButton::clicked, this, &CAddUrlUi::profileSelectStyle);
    connect(m_pSetting, &QPushButton::clicked, this, &CAddUrlUi::profileSetting);
    connect(m_pOrgFormat, &QRadioButton::clicked, this, &CAddUrlUi::changeCheckState);
    connect(m_pConvert, &QRadioButton::clicked, this, &CAddUrlUi::changeSaveCheckState);
    // g_pProfile may be null; each use below checks it, and the profile button then keeps an empty
    // caption.
    if (g_pProfile)
        connect(g_pProfile, &Profile::profile_Changed, this, &CAddUrlUi::ProfileChanged);

    // One grid: the labels in the first column, the fields in the second (which takes the
    // room a longer translation leaves), their buttons in the third, all of one width.
    auto* grid = m_pGrid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    const Qt::Alignment label = Qt::AlignLeft | Qt::AlignVCenter;
    // The first row's label and button are centred on the one-line field, at the top of the
    // several-line one (placeUrlRow).
    grid->addWidget(m_pUrlLabel, 0, 0, label);
    // The one-line field and the text box share cell (0,1), as Add more and Only one share (0,2);
    // each form shows one of each pair.
    grid->addWidget(m_pLineUrl, 0, 1);
    grid->addWidget(m_pTextUrl, 0, 1);
    grid->addWidget(m_pAddMore, 0, 2);
    grid->addWidget(m_pOnlyOne, 0, 2, Qt::AlignTop);
    grid->addWidget(m_pHint, 1, 1);
    grid->addWidget(saveTo, 2, 0, label);
    grid->addWidget(m_pSavePath, 2, 1);
    grid->addWidget(m_pOpen, 2, 2);
    grid->addWidget(saveAs, 3, 0, label);
    grid->addWidget(m_pOrgFormat, 3, 1);
    // The two choices one above the other; the format list takes the rest of the field's width.
    auto* convertRow = new QHBoxLayout;
    convertRow->setSpacing(8);
    convertRow->addWidget(m_pConvert);
    convertRow->addWidget(m_pProfileBtn, 1);
    grid->addLayout(convertRow, 4, 1);
    grid->addWidget(m_pSetting, 4, 2);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(10);
    bottomRow->addStretch();
    bottomRow->addWidget(m_pCancel);
    bottomRow->addWidget(m_pDownload);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 20, 18, 12);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(bottomRow);

    if (g_pProfile) {
        // The chooser may have no picture for a profile: a null one shows no icon.
        QImage* image = g_pProfile->getImage(g_defultObj);
        m_pProfileBtn->SetImage(image && !image->isNull() ? image : nullptr);
        m_pProfileBtn->SetCaption(g_pProfile->getTitle(g_defultObj));
    }

    // A non-zero stored value picks the conversion. The destructor writes 1 back when Original
    // format is not checked, so the choice survives to the next dialog.
    if (g_Config->getCheckOrigianlValue() != 0) {
        m_pConvert->setChecked(true);
        changeSaveCheckState();
    } else {
        m_pOrgFormat->setChecked(true);
        changeCheckState();
    }
    // The form last used is restored; the destructor stores m_bAddMore.
    if (g_Config->getAddOneValue() != 0)
        setAddMoreVisiable();
    else
        setAddOneVisiable();

    // A string-based connection, matched at run time: the parent needs a DownloadVideoFile slot
    // with exactly these parameter types, or nothing reaches it.
    if (parent)
        connect(this,
                SIGNAL(sglDownloadVideo(QStringList, Profile_Desc, QString, QString, int, bool)),
                parent,
                SLOT(DownloadVideoFile(QStringList, Profile_Desc, QString, QString, int, bool)));

    // The stored folder is created before it is shown, so it can be opened at once.
    const QString folder = g_Config->GetSavePath();
    CreateFolder(folder);
    setLineEditText(folder);

    if (!m_strUrl.isEmpty()) {
        setLineEdit(m_strUrl);
    } else {
        const QString clip = QApplication::clipboard()->text();
        static const QRegularExpression address("https*://");
        if (clip.contains(address)) setLineEdit(clip);
    }

    setWindowTitle(tr("Add URL"));
    setAcceptDrops(true);
}

CAddUrlUi::~CAddUrlUi()
{
    // An empty field (the root folder chosen) keeps the folder stored before.
    if (!m_pSavePath->text().isEmpty()) g_Config->SetSavePath(m_pSavePath->text());
    // Stored, so the next dialog opens in the same form with the same format choice.
    g_Config->setAddOneValue(m_bAddMore ? 1 : 0);
    g_Config->setCheckOrigianlValue(m_pOrgFormat->isChecked() ? 0 : 1);
    g_Config->Save();
}

// The text box keeps its content. Going back to several addresses replaces it with the line's
// address when the line is not empty.
void CAddUrlUi::setAddOneVisiable()
{
    m_pLineUrl->show();
    m_pAddMore->show();
    m_pTextUrl->hide();
    m_pHint->hide();
    m_pOnlyOne->hide();
    m_bAddMore = false;
    placeUrlRow(false);
    setAddUrlSize(false);
}

void CAddUrlUi::setAddMoreVisiable()
{
    m_pLineUrl->hide();
    m_pAddMore->hide();
    m_pTextUrl->show();
    m_pHint->show();
    m_pOnlyOne->show();
    m_bAddMore = true;
    // The line's address, when there is one, replaces both the list and the text box.
    if (!m_pLineUrl->text().isEmpty()) {
        m_urlList = QStringList{m_pLineUrl->text()};
        m_pTextUrl->setPlainText(m_pLineUrl->text());
    }
    placeUrlRow(true);
    setAddUrlSize(true);
}

void CAddUrlUi::setAddUrlSize(bool bAddMore)
{
    // Measured with the style sheets' fonts and sizes in force.
    ensurePolished();
    layout()->activate();
    // Width is kWidth or more when the layout needs it: a translation whose layout asks for 610
    // pixels gives 610. Height is kHeightMore or kHeightOne.
    setFixedSize(qMax(kWidth, layout()->sizeHint().width()), bAddMore ? kHeightMore : kHeightOne);
    m_bAddMore = bAddMore;
}

void CAddUrlUi::placeUrlRow(bool bAddMore)
{
    const Qt::Alignment vertical = bAddMore ? Qt::AlignTop : Qt::AlignVCenter;
    m_pGrid->setAlignment(m_pUrlLabel, Qt::AlignLeft | vertical);
    // The label's text level with the field's first line.
    m_pUrlLabel->setMinimumHeight(bAddMore ? m_pLineUrl->sizeHint().height() : 0);
}

void CAddUrlUi::setLineEdit(const QString& text)
{
    // The list is reset to this one address and mirrored into the text box, so both forms hold the
    // same address.
    m_pLineUrl->setText(text);
    m_pLineUrl->setToolTip(PlainToolTip(text));
    m_pLineUrl->setCursorPosition(0);
    m_urlList = QStringList{text};
    m_pTextUrl->setPlainText(text);
}

void CAddUrlUi::setLineEditText(const QString& text)
{
    m_pSavePath->setText(text);
    m_pSavePath->setToolTip(PlainToolTip(text));
    m_pSavePath->setCursorPosition(0);
}

void CAddUrlUi::setInsertHtml(const QString& text)
{
    // Inserted as plain text: "&" and "<" in an address stay what they are.
    QTextCursor cursor(m_pTextUrl->document());
    cursor.movePosition(QTextCursor::End);
    // A new block starts only after existing text, so the first address leaves no empty line; the
    // view then scrolls to the end.
    if (!m_pTextUrl->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text);
    m_pTextUrl->setTextCursor(cursor);
    m_pTextUrl->verticalScrollBar()->setValue(m_pTextUrl->verticalScrollBar()->maximum());
}

int CAddUrlUi::getListPoint(const QString& text)
{
    // -1 when the address is not in the list.
    return static_cast<int>(m_urlList.indexOf(text));
}

QString CAddUrlUi::getPerfileCaption()
{
    return m_pProfileBtn->GetCaption();
}

bool CAddUrlUi::getChcekOrignalState()
{
    return m_pOrgFormat->isChecked();
}

QStringList CAddUrlUi::getTextList()
{
    // Splits at line breaks and drops one trailing empty part: "a\nb\n" gives a and b. An empty
    // box gives one empty string, and blank lines in between stay.
    QStringList parts = m_pTextUrl->toPlainText().split('\n');
    if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

void CAddUrlUi::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void CAddUrlUi::dropEvent(QDropEvent* event)
{
    // Any run of whitespace separates dropped addresses, and empty parts are skipped.
    static const QRegularExpression space("\\s+");
    addAddresses(event->mimeData()->text().split(space, Qt::SkipEmptyParts));
    event->acceptProposedAction();
}

// In the one-line form, the first part fills an empty line. Any further part, or a repeat of the
// line, switches to the several-address form, which takes the line's address into the list. For
// example, dropping "a b" on an empty form puts a in the line, then b switches forms, giving a and
// b one to a line. Parts already in m_urlList are skipped.
void CAddUrlUi::addAddresses(const QStringList& parts)
{
    for (const QString& part : parts) {
        if (!m_bAddMore) {
            if (part == m_pLineUrl->text() || !m_pLineUrl->text().isEmpty()) {
                setAddMoreVisiable();
                if (getListPoint(part) < 0) {
                    m_urlList.append(part);
                    setInsertHtml(part);
                }
            } else {
                setLineEdit(part);
            }
        } else if (getListPoint(part) < 0) {
            m_urlList.append(part);
            setInsertHtml(part);
        }
    }
}

void CAddUrlUi::downloadMovieNow()
{
    // The mode passed to the parent: 1 here, -1 for Download later.
    downloadMovie(1);
}

void CAddUrlUi::downloadMovieLater()
{
    downloadMovie(-1);
}

// Returns the message to show, or an empty string when the folder exists, is a directory and takes
// a new file.
QString CAddUrlUi::checkFolder(const QString& folder)
{
    if (folder.isEmpty()) return tr("Please choose a folder to save the videos to.");
    if (!CreateFolder(folder) || !QFileInfo(folder).isDir())
        return tr("The folder \"%1\" cannot be created.").arg(folder);
    // Asking the file system is the only sure test (permissions, ACLs, read-only mounts).
    QTemporaryFile probe(QDir(folder).filePath(".tovaro-write-XXXXXX"));
    // The probe's XXXXXX part is replaced by a unique name, so no existing file is touched, and
    // the probe is removed when it goes out of scope.
    if (!probe.open()) return tr("The folder \"%1\" cannot be written to.").arg(folder);
    return QString();
}

void CAddUrlUi::refuse(const QString& message)
{
    // One message box is reused. open() shows it window-modal and returns at once, leaving the
    // dialog and its fields as they are behind it.
    if (!m_pRefusal) {
        m_pRefusal =
            new QMessageBox(QMessageBox::Warning, tr("Add URL"), QString(), QMessageBox::Ok, this);
    }
    m_pRefusal->setText(message);
    m_pRefusal->open();
}

// With nothing typed the dialog just closes. Otherwise the folder is checked first. The chooser's
// current profile is sent together with the Original format state, and the description stays
// default-built when there is no g_pProfile.
void CAddUrlUi::downloadMovie(int nMode)
{
    QString test;
    if (m_bAddMore) {
        m_sentList = getTextList();
        test = m_pTextUrl->toPlainText();
    } else {
        m_sentList = QStringList{m_pLineUrl->text()};
        test = m_pLineUrl->text();
    }
    if (!test.isEmpty()) {
        const QString folder = m_pSavePath->text();
        const QString problem = checkFolder(folder);
        if (!problem.isEmpty()) {
            // The dialog stays open with what was typed, so the folder can be changed.
            refuse(problem);
            return;
        }
        Profile_Desc desc;
        if (g_pProfile) g_pProfile->getProfileDesc(g_pProfile->getCurrentProfile(nullptr), desc);
        emit sglDownloadVideo(m_sentList, desc, folder, getPerfileCaption(), nMode,
                              getChcekOrignalState());
    }
    close();
}

void CAddUrlUi::changeCheckState()
{
    m_pProfileBtn->SetEnabled(false);
    m_pSetting->setEnabled(false);
}

void CAddUrlUi::changeSaveCheckState()
{
    m_pProfileBtn->SetEnabled(true);
    m_pSetting->setEnabled(true);
}

void CAddUrlUi::profileSelectStyle()
{
    if (!g_pProfile) return;
    // pos() is relative to the dialog, the button's parent, so mapToGlobal gives the button's
    // top-left on screen, where the chooser opens.
    const QPoint point = mapToGlobal(m_pProfileBtn->pos());
    // The chooser is set to this dialog's selection before it shows, as in profileSetting.
    g_pProfile->setCurrentProfile(g_defultObj);
    g_pProfile->showProfile(point, 1);
}

void CAddUrlUi::ProfileChanged(QImage* image, QString sztitle)
{
    m_pProfileBtn->SetImage(image && !image->isNull() ? image : nullptr);
    m_pProfileBtn->SetCaption(sztitle);
    // g_defultObj follows the chooser's new profile, so a later chooser or codec window opens on
    // it.
    if (g_pProfile) g_defultObj = g_pProfile->getCurrentProfile(nullptr);
}

void CAddUrlUi::profileSetting()
{
    if (!g_pProfile) return;
    g_pProfile->setCurrentProfile(g_defultObj);
    g_pProfile->showCodec(true);
}

void CAddUrlUi::openSaveFolder()
{
    const QString folder = m_pSavePath->text();
    // Only an existing folder is opened.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
