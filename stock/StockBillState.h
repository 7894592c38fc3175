#pragma once

// What a stock-room bill (a stock bill, a stock count, an income or expense
// bill) was when it was loaded, so that its save refuses to write over a
// bill another workstation changed or deleted since: the head columns the
// save rewrites and its lines. The modules' LoadBill take it, their
// SaveBill check it inside the unit before writing (TLoadedState::Check:
// "单据已被其他工作站删除" or "单据已被其他工作站修改，请重新打开") and
// adopt what they wrote. Status columns (audited, voided) are left out:
// the saves test them first with their own refusals.
#include "core/WriteChecks.h"

#include <QSqlDatabase>
#include <QString>

namespace StockBillState {

// Where a kind of bill is stored.
struct TTables
{
    QString head;        // the bill table, keyed by intID
    QString headColumns; // the head columns the save writes
    QString live;        // a condition a stored bill meets, or empty
    QString lines;       // the line table, keyed by intID, intBillID the bill
    QString lineColumns; // the line columns the save writes
};

// What the saves of each kind write: a take-stock bill; an income or
// expense bill (a deleted one is gone); a stock bill, without the
// remaining lot and the direction of its entries, which the audit and the
// lot rebuild set.
const TTables& TakeStockBills();
const TTables& ExpenseBills();
const TTables& StockBills();

// The state of the bill, not yet taken.
TLoadedState Of(const TTables& tables, int billId);

// Takes the state of the bill now: before the bill is read, so that a
// change made while it is read refuses the next save.
TLoadedState Take(const TTables& tables, int billId, const QSqlDatabase& db);

// Inside the save's unit, after its writes: what was stored becomes the
// loaded state once the unit commits. A bill stored for the first time
// (whose state was never taken, or taken while there was no such bill)
// gets its state here.
void Saved(TLoadedState& state, const TTables& tables, int billId, const QSqlDatabase& db);

} // namespace StockBillState
