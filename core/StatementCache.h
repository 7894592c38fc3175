#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class TSqliteRun;

// A statement prepared on a connection and, when the connection is SQLite's,
// run through SQLite directly.
struct TKeptStatement
{
    TKeptStatement();
    ~TKeptStatement();
    // Prepared on the connection, forward-only; null with the error when
    // the text does not prepare.
    static std::unique_ptr<TKeptStatement> Prepare(const QSqlDatabase& db, const QString& sql,
                                                   QSqlError* error);
    std::unique_ptr<QSqlQuery> query;
    std::unique_ptr<TSqliteRun> run;
    // The hash of the text it was prepared with, worked out once: the texts
    // of a row's insert run to hundreds of characters.
    size_t textHash = 0;
    bool StillPrepared() const;
    void finish();

    // Binds the values (already in their stored form) in order and runs the
    // statement; false with the error when it fails.
    bool exec(const QList<QVariant>& values, QSqlError* error);
    bool next();
    // The error that ended the rows early; invalid at their true end.
    QSqlError lastError() const;
    QVariant value(int column) const;
    // Every value of the current row into out (record().count() of them);
    // false when not on a row.
    bool values(QVariant* out) const;
    bool isNull(int column) const;
    QSqlRecord record() const;
    bool isSelect() const;
    int numRowsAffected() const;
    qint64 lastInsertId() const;
};

// Prepared statements kept per connection, so that a text run again is not
// parsed and planned again: a settle runs some 170 statements, and preparing
// each anew cost as much as running it. A query is taken out while it is in
// use (a second user of the same text gets one of its own) and given back
// finished. The statements of a connection live with its driver: closing
// the connection finalises them, and a finalised one is never handed out.
namespace TStatementCache {

// A statement prepared with the text (positional placeholders) on the
// connection, forward-only; null with the error when the text does not
// prepare.
std::unique_ptr<TKeptStatement> Take(const QSqlDatabase& db, const QString& sql, QSqlError* error);

// Gives back a statement taken for the text on that connection; it is
// finished here. A connection that is gone meanwhile just drops it.
void Give(const QString& connectionName, const QString& sql, std::unique_ptr<TKeptStatement> statement);

// False once the connection closed under the query (its statement is then
// finalised).
bool StillPrepared(const QSqlQuery& query);

// Whether a text is kept once run by the Qt driver: not when "*" stands for
// columns, whose number changes with the table (statements run through
// SQLite directly are described again when their table changed).
bool Keeps(const QString& sql);

// How a read through a kept statement went.
enum class TReadRows
{
    Read,
    Failed,
    NotRun // a placeholder without a value, or a driver not run directly: nothing ran
};
// Runs a select with the values of its named placeholders (values the text
// has no placeholder for are left out) through a statement kept prepared on
// the connection, and hands every row's values, in the order of the
// result's columns, to onRow. The columns (names and types) are set once
// the statement has run, before its first row. Failed with the error when
// it does not prepare or run, or when the connection closes under its rows.
using TRowValues = std::function<void(const QVariant* row)>;
TReadRows ReadRows(const QSqlDatabase& db, const QString& sql, const QVariantMap& values, QSqlRecord* columns,
                   const TRowValues& onRow, QSqlError* error);

// Statements kept prepared for one connection (for tests).
int Size(const QSqlDatabase& db);

} // namespace TStatementCache
