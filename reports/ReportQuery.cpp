/*
 * Builds the search condition of a report, puts it into the report's SQL, runs that SQL and
 * delivers the result as rows, totals, formatted text or a table. TReportCondition gathers the
 * fragments and their values; Build places its text in a template, and the values go separately to
 * the run methods. The shared path is runReportQuery, which prepares, binds and executes, and
 * raises an error on failure; ForEachRow tries the statement cache before it. TTotals sums either
 * over the SQL as a subquery or from a statement's own single row. TStreamedTable keeps its query
 * open between batches, so its connection, values and remaining parts stay stored until they are
 * used up or Close is called.
 */
#include "reports/ReportQuery.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/QueryListSource.h"
#include "core/StatementCache.h"
#include "core/vx_StrTools.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

void TReportCondition::Clear()
{
    m_text.clear();
    m_values.clear();
    // Numbering may start again at :c1 because the values that held the old names were emptied
    // just above.
    m_next = 0;
    m_rangeFrom.clear();
    m_rangeTo.clear();
    m_rangeFirst = m_rangeLast = QDate();
}

// The counter moves on before each try, and names already taken by values passed to Append are
// skipped. With :c1 supplied by a caller, the first call tries :c1, finds it in m_values and
// returns :c2.
QString TReportCondition::NewName()
{
    QString name;
    do {
        name = QStringLiteral(":c%1").arg(++m_next);
    } while (m_values.contains(name));
    return name;
}

void TReportCondition::Append(const QString& fragment, const QVariantMap& values)
{
    m_text += fragment;
    // Keys may come with or without the colon and are stored with it, the form NewName checks
    // against. A key that is already present has its value replaced, so fragments that share a
    // name also share the last value given.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                        it.value());
}

void TReportCondition::AppendEquals(const QString& column, const QVariant& value)
{
    const QString name = NewName();
    Append(QStringLiteral(" and ") + column + QStringLiteral(" = ") + name, {{name, value}});
}

// The upper bound is exclusive and lies one day after the last day, so times late on that day
// still match. For 1 to 31 March the bounds are 1 March and 1 April.
void TReportCondition::AppendDateRange(const QString& column, const QDate& first, const QDate& last)
{
    const QString from = NewName();
    m_values.insert(from, QString()); // reserve the name
    const QString to = NewName();
    Append(QStringLiteral(" and ") + column + QStringLiteral(" >= ") + from + QStringLiteral(" and ") +
               column + QStringLiteral(" < ") + to,
           {{from, DbTime::toText(first)}, {to, DbTime::toText(last.addDays(1))}});
    // One range is remembered: a second call overwrites the names and days, and ValuesWithin then
    // moves the later range while the earlier one keeps its own values.
    m_rangeFrom = from;
    m_rangeTo = to;
    m_rangeFirst = first;
    m_rangeLast = last;
}

// Works on a copy, so the condition itself is unchanged and the same SQL text can be run for one
// slice of the days after another. Without a date range the values come back as they are. The last
// day is turned into an exclusive bound just as in AppendDateRange, so adjoining slices neither
// overlap nor leave a gap.
QVariantMap TReportCondition::ValuesWithin(const QDate& first, const QDate& last) const
{
    QVariantMap values = m_values;
    if (!m_rangeFrom.isEmpty()) {
        values.insert(m_rangeFrom, DbTime::toText(first));
        values.insert(m_rangeTo, DbTime::toText(last.addDays(1)));
    }
    return values;
}

QString TReportSql::Build(const QString& templateSql, TReportSqlMode mode, const QString& condition)
{
    switch (mode) {
    case TReportSqlMode::Append:
        return templateSql + condition;
    case TReportSqlMode::LookUp:
        return Tvx_StrTools::ReplaceAll(templateSql, QStringLiteral("[sLookUp]"), condition);
    case TReportSqlMode::Format:
        break;
    }
    QString sql;
    bool used = false;
    // The template is read once from left to right and the condition is copied in without being
    // scanned, so a percent sign inside the condition survives. "a like 'x%%' %s" with the
    // condition " and b = :c1" becomes "a like 'x%'  and b = :c1". A second "%s", or a percent
    // sign before any other character, is copied as it stands.
    for (qsizetype i = 0; i < templateSql.size(); ++i) {
        const QChar c = templateSql.at(i);
        if (c == QLatin1Char('%') && i + 1 < templateSql.size()) {
            const QChar next = templateSql.at(i + 1);
            if (next == QLatin1Char('%')) {
                sql += QLatin1Char('%');
                ++i;
                continue;
            }
            if (next == QLatin1Char('s') && !used) {
                sql += condition;
                used = true;
                ++i;
                continue;
            }
        }
        sql += c;
    }
    return sql;
}

