#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Small SQL steps for tests, on the main connection of DMSys unless a
// connection is given. A statement that fails fails the current test with
// SQLite's message and the statement.
namespace TestSql {

// Runs a statement with positional values.
void exec(const QString& sql, const QVariantList& values = {});
void execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The first column of the first row; an invalid value when there is none.
QVariant value(const QString& sql, const QVariantList& values = {});
// The rows of a query as "a|b|c" texts (empty values as "-"); fails the
// current test on error.
QStringList rows(const QString& sql, const QVariantList& values = {});
QVariant valueOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// Runs statements on a database file through a connection of their own
// (one that may create the file), closed again afterwards.
void execOnFile(const QString& file, const QStringList& statements);
// Adds an operator with hashed password and answer (role 3, "未登陆").
void addUser(int id, const QString& name, const QString& password, const QVariant& stopped = 0,
             const QString& question = QString(), const QString& answer = QString());
// Adds an operator row as it is stored: the password column takes the text
// given (a hash, a plain text of an old database, or null), with the flags
// as given.
void addUserRow(int id, const QString& name, const QVariant& storedPassword = QVariant(),
                const QVariant& stopped = 0, const QVariant& showCost = 0);

} // namespace TestSql
