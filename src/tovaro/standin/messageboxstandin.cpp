// STAND-IN for CMessageBox of the skin kit: delete when the real one is merged.
#include "standin/messageboxstandin.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/config.h"

// Holds the check box state from the last dialog with a check box that was closed with Yes (result
// 3); nothing in this file sets it back to false.
bool g_bDelFile = false;

// The icon and flags arguments are ignored: the window always gets a title bar and a close button,
// and the text wraps at a fixed 260 pixels.
CMessageBox::CMessageBox(const QString& title, const QString& text, bool showCheck, int,
                         int buttons, bool second, QWidget* parent, Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setFixedWidth(260);
    box->addWidget(label);
    if (showCheck) {
        QString checkText;
        // With buttons 2 the check is about removing the file, or about applying to all when
        // second is set; buttons 4, or second with any other value, gives the don't-show text; any
        // other combination leaves the box without text.
        if (buttons == 2 && second)
            checkText = tr("Apply to all");
        else if (buttons == 2)
            checkText = tr("Remove the file from disk.");
        else if (buttons == 4 || second)
            checkText = tr("Don\u2019t show this message next time.");
        // True exactly in the don't-show case, the only one whose box is written back to the
        // config when the dialog is destroyed.
        m_storesCheckShow = buttons != 2 && (buttons == 4 || second);
        m_check = new QCheckBox(checkText, this);
        box->addWidget(m_check);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto add = [&](const QString& t, int result) {
        auto* b = new QPushButton(t, this);
        connect(b, &QPushButton::clicked, this, [this, result] {
            // Only Yes copies the check box into g_bDelFile; No, Cancel, Ok and the close button
            // leave it as it was.
            if (result == 3 && m_check) g_bDelFile = m_check->isChecked();
            done(result);
        });
        row->addWidget(b);
    };
    // Codes returned by show: 1 Ok or Quit, 2 Cancel, 3 Yes, 4 No, and 0 from the close button;
    // buttons of 1 or less give a single Ok, and values above 5 give no button at all.
    if (buttons <= 1) add(tr("Ok"), 1);
    if (buttons == 2 || buttons == 5) add(tr("No"), 4), add(tr("Yes"), 3);
    if (buttons == 3) add(tr("Cancel"), 2), add(tr("Ok"), 1);
    if (buttons == 4) add(tr("Cancel"), 2), add(tr("Quit"), 1);
    box->addLayout(row);
}

CMessageBox::~CMessageBox()
{
    // A checked box stores 0 (do not show again) and an unchecked one 1; with no g_Config nothing
    // is written.
    if (m_storesCheckShow && m_check && g_Config) {
        g_Config->setCheckShow(m_check->isChecked() ? 0 : 1);
        g_Config->Save();
    }
}

int CMessageBox::show()
{
    return exec();
}
