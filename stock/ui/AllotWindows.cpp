#include "AllotWindows.h"

#include "core/DMSys.h"
#include "online/dm_RemoteSvr.h"
#include "stock/DM_Material.h"
#include "stock/ui/frmAllotConfirm.h"
#include "stock/ui/frmAllotRequestSheet.h"

void RegisterAllotWindows(const TOpenerSink& add)
{
    // 430: allots of the chain's warehouse, booked as audited allot-in
    // bills on the main connection and undone when the server refuses.
    add(430, [](TWindowRequest&) {
        TfrmAllotConfirm::ShowAllotConfirm(
            dm_RemoteSvr, DMSys ? DMSys->Connection() : QSqlDatabase(),
            [](const QString& billCode, const QString& annexCode,
               const QList<TDM_Material::TAllotRow>& rows) {
                return DM_Material && DM_Material->PostAllotInBill(billCode, annexCode, rows);
            },
            [](const QString& billCode, const QString& error) {
                return DM_Material && DM_Material->BackOutAllotBills(billCode, error);
            });
        return true;
    });
    // 432: the shop's allot requests to the chain's warehouse.
    add(432, [](TWindowRequest&) {
        TfrmAllotRequestSheet::ShowAllotRequestSheet(dm_RemoteSvr);
        return true;
    });
}
