#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The parameters of one SQL text of the data-access object. A name that
// begins with "@" is one parameter however often it occurs; a name that
// begins with ":" is set by its name without the colon (a ":" name may end
// in "$" and a number, as Tvx_SQLTools::ConvertAtParams writes repeated
// names). Values are kept typed and bound, never written into the text.
struct TKeptStatement;

class TDAOParams
{
public:
    struct Param
    {
        QString name; // with its leading '@' or ':'
        QVariant value;
    };

    int count() const { return int(m_params.size()); }
    const Param& at(int i) const { return m_params.at(i); }
    // Index of the parameter with the full name (prefix included), letter
    // case not counting; -1 when the text has none.
    int indexOf(const QString& fullName) const;
    // Sets the value of the parameter with the full name; false when the
    // text has none (nothing is set then).
    bool setValue(const QString& fullName, const QVariant& value);
    QVariant value(const QString& fullName) const;
    QStringList names() const;
    void clearValues();

private:
    friend class TDAOQuery;
    int addName(const QString& fullName);
    QList<Param> m_params;
};

// One query of the data-access object on a connection: its SQL text with
// "@name" and ":name" parameters is rewritten with positional placeholders
// (string literals, quoted names and comments are left alone) and run with
// the parameter values bound. Database errors are raised as EKorvaneError
// with the database's message; an error on the main connection is also
// handed to the lost-connection rule of the system data module.
class TDAOQuery
{
public:
    explicit TDAOQuery(const QSqlDatabase& db);
    TDAOQuery(const QSqlDatabase& db, const QString& sql);
    ~TDAOQuery();
    TDAOQuery(const TDAOQuery&) = delete;
    TDAOQuery& operator=(const TDAOQuery&) = delete;

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    // The text sent to the database: every parameter occurrence a '?'.
    QString preparedSql() const { return m_prepared; }
    // Parameter names in the order of their occurrences in the text.
    QStringList occurrences() const;

    TDAOParams& Params() { return m_params; }
    const TDAOParams& Params() const { return m_params; }
    // Sets the ":name" parameter; raises when the text has none.
    TDAOQuery& bind(const QString& name, const QVariant& value);
    // Sets the parameter at the index, the parameters counted in the order
    // they first occur in the text; raises when there is none.
    TDAOQuery& bindAt(int index, const QVariant& value);

    // Runs a statement that returns rows; read them with next() and value().
    void open();
    bool next();
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    bool isNull(const QString& column) const;
    // The current row with its column names.
    QSqlRecord record() const;
    // Runs a statement that changes rows; returns the number of rows changed.
    int execute();
    // Key of the row the last insert appended.
    qint64 lastInsertId() const;
    void close();

    // Turns a parameter value into what the connection stores: date-times as
    // "YYYY-MM-DD HH:MM:SS", dates as "YYYY-MM-DD", money as its number.
    static QVariant storageValue(const QVariant& value);
    // Raises the database error of a failed statement.
    [[noreturn]] static void raiseSqlError(const QSqlDatabase& db, const QSqlError& error);
    // Raises the error that ended a statement's rows before their end (a
    // damaged page, a sum that overflowed): a list cut short must not pass
    // for the whole. A read broken off by its stop just ends; its owner
    // asks its stop flag.
    static void raiseRowsCutShort(const QSqlDatabase& db, const QSqlError& error);

private:
    static void parseSql(const QString& sql, QString* prepared, QList<int>* occurrences, TDAOParams* params);
    void run(bool forRows);
    void setFields(const QSqlRecord& fields);
    int fieldIndex(const QString& column) const;

    QString m_connectionName;
    QString m_sql;
    QString m_prepared;
    QList<int> m_occurrences; // parameter index per '?'
    TDAOParams m_params;
    std::unique_ptr<TKeptStatement> m_query;
    // The column names of the rows, read once after the run (a query's
    // record() copies every value of the current row).
    QSqlRecord m_fields;
    // The record's names and, for each, the first column of that name
    // letter case not counting; made at the first look-up by name.
    mutable QStringList m_fieldNames;
    mutable QList<int> m_firstOfName;
    int m_rowsAffected = 0;
    qint64 m_lastInsertId = 0;
};
