// The money that came in and went out through member cards, as the reports
// and the business-day figures read it: deposits and withdrawals by pay
// mode, member-credit repayments, totals by card type and the top-up and
// withdrawal lists.
#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/SqlDates.h"
#include "core/StrTools.h"
#include "core/dm_DAO_LedgerBook.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QStandardItemModel>

namespace {

// The main connection, used by the lists and by the overloads that take no database. Work on
// another thread has to go through the overloads that are given a connection.
QSqlDatabase dbMemberCardMoney()
{
    return DMSys->Connection();
}

// The pay columns of a top-up: the amount of the first top-up pay line of
// each pay mode that points to the bill (by intBillID) or to the deposit
// detail (by intExtraID).
struct PayColumn
{
    const char* name;
    int payMode;
};
// The names serve both as column aliases in the SQL and as the keys by which addPays and the lists
// read the results, so a name changed here must be changed in addPays too. The order of the
// entries is the order of the columns in the list texts.
const PayColumn kPayColumns[] = {
    {"现金收入", 1}, {"优惠券", 5}, {"银行卡", 6}, {"会员挂账", 10}, {"免单", 8},
};

// Builds a subselect for one pay mode, to be placed in a query whose main table has the alias a
// and an intID. Only the line with the lowest id counts: cash lines of 100 (id 5) and 50 (id 9) on
// one bill give 100. A bill without a line of that mode gives 0, not null. The link is pasted into
// the SQL as a column name, so it must come from code and not from input.
QString payColumn(const QString& link, int payMode)
{
    return QStringLiteral("coalesce((select p.decPayMoney from Sale_BillPayDetails p where p.intType = 2"
                          " and p.%1 = a.intID and p.intPayMode = %2 order by p.intID limit 1), 0)")
        .arg(link)
        .arg(payMode);
}

// ", sum(<pay column>) as 现金收入, ..." (summed) or without the sum.
QString payColumns(const QString& link, bool summed)
{
    // The text starts with a comma, so the calling select needs at least one item before it. The
    // summed form is for queries that group or total bills, the plain form for one row per bill.
    QString sql;
    for (const PayColumn& c : kPayColumns) {
        const QString expr = payColumn(link, c.payMode);
        sql += QStringLiteral(", ") + (summed ? QStringLiteral("sum(%1)").arg(expr) : expr) +
               QStringLiteral(" as ") + QString::fromUtf8(c.name);
    }
    return sql;
}

Money money(TDAOQuery& q, const QString& field)
{
    return Money::fromVariant(q.value(field));
}

// The date range of the lists: from the begin date-time to the end
// date-time; an end given as a date alone takes in that whole day, as the
// sums do.
struct ListRange
{
    // Stays false unless both dates could be read; the lists then return empty without running a
    // query.
    bool valid = false;
    QString begin, end;
    bool endExclusive = false;
    QString cardNo;
    int empId = 0;
};

ListRange listRange(const QString& condition)
{
    ListRange r;
    const QString beginText = TStrTools::GetNameValue(condition, QStringLiteral("BeginDate")).trimmed();
    const QString endText = TStrTools::GetNameValue(condition, QStringLiteral("EndDate")).trimmed();
    // Both dates are required: if either is missing or unreadable, the range stays invalid, and
    // the card number and employee are not even read.
    if (!IsValidDateValue(beginText, true) || !IsValidDateValue(endText, true))
        return r;
    const QDateTime begin = DbTime::fromText(beginText);
    QDateTime end = DbTime::fromText(endText);
    if (!begin.isValid() || !end.isValid())
        return r;
    // Ten characters or fewer means a date without a time. An end of 2024-03-05 becomes 2024-03-06
    // 00:00 and is compared with "<", so a bill at 23:59:59 on the 5th is still included. An end
    // with a time is kept as given and compared with "<=".
    if (endText.size() <= 10) {
        end = QDateTime(end.date().addDays(1), QTime(0, 0));
        r.endExclusive = true;
    }
    r.valid = true;
    r.begin = DbTime::toText(begin);
    r.end = DbTime::toText(end);
    r.cardNo = TStrTools::GetNameValue(condition, QStringLiteral("CardNO")).trimmed();
    // Text that is not a number turns into 0, which means no employee filter.
    r.empId = TStrTools::GetNameValue(condition, QStringLiteral("EmpId")).trimmed().toInt();
    return r;
}

// Returns text starting with " and", so the query must already have a where clause; the lists use
// "intID > 0" for that. The column names are pasted in, while the values stay placeholders for
// bindRange. The employee test has no table alias, so the queried table itself must have
// intCreateManID.
QString rangeCondition(const ListRange& r, const QString& timeColumn, const QString& cardColumn)
{
    QString sql;
    if (!r.cardNo.isEmpty())
        sql += QStringLiteral(" and (%1 = :cardNo)").arg(cardColumn);
    sql += QStringLiteral(" and (%1 >= :begin and %1 %2 :end)")
               .arg(timeColumn, r.endExclusive ? QStringLiteral("<") : QStringLiteral("<="));
    if (r.empId > 0)
        sql += QStringLiteral(" and intCreateManID = :empId");
    return sql;
}

// Must follow the same tests as rangeCondition, so that a placeholder is bound exactly when the
// SQL contains it. A filter added to one of the two needs its match in the other.
void bindRange(TDAOQuery& q, const ListRange& r)
{
    if (!r.cardNo.isEmpty())
        q.bind(QStringLiteral("cardNo"), r.cardNo);
    q.bind(QStringLiteral("begin"), r.begin);
    q.bind(QStringLiteral("end"), r.end);
    if (r.empId > 0)
        q.bind(QStringLiteral("empId"), r.empId);
}

// A field's text as the reports read it: amounts in the general float
// format, nulls empty.
QString itemText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // Fifteen significant digits hide binary rounding and drop trailing zeros: a sum of 0.1 and
    // 0.2 reads "0.3", and 12.50 reads "12.5".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Runs the prepared query and adds one text per row, with the items in the order given. Each item
// has to be a column of the result. Rows are appended, so the callers clear the list first.
void listRows(TDAOQuery& q, const QStringList& items, QStringList& list)
{
    q.open();
    while (q.next()) {
        QString text;
        for (const QString& item : items)
            TStrTools::AddNameValue(text, item, itemText(q.value(item)));
        list << text;
    }
}

QStringList payColumnNames()
{
    QStringList names;
    for (const PayColumn& c : kPayColumns)
        names << QString::fromUtf8(c.name);
    return names;
}

} // namespace

