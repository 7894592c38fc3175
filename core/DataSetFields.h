#pragma once

#include <QString>
#include <Qt>

class QAbstractItemModel;
class QSqlField;

// Fields of the models behind the grids. A query (QSqlQueryModel and its
// subclasses) names its columns by its record's field names; a memory table
// (QStandardItemModel or another plain model) carries the field name and the
// field type code in its horizontal header data, under FieldNameRole and
// FieldTypeRole (without a name the header text is the field name). A grid
// may show its model through QSortFilterProxyModel proxies (its data source);
// they keep the columns of the model they show.
namespace DataSetFields {

enum Role
{
    FieldNameRole = Qt::UserRole + 0x4b00,
    // Field type code: 1 integer, 2 string, 3 float, 4 date-time,
    // 5 boolean, 6 memo, 7 wide string.
    FieldTypeRole
};

enum TypeCode
{
    Integer = 1,
    String = 2,
    Float = 3,
    DateTime = 4,
    Boolean = 5,
    Memo = 6,
    WideString = 7
};

// The model under any sort/filter proxies.
const QAbstractItemModel* dataSet(const QAbstractItemModel* model);
QAbstractItemModel* dataSet(QAbstractItemModel* model);
// The field name of a column; empty when the column has none.
QString fieldName(const QAbstractItemModel* model, int column);
// The first column whose field name equals the name; -1 when none.
int fieldIndex(const QAbstractItemModel* model, const QString& name,
               Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The field type code of a column (0 when unknown). Query columns take it
// from their value type; a text column whose name begins with "txt" (the
// prefix of long-text columns) is a memo.
int fieldTypeCode(const QAbstractItemModel* model, int column);
bool isMemoField(const QAbstractItemModel* model, int column);
// The field type code of a query field, by its value type; a text field
// whose name begins with "txt" and a byte field are memos.
int fieldTypeCode(const QSqlField& field);
// The field type code with the schema's name prefixes read first for query
// columns (int integer, dec float, dtm date-time, bit boolean, txt memo, vhr
// wide string), since a query's text and decimal columns do not say what
// they hold; a memory table's declared code and other columns as
// fieldTypeCode.
int schemaTypeCode(const QAbstractItemModel* model, int column);
// The same for a query field.
int schemaTypeCode(const QSqlField& field);

} // namespace DataSetFields
