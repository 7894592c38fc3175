/*
 * Builds and reads tables held in memory, addressing cells by row number and field name. Create
 * labels the columns, and the other functions find them again through DataSetFields, so a table
 * needs those labels before Append or Value can reach a cell.
 */
#include "members/MemoryTable.h"

#include "core/DataSetFields.h"

#include <QStandardItemModel>

namespace MemoryTable {

QStandardItemModel* Create(const QStringList& fields, QObject* parent)
{
    // Without a parent the caller owns the table and has to delete it.
    auto* table = new QStandardItemModel(0, int(fields.size()), parent);
    for (int c = 0; c < fields.size(); ++c) {
        table->setHeaderData(c, Qt::Horizontal, fields.at(c), Qt::DisplayRole);
        table->setHeaderData(c, Qt::Horizontal, fields.at(c), DataSetFields::FieldNameRole);
    }
    return table;
}

void Empty(QStandardItemModel* table)
{
    // Removes the rows alone; clear() would drop the columns and their field names as well.
    if (table)
        table->removeRows(0, table->rowCount());
}

void Append(QStandardItemModel* table, const QVariantMap& values)
{
    if (!table)
        return;
    const int row = table->rowCount();
    table->insertRow(row);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The match is case-sensitive: "name" does not find a column "Name", and its value is
        // dropped.
        const int column = DataSetFields::fieldIndex(table, it.key(), Qt::CaseSensitive);
        if (column >= 0 && !it.value().isNull())
            table->setData(table->index(row, column), it.value());
    }
}

QVariant Value(const QAbstractItemModel* table, int row, const QString& field)
{
    if (!table || row < 0 || row >= table->rowCount())
        return {};
    const int column = DataSetFields::fieldIndex(table, field, Qt::CaseSensitive);
    return column < 0 ? QVariant() : table->data(table->index(row, column));
}

QVariantMap Row(const QAbstractItemModel* table, int row)
{
    QVariantMap values;
    if (!table || row < 0 || row >= table->rowCount())
        return values;
    // Empty cells are included as invalid values, so the map has a key for each field name.
    for (int c = 0; c < table->columnCount(); ++c)
        values.insert(DataSetFields::fieldName(table, c), table->data(table->index(row, c)));
    return values;
}

} // namespace MemoryTable
