/*
 * Turns the builder's condition rows into a where-text with placeholders, a readable caption and
 * the values to bind. Comparisons read from the database pass through Operator, whose fixed list
 * decides what can reach the SQL. Build resolves each row through ColumnOf, Operator and
 * ConnectorText and stops at the first row that one of them cannot resolve. Values go only into
 * Params, so the caller has to bind them under the names given there. CanLeaveRow and
 * LeaveColumnError look only at whether the texts are filled, not at whether Build would accept
 * them.
 */
#include "core/QueryCondition.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/vx_SQLTools.h"

#include <QDate>

bool TQueryConditionRow::IsBlank() const
{
    return LG.trimmed().isEmpty() && Name.trimmed().isEmpty() && Compare.trimmed().isEmpty() &&
           Value.trimmed().isEmpty();
}

TQueryConditionRows TQueryCondition::EmptyRows()
{
    return TQueryConditionRows(EmptyRowCount);
}

QString TQueryCondition::ConnectorText(const QString& key)
{
    if (key == QLatin1String("1"))
        return QStringLiteral("并且");
    if (key == QLatin1String("2"))
        return QStringLiteral("或者");
    return QString();
}

QString TQueryCondition::Operator(const QString& symbolValue)
{
    // Runs of inner spaces shrink to one, so " not   like " becomes "NOT LIKE" and is found. "> ="
    // keeps its space and gives the empty text. The normalised form is returned, not the text that
    // came in.
    const QString v = symbolValue.simplified().toUpper();
    static const QStringList known = {QStringLiteral("="),    QStringLiteral("<>"),      QStringLiteral(">"),
                                      QStringLiteral(">="),   QStringLiteral("<"),       QStringLiteral("<="),
                                      QStringLiteral("LIKE"), QStringLiteral("NOT LIKE")};
    return known.contains(v) ? v : QString();
}

bool TQueryCondition::IsLike(const QString& symbolValue)
{
    return Operator(symbolValue).endsWith(QLatin1String("LIKE"));
}

namespace {

QList<TQuerySymbol> readSymbols(TDAOQuery& q)
{
    QList<TQuerySymbol> out;
    q.open();
    while (q.next()) {
        // A Query_SymbolCor row without a matching definition comes out of the left join with NULL
        // texts; Operator makes that empty, so the row is dropped here too.
        const TQuerySymbol s{q.value(0).toString(), q.value(1).toString()};
        if (!TQueryCondition::Operator(s.Value).isEmpty())
            out.append(s);
    }
    return out;
}

} // namespace

QList<TQuerySymbol> TQueryCondition::Symbols(const QSqlDatabase& db)
{
    TDAOQuery q(db, QStringLiteral("Select SymbolName, SymbolValue From Query_SymbolDefine Order By ID"));
    return readSymbols(q);
}

QList<TQuerySymbol> TQueryCondition::SymbolsFor(const QSqlDatabase& db, int dataType)
{
    TDAOQuery q(db, QStringLiteral("Select B.SymbolName, B.SymbolValue From Query_SymbolCor A "
                                   "Left Join Query_SymbolDefine B On A.SymbolID = B.ID "
                                   "Where A.DataTypeID = :type Order By B.ID"));
    q.bind(QStringLiteral("type"), dataType);
    return readSymbols(q);
}

QString TQueryCondition::DefaultSymbol(const QSqlDatabase& db, int dataType)
{
    TDAOQuery q(db, QStringLiteral("Select B.SymbolName, B.SymbolValue From Query_SymbolCor A "
                                   "Left Join Query_SymbolDefine B On A.SymbolID = B.ID "
                                   "Where A.DefaultSym = 1 And A.DataTypeID = :type Order By B.ID"));
    q.bind(QStringLiteral("type"), dataType);
    const QList<TQuerySymbol> found = readSymbols(q);
    // When several comparisons are marked as default, the one with the lowest ID wins, after those
    // with an unknown operator have been left out.
    return found.isEmpty() ? QString() : found.first().Value;
}

bool TQueryCondition::CanLeaveRow(const TQueryConditionRow& row, int rowIndex)
{
    if (row.IsBlank())
        return true;
    const bool filled =
        !row.Name.trimmed().isEmpty() && !row.Compare.trimmed().isEmpty() && !row.Value.trimmed().isEmpty();
    return filled && (rowIndex == 0 || !row.LG.trimmed().isEmpty());
}

QString TQueryCondition::LeaveColumnError(const TQueryConditionRow& row, int rowIndex, int column)
{
    if (row.IsBlank())
        return QString();
    switch (column) {
    case 0:
        return rowIndex > 0 && row.LG.trimmed().isEmpty() ? QStringLiteral("逻辑不能为空！") : QString();
    case 1:
        return row.Name.trimmed().isEmpty() ? QStringLiteral("名称不能为空！") : QString();
    case 2:
        return row.Compare.trimmed().isEmpty() ? QStringLiteral("比较关系不能为空！") : QString();
    case 3:
        return row.Value.trimmed().isEmpty() ? QStringLiteral("数值不能为空！") : QString();
    default:
        return QString();
    }
}

