// STAND-IN for the skin kit (src/skin) and CMessageBox: delete when the real one is merged.
#include "standin/skinstandin.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "globals.h"
#include "standin/platformstandin.h"

// Holds the check box state from the last dialog with a check box that was closed with Yes;
// nothing in this file resets it.
bool g_bDelFile = false;

QPixmap SkinPixmap(const QString& name)
{
    QPixmap pix;
    // A real file under res/ wins; otherwise a solid block is made, so windows keep the sizes
    // their layouts expect.
    if (QFile::exists("res/" + name) && pix.load("res/" + name)) return pix;
    static const QHash<QString, QSize> sizes = {
        {"skin/main.png", {910, 560}},     {"skin/wellcome.png", {798, 425}},
        {"skin/regist.png", {640, 300}},   {"skin/startup.png", {480, 300}},
        {"skin/tasklist.png", {84, 28}},   {"skin/library.png", {84, 28}},
        {"skin/li.png", {24, 20}},         {"skin/sh.png", {24, 20}},
        {"skin/addurl.png", {70, 40}},     {"skin/M_Delete.png", {14, 14}},
        {"skin/c_back.png", {280, 12}},    {"skin/c_downloader.png", {280, 12}},
        {"skin/c_covert.png", {280, 12}},  {"skin/video_dis.png", {110, 55}},
        {"skin/facebook.png", {28, 28}},   {"skin/twitter.png", {28, 28}},
        {"skin/msg_back.png", {420, 170}},
    };
    // An unlisted name containing "-icon" gets 11x11, another "skin/" name shorter than 16
    // characters 16x16, any other 40x40; "skin/pause-icon.png" is 11x11.
    const QSize size =
        sizes.value(name, name.contains("-icon")                       ? QSize(11, 11)
                          : name.contains("skin/") && name.size() < 16 ? QSize(16, 16)
                                                                       : QSize(40, 40));
    pix = QPixmap(size);
    const uint hash = qHash(name);
    // The hue comes from the name's hash, so within one run the same name always gets the same
    // colour.
    QColor color = QColor::fromHsv(int(hash % 360), 90, 210);
    // A few backgrounds and bars get fixed colours in place of the hashed hue.
    if (name == "skin/main.png") color = QColor(236, 236, 236);
    if (name == "skin/wellcome.png") color = QColor(250, 250, 252);
    if (name == "skin/c_back.png") color = QColor(200, 200, 200);
    if (name == "skin/c_downloader.png") color = QColor(70, 140, 230);
    if (name == "skin/c_covert.png") color = QColor(90, 180, 90);
    pix.fill(color);
    return pix;
}

CButton::CButton(const QString& picture, const QString& text, QWidget* parent, int)
    : QToolButton(parent), m_pix(SkinPixmap(picture)), m_text(text)
{
    // The button takes the picture's size, which is the placeholder size when no file exists.
    setFixedSize(m_pix.size());
    setText(text);
    // Without text the tooltip is the picture's base name: "skin/addurl.png" gives "addurl".
    if (text.isEmpty()) setToolTip(picture.section('/', -1).section('.', 0, 0));
}

void CButton::SetText(const QString& text)
{
    m_text = text;
    setText(text);
    update();
}

// Draws everything itself: the picture, then a white veil when disabled or a lighter one on hover,
// then the text centred in grey or black.
void CButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_pix);
    if (!isEnabled()) p.fillRect(rect(), QColor(255, 255, 255, 150));
    if (m_hover && isEnabled()) p.fillRect(rect(), QColor(255, 255, 255, 60));
    p.setPen(isEnabled() ? Qt::black : Qt::lightGray);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

void CButton::enterEvent(QEnterEvent* e)
{
    // Hover is tracked by hand because paintEvent does not use the style's hover drawing.
    m_hover = true;
    update();
    QToolButton::enterEvent(e);
}

void CButton::leaveEvent(QEvent* e)
{
    m_hover = false;
    update();
    QToolButton::leaveEvent(e);
}

CPressButton::CPressButton(const QString& picture, const QString& text, QWidget* parent,
                           int pressed, int, int)
    : QToolButton(parent),
      m_pix(SkinPixmap(picture)),
      m_text(text),
      m_state(pressed == 1 ? Pressed : Normal)
{
    setFixedSize(m_pix.size());
}

void CPressButton::SetState(ButtonState state)
{
    // Setting the same state again returns without a repaint.
    if (state == m_state) return;
    m_state = state;
    update();
}

void CPressButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_pix);
    // Only Pressed darkens the picture; Hover and Disabled draw like Normal.
    if (m_state == Pressed) p.fillRect(rect(), QColor(0, 0, 0, 50));
    // With no text the tooltip is drawn in its place.
    p.drawText(rect(), Qt::AlignCenter, m_text.isEmpty() ? toolTip() : m_text);
}

CLabelPress::CLabelPress(const QString& link, const QString& text, QWidget* parent)
    : QLabel(parent), m_link(link)
{
    // Shows the text underlined in a link colour; the link itself is never shown.
    setText(QString("<u><font color=#4F94CD>%1</font></u>").arg(text));
}

void CLabelPress::mousePressEvent(QMouseEvent*)
{
    // Any mouse button opens the link with the desktop's default handler.
    QDesktopServices::openUrl(QUrl(m_link));
}

// Icon and flags are ignored; the window gets a title bar and a close button, and the text wraps
// at a fixed 260 pixels.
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
        // buttons 2 asks about removing the file, or about applying to all with second set;
        // buttons 4, or second with another value, asks not to show again; anything else gets an
        // empty check box.
        if (buttons == 2 && second)
            checkText = tr("Apply to all");
        else if (buttons == 2)
            checkText = tr("Remove the file from disk.");
        else if (buttons == 4 || second)
            checkText = tr("Don\u2019t show this message next time.");
        // Only the don't-show check is saved to the config, by the destructor.
        m_storesCheckShow = buttons != 2 && (buttons == 4 || second);
        m_check = new QCheckBox(checkText, this);
        box->addWidget(m_check);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto add = [&](const QString& t, int result) {
        auto* b = new QPushButton(t, this);
        connect(b, &QPushButton::clicked, this, [this, result] {
            // Only Yes (3) records the check box in g_bDelFile; every other button and the close
            // button leave it unchanged.
            if (result == 3 && m_check) g_bDelFile = m_check->isChecked();
            done(result);
        });
        row->addWidget(b);
    };
    // show returns 1 for Ok or Quit, 2 Cancel, 3 Yes, 4 No, and 0 from the close button; values
    // above 5 give no button.
    if (buttons <= 1) add(tr("Ok"), 1);
    if (buttons == 2 || buttons == 5) add(tr("No"), 4), add(tr("Yes"), 3);
    if (buttons == 3) add(tr("Cancel"), 2), add(tr("Ok"), 1);
    if (buttons == 4) add(tr("Cancel"), 2), add(tr("Quit"), 1);
    box->addLayout(row);
}

CMessageBox::~CMessageBox()
{
    // Checked stores 0, unchecked 1, and the config file is written at once; without g_Config
    // nothing is stored.
    if (m_storesCheckShow && m_check && g_Config) {
        g_Config->setCheckShow(m_check->isChecked() ? 0 : 1);
        g_Config->Save();
    }
}

int CMessageBox::show()
{
    return exec();
}
