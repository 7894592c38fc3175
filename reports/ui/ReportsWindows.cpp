#include "ReportsWindows.h"

#include "reports/ui/frmRB_CentConvertGift.h"
#include "reports/ui/frmReportListBase.h"

void RegisterReportsWindows(const TOpenerSink& add)
{
    // 507 the front-desk report menu.
    add(507, [](TWindowRequest&) {
        TfrmRL_Sale::Execute();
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
}
