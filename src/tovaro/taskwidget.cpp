/*
 * Shows the task list as a one-column tree whose items are the rows, each holding its own record,
 * state and display data, and puts real row widgets only on the rows in or next to the view.
 * Scrolling, model changes and viewport resizes or shows lead to one deferred sync that binds
 * widgets to the rows coming into range and takes them back, into a small spare pool, from the
 * rest. Setters change an item's view data and then refresh its widget, at once for state and text
 * and on a single-shot tick for speed and progress values. A key map speeds lookup by MD5, with a
 * scan of all rows behind it.
 */
#include "taskwidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "downwidget.h"
#include "progressbar.h"
#include "treewidget.h"
#include "wtreeitem.h"

namespace {

// Connects a signal to the receiver's slot of the same signature when the receiver has it.
void connectIfPresent(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    // No parent, or a parent without that slot, leaves the signal unconnected instead of letting
    // Qt warn about a missing slot.
    if (!receiver) return;
    // slot + 1 skips the code character that the SLOT macro puts before the signature.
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
    // The column width of 782 matches the row size hint that placeRow gives each row.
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

    // Rows get and lose their widgets as they come into and leave the view.
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CTaskWidget::syncRowWidgets);
    // Each kind of row or layout change only schedules a sync, so a burst of changes costs one
    // pass.
    QAbstractItemModel* model = m_tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &CTaskWidget::scheduleSync);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CTaskWidget::scheduleSync);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CTaskWidget::scheduleSync);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CTaskWidget::scheduleSync);
    connect(model, &QAbstractItemModel::modelReset, this, &CTaskWidget::scheduleSync);
    // Resizes and shows of the viewport change which rows are visible without any scroll or model
    // signal, so the filter catches them.
    m_tree->viewport()->installEventFilter(this);
    // Single-shot: the first deferred refresh starts it, and later ones within kRepaintTickMs join
    // the same flush.
    m_repaintTick.setSingleShot(true);
    m_repaintTick.setInterval(kRepaintTickMs);
    connect(&m_repaintTick, &QTimer::timeout, this, &CTaskWidget::flushRepaints);

    // Signals reach the parent's slots only when it has them, so the widget can sit under any
    // parent.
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
    // The menu is made without a parent, so it is deleted here.
    delete m_menu;
}

bool CTaskWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        scheduleSync();
    return QWidget::eventFilter(watched, event);
}

CWTreeItem* CTaskWidget::placeRow(CDownloadInfo* info, const QString& type, int index,
                                  TStateInfo state, int progress, bool downloadFill)
{
    auto* item = new CWTreeItem(info, type);
    // A task that never ran is shown and kept as paused.
    if (state == TS_INITIAL) state = TS_PAUSED;
    TRowView& view = item->mutableView();
    view.setState(state);
    // An empty title leaves the view's title as it was.
    if (!info->strTitle.isEmpty()) view.setTitle(info->strTitle);
    view.size = info->llSize;
    view.duration = info->llDuration;
    view.format = info->strPerfileName;
    view.thumbnail = info->strImgPath;
    view.planSource = info->strPlanSource;
    view.setProgress(progress);
    view.downloadFill = downloadFill;
    // Every row is 782 by 67, which the uniform row heights set in the constructor rely on.
    item->setSizeHint(0, QSize(782, 67));
    item->setItemState(state);
    m_tree->insertTopLevelItem(index, item);
    // A second row with the same MD5 replaces the entry, so the map finds the latest row placed
    // under that key.
    m_byKey.insert(info->strMD5, item);
    m_lastItem = item;
    return item;
}

CDownWidget* CTaskWidget::makeRowWidget(CWTreeItem* item)
{
    CDownWidget* widget = nullptr;
    // A spare is reused before a new widget is made; signals are connected only when a widget is
    // created, and a reused one keeps them.
    if (!m_spare.isEmpty()) {
        widget = m_spare.takeLast();
    } else {
        widget = new CDownWidget(m_tree->viewport());
        connect(widget, &CDownWidget::sglItemClick, this, &CTaskWidget::sglTaskItemClick);
        connect(widget, &CDownWidget::sgltemDoubleClick, this,
                &CTaskWidget::sglTaskItemDoubleClick);
        connect(widget, &CDownWidget::sglsentDeleteItem, this, &CTaskWidget::sentDeleteItem);
    }
    widget->showView(item->view(), true);
    widget->setTreeItem(item);
    widget->setGeometry(m_tree->visualItemRect(item));
    widget->show();
    m_widgets.insert(item, widget);
    // Binding shows the current view, so any deferred refresh pending for this row is dropped.
    m_dirty.remove(item);
    m_lastWidget = widget;
    return widget;
}

