#include "core/ui/GridFunctions.h"

#include "core/DataSetFields.h"
#include "core/SqlPageModel.h"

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
    if (query && query->lastError().isValid())
        return;
    if (data->rowCount() <= 1)
        return;
    if (DataSetFields::fieldName(data, column).isEmpty() || DataSetFields::isMemoField(data, column))
        return;

    QHeaderView* header = grid->horizontalHeader();
    const bool markedUp = header->isSortIndicatorShown() && header->sortIndicatorSection() == column &&
                          header->sortIndicatorOrder() == Qt::AscendingOrder;
    const Qt::SortOrder order = markedUp ? Qt::DescendingOrder : Qt::AscendingOrder;

    // A client-side sort needs every row.
    while (data->canFetchMore(QModelIndex()))
        data->fetchMore(QModelIndex());

    auto* proxy = qobject_cast<QSortFilterProxyModel*>(shown);
    if (!proxy && (query || kind == DataSetKind::AnyTable)) {
        // A query cannot reorder its rows: the grid shows it through a sort
        // proxy from now on.
        proxy = new QSortFilterProxyModel(grid);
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

TTreeVRec nodeRecord(const QTreeWidgetItem* node)
{
    const QVariant v = node ? node->data(0, Qt::UserRole) : QVariant();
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

bool AutoFitGridColumns(QTableView* grid, int firstIndex, int lastIndex)
{
    if (!grid || !grid->model())
        return true;
    const QAbstractItemModel* model = grid->model();
    const int columns = model->columnCount();
    if (columns <= 1 || model->rowCount() == 0)
        return true;
    if (lastIndex == 0 || lastIndex >= columns)
        lastIndex = columns - 1;
    firstIndex = qMax(firstIndex, 0);
    QHeaderView* header = grid->horizontalHeader();
    for (int visual = firstIndex; visual <= lastIndex; ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0)
            continue;
        grid->resizeColumnToContents(column);
        if (grid->columnWidth(column) < 40)
            grid->setColumnWidth(column, 40);
    }
    return true;
}
