#include "cards/CardPoints.h"

#include "core/Money.h"

#include <QLocale>

QString CardPointsText(const QVariant& points)
{
    if (points.isNull() || !points.isValid() ||
        (points.typeId() == QMetaType::QString && points.toString().trimmed().isEmpty()))
        return QString();
    const QString plain = Money::fromVariant(points).toString(2); // "-1234.50"
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QString whole = plain.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    const QString grouped = QLocale(QLocale::English).toString(whole.toULongLong());
    return (negative ? QStringLiteral("-") : QString()) + grouped + plain.mid(point);
}
