#pragma once
// CLibraySortProxyModel: the library's sort and filter proxy. The size column sorts by the
// byte count its text stands for; every other column sorts as the standard proxy does.

#include <QSortFilterProxyModel>

class CLibraySortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int kSizeColumn = 3;
    // Where a size cell may keep the byte count of its text, read once when it is filled
    // (sorting 5,000 rows would otherwise read each text back about 26 times).
    static constexpr int kBytesRole = Qt::UserRole + 1;
    static qint64 bytesOf(const QModelIndex& sizeCell);

    explicit CLibraySortProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
