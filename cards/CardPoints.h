#pragma once

#include <QString>
#include <QVariant>

// A card's points as every card window shows them: "#,##0.00", rounded half
// away from zero to two decimals ("400.32" for a stored 400.3195, "1,250.00").
// An empty text for no value.
QString CardPointsText(const QVariant& points);
