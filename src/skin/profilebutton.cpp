/*
 * A button painted from three background pieces stretched to its width, with an arrow at the right
 * end, an optional 16-pixel icon and an elided caption. Its state (Normal, Hover, Pressed,
 * Disabled) follows the pointer and the enabled flag. The state picks the arrow picture and dims
 * the icon. clicked is emitted on the left press itself, not on release.
 */
#include "skin/profilebutton.h"

#include <QMouseEvent>
#include <QPainter>

#include "skin/skinpicture.h"

namespace {
int widthOf(const QImage& image)
{
    return qRound(image.deviceIndependentSize().width());
}
int heightOf(const QImage& image)
{
    return qRound(image.deviceIndependentSize().height());
}
}  // namespace

CProfileButton::CProfileButton(const QString& picture, QWidget* parent)
    : QWidget(parent),
      m_imgLeft(SkinImage(SkinVariant(picture, QStringLiteral("_l")))),
      m_imgCentre(SkinImage(SkinVariant(picture, QStringLiteral("_c")))),
      m_imgRight(SkinImage(SkinVariant(picture, QStringLiteral("_r")))),
      m_imgArrow(SkinImage(SkinVariant(picture, QStringLiteral("_arrow")))),
      m_imgArrowOn(SkinImage(SkinVariant(picture, QStringLiteral("_arrow_on")))),
      m_imgArrowDis(SkinImage(SkinVariant(picture, QStringLiteral("_arrow_dis"))))
{
    setMouseTracking(true);
    // Height comes from the right piece; the width stays free so the middle piece can stretch.
    setFixedHeight(heightOf(m_imgRight));
}

void CProfileButton::SetCaption(const QString& caption)
{
    m_strCaption = caption;
    // Called here only for its side effect, which sets the full caption as tooltip when the
    // caption does not fit.
    elidedCaption();
    update();
}

void CProfileButton::SetImage(QImage* image)
{
    if (image == nullptr || image->isNull())
        m_icon = QImage();
    else
        m_icon = image->scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    elidedCaption();
    update();
}

void CProfileButton::SetEnabled(bool enable)
{
    setState(enable ? Normal : Disabled);
    QWidget::setEnabled(enable);
}

QSize CProfileButton::sizeHint() const
{
    return QSize(widthOf(m_imgLeft) + widthOf(m_imgCentre) + widthOf(m_imgRight),
                 heightOf(m_imgLeft));
}

void CProfileButton::setState(ButtonState state)
{
    if (m_state == state) return;
    m_state = state;
    update();
}

int CProfileButton::captionX() const
{
    // With the 16-pixel icon the caption starts at 22; without it, at 3.
    return m_icon.isNull() ? 3 : m_icon.width() + 6;
}

QString CProfileButton::elidedCaption()
{
    // Leaves room for the 16-pixel arrow plus one pixel, and for whatever lies left of the
    // caption. Example: width 120 with an icon gives 119 - 17 - 22 = 80 pixels for text. A
    // negative room is treated as 0, so the whole caption elides.
    const int room = (width() - 1) - 17 - captionX();
    const QString shown = fontMetrics().elidedText(m_strCaption, Qt::ElideRight, qMax(room, 0));
    if (shown != m_strCaption) setToolTip(m_strCaption);
    return shown;
}

void CProfileButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int lw = widthOf(m_imgLeft);
    const int rw = widthOf(m_imgRight);
    p.drawImage(QPoint(0, 0), m_imgLeft);
    p.drawImage(QPoint(w - rw, 0), m_imgRight);
    // The middle piece is scaled, not tiled, into the gap between the end pieces; a button
    // narrower than both ends draws no middle.
    if (w - lw - rw > 0) p.drawImage(QRect(lw, 0, w - lw - rw, heightOf(m_imgCentre)), m_imgCentre);

    // The disabled arrow is chosen from either the state or QWidget's own enabled flag.
    const QImage& arrow = (m_state == Disabled || !isEnabled()) ? m_imgArrowDis
                          : m_state == Hover                    ? m_imgArrowOn
                                                                : m_imgArrow;
    p.drawImage(QPoint(w - 16, h / 2 - heightOf(arrow) / 2), arrow);

    if (!m_icon.isNull()) {
        const bool dim = m_state == Disabled || !isEnabled();
        p.setOpacity(dim ? 0.45 : 1.0);
        p.drawImage(QPoint(3, (h - 16) / 2), m_icon);
        p.setOpacity(1.0);
    }

    const int x = captionX();
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QRect(QPoint(x, 0), rect().bottomRight()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedCaption());
}

void CProfileButton::resizeEvent(QResizeEvent* event)
{
    elidedCaption();
    QWidget::resizeEvent(event);
}

void CProfileButton::enterEvent(QEnterEvent* event)
{
    if (m_state != Hover && m_state != Disabled) setState(Hover);
    QWidget::enterEvent(event);
}

void CProfileButton::leaveEvent(QEvent* event)
{
    if (m_state != Normal && m_state != Disabled) setState(Normal);
    QWidget::leaveEvent(event);
}

void CProfileButton::mouseMoveEvent(QMouseEvent* event)
{
    // Any move inside also turns a Pressed state back to Hover, so the pressed look lasts only
    // until the pointer moves.
    if (m_state != Disabled && rect().contains(event->position().toPoint())) setState(Hover);
    QWidget::mouseMoveEvent(event);
}

void CProfileButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_state != Disabled) {
        setState(Pressed);
        // Emitted on the press, so releasing the button elsewhere does not cancel it.
        emit clicked();
    }
    QWidget::mousePressEvent(event);
}

void CProfileButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_state != Disabled) setState(Hover);
    QWidget::mouseReleaseEvent(event);
}

// Disabling through the base class or a disabled parent shows the disabled picture too.
void CProfileButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            setState(Disabled);
        else if (m_state == Disabled)
            setState(Normal);
    }
    QWidget::changeEvent(event);
}
