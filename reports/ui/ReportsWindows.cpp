#include "ReportsWindows.h"

#include "reports/ui/frmReportListBase.h"

void RegisterReportsWindows(const TOpenerSink& add)
{
    // 507 the front-desk report menu.
    add(507, [](TWindowRequest&) {
        TfrmRL_Sale::Execute();
        return true;
    });
}