void CTaskWidget::releaseRowWidget(CWTreeItem* item)
{
    // take removes the entry even when the row had no widget, and the dirty mark goes either way.
    CDownWidget* widget = m_widgets.take(item);
    m_dirty.remove(item);
    if (!widget) return;
    if (widget == m_lastWidget) m_lastWidget = nullptr;
    widget->hide();
    widget->setTreeItem(nullptr);
    // A few spare widgets serve the rows that scroll in next; making a widget costs far more
    // than filling one.
    if (m_spare.size() < kSpareRowWidgets)
        m_spare.append(widget);
    else
        widget->deleteLater();
}

void CTaskWidget::refresh(CWTreeItem* item, bool now)
{
    CDownWidget* widget = m_widgets.value(item);
    // A row with no widget needs no repaint: its view data already holds the change and is shown
    // when a widget is bound.
    if (!widget) return;
    if (now) {
        m_dirty.remove(item);
        widget->showView(item->view(), false);
        return;
    }
    // Deferred refreshes merge per row, so many progress updates within one tick cost one
    // showView.
    m_dirty.insert(item);
    if (!m_repaintTick.isActive()) m_repaintTick.start();
}

void CTaskWidget::flushRepaints()
{
    // The set is swapped out before drawing, so refreshes asked for during the loop land in a
    // fresh set and restart the timer.
    const QSet<CWTreeItem*> dirty = std::exchange(m_dirty, {});
    // A row whose widget was released since it was marked is skipped.
    for (CWTreeItem* item : dirty)
        if (CDownWidget* widget = m_widgets.value(item)) widget->showView(item->view(), false);
}

void CTaskWidget::scheduleSync()
{
    // Many signals in one pass of the event loop lead to a single sync.
    if (m_syncPending) return;
    m_syncPending = true;
    // A queued call runs before the low-priority repaint request that the same change posted,
    // so a row laid into view is never painted without its widget.
    QMetaObject::invokeMethod(this, &CTaskWidget::syncRowWidgets, Qt::QueuedConnection);
}

void CTaskWidget::syncRowWidgets()
{
    // Cleared first, so a change made during this sync schedules another.
    m_syncPending = false;
    const int n = count();
    if (n == 0) {
        // keys() is a copy, so taking entries out of m_widgets in the loop does not disturb it.
        for (CWTreeItem* row : m_widgets.keys()) releaseRowWidget(row);
        return;
    }
    QWidget* viewport = m_tree->viewport();
    // indexAt lays out the rows first when a layout is pending.
    const QModelIndex top = m_tree->indexAt(QPoint(1, 1));
    const QModelIndex bottom = m_tree->indexAt(QPoint(1, std::max(1, viewport->height() - 1)));
    // One extra row is kept above and below: with rows 5 to 10 visible out of 40, rows 4 to 11 get
    // widgets; an invalid index counts as row 0 at the top and as the last row at the bottom.
    const int first = std::max(0, (top.isValid() ? top.row() : 0) - 1);
    const int last = std::min(n - 1, (bottom.isValid() ? bottom.row() : n - 1) + 1);
    QSet<CWTreeItem*> wanted;
    for (int row = first; row <= last; ++row) wanted.insert(item(row));
    for (CWTreeItem* row : m_widgets.keys())
        if (!wanted.contains(row)) releaseRowWidget(row);
    for (CWTreeItem* row : std::as_const(wanted)) {
        if (CDownWidget* widget = m_widgets.value(row))
            widget->setGeometry(m_tree->visualItemRect(row));  // rows above may have changed
        else
            makeRowWidget(row);
    }
}