void TDM_Model_Member::SumDepositsAndWithdrawals(const QString& cardNo, const QVariant& beginDate,
                                                 const QVariant& endDate, TCardMoneySums& sums)
{
    SumDepositsAndWithdrawals(dbMemberCardMoney(), cardNo, beginDate, endDate, sums);
}

void TDM_Model_Member::SumDepositsAndWithdrawals(const QSqlDatabase& db, const QString& cardNo,
                                                 const QVariant& beginDate, const QVariant& endDate,
                                                 TCardMoneySums& sums)
{
    // Cleared before the dates are checked, so an invalid date gives zeros and not the figures of
    // an earlier call.
    sums = {};
    if (!IsValidDateValue(beginDate, false) || !IsValidDateValue(endDate, false))
        return;
    // Any time of day in the two dates is dropped. The upper limit is the day after the last one
    // and is itself excluded: 2024-03-01 to 2024-03-31 runs up to, but not including, 2024-04-01.
    const QDate first = DbTime::fromText(beginDate.toString()).date();
    const QDate last = DbTime::fromText(endDate.toString()).date();
    const QString d1 = DbTime::toText(first);
    const QString after = DbTime::toText(last.addDays(1));
    // An empty card number means all cards. The flag decides both the SQL conditions and the
    // binding below, which have to agree.
    const bool byCard = !cardNo.isEmpty();
    // Whole days as a range of the stored time, which its index serves.
    auto dates = [](const QString& column) {
        return QStringLiteral(" and (%1 >= :d1 and %1 < :dAfter)").arg(column);
    };
    auto bind = [&](TDAOQuery& q) {
        q.bind(QStringLiteral("d1"), d1);
        q.bind(QStringLiteral("dAfter"), after);
        if (byCard)
            q.bind(QStringLiteral("cardNo"), cardNo);
    };
    // Adds to the sums instead of setting them, because it runs once for the account details and
    // once more for the package bills.
    auto addPays = [&](TDAOQuery& q) {
        sums.cash += money(q, QStringLiteral("现金收入"));
        sums.coupon += money(q, QStringLiteral("优惠券"));
        sums.bankCard += money(q, QStringLiteral("银行卡"));
        sums.memberCredit += money(q, QStringLiteral("会员挂账"));
        sums.freeBill += money(q, QStringLiteral("免单"));
    };

    // Money and time cards through the details of their accounts. The
    // details' money and their pay lines are each added up per account
    // first, so that an account's type (and card) is looked up once per
    // account, not once per detail; of each pay mode the first top-up line
    // of a detail counts, found from the detail along the lines' index of
    // their detail (the planner would read every pay line instead).
    {
        // Appended to both halves of the statement, so each half must name its grouped subquery t
        // and give it an intAccountID. Accounts of type 1 or without a type pass; the points
        // accounts (type 3) stay out.
        QString accountTest =
            QStringLiteral(" where exists(select 1 from Member_Account where intID = t.intAccountID"
                           " and (intType is null or intType = 1))");
        // The number is looked up from the account to its card, so it is compared with the one the
        // card holds now.
        if (byCard)
            accountTest += QStringLiteral(" and ((select y.vhrCardNO from Member_CardInfo y"
                                          " where y.intID = (select z.intMemberCardID from Member_Account z"
                                          " where z.intID = t.intAccountID)) = :cardNo)");
        QString paySums, payTotals, payModes;
        // Builds three matching pieces from the pay column table: a sum per mode within an
        // account, the total of those sums over the accounts, and the list of modes, here "1, 5,
        // 6, 10, 8". A mode added to the table is therefore queried at once, but reaches the
        // result only when addPays reads it.
        for (const PayColumn& c : kPayColumns) {
            const QString name = QString::fromUtf8(c.name);
            paySums +=
                QStringLiteral(", sum(case when p.intPayMode = %1 then p.decPayMoney else 0 end) as %2")
                    .arg(c.payMode)
                    .arg(name);
            payTotals += QStringLiteral("%1sum(t.%2) as %2")
                             .arg(payTotals.isEmpty() ? QString() : QStringLiteral(", "), name);
            payModes += (payModes.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(c.payMode);
        }
        // "+" keeps the planner from reading every detail in account order
        // to spare sorting the range's few.
        const QString details =
            QStringLiteral(" where a.intDataType in (1, 2)") + dates(QStringLiteral("a.dtmOPDateTime"));
        // The first half totals the money, the second the pay lines. Each is an aggregate without
        // an outer grouping and so gives exactly one row, which makes the cross join one row as
        // well. Joining the pay lines directly to the first half would count a detail's money once
        // per line: 100 paid as 60 cash and 40 by card would become 200. Deposits count
        // decFundMoney, withdrawals decAccountMoney. SQLite refuses the statement if the index
        // named in "indexed by" is missing, so that index must not be renamed or dropped alone.
        TDAOQuery q(
            db,
            QStringLiteral(
                "select s.*, p.* from (select sum(t.paid) as 实收金额, sum(t.withdrawn) as 取款金额"
                " from (select a.intAccountID,"
                " sum(case when a.intDataType = 1 then a.decFundMoney else 0 end) as paid,"
                " sum(case when a.intDataType = 2 then a.decAccountMoney else 0 end) as withdrawn"
                " from Member_AccountDetail a") +
                details + QStringLiteral(" group by +a.intAccountID) t") + accountTest +
                QStringLiteral(") s cross join (select ") + payTotals +
                QStringLiteral(" from (select a.intAccountID") + paySums +
                QStringLiteral(
                    " from Member_AccountDetail a cross join Sale_BillPayDetails p"
                    " indexed by IX_Sale_BillPayDetails_Extra on p.intExtraID = a.intID and p.intType = 2") +
                details + QStringLiteral(" and p.intPayMode in (") + payModes +
                QStringLiteral(
                    ") and p.intID = (select min(z.intID) from Sale_BillPayDetails z"
                    " where z.intExtraID = a.intID and z.intType = 2 and z.intPayMode = p.intPayMode)"
                    " group by +a.intAccountID) t") +
                accountTest + QStringLiteral(") p"));
        bind(q);
        q.open();
        if (q.next()) {
            sums.paid += money(q, QStringLiteral("实收金额"));
            sums.withdrawn += money(q, QStringLiteral("取款金额"));
            addPays(q);
        }
    }
    // Package cards through their bills and withdrawal records.
    {
        // Here the pay lines are found through the bill id, not the detail id. The card number is
        // compared with the one written on the bill, unlike the account query above, which looks
        // it up from the card.
        TDAOQuery q(db, QStringLiteral("select sum(a.decFUNDMoney) as 实收金额") +
                            payColumns(QStringLiteral("intBillID"), true) +
                            QStringLiteral(" from SaveMoneyBill a where a.intSaleType = 3") +
                            (byCard ? QStringLiteral(" and (a.vhrMemberCardNO = :cardNo)") : QString()) +
                            dates(QStringLiteral("a.dtmCreateTime")));
        bind(q);
        q.open();
        if (q.next()) {
            sums.paid += money(q, QStringLiteral("实收金额"));
            addPays(q);
        }
    }
    {
        // The sale type limit matters: withdrawals from money cards are already counted from their
        // account details, and a record of one here would otherwise be added a second time.
        TDAOQuery q(db, QStringLiteral("select sum(a.decMoney) as 取款金额 from Card_WithdrawalRecords a"
                                       " where a.intSaleType = 3") +
                            (byCard ? QStringLiteral(" and ((select z.vhrCardNO from Member_CardInfo z"
                                                     " where z.intID = a.intCardID) = :cardNo)")
                                    : QString()) +
                            dates(QStringLiteral("a.dtmTime")));
        bind(q);
        q.open();
        if (q.next())
            sums.withdrawn += money(q, QStringLiteral("取款金额"));
    }
}

void TDM_Model_Member::SumCreditRepayments(const QDate& begin, const QDate& end, Money& cash, Money& bankCard,
                                           Money& freeBill)
{
    SumCreditRepayments(dbMemberCardMoney(), begin, end, cash, bankCard, freeBill);
}

// Totals the pay lines of type 3, while top-ups use type 2 in the same table. Only modes 1, 6 and
// 8 have a result; a repayment line in another mode is not reported anywhere here.
void TDM_Model_Member::SumCreditRepayments(const QSqlDatabase& db, const QDate& begin, const QDate& end,
                                           Money& cash, Money& bankCard, Money& freeBill)
{
    // Cleared first, so the three results do not keep the caller's old values if the query raises.
    cash = bankCard = freeBill = Money();
    TDAOQuery q(
        db, QStringLiteral("select sum(case when intPayMode = 1 then decPayMoney else 0 end)"
                           " as 挂账还款_现金,"
                           " sum(case when intPayMode = 6 then decPayMoney else 0 end) as 挂账还款_银行卡,"
                           " sum(case when intPayMode = 8 then decPayMoney else 0 end) as 挂账还款_免单"
                           " from Sale_BillPayDetails where (intType = 3)"
                           " and (dtmPayTime >= :begin and dtmPayTime < :after)"));
    q.bind(QStringLiteral("begin"), DbTime::toText(begin));
    // The end day is included in full: with begin and end both 2024-05-10, lines from the start of
    // the 10th up to the start of the 11th count.
    q.bind(QStringLiteral("after"), DbTime::toText(end.addDays(1)));
    q.open();
    if (q.next()) {
        cash = money(q, QStringLiteral("挂账还款_现金"));
        bankCard = money(q, QStringLiteral("挂账还款_银行卡"));
        freeBill = money(q, QStringLiteral("挂账还款_免单"));
    }
}

// The names must match the columns selected in ReadCardTypeTotals, which fills each row by looking
// them up.
QStringList TDM_Model_Member::CardTypeTotalFields()
{
    return {QStringLiteral("vhrCode"),      QStringLiteral("vhrName"),    QStringLiteral("intSaleType"),
            QStringLiteral("intCardCount"), QStringLiteral("decSurplus"), QStringLiteral("decTimeSurplus"),
            QStringLiteral("decFUNDMoney")};
}

void TDM_Model_Member::LoadCardTypeTotals(QStandardItemModel* table)
{
    // The table is emptied before the query runs, so a database error leaves it empty and not with
    // old rows.
    MemoryTable::Empty(table);
    for (const QVariantMap& row : ReadCardTypeTotals(dbMemberCardMoney()))
        MemoryTable::Append(table, row);
}

QList<QVariantMap> TDM_Model_Member::ReadCardTypeTotals(const QSqlDatabase& db)
{
    // Per usable card: a money card's accounts are linked by card id, a
    // package card's through its account set; a time card counts its times.
    const QString card = QStringLiteral("c.intID");
    // Both helpers return an SQL expression for one card, not a value; it is evaluated for each
    // card row c inside the grouped subquery.
    const auto linked = [&card](const char* column) {
        return TLedgerBook::CardMovementsSum(card, QLatin1String(column));
    };
    const auto package = [&card](const char* column) {
        return TLedgerBook::PackageMovementsSum(card, QLatin1String(column));
    };
    // The left join keeps a card type that has no usable card, with null in its count and sums. A
    // card without a sale type is treated as a money card. The cases have no else, so a card that
    // does not fit gives null, which sum skips: a type holding only time cards has times but a
    // null decSurplus. The five expressions go into one arg call, which replaces the markers in a
    // single pass, so text inside an inserted expression is not taken for a marker.
    const QString sql =
        QStringLiteral(
            "select a.vhrCode, a.vhrName, a.intSaleType, t.intCardCount, t.decSurplus, t.decTimeSurplus,"
            " t.decFUNDMoney from Member_CardType a left join ("
            " select c.intCardTypeID, count(*) as intCardCount,"
            " sum(case when coalesce(c.intSaleType, 1) = 1 then %1 when c.intSaleType = 3 then %2 end)"
            " as decSurplus,"
            " sum(case when c.intSaleType = 2 then c.intTime when c.intSaleType = 3 then %3 end)"
            " as decTimeSurplus,"
            " sum(case when coalesce(c.intSaleType, 1) = 1 then %4 when c.intSaleType = 3 then %5 end)"
            " as decFUNDMoney"
            " from Member_CardInfo c where (c.intStatus is null or c.intStatus = 0)"
            " group by c.intCardTypeID) t on t.intCardTypeID = a.intID"
            " where (a.intIsStop is null or a.intIsStop = 0) order by a.intShowNO, a.vhrCode")
            .arg(linked("decAccountMoney"), package("decAccountMoney"), package("decAccountTime"),
                 linked("decFundMoney"), package("decFundMoney"));
    TDAOQuery q(db, sql);
    q.open();
    const QStringList fields = CardTypeTotalFields();
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, q.value(f));
        rows << row;
    }
    return rows;
}

