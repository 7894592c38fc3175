#pragma once

#include "core/ui/GridColumnKind.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class QTableView;
class QWidget;

// The read-only grids of the customer contact windows (reminders, history,
// birthdays, low balances, absence, credit debts, ranking): a model shown
// with only the listed fields, in their order, under their captions, with a
// text format per column where one is given.
struct TListColumn
{
    QString Field;
    QString Caption;
    std::function<QString(const QVariant&)> Format = {};
    // What the column holds (see GridColumnKind.h); dates and texts by
    // default.
    TColumnKind Kind = TColumnKind::Text;

    // A money column, shown "#,##0.00".
    static TListColumn Money(const QString& field, const QString& caption);
    // A count (a quantity, a number of visits), shown as it is.
    static TListColumn Count(const QString& field, const QString& caption);
};

namespace ContactListGrid {

// A read-only, row-select grid.
QTableView* NewGrid(QWidget* parent, const QString& objectName);
// Shows the model (or keeps the grid's sort proxy over it) with the columns.
void ShowColumns(QTableView* grid, QAbstractItemModel* model, const QList<TListColumn>& columns);
// The value of a field in a row of what the grid shows (the current row
// when row is -1); invalid when there is no such field or row.
QVariant Value(const QTableView* grid, const QString& field, int row = -1);
// The current row of the grid, -1 when none.
int CurrentRow(const QTableView* grid);
int RowCount(const QTableView* grid);
// Formats: "yyyy年MM月dd日" / "YYYY-MM-DD" of a stored date-time, "#,##0.00".
QString LongDate(const QVariant& v);
QString ShortDate(const QVariant& v);
QString Amount(const QVariant& v);

} // namespace ContactListGrid
