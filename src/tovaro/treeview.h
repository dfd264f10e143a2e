#pragma once
// CTreeView: the library's table. Presses and double clicks become signals for the main
// window; an edit of the title column ends in sentChangeName.
//
// The row being renamed is remembered by its task key when its editor opens (editedKey), so
// the rename reaches that task even when something else (the cover flow) moves the current
// row while the editor is open. Escape ends an edit without sending a name; the pointer moving
// over the rows leaves the editor open.

#include <QAbstractItemDelegate>
#include <QStyledItemDelegate>
#include <QTreeView>

// The title column's editor: a line edit of at most 100 characters.
class TextLimitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 100;
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

class CTreeView : public QTreeView {
    Q_OBJECT
public:
    // The column holding each row's task key.
    static constexpr int kKeyColumn = 4;

    explicit CTreeView(QWidget* parent = nullptr);
    using QTreeView::edit;

    int editColumn() const { return m_nEditColumn; }
    bool isEditing() const { return state() == EditingState; }
    // The key of the row whose title editor is open or has just closed (empty when none).
    QString editedKey() const { return m_strEditKey; }

signals:
    void showMenu(int button, QPoint pos);
    void doubleClickEvent(QModelIndex index);
    void sentChangeName(QString name);

public slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void treeItemDoubleClicked(QModelIndex index);
    void setEditColumn(int column);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_nEditColumn = -1;
    QString m_strEditKey;
};
