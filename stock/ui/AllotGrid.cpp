/*
 * Builds a read-only grid over a model the caller supplies and turns doubles into cell text.
 * FitColumns measures the cells present at that moment, so it belongs after Create and after the
 * rows are filled in.
 */
#include "AllotGrid.h"

#include "core/Money.h"
#include "core/ui/BandedHeaderView.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace AllotGrid {

QTableView* Create(QStandardItemModel* model, const QStringList& titles, QWidget* parent)
{
    model->setColumnCount(int(titles.size()));
    model->setHorizontalHeaderLabels(titles);
    auto* grid = new QTableView(parent);
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    return grid;
}

void FitColumns(QTableView* grid)
{
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->columnWidth(c) < 64)
            grid->setColumnWidth(c, 64);
    }
}

QString AmountText(double value)
{
    // Rounding comes before the zero test, so 0.001 gives an empty text as a plain 0 does.
    const Money m = Money::fromDouble(value).rounded2();
    return m.isZero() ? QString() : m.toTrimmedString(2);
}

QString NumberText(double value)
{
    // Fifteen significant digits drop a double's binary noise: 0.1 + 0.2 reads 0.3.
    return QString::number(value, 'g', 15);
}

} // namespace AllotGrid
