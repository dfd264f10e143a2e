#include "taskwidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "downwidget.h"
#include "progressbar.h"
#include "treewidget.h"
#include "wtreeitem.h"

namespace {

// Connects a signal to the receiver's slot of the same signature when the receiver has it.
void connectIfPresent(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    if (!receiver) return;
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfSlot(normalized.constData()) < 0) return;
    QObject::connect(sender, signal, receiver, slot);
}

}  // namespace

CTaskWidget::CTaskWidget(QWidget* parent) : QWidget(parent)
{
    m_tree = new CTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({QString()});
    m_tree->header()->hide();
    m_tree->header()->setSectionsMovable(false);
    m_tree->setFixedSize(798, 425);
    m_tree->setRootIsDecorated(false);
    m_tree->setAcceptDrops(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setUniformRowHeights(true);
    m_tree->setSortingEnabled(false);
    m_tree->setColumnWidth(0, 782);
    m_tree->setProperty("OLVEX_KEY", "tree_couum");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 10, 0, 10);
    box->addWidget(m_tree);

    connectIfPresent(this, SIGNAL(sglTaskItemClick(bool, QPoint)), parent,
                     SLOT(TaskItemClick(bool, QPoint)));
    connectIfPresent(this, SIGNAL(sglTaskItemDoubleClick(QPoint)), parent,
                     SLOT(TaskItemDoubleClick(QPoint)));
    connectIfPresent(this, SIGNAL(sglsentDeleteItem(CWTreeItem*)), parent,
                     SLOT(DownloadItemDelete(CWTreeItem*)));
    connectIfPresent(m_tree, SIGNAL(sglSelectMoreState()), parent, SLOT(SelectMore()));
    connectIfPresent(m_tree, SIGNAL(sglSelectedItemIsNULL(bool)), parent,
                     SLOT(setButtonState(bool)));
}

CTaskWidget::~CTaskWidget()
{
    delete m_menu;
}

CDownWidget* CTaskWidget::makeRow(CDownloadInfo* info, TStateInfo state, int progress)
{
    auto* widget = new CDownWidget;
    widget->setDownloadStateString(state);
    if (!info->strTitle.isEmpty()) widget->setTitleString(info->strTitle);
    widget->setSizeString(info->llSize);
    widget->setTimeString(info->llDuration);
    widget->setFormatString(info->strPerfileName);
    widget->setVideoImage(info->strImgPath);
    widget->progressBar()->setProgressValue(progress);
    connect(widget, &CDownWidget::sglItemClick, this, &CTaskWidget::sglTaskItemClick);
    connect(widget, &CDownWidget::sgltemDoubleClick, this, &CTaskWidget::sglTaskItemDoubleClick);
    connect(widget, &CDownWidget::sglsentDeleteItem, this, &CTaskWidget::sentDeleteItem);
    return widget;
}

CWTreeItem* CTaskWidget::placeRow(CDownWidget* widget, CDownloadInfo* info, const QString& type,
                                  int index, TStateInfo state)
{
    auto* item = new CWTreeItem(info, type);
    item->setSizeHint(0, QSize(782, 67));
    m_tree->insertTopLevelItem(index, item);
    m_tree->setItemWidget(item, 0, widget);
    widget->setTreeItem(item);
    item->setItemState(state == TS_INITIAL ? TS_PAUSED : state);
    m_lastWidget = widget;
    m_lastItem = item;
    return item;
}

CWTreeItem* CTaskWidget::addTaskItemDown(CDownloadInfo* info, const QString& type, int,
                                         TStateInfo state, int progress, int mode)
{
    CDownWidget* widget = makeRow(info, state, progress);
    if (state == TS_CONVERT_INTERRUPTED || state == TS_INITIAL)
        widget->progressBar()->setDownloadState(state == TS_INITIAL);
    CWTreeItem* item = placeRow(widget, info, type, 0, state);
    item->setisDownload(mode);
    m_tree->setCurrentItem(item);
    item->setSelected(true);
    return item;
}

CWTreeItem* CTaskWidget::insertTaskItemDown(CDownloadInfo* info, const QString& type, int,
                                            int index, TStateInfo state, int progress)
{
    CDownWidget* widget = makeRow(info, state, progress);
    if (state == TS_CONVERT_FAILED || state == TS_INITIAL)
        widget->progressBar()->setDownloadState(state == TS_INITIAL);
    return placeRow(widget, info, type, index, state);
}

void CTaskWidget::setItemState(CWTreeItem* item, TStateInfo state, bool clearSpeed)
{
    if (!item) return;
    if (state == TS_INITIAL) state = TS_PAUSED;
    item->setItemState(state);
    if (CDownWidget* widget = rowWidget(item)) {
        widget->setDownloadStateString(state);
        if (clearSpeed) widget->clearSpeed();
    }
}

