#include "reports/ui/EmployeeGainWindows.h"

#include "reports/ui/fm_EmployeeTurnoverGainCalcDetails.h"
#include "reports/ui/frmEmpSaleTotal.h"
#include "staff/DM_Employee.h"

void RegisterEmployeeGainWindows(const TOpenerSink& add)
{
    // 209: opened only with the turnover commission by item category on
    // (the dispatcher checks it); the mode, tier mode and first day chosen
    // in it become the settings, unless the window was opened read only.
    add(209, [](TWindowRequest& request) {
        int calcMode = DM_Employee->GetTurnoverCalcMode();
        bool tierByTier = DM_Employee->GetTurnoverGainEvery();
        int firstDay = DM_Employee->GetMonthFirstDay();
        const bool perItemKindTiers =
            DM_Employee->GetTurnoverGainItemKind() && DM_Employee->GetTurnoverGainItemKindSection();
        Tfm_EmployeeTurnoverGainCalcDetails::Execute(calcMode, DM_Employee->GetDistSpecify(),
                                                     DM_Employee->GetDistBillKind(), perItemKindTiers,
                                                     tierByTier, firstDay);
        if (request.Right != 2) {
            DM_Employee->SetTurnoverCalcMode(calcMode);
            DM_Employee->SetTurnoverGainEvery(tierByTier);
            DM_Employee->SetMonthFirstDay(firstDay);
        }
        return true;
    });
    add(210, [](TWindowRequest&) {
        TfrmEmpSaleTotal::Execute();
        return true;
    });
}