CWTreeItem* CTaskWidget::addTaskItemDown(CDownloadInfo* info, const QString& type, int,
                                         TStateInfo state, int progress, int mode)
{
    bool fill = true;
    // Only TS_CONVERT_INTERRUPTED starts with the conversion fill; TS_INITIAL and every other
    // state keep the download fill.
    if (state == TS_CONVERT_INTERRUPTED || state == TS_INITIAL) fill = state == TS_INITIAL;
    // A new task goes at the top and becomes the current, selected row.
    CWTreeItem* item = placeRow(info, type, 0, state, progress, fill);
    item->setisDownload(mode);
    m_tree->setCurrentItem(item);
    item->setSelected(true);
    return item;
}

CWTreeItem* CTaskWidget::insertTaskItemDown(CDownloadInfo* info, const QString& type, int,
                                            int index, TStateInfo state, int progress)
{
    bool fill = true;
    // Here only TS_CONVERT_FAILED starts with the conversion fill; TS_CONVERT_INTERRUPTED keeps
    // the download fill unless setProgress changes it later.
    if (state == TS_CONVERT_FAILED || state == TS_INITIAL) fill = state == TS_INITIAL;
    return placeRow(info, type, index, state, progress, fill);
}

void CTaskWidget::setItemState(CWTreeItem* item, TStateInfo state, bool clearSpeed)
{
    if (!item) return;
    // -1 is shown as paused, as in placeRow, and the change test below compares the mapped state.
    if (state == TS_INITIAL) state = TS_PAUSED;
    const int from = item->getItemState();
    item->setItemState(state);
    item->mutableView().setState(state);
    if (clearSpeed) item->mutableView().speed.clear();
    // A state change repaints at once, and itemStateChanged is emitted only when the state really
    // changed, after the repaint.
    refresh(item, true);
    if (from != state) emit itemStateChanged(item, from, state);
}

void CTaskWidget::updateItemInfo(CWTreeItem* item, CDownloadInfo* info)
{
    // A record without a title changes nothing on the row, not even its key.
    if (!item || info->strTitle.isEmpty()) return;
    TRowView& view = item->mutableView();
    view.setTitle(info->strTitle);
    view.duration = info->llDuration;
    view.format = info->strPerfileName;
    view.planSource = info->strPlanSource;
    // The old entry is dropped only while it still points at this row, so another row under the
    // old key stays findable.
    if (item->getMD5() != info->strMD5) {
        if (m_byKey.value(item->getMD5()) == item) m_byKey.remove(item->getMD5());
        m_byKey.insert(info->strMD5, item);
    }
    item->setMD5(info->strMD5);
    item->setDownUrl(info->strDownUrl);
    item->setFileDuration(info->llDuration);
    item->setFileName(info->strFileName);
    // A size not known to the record (0) leaves the one the row has (from the size report).
    if (info->llSize > 0) {
        item->setFileSize(info->llSize);
        view.size = info->llSize;
    }
    item->setFileTitle(info->strTitle);
    item->setSavePath(info->strSavePath);
    item->setDownloadDate(info->dtDate);
    item->setPerfileName(info->strPerfileName);
    refresh(item, true);
}

void CTaskWidget::setItemVideoSize(CWTreeItem* item, long long size)
{
    if (!item) return;
    // Any size is taken here, 0 included, unlike updateItemInfo, which keeps the known size.
    item->setFileSize(size);
    item->mutableView().size = size;
    refresh(item, true);
}

void CTaskWidget::setVideoImage(CWTreeItem* item, const QString& path)
{
    if (!item) return;
    item->setImgPath(path);
    item->mutableView().thumbnail = path;
    // The file may have changed under the same name: load it again.
    if (CDownWidget* widget = m_widgets.value(item)) widget->setVideoImage(path);
}

void CTaskWidget::setItemDuration(CWTreeItem* item, long long ms)
{
    if (!item) return;
    item->setFileDuration(ms);
    item->mutableView().duration = ms;
    refresh(item, true);
}

void CTaskWidget::setSpeed(CWTreeItem* item, double bytesPerSecond)
{
    if (!item) return;
    // Speed changes often, so its repaint waits for the tick.
    item->mutableView().setSpeed(bytesPerSecond);
    refresh(item, false);
}

void CTaskWidget::setStateReason(CWTreeItem* item, const QString& reason)
{
    if (!item) return;
    item->mutableView().reason = reason;
    refresh(item, true);
}

