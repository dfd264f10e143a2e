/*
 * Draws a tool button from four pictures, one each for normal, hover, pressed and disabled. The
 * last three are found beside the given picture through SkinVariant with the suffixes "_on",
 * "_down" and "_disable". Mouse and enable events move m_state between those states, and setState
 * repaints only on a change. paintEvent hands the picture set, the text and the colours to
 * PaintButtonFace. The button is fixed to the normal picture's size.
 */
#include "skin/button.h"

#include <QMouseEvent>

#include "skin/buttonface.h"
#include "skin/skinpicture.h"

CButton::CButton(const QString& picture, const QString& text, QWidget* parent, int textOffset)
    : QToolButton(parent),
      m_imgNormal(SkinImage(picture)),
      m_imgHover(SkinImage(SkinVariant(picture, QStringLiteral("_on")))),
      m_imgDown(SkinImage(SkinVariant(picture, QStringLiteral("_down")))),
      m_imgDisable(SkinImage(SkinVariant(picture, QStringLiteral("_disable")))),
      m_strText(text),
      m_nTextOffset(textOffset)
{
    QToolButton::setText(text);
    setMouseTracking(true);
    // The size is in device-independent pixels, so a high-DPI picture keeps the same on-screen
    // size.
    setFixedSize(m_imgNormal.deviceIndependentSize().toSize());
}

void CButton::SetText(const QString& text)
{
    m_strText = text;
    QToolButton::setText(text);
    update();
}

void CButton::SetColor(QColor color)
{
    m_colorText = color;
}

void CButton::setEnabled(bool enable)
{
    // Sets the picture state directly; changeEvent covers enabling that goes around this method.
    setState(enable ? Normal : Disabled);
    QToolButton::setEnabled(enable);
}

QSize CButton::sizeHint() const
{
    return m_imgNormal.deviceIndependentSize().toSize();
}

void CButton::setState(ButtonState state)
{
    // The same state again causes no repaint.
    if (m_state == state) return;
    m_state = state;
    update();
}

void CButton::paintEvent(QPaintEvent*)
{
    PaintButtonFace(this, m_state,
                    {{&m_imgNormal, &m_imgHover, &m_imgDown, &m_imgDisable},
                     m_strText,
                     m_nTextOffset,
                     m_colorText,
                     m_colorDisable});
}

void CButton::enterEvent(QEnterEvent* event)
{
    // A disabled button keeps its disabled picture under the pointer.
    if (m_state != Hover && m_state != Disabled) setState(Hover);
    QToolButton::enterEvent(event);
}

void CButton::leaveEvent(QEvent* event)
{
    if (m_state == Hover) setState(Normal);
    QToolButton::leaveEvent(event);
}

void CButton::mouseMoveEvent(QMouseEvent* event)
{
    // This also turns Normal back into Hover after a release with the pointer still over the
    // button.
    if (m_state != Hover && m_state != Disabled) setState(Hover);
    QToolButton::mouseMoveEvent(event);
}

void CButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_state != Disabled) setState(Pressed);
    QToolButton::mousePressEvent(event);
}

void CButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release returns to Normal, not Hover; the next mouse move restores Hover.
    if (event->button() == Qt::LeftButton && m_state != Disabled) setState(Normal);
    QToolButton::mouseReleaseEvent(event);
}

// Disabling through the base class or a disabled parent shows the disabled picture too.
void CButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            setState(Disabled);
        else if (m_state == Disabled)
            setState(Normal);
    }
    QToolButton::changeEvent(event);
}
