#pragma once
// A cover-flow strip over the rows of a tree view's model: the current row's picture large and
// facing, its neighbours slanted and overlapping on both sides, each with a soft reflection, and
// the current row's title under the strip. Moves to a new current slide are animated.
//
// Rows. Slide i is top-level row i of the view's model (for the library: the sort/filter proxy,
// so slide numbers are proxy rows). The picture is the file named by column 8 of the row, the
// caption is column 0; a row whose picture cannot be read shows a drawn placeholder. The strip
// follows the model's inserts, removals, sorting, filtering and resets by itself, keeping the
// same row current where it still exists; the model may be set on the view later.
//
// Input. Left/Right move by one slide, Home/End to the first/last, the wheel by one slide a
// notch; a click on a side picture moves to it, and dragging the strip pulls it along. The bar
// under the caption shows where the current slide lies among all; pressing or dragging on it
// jumps there. Enter/Return emits DoubleClickItem for the current slide; a double click on a
// picture makes it current and emits DoubleClickItem for it.
//
// Threads: GUI thread only. A view destroyed before the strip leaves it empty.

#include <QColor>
#include <QSize>
#include <QWidget>

#include "coverflow/coverflow_export.h"

class QTreeView;
class CPicviewPrivate;

class COVERFLOW_EXPORT CPicview : public QWidget {
    Q_OBJECT
public:
    CPicview(QTreeView* view, QWidget* parent = nullptr);
    ~CPicview() override;

    void SetBkColor(const QColor& color);
    // The size of a side picture; the current one is drawn larger, and the whole strip scales
    // with the widget's height. An empty size is ignored.
    void SetSlideSize(QSize size);

    // Rows of the view's model; 0 without a model.
    int GetSlideCount() const;
    // The current slide (the one the strip shows or is moving to); -1 while there are no slides.
    int GetCurIndex() const;
    // SetCurIndex jumps to the slide, ShowSlide moves there smoothly. An index past either end
    // means that end; with no slides both do nothing. Both emit CenterIndexChanged when the
    // current slide changes.
    void SetCurIndex(int index);
    void ShowSlide(int index);

public slots:
    // The number of rows the caller's view holds now (the position bar's range): the strip
    // checks its rows against the model and redraws. The model's own count wins.
    void setHScrolMar(int max);

signals:
    // The current slide changed: by the keys, the wheel, a click, SetCurIndex or ShowSlide. Not
    // emitted when rows are inserted, removed or sorted (the view's own current row follows the
    // model then too).
    void CenterIndexChanged(int index);
    // A slide was activated (to be played): a double click on its picture, or Enter or Return on
    // the current one. The slide is current when this is emitted.
    void DoubleClickItem(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CPicviewPrivate;
    friend class PicviewTest;
    CPicviewPrivate* d;
};
