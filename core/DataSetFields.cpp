/*
 * Tells what a model's column is called and what kind of data it holds, for queries and memory
 * tables alike. Lookups on a model first strip its proxies with dataSet, then branch: a query
 * answers from its record, any other model from its horizontal header data. Nothing is kept
 * between calls, so each answer reflects the model as it stands.
 */
#include "core/DataSetFields.h"

#include <QSortFilterProxyModel>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace DataSetFields {

const QAbstractItemModel* dataSet(const QAbstractItemModel* model)
{
    // Proxies may be stacked, so this unwraps until a cast fails. A null model, or a proxy without
    // a source, ends the loop with null, which callers must test for.
    while (auto proxy = qobject_cast<const QSortFilterProxyModel*>(model))
        model = proxy->sourceModel();
    return model;
}

QAbstractItemModel* dataSet(QAbstractItemModel* model)
{
    while (auto proxy = qobject_cast<QSortFilterProxyModel*>(model))
        model = proxy->sourceModel();
    return model;
}

QString fieldName(const QAbstractItemModel* model, int column)
{
    const QAbstractItemModel* m = dataSet(model);
    if (!m || column < 0 || column >= m->columnCount())
        return QString();
    if (auto query = qobject_cast<const QSqlQueryModel*>(m))
        return query->record().fieldName(column);
    const QVariant name = m->headerData(column, Qt::Horizontal, FieldNameRole);
    // Only a role that was never set falls back to the header text; a stored empty name is
    // returned as empty.
    if (name.isValid())
        return name.toString();
    return m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int fieldIndex(const QAbstractItemModel* model, const QString& name, Qt::CaseSensitivity cs)
{
    const QAbstractItemModel* m = dataSet(model);
    if (!m)
        return -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (fieldName(m, c).compare(name, cs) == 0)
            return c;
    return -1;
}

int fieldTypeCode(const QAbstractItemModel* model, int column)
{
    const QAbstractItemModel* m = dataSet(model);
    if (!m || column < 0 || column >= m->columnCount())
        return 0;
    if (auto query = qobject_cast<const QSqlQueryModel*>(m))
        return fieldTypeCode(query->record().field(column));
    const bool memoName = fieldName(m, column).startsWith(QLatin1String("txt"), Qt::CaseInsensitive);
    bool ok = false;
    const int code = m->headerData(column, Qt::Horizontal, FieldTypeRole).toInt(&ok);
    // A missing, non-numeric or out-of-range code is ignored and the name decides: code 9 on
    // "txtNote" gives 6, on "intId" 0.
    if (ok && code >= Integer && code <= WideString)
        return code;
    return memoName ? Memo : 0;
}

int fieldTypeCode(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return DateTime;
    case QMetaType::Bool:
        return Boolean;
    case QMetaType::QByteArray:
        return Memo;
    default:
        // Value types not listed above also end here, so a query field never yields 0.
        return field.name().startsWith(QLatin1String("txt"), Qt::CaseInsensitive) ? Memo : String;
    }
}

bool isMemoField(const QAbstractItemModel* model, int column)
{
    return fieldTypeCode(model, column) == Memo;
}

int schemaTypeCode(const QSqlField& field)
{
    const QString name = field.name();
    const auto prefixed = [&](const char* prefix) {
        return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // The prefix wins over the value type: "decPrice" delivered as text is still Float.
    if (prefixed("int"))
        return Integer;
    if (prefixed("dec"))
        return Float;
    if (prefixed("dtm"))
        return DateTime;
    if (prefixed("bit"))
        return Boolean;
    if (prefixed("txt"))
        return Memo;
    if (prefixed("vhr"))
        return WideString;
    return fieldTypeCode(field);
}

int schemaTypeCode(const QAbstractItemModel* model, int column)
{
    const QAbstractItemModel* m = dataSet(model);
    // The range check matters: an invalid field would otherwise fall through to String.
    if (auto query = qobject_cast<const QSqlQueryModel*>(m))
        return column >= 0 && column < query->columnCount() ? schemaTypeCode(query->record().field(column))
                                                            : 0;
    return fieldTypeCode(model, column);
}

} // namespace DataSetFields
