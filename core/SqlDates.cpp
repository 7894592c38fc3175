/*
 * Builds SQLite date expressions as text around the given operands; nothing is run here.
 */
#include "core/SqlDates.h"

namespace SqlDates {

QString DateOf(const QString& expr)
{
    return QStringLiteral("date(%1)").arg(expr);
}

QString DayAfter(const QString& expr)
{
    return QStringLiteral("date(%1, '+1 day')").arg(expr);
}

QString DaysBetween(const QString& from, const QString& to)
{
    // Taking date() first drops the time: 23:00 to 01:00 the next day counts 1.
    return QStringLiteral("cast(julianday(date(%2)) - julianday(date(%1)) as integer)").arg(from, to);
}

QString MonthDayOf(const QString& expr)
{
    // For ten characters substr starts at 6, counting from 1.
    return QStringLiteral("substr(%1, length(%1) - 4)").arg(expr);
}

} // namespace SqlDates
