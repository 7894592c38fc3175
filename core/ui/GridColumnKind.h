#pragma once

#include "core/ColumnKind.h"

#include <QList>
#include <Qt>

class QAbstractItemView;

namespace GridColumns {

// A cell of a column that mixes kinds (a summary of money and counts)
// tells its own kind (an int of TColumnKind) under this role of its model.
constexpr int CellKindRole = Qt::UserRole + 0x4b10;

// The kind of the grid's column (a column of its model). Kept until it is
// set again or cleared, like the grid's delegates for its columns.
void SetKind(QAbstractItemView* grid, int column, TColumnKind kind);
// The kinds of the grid's columns from the first on, in model order.
void SetKinds(QAbstractItemView* grid, const QList<TColumnKind>& kinds);
// Forgets every column's kind: for a grid whose model brings new columns.
void ClearKinds(QAbstractItemView* grid);
TColumnKind Kind(const QAbstractItemView* grid, int column);

inline bool IsMoney(TColumnKind kind)
{
    return kind == TColumnKind::Money || kind == TColumnKind::GroupedMoney;
}

} // namespace GridColumns
