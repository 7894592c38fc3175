/*
 * Passes the sink a callback that runs TfrmSaleStatus::Execute and then returns true.
 */
#include "reports/ui/BusinessWindows.h"

#include "reports/ui/frmSaleStatus.h"

void RegisterBusinessWindows(const TOpenerSink& add)
{
    add(610, [](TWindowRequest&) {
        TfrmSaleStatus::Execute();
        return true;
    });
}