// Gives one text per day that has top-up bills; days without any are left out. Bills of every sale
// type count, whereas SumDepositsAndWithdrawals reads only package bills from this table.
void TDM_Model_Member::ListTopUpTotalsByDate(const QString& condition, QStringList& list)
{
    list.clear();
    const ListRange r = listRange(condition);
    if (!r.valid)
        return;
    // The same expression is selected, grouped by and sorted by, so the three must stay identical.
    // It is inserted into its own pieces of the SQL before they are joined, which keeps the other
    // pieces out of the replacement.
    const QString day = SqlDates::DateOf(QStringLiteral("a.dtmCreateTime"));
    TDAOQuery q(dbMemberCardMoney(),
                QStringLiteral("select %1 as 日期").arg(day) + payColumns(QStringLiteral("intBillID"), true) +
                    QStringLiteral(", sum(a.decAccountMoney) as 充值金额, sum(a.decFUNDMoney) as 实收金额"
                                   " from SaveMoneyBill a where a.intID > 0") +
                    rangeCondition(r, QStringLiteral("a.dtmCreateTime"), QStringLiteral("vhrMemberCardNO")) +
                    QStringLiteral(" group by %1 order by %1").arg(day));
    bindRange(q, r);
    listRows(q,
             QStringList{QStringLiteral("日期")} + payColumnNames() +
                 QStringList{QStringLiteral("充值金额"), QStringLiteral("实收金额")},
             list);
}

