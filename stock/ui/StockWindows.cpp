#include "StockWindows.h"

#include "stock/ui/frmExpenseBill.h"
#include "stock/ui/frmMaterialBill.h"
#include "stock/ui/frmMaterialStockReports.h"
#include "stock/ui/StockTakingWindows.h"

void RegisterStockWindows(const TOpenerSink& add)
{
    // 409 the current stock list.
    add(409, [](TWindowRequest&) {
        TfrmMaterialAmt::ShowStockList(false, true);
        return true;
    });
    // 410 the stock alert.
    add(410, [](TWindowRequest&) {
        TfrmMaterialAmtAlert::ShowStockAlert(false, true);
        return true;
    });
    // 424 the monthly stock statistics.
    add(424, [](TWindowRequest&) {
        TfrmMaterialAmtTotal::ShowStockStatistics(new TfrmMaterialAmtTotal, false, true);
        return true;
    });
    // 428 the product in/out summary.
    add(428, [](TWindowRequest&) {
        TfrmMaterialTotal::ShowProductTotals(true);
        return true;
    });
    // 601 the shop's income and expense bills, opened on a new expense bill.
    add(TfrmExpenseBill::kWindowId, [](TWindowRequest& request) {
        TfrmExpenseBill::ShowExpenseBill(0, TDM_Expense::Expense, request.Right == 2);
        return true;
    });
    // The stock bill window of each bill type the menus open.
    for (const int type : {1, 3, 5, 2, 4, 6, 7, 8}) {
        add(TfrmMaterialBill::WindowIdOfType(type), [type](TWindowRequest& request) {
            TfrmMaterialBill::ShowBills(0, type, request.Right == 2);
            return true;
        });
    }
    RegisterStockTakingWindows(add);
}
