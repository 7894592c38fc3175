#pragma once

#include "core/DMSys.h"
#include "core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Running the staff records' statements on the main connection with bound
// values; a database error raises its message.
namespace StaffSql {

inline QSqlDatabase db()
{
    if (!DMSys)
        RaiseError(QStringLiteral("系统数据模块未创建"));
    return DMSys->Connection();
}

inline QSqlQuery run(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        RaiseError(q.lastError().text());
    return q;
}

inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = run(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

inline QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

} // namespace StaffSql
