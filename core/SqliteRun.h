#pragma once

#include <QList>
#include <QMetaType>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3_stmt;

// Runs a statement prepared by Qt's SQLite driver through SQLite itself.
// At every run the driver describes each column again (its name, table and
// declared type) and converts the whole row at each step; here the columns
// are described once per prepared statement and a value is converted when
// it is read. Values come out as the driver gives them (integers as qint64,
// reals as double, text as QString, NULL as a null value of the column's
// type) and are bound as it binds them. The statement stays the driver's:
// closing the connection finalises it, after which the run fails as a query
// whose connection closed.
class TSqliteRun
{
public:
    // Null when the query is not a prepared statement of the SQLite driver.
    static std::unique_ptr<TSqliteRun> Of(const QSqlQuery& query);

    // False once the connection closed under the statement.
    bool StillPrepared() const;

    // Binds the values in order and runs the statement to its first row;
    // false with the error (the driver's texts and codes) when it fails.
    bool exec(const QList<QVariant>& values, QSqlError* error);
    // The next row (the first after exec); false at the end or on an error,
    // which lastError then holds.
    bool next();
    // The error that ended the last run's rows; invalid when none did.
    const QSqlError& lastError() const { return m_error; }
    bool isSelect() const { return m_columns > 0; }
    int numRowsAffected() const;
    qint64 lastInsertId() const;

    // The current row's value of a column; invalid when not on a row.
    QVariant value(int column) const;
    // Every value of the current row, in the columns' order, into out (as
    // many as count()); false, with nothing read, when not on a row.
    bool values(QVariant* out) const;
    bool isNull(int column) const;
    int count() const { return m_columns; }
    // The name of each placeholder in the order exec binds its value (":a"
    // as written; empty for a "?").
    QStringList parameterNames() const;
    // The columns with their names and, on a row, its values.
    QSqlRecord record() const;
    // Ends the run (the statement is reset, its bindings kept).
    void finish();

private:
    TSqliteRun(const QSqlQuery& query, sqlite3_stmt* stmt);
    void describe();
    QMetaType typeOf(int column) const;

    const QSqlQuery* m_query;
    sqlite3_stmt* m_stmt;
    int m_columns = 0;
    bool m_described = false;
    QSqlRecord m_fields;
    // Per column: the type from its declaration, invalid when it has none
    // (an expression), then typed by the first row of each run.
    std::vector<QMetaType> m_declared;
    std::vector<QMetaType> m_runTypes;
    bool m_onRow = false;
    bool m_pending = false; // the first row, stepped by exec, not yet handed out
    bool m_active = false;
    QSqlError m_error;
};
