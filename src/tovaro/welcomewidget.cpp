/*
 * Shows a fixed-size welcome page drawn from a skin picture and clipped to its transparent
 * outline. It has an add-URL button that calls the parent's showAddUrlUi slot, and two buttons
 * that open social pages. The constructor sets the size, the mask, the buttons and the layouts;
 * painting only draws the picture.
 */
#include "welcomewidget.h"
#include "globals.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "links.h"
#include "skin/button.h"
#include "skin/skinpicture.h"

CWelcomeWidget::CWelcomeWidget(QWidget* parent)
    : QWidget(parent), m_back(SkinPixmap(m_ImagePath + "skin/wellcome.png"))
{
    // The size is taken in device-independent units: a 2x picture of 1600x1000 pixels gives an
    // 800x500 widget.
    setFixedSize(m_back.deviceIndependentSize().toSize());
    // The mask is in the picture's own pixels, twice the widget's on a scaled screen.
    if (m_back.hasAlpha())
        setMask(QBitmap::fromImage(
            m_back.mask().toImage().scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    m_addUrl = new CButton(m_ImagePath + "skin/addurl.png", QString(), this, 0);
    auto* facebook = new CButton(m_ImagePath + "skin/facebook.png", QString(), this, 0);
    auto* twitter = new CButton(m_ImagePath + "skin/twitter.png", QString(), this, 0);
    // The string-based connect makes no link when the parent lacks showAddUrlUi; Qt only prints a
    // runtime warning.
    if (parent) connect(m_addUrl, SIGNAL(clicked()), parent, SLOT(showAddUrlUi()));
    connect(facebook, &CButton::clicked, this, &CWelcomeWidget::openFunUrl);
    connect(twitter, &CButton::clicked, this, &CWelcomeWidget::openHomeUrl);

    auto* first = new QHBoxLayout;
    // Centred under the picture's icon: the line's width depends on the font the system chose.
    first->setContentsMargins(0, 130, 0, 0);
    first->addStretch();
    first->addWidget(new QLabel(tr("Please click  ''"), this));
    first->addWidget(m_addUrl);
    first->addWidget(new QLabel(tr("''  to start your YouTube downloading journey!"), this));
    first->addStretch();
    auto* second = new QHBoxLayout;
    // The 538 left margin puts the follow line at a fixed x over the picture; the 50 right margin
    // keeps it off the edge.
    second->setContentsMargins(538, 0, 50, 0);
    second->addWidget(new QLabel(tr("Follow us on:"), this));
    second->addWidget(facebook);
    second->addWidget(twitter);
    second->addStretch();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 50);
    box->addLayout(first);
    box->addSpacing(100);
    box->addLayout(second);
    box->addStretch();
}

void CWelcomeWidget::openFunUrl()
{
    OpenWebPage(kFacebookPage);
}

void CWelcomeWidget::openHomeUrl()
{
    OpenWebPage(kTwitterPage);
}

void CWelcomeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The widget's size came from this pixmap, so drawing it at the origin covers the widget
    // exactly.
    p.drawPixmap(0, 0, m_back);
}
