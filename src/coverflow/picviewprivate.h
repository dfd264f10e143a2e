#pragma once
// The state behind CPicview: the model it follows, the current slide, the animated position.

#include <QColor>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QVector>

#include "slidecache.h"
#include "slidelayout.h"

class CPicview;
class QAbstractItemModel;
class QTreeView;
class QVariantAnimation;

class CPicviewPrivate {
public:
    // The columns a row's slide is read from.
    static constexpr int kTitleColumn = 0;
    static constexpr int kPictureColumn = 8;

    explicit CPicviewPrivate(CPicview* q, QTreeView* view);

    // Follows the view's model, connecting to it the first time it is seen; null without one.
    QAbstractItemModel* model();
    int count();
    QString text(int row, int column);

    // Makes index (clamped) the current slide; emits CenterIndexChanged when it changed. With
    // animate the position moves there smoothly, otherwise at once.
    void moveTo(int index, bool animate);
    // After the model's rows changed: the current row where it still is, else the row that took
    // its place; the position jumps there.
    void relocate();
    // While the strip is dragged: the position follows the pointer, the nearest slide is current.
    void dragTo(double pos);
    void stopAnimation();
    // Prepared pictures match the layout's size and the screen's pixel ratio.
    void syncSizes();

    CPicview* q;
    QPointer<QTreeView> m_view;
    QPointer<QAbstractItemModel> m_model;
    QVector<QMetaObject::Connection> m_connections;

    CSlideLayout m_layout;
    CSlideCache m_cache;
    QColor m_background{Qt::black};

    // The current slide: its row, and the same row kept by the model across sorts and inserts.
    int m_iCurrent = -1;
    QPersistentModelIndex m_currentRow;
    // Where a removed current row was, so the row after it becomes current.
    int m_iRemovedAt = -1;
    // The drawn position: a fractional slide number while moving, m_iCurrent at rest.
    double m_dPos = 0;
    QVariantAnimation* m_animation = nullptr;
    // Wheel turns come in eighths of a degree, a notch is 120; smooth wheels send less at once.
    int m_iWheelRest = 0;
    // A left press on the strip, and whether it has become a drag.
    bool m_bPressed = false;
    bool m_bDragging = false;
    // A left press on the position bar, held.
    bool m_bOnBar = false;
    QPointF m_pressPoint;
    // The slide under the last left press on the strip, -1 for none.
    int m_iPressHit = -1;
    double m_dPressPos = 0;
};
