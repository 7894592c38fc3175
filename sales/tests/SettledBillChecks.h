#pragma once

// What must hold of the stored bills and cards after any run of desks, on
// one program or on several: each a query of the rows that break it, empty
// when all is well. A bill merged into another is paid through its parent;
// "a bill's lines" are its own lines and those of the bills merged into it.
#include "cards/MemberCardManage.h"
#include "core/Money.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"

#include <QStandardItemModel>
#include <QStringList>
#include <memory>

namespace SaleTest {

// The lines of bill b (the alias in the query that uses it): its own and
// those of the bills merged into it.
inline QString LinesOfBill(const QString& bill = QStringLiteral("b"))
{
    return QStringLiteral("(e.intBillID = %1.intID or e.intBillID in (select c.intID from Sale_Bill c"
                          " where c.intParentBillID = %1.intID))")
        .arg(bill);
}

// Settled bills, not voided (a void takes the payment back) nor merged into
// another, whose pay lines differ from their receivable, or whose
// receivable differs from what their lines come to (a bill taken out of a
// merge is not counted). An old time card pays in times, not money: its
// bills are reckoned by BillsNotPaidTheirTimes.
inline QStringList BillsNotPaidForTheirLines()
{
    return TestSql::rows(
        QStringLiteral(
            "select intID, decAccountReceivable, paid, lines from (select b.intID, b.decAccountReceivable,"
            " coalesce((select sum(p.decPayMoney) from Sale_BillPayDetails p where p.intBillID = b.intID"
            " and p.intType = 1), 0) as paid, coalesce((select sum(e.decDiscountTotal) from Sale_BillEntry e"
            " where %1), 0) as lines from Sale_Bill b where b.intIsAccount = 1"
            " and coalesce(b.intBackOut, 0) = 0"
            " and not exists (select 1 from Sale_Bill p where p.intID = b.intParentBillID)"
            " and not exists (select 1 from Sale_BillPayDetails p where p.intBillID = b.intID"
            " and p.intType = 1 and p.intPayMode = 4))"
            " where abs(paid - decAccountReceivable) > 0.004 or abs(lines - decAccountReceivable) > 0.004")
            .arg(LinesOfBill()));
}

// Settled bills, not voided, paid by an old time card (次卡) for other than
// one time a unit of their lines (a part of a unit takes a whole time).
inline QStringList BillsNotPaidTheirTimes()
{
    return TestSql::rows(
        QStringLiteral("select intID, times, units, merged from (select b.intID, (select sum(p.intPayTime)"
                       " from Sale_BillPayDetails p where p.intBillID = b.intID and p.intType = 1"
                       " and p.intPayMode = 4) as times, (select coalesce(sum(e.decAmount), 0)"
                       " from Sale_BillEntry e where %1) as units, (select count(*) from Sale_Bill c"
                       " where c.intParentBillID = b.intID) as merged from Sale_Bill b"
                       " where b.intIsAccount = 1 and coalesce(b.intBackOut, 0) = 0 and exists (select 1 "
                       "from Sale_BillPayDetails p"
                       " where p.intBillID = b.intID and p.intType = 1 and p.intPayMode = 4))"
                       " where times <> cast(units as integer) + (units > cast(units as integer))")
            .arg(LinesOfBill()));
}

// Lines paid by a package card's items (计次结算) more than once, or on a
// bill that is not theirs nor merged into it; and lines of a bill settled
// that way, of an item the card holds, left unpaid by the item.
inline QStringList LinesNotPaidByTheirItemOnce()
{
    const QString paidItems = QStringLiteral(
        "from Sale_PayItemTimeDetails t join Sale_BillPayDetails p on p.intID = t.intPayDetailID"
        " join Sale_Bill b on b.intID = p.intBillID where p.intType = 1");
    return TestSql::rows(QStringLiteral("select 'twice', t.intSaleEntryID, count(*) %1"
                                        " group by t.intSaleEntryID having count(*) > 1")
                             .arg(paidItems)) +
           TestSql::rows(QStringLiteral("select 'not its bill', b.intID, t.intSaleEntryID %1 and not exists"
                                        " (select 1 from Sale_BillEntry e where e.intID = t.intSaleEntryID"
                                        " and %2)")
                             .arg(paidItems, LinesOfBill())) +
           TestSql::rows(
               QStringLiteral(
                   "select 'unpaid', b.intID, e.intBillID, e.intID from Sale_Bill b join Sale_BillPayDetails "
                   "p"
                   " on p.intBillID = b.intID and p.intType = 1 and p.intPayMode = 7"
                   " join Sale_BillEntry e on %1 where b.intIsAccount = 1 and coalesce(b.intBackOut, 0) = 0"
                   " and e.intItemID in"
                   " (select s.intItemID from Card_AccountSet s where s.intCardID = p.intCardID)"
                   " and not exists (select 1 from Sale_PayItemTimeDetails t join Sale_BillPayDetails q"
                   " on q.intID = t.intPayDetailID where q.intBillID = b.intID and t.intSaleEntryID = "
                   "e.intID)")
                   .arg(LinesOfBill()));
}

// Bills with bills merged into them, settled or not, whose stored totals
// differ from those of their lines.
inline QStringList ParentsOffTheirLines()
{
    return TestSql::rows(
        QStringLiteral("select intID, decSaleTotal, sale, decDiscountTotal, discounted, decAccountReceivable"
                       " from (select b.intID, b.decSaleTotal, b.decDiscountTotal, b.decAccountReceivable,"
                       " (select coalesce(sum(e.decTotal), 0) from Sale_BillEntry e where %1) as sale,"
                       " (select coalesce(sum(e.decDiscountTotal), 0) from Sale_BillEntry e where %1)"
                       " as discounted from Sale_Bill b"
                       " where exists (select 1 from Sale_Bill c where c.intParentBillID = b.intID))"
                       " where abs(coalesce(decSaleTotal, 0) - sale) > 0.004"
                       " or abs(coalesce(decDiscountTotal, 0) - discounted) > 0.004"
                       " or abs(coalesce(decAccountReceivable, 0) - discounted) > 0.004")
            .arg(LinesOfBill()));
}

// Returned cards (退卡) of the list that still hold money or times, as the
// card window shows them or as their accounts add up; *returned counts the
// returned cards.
inline QStringList ReturnedCardsHolding(const QList<int>& cards, int* returned = nullptr)
{
    QStringList holding;
    if (returned)
        *returned = 0;
    for (int card : cards) {
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        if (!TMemberCardManage::LoadCard(card, table.get()))
            continue;
        const auto field = [&](const char* name) {
            return TMemberCardManage::Value(table.get(), QLatin1String(name));
        };
        if (field("StatusReason").toString() != QStringLiteral("退卡"))
            continue;
        if (returned)
            ++*returned;
        const QString shown = QStringLiteral("%1 shows %2 and %3 times")
                                  .arg(card)
                                  .arg(Money::fromVariant(field("Balance")).toString(2))
                                  .arg(field("Time").toInt());
        if (shown != QStringLiteral("%1 shows 0.00 and 0 times").arg(card))
            holding << shown;
        // Every account of the card, money and item times alike.
        holding << TestSql::rows(
            "select ? || ' account ' || a.intID || ' holds ' || coalesce(sum(d.intProperty * "
            "d.decAccountMoney), 0)"
            " || ' and ' || coalesce(sum(d.intProperty * coalesce(d.decAccountTime, d.intAccountTime, 0)), "
            "0) || ' times'"
            " from Member_Account a left join Member_AccountDetail d on d.intAccountID = a.intID"
            " where a.intMemberCardID = ? or a.intID in (select s.intAccountID from Card_AccountSet s"
            " where s.intCardID = ?) group by a.intID having abs(coalesce(sum(d.intProperty"
            " * d.decAccountMoney), 0)) > 0.00005 or abs(coalesce(sum(d.intProperty * "
            "coalesce(d.decAccountTime, d.intAccountTime, 0)),"
            " 0)) > 0.00005",
            {card, card, card});
    }
    return holding;
}

} // namespace SaleTest