void CTaskWidget::updateItemInfo(CWTreeItem* item, CDownloadInfo* info)
{
    if (!item || info->strTitle.isEmpty()) return;
    if (CDownWidget* widget = rowWidget(item)) {
        widget->setTitleString(info->strTitle);
        widget->setTimeString(info->llDuration);
        widget->setFormatString(info->strPerfileName);
    }
    item->setMD5(info->strMD5);
    item->setDownUrl(info->strDownUrl);
    item->setFileDuration(info->llDuration);
    item->setFileName(info->strFileName);
    item->setFileSize(info->llSize);
    item->setFileTitle(info->strTitle);
    item->setSavePath(info->strSavePath);
    item->setDownloadDate(info->dtDate);
    item->setPerfileName(info->strPerfileName);
}

void CTaskWidget::setItemVideoSize(CWTreeItem* item, long long size)
{
    if (!item) return;
    if (CDownWidget* widget = rowWidget(item)) widget->setSizeString(size);
    item->setFileSize(size);
}

void CTaskWidget::setVideoImage(CWTreeItem* item, const QString& path)
{
    if (CDownWidget* widget = rowWidget(item)) widget->setVideoImage(path);
}

void CTaskWidget::DeleteTaskItem(CWTreeItem** item)
{
    if (!item || !*item) return;
    QWidget* widget = m_tree->itemWidget(*item, 0);
    m_tree->removeItemWidget(*item, 0);  // deletes the widget
    if (widget == m_lastWidget) m_lastWidget = nullptr;
    if (*item == m_lastItem) m_lastItem = nullptr;
    delete *item;
    *item = nullptr;
}

void CTaskWidget::deleteCurentItem()
{
    auto* item = currentItem();
    DeleteTaskItem(&item);
}

void CTaskWidget::clearAll()
{
    while (count() > 0) {
        CWTreeItem* row = item(0);
        DeleteTaskItem(&row);
    }
}

void CTaskWidget::setSelectItem(bool select, QPoint point)
{
    if (QTreeWidgetItem* row = m_tree->itemAt(point)) row->setSelected(select);
}

void CTaskWidget::setSelectItem(int row)
{
    CWTreeItem* target = item(row);
    CDownWidget* widget = rowWidget(target);
    if (!widget) return;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), widget->mapToGlobal(QPointF(0, 0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The widget passes presses on to the tree; make sure the row is the current one.
    m_tree->setCurrentItem(target);
}

void CTaskWidget::setTreeViewStype(bool longList, bool toEnd)
{
    if (longList) {
        m_tree->setStyleSheet("QTreeView {margin: 0 1 0 0;}");
        QScrollBar* bar = m_tree->verticalScrollBar();
        bar->setValue(toEnd ? bar->maximum() : bar->minimum());
    } else {
        m_tree->setStyleSheet("QTreeView {margin: 0 8 0 8;}");
    }
}

void CTaskWidget::setTreeWidgetSliderProsition()
{
    m_tree->verticalScrollBar()->setValue(m_tree->verticalScrollBar()->maximum());
}

QMenu* CTaskWidget::createMenuPop()
{
    if (!m_menu) m_menu = new QMenu;
    return m_menu;
}

int CTaskWidget::count() const
{
    return m_tree->topLevelItemCount();
}

CWTreeItem* CTaskWidget::item(int row) const
{
    return static_cast<CWTreeItem*>(m_tree->topLevelItem(row));
}

int CTaskWidget::indexOf(CWTreeItem* row) const
{
    return m_tree->indexOfTopLevelItem(row);
}

CWTreeItem* CTaskWidget::currentItem() const
{
    return static_cast<CWTreeItem*>(m_tree->currentItem());
}

void CTaskWidget::setCurrentItem(CWTreeItem* row)
{
    m_tree->setCurrentItem(row);
}

QList<CWTreeItem*> CTaskWidget::selectedItems() const
{
    QList<CWTreeItem*> out;
    // In row order, so commands act on the selection top to bottom.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) out << item(i);
    return out;
}

CDownWidget* CTaskWidget::rowWidget(CWTreeItem* row) const
{
    return row ? qobject_cast<CDownWidget*>(m_tree->itemWidget(row, 0)) : nullptr;
}

int CTaskWidget::progressOf(CWTreeItem* row) const
{
    CDownWidget* widget = rowWidget(row);
    return widget ? widget->progressBar()->getProgressValue() : 0;
}

void CTaskWidget::setProgress(CWTreeItem* row, int value, bool download)
{
    if (CDownWidget* widget = rowWidget(row)) {
        widget->progressBar()->setDownloadState(download);
        widget->progressBar()->setProgressValue(value);
    }
}

void CTaskWidget::sentDeleteItem(CWTreeItem* row)
{
    emit sglsentDeleteItem(row);
}
