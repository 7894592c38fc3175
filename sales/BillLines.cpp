/*
 * Reads Sale_BillEntry rows into line records, sums them and works out a bill's money figures from
 * the sums. StoreTotals runs the whole path: StoredLines fetches the lines, Sum adds them up,
 * TBillFigures::Of derives the four figures, and the bill's row is updated when one of them
 * differs. A null column is kept apart from a stored 0 along the way, since the two lead to
 * different money. Merged bills are followed one level down, by their intParentBillID.
 */
#include "sales/BillLines.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/WriteChecks.h"

namespace {

std::optional<Money> optionalMoney(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

// A stored figure differs from the one worked out (an empty one always does).
bool differs(const QVariant& stored, Money figure)
{
    return stored.isNull() || Money::fromVariant(stored) != figure;
}

// The sql must carry a :bill placeholder and return the columns EntryOf reads; the lines keep the
// order the sql gives them.
QList<TSaleEntry> readLines(const QSqlDatabase& db, const QString& sql, int billId)
{
    TDAOQuery q(db, sql);
    q.bind(QStringLiteral("bill"), billId);
    q.open();
    QList<TSaleEntry> lines;
    while (q.next())
        lines << BillLines::EntryOf(q);
    return lines;
}

} // namespace

void TBillLineSums::Add(Money total, Money discounted, double quantity, bool onlyTimeItem)
{
    saleTotal += total;
    discountTotal += discounted;
    // Quantities are added up as Money; Amount() turns the finished sum back into a double.
    amount += Money::fromDouble(quantity);
    if (onlyTimeItem)
        ++timeItemOnly;
}

Money TBillFigures::Preferential(Money discountTotal, Money typed, const TBillRoundOff& roundOff)
{
    // With a threshold of 0 the typed money passes through; with any other the typed money is
    // ignored.
    if (roundOff.threshold == 0)
        return typed;
    Money rounded;
    Money dropped;
    // The call hands back both the rounded total and the part dropped. Only the dropped part is
    // needed, because Receivable subtracts it from the same total: 100.30 with 0.30 dropped leaves
    // 100.00.
    TDMSys::RoundOffAmount(roundOff.up, rounded, discountTotal, Money::fromDouble(roundOff.threshold),
                           dropped);
    return dropped;
}

Money TBillFigures::Receivable(Money discountTotal, Money preferential)
{
    return discountTotal > Money() ? (discountTotal - preferential).rounded2() : Money();
}

TBillFigures TBillFigures::Of(const TBillLineSums& sums, Money typedPreferential,
                              const TBillRoundOff& roundOff)
{
    TBillFigures f;
    f.saleTotal = sums.saleTotal;
    f.discountTotal = sums.discountTotal;
    // Must come before the receivable, which subtracts the preferential money found here and not
    // the typed one.
    f.preferential = Preferential(sums.discountTotal, typedPreferential, roundOff);
    f.receivable = Receivable(sums.discountTotal, f.preferential);
    return f;
}

namespace BillLines {

Money Discounted(Money total, const QVariant& discountTotal, const QVariant& discount)
{
    // A stored 0 is not null, so it wins over the discount and the line stays free.
    if (!discountTotal.isNull())
        return Money::fromVariant(discountTotal);
    // The discount is a factor, not a percentage: a total of 200 at 0.85 gives 170. A null
    // discount leaves 200.
    return discount.isNull() ? total : total.mul(discount.toDouble());
}

TSaleEntry EntryOf(const TDAOQuery& q)
{
    // The query must already stand on a row; the lambda borrows it just for this call.
    return EntryOf([&q](const QString& column) { return q.value(column); });
}

TSaleEntry EntryOf(const std::function<QVariant(const QString& column)>& value)
{
    const auto v = [&value](const char* column) { return value(QLatin1String(column)); };
    TSaleEntry e;
    e.intID = v("intID").toInt();
    e.intBillID = v("intBillID").toInt();
    e.intItemType = v("intItemType").toInt();
    e.intItemID = v("intItemID").toInt();
    e.vhrItemCode = v("vhrItemCode").toString();
    e.vhrItemName = v("vhrItemName").toString();
    e.vhrItemType = v("vhrItemType").toString();
    e.vhrSpec = v("vhrSpec").toString();
    e.vhrModel = v("vhrModel").toString();
    e.intUnit = v("intUnit").toInt();
    e.vhrUnitName = v("vhrUnitName").toString();
    e.decAmount = v("decAmount").toDouble();
    e.decPrice = Money::fromVariant(v("decPrice"));
    e.decTotal = Money::fromVariant(v("decTotal"));
    e.decDiscount = v("decDiscount").toDouble();
    // Needs decTotal, set above, as its fallback. It takes the raw discount column rather than
    // e.decDiscount, where a null has already become 0 and would bring the line's money to 0.
    e.decDiscountTotal = Discounted(e.decTotal, v("decDiscountTotal"), v("decDiscount"));
    e.vhrEmployeeName = v("vhrEmployeeName").toString();
    e.intTempID = v("intTempID").toInt();
    e.decPayMoney = optionalMoney(v("decPayMoney"));
    e.decPayFundMoney = optionalMoney(v("decPayFundMoney"));
    e.vhrNote = v("vhrNote").toString();
    return e;
}

TBillLineSums Sum(const QList<TSaleEntry>& lines,
                  const std::function<bool(int itemId, double amount)>& onlyTimeItem)
{
    TBillLineSums sums;
    // The callback is asked only about lines whose discounted money is zero, and an empty one is
    // never called. Lines of 100 discounted to 80 and 50 discounted to 0, the second paid by a
    // time item, give 150, 80 and a timeItemOnly of 1.
    for (const TSaleEntry& e : lines)
        sums.Add(e.decTotal, e.decDiscountTotal, e.decAmount,
                 e.decDiscountTotal.isZero() && onlyTimeItem && onlyTimeItem(e.intItemID, e.decAmount));
    return sums;
}

QList<TSaleEntry> MergedLines(const QSqlDatabase& db, int billId)
{
    // Without this, an id of 0 would match any bills whose parent is stored as 0.
    if (billId <= 0)
        return {};
    return readLines(
        db,
        // Led by the bills merged in (an index each): a join lets the planner
        // read every line where hardly any bill is merged.
        QStringLiteral("select * from Sale_BillEntry where intBillID in"
                       " (select intID from Sale_Bill where intParentBillID = :bill) order by intID"),
        billId);
}

QList<TSaleEntry> StoredLines(const QSqlDatabase& db, int billId)
{
    if (billId <= 0)
        return {};
    // The bill's own lines come first, then the merged ones, each group by intID.
    return readLines(db,
                     QStringLiteral("select * from Sale_BillEntry where intBillID = :bill order by intID"),
                     billId) +
           MergedLines(db, billId);
}

bool StoreTotals(const QSqlDatabase& db, int billId, const TBillRoundOff& roundOff)
{
    WriteCheck::RequireUnit(db);
    // The columns are read by position below, so their order here must match the indexes 0 to 3.
    TDAOQuery bill(db, QStringLiteral("select decSaleTotal, decDiscountTotal, decPreferentialMoney,"
                                      " decAccountReceivable from Sale_Bill where intID = :bill"));
    bill.bind(QStringLiteral("bill"), billId);
    bill.open();
    if (!bill.next())
        return false;
    // The stored preferential money goes in as the typed one, so without a round-off it comes out
    // unchanged.
    const TBillFigures f =
        TBillFigures::Of(Sum(StoredLines(db, billId)), Money::fromVariant(bill.value(2)), roundOff);
    // A null in one of the three totals forces a write even when the figure is 0. The preferential
    // money has no null test, so without a round-off it never causes a write by itself.
    const bool changed = differs(bill.value(0), f.saleTotal) || differs(bill.value(1), f.discountTotal) ||
                         Money::fromVariant(bill.value(2)) != f.preferential ||
                         differs(bill.value(3), f.receivable);
    if (!changed)
        return false;
    TDAOQuery update(
        db, QStringLiteral("update Sale_Bill set decSaleTotal = :sale, decDiscountTotal = :discounted,"
                           " decPreferentialMoney = :preferential, decAccountReceivable = :receivable"
                           " where intID = :bill"));
    update.bind(QStringLiteral("sale"), f.saleTotal.toVariant())
        .bind(QStringLiteral("discounted"), f.discountTotal.toVariant())
        .bind(QStringLiteral("preferential"), f.preferential.toVariant())
        .bind(QStringLiteral("receivable"), f.receivable.toVariant())
        .bind(QStringLiteral("bill"), billId);
    update.execute();
    return true;
}

} // namespace BillLines
