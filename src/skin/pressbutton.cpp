/*
 * A fixed-size tool button that draws itself from four skin pictures derived from one name: the
 * plain one, "_on", "_down" and "_disable". Its Normal, Hover or Pressed state decides which
 * picture PaintButtonFace is given. Entering and leaving switch between Normal and Hover. With
 * toggle set to 1, a left press flips between Normal and Pressed, so the button can stay down.
 */
#include "skin/pressbutton.h"

#include <QMouseEvent>

#include "skin/buttonface.h"
#include "skin/skinpicture.h"

CPressButton::CPressButton(const QString& picture, const QString& text, QWidget* parent,
                           int pressed, int toggle, int textOffset)
    : QToolButton(parent),
      m_imgNormal(SkinImage(picture)),
      m_imgHover(SkinImage(SkinVariant(picture, QStringLiteral("_on")))),
      m_imgDown(SkinImage(SkinVariant(picture, QStringLiteral("_down")))),
      m_imgDisable(SkinImage(SkinVariant(picture, QStringLiteral("_disable")))),
      m_state(pressed == 1 ? Pressed : Normal),
      m_strText(text),
      m_nTextOffset(textOffset),
      m_nToggle(toggle)
{
    // The base class gets the text as well, so the tool button's own text matches the painted one.
    QToolButton::setText(text);
    setFixedSize(m_imgNormal.deviceIndependentSize().toSize());
}

void CPressButton::SetState(ButtonState state)
{
    // Skips the repaint when nothing changes, since enter and leave events call this often.
    if (m_state == state) return;
    m_state = state;
    update();
}

void CPressButton::SetText(const QString& text)
{
    m_strText = text;
    QToolButton::setText(text);
    update();
}

void CPressButton::SetColor(QColor color)
{
    m_colorText = color;
}

QSize CPressButton::sizeHint() const
{
    return m_imgNormal.deviceIndependentSize().toSize();
}

void CPressButton::paintEvent(QPaintEvent*)
{
    PaintButtonFace(this, m_state,
                    {{&m_imgNormal, &m_imgHover, &m_imgDown, &m_imgDisable},
                     m_strText,
                     m_nTextOffset,
                     m_colorText,
                     m_colorDisable});
}

void CPressButton::enterEvent(QEnterEvent* event)
{
    // Only Normal turns to Hover, so a toggled-down button keeps its Pressed picture under the
    // pointer.
    if (m_state == Normal) SetState(Hover);
    QToolButton::enterEvent(event);
}

void CPressButton::leaveEvent(QEvent* event)
{
    if (m_state == Hover) SetState(Normal);
    QToolButton::leaveEvent(event);
}

void CPressButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_nToggle == 1) {
        if (m_state == Normal)
            SetState(Pressed);
        else if (m_state == Pressed)
            SetState(Normal);
    }
    QToolButton::mousePressEvent(event);
}
