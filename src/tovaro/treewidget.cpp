#include "treewidget.h"

#include <QMouseEvent>

void CTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_mouseMoved = true;
    QTreeWidget::mouseMoveEvent(event);
}

void CTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mouseMoved) {
        m_mouseMoved = false;
        emit sglSelectMoreState();
    }
    if (!itemAt(event->position().toPoint())) emit sglSelectedItemIsNULL(false);
    QTreeWidget::mouseReleaseEvent(event);
}
