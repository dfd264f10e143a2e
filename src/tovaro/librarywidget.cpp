/*
 * Shows the library as a list over a standard item model, through a proxy that sorts and filters
 * by title, with an optional cover view above it. Each download adds one row at source row 0.
 * Cells hold raw values, and the size cell also keeps a byte count for sorting. Callers reach rows
 * either by proxy row (what the view shows) or by source row, and the hidden key column links the
 * two. In cover mode the picture view and the list keep the same current row both ways; in list
 * mode the picture-view slots do nothing.
 */
#include "librarywidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "coverflow/picview.h"
#include "editsearch.h"
#include "globals.h"
#include "libraysortproxymodel.h"
#include "platform/sizetext.h"
#include "treeview.h"

namespace {

// In list mode the list is 435 pixels high. Cover mode shrinks it to 205 to make room for the
// 230-pixel cover view, and 205 + 230 = 435, so the page height stays the same.
constexpr int kWidth = 798;
constexpr int kListHeight = 435;
constexpr int kCoverViewHeight = 205;
constexpr int kCoverHeight = 230;

// Cells start read-only; title editing is switched on per row by setEditable.
QStandardItem* cell(const QVariant& value, bool centred)
{
    auto* item = new QStandardItem;
    item->setData(value, Qt::EditRole);
    item->setEditable(false);
    if (centred) item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

CLibraryWidget::CLibraryWidget(QWidget* parent) : QWidget(parent)
{
    // Columns 4 to 8 carry data only and have no header text; applyColumns hides them.
    m_pModel = new QStandardItemModel(0, ColumnCount, this);
    m_pModel->setHorizontalHeaderLabels({tr("Title"), tr("Format"), tr("Added Time"), tr("Size"),
                                         QString(), QString(), QString(), QString(), QString(),
                                         tr("Duration")});
    m_pProxy = new CLibraySortProxyModel(this);
    m_pProxy->setSourceModel(m_pModel);
    // The filter matches the title column only and ignores case.
    m_pProxy->setFilterKeyColumn(ColTitle);
    m_pProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_pView = new CTreeView(this);
    m_pView->setModel(m_pProxy);
    m_pView->setProperty("OLVEX_KEY", "tree_def");
    m_pView->setStyleSheet("QTreeView::item{height: 20px; }");
    m_pView->setFixedSize(kWidth, kListHeight);
    m_pView->setRootIsDecorated(false);
    m_pView->setAlternatingRowColors(true);
    m_pView->header()->setSectionsMovable(false);
    m_pView->header()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pView->setAcceptDrops(false);
    m_pView->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts only on a click on an already selected item; setCurentIndex and setEditable
    // change this trigger later.
    m_pView->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_pView->setSortingEnabled(true);
    m_pView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pView->setUniformRowHeights(true);
    m_pView->setItemDelegateForColumn(ColTitle, new TextLimitDelegate(m_pView));
    applyColumns();
    // No sorted column until the user clicks a header: the newest row stays on top.
    m_pView->header()->setSortIndicator(-1, Qt::AscendingOrder);

    m_pPicView = new CPicview(m_pView, this);
    m_pPicView->SetBkColor(QColor("#000000"));
    m_pPicView->SetSlideSize(QSize(120, 90));
    m_pPicView->setFixedSize(kWidth, kCoverHeight);
    // The cover view starts at its middle slide.
    m_pPicView->SetCurIndex(m_pPicView->GetSlideCount() / 2);
    m_pPicView->hide();

    m_pSearch = new CEditSearch(m_ImagePath + "skin/searchs.png", m_ImagePath + "skin/M_Delete.png",
                                tr("Filter"), this);
    m_pSearch->setFixedWidth(160);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    searchRow->addWidget(m_pSearch);
    searchRow->addStretch();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_pPicView);
    box->addWidget(m_pView);
    box->addSpacing(3);
    box->addLayout(searchRow);
    box->addStretch();

    connect(m_pView, &CTreeView::activated, this, &CLibraryWidget::taskCurrent);
    connect(m_pView->header(), &QHeaderView::sectionClicked, this, &CLibraryWidget::chlikedSortFun);
    connect(m_pView, &CTreeView::clicked, this, &CLibraryWidget::taskItemClicked);
    connect(m_pPicView, &CPicview::CenterIndexChanged, this, &CLibraryWidget::centerIndexChanged);
    connect(m_pPicView, &CPicview::DoubleClickItem, this, &CLibraryWidget::doubleClickItem);
    connect(this, &CLibraryWidget::sentHScrollMax, m_pPicView, &CPicview::setHScrolMar);
    connect(m_pSearch, &CEditSearch::textChanged, this, &CLibraryWidget::libraySearchItem);
    connect(m_pSearch, &CEditSearch::textChanged, m_pSearch, &CEditSearch::setBtnVisiable);
}

void CLibraryWidget::applyColumns()
{
    // The size column takes what "1000.00 MB" needs; the title gives up the difference.
    const int widths[ColumnCount] = {388, 75, 160, 75, 0, 0, 0, 0, 0, 90};
    // A width of 0 hides a column. The visible widths add up to 388+75+160+75+90 = 788 pixels
    // inside the 798-pixel view.
    for (int c = 0; c < ColumnCount; ++c) {
        m_pView->setColumnHidden(c, widths[c] == 0);
        if (widths[c] > 0) m_pView->setColumnWidth(c, widths[c]);
    }
}

QMenu* CLibraryWidget::createMenuPop()
{
    if (!m_pMenu) m_pMenu = new QMenu(this);
    return m_pMenu;
}

QList<QStandardItem*> CLibraryWidget::makeRow(const CDownloadInfo& info) const
{
    QString size;
    // Size is shown as text, and GetSizeToLong reads the byte count back from that text for the
    // sort role.
    GetSizeString(info.llSize, size);
    QString duration;
    GetTimeString(static_cast<long>(info.llDuration), duration, false);
    // A thumbnail missing on disk is replaced by the skin's placeholder picture.
    const QString thumb = !info.strImgPath.isEmpty() && QFileInfo::exists(info.strImgPath)
                              ? info.strImgPath
                              : m_ImagePath + "skin/video_dis.png";
    const QVariant values[ColumnCount] = {
        info.strTitle,    info.strPerfileName, info.dtDate,      size,  info.strMD5,
        info.strSavePath, info.strDownUrl,     info.strFileName, thumb, duration};
    QList<QStandardItem*> row;
    for (int c = 0; c < ColumnCount; ++c) {
        // Only the format, date and size cells are centred.
        QStandardItem* item = cell(values[c], c == ColFormat || c == ColDate || c == ColSize);
        if (c == ColSize) item->setData(GetSizeToLong(size), CLibraySortProxyModel::kBytesRole);
        row << item;
    }
    return row;
}

void CLibraryWidget::addLibraryItem(CDownloadInfo* info)
{
    if (!info) return;
    // The whole row at once: the sorted proxy places it once, not once per filled cell.
    m_pModel->insertRow(0, makeRow(*info));
    updadeShow();
}

void CLibraryWidget::addLibraryItems(const QList<CDownloadInfo>& infos)
{
    if (infos.isEmpty()) return;
    // Detached while filling: the proxy maps the whole model once instead of once per row.
    m_pProxy->setSourceModel(nullptr);
    for (int i = 0; i < infos.size(); ++i) m_pModel->insertRow(i, makeRow(infos[i]));
    m_pProxy->setSourceModel(m_pModel);
    applyColumns();  // a reset of the proxy forgets the header's widths and hidden columns
    updadeShow();
}

// Counts source rows, hidden ones included. currentRow, getItemText and getModelIndex work on
// proxy rows instead.
int CLibraryWidget::getRowCount() const
{
    return m_pModel->rowCount();
}

QModelIndex CLibraryWidget::getModelIndex(int row, int col) const
{
    return m_pProxy->index(row, col);
}

QString CLibraryWidget::getItemText(int row, int col) const
{
    return m_pProxy->index(row, col).data(Qt::DisplayRole).toString();
}

void CLibraryWidget::setItemText(int row, int col, const QString& text)
{
    const QModelIndex source = m_pProxy->mapToSource(m_pProxy->index(row, col));
    if (source.isValid()) setSourceText(source.row(), ColTitle, text);
}

QString CLibraryWidget::sourceText(int sourceRow, int col) const
{
    return m_pModel->index(sourceRow, col).data(Qt::DisplayRole).toString();
}

void CLibraryWidget::setSourceText(int sourceRow, int col, const QString& text)
{
    if (QStandardItem* item = m_pModel->item(sourceRow, col)) item->setData(text, Qt::EditRole);
}

void CLibraryWidget::removeRow(int row)
{
    const QModelIndex source = m_pProxy->mapToSource(m_pProxy->index(row, 0));
    if (source.isValid()) removeSourceRow(source.row());
}

// Out-of-range rows, including the -1 from a failed key lookup, are ignored.
void CLibraryWidget::removeSourceRow(int sourceRow)
{
    if (sourceRow >= 0 && sourceRow < m_pModel->rowCount()) m_pModel->removeRow(sourceRow);
}

// A linear scan of the key column. An empty key never matches, and with duplicate keys the first
// source row wins.
int CLibraryWidget::sourceRowOfKey(const QString& key) const
{
    if (key.isEmpty()) return -1;
    for (int r = 0; r < m_pModel->rowCount(); ++r)
        if (m_pModel->item(r, ColKey)->data(Qt::EditRole).toString() == key) return r;
    return -1;
}

int CLibraryWidget::rowOfKey(const QString& key) const
{
    const int source = sourceRowOfKey(key);
    if (source < 0) return -1;
    // A row the filter hides maps to an invalid index, so -1 comes back.
    return m_pProxy->mapFromSource(m_pModel->index(source, 0)).row();
}

int CLibraryWidget::currentRow() const
{
    const QModelIndex current = m_pView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> CLibraryWidget::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows()) rows << index.row();
    return rows;
}

