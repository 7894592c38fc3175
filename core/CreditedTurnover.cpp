#include "core/CreditedTurnover.h"

namespace CreditedTurnover {

QString Sql(const QString& row, const QString& line)
{
    // coalesce() reads its second argument only where the first is empty.
    return QStringLiteral("coalesce(%1.decTurnoverMoney, %2.decDiscountTotal*coalesce((select"
                          " credited_rate.decTurnoverRate from Sale_EntryEmployee credited_rate"
                          " where credited_rate.intID=%1.intID),100)/100)")
        .arg(row, line);
}

} // namespace CreditedTurnover
