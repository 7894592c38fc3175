/*
 * Sorts, measures and fits the columns of table views, and keeps records on tree nodes. The three
 * public sorts share one routine and differ in the kind of model they accept. The column fits
 * first ask whether the model reads its rows on demand: if not, the view's own fit does the work,
 * otherwise the rows in view are measured and no page is read just for a fit. AutoFitGridColumns
 * and the border double click both go through FitGridColumnToContents and so keep to the same
 * rule.
 */
#include "core/ui/GridFunctions.h"

#include "core/DataSetFields.h"
#include "core/SqlPageModel.h"
#include "core/ui/MoneyDelegate.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidgetItem>

namespace {

enum class DataSetKind
{
    Query,
    MemoryTable,
    AnyTable // sorted in the view, whatever holds its rows
};

bool isKind(const QAbstractItemModel* model, DataSetKind kind)
{
    if (kind == DataSetKind::AnyTable)
        return true;
    if (kind == DataSetKind::Query)
        return qobject_cast<const QSqlQueryModel*>(model) != nullptr ||
               qobject_cast<const TSqlPageModel*>(model) != nullptr;
    return qobject_cast<const QStandardItemModel*>(model) != nullptr;
}

void sortGridByTitle(QTableView* grid, int column, DataSetKind kind)
{
    if (!grid || !grid->model())
        return;
    QAbstractItemModel* shown = grid->model();
    QAbstractItemModel* data = DataSetFields::dataSet(shown);
    if (!data || !isKind(data, kind) || column < 0 || column >= data->columnCount())
        return;
    auto* query = qobject_cast<QSqlQueryModel*>(data);
    // A failed query is left alone, its sort marker included.
    if (query && query->lastError().isValid())
        return;
    if (data->rowCount() <= 1)
        return;
    if (DataSetFields::fieldName(data, column).isEmpty() || DataSetFields::isMemoField(data, column))
        return;

    QHeaderView* header = grid->horizontalHeader();
    // The header's marker is the one state kept between clicks. A column marked ascending turns
    // descending; another column, or no marker, starts ascending.
    const bool markedUp = header->isSortIndicatorShown() && header->sortIndicatorSection() == column &&
                          header->sortIndicatorOrder() == Qt::AscendingOrder;
    const Qt::SortOrder order = markedUp ? Qt::DescendingOrder : Qt::AscendingOrder;

    // A client-side sort needs every row.
    while (data->canFetchMore(QModelIndex()))
        data->fetchMore(QModelIndex());

    auto* proxy = qobject_cast<QSortFilterProxyModel*>(shown);
    // The proxy is made once: at the next click the grid already shows it and this branch is
    // passed over. A memory table without a proxy sorts itself, unless the call came for any
    // table.
    if (!proxy && (query || kind == DataSetKind::AnyTable)) {
        // A query cannot reorder its rows: the grid shows it through a sort
        // proxy from now on.
        proxy = new QSortFilterProxyModel(grid);
        // setModel does not take ownership, so the proxy has the grid as its parent and goes with
        // it.
        proxy->setObjectName(QStringLiteral("TitleSortProxy"));
        proxy->setSourceModel(data);
        grid->setModel(proxy);
    }
    // A paged list orders its rows in its own query.
    if (proxy)
        proxy->sort(column, order);
    else
        data->sort(column, order);

    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
}

// The width one cell asks for in the grid's size hint: its delegate's and
// that of an editor kept open on it.
int cellWidthHint(const QTableView* grid, const QModelIndex& index)
{
    int hint = 0;
    QWidget* editor = grid->indexWidget(index);
    // An editor counts when it is a persistent one, not when a widget was merely set on the cell.
    // Its hint is held between its limits: a hint of 300 with a maximum of 200 gives 200.
    if (editor && grid->isPersistentEditorOpen(index))
        hint = qBound(editor->minimumWidth(), editor->sizeHint().width(), editor->maximumWidth());
    const QStyleOptionViewItem option = GridCellOption(grid, index);
    return qMax(hint, grid->itemDelegateForIndex(index)->sizeHint(option, index).width());
}

TTreeVRec nodeRecord(const QTreeWidgetItem* node)
{
    const QVariant v = node ? node->data(0, Qt::UserRole) : QVariant();
    // The type must match exactly, so a node with no data, or with something else under this role,
    // gives a default record.
    return v.metaType() == QMetaType::fromType<TTreeVRec>() ? v.value<TTreeVRec>() : TTreeVRec();
}

} // namespace

void SortGridByTitleAdo(QTableView* grid, int column)
{
    sortGridByTitle(grid, column, DataSetKind::Query);
}

void SortGridByTitleMemData(QTableView* grid, int column)
{
    sortGridByTitle(grid, column, DataSetKind::MemoryTable);
}

void SortGridByTitleInView(QTableView* grid, int column)
{
    sortGridByTitle(grid, column, DataSetKind::AnyTable);
}

// Column 0 and UserRole are the place nodeRecord reads from; the two must change together.
void SetTreeNodeRecord(QTreeWidgetItem* node, const TTreeVRec& record)
{
    if (node)
        node->setData(0, Qt::UserRole, QVariant::fromValue(record));
}