// Selecting a row also ends editing: the view's triggers are cleared, every cell except the title
// is made read-only, and any editor open on the current index is closed. An invalid row such as -1
// changes nothing.
void CLibraryWidget::setCurentIndex(int row)
{
    const QModelIndex index = m_pProxy->index(row, 0);
    if (!index.isValid()) return;
    m_pView->setCurrentIndex(index);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int source = m_pProxy->mapToSource(index).row();
    for (int c = 1; c < ColumnCount; ++c)
        if (QStandardItem* item = m_pModel->item(source, c)) item->setEditable(false);
    m_pView->closePersistentEditor(m_pView->currentIndex());
}

void CLibraryWidget::setCurentIndex(const QPoint& pos)
{
    setCurentIndex(m_pView->indexAt(pos).row());
}

// Turning editing on always targets the title column, whatever col says; turning it off uses col.
// The edit triggers apply to the whole view, not only this cell.
void CLibraryWidget::setEditable(int row, int col, bool on)
{
    if (row < 0) return;
    const QModelIndex index = m_pProxy->index(row, on ? ColTitle : col);
    const QModelIndex source = m_pProxy->mapToSource(index);
    QStandardItem* item = source.isValid() ? m_pModel->itemFromIndex(source) : nullptr;
    if (on) {
        m_pView->setEditTriggers(QAbstractItemView::AllEditTriggers);
        if (item) item->setEditable(true);
    } else {
        m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (item) item->setEditable(false);
    }
}

