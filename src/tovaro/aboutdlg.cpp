/*
 * Builds a fixed-size dialog as large as the skin picture, paints the picture as its background,
 * and lays the version, support and home-page lines over it at fixed margins.
 */
#include "aboutdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "globals.h"
#include "skin/labelpress.h"
#include "skin/skinpicture.h"

CAboutDlg::CAboutDlg(const QString& title, const QString& support, const QString& home,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_back(SkinPixmap(m_ImagePath + "skin/regist.png"))
{
    setWindowTitle(title);
    setFixedSize(m_back.deviceIndependentSize().toSize());
    // Each row starts left pixels in, sets one or two widgets side by side and stretches the rest,
    // so the texts start at fixed offsets over the picture.
    auto row = [this](int left, QWidget* a, QWidget* b = nullptr) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(left, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(a);
        if (b) line->addWidget(b);
        line->addStretch();
        return line;
    };
    auto* box = new QVBoxLayout(this);
    // The large top and left margins keep the text clear of the picture's own top area.
    box->setContentsMargins(0, 100, 15, 50);
    box->setSpacing(10);
    box->addLayout(row(450, new QLabel(tr("Version:") + g_strVersion, this)));
    box->addLayout(
        row(210, new QLabel(tr("Support: "), this), new CLabelPress(support, support, this)));
    box->addLayout(
        row(210, new QLabel(tr("Home page: "), this), new CLabelPress(home, home, this)));
    box->addLayout(row(210, new QLabel(tr("Tovaro is free software for saving videos."), this)));
    box->addStretch();
}

// Draws the picture at the origin; the dialog's fixed size, taken from it, makes it cover the
// whole window.
void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_back);
}
