#pragma once
// CTaskWidget: the task page: a tree of task rows, each a CWTreeItem with a CDownWidget over it.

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
    // -1 is stored as 2. With clearSpeed the speed label is cleared too.
    void setItemState(CWTreeItem* item, TStateInfo state, bool clearSpeed);
    void updateItemInfo(CWTreeItem* item, CDownloadInfo* info);
    void setItemVideoSize(CWTreeItem* item, long long size);
    void setVideoImage(CWTreeItem* item, const QString& path);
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
    int indexOf(CWTreeItem* item) const;
    CWTreeItem* currentItem() const;
    void setCurrentItem(CWTreeItem* item);
    QList<CWTreeItem*> selectedItems() const;
    CDownWidget* rowWidget(CWTreeItem* item) const;
    int progressOf(CWTreeItem* item) const;
    void setProgress(CWTreeItem* item, int value, bool download);

signals:
    void sglTaskItemClick(bool rightButton, QPoint pos);
    void sglTaskItemDoubleClick(QPoint pos);
    void sglsentDeleteItem(CWTreeItem* item);

public slots:
    void sentDeleteItem(CWTreeItem* item);
    void onSelectMore(bool add, QPoint point) { setSelectItem(add, point); }

private:
    CDownWidget* makeRow(CDownloadInfo* info, TStateInfo state, int progress);
    CWTreeItem* placeRow(CDownWidget* widget, CDownloadInfo* info, const QString& type, int index,
                         TStateInfo state);

    CTreeWidget* m_tree;
    CDownWidget* m_lastWidget = nullptr;
    CWTreeItem* m_lastItem = nullptr;
    QMenu* m_menu = nullptr;
};
