// Read-only questions of the sale bill window.
#include "sales/DM_Sale.h"

#include "core/BatchDataSet.h"
#include "core/DBTableEx.h"
#include "core/Errors.h"
#include "members/DM_Member.h"

namespace {

// The first row of a query on one bill id; an invalid value when none.
QVariant billValue(const QSqlDatabase& db, const QString& sql, int billId)
{
    // The statement must name its parameter :id. Callers turn the invalid value of a missing bill
    // into 0 with toInt().
    TDAOQuery q(db, sql);
    q.bind(QStringLiteral("id"), billId);
    q.open();
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

int TDM_Sale::GetBillSettleInfo(int billId) const
{
    // A failed query gives 0, just as a missing bill or a NULL column does, so a caller cannot
    // tell these cases apart.
    try {
        return billValue(connection(), QStringLiteral("select intIsAccount from Sale_Bill where intID = :id"),
                         billId)
            .toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

bool TDM_Sale::IsBillBackedOut(int billId) const
{
    // Any non-zero value counts as backed out, and an unknown bill as not. Unlike in
    // GetBillSettleInfo, an exception from the query reaches the caller.
    return billValue(connection(), QStringLiteral("select intBackOut from Sale_Bill where intID = :id"),
                     billId)
               .toInt() != 0;
}

bool TDM_Sale::IsBillStored(int billId) const
{
    // Ids of zero or below are answered without a query, so a bill that has no id yet counts as
    // not stored.
    return billId > 0 &&
           billValue(connection(), QStringLiteral("select count(*) from Sale_Bill where intID = :id"), billId)
                   .toInt() > 0;
}

int TDM_Sale::GetBillTrialer(int billId) const
{
    // Swallows a failed query in the same way as GetBillSettleInfo: 0 also covers a missing bill
    // and an empty column.
    try {
        return billValue(connection(), QStringLiteral("select intTrialer from Sale_Bill where intID = :id"),
                         billId)
            .toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

int TDM_Sale::GetParentBill(int billId, QString& parentCode) const
{
    // Cleared first so that the early returns do not leave an older code in the caller's string.
    parentCode.clear();
    if (billId <= 0)
        return 0;
    // The left join still gives a row for a bill without a parent; both columns are then NULL, and
    // the result is 0 with an empty code.
    TDAOQuery q(connection(),
                QStringLiteral("select b.intID, b.vhrBillCode as ParentBillCode"
                               " from Sale_Bill a left join Sale_Bill b on b.intID = a.intParentBillID"
                               " where a.intID = @nID"));
    // Here the parameter's name is passed with its @ sign, while bind() takes the name without the
    // colon.
    q.Params().setValue(QStringLiteral("@nID"), billId);
    q.open();
    if (!q.next())
        return 0;
    parentCode = q.value(1).toString();
    return q.value(0).toInt();
}

TDM_Sale::TBillPayInfo TDM_Sale::GetBillPayInfo(int billId) const
{
    // The two min() cases have no else, so rows of other pay modes give NULL and are ignored. Two
    // payments of mode 2 with surpluses 80 and 50 and one of mode 4 give a balance of 50; an else
    // 0 would make it 0. Points are summed over all pay modes.
    TDAOQuery q(
        connection(),
        QStringLiteral("select sum(case when intPayMode = 2 then decPayMoney else 0 end) as \"会员储值卡\","
                       " min(case when intPayMode = 2 then decMoneyCardSurplus end) as \"余额\","
                       " sum(case when intPayMode = 4 then intPayTime else 0 end) as \"次卡\","
                       " min(case when intPayMode = 4 then intTimeCardSurplus end) as \"剩余次数\","
                       " sum(case when intPayMode = 7 then decRealMoney else 0 end) as \"计次结算实收额\","
                       " sum(decAddCent) as \"积分\""
                       " from Sale_BillPayDetails where intType = 1 and intBillID = @nBillID"));
    q.Params().setValue(QStringLiteral("@nBillID"), billId);
    q.open();
    TBillPayInfo info;
    if (q.next()) {
        // Values are read by position, so the order of the select list and of these lines must
        // change together.
        info.cardPaid = Money::fromVariant(q.value(0));
        info.balance = Money::fromVariant(q.value(1));
        info.timesPaid = q.value(2).toInt();
        info.timesLeft = q.value(3).toInt();
        info.countedReceived = Money::fromVariant(q.value(4));
        info.points = q.value(5).toDouble();
    }
    return info;
}

int TDM_Sale::GetBillCardID(int billId) const
{
    // If several cards paid, the highest card id wins. max() returns one row even without
    // payments, and its NULL becomes 0.
    TDAOQuery q(connection(), QStringLiteral("select max(intCardID) from Sale_BillPayDetails"
                                             " where intBillID = @nBillID and intType = 1"));
    q.Params().setValue(QStringLiteral("@nBillID"), billId);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

bool TDM_Sale::IsBillCodeUsed(const QString& code) const
{
    // One hit is enough, hence the limit. No bill is left out of the search, so a stored bill's
    // own code also counts as used.
    TDAOQuery q(connection(),
                QStringLiteral("select intID from Sale_Bill where vhrBillCode = :code limit 1"));
    q.bind(QStringLiteral("code"), code);
    q.open();
    return q.next();
}

QList<TDM_Sale::TStoredPayment> TDM_Sale::GetBillPayments(int billId) const
{
    TDAOQuery q(
        connection(),
        QStringLiteral("select intPayMode, decPayMoney, decCashMoney, vhrCardNo, vhrMemberName"
                       " from Sale_BillPayDetails where intType = 1 and intBillID = :id order by intID"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    QList<TStoredPayment> payments;
    // The braces fill TStoredPayment by position, so its members, the select list and these values
    // have to keep one order.
    while (q.next())
        payments.append({q.value(0).toInt(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)),
                         q.value(3).toString(), q.value(4).toString()});
    return payments;
}

void TDM_Sale::ListCardTimeSurplus(int billId, int kind, QStringList& list) const
{
    QString sql;
    // Holds the bill id for kind 1 but is replaced by a card id for kind 2; both statements take
    // it as :id.
    int id = billId;
    if (kind == 1) {
        // Kind 1 lists what remained after this bill's payments, and only surpluses above zero.
        sql = QStringLiteral("select e.vhrItemName, t.decTimeSurplus from Sale_PayItemTimeDetails t"
                             " join Sale_BillPayDetails p on p.intID = t.intPayDetailID"
                             " left join Sale_BillEntry e on e.intID = t.intSaleEntryID"
                             " where p.intBillID = :id and p.intType = 1"
                             " and t.decTimeSurplus is not null and t.decTimeSurplus > 0 order by t.intID");
    } else if (kind == 2) {
        // Kind 2 lists the account sets of the card that GetBillCardID finds. It has no filter on
        // the surplus, so entries with 0 are listed too.
        id = GetBillCardID(billId);
        sql = QStringLiteral("select i.vhrName, a.decTimeSurplus from Card_AccountSet s"
                             " left join ProductItem i on i.intID = s.intItemID"
                             " left join Member_Account a on a.intID = s.intAccountID"
                             " where s.intCardID = :id and s.intAccountCate = 3 order by s.intID");
    } else {
        // Any other kind leaves the caller's list untouched.
        return;
    }
    TDAOQuery q(connection(), sql);
    q.bind(QStringLiteral("id"), id);
    q.open();
    // Lines are added behind what the list already holds. The 'g' format drops trailing zeros, so
    // 3.0 is shown as 3 and 2.5 as 2.5.
    while (q.next())
        list.append(q.value(0).toString() + QStringLiteral(" 剩余次数:") +
                    QString::number(q.value(1).toDouble(), 'g', 15));
}

bool TDM_Sale::GetBillDiscountSummary(bool withChildren, int billId, Money& discountTotal) const
{
    // Children are taken one level deep: bills whose parent is this bill, but not their own
    // children. With line totals of 10 and 5 here and 20 on a child, the sum is 35 with children
    // and 15 without.
    TDAOQuery q(connection(),
                withChildren ? QStringLiteral("select count(*), sum(decDiscountTotal) from Sale_BillEntry"
                                              " where intBillID = :id or intBillID in"
                                              " (select intID from Sale_Bill where intParentBillID = :id)")
                             : QStringLiteral("select count(*), sum(decDiscountTotal) from Sale_BillEntry"
                                              " where intBillID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    discountTotal = Money();
    // The count separates a bill without lines, which returns false, from one whose lines add up
    // to zero, which returns true.
    if (!q.next() || q.value(0).toInt() <= 0)
        return false;
    discountTotal = Money::fromVariant(q.value(1));
    return true;
}

QList<TSaleEntry> TDM_Sale::ClassicLines() const
{
    QList<TSaleEntry> lines;
    // In the new mode the list is empty, and the merged lines are left out as well.
    if (newMode())
        return lines;
    // The order of the result is fixed here: service lines, then product lines, then the merged
    // ones. A data set that is not open is skipped.
    for (const TBatchDataSet* entries : {m_serviceEntries, m_productEntries}) {
        if (!entries->IsOpen())
            continue;
        for (int r = 0; r < entries->RowCount(); ++r)
            lines << BillLines::EntryOf([&](const QString& field) { return entries->Value(r, field); });
    }
    return lines + m_mergedLines;
}

double TDM_Sale::GetEntriesTotal() const
{
    return newMode() ? 0 : BillLines::Sum(ClassicLines()).Amount();
}

bool TDM_Sale::CheckCardPassword(const QString& cardId, const QString& password) const
{
    // The member module keeps the one rule for a card's password.
    bool ok = false;
    // Surrounding blanks are accepted, but empty text or text such as "12a" clears ok and is
    // refused before the member module is asked.
    const int id = cardId.trimmed().toInt(&ok);
    return ok && DM_Member && DM_Member->VerifyCardPassword(id, password);
}

int TDM_Sale::GetFirstBillID() const
{
    // Without a navigator, this and the three methods below answer 0.
    return m_navigator ? int(m_navigator->GetFirstKey()) : 0;
}

int TDM_Sale::GetPriorBillID(int billId) const
{
    // The step starts from the billId given, so the caller has to pass the bill it stands on.
    return m_navigator ? int(m_navigator->GetPriorKey(billId)) : 0;
}

int TDM_Sale::GetNextBillID(int billId) const
{
    return m_navigator ? int(m_navigator->GetNextKey(billId)) : 0;
}

int TDM_Sale::GetLastBillID() const
{
    // The navigator's key is cast to int here as in the other three, so bill ids must fit that
    // type.
    return m_navigator ? int(m_navigator->GetLastKey()) : 0;
}