// Gives one text per bill, so the pay columns are taken without a sum. The last two columns repeat
// decAccountMoney and decFUNDMoney under the names that the daily totals use.
void TDM_Model_Member::ListTopUpBills(const QString& condition, QStringList& list)
{
    list.clear();
    const ListRange r = listRange(condition);
    if (!r.valid)
        return;
    TDAOQuery q(dbMemberCardMoney(),
                QStringLiteral("select a.*") + payColumns(QStringLiteral("intBillID"), false) +
                    QStringLiteral(", a.decAccountMoney as 充值金额, a.decFUNDMoney as 实收金额"
                                   " from SaveMoneyBill a where a.intID > 0") +
                    rangeCondition(r, QStringLiteral("a.dtmCreateTime"), QStringLiteral("vhrMemberCardNO")) +
                    QStringLiteral(" order by a.dtmCreateTime, a.intID"));
    bindRange(q, r);
    listRows(q,
             QStringList{QStringLiteral("intID"), QStringLiteral("uGUID"), QStringLiteral("vhrCode"),
                         QStringLiteral("intMemberCardID"), QStringLiteral("vhrMemberCardNO"),
                         QStringLiteral("vhrMemberCardType"), QStringLiteral("vhrMemberName"),
                         QStringLiteral("intSaleType"), QStringLiteral("decFUNDMoney"),
                         QStringLiteral("decAccountMoney"), QStringLiteral("intTime"),
                         QStringLiteral("decFundSurplus"), QStringLiteral("decAccountSurplus"),
                         QStringLiteral("intTimeSurplus"), QStringLiteral("intCreateManID"),
                         QStringLiteral("vhrCreateMan"), QStringLiteral("dtmCreateTime")} +
                 payColumnNames() + QStringList{QStringLiteral("充值金额"), QStringLiteral("实收金额")},
             list);
}

