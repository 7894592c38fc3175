#include "reports/ReportQuery.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/vx_StrTools.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

void TReportCondition::Clear()
{
    m_text.clear();
    m_values.clear();
    m_next = 0;
}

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
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                        it.value());
}

void TReportCondition::AppendEquals(const QString& column, const QVariant& value)
{
    const QString name = NewName();
    Append(QStringLiteral(" and ") + column + QStringLiteral(" = ") + name, {{name, value}});
}

void TReportCondition::AppendDateRange(const QString& column, const QDate& first, const QDate& last)
{
    const QString from = NewName();
    m_values.insert(from, QString()); // reserve the name
    const QString to = NewName();
    Append(QStringLiteral(" and ") + column + QStringLiteral(" >= ") + from + QStringLiteral(" and ") +
               column + QStringLiteral(" < ") + to,
           {{from, DbTime::toText(first)}, {to, DbTime::toText(last.addDays(1))}});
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

void TReportSql::Open(QSqlQueryModel* model, const QString& sql, const QVariantMap& values,
                      const QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(false);
    if (!query.prepare(sql))
        RaiseError(query.lastError().text());
    // Only the placeholders the SQL has (a template may leave some out).
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (sql.contains(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b"))))
            query.bindValue(it.key(), it.value());
    if (!query.exec())
        RaiseError(query.lastError().text());
    model->setQuery(std::move(query));
    if (model->lastError().isValid())
        RaiseError(model->lastError().text());
    while (model->canFetchMore())
        model->fetchMore();
}

Money TReportSql::Sum(const QAbstractItemModel* model, const QString& fieldName)
{
    Money total;
    const int column = DataSetFields::fieldIndex(model, fieldName);
    if (column < 0)
        return total;
    for (int row = 0; row < model->rowCount(); ++row)
        total += Money::fromVariant(model->index(row, column).data(Qt::EditRole));
    return total;
}

QString TReportSql::NumberText(Money amount)
{
    QString grouped = amount.rounded2().abs().toString(2);
    // Thousands separators in the whole part.
    const qsizetype point = grouped.indexOf(QLatin1Char('.'));
    for (qsizetype i = point - 3; i > 0; i -= 3)
        grouped.insert(i, QLatin1Char(','));
    return amount.rounded2().isNegative() ? QLatin1Char('-') + grouped : grouped;
}

QString TReportSql::MoneyText(Money amount)
{
    const QString number = NumberText(amount);
    return number.startsWith(QLatin1Char('-')) ? QStringLiteral("-¥") + number.mid(1)
                                               : QStringLiteral("¥") + number;
}
