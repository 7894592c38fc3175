#pragma once

#include "core/Money.h"

#include "online/RecordTable.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QSqlQuery;
class QSqlRecord;
class QSqlQueryModel;

// The condition of a report's search: SQL fragments that each begin with
// " and ", with ":name" placeholders whose values travel beside them. Values
// never enter the SQL text.
class TReportCondition
{
public:
    void Clear();
    bool IsEmpty() const { return m_text.isEmpty(); }
    QString Text() const { return m_text; }
    QVariantMap Values() const { return m_values; }

    // A placeholder name not used yet in this condition (":c1", ":c2", ...).
    QString NewName();
    // Appends a fragment (" and ..." with its placeholders) and their values.
    void Append(const QString& fragment, const QVariantMap& values = {});
    // " and column = :cN".
    void AppendEquals(const QString& column, const QVariant& value);
    // Both days whole and included: the column (a stored date-time text)
    // from the first day's start up to the start of the day after the last.
    void AppendDateRange(const QString& column, const QDate& first, const QDate& last);
    // The days of the last date range appended (invalid without one), and
    // the values of the same condition over some of those days only: the
    // range's two values set to the first and the last day given.
    QDate RangeFirst() const { return m_rangeFirst; }
    QDate RangeLast() const { return m_rangeLast; }
    QVariantMap ValuesWithin(const QDate& first, const QDate& last) const;

private:
    QString m_text;
    QVariantMap m_values;
    int m_next = 0;
    QString m_rangeFrom, m_rangeTo; // the names of the range's values
    QDate m_rangeFirst, m_rangeLast;
};

// The three ways a report's template receives its condition.
enum class TReportSqlMode
{
    Append, // the condition directly after the template
    Format, // the template's one "%s" takes it ("%%" is a percent sign)
    LookUp  // every "[sLookUp]" is replaced by it
};

class TReportSql
{
public:
    TReportSql() = delete;

    static QString Build(const QString& templateSql, TReportSqlMode mode, const QString& condition);
    // The SQL run on the connection with the values of the placeholders it
    // has bound, to be read forward. A database error raises EKorvaneError.
    static QSqlQuery Run(const QSqlDatabase& db, const QString& sql, const QVariantMap& values);
    // Runs the SQL with the values bound on the connection and shows every
    // row of the result in the model. A database error raises EKorvaneError;
    // the model then keeps its last result.
    static void Open(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                     const QSqlDatabase& db);
    // The same, but the model reads the rows as a view asks for them: the
    // first ones at once, the others when the view scrolls to them, so that
    // a list of years opens as fast as one of a day and holds only the rows
    // shown so far.
    static void OpenLazily(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                           const QSqlDatabase& db);
    // Runs the SQL with the values of its placeholders through a statement
    // kept prepared on the connection (a text run at every search is parsed
    // once) and hands each row to onRow: the result's columns (names and
    // types) and the row's values in their order. A text that leaves a
    // placeholder without a value is run as Run runs it. A database error
    // raises EKorvaneError.
    using TRowReader = std::function<void(const QSqlRecord& columns, const QVariant* row)>;
    static void ForEachRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                           const TRowReader& onRow);
    // The sum of a field over the model's rows (nulls and texts that are not
    // numbers count 0).
    static Money Sum(const QAbstractItemModel* model, const QString& fieldName);

    // Aggregate expressions over the SQL's result "t", in one statement:
    // their values in order.
    static QVariantList Aggregates(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                                   const QStringList& expressions);

    // The row count and the sums of every column of the SQL's result, in
    // one statement over it (a column's values summed as Sum does).
    class TTotals
    {
    public:
        TTotals() = default;
        TTotals(const QSqlDatabase& db, const QString& sql, const QVariantMap& values);
        // The totals a report's own statement gives in its one row: the
        // count first, then each field's sum under the field's name.
        static TTotals Read(const QSqlDatabase& db, const QString& totalsSql, const QVariantMap& values);
        // The same for a statement of sums only: each column's sum under its
        // name, and no rows counted (added to other totals, it adds sums).
        static TTotals ReadSums(const QSqlDatabase& db, const QString& sumsSql, const QVariantMap& values);
        // Totals worked out otherwise: the count of rows and each field's sum.
        static TTotals Of(qint64 rows, const QStringList& fields, const QList<Money>& sums);
        qint64 Rows() const { return m_rows; }
        // 0 for a field the result does not have.
        Money Sum(const QString& fieldName) const;
        // Adds the count and the sums of totals of the same fields read over
        // other rows (another part of the days).
        void Add(const TTotals& other);

    private:
        // The statement's one row: the count first when counted, then the
        // sums.
        static TTotals readRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& values,
                               bool counted);

        qint64 m_rows = 0;
        QStringList m_fields;
        QList<Money> m_sums;
    };
    // Money in the footers' currency format: "¥1,234.50", "-¥12.00".
    static QString MoneyText(Money amount);
    // The same without the currency sign: "1,234.50", "-12.00".
    static QString NumberText(Money amount);
    // A count as a count: "25", "1,562"; a part of one keeps its decimals
    // ("2.5").
    static QString CountText(Money amount);
};

// An in-memory result table (columns named as MemoryTable makes them: the
// header text and DataSetFields::FieldNameRole) that a query fills as a
// view scrolls to its end: the first rows when it opens, then a batch at a
// time, so that a list of years shows at once and holds only the rows shown
// so far. A value of a time field is kept as a date-time. The cells are
// read-only values of a record table (a cell costs a value, not an item
// object), and an empty cell shows nothing (a null value).
class TStreamedTable : public TRecordTable
{
    Q_OBJECT
public:
    explicit TStreamedTable(const QStringList& fields, const QStringList& timeFields = {},
                            QObject* parent = nullptr);
    ~TStreamedTable() override;

    // Empties the table and reads the query's first rows; a query error
    // raises EKorvaneError and leaves the table empty.
    void Open(const QSqlDatabase& db, const QString& sql, const QVariantMap& values, int firstRows = 256);
    // The same for a list read in parts, one statement after the other,
    // each run when the rows before it are all read; the columns of every
    // part are in the places of the first's.
    void Open(const QSqlDatabase& db, const QStringList& parts, const QVariantMap& values,
              int firstRows = 256);
    void Close();
    // Reads every row not read yet.
    void FetchAll();

    // Cells are not edited.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void readRows(int count);

    QStringList m_fields;
    QList<bool> m_time;
    bool m_adding = false; // a batch is being added
    std::unique_ptr<QSqlQuery> m_query;
    QList<int> m_columns; // the query's column of each field, -1 none
    QSqlDatabase m_db;
    QStringList m_parts; // the parts not run yet
    QVariantMap m_values;
};
