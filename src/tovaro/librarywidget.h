#pragma once
// CLibraryWidget: the library page. A table of the finished tasks (one row per task, its key
// in a hidden column) behind a sort and filter proxy, a cover-flow strip of their thumbnails
// above it in cover-flow mode, and the filter field below.
//
// Row numbers taken or given by the members are rows of the proxy (what the user sees) unless
// a name says "source". Everything runs on the GUI thread.

#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "downloadinfo.h"

class CEditSearch;
class CLibraySortProxyModel;
class CPicview;
class CTreeView;
class QMenu;
class QStandardItem;
class QStandardItemModel;

class CLibraryWidget : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColTitle = 0,
        ColFormat = 1,
        ColDate = 2,
        ColSize = 3,
        ColKey = 4,
        ColSaveFolder = 5,
        ColPage = 6,
        ColFile = 7,
        ColThumb = 8,
        ColDuration = 9,
        ColumnCount = 10
    };

    explicit CLibraryWidget(QWidget* parent = nullptr);

    int getRowCount() const;  // rows of the source model
    void removeRow(int row);
    QString getItemText(int row, int col) const;
    void setItemText(int row, int col, const QString& text);
    QModelIndex getModelIndex(int row, int col) const;
    void setCurentIndex(int row);
    void setCurentIndex(const QPoint& pos);
    void setEditable(int row, int col, bool on);
    QMenu* createMenuPop();

    // By task key, for the main window's commands and the conversion control.
    int rowOfKey(const QString& key) const;        // proxy row, -1 when not shown
    int sourceRowOfKey(const QString& key) const;  // -1 when not in the library
    bool hasKey(const QString& key) const { return sourceRowOfKey(key) >= 0; }
    QString keyAt(int row) const { return getItemText(row, ColKey); }
    // The source row's cell text; row 0 is the top of the unsorted, unfiltered rows.
    QString sourceText(int sourceRow, int col) const;
    void setSourceText(int sourceRow, int col, const QString& text);
    void removeSourceRow(int sourceRow);
    // Several items in one go (start-up): the first of the list ends on top, as if each had
    // been added with addLibraryItem from the last to the first.
    void addLibraryItems(const QList<CDownloadInfo>& infos);

    int currentRow() const;  // proxy row, -1 when none
    QList<int> selectedRows() const;
    bool isListMode() const { return m_bListMode; }
    CTreeView* view() const { return m_pView; }
    CLibraySortProxyModel* proxy() const { return m_pProxy; }
    QStandardItemModel* model() const { return m_pModel; }
    CPicview* coverFlow() const { return m_pPicView; }
    CEditSearch* searchField() const { return m_pSearch; }
    QMenu* menuPop() const { return m_pMenu; }

signals:
    void sentPlayVideoIndex(int iIndex);
    void sentHScrollMax(int iMax);

public slots:
    void addLibraryItem(CDownloadInfo* info);
    void libraySearchItem(QString text);
    void taskCurrent(QModelIndex index);
    void centerIndexChanged(int index);
    void chlikedSortFun(int column);
    void doubleClickItem(int index);
    void taskItemClicked(QModelIndex index);
    void showLib();
    void showSh();
    void updadeShow();

private:
    QList<QStandardItem*> makeRow(const CDownloadInfo& info) const;
    void applyColumns();

    QStandardItemModel* m_pModel = nullptr;
    CLibraySortProxyModel* m_pProxy = nullptr;
    CTreeView* m_pView = nullptr;
    CPicview* m_pPicView = nullptr;
    CEditSearch* m_pSearch = nullptr;
    QMenu* m_pMenu = nullptr;
    bool m_bListMode = true;
};
