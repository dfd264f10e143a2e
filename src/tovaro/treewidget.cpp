#include "treewidget.h"

#include <QMouseEvent>

#include <utility>

void CTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_mouseMoved = true;
    QTreeWidget::mouseMoveEvent(event);
}

void CTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool moved = std::exchange(m_mouseMoved, false);
    const bool severalRows = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool overNothing = !itemAt(event->position().toPoint());
    // A Ctrl+click on a selected row takes it out on the release: reported after the tree's
    // own handling, so the listener sees the selection as it now is.
    QTreeWidget::mouseReleaseEvent(event);
    if (moved || severalRows) emit sglSelectMoreState();
    if (overNothing) emit sglSelectedItemIsNULL(false);
}
