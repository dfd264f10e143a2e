#pragma once
// CLibraySortProxyModel: the library's sort and filter proxy. The size column sorts by the
// byte count its text stands for; every other column sorts as the standard proxy does.

#include <QSortFilterProxyModel>

class CLibraySortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int kSizeColumn = 3;

    explicit CLibraySortProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