// The pointer leads into columns, so it is good only while that list lives unchanged. The whole
// text must be a number: "3" finds ID 3, while "3x" or a blank name finds nothing.
const TQueryColumn* TQueryCondition::ColumnOf(const TQueryColumns& columns, const QString& id)
{
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    if (!ok)
        return nullptr;
    for (const TQueryColumn& c : columns) {
        if (c.ID == n)
            return &c;
    }
    return nullptr;
}

QString TQueryCondition::QuoteField(const QString& fieldName)
{
    QStringList parts = fieldName.trimmed().split(QLatin1Char('.'));
    for (QString& p : parts) {
        // Inner quotes are doubled before the outer ones are added, or the outer ones would be
        // doubled as well. A field a.b becomes "a"."b", and a part x"y becomes "x""y".
        p.replace(QLatin1String("\""), QLatin1String("\"\""));
        p = QLatin1Char('"') + p + QLatin1Char('"');
    }
    return parts.join(QLatin1Char('.'));
}

QString TQueryCondition::StoredDate(const QString& text)
{
    const QString t = text.trimmed();
    // A format has to match the whole text and name a real day: 2024/3/5 gives 2024-03-05, while
    // 2024/02/30 fails in all four and gives the empty text.
    for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return QString();
}

namespace {

QVariant numberValue(const QString& text)
{
    bool ok = false;
    // Whole numbers are tried first so that they stay integers; a double would lose digits beyond
    // 2^53. "12" is bound as 12, and a text that neither conversion takes is bound as typed.
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    double d = 0;
    return Conversion::TryToFloat(text, &d) ? QVariant(d) : QVariant(text);
}

QString symbolName(const QList<TQuerySymbol>& symbols, const QString& value)
{
    for (const TQuerySymbol& s : symbols) {
        // Both sides are normalised, so a row holding "like" still finds the name listed for
        // "LIKE".
        if (TQueryCondition::Operator(s.Value) == TQueryCondition::Operator(value))
            return s.Name;
    }
    return value;
}

} // namespace

// Two rows joined by "1", field Name = and field Total >=, both compared as typed or as numbers,
// give the text ` "Name"  = :qv1 And  "Total"  >= :qv2`.
TQueryWhere TQueryCondition::Build(const TQueryColumns& columns, const TQueryConditionRows& rows,
                                   const QList<TQuerySymbol>& symbols)
{
    TQueryWhere where;
    for (int i = 0; i < rows.size(); ++i) {
        const TQueryConditionRow& row = rows.at(i);
        const TQueryColumn* column = ColumnOf(columns, row.Name);
        const QString op = Operator(row.Compare);
        const QString connector = ConnectorText(row.LG.trimmed());
        // Stops rather than skips: leaving out a middle row would join its neighbours with a
        // connector chosen for another pair. The first row's connector is neither checked nor
        // written.
        if (!column || op.isEmpty() || (i > 0 && connector.isEmpty()))
            break;
        if (i > 0) {
            where.Text +=
                row.LG.trimmed() == QLatin1String("1") ? QStringLiteral(" And ") : QStringLiteral(" Or ");
            where.Caption += connector + QLatin1Char(' ');
        }
        const QString field = QuoteField(column->FieldName);
        where.Text += column->DataType == 2 ? QStringLiteral(" date(%1)").arg(field)
                                            : QStringLiteral(" %1 ").arg(field);
        where.Caption += column->TitleName + QLatin1Char(' ');

        where.Text += QLatin1Char(' ') + op;
        where.Caption += symbolName(symbols, row.Compare) + QLatin1Char(' ');

        // A picked list entry is compared by its key, while the caption further down shows its
        // text.
        QString v = row.KeyValue.isEmpty() ? row.Value : row.KeyValue;
        // Each finished row has added one parameter, so the third row gets :qv3 and no name
        // repeats.
        const QString name = QStringLiteral(":qv%1").arg(where.Params.size() + 1);
        QVariant bound;
        // Tested before the data type, so LIKE on a date or number column also compares with a
        // text pattern. The pattern and the escape clause belong together; change neither alone.
        if (IsLike(op)) {
            bound = Tvx_SQLTools::LikeContaining(v);
            where.Text += QLatin1Char(' ') + name + Tvx_SQLTools::LikeEscape();
        } else if (column->DataType == 2) {
            // date() stands on both sides, so a time of day in the field does not matter and a day
            // matches all its hours. Text that is not a date is bound as typed; where date() makes
            // NULL of it, no row matches.
            const QString stored = StoredDate(v);
            bound = stored.isEmpty() ? v : stored;
            where.Text += QStringLiteral(" date(%1)").arg(name);
        } else if (column->DataType == 3) {
            bound = numberValue(v);
            where.Text += QLatin1Char(' ') + name;
        } else {
            bound = v;
            where.Text += QLatin1Char(' ') + name;
        }
        where.Params.append({name, bound});
        where.Caption += row.Value + QLatin1Char(' ');
    }
    return where;
}
