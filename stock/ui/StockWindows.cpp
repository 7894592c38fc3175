#include "StockWindows.h"

#include "stock/ui/frmExpenseBill.h"

void RegisterStockWindows(const TOpenerSink& add)
{
    // 601 the shop's income and expense bills, opened on a new expense bill.
    add(TfrmExpenseBill::kWindowId, [](TWindowRequest& request) {
        TfrmExpenseBill::ShowExpenseBill(0, TDM_Expense::Expense, request.Right == 2);
        return true;
    });
}
