#include "ReportsWindows.h"

#include "core/DMSys.h"
#include "reports/ui/fm_EmployeeCardAndSaleGainDetails.h"
#include "reports/ui/fm_EmployeeItemTurnoverTotal.h"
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
}
