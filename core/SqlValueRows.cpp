/*
 * Turns numbers into one JSON text to bind as a single parameter, and writes the select that reads
 * it back. Number makes the cells, Row an array of them and Text the array of rows; Table unpacks
 * that with SQLite's json_each and json_extract.
 */
#include "core/SqlValueRows.h"

#include <cmath>

namespace SqlValueRows {

QString Number(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QString::number(value.toLongLong());
    const double d = value.toDouble();
    if (std::isnan(d))
        return QStringLiteral("null");
    // JSON has no infinity, but 9e999 is beyond a double's range and reads back as one.
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    // Read back as the same double, and as a real even when it is whole.
    QString text = QString::number(d, 'g', 17);
    // 3.0 prints as "3" and becomes "3.0"; 1e+20 already reads as a real.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString Row(const QStringList& numbers)
{
    return QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString Text(const QStringList& rows)
{
    return QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString Table(const QString& parameter, const QStringList& columns)
{
    QStringList picked;
    picked.reserve(columns.size());
    // Column i is element i of each row's array, counted from 0.
    for (qsizetype i = 0; i < columns.size(); ++i)
        picked << QStringLiteral("json_extract(value, '$[%1]') as %2").arg(i).arg(columns.at(i));
    return QStringLiteral("select ") + picked.join(QStringLiteral(", ")) +
           QStringLiteral(" from json_each(") + parameter + QLatin1Char(')');
}

} // namespace SqlValueRows
