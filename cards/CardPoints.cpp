/*
 * Formats a card's points for display, telling a missing value apart from a stored zero.
 */
#include "cards/CardPoints.h"

#include "core/Money.h"


QString CardPointsText(const QVariant& points)
{
    if (points.isNull() || !points.isValid() ||
        (points.typeId() == QMetaType::QString && points.toString().trimmed().isEmpty()))
        return QString();
    return Money::fromVariant(points).toGroupedString(2);
}
