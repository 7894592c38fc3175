#pragma once

#include "core/ColumnKind.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

// The conditions the operator builds over a list without writing SQL: the
// offerable columns, the condition rows, the comparisons and the where-text
// they make. Values never become SQL text: the condition carries ":qvN"
// placeholders and hands the values along for the caller to bind. Field
// names come only from the column table and are quoted; comparisons only
// from a fixed set of operators.

// Header data roles a list grid carries for its columns (beside the field
// name of DataSetFields): the pick list and the key list of a column, each a
// QStringList, and whether the column's footer sums it.
namespace QueryColumnRoles {
enum Role
{
    PickListRole = Qt::UserRole + 0x4b10,
    KeyListRole,
    SumFieldRole
};
}

// One field of a list as its caller describes it: the columns of the list
// window follow these, in order.
struct TQueryField
{
    QString Name;
    QString Label; // the column title; the name when empty
    bool Visible = true;
    int Tag = 0; // 1: a sum column
    QString DisplayFormat;
    QStringList PickList;
    QStringList KeyList;
    // What the column holds; when not set, money by a money format ("0.00",
    // "#,##0.00"), a date by a date format, a text by a pick list, else by
    // the field's type (numbers are counts).
    TColumnKind Kind = TColumnKind::Unset;
};
using TQueryFieldList = QList<TQueryField>;

// A column the builder offers.
struct TQueryColumn
{
    int ID = 0; // the column's index among all grid columns
    QString FieldName;
    QString TitleName;
    int DataType = 1; // 1 text, 2 date, 3 number
    QStringList Items;
    QStringList Values;
};
using TQueryColumns = QList<TQueryColumn>;

// One row of the builder: connector key ("1" and, "2" or; empty on the first
// row), the column (the ID of the column table, as text), the comparison's
// SQL value, the value text and the key of a chosen list entry.
struct TQueryConditionRow
{
    QString LG;
    QString Name;
    QString Compare;
    QString Value;
    QString KeyValue;

    bool IsBlank() const;
    bool operator==(const TQueryConditionRow&) const = default;
};
using TQueryConditionRows = QList<TQueryConditionRow>;

// A comparison as the operator sees it and as it is written.
struct TQuerySymbol
{
    QString Name;
    QString Value;
};

// The built condition: the text (with placeholders), the readable caption
// and the values of the placeholders, in order (":qv1" first).
struct TQueryWhere
{
    QString Text;
    QString Caption;
    QList<QPair<QString, QVariant>> Params;
};

class TQueryCondition
{
public:
    TQueryCondition() = delete;

    static constexpr int EmptyRowCount = 11;
    static TQueryConditionRows EmptyRows();

    // The connector picks: "并且" (key "1") and "或者" (key "2").
    static QString ConnectorText(const QString& key);

    // The SQL operator a comparison value stands for (one of =, <>, >, >=,
    // <, <=, LIKE, NOT LIKE), compared without regard to case and spaces;
    // empty for anything else.
    static QString Operator(const QString& symbolValue);
    static bool IsLike(const QString& symbolValue);

    // Every comparison of the database (Query_SymbolDefine), those for a data
    // type (Query_SymbolCor) and the type's default comparison value (empty
    // when none). Comparisons with an operator outside the fixed set are not
    // offered. Database errors raise EKorvaneError.
    static QList<TQuerySymbol> Symbols(const QSqlDatabase& db);
    static QList<TQuerySymbol> SymbolsFor(const QSqlDatabase& db, int dataType);
    static QString DefaultSymbol(const QSqlDatabase& db, int dataType);

    // Whether the operator may leave a row: a blank row always; the first row
    // with name, comparison and value filled; any other row with all four.
    static bool CanLeaveRow(const TQueryConditionRow& row, int rowIndex);
    // The message for leaving a column of a row that is not blank while the
    // column is empty (column 0 connector, 1 name, 2 comparison, 3 value);
    // empty when it may be left.
    static QString LeaveColumnError(const TQueryConditionRow& row, int rowIndex, int column);

    // The column of an ID text; nullptr when the table has none.
    static const TQueryColumn* ColumnOf(const TQueryColumns& columns, const QString& id);
    // A field name quoted for SQL: each dotted part in double quotes.
    static QString QuoteField(const QString& fieldName);
    // A date value typed as "yyyy/MM/dd" or "yyyy-MM-dd" as stored
    // ("yyyy-MM-dd"); empty when it is not a date.
    static QString StoredDate(const QString& text);

    // The condition of the rows, from the first down to the first row that is
    // not complete. symbols gives the shown names for the caption.
    static TQueryWhere Build(const TQueryColumns& columns, const TQueryConditionRows& rows,
                             const QList<TQuerySymbol>& symbols);
};
