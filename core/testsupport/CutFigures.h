#pragma once

// What a grid draws cut short: the texts of its footers, and the figures in
// the rows in view that need more room than their cells have, by the
// grid's own measure of a cell (its delegate's size hint). One line for
// each cut text, naming the grid, the column and the widths. Figures are
// the cells of money and count columns, cells that tell such a kind of
// their own, and numbers in a column of no kind.
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFigureFit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/MoneyDelegate.h"

#include <QStringList>
#include <QTableView>

inline QString CutFiguresColumnName(const QTableView* view, int column)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(view->objectName(), view->model()->headerData(column, Qt::Horizontal).toString());
}

inline QStringList CutFooterTexts(const QTableView* view, const QList<const TGridFooter*>& footers)
{
    QStringList cut;
    for (const TGridFooter* footer : footers) {
        if (footer->Grid() != view)
            continue;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (!view->isColumnHidden(c) && footer->ShownText(c) != footer->Text(c))
                cut << QStringLiteral("footer of %1: \"%2\" drawn as \"%3\" in %4 px")
                           .arg(CutFiguresColumnName(view, c), footer->Text(c), footer->ShownText(c))
                           .arg(footer->CellRect(c).width());
    }
    return cut;
}

inline QStringList CutRowFigures(const QTableView* view)
{
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    const int top = view->rowAt(0);
    if (top < 0)
        return cut;
    int bottom = view->rowAt(view->viewport()->height() - 1);
    if (bottom < 0)
        bottom = model->rowCount() - 1;
    const int gridLine = view->showGrid() ? 1 : 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c) || view->columnWidth(c) == 0)
            continue;
        for (int r = top; r <= bottom; ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant ownKind = index.data(GridColumns::CellKindRole);
            const TColumnKind kind =
                ownKind.isValid() ? TColumnKind(ownKind.toInt()) : GridColumns::Kind(view, c);
            if (kind == TColumnKind::Text || kind == TColumnKind::Date)
                continue;
            const QStyleOptionViewItem option = GridCellOption(view, index);
            const bool figure = kind == TColumnKind::Money || kind == TColumnKind::GroupedMoney ||
                                kind == TColumnKind::Count || LooksLikeFigure(option.text);
            if (option.text.isEmpty() || !figure)
                continue;
            const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed > view->columnWidth(c) - gridLine)
                cut << QStringLiteral("%1 row %2: \"%3\" needs %4 px, has %5")
                           .arg(CutFiguresColumnName(view, c))
                           .arg(r)
                           .arg(option.text)
                           .arg(needed)
                           .arg(view->columnWidth(c) - gridLine);
        }
    }
    return cut;
}