namespace {

// The query of the SQL with the values of the placeholders it has bound (a
// template may leave some out), run.
QSqlQuery runReportQuery(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                         bool forwardOnly)
{
    QSqlQuery query(db);
    // Must be set before the statement runs. Forward-only results need not keep rows already
    // passed, but a model that jumps between rows needs false here.
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        RaiseError(query.lastError().text());
    // The placeholders the text has, found in one reading of it.
    static const QRegularExpression placeholder(QStringLiteral(":(?:[A-Za-z0-9_]|[^\\x00-\\x7F])+"));
    // Whole names are collected, so a value for :c1 is not taken as present when the text has only
    // :c10. One reading of the text also serves all the values that begin with a colon; other keys
    // are searched for one by one, up to a word boundary.
    QSet<QString> names;
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(sql))
        names.insert(m.captured());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().startsWith(QLatin1Char(':'))
                ? names.contains(it.key())
                : sql.contains(
                      QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b"))))
            query.bindValue(it.key(), it.value());
    if (!query.exec())
        RaiseError(query.lastError().text());
    return query;
}

} // namespace

QSqlQuery TReportSql::Run(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    return runReportQuery(db, sql, values, true);
}

void TReportSql::Open(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                      const QSqlDatabase& db)
{
    OpenLazily(model, sql, values, db);
    // The model loads its rows in batches; asking until none are left makes its row count the full
    // count of the result.
    while (model->canFetchMore())
        model->fetchMore();
}

void TReportSql::OpenLazily(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                            const QSqlDatabase& db)
{
    // The query is run before the model is touched, so an SQL error raises while the model still
    // shows its previous result. The query is not forward-only, since QSqlQueryModel refuses such
    // queries.
    model->setQuery(runReportQuery(db, sql, values, false));
    if (model->lastError().isValid())
        RaiseError(model->lastError().text());
}

QVariantList TReportSql::Aggregates(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                                    const QStringList& expressions)
{
    QSqlQuery q = runReportQuery(db,
                                 QStringLiteral("select ") + expressions.join(QStringLiteral(", ")) +
                                     QStringLiteral(" from (") + sql + QStringLiteral(") t"),
                                 values, true);
    // Aggregates without grouping give one row even over an empty result, so a missing row is
    // treated as an error.
    if (!q.next())
        RaiseError(q.lastError().text());
    QVariantList result;
    for (int i = 0; i < expressions.size(); ++i)
        result << q.value(i);
    return result;
}

// Runs two statements: one with no rows to learn the column names, then one that counts and sums
// all of them. The names must be known first because each becomes a quoted column in a sum
// expression.
TReportSql::TTotals::TTotals(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    // The result's columns, without reading a row.
    QSqlQuery fields = runReportQuery(
        db, QStringLiteral("select * from (") + sql + QStringLiteral(") limit 0"), values, true);
    const QSqlRecord record = fields.record();
    QStringList totals{QStringLiteral("count(*)")};
    for (int c = 0; c < record.count(); ++c) {
        m_fields << record.fieldName(c);
        // Each value at the four decimals of an amount, as Money reads it.
        totals << QStringLiteral("sum(round(t.\"%1\", 4))").arg(record.fieldName(c));
    }
    const QVariantList sums = Aggregates(db, sql, values, totals);
    m_rows = sums.value(0).toLongLong();
    // Position 0 holds the count, so the sum of column c is at c + 1. A sum over no rows is null
    // and goes through Money::fromVariant like the rest.
    for (int c = 0; c < record.count(); ++c)
        m_sums << Money::fromVariant(sums.value(c + 1));
}

TReportSql::TTotals TReportSql::TTotals::Read(const QSqlDatabase& db, const QString& totalsSql,
                                              const QVariantMap& values)
{
    return readRow(db, totalsSql, values, true);
}

TReportSql::TTotals TReportSql::TTotals::ReadSums(const QSqlDatabase& db, const QString& sumsSql,
                                                  const QVariantMap& values)
{
    return readRow(db, sumsSql, values, false);
}

// The cache reports one of three outcomes: rows delivered, a database error, or not run, and only
// the last goes on to the ordinary query below. The row pointer is meant for use during the call:
// below, one buffer is refilled for each row, so a callback that keeps values must copy them.
void TReportSql::ForEachRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                            const TRowReader& onRow)
{
    // A text read at every search with other values is kept prepared on the
    // connection rather than parsed and planned each time. That needs a
    // value for each of its placeholders; a text that leaves one out is run
    // as any other report query.
    QSqlRecord columns;
    QSqlError error;
    switch (TStatementCache::ReadRows(
        db, sql, values, &columns, [&](const QVariant* row) { onRow(columns, row); }, &error)) {
    case TStatementCache::TReadRows::Read:
        return;
    case TStatementCache::TReadRows::Failed:
        RaiseError(error.text());
    case TStatementCache::TReadRows::NotRun:
        break;
    }
    QSqlQuery q = runReportQuery(db, sql, values, true);
    columns = q.record();
    QList<QVariant> row(columns.count());
    while (q.next()) {
        for (int c = 0; c < columns.count(); ++c)
            row[c] = q.value(c);
        onRow(columns, row.constData());
    }
    // next() returns false both at the end and on a failure, so the error is checked to keep a
    // broken read from passing as a short result.
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
}

