#pragma once
// CTaskWidget: the task page: a tree of task rows, each a CWTreeItem with a CDownWidget over it.
//
// A row's values live in its item (CWTreeItem::view()); a CDownWidget (a child of the tree's
// viewport, placed over its row) is given only to the rows in view and one row beyond each
// edge, when they scroll or are laid into view, and taken back when they leave it for the next
// row that comes in. So a list of thousands of tasks costs thousands of items, not widgets.
// Progress and speed reach a row's widget at most once per repaint tick; every other value at
// once. GUI thread only.

#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "downloadinfo.h"
#include "stateinfo.h"

class CDownWidget;
class CTreeWidget;
class CWTreeItem;
class QMenu;

class CTaskWidget : public QWidget {
    Q_OBJECT
public:
    // Connects its signals to the parent's TaskItemClick, TaskItemDoubleClick,
    // DownloadItemDelete(CWTreeItem*), SelectMore and setButtonState when the parent has them.
    explicit CTaskWidget(QWidget* parent = nullptr);
    ~CTaskWidget() override;

    // New row on top, current and selected. The int after the type text is not used.
    CWTreeItem* addTaskItemDown(CDownloadInfo* info, const QString& type, int, TStateInfo state,
                                int progress, int mode);
    // New row at index.
    CWTreeItem* insertTaskItemDown(CDownloadInfo* info, const QString& type, int, int index,
                                   TStateInfo state, int progress);
    // The writers of what a row shows: each changes the item's record or state and its view
    // together, and shows the change on the row's widget, if any.
    // -1 is stored (and shown) as 2. With clearSpeed the speed label is cleared too.
    void setItemState(CWTreeItem* item, TStateInfo state, bool clearSpeed);
    // Title, size, duration, format, key and the record's other fields; nothing without a title.
    void updateItemInfo(CWTreeItem* item, CDownloadInfo* info);
    void setItemVideoSize(CWTreeItem* item, long long size);
    void setVideoImage(CWTreeItem* item, const QString& path);
    // Moves the row, whole, to index (an index of the list before the move); nothing for an
    // index outside the list. Selection and current row are the caller's.
    void moveRow(CWTreeItem* item, int index);
    void DeleteTaskItem(CWTreeItem** item);
    void deleteCurentItem();
    void clearAll();
    void setSelectItem(bool select, QPoint point);
    void setSelectItem(int row);
    void setTreeViewStype(bool longList, bool toEnd);
    void setTreeWidgetSliderProsition();
    QMenu* createMenuPop();
    QMenu* menuPop() const { return m_menu; }

    CTreeWidget* tree() const { return m_tree; }
    int count() const;
    CWTreeItem* item(int row) const;
    // The row of the task key, or null.
    CWTreeItem* findItem(const QString& key) const;
    int indexOf(CWTreeItem* item) const;
    CWTreeItem* currentItem() const;
    void setCurrentItem(CWTreeItem* item);
    QList<CWTreeItem*> selectedItems() const;
    // The row's widget showing the row's latest values; given now when the row has none. A
    // row out of view loses its widget (to another row) when the list scrolls or changes.
    CDownWidget* rowWidget(CWTreeItem* item);
    // True while the row has a widget (the row is in view, or rowWidget made one).
    bool hasRowWidget(CWTreeItem* item) const { return m_widgets.contains(item); }
    int rowWidgetCount() const { return int(m_widgets.size()); }
    int progressOf(CWTreeItem* item) const;
    bool isDownloadProgress(CWTreeItem* item) const;
    void setProgress(CWTreeItem* item, int value, bool download);
    void setSpeed(CWTreeItem* item, double bytesPerSecond);
    void setStateReason(CWTreeItem* item, const QString& reason);
    void setItemDuration(CWTreeItem* item, long long ms);

    // The time progress and speed wait at most before they reach a row's widget.
    static constexpr int kRepaintTickMs = 50;

signals:
    void sglTaskItemClick(bool rightButton, QPoint pos);
    void sglTaskItemDoubleClick(QPoint pos);
    void sglsentDeleteItem(CWTreeItem* item);
    // setItemState changed a row's state (from and to are TStateInfo values).
    void itemStateChanged(CWTreeItem* item, int from, int to);

public slots:
    void sentDeleteItem(CWTreeItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWTreeItem* placeRow(CDownloadInfo* info, const QString& type, int index, TStateInfo state,
                         int progress, bool downloadFill);
    CDownWidget* makeRowWidget(CWTreeItem* item);
    void releaseRowWidget(CWTreeItem* item);
    // Shows the item's view on its widget: now, or with the next repaint tick.
    void refresh(CWTreeItem* item, bool now);
    void flushRepaints();
    void scheduleSync();
    // Makes widgets for the rows in view and lets go of the others.
    void syncRowWidgets();

    CTreeWidget* m_tree;
    CDownWidget* m_lastWidget = nullptr;
    CWTreeItem* m_lastItem = nullptr;
    QMenu* m_menu = nullptr;
    QHash<CWTreeItem*, CDownWidget*> m_widgets;  // the rows that have a widget
    QHash<QString, CWTreeItem*> m_byKey;         // task key -> row
    QList<CDownWidget*> m_spare;                 // hidden widgets, ready for rows
    static constexpr int kSpareRowWidgets = 12;
    QSet<CWTreeItem*> m_dirty;  // rows whose widget waits for the repaint tick
    QTimer m_repaintTick;
    bool m_syncPending = false;
};
