/*
 * Sorts the library's size column by the byte count behind each cell and leaves every other column
 * to the standard proxy comparison.
 */
#include "libraysortproxymodel.h"

#include "platform/sizetext.h"

CLibraySortProxyModel::CLibraySortProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

qint64 CLibraySortProxyModel::bytesOf(const QModelIndex& sizeCell)
{
    // A cell without a stored byte count is parsed from its edit text each time it is compared.
    const QVariant bytes = sizeCell.data(kBytesRole);
    return bytes.isValid() ? bytes.toLongLong()
                           : GetSizeToLong(sizeCell.data(Qt::EditRole).toString());
}

bool CLibraySortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.column() == kSizeColumn && right.column() == kSizeColumn) {
        return bytesOf(left) < bytesOf(right);
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