TReportSql::TTotals TReportSql::TTotals::readRow(const QSqlDatabase& db, const QString& sql,
                                                 const QVariantMap& values, bool counted)
{
    // The statement's one row (none: nothing counted).
    TTotals totals;
    bool read = false;
    ForEachRow(db, sql, values, [&](const QSqlRecord& columns, const QVariant* row) {
        // Further rows are ignored; without this their values would be appended as extra fields.
        if (read)
            return;
        read = true;
        if (counted)
            totals.m_rows = row[0].toLongLong();
        // Names and sums are appended together, keeping both lists parallel. When counted, column
        // 0 has already gone to m_rows and is left out of the fields.
        for (int c = counted ? 1 : 0; c < columns.count(); ++c) {
            totals.m_fields << columns.fieldName(c);
            totals.m_sums << Money::fromVariant(row[c]);
        }
    });
    return totals;
}

// The two lists are matched by position, so they must have the same length and order.
TReportSql::TTotals TReportSql::TTotals::Of(qint64 rows, const QStringList& fields, const QList<Money>& sums)
{
    TTotals totals;
    totals.m_rows = rows;
    totals.m_fields = fields;
    totals.m_sums = sums;
    return totals;
}

void TReportSql::TTotals::Add(const TTotals& other)
{
    m_rows += other.m_rows;
    for (int c = 0; c < other.m_fields.size(); ++c) {
        const qsizetype mine = m_fields.indexOf(other.m_fields.at(c));
        if (mine >= 0) {
            m_sums[mine] += other.m_sums.at(c);
        } else {
            // A field not yet held is added with its sum, so default-constructed totals can serve
            // as the start of an accumulation.
            m_fields << other.m_fields.at(c);
            m_sums << other.m_sums.at(c);
        }
    }
}

