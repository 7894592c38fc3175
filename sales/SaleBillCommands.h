#pragma once

#include <QDate>
#include <QString>
#include <functional>

// The rules behind the sale bill window's bill commands: whether a bill may
// be deleted or backed out and doing it, moving between bills, finding a
// bill by its code and giving every bill a new code. Headless; the window
// asks and shows the answers.
class TSaleBillCommands
{
public:
    // Reverses the booked payments of a bill (money and times back on the
    // card) inside the caller's transaction; raises on failure. Installed by
    // the payment side of the window; without it a bill that has payments
    // cannot be backed out.
    static std::function<void(int billId, const QString& billCode)>& ReversePayments();

    // ---- delete ----
    // The refusal of deleting a stored bill, empty when it may go.
    static QString DeleteRefusal(int billId);
    // Deletes the open bill, a stored one, in one unit of work
    // (TDM_Sale::DeleteBill: backed out first, its stock bills restored and
    // the turnover rebuild requested while its lines still exist), after
    // asking the refusal again inside the unit. False with the message when
    // it was refused or a step failed; nothing is written then. A bill
    // that no longer reads as the desk loaded it is refused too
    // (changedElsewhere is then set).
    static bool DeleteBill(int billId, QString& message, bool* changedElsewhere = nullptr);

    // ---- back out ----
    // The refusal of backing out, empty when it may be.
    static QString BackOutRefusal(int billId, const QDate& businessDate);
    // Backs out the bill, the bills merged into it and its payments in one
    // transaction, the stock first: a failure writes and refunds nothing.
    // The bill's bank-card sales are voided on the terminal before that
    // transaction opens; a void the terminal refuses refuses the back-out
    // with the terminal's reason. When the transaction fails after voids,
    // the message names the sales voided (the terminal keeps its records).
    static bool BackOutBill(int billId, QString& message);

    // ---- moving ----
    // "上条" and "下条": the nearest lower (higher) id, wrapping to the last
    // (first) bill; from no bill or a new bill the last (first) one.
    static int PriorBillID(int billId, bool isNewBill);
    static int NextBillID(int billId, bool isNewBill);
    // The bill with the code; 0 when none.
    static int FindBillByCode(const QString& code);

    // ---- renumbering ----
    // Whether other records are keyed by sale bill codes (card ledger,
    // points, stock bills, terminal records).
    static bool BillCodesReferenced();
    // Sets the rule "前台收银单据号" to one plain segment of six digits and
    // gives every bill the next code in id order, in one transaction.
    // Refused while other records are keyed by bill codes (asked inside the
    // transaction). progress is told, when there are bills, before the
    // transaction opens: it may show a wait.
    static bool RenumberBillCodes(QString& message, const std::function<void()>& progress = {});
};
