/*
 * Answers the reminder queue's request for stock alerts by running the product warning query on
 * the main connection each time lines are asked for.
 */
#include "stock/StockAlertSmsSource.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "online/SmsStockAlerts.h"
#include "stock/DM_Material.h"
#include "stock/MaterialFindQueries.h"

namespace {

class TStockAlertSmsSource final : public ISmsStockAlertSource
{
public:
    // Empty while no material module exists.
    QString AlertPhone() const override { return DM_Material ? DM_Material->GetAmtAlertSMSTel() : QString(); }

    QList<TSmsStockAlertLine> AlertLines() const override
    {
        QList<TSmsStockAlertLine> lines;
        // The warning SQL becomes the derived table w, so it must itself yield vhrCode and intID;
        // intID settles the order of products sharing a code.
        TDAOQuery q(DMSys->Connection(),
                    QStringLiteral("select vhrName, decTotalAmount, decLowerLimit from (") +
                        TMaterialFindQueries::ProductWarningSql() +
                        QStringLiteral(") w order by vhrCode, intID"));
        q.open();
        while (q.next())
            lines.append({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble()});
        return lines;
    }
};

} // namespace

void InstallStockAlertSmsSource()
{
    // Static because only its address is handed over.
    static TStockAlertSmsSource source;
    SetSmsStockAlertSource(&source);
}
