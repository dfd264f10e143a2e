#include "skin/pressbutton.h"

#include <QMouseEvent>
#include <QPainter>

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
    QToolButton::setText(text);
    setFixedSize(m_imgNormal.deviceIndependentSize().toSize());
}

void CPressButton::SetState(ButtonState state)
{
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
    QPainter p(this);
    const QImage* image = &m_imgNormal;
    switch (m_state) {
        case Hover:
            image = &m_imgHover;
            break;
        case Pressed:
            image = &m_imgDown;
            break;
        case Disabled:
            image = &m_imgDisable;
            break;
        case Normal:
            break;
    }
    p.drawImage(QPoint(0, 0), *image);
    if (!m_strText.isEmpty()) {
        p.setPen(m_state == Disabled ? m_colorDisable : m_colorText);
        p.drawText(QRect(m_nTextOffset, 0, width(), height()), Qt::AlignCenter, m_strText);
    }
}

void CPressButton::enterEvent(QEnterEvent* event)
{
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
