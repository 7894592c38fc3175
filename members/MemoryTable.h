#pragma once

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QAbstractItemModel;
class QObject;
class QStandardItemModel;

// The in-memory tables the member model fills for its callers: a
// QStandardItemModel whose columns carry their field names (the header text
// and DataSetFields::FieldNameRole), one row per record.
namespace MemoryTable {

QStandardItemModel* Create(const QStringList& fields, QObject* parent = nullptr);
void Empty(QStandardItemModel* table);
// Appends a row; values of fields the table lacks are dropped, fields
// without a value stay empty.
void Append(QStandardItemModel* table, const QVariantMap& values);
// The value of a field in a row; an invalid value when there is no such
// field or row.
QVariant Value(const QAbstractItemModel* table, int row, const QString& field);
QVariantMap Row(const QAbstractItemModel* table, int row);

} // namespace MemoryTable
