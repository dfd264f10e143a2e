#pragma once
// The dialog base drawn from nine pictures: for P the base B is P cut at its last "_", and the
// pieces are B + "_ltop.png", "_lcur.png", "_lbot.png", "_ctop.png", "_ccur.png", "_cbot.png",
// "_rtop.png", "_rcur.png", "_rbot.png" (left, centre, right column; top, middle, bottom).
//
// Two paintings:
//  - Framed (the preview window): the corners unscaled, edges and centre stretched between
//    them, counted from the right-most and bottom-most pixel.
//  - Dragged (the updater): every piece scaled into its cell; the window background is
//    translucent, and a left press in the title band (y 1..24) or the bottom band (the last 49
//    rows) moves the window, through the window system where it offers that.
// A dialog smaller than its corners draws only the pieces that still have room. GUI thread only.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

class CDialog : public QDialog {
    Q_OBJECT
public:
    enum Style { Framed, Dragged };

    CDialog(const QString& picture, QWidget* parent = nullptr, Qt::WindowFlags flags = {},
            Style style = Framed);

    Style GetStyle() const { return m_style; }
    bool isDragging() const { return m_bDragging; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintScaled(QPainter& p);
    void paintFramed(QPainter& p);

    QImage m_ltop, m_lcur, m_lbot, m_ctop, m_ccur, m_cbot, m_rtop, m_rcur, m_rbot;
    Style m_style;
    bool m_bDragging = false;
    QPoint m_dragOffset;  // pointer's global position minus the frame's top-left
};