void CLibraryWidget::libraySearchItem(QString text)
{
    // A fixed string: dots, asterisks and brackets stand for themselves.
    m_pProxy->setFilterFixedString(text);
    updadeShow();
}

void CLibraryWidget::showLib()
{
    m_bListMode = true;
    m_pPicView->hide();
    m_pView->setFixedSize(kWidth, kListHeight);
}

void CLibraryWidget::showSh()
{
    m_bListMode = false;
    m_pPicView->show();
    m_pView->setFixedSize(kWidth, kCoverViewHeight);
    updadeShow();
}

// Cover mode only: tells the picture view how many rows pass the filter, then centres it on the
// current row.
void CLibraryWidget::updadeShow()
{
    if (m_bListMode) return;
    emit sentHScrollMax(m_pProxy->rowCount());
    chlikedSortFun(0);
}

void CLibraryWidget::chlikedSortFun(int)
{
    if (m_bListMode) return;
    const int row = currentRow();
    if (row >= 0) m_pPicView->SetCurIndex(row);
}

void CLibraryWidget::taskItemClicked(QModelIndex index)
{
    if (m_bListMode) return;
    m_pPicView->ShowSlide(index.row());
}

void CLibraryWidget::taskCurrent(QModelIndex index)
{
    if (m_bListMode) return;
    // The activated row becomes the centre slide: a near one slides there, a far one (more
    // than 60 slides away) is jumped to.
    const int r = index.row();
    if (r < 0 || r == m_pPicView->GetCurIndex()) return;
    if (qAbs(r - m_pPicView->GetCurIndex()) <= 60)
        m_pPicView->ShowSlide(r);
    else
        m_pPicView->SetCurIndex(r);
}

void CLibraryWidget::doubleClickItem(int index)
{
    if (m_bListMode) return;
    emit sentPlayVideoIndex(index);
}

// The reverse direction: a slide reaching the centre makes the same proxy row current in the list.
void CLibraryWidget::centerIndexChanged(int index)
{
    const QModelIndex target = m_pProxy->index(index, 0);
    if (target.isValid()) m_pView->setCurrentIndex(target);
}
