/*
 * Builds a fixed-size modal dialog drawn on a skin background picture. The dialog holds an
 * optional icon, a plain-text message, an optional check box and one of several button rows. Each
 * button ends the dialog through done() with its own code, and show() returns that code from
 * exec(). The check box also reports outside the dialog: a Yes answer copies its state into
 * g_bDelFile, and when it carries the "don't show" text the destructor hands its state to the
 * callback set with SetCheckShowStore, so that callback must be set before the dialog is destroyed
 * to be called.
 */
#include "skin/messagebox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "skin/skinpicture.h"

// Set by IDYesFun from the check box state; left unchanged by every other answer and by dialogs
// without a check box.
bool g_bDelFile = false;

namespace {

// One callback shared by every dialog in the process, kept in a function-local static so it exists
// on first use; while it is empty the destructor stores nothing.
std::function<void(int)>& checkShowStore()
{
    static std::function<void(int)> store;
    return store;
}

// Unknown kinds give an empty path, and the constructor then leaves the icon label without a
// picture.
QString iconPath(int kind)
{
    switch (kind) {
        case CMessageBox::IconQuestion:
            return QStringLiteral("./res/skin/msg_question.png");
        case CMessageBox::IconInformation:
            return QStringLiteral("./res/skin/msg_information.png");
        case CMessageBox::IconWarning:
            return QStringLiteral("./res/skin/msg_warning.png");
        case CMessageBox::IconError:
            return QStringLiteral("./res/skin/msg_critical.png");
        default:
            return QString();
    }
}

// The destructor compares the check box text with this exact string to tell the "don't show" box
// from the others, so both places must go through this one function.
QString dontShowText()
{
    return CMessageBox::tr("Don\u2019t show this message next time.");
}

}  // namespace

// Example: ButtonsNoYes gives "Remove the file from disk." or, with second set, "Apply to all";
// ButtonsCancelQuit, or any other kind with second set, gives the "don't show" text; anything else
// gives an empty label.
QString CMessageBox::CheckText(int buttonKind, bool second)
{
    if (buttonKind == ButtonsNoYes)
        return second ? tr("Apply to all") : tr("Remove the file from disk.");
    if (buttonKind == ButtonsCancelQuit || second) return dontShowText();
    return QString();
}

void CMessageBox::SetCheckShowStore(std::function<void(int)> store)
{
    checkShowStore() = std::move(store);
}

CMessageBox::CMessageBox(const QString& title, const QString& text, bool showCheck, int iconKind,
                         int buttonKind, bool second, QWidget* parent, Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_strTitle(title),
      m_strText(text),
      m_bShowCheck(showCheck),
      m_nIcon(iconKind),
      m_nButtons(buttonKind),
      m_bSecond(second)
{
    setWindowTitle(title);
    m_back = SkinPixmap(QStringLiteral("./res/skin/msg_back.png"));
    // The dialog takes the background picture's size, so the layout margins and the 260-pixel text
    // width must fit inside that picture.
    setFixedSize(m_back.deviceIndependentSize().toSize());

    m_pIcon = new QLabel(this);
    const QString icon = iconPath(iconKind);
    if (!icon.isEmpty()) {
        const QPixmap picture = SkinPixmap(icon);
        m_pIcon->setPixmap(picture);
        m_pIcon->setFixedSize(picture.deviceIndependentSize().toSize());
    }

    m_pText = new QLabel(text, this);
    // The texts name titles, files and addresses from outside: never read as markup.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setFixedWidth(260);
    m_pText->setWordWrap(true);

    if (m_bShowCheck) {
        m_pCheck = new QCheckBox(CheckText(buttonKind, second), this);
        m_pCheck->setChecked(false);
    }

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_pIcon, 0, Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(m_pText, 0, Qt::AlignVCenter);
    top->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Kinds 0 and ButtonsOk both give a single centred Ok; an unlisted kind gives no buttons,
    // leaving only the window's close button to end the dialog.
    switch (buttonKind) {
        case 0:
        case ButtonsOk:
            buttons->addWidget(makeButton(tr("Ok"), &CMessageBox::IDOKFun));
            buttons->addStretch();
            break;
        case ButtonsNoYes:
        case ButtonsNoYesDontShow:
            buttons->addWidget(makeButton(tr("No"), &CMessageBox::IDNoFun));
            buttons->addSpacing(10);
            buttons->addWidget(makeButton(tr("Yes"), &CMessageBox::IDYesFun));
            break;
        case ButtonsCancelOk:
            buttons->addWidget(makeButton(tr("Cancel"), &CMessageBox::IDCancelFun));
            buttons->addSpacing(10);
            buttons->addWidget(makeButton(tr("Ok"), &CMessageBox::IDOKFun));
            break;
        case ButtonsCancelQuit:
            buttons->addWidget(makeButton(tr("Cancel"), &CMessageBox::IDCancelFun));
            buttons->addSpacing(10);
            // Quit answers with IDOK, so a caller can tell it from Ok only by the button kind it
            // asked for.
            buttons->addWidget(makeButton(tr("Quit"), &CMessageBox::IDOKFun));
            break;
        default:
            break;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 2, 30, 30);
    outer->addLayout(top);
    if (m_pCheck != nullptr) outer->addWidget(m_pCheck);
    outer->addLayout(buttons);
}

// Passes 0 to the stored callback when the box is checked and 1 when it is not.
CMessageBox::~CMessageBox()
{
    // Stored whatever the answer, "Cancel" and the close button included.
    if (m_pCheck != nullptr && m_pCheck->text() == dontShowText() && checkShowStore())
        checkShowStore()(m_pCheck->isChecked() ? 0 : 1);
}

QPushButton* CMessageBox::makeButton(const QString& text, void (CMessageBox::*slot)())
{
    auto* button = new QPushButton(text, this);
    button->setProperty("OLVEX_KEY", QStringLiteral("button_def"));
    // Keeps a focused button from becoming the dialog's default, so Enter does not press it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

int CMessageBox::show()
{
    return exec();
}

void CMessageBox::SetDisplayText(const QString& text)
{
    m_strText = text;
    m_pText->setText(text);
}

void CMessageBox::IDOKFun()
{
    done(IDOK);
}

void CMessageBox::IDCancelFun()
{
    done(IDCANCEL);
}

void CMessageBox::IDYesFun()
{
    // The state is copied whatever the box's text, so an "Apply to all" or "don't show" box also
    // sets the flag on Yes.
    if (m_pCheck != nullptr) g_bDelFile = m_pCheck->isChecked();
    done(IDYES);
}

void CMessageBox::IDNoFun()
{
    done(IDNO);
}

void CMessageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the background is painted here; the child widgets paint themselves on top of it.
    p.drawPixmap(QPoint(0, 0), m_back);
}
