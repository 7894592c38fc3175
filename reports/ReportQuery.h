#pragma once

#include "core/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAbstractItemModel;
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

private:
    QString m_text;
    QVariantMap m_values;
    int m_next = 0;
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
    // Runs the SQL with the values bound on the connection and shows every
    // row of the result in the model. A database error raises EKorvaneError;
    // the model then keeps its last result.
    static void Open(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                     const QSqlDatabase& db);
    // The sum of a field over the model's rows (nulls and texts that are not
    // numbers count 0).
    static Money Sum(const QAbstractItemModel* model, const QString& fieldName);
    // Money in the footers' currency format: "¥1,234.50", "-¥12.00".
    static QString MoneyText(Money amount);
    // The same without the currency sign: "1,234.50", "-12.00".
    static QString NumberText(Money amount);
};
