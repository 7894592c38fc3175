#pragma once

#include "core/ColumnKind.h"
#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

class QModelIndex;
class QTableView;
class TGridFooter;

// The columns a coded report shows: in the order given, with their titles
// ("a|b" for a two-level title), display format and alignment; the model's
// other columns are hidden. Applied after each search, since a new result
// brings its columns anew.
struct TReportColumn
{
    enum Format
    {
        Text,
        Money,  // "#,##0.00"
        Number, // as it is
        Date    // "yyyy-MM-dd"
    };
    QString field;
    QString title;
    Format format = Text;
    bool centred = false;
};
using TReportColumns = QList<TReportColumn>;

// Also gives each shown column its kind (see GridColumnKind.h).
void ApplyReportColumns(QTableView* grid, const TReportColumns& columns);
// The kind of a column shown in the format: money is grouped money.
TColumnKind KindOf(TReportColumn::Format format);
// After ApplyReportColumns: a text column shows the name of each stored key.
void SetReportPickList(QTableView* grid, const QString& field, const QStringList& names,
                       const QStringList& keys);
// Widens the shown columns whose footer text is wider than the column.
void FitColumnsToFooter(QTableView* grid, const TGridFooter* footer);
// A footer's sum under the field's column, in the number format: a count
// column sums as a count ("25"), any other with two decimals ("1,234.50").
// A footer in the currency format is TReportSql::MoneyText.
QString FooterNumberText(const QTableView* grid, const QString& field, Money sum);
// The text a cell of such a grid shows.
QString ReportCellText(const QTableView* grid, const QModelIndex& index);
