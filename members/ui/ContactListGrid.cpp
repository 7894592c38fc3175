/*
 * Builds read-only table grids and decides which model fields they show, in what order and as what
 * text. NewGrid makes the empty view; ShowColumns then binds a model and lays out its columns by
 * field name. The format functions affect display alone, since Value reads the edit-role data. Row
 * numbers are those of the model the grid shows, so under a sort proxy they follow the sorted
 * order.
 */
#include "members/ui/ContactListGrid.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Money.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

class TFormatDelegate final : public QStyledItemDelegate
{
public:
    TFormatDelegate(std::function<QString(const QVariant&)> format, QObject* parent)
        : QStyledItemDelegate(parent), m_format(std::move(format))
    {}
    QString displayText(const QVariant& value, const QLocale&) const override { return m_format(value); }

private:
    std::function<QString(const QVariant&)> m_format;
};

// A null gives an invalid date-time, which LongDate and ShortDate turn into empty text. A plain
// date becomes midnight of that day.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return DbTime::fromText(v.toString());
}

} // namespace

TListColumn TListColumn::Money(const QString& field, const QString& caption)
{
    return {field, caption, &ContactListGrid::Amount, TColumnKind::GroupedMoney};
}

TListColumn TListColumn::Count(const QString& field, const QString& caption)
{
    return {field, caption, {}, TColumnKind::Count};
}

namespace ContactListGrid {

QTableView* NewGrid(QWidget* parent, const QString& objectName)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setVisible(false);
    grid->setAlternatingRowColors(true);
    return grid;
}

void ShowColumns(QTableView* grid, QAbstractItemModel* model, const QList<TListColumn>& columns)
{
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(grid->model());
    if (proxy)
        proxy->setSourceModel(model);
    else if (grid->model() != model)
        grid->setModel(model);
    QAbstractItemModel* shown = grid->model();
    QHeaderView* header = grid->horizontalHeader();
    GridColumns::ClearKinds(grid);
    // Hide everything and drop the delegates first, so a grid shown again with another list keeps
    // nothing of the old layout.
    for (int c = 0; c < shown->columnCount(); ++c) {
        grid->setColumnHidden(c, true);
        grid->setItemDelegateForColumn(c, nullptr);
    }
    int visual = 0;
    for (const TListColumn& column : columns) {
        const int c = DataSetFields::fieldIndex(shown, column.Field);
        if (c < 0)
            continue;
        grid->setColumnHidden(c, false);
        GridColumns::SetKind(grid, c, column.Kind);
        shown->setHeaderData(c, Qt::Horizontal, column.Caption, Qt::DisplayRole);
        if (column.Format)
            grid->setItemDelegateForColumn(c, new TFormatDelegate(column.Format, grid));
        // visual grows only for fields that were found, so a missing field leaves no gap. For
        // model columns 5 and then 2, column 5 moves to position 0, which pushes column 2 to
        // position 3, and from there it moves to 1.
        header->moveSection(header->visualIndex(c), visual++);
    }
}

QVariant Value(const QTableView* grid, const QString& field, int row)
{
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return {};
    // On an empty grid CurrentRow also gives -1, so the check below must still catch a negative
    // row.
    if (row < 0)
        row = CurrentRow(grid);
    const int c = DataSetFields::fieldIndex(model, field);
    if (row < 0 || row >= model->rowCount() || c < 0)
        return {};
    return model->index(row, c).data(Qt::EditRole);
}

// With rows but no current cell, the first row counts as current.
int CurrentRow(const QTableView* grid)
{
    if (!grid->model() || grid->model()->rowCount() == 0)
        return -1;
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

int RowCount(const QTableView* grid)
{
    return grid->model() ? grid->model()->rowCount() : 0;
}

QString LongDate(const QVariant& v)
{
    const QDateTime dt = dateTimeOf(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy年MM月dd日")) : QString();
}

QString ShortDate(const QVariant& v)
{
    const QDateTime dt = dateTimeOf(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The English locale fixes the separators whatever the system locale is: 1234.5 becomes 1,234.50.
QString Amount(const QVariant& v)
{
    if (v.isNull())
        return {};
    return QLocale(QLocale::English).toString(v.toDouble(), 'f', 2);
}

} // namespace ContactListGrid
