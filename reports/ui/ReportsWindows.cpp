#include "ReportsWindows.h"

#include "core/DMSys.h"
#include "reports/ui/TableReportWindows.h"
#include "reports/ui/fm_EmployeeCardAndSaleGainDetails.h"
#include "reports/ui/fm_EmployeeItemTurnoverTotal.h"
#include "reports/ui/frmRB_CentConvertGift.h"
#include "reports/ui/frmReportListBase.h"

#include <QApplication>

void RegisterReportsWindows(const TOpenerSink& add)
{
    // 507 the front-desk report menu.
    add(507, [](TWindowRequest&) {
        TfrmRL_Sale::Execute();
        return true;
    });
    // 212 the employees' sale and card commission rows, on the common
    // second connection.
    add(212, [](TWindowRequest&) {
        Tfm_EmployeeCardAndSaleGainDetails::Execute(QSqlDatabase(), QApplication::activeWindow());
        return true;
    });
    // 517 the employees' turnover per item.
    add(517, [](TWindowRequest&) {
        Tfm_EmployeeItemTurnoverTotal::Execute(DMSys->Connection(), QApplication::activeWindow());
        return true;
    });
    // 607 the in-store income and expense report menu, 312 the member report
    // menu.
    add(607, [](TWindowRequest&) {
        TfrmRL_Expense::Execute();
        return true;
    });
    add(312, [](TWindowRequest&) {
        TfrmRL_Member::Execute();
        return true;
    });
    // 804 and 805 the points-for-gift reports, 319 the card-type report.
    add(804, [](TWindowRequest&) {
        TfrmRB_CentConvertGiftEntry::Execute();
        return true;
    });
    add(805, [](TWindowRequest&) {
        TfrmRB_CentConvertGiftTotal::Execute();
        return true;
    });
    add(319, [](TWindowRequest&) {
        TfrmRB_CardTypeSum::Execute();
        return true;
    });
    // The lists of table-defined reports.
    RegisterTableReportWindows(add);
}
