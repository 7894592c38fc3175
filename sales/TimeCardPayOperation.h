#pragma once

#include "core/Money.h"
#include "sales/BillMultiPayModel.h"
#include "sales/CardPayHandlers.h"

#include <QList>
#include <QString>

// One time-item account of the bound card in a counted settlement.
struct TTimeCardItemRow
{
    int intTimeCardPayItemID = 0;
    QString vhrPayItem;
    Money decValidSurplusTime; // times left
    Money decShouldPayTime;    // times the chosen entries need
    bool bitPayed = false;     // settle this account
    int intAccountID = 0;

    bool Covers() const { return decValidSurplusTime >= decShouldPayTime; }
    // "结后余次": what is left after paying, while the times left cover it.
    Money AfterPaySurplusTime() const { return Covers() ? decValidSurplusTime - decShouldPayTime : Money(); }
};

// The rules of settling bill entries with the time-item accounts of one card
// (pay mode 7): which entries the bound card can pay, how many times each
// account would give, what the cashier may tick, and the payment line it
// fills. Works on the payment line and the payable entries of the payment
// in place; books nothing. Refusals raise EKorvaneError with the message to
// show and leave the data as it was.
class TTimeCardPayOperation
{
public:
    TTimeCardPayOperation(TPayLine& line, QList<TTimePayableEntry>& entries, TCardPayHandlers handlers);

    // Every entry not paid yet is to be paid, none is payable by the current
    // card; a bound card (above 0) is loaded.
    void Open(int boundCardId);
    // Binds the card to the payment line and loads its time items (needs
    // the time items handler).
    void BindCard(int cardId);
    void Match();

    // Ticks or unticks an account row ("该计次项目余额不足" when its times
    // do not cover the entries).
    void SetRowPayed(int row, bool payed);
    // Ticks or unticks an entry's "确定结算".
    void SetEntryShouldPay(int entry, bool shouldPay);
    // Fills the payment line from the ticked rows; the entries it pays are
    // marked paid by the line.
    void Complete();
    // The entries a completion paid with the line: those marked paid by it
    // that were to be paid (PaidBy of a completed operation's entries).
    static QList<TTimePayableEntry> PaidBy(const TPayLine& line, const QList<TTimePayableEntry>& entries);

    bool CanSwipe() const { return m_line.intTimeCardID == 0; }
    bool CanComplete() const { return !m_rows.isEmpty(); }
    // Only rows with times to pay are shown.
    QList<int> ShownRows() const;
    const QList<TTimeCardItemRow>& Rows() const { return m_rows; }
    const QList<TTimePayableEntry>& Entries() const { return m_entries; }
    const TPayLine& Line() const { return m_line; }
    const TCardPayHandlers& Handlers() const { return m_handlers; }

private:
    void loadCardItems();

    TPayLine& m_line;
    QList<TTimePayableEntry>& m_entries;
    TCardPayHandlers m_handlers;
    QList<TTimeCardItemRow> m_rows;
};
