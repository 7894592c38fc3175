#pragma once

#include <QString>
#include <QStringList>

class QStandardItemModel;
class QTableView;
class QWidget;

// The grids of the chain-warehouse allot windows: a read-only grid with
// banded titles ("上帐|商品数") over a memory table, whole rows selected.
namespace AllotGrid {

QTableView* Create(QStandardItemModel* model, const QStringList& titles, QWidget* parent);
// Columns sized to their content, none narrower than a short title.
void FitColumns(QTableView* grid);
// Money and amounts as "#.##": at most two decimals, nothing for 0.
QString AmountText(double value);
// A number as sent, without trailing zeros.
QString NumberText(double value);

} // namespace AllotGrid