Money TReportSql::TTotals::Sum(const QString& fieldName) const
{
    for (int c = 0; c < m_fields.size(); ++c)
        if (m_fields.at(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return m_sums.at(c);
    return Money();
}

// An unknown field gives zero. The direct read is limited to a plain QSqlQueryModel, compared by
// its exact meta-object, because a subclass may compute its cells in data(); those models are read
// cell by cell in the edit role, over the rows they currently report.
Money TReportSql::Sum(const QAbstractItemModel* model, const QString& fieldName)
{
    Money total;
    const int column = DataSetFields::fieldIndex(model, fieldName);
    if (column < 0)
        return total;
    // A query model's cells read from its result.
    if (const auto* query = qobject_cast<const QSqlQueryModel*>(model);
        query && query->metaObject() == &QSqlQueryModel::staticMetaObject) {
        for (const QVariant& v : TQueryListSource::ColumnValues(query, column))
            total += Money::fromVariant(v);
        return total;
    }
    for (int row = 0; row < model->rowCount(); ++row)
        total += Money::fromVariant(model->index(row, column).data(Qt::EditRole));
    return total;
}

QString TReportSql::NumberText(Money amount)
{
    QString grouped = amount.rounded2().abs().toString(2);
    // Thousands separators in the whole part.
    const qsizetype point = grouped.indexOf(QLatin1Char('.'));
    // Works from the point to the left, so earlier insertions don't shift the places still to
    // come. For "1234567.50" the point is at 7: commas go in at 4 and then at 1, giving
    // "1,234,567.50". With "123.00" the start is 0 and no leading comma appears.
    for (qsizetype i = point - 3; i > 0; i -= 3)
        grouped.insert(i, QLatin1Char(','));
    // The sign is tested after rounding, so -0.004 shows as "0.00" and not as "-0.00". It is put
    // back last, so that it is not counted as a digit when grouping.
    return amount.rounded2().isNegative() ? QLatin1Char('-') + grouped : grouped;
}

QString TReportSql::CountText(Money amount)
{
    QString text = NumberText(amount);
    // "25.00" -> "25", "2.50" -> "2.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // The point stops the loop above, so zeros of the whole part stay: "100.00" becomes "100." and
    // then "100".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString TReportSql::MoneyText(Money amount)
{
    // The minus sign is moved in front of the currency sign, so "-12.00" becomes "-¥12.00".
    const QString number = NumberText(amount);
    return number.startsWith(QLatin1Char('-')) ? QStringLiteral("-¥") + number.mid(1)
                                               : QStringLiteral("¥") + number;
}

// ---------------------------------------------------------------- streamed table

TStreamedTable::TStreamedTable(const QStringList& fields, const QStringList& timeFields, QObject* parent)
    : TRecordTable(int(fields.size()), parent), m_fields(fields)
{
    for (int c = 0; c < fields.size(); ++c) {
        setHeaderData(c, Qt::Horizontal, fields.at(c), Qt::DisplayRole);
        setHeaderData(c, Qt::Horizontal, fields.at(c), DataSetFields::FieldNameRole);
        // Kept parallel to the fields, so readRows can look up by position which cells to convert
        // to date-times.
        m_time << timeFields.contains(fields.at(c));
    }
}

// Defined here because the header only forward-declares QSqlQuery, and the unique_ptr member needs
// the complete type to delete it.
TStreamedTable::~TStreamedTable() = default;

Qt::ItemFlags TStreamedTable::flags(const QModelIndex& index) const
{
    return TRecordTable::flags(index) & ~Qt::ItemIsEditable;
}

void TStreamedTable::Close()
{
    m_query.reset();
    m_parts.clear();
    m_values.clear();
    m_db = QSqlDatabase();
    Clear();
}

void TStreamedTable::Open(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                          int firstRows)
{
    Open(db, QStringList{sql}, values, firstRows);
}

void TStreamedTable::Open(const QSqlDatabase& db, const QStringList& parts, const QVariantMap& values,
                          int firstRows)
{
    // The old rows and query go first, so if the new statement fails to run the table is empty
    // rather than showing the previous list.
    Close();
    if (parts.isEmpty())
        return;
    auto query = std::make_unique<QSqlQuery>(runReportQuery(db, parts.first(), values, true));
    const QSqlRecord record = query->record();
    m_columns.clear();
    // Fields are matched to the result by name once, from the first part. The same positions are
    // then used for the later parts, so each part must select its columns in the same order. A
    // field the result lacks gets -1 and shows empty cells.
    for (const QString& f : std::as_const(m_fields))
        m_columns << record.indexOf(f);
    m_query = std::move(query);
    m_db = db;
    m_parts = parts.mid(1);
    m_values = values;
    readRows(firstRows);
}

// Reads up to count rows, moving on to the next part within the same batch when one ends. A null
// m_query means that nothing is left to read. When a batch ends exactly on the last row, the query
// stays open, and the next call finds the end and adds nothing.
void TStreamedTable::readRows(int count)
{
    // A view that asks for more while a batch is being added (from its
    // rowsInserted) gets it after the batch.
    if (!m_query || m_adding)
        return;
    // The batch is read apart and then added as a whole, so that a view
    // sees its rows arrive at once.
    QList<QVariant> cells;
    cells.reserve(qsizetype(count) * m_columns.size());
    int read = 0;
    QString error;
    while (count-- > 0) {
        if (!m_query->next()) {
            if (m_query->lastError().isValid()) {
                error = m_query->lastError().text();
                m_query.reset();
                m_parts.clear();
                break;
            }
            m_query.reset();
            if (m_parts.isEmpty())
                break;
            // The next part of the list.
            try {
                m_query =
                    std::make_unique<QSqlQuery>(runReportQuery(m_db, m_parts.takeFirst(), m_values, true));
            } catch (const std::exception& e) {
                error = ErrorText(e);
                m_parts.clear();
                break;
            }
            // This pass delivered no row, so its count is given back. With 256 wanted and 100 rows
            // in the first part, 156 are still read from the following parts.
            ++count;
            continue;
        }
        for (int c = 0; c < m_columns.size(); ++c) {
            const int column = m_columns.at(c);
            QVariant v = column >= 0 ? m_query->value(column) : QVariant();
            // An empty cell is a null value, whatever the column's type.
            if (v.isNull())
                cells.emplace_back();
            else if (m_time.at(c))
                cells.emplace_back(DbTime::fromText(v.toString()));
            else
                cells.append(std::move(v));
        }
        ++read;
    }
    if (read > 0) {
        // The flag is restored when the block is left, also by an exception; a flag left set would
        // stop all further reading.
        const QScopedValueRollback adding(m_adding, true);
        AppendRows(std::move(cells));
    }
    // Raised last, so the rows read before the failure are already in the table. The query and
    // remaining parts were dropped above, so a view does not ask again and repeat the error.
    if (!error.isEmpty())
        RaiseError(error);
}

void TStreamedTable::FetchAll()
{
    // The flag is tested as well because readRows returns at once while a batch is being added,
    // and the loop would then never end.
    while (m_query && !m_adding)
        readRows(4096);
}

bool TStreamedTable::canFetchMore(const QModelIndex& parent) const
{
    // Rows have no children, so only the root can grow. The answer is false during an insertion,
    // matching the guard in readRows.
    return !parent.isValid() && m_query != nullptr && !m_adding;
}

void TStreamedTable::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        readRows(1024);
}