// Withdrawals of 30 and 20 on the same day become one text with 50. There are no pay columns, as
// the amount comes straight from the withdrawal records.
void TDM_Model_Member::ListWithdrawalTotalsByDate(const QString& condition, QStringList& list)
{
    list.clear();
    const ListRange r = listRange(condition);
    if (!r.valid)
        return;
    const QString day = SqlDates::DateOf(QStringLiteral("dtmTime"));
    TDAOQuery q(dbMemberCardMoney(),
                QStringLiteral("select %1 as 日期, sum(decMoney) as 取款金额 from Card_WithdrawalRecords"
                               " where intID > 0")
                        .arg(day) +
                    rangeCondition(r, QStringLiteral("dtmTime"), QStringLiteral("vhrCardNO")) +
                    QStringLiteral(" group by %1 order by %1").arg(day));
    bindRange(q, r);
    listRows(q, {QStringLiteral("日期"), QStringLiteral("取款金额")}, list);
}

// Filters by the card number stored in the record itself, while SumDepositsAndWithdrawals finds it
// through the card id. The two can differ for a card whose number in Member_CardInfo is no longer
// the recorded one.
void TDM_Model_Member::ListWithdrawals(const QString& condition, QStringList& list)
{
    list.clear();
    const ListRange r = listRange(condition);
    if (!r.valid)
        return;
    TDAOQuery q(dbMemberCardMoney(),
                QStringLiteral("select a.* from Card_WithdrawalRecords a where a.intID > 0") +
                    rangeCondition(r, QStringLiteral("dtmTime"), QStringLiteral("vhrCardNO")) +
                    QStringLiteral(" order by a.dtmTime, a.intID"));
    bindRange(q, r);
    // The query selects all columns, but only the ones named here reach the text, in this order; a
    // new column of the table has to be added here to be seen.
    listRows(q,
             {QStringLiteral("intID"), QStringLiteral("vhrBillCode"), QStringLiteral("decMoney"),
              QStringLiteral("dtmTime"), QStringLiteral("uGUID"), QStringLiteral("vhrCardNO"),
              QStringLiteral("vhrCardType"), QStringLiteral("vhrMemberName"), QStringLiteral("intSaleType"),
              QStringLiteral("decFundSurplus"), QStringLiteral("decAccountSurplus"),
              QStringLiteral("intTimeSurplus"), QStringLiteral("intCreateManID"),
              QStringLiteral("vhrCreateMan")},
             list);
}
