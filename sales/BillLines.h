#pragma once

#include "core/Money.h"
#include "sales/SaleEntryRecords.h"

#include <QList>
#include <QSqlDatabase>
#include <functional>

class TDAOQuery;

// What a bill is paid for: its own lines and those of the bills merged into
// it (合单). Both desk modes, the payment and the stored totals sum them
// here, so that a bill's figures are always its lines'.
struct TBillLineSums
{
    Money saleTotal;      // 合计: before discount
    Money discountTotal;  // 折后合计
    Money amount;         // the quantities: a time card pays one time a unit
    int timeItemOnly = 0; // lines with nothing to pay in money: a time item pays them

    // One line: its total, its money after discount and its quantity.
    void Add(Money total, Money discounted, double quantity, bool onlyTimeItem = false);
    double Amount() const { return amount.toDouble(); }
};

// The round-off of a bill's after-discount total (sale settings 219, 240).
struct TBillRoundOff
{
    double threshold = 0; // 0: no round-off
    bool up = false;
};

// A bill's money figures from its lines' sums.
struct TBillFigures
{
    Money saleTotal;
    Money discountTotal;
    Money preferential;
    Money receivable;

    // The round-off sets the preferential money (优惠金额); without it the
    // money typed stays.
    static TBillFigures Of(const TBillLineSums& sums, Money typedPreferential, const TBillRoundOff& roundOff);
    static Money Preferential(Money discountTotal, Money typed, const TBillRoundOff& roundOff);
    // 应收: the after-discount total less the preferential money, to the
    // cent; nothing while the after-discount total is not above 0.
    static Money Receivable(Money discountTotal, Money preferential);
};

namespace BillLines {

// The discounted money of a line: the stored one, else its total at its
// discount (none: the total).
Money Discounted(Money total, const QVariant& discountTotal, const QVariant& discount);

// A line from the values of a Sale_BillEntry row, by column name.
TSaleEntry EntryOf(const std::function<QVariant(const QString& column)>& value);
TSaleEntry EntryOf(const TDAOQuery& row);

// Sums the lines; onlyTimeItem tells of a line with nothing to pay in money
// whether a time item of the bill's card pays it (none: no line is).
TBillLineSums Sum(const QList<TSaleEntry>& lines,
                  const std::function<bool(int itemId, double amount)>& onlyTimeItem = {});

// The stored lines of the bills merged into the bill, in their order.
QList<TSaleEntry> MergedLines(const QSqlDatabase& db, int billId);
// The stored lines of the bill and of the bills merged into it.
QList<TSaleEntry> StoredLines(const QSqlDatabase& db, int billId);

// Inside the unit that changed the bill's lines or the bills merged into
// it: its stored totals become those of its stored lines (its own and its
// merged bills'), its preferential money as typed unless the round-off sets
// it. True when a figure was written; false also for a bill that is gone.
bool StoreTotals(const QSqlDatabase& db, int billId, const TBillRoundOff& roundOff);

} // namespace BillLines
