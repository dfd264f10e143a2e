#include "treeview.h"

#include <QLineEdit>
#include <QMouseEvent>

QWidget* TextLimitDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(kMaxLength);
    editor->setFrame(false);
    return editor;
}

CTreeView::CTreeView(QWidget* parent) : QTreeView(parent) {}

void CTreeView::setEditColumn(int column)
{
    m_nEditColumn = column;
}

bool CTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTreeView::edit(index, trigger, event)) return false;
    // An editor opened on the title, by any trigger, is a rename of that row's task.
    if (index.column() == 0) {
        m_nEditColumn = 0;
        m_strEditKey = index.siblingAtColumn(kKeyColumn).data(Qt::EditRole).toString();
    }
    return true;
}

void CTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && m_nEditColumn == 0) {
        m_nEditColumn = -1;
        // Escape reverts: nothing typed is sent.
        if (hint != QAbstractItemDelegate::RevertModelCache) emit sentChangeName(line->text());
        m_strEditKey.clear();
    }
    QTreeView::closeEditor(editor, hint);
}

void CTreeView::treeItemDoubleClicked(QModelIndex index)
{
    emit doubleClickEvent(index);
}

void CTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit showMenu(2, event->pos());
    } else if (event->button() == Qt::RightButton) {
        emit showMenu(1, event->pos());
    } else {
        event->ignore();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) emit doubleClickEvent(current);
}

void CTreeView::mouseMoveEvent(QMouseEvent* event)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An open title editor stays: the hover look turns mouse tracking on, so the pointer merely
    // passing over the rows moves here, and closing the editor then would throw the typed name
    // away as Escape does. A drag that changes the current row commits it (closeEditor).
    QTreeView::mouseMoveEvent(event);
}
