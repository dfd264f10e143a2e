/*
 * Builds the update window and moves it between its states: a busy bar while the check runs, then
 * either a plain result line or the offer of a newer version with its description. The constructor
 * lays out the widgets and connects CUpdate::sglUpdateInfo to UpdateInfo2, which hides the bar and
 * fills the status label. For an offer, UpdateInfo2 also fills the description box and enables
 * Download. OnDown opens the stored download address and closes the window, and OnHide minimizes
 * the parent or, without one, this window. The const accessors report what is currently shown.
 */
#include "update/dlgupdate.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "skin/button.h"
#include "skin/skinpicture.h"
#include "update/update.h"

namespace {

const int kWidth = 484;
const int kHeight = 350;
const char* const kTextColor = "#d6d6d6";

// The description comes from the network: markup is reduced to its text, so it can neither
// load a picture nor look like a link.
QString PlainDescription(const QString& description)
{
    // Qt::mightBeRichText looks at the first line only; a tag anywhere makes it markup.
    static const QRegularExpression tag("<[A-Za-z/!]");
    // Text with nothing that looks like a tag is returned as it is, so a plain description keeps
    // what an HTML parse would change: "&amp;" stays as typed instead of becoming "&".
    if (!description.contains(tag)) return description;
    // The HTML parse keeps only the text, so an img or a element adds no picture and no link.
    return QTextDocumentFragment::fromHtml(description).toPlainText();
}

}  // namespace

CDlgUpdate::CDlgUpdate(CUpdate* update, const QString& background, QWidget* parent,
                       Qt::WindowFlags flags)
    : CDialog(background, parent, flags, CDialog::Dragged), m_pUpdate(update), m_pParent(parent)
{
    setFixedSize(kWidth, kHeight);
    // Centering on the parent comes first. A position from "-posX"/"-posY" then overrides it only
    // when both parse: "120" and "80" give move(120, 80), while "120px" fails okX and the window
    // stays centered.
    if (parent) move(parent->geometry().center() - rect().center());
    bool okX = false;
    bool okY = false;
    const int x = update->SzI(INDEX_POSX).toInt(&okX, 10);
    const int y = update->SzI(INDEX_POSY).toInt(&okY, 10);
    if (okX && okY) move(x, y);

    auto* red = new CButton(":/new/mac/image/light_red.png", QString(), this);
    auto* yellow = new CButton(":/new/mac/image/light_yellow.png", QString(), this);
    connect(red, &QToolButton::clicked, this, &QWidget::close);
    connect(yellow, &QToolButton::clicked, this, &CDlgUpdate::OnHide);

    auto* icon = new QLabel(this);
    icon->setPixmap(SkinPixmap(":/new/image/image/update.png")
                        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto* title =
        new QLabel(QString("<font color=%1>%2</font>").arg(kTextColor, tr("Update")), this);

    auto* info = new QLabel(this);
    info->setPixmap(SkinPixmap(":/new/image/image/info.png"));
    m_pStatus = new QLabel(tr("Check for updates..."), this);
    // The new-version message uses <br>, so the label reads rich text. That is why UpdateInfo2
    // escapes the plain result and every inserted value.
    m_pStatus->setTextFormat(Qt::RichText);

    m_pProgress = new QProgressBar(this);
    // With both minimum and maximum at 0, the bar is a moving busy indicator with no percentage.
    // It stays visible until the first result hides it, which is the state isBusy reports.
    m_pProgress->setMaximum(0);
    // With m_nMargin 10, this is 484 - 20 = 464 pixels wide.
    m_pProgress->setMinimumSize(kWidth - 2 * m_nMargin, 30);
    m_pProgress->setAlignment(Qt::AlignCenter);
    m_pProgress->setStyleSheet(
        "QProgressBar{ border: 1px solid grey; text-align: center; }QProgressBar::chunk { "
        "background-color:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #7ce473, stop: 1 "
        "#54b04a);width: 20px;}");

    m_pText = new QTextEdit(this);
    m_pText->setReadOnly(true);
    m_pText->setAcceptRichText(false);
    m_pText->setFrameShape(QFrame::Box);
    m_pText->setAlignment(Qt::AlignCenter);
    m_pText->setStyleSheet(
        "QTextEdit{border: 1px solid #aeb4bb;padding: 0 0px;background: "
        "#ffffff;selection-background-color: #5c94cd;}");

    m_pCancel = new CButton(":/new/image/image/but.png", tr("Cancel"), this);
    m_pCancel->SetColor(QColor(kTextColor));
    m_pDownload = new CButton(":/new/image/image/but.png", tr("Download"), this);
    m_pDownload->SetColor(QColor(kTextColor));
    // Download stays disabled until UpdateInfo2 receives a newer version.
    m_pDownload->setEnabled(false);
    connect(m_pCancel, &QToolButton::clicked, this, &QWidget::close);
    connect(m_pDownload, &QToolButton::clicked, this, &CDlgUpdate::OnDown);

    // Title row: the icon and the title sit in the middle of the window.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 4, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(red, 0, Qt::AlignVCenter);
    titleRow->addSpacing(8);
    titleRow->addWidget(yellow, 0, Qt::AlignVCenter);
    // The gap below centers the icon and title in the window. used is what lies left of it: the
    // first 8 stands for the layout's left margin and the second for the gap between the lights.
    // For example, lights 12 wide and a title 50 wide give used = 40 and titleWidth = 70, so the
    // gap is 242 - 40 - 35 = 167. qMax keeps the gap at 0 for a very wide title.
    const int used = 8 + red->sizeHint().width() + 8 + yellow->sizeHint().width();
    const int titleWidth = 16 + 4 + title->sizeHint().width();
    titleRow->addSpacing(qMax(0, kWidth / 2 - used - titleWidth / 2));
    titleRow->addWidget(icon, 0, Qt::AlignVCenter);
    titleRow->addSpacing(4);
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch();

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(0);
    statusRow->addWidget(info, 0, Qt::AlignTop);
    statusRow->addSpacing(20);
    statusRow->addWidget(m_pStatus);
    statusRow->addStretch();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 10, 0, 10);
    buttonRow->addStretch();
    buttonRow->addWidget(m_pCancel);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(m_pDownload);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 10, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addSpacing(15);
    layout->addLayout(statusRow);
    layout->addStretch();
    layout->addWidget(m_pProgress);
    layout->addSpacing(5);
    layout->addWidget(m_pText);
    layout->addSpacing(5);
    layout->addStretch();
    layout->addLayout(buttonRow);

    // The signal arrives once per TestUrl; until it does, the window shows only the busy bar.
    connect(update, &CUpdate::sglUpdateInfo, this, &CDlgUpdate::UpdateInfo2);
}

