/*
 * A horizontal slider drawn from skin pieces: a three-part groove across the full width, a
 * three-part played bar from the left end up to the handle, and a handle that lights up when
 * hovered or pressed. The handle is kept as its centre pixel m_nCentre. placeHandle maps the value
 * to a centre, and valueAt maps a centre back to a value; both work over a travel of width() minus
 * the handle width. Pressing the handle starts a relative drag, and pressing the groove jumps the
 * handle there. Both emit valueChanged, while SetValue stays silent.
 */
#include "skin/slider.h"

#include <QMouseEvent>
#include <QPainter>

#include "skin/skinpicture.h"

namespace {
int widthOf(const QPixmap& pixmap)
{
    return qRound(pixmap.deviceIndependentSize().width());
}
int heightOf(const QPixmap& pixmap)
{
    return qRound(pixmap.deviceIndependentSize().height());
}
}  // namespace

CSlider::CSlider(const QString& picture, QWidget* parent)
    : QWidget(parent),
      m_handle(SkinPixmap(picture)),
      m_handleOn(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_on")))),
      m_grooveLeft(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_bl")))),
      m_grooveCentre(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_bc")))),
      m_grooveRight(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_br")))),
      m_playedLeft(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_pl")))),
      m_playedCentre(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_pc")))),
      m_playedRight(SkinPixmap(SkinPngVariant(picture, QStringLiteral("_pr"))))
{
    m_nHandleWidth = widthOf(m_handle);
    m_nHandleHeight = heightOf(m_handle);
    // Until the first resize or SetValue, the handle sits at the left end.
    m_nCentre = m_nHandleWidth / 2;
    setMouseTracking(true);
}

QSize CSlider::sizeHint() const
{
    return QSize(widthOf(m_grooveLeft) + widthOf(m_grooveCentre) + widthOf(m_grooveRight),
                 m_nHandleHeight);
}

bool CSlider::canTrack() const
{
    // Both conditions guard a division: placeHandle divides by the range and valueAt divides by
    // the travel.
    return width() - m_nHandleWidth > 0 && m_nMax - m_nMin > 0;
}

void CSlider::SetValue(int value)
{
    // Out-of-range values are ignored rather than clamped, and a value set in code emits no
    // valueChanged.
    if (value < m_nMin || value > m_nMax) return;
    m_nValue = value;
    placeHandle();
    update();
}

// The handle's position follows the value relative to the minimum, so a range that does not
// start at 0 still puts the minimum at the left end.
void CSlider::placeHandle()
{
    if (!canTrack()) {
        m_nCentre = m_nHandleWidth / 2;
        return;
    }
    const qint64 travel = width() - m_nHandleWidth;
    // Example: width 110, handle 10, range 0 to 100, value 50 gives travel 100 and centre 50 * 100
    // / 100 + 5 = 55. The 64-bit product keeps large ranges from overflowing.
    m_nCentre = int(qint64(m_nValue - m_nMin) * travel / (m_nMax - m_nMin)) + m_nHandleWidth / 2;
}

int CSlider::clampCentre(int centre) const
{
    // Keeps the whole handle inside the widget: with width 110 and handle 10, the centre stays
    // within 5 to 105.
    return qBound(m_nHandleWidth / 2, centre, width() - m_nHandleWidth / 2);
}

// With an odd handle width the right end lies half a pixel past the travel, which would give a
// value above the maximum; the value is kept inside the range.
int CSlider::valueAt(int centre) const
{
    const qint64 travel = width() - m_nHandleWidth;
    // Example: width 111, handle 11, range 0 to 100: the rightmost centre 106 gives 100 * 101 /
    // 100 = 101, bounded to 100.
    const qint64 value = qint64(m_nMax - m_nMin) * (centre - m_nHandleWidth / 2) / travel;
    return int(qBound(qint64(m_nMin), m_nMin + value, qint64(m_nMax)));
}

QRect CSlider::handleRect() const
{
    return QRect(m_nCentre - m_nHandleWidth / 2, 0, m_nHandleWidth, m_nHandleHeight);
}

void CSlider::SetState(State state)
{
    // A disabled slider takes no drag: one under way ends here, so the pointer's later moves
    // (the release may never reach a disabled slider's drag) change nothing.
    if (state == Disabled) m_bDragging = false;
    // Unlike setState, this always repaints, even when the state is unchanged.
    m_state = state;
    update();
}

void CSlider::setState(State state)
{
    if (m_state == state) return;
    m_state = state;
    update();
}

void CSlider::resizeEvent(QResizeEvent* event)
{
    // During a drag the centre moves by pointer deltas, so it is left where the drag has it
    // instead of being recomputed from the value.
    if (!m_bDragging) placeHandle();
    QWidget::resizeEvent(event);
}

void CSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_state != Disabled && canTrack()) {
        const QPoint pos = event->position().toPoint();
        if (handleRect().contains(pos)) {
            m_bDragging = true;
            // The drag follows movement relative to this point, so grabbing the handle off-centre
            // does not make it jump.
            m_lastPos = pos;
            setState(Pressed);
        } else {
            m_nCentre = clampCentre(pos.x());
            m_nValue = valueAt(m_nCentre);
            update();
            emit valueChanged(m_nValue);
        }
        emit sliderPressed();
    }
    QWidget::mousePressEvent(event);
}

void CSlider::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_bDragging && canTrack()) {
        m_nCentre = clampCentre(m_nCentre + pos.x() - m_lastPos.x());
        m_lastPos = pos;
        m_nValue = valueAt(m_nCentre);
        update();
        emit valueChanged(m_nValue);
    }
    // A Disabled state stays put; otherwise the state follows whether the pointer is over the
    // handle, even while dragging.
    if (m_state != Disabled) setState(handleRect().contains(pos) ? Hover : Normal);
    QWidget::mouseMoveEvent(event);
}

void CSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDragging = false;
        if (m_state != Disabled)
            setState(handleRect().contains(event->position().toPoint()) ? Hover : Normal);
    }
    // Emitted for a release of any button, whether or not a press started anything.
    emit sliderReleased();
    QWidget::mouseReleaseEvent(event);
}

