/*
 * Builds a dialog background from nine skin pieces loaded once in the constructor and painted by
 * one of two routines picked by the style. paintScaled stretches every piece into a grid;
 * paintFramed keeps the corners at their natural size against the last pixel column and row. In
 * the Dragged style the three mouse handlers share m_bDragging and m_dragOffset to move the window
 * by hand when the window system does not move it.
 */
#include "skin/dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "skin/skinpicture.h"

namespace {
// Size in device-independent pixels (pixel size over the image's device pixel ratio), rounded, so
// the layout arithmetic stays in widget units.
int w(const QImage& image)
{
    return qRound(image.deviceIndependentSize().width());
}
int h(const QImage& image)
{
    return qRound(image.deviceIndependentSize().height());
}
// Draws image scaled into target; a cell with no room (the dialog is smaller than its corners)
// is left out.
void drawInto(QPainter& p, const QRect& target, const QImage& image)
{
    if (target.width() > 0 && target.height() > 0) p.drawImage(target, image);
}

const int kTitleBandBottom = 24;
const int kBottomBandHeight = 49;
}  // namespace

CDialog::CDialog(const QString& picture, QWidget* parent, Qt::WindowFlags flags, Style style)
    : QDialog(parent, flags),
      m_ltop(SkinImage(SkinPiece(picture, QStringLiteral("_ltop")))),
      m_lcur(SkinImage(SkinPiece(picture, QStringLiteral("_lcur")))),
      m_lbot(SkinImage(SkinPiece(picture, QStringLiteral("_lbot")))),
      m_ctop(SkinImage(SkinPiece(picture, QStringLiteral("_ctop")))),
      m_ccur(SkinImage(SkinPiece(picture, QStringLiteral("_ccur")))),
      m_cbot(SkinImage(SkinPiece(picture, QStringLiteral("_cbot")))),
      m_rtop(SkinImage(SkinPiece(picture, QStringLiteral("_rtop")))),
      m_rcur(SkinImage(SkinPiece(picture, QStringLiteral("_rcur")))),
      m_rbot(SkinImage(SkinPiece(picture, QStringLiteral("_rbot")))),
      m_style(style)
{
    if (m_style == Dragged) setAttribute(Qt::WA_TranslucentBackground);
}

QSize CDialog::sizeHint() const
{
    // Natural size: the top row's widths plus the left column's heights, e.g. 10+200+10 by
    // 30+100+20 gives 220 x 150.
    return QSize(w(m_ltop) + w(m_ctop) + w(m_rtop), h(m_ltop) + h(m_lcur) + h(m_lbot));
}

void CDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    if (m_style == Dragged)
        paintScaled(p);
    else
        paintFramed(p);
}

void CDialog::paintScaled(QPainter& p)
{
    const int W = width();
    const int H = height();
    // The middle row and centre column get what the corners leave; on a dialog smaller than its
    // corners they drop to zero or below, and drawInto skips those cells.
    const int midH = H - h(m_ltop) - h(m_lbot);
    const int midW = W - w(m_ltop) - w(m_rtop);
    drawInto(p, QRect(0, 0, w(m_ltop), h(m_ltop)), m_ltop);
    drawInto(p, QRect(0, h(m_ltop), w(m_lcur), midH), m_lcur);
    drawInto(p, QRect(0, H - h(m_lbot), w(m_lbot), h(m_lbot)), m_lbot);
    drawInto(p, QRect(w(m_ltop), 0, midW, h(m_ctop)), m_ctop);
    drawInto(p, QRect(w(m_ltop), h(m_ltop), midW, midH), m_ccur);
    drawInto(p, QRect(w(m_ltop), H - h(m_lbot), midW, h(m_cbot)), m_cbot);
    drawInto(p, QRect(W - w(m_rtop), 0, w(m_rtop), h(m_rtop)), m_rtop);
    drawInto(p, QRect(W - w(m_rtop), h(m_ltop), w(m_rcur), midH), m_rcur);
    drawInto(p, QRect(W - w(m_rtop), H - h(m_lbot), w(m_rbot), h(m_rbot)), m_rbot);
}

void CDialog::paintFramed(QPainter& p)
{
    // Right and bottom are the last pixel column and row, so pieces sit one pixel further in than
    // in paintScaled; e.g. width 300 puts a 10-wide right corner at x 289.
    const int R = width() - 1;
    const int B = height() - 1;
    const int midH = B - h(m_ltop) - h(m_lbot);
    const int midW = R - w(m_ltop) - w(m_rtop);
    // Corners first, unscaled; when the dialog is smaller than its corners they would overlap,
    // so only those that still fit are drawn.
    const bool cornersFit = R - w(m_rtop) >= w(m_ltop) && B - h(m_lbot) >= h(m_ltop);
    p.drawImage(QPoint(0, 0), m_ltop);
    if (cornersFit) {
        p.drawImage(QPoint(R - w(m_rtop), 0), m_rtop);
        p.drawImage(QPoint(0, B - h(m_lbot)), m_lbot);
        p.drawImage(QPoint(R - w(m_rbot), B - h(m_rbot)), m_rbot);
    }
    drawInto(p, QRect(0, h(m_ltop), w(m_lcur), midH), m_lcur);
    drawInto(p, QRect(R - w(m_rtop), h(m_rtop), w(m_rcur), midH), m_rcur);
    drawInto(p, QRect(w(m_ltop), 0, midW, h(m_ctop)), m_ctop);
    drawInto(p, QRect(w(m_lbot), B - h(m_lbot), midW, h(m_cbot)), m_cbot);
    drawInto(p, QRect(w(m_ltop), h(m_ltop), midW, midH), m_ccur);
}

void CDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_style == Dragged && event->button() == Qt::LeftButton) {
        const int y = event->position().toPoint().y();
        const int H = height();
        // Rows 1..24 from the top, or the last 49 rows, e.g. rows 251..299 of a 300-high dialog.
        if ((y >= 1 && y <= kTitleBandBottom) || (y >= H - kBottomBandHeight && y <= H - 1)) {
            // Wayland lets no client place its own window; the window system moves it instead.
            QWindow* window = windowHandle();
            // When the window system takes the move, no manual drag is recorded and later moves go
            // to the base class.
            if (window != nullptr && window->startSystemMove()) return;
            m_bDragging = true;
            // Measured from the frame's top-left, because move() places the frame, so the pointer
            // stays on the same spot of the window.
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void CDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Follows the pointer only while the left button is still held.
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging && event->button() == Qt::LeftButton) {
        m_bDragging = false;
        return;
    }
    QDialog::mouseReleaseEvent(event);
}
