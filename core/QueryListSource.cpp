/*
 * Assembles the select text of a list, runs it with bound values and loads the rows into a model.
 * SelectText and WhereClause join their texts as they stand, so operator input belongs in params,
 * never in those texts. Open and Fields share one prepare, bind and execute step, and ColumnValues
 * reads from the result a model holds after Open.
 */
#include "core/QueryListSource.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

QString TQueryListSource::SelectText(const QString& source, const QString& whereClause)
{
    return QStringLiteral("Select * From ") + source + QLatin1Char(' ') + whereClause;
}

QString TQueryListSource::WhereClause(const QString& fixedCondition, const QString& condition)
{
    const bool hasFixed = !fixedCondition.trimmed().isEmpty();
    const bool hasCondition = !condition.trimmed().isEmpty();
    if (!hasFixed && !hasCondition)
        return QString();
    // The built condition stays in parentheses: an "or" row must not reach
    // past the fixed condition.
    const QString built = QStringLiteral(" (") + condition + QLatin1Char(')');
    // The fixed condition gets no parentheses, so one with an "or" has to bring its own. "K = 1"
    // with "A Or B" gives " Where K = 1 and (A Or B)".
    if (hasFixed && hasCondition)
        return QStringLiteral(" Where ") + fixedCondition + QStringLiteral(" and") + built;
    return QStringLiteral(" Where ") + (hasFixed ? fixedCondition : built);
}

namespace {

// Prepares, binds and runs one statement of a query list; false with the
// database's text when it fails.
bool runQueryListStatement(QSqlQuery& q, const QString& sql, const QList<QPair<QString, QVariant>>& params,
                           QString* error)
{
    bool ok = q.prepare(sql);
    if (ok) {
        for (const auto& p : params)
            q.bindValue(p.first, p.second);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

} // namespace

bool TQueryListSource::Open(QSqlQueryModel* model, const QSqlDatabase& db, const QString& sql,
                            const QList<QPair<QString, QVariant>>& params, QString* error)
{
    QSqlQuery q(db);
    // QSqlQueryModel does not accept a forward-only query, and ColumnValues seeks by row number.
    q.setForwardOnly(false);
    if (!runQueryListStatement(q, sql, params, error))
        return false;
    model->setQuery(std::move(q));
    // SQLite does not report a result's size, so the model reads in batches; without this loop
    // rowCount would cover only the first.
    while (model->canFetchMore())
        model->fetchMore();
    if (model->lastError().isValid()) {
        if (error)
            *error = model->lastError().text();
        return false;
    }
    return true;
}

QVariantList TQueryListSource::ColumnValues(const QSqlQueryModel* model, int column)
{
    QVariantList values;
    if (!model || column < 0 || column >= model->columnCount())
        return values;
    const int rows = model->rowCount();
    values.reserve(rows);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QSqlQuery result = model->query(Qt::Disambiguated);
#else
    QSqlQuery result = model->query();
#endif
    // The model moves its result to a cell's row before reading it, so the
    // row left here is no matter to it.
    if (result.isSelect() && result.record().count() == model->columnCount()) {
        for (int row = 0; row < rows && result.seek(row); ++row)
            values << result.value(column);
        if (values.size() == rows)
            return values;
        // A seek stopped early; the partial list is dropped and the cells are read through the
        // model, so that there is still one value per row.
        values.clear();
    }
    for (int row = 0; row < rows; ++row)
        values << model->index(row, column).data();
    return values;
}

bool TQueryListSource::Fields(const QSqlDatabase& db, const QString& sql,
                              const QList<QPair<QString, QVariant>>& params, QSqlRecord* fields, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The outer select with limit 0 gives the column names without returning a row, whatever order
    // or limit sql has itself. For this sql must be a complete select without a closing semicolon.
    if (!runQueryListStatement(q, QStringLiteral("select * from (") + sql + QStringLiteral(") ql_f limit 0"),
                               params, error))
        return false;
    if (fields)
        *fields = q.record();
    return true;
}