qint32 GetTreeNodeId(const QTreeWidgetItem* node)
{
    return nodeRecord(node).Id;
}

QString GetTreeNodeCode(const QTreeWidgetItem* node)
{
    return nodeRecord(node).Code;
}

QString GetTreeNodeName(const QTreeWidgetItem* node)
{
    return nodeRecord(node).Name;
}

qint32 GetTreeNodeKind(const QTreeWidgetItem* node)
{
    return nodeRecord(node).Kind;
}

bool ReadsRowsWhenAsked(const QAbstractItemModel* model)
{
    return qobject_cast<const TSqlPageModel*>(DataSetFields::dataSet(model)) != nullptr;
}

int GridCellsWidth(QTableView* grid, int column)
{
    // Minus one means that there was nothing to measure; a paged list with no row in view gives 0,
    // or 1 when grid lines are shown.
    if (!grid || !grid->model())
        return -1;
    const QAbstractItemModel* model = grid->model();
    // The cast is needed because QTableView makes this method protected, while its base class has
    // it public.
    if (!ReadsRowsWhenAsked(model))
        return static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column);
    // The grid's own hint measures every row of a hidden grid when the
    // header's precision is 0, and up to that many rows around the view
    // otherwise: for a paged list, only the rows in view.
    grid->ensurePolished();
    const QHeaderView* rows = grid->verticalHeader();
    int hint = 0;
    const int top = rows->visualIndexAt(0);
    if (top >= 0) {
        int bottom = rows->visualIndexAt(grid->viewport()->height());
        if (bottom < 0) // the rows end above the view's bottom
            bottom = rows->count() - 1;
        // The walk goes by shown position, as rows may have been moved; the model is asked by
        // logical row.
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row))
                hint = qMax(hint, cellWidthHint(grid, model->index(row, column, grid->rootIndex())));
        }
    }
    // The grid line takes one pixel of the cell, so a hint of 80 becomes 81.
    return grid->showGrid() ? hint + 1 : hint;
}

void FitGridColumnToContents(QTableView* grid, int column)
{
    if (!grid || !grid->model())
        return;
    if (!ReadsRowsWhenAsked(grid->model())) {
        grid->resizeColumnToContents(column);
        return;
    }
    QHeaderView* header = grid->horizontalHeader();
    // A hidden header shows no title, so the cells alone decide the width.
    const int title = header->isHidden() ? 0 : header->sectionSizeHint(column);
    header->resizeSection(column, qMax(GridCellsWidth(grid, column), title));
}

void FitGridColumnsToContents(QTableView* grid)
{
    if (!grid || !grid->model())
        return;
    if (!ReadsRowsWhenAsked(grid->model())) {
        grid->resizeColumnsToContents();
        return;
    }
    const QHeaderView* header = grid->horizontalHeader();
    int stretched = -1;
    // Looks from the right for the last shown column. When the header does not stretch its last
    // section the loop does not run, and -1 matches no column.
    for (int visual = header->count() - 1; header->stretchLastSection() && visual >= 0; --visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual))) {
            stretched = header->logicalIndex(visual);
            break;
        }
    }
    for (int c = 0; c < header->count(); ++c)
        if (c != stretched && !header->isSectionHidden(c))
            FitGridColumnToContents(grid, c);
}

void FitColumnsOnBorderDoubleClick(QTableView* grid)
{
    if (!grid)
        return;
    QHeaderView* header = grid->horizontalHeader();
    const char* const wired = "korvaneFitsOnBorderDoubleClick";
    // The mark on the header keeps a second call from connecting again, which would fit the column
    // twice for each double click.
    if (header->property(wired).toBool())
        return;
    header->setProperty(wired, true);
    // The grid wires the title's border to its own fit, by name.
    QObject::disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), grid,
                        SLOT(resizeColumnToContents(int)));
    // A connection made by name is not found through a function pointer, nor the other way round,
    // so both forms are taken off.
    QObject::disconnect(header, &QHeaderView::sectionHandleDoubleClicked, grid,
                        &QTableView::resizeColumnToContents);
    // With the grid as context the connection ends when the grid goes, so the captured pointer is
    // not used after that.
    QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, grid,
                     [grid](int column) { FitGridColumnToContents(grid, column); });
}

bool AutoFitGridColumns(QTableView* grid, int firstIndex, int lastIndex)
{
    if (!grid || !grid->model())
        return true;
    const QAbstractItemModel* model = grid->model();
    const int columns = model->columnCount();
    if (columns <= 1 || model->rowCount() == 0)
        return true;
    // With 5 columns, a last index of 0 or 9 becomes 4.
    if (lastIndex == 0 || lastIndex >= columns)
        lastIndex = columns - 1;
    firstIndex = qMax(firstIndex, 0);
    QHeaderView* header = grid->horizontalHeader();
    for (int visual = firstIndex; visual <= lastIndex; ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0)
            continue;
        FitGridColumnToContents(grid, column);
        if (grid->columnWidth(column) < 40)
            grid->setColumnWidth(column, 40);
    }
    return true;
}
