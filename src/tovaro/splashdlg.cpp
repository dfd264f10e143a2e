/*
 * Paints the start-up picture as the whole frameless dialog, sized to that picture, with an
 * animated strip and two grey text lines over it. Escape is swallowed, so it cannot close the
 * splash.
 */
#include "splashdlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>

#include "globals.h"
#include "skin/skinpicture.h"

QSplashDlg::QSplashDlg()
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::Dialog),
      m_back(SkinPixmap(m_ImagePath + "skin/startup.png"))
{
    // Device-independent size, so a high-density picture is not shown at double size.
    setFixedSize(m_back.deviceIndependentSize().toSize());
    auto* movie = new QLabel(this);
    movie->move(1, 156);
    // A relative path, resolved against the working folder; when it cannot be read, the label
    // stays empty.
    auto* gif = new QMovie("./res/skin/splash.gif", QByteArray(), this);
    if (gif->isValid()) {
        movie->setMovie(gif);
        gif->start();
    }
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    auto style = [&](QLabel* label, int width, int y) {
        label->setFont(font);
        label->setFixedWidth(width);
        label->setStyleSheet("color: rgb(100, 100, 100);");
        // y counts up from the bottom edge, so this relies on setFixedSize having run first.
        label->move(20, height() - y);
    };
    auto* version = new QLabel(tr("Version:") + g_strVersion, this);
    style(version, 100, 50);
    auto* line = new QLabel(tr("Paste a page address, get the video."), this);
    style(line, 250, 30);
}

void QSplashDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_back);
}

void QSplashDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
