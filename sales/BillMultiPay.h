#pragma once

#include "sales/BillMultiPayModel.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

// The payment of one sale bill as the sale bill window drives it: loading a
// new or a saved bill, the bill's totals and card, the default pay mode,
// the questions the window asks before settling, and the commit that books
// every payment line and stores it (or, backing a bill out, undoes them).
// The lines and their rules are the model's; the payment frame shows this
// object and its model.
class TBillMultiPay
{
public:
    TBillMultiPay();

    TBillMultiPayModel& Model() { return m_model; }
    const TBillMultiPayModel& Model() const { return m_model; }

    // The connection the payment lines are read from and written to; the
    // sale bill's own, so that the commit runs in its transaction.
    void SetConnection(const QSqlDatabase& db) { m_db = db; }

    // ---- the bill ----
    // 0: a new bill, editable, with one empty line; above 0: the saved lines
    // of that bill, read-only.
    void LoadBill(int billId);
    int BillID() const { return m_billId; }
    bool IsReadOnly() const { return m_model.readOnly; }
    bool IsReady() const { return m_model.IsReady(); }
    // Sets the money side of the bill. Unchanged receivable, quantity and
    // time-only entries keep the lines, unless a reset is due (a card was
    // bound where none was).
    void SetBillTotals(int timeOnlyItems, Money beforeDiscount, Money receivable, double quantity);
    // Makes the bill a settlement in times on the old time card.
    void SetOldTimeCardTimes(int times);
    // Binding one kind clears the other two; 0 or less binds none.
    void BindMoneyCard(int cardId);
    void BindTimeCard(int cardId);
    void BindPackageCard(int cardId);
    void SetBillMemberID(int memberId) { m_model.billMemberId = memberId; }
    bool ForceReset() const { return m_forceReset; }

    // ---- pay modes ----
    // The owner's default mode: applied as if the cashier picked it, an
    // exhausted stored-value card falling back to cash.
    void SelectPayMode(int mode);
    // The cashier picks a mode in the mode box: the lines start again with
    // one line of that mode. A refused mode raises and the line keeps none.
    void PickPayMode(int mode);
    // The mode the mode box shows (0: no selection).
    int SelectedPayMode() const { return m_selectedMode; }
    // The lines start again with one empty line.
    void ResetLines();
    // The lines show their cards' and credit members' balances as they are
    // now (a booking of this program moved them): amounts and modes stay.
    // Nothing for a saved bill or while the commit runs.
    void FollowBalances();
    // The counted-settlement dialog confirmed these payable entries for the
    // line: each becomes an entry paid by it.
    void ApplyCountedSettlement(int line, const QList<TTimePayableEntry>& paid);

    // ---- questions of the sale bill ----
    Money GetShouldPayMoney() const { return m_model.Totals().decShouldPayMoney; }
    bool IsPayComplete() const { return m_model.IsPayComplete(); }
    bool IsBoundCardUsed() const;
    bool NeedsCreditAuthorisation() const;
    // 0 none, 1 money card, 2 old time card, 3 package card.
    int GetBoundCardKind() const;
    bool HasTimeCardPayableItems();
    bool IsEntryPaidByTimeItem(int entryId) const;

    // ---- the commit ----
    // Replaces the bill's saved payment lines: undoes their card bookings
    // and deletes them; then, unless undo-only or the payment is
    // incomplete, books every line and writes it with the balance its
    // account holds after the bill's bookings (read inside the unit, so that
    // a card moved since the payment read it is stored as it stands). Raises
    // on failure; the transaction's rollback takes back what it wrote and
    // voids a terminal sale made for it. While the terminal is in use, a
    // bank-card line is booked only on its sale made by RunTerminalSales
    // before the unit: one without it is refused. The terminal's sales of the saved
    // bank-card lines are not touched here (the terminal is never asked
    // inside the unit): whoever undoes stored lines voids them first
    // (VoidStoredTerminalSales).
    void SaveBillPayments(int billId, const QString& billCode, bool undoOnly);

    // What the terminal did for the bank-card lines of a stored bill.
    struct TTerminalVoids
    {
        QList<Money> voided; // the sales voided, in line order
        QString refusal;     // why the next one was not; empty when none was refused
    };
    // Voids on the terminal, one by one, the sales of a stored bill's
    // bank-card lines that are still charged: a sale the terminal's records
    // show voided already (by a back-out whose unit then failed) is not
    // voided again. Runs before the back-out's unit opens, so that the
    // terminal's wait never holds the database; the terminal's records are
    // committed on their own. Stops at the first void the terminal refuses.
    // Nothing is asked when the terminal is not in use.
    static TTerminalVoids VoidStoredTerminalSales(int billId, const QString& billCode);

    // The bank-card lines' sales on the terminal, made before the settle's
    // transaction opens (the terminal's wait never holds the database). A
    // refused sale raises after voiding the ones this call made; nothing is
    // written then. The record ids are kept for SaveBillPayments.
    void RunTerminalSales(const QString& billCode);
    // Voids the sales RunTerminalSales made when the transaction open now
    // rolls back (queued on the connection's unit).
    void VoidTerminalSalesOnRollback(const QString& billCode);
    // Voids them now (the unit never opened) and forgets them.
    void VoidTerminalSales(const QString& billCode);
    // Forgets the sales (after the unit ended either way).
    void ForgetTerminalSales() { m_terminalSales.clear(); }
    bool IsCommitRunning() const { return m_committing; }

    // Called whenever the lines or totals changed so that a screen showing
    // them refreshes.
    std::function<void()> OnChanged;

private:
    void changed();
    void resetLines();
    void bind(int kind, int cardId);
    void readSavedBalances(int kind, int cardId);
    void applyPickedMode(int mode);
    QSqlDatabase db() const;

    // The steps of SaveBillPayments, in their order.
    struct TNewRow;
    void undoSavedPayments(const QSqlDatabase& conn, int billId);
    void bookNewPayments(const QString& billCode, QList<TNewRow>& rows);
    TNewRow newPaymentRow(int line) const;
    void bookPayment(const QString& billCode, TNewRow& row);
    void bookCountedPayment(const QString& billCode, TNewRow& row);
    void awardLinePoints(TNewRow& row);
    void readBalancesAfterPayment(QList<TNewRow>& rows) const;
    void insertPaymentRows(const QSqlDatabase& conn, int billId, QList<TNewRow>& rows);
    void insertPaidEntries(const QSqlDatabase& conn, const QList<TNewRow>& rows);
    void cancelNewBookings(const QList<TNewRow>& rows);

    TBillMultiPayModel m_model;
    QSqlDatabase m_db;
    int m_billId = 0;
    int m_selectedMode = 0;
    bool m_forceReset = false;
    bool m_committing = false;
    // Terminal sales made before the transaction: the line's position and
    // its record id, with the amount charged.
    struct TTerminalSale
    {
        int line = 0;
        int recordId = 0;
        Money amount;
    };
    QList<TTerminalSale> m_terminalSales;
};