void CSlider::enterEvent(QEnterEvent* event)
{
    if (m_state != Disabled) setState(Hover);
    QWidget::enterEvent(event);
}

void CSlider::leaveEvent(QEvent* event)
{
    if (m_state != Disabled) setState(Normal);
    QWidget::leaveEvent(event);
}

void CSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int right = width() - 1;

    const int glw = widthOf(m_grooveLeft);
    const int grw = widthOf(m_grooveRight);
    p.drawPixmap(QPoint(0, 0), m_grooveLeft);
    p.drawPixmap(QPoint(right - grw, 0), m_grooveRight);
    if (right - grw - glw > 0)
        p.drawTiledPixmap(QRect(glw, 0, right - grw - glw, heightOf(m_grooveCentre)),
                          m_grooveCentre);

    const int plw = widthOf(m_playedLeft);
    const int prw = widthOf(m_playedRight);
    p.drawPixmap(QPoint(0, 0), m_playedLeft);
    // The played bar ends at the handle centre: its right piece fills the prw pixels left of
    // m_nCentre, and its middle is tiled from plw up to one pixel before that piece. Example: plw
    // and prw of 3 with centre 55 put the right piece at 52 and give a 48-pixel middle starting at
    // 3.
    if (m_nCentre > plw) p.drawPixmap(QPoint(m_nCentre - prw, 0), m_playedRight);
    if (m_nCentre > plw + prw && m_nCentre - prw - 1 - plw > 0)
        p.drawTiledPixmap(QRect(plw, 0, m_nCentre - prw - 1 - plw, heightOf(m_playedCentre)),
                          m_playedCentre);

    // Hover and Pressed both show the lit handle.
    const bool lit = m_state == Hover || m_state == Pressed;
    p.drawPixmap(QPoint(m_nCentre - m_nHandleWidth / 2, 0), lit ? m_handleOn : m_handle);
}
