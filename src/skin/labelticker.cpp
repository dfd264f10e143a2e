/*
 * Scrolls an over-wide title with two timers: the single-shot delay fires TimeStart, which runs
 * the tick timer; each TimeEevent tick advances the offset one pixel until the pass ends and
 * re-arms the delay.
 */
#include "skin/labelticker.h"

#include <QPainter>

namespace {
const int kTickMs = 100;
const int kPauseMs = 5000;
}  // namespace

CLabelTicker::CLabelTicker(const QString& text, const QString& second, QWidget* parent, int mode,
                           int maxWidth)
    : QWidget(parent),
      m_strSecond(second),
      m_nMode(mode),
      m_nMaxWidth(maxWidth),
      m_timer(this),
      m_startDelay(this)
{
    m_timer.setObjectName(QStringLiteral("tickTimer"));
    m_startDelay.setObjectName(QStringLiteral("startDelay"));
    m_startDelay.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CLabelTicker::TimeEevent);
    connect(&m_startDelay, &QTimer::timeout, this, &CLabelTicker::TimeStart);
    setMaximumWidth(m_nMaxWidth);
    setMaximumHeight(fontMetrics().height());
    // Stored without setText, so a text given here does not scroll until setText is called.
    m_strText = text;
}

void CLabelTicker::setText(const QString& text)
{
    m_strText = text;
    m_nOffset = 0;
    // Only a text wider than the maximum scrolls; the seven appended blanks form the gap before
    // the copy that follows it.
    if (fontMetrics().horizontalAdvance(text) > m_nMaxWidth) {
        m_bScrolling = true;
        m_bPaused = false;
        m_strText += QStringLiteral("       ");
        m_timer.stop();
        m_startDelay.start(kPauseMs);
    } else {
        m_bScrolling = false;
        m_bPaused = true;
        m_timer.stop();
        m_startDelay.stop();
    }
    update();
    updateGeometry();
}

QSize CLabelTicker::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_strText), fontMetrics().height());
}

void CLabelTicker::TimeStart()
{
    // A pass due from the delay is skipped while the pointer is over the widget; leaveEvent starts
    // it instead.
    if (!m_bPaused) m_timer.start(kTickMs);
}

void CLabelTicker::TimeEevent()
{
    ++m_nOffset;
    // The pass ends when the offset reaches the padded text's width, where the next copy sits
    // exactly at x 0, so the jump back to 0 is not seen.
    if (m_nOffset < fontMetrics().horizontalAdvance(m_strText)) {
        update();
        return;
    }
    m_timer.stop();
    m_nOffset = 0;
    m_startDelay.start(kPauseMs);
    update();
}

void CLabelTicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(0x2d, 0x2c, 0x2c));
    const int textWidth = fontMetrics().horizontalAdvance(m_strText);
    if (!m_bScrolling || textWidth <= 0) {
        p.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_strText);
        return;
    }
    // Copies one text width apart, starting left of the edge by the offset, until the widget is
    // covered.
    for (int x = -m_nOffset; x < width(); x += textWidth)
        p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_strText);
}

void CLabelTicker::enterEvent(QEnterEvent* event)
{
    m_bPaused = true;
    m_timer.stop();
    QWidget::enterEvent(event);
}

// Leaving clears the pause too: otherwise the next pass's TimeStart would find it set and the
// title would stop for good after the pointer had once crossed it.
void CLabelTicker::leaveEvent(QEvent* event)
{
    if (m_bScrolling) {
        m_bPaused = false;
        m_timer.start(kTickMs);
    }
    QWidget::leaveEvent(event);
}
