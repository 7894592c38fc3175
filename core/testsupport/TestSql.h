#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Small SQL steps for tests, on the main connection of DMSys.
namespace TestSql {

// Runs a statement with positional values; fails the current test on error.
void exec(const QString& sql, const QVariantList& values = {});
// The first column of the first row; an invalid value when there is none.
QVariant value(const QString& sql, const QVariantList& values = {});
// Every row as its fields joined by '|' (a null field as "-"); fails the
// current test on error.
QStringList rows(const QString& sql, const QVariantList& values = {});
// Adds an operator with hashed password and answer (role 3, "未登陆").
void addUser(int id, const QString& name, const QString& password, int stopped = 0,
             const QString& question = QString(), const QString& answer = QString());

} // namespace TestSql