QString CDlgUpdate::statusText() const
{
    return m_pStatus->text();
}

QString CDlgUpdate::descriptionText() const
{
    return m_pText->toPlainText();
}

bool CDlgUpdate::isBusy() const
{
    return !m_pProgress->isHidden();
}

bool CDlgUpdate::isDownloadEnabled() const
{
    return m_pDownload->isEnabled();
}

void CDlgUpdate::UpdateInfo2(QString strMsg, int iType)
{
    m_pProgress->hide();
    // Type 0 is a plain result. It is escaped so that it shows literally in the rich-text label.
    // When the window is not meant to be shown, it closes, and main ends the event loop for that
    // case.
    if (iType == 0) {
        m_pStatus->setText(strMsg.toHtmlEscaped());
        if (!m_pUpdate->IsShowFace()) close();
        return;
    }
    // Each value is escaped before it goes into the rich-text message, so a display name from the
    // service's answer cannot add markup.
    m_pStatus->setText(tr("A new version of %1 is found!<br>Current version: %2<br>Latest version: "
                          "%3<br>Would you like to update now?")
                           .arg(m_pUpdate->SzI(INDEX_DISPLAYNAME).toHtmlEscaped(),
                                m_pUpdate->SzI(INDEX_VERSION).toHtmlEscaped(),
                                m_pUpdate->SzI(INDEX_NEWVERSION).toHtmlEscaped()));
    m_pText->setPlainText(PlainDescription(strMsg));
    // setPlainText replaces the document, so the centering set in the constructor is applied
    // again.
    m_pText->setAlignment(Qt::AlignCenter);
    m_pDownload->setEnabled(true);
    // The window may still be hidden because it is shown at start only when IsShowFace is true. A
    // newer version is shown in either case.
    if (isHidden()) {
        show();
        raise();
    }
}

void CDlgUpdate::OnDown()
{
    // CUpdater keeps only an https address; the check here keeps this slot safe on its own.
    const QUrl url(m_pUpdate->SzI(INDEX_DOWNURL));
    // Only an https address is opened. For any other scheme, the window just closes.
    if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
    close();
}

void CDlgUpdate::OnHide()
{
    if (m_pParent) {
        m_pParent->hide();
        m_pParent->showMinimized();
    } else {
        showMinimized();
    }
}
