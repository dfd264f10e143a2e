#include "libraysortproxymodel.h"

#include "platform/sizetext.h"

CLibraySortProxyModel::CLibraySortProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool CLibraySortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.column() == kSizeColumn && right.column() == kSizeColumn) {
        const qint64 a = GetSizeToLong(left.data(Qt::EditRole).toString());
        const qint64 b = GetSizeToLong(right.data(Qt::EditRole).toString());
        return a < b;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
