#pragma once

#include "core/QueryCondition.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;
class QSqlRecord;

// The rows of a query list: "Select * From " + source + " " + where-clause,
// with the condition's values bound. The source (a table name or a
// parenthesised query with an alias) and the fixed condition are texts of
// the program; the operator's values arrive only as parameters.
class TQueryListSource
{
public:
    TQueryListSource() = delete;

    static QString SelectText(const QString& source, const QString& whereClause);
    // The where-clause of a fixed condition and a built condition:
    // " Where " + fixed + " and (" + condition + ")" (either may be blank).
    static QString WhereClause(const QString& fixedCondition, const QString& condition);

    // Opens the rows into the model (all fetched); false with the database's
    // message when the query fails (the model is then left as it was).
    static bool Open(QSqlQueryModel* model, const QSqlDatabase& db, const QString& sql,
                     const QList<QPair<QString, QVariant>>& params, QString* error = nullptr);
    // The values of a column over the rows a query model has read, as its
    // result holds them: what data() gives, without the copy of the
    // column's description data() makes for every cell (which takes longer
    // than the cell). For a model that shows its query's columns as they
    // are; empty for a column it does not have.
    static QVariantList ColumnValues(const QSqlQueryModel* model, int column);
    // The fields of the query's rows, read without a row; false with the
    // database's message when the query fails.
    static bool Fields(const QSqlDatabase& db, const QString& sql, const QList<QPair<QString, QVariant>>& params,
                       QSqlRecord* fields, QString* error = nullptr);
};