void CTaskWidget::moveRow(CWTreeItem* row, int index)
{
    const int from = indexOf(row);
    // An index outside 0..count-1, or the row's own position, does nothing; after the take the row
    // lands at exactly that index.
    if (from < 0 || index < 0 || index >= count() || index == from) return;
    // The item is the whole row (record, state and view): it moves as it is, and its widget is
    // given again where the row lands.
    releaseRowWidget(row);
    // The take and the insert each emit a model signal that schedules the sync which gives the row
    // a widget again.
    m_tree->takeTopLevelItem(from);
    m_tree->insertTopLevelItem(index, row);
}

void CTaskWidget::DeleteTaskItem(CWTreeItem** item)
{
    if (!item || !*item) return;
    // The widget is released first so none stays bound to the deleted item; deleting a tree item
    // also takes it out of the tree.
    releaseRowWidget(*item);
    if (*item == m_lastItem) m_lastItem = nullptr;
    // The key entry is removed only when it points at this row.
    if (m_byKey.value((*item)->getMD5()) == *item) m_byKey.remove((*item)->getMD5());
    delete *item;
    *item = nullptr;
}

void CTaskWidget::deleteCurentItem()
{
    // With no current row nothing happens.
    auto* item = currentItem();
    DeleteTaskItem(&item);
}

void CTaskWidget::clearAll()
{
    // Deleting from the bottom leaves the rows above in place at each step.
    while (count() > 0) {
        CWTreeItem* row = item(count() - 1);
        DeleteTaskItem(&row);
    }
}

void CTaskWidget::setSelectItem(bool select, QPoint point)
{
    // The point is in viewport coordinates; an empty spot changes nothing.
    if (QTreeWidgetItem* row = m_tree->itemAt(point)) row->setSelected(select);
}

void CTaskWidget::setSelectItem(int row)
{
    // An index out of range gives no item and no widget, and nothing happens; a row outside the
    // view gets a widget bound just for the press.
    CWTreeItem* target = item(row);
    CDownWidget* widget = rowWidget(target);
    if (!widget) return;
    // A left press at the widget's top-left corner, sent synchronously, stands for a user click on
    // the row.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), widget->mapToGlobal(QPointF(0, 0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The widget passes presses on to the tree; make sure the row is the current one.
    m_tree->setCurrentItem(target);
}

void CTaskWidget::setTreeViewStype(bool longList, bool toEnd)
{
    if (longList) {
        // A long list gets a 1-pixel right margin and scrolls to its end or start; otherwise the
        // margins are 8 on each side and the scroll stays where it is.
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
    // Made on first use, without a parent; the destructor deletes it.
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

CWTreeItem* CTaskWidget::findItem(const QString& key) const
{
    // A map hit is used only while the row still carries that key.
    CWTreeItem* row = m_byKey.value(key);
    if (row && row->getMD5() == key) return row;
    // A key set on an item directly (CWTreeItem::setMD5) is found the long way.
    for (int i = 0; i < count(); ++i)
        if (item(i)->getMD5() == key) return item(i);
    return nullptr;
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

CDownWidget* CTaskWidget::rowWidget(CWTreeItem* row)
{
    // Unlike refresh, asking for a widget binds one if the row has none and applies a pending
    // deferred refresh at once, so the caller sees the current view.
    if (!row) return nullptr;
    CDownWidget* widget = m_widgets.value(row);
    if (!widget) return makeRowWidget(row);
    if (m_dirty.remove(row)) widget->showView(row->view(), false);
    return widget;
}

int CTaskWidget::progressOf(CWTreeItem* row) const
{
    // A null row reads as progress 0.
    return row ? row->view().progress : 0;
}

bool CTaskWidget::isDownloadProgress(CWTreeItem* row) const
{
    // A null row reads as a download fill.
    return row ? row->view().downloadFill : true;
}

void CTaskWidget::setProgress(CWTreeItem* row, int value, bool download)
{
    if (!row) return;
    TRowView& view = row->mutableView();
    // Switching a row from download to conversion fill repaints now; going from 50 to 51 in the
    // same fill waits for the tick.
    const bool fillChanged = view.downloadFill != download;
    view.downloadFill = download;
    view.setProgress(value);
    // A change of fill is a change of state; only the value is left to the tick.
    refresh(row, fillChanged);
}

void CTaskWidget::sentDeleteItem(CWTreeItem* row)
{
    // Passes on a row widget's delete request; makeRowWidget connects each new widget to this
    // slot.
    emit sglsentDeleteItem(row);
}
