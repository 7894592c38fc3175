/*
 * Registers two window openers with the sink, each under its window's own id; both pass on whether
 * the request's Right is 2 and then return true.
 */
#include "stock/ui/StockTakingWindows.h"

#include "stock/ui/frmMaterialCompanyList.h"
#include "stock/ui/frmTakeStock.h"

void RegisterStockTakingWindows(const TOpenerSink& add)
{
    // 401 the suppliers.
    add(TfrmMaterialCompanyList::kWindowId, [](TWindowRequest& request) {
        TfrmMaterialCompanyList::ShowSupplierList(request.Right == 2);
        return true;
    });
    // 433 the stock count, opened without a bill.
    add(TfrmTakeStock::kWindowId, [](TWindowRequest& request) {
        TfrmTakeStock::ShowTakeStock(0, request.Right == 2);
        return true;
    });
}
