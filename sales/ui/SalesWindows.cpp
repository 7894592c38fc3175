#include "SalesWindows.h"

#include "sales/DM_Sale.h"
#include "sales/ui/frmSaleBill.h"

void RegisterSalesWindows(const TOpenerSink& add)
{
    if (DM_Sale)
        DM_Sale->OpenSaleBillWindow = &TfrmSaleBill::ShowSaleBill;
    // 501 the front desk in the classic entry mode, 508 in the new one.
    for (const int id : {501, 508}) {
        add(id, [id](TWindowRequest&) {
            DM_Sale->SetNewMode(id == 508);
            DM_Sale->ShowSaleBill();
            return true;
        });
    }
}
