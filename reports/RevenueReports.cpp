/*
 * Turns settled sale bills, card top-ups and card withdrawals into a detail report, a daily report
 * and chart rows, partly as SQL text and partly by filling item models. The detail has two routes:
 * OpenEntryList runs EntryTotalsSql, makes total rows from its figures and opens the parts of
 * EntryListParts as a stream, while FillEntries copies rows already read and adds the totals up in
 * memory. FillDays and FillSaleDayChart read the columns that DaySql names. The pay mode table
 * drives the SQL and the daily columns alike, and the union parts fit together by column position
 * only, so field order matters throughout. No state is kept between calls; statements share only
 * the map of bound values passed along.
 */
#include "reports/RevenueReports.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Money.h"
#include "core/SqlDates.h"
#include "core/StrTools.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"
#include "reports/SaleReports.h"
#include "sales/DM_Sale.h"

#include <QStandardItemModel>

namespace {

// One pay mode's sum over a bill's sale payment lines.
struct RevenuePayColumn
{
    // Plain ASCII, as is the value column, so both are read as Latin-1.
    const char* field; // of the detail table
    // Holds Chinese text, so it has to be read with fromUtf8; Latin-1 would garble it and the
    // lookup by field name would miss.
    const char* name;  // of the daily sale query
    // The column of Sale_BillPayDetails that is summed; it differs by mode, for example
    // decCentDesc for mode 3 and intPayTime for mode 4.
    const char* value;
    // Compared with intPayMode. It is not a unique key: mode 7 has two entries, one summing
    // decPayMoney and one summing decRealMoney of the same lines.
    int payMode;
};

// The order is a contract. It must match the run from Cash to NewTimeCardFundMoney in EntryFields,
// since union parts are matched by position, and the array of daily fields below, which FillDays
// pairs with this one by index. A new pay mode therefore has to go into all three at the same
// place.
constexpr RevenuePayColumn kRevenuePayColumns[] = {
    {"Cash", "现金收入", "decPayMoney", 1},
    {"CardMoney", "卡内消费", "decPayMoney", 2},
    {"JFMoney", "积分消费", "decCentDesc", 3},
    {"TimeCard", "次卡消费", "intPayTime", 4},
    {"TicketMoney", "优惠券", "decPayMoney", 5},
    {"BankMoney", "银行卡", "decPayMoney", 6},
    {"CreditMoney", "会员挂账", "decPayMoney", 10},
    {"FreeMoney", "免单", "decPayMoney", 8},
    {"NewTimeCardAccountMoney", "计次结算账户额", "decPayMoney", 7},
    {"NewTimeCardFundMoney", "计次结算实收额", "decRealMoney", 7},
};

// The daily table's field for each column of the daily sale query.
constexpr const char* kRevenueDayFields[] = {
    "Money_Cash",         "CardPay",    "CentPay", "TimeCardPay", "Money_Ticket", "Money_BankCard",
    "Money_MemberCredit", "Money_Free", "JCJSZHE", "JCJSSSE"};

// Gives a subquery tied to the outer row, so the statement around it must name Sale_Bill "a". A
// bill without a line of that mode gets null, not 0. Lines of intType 1 belong to sales; type 2
// lines belong to top-ups and their bill ids refer to another table.
QString revenuePaySum(const RevenuePayColumn& c)
{
    return QStringLiteral("(select sum(%1) from Sale_BillPayDetails where intBillID = a.intID and intType = 1"
                          " and intPayMode = %2)")
        .arg(QLatin1String(c.value))
        .arg(c.payMode);
}

// From and where clause for statements that read bills without joining other tables. The
// "[sLookUp]" marker follows a finished condition with no connective before it, so the text put in
// its place has to bring its own.
QString revenueSaleWhere()
{
    return QStringLiteral(" from Sale_Bill a where ") + TSaleReports::LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
}

// Goes through the text form, so that a model's date column and a string cut from a name=value row
// take the same path and give the same map key.
QDate revenueDate(const QVariant& value)
{
    return DbTime::fromText(value.toString().trimmed()).date();
}

} // namespace

// Both bounds belong to the range: the end is the last moment wanted, not the first one after it.
void TRevenueReports::CardMoneyBounds(const QDate& first, const QDate& last, bool useWorkday,
                                      QDateTime& start, QDateTime& end)
{
    // A workday that begins exactly at midnight equals the calendar day, so it takes the plain
    // branch below, as does a call made while DM_Sale is not set.
    if (useWorkday && DM_Sale && DM_Sale->GetWorkdayBeginTime() > QTime(0, 0)) {
        QDateTime unused;
        // Each call yields a whole workday, of which one bound is kept: the start from the first
        // date and the end from the last. For 1 to 3 May that is the start of 1 May's workday and
        // the end of 3 May's.
        DM_Sale->GetWorkdayRange(start, unused, first);
        DM_Sale->GetWorkdayRange(unused, end, last);
        return;
    }
    start = QDateTime(first, QTime(0, 0));
    end = QDateTime(last, QTime(23, 59, 59));
}

// Writes the names that revenueListCards reads back, so the two must change together. Both bounds
// carry a time of day, which there selects the inclusive comparison with the end.
QString TRevenueReports::ListCondition(const QDateTime& start, const QDateTime& end, qintptr userId)
{
    QString text;
    TStrTools::AddNameValue(text, QStringLiteral("BeginDate"), DbTime::toText(start));
    TStrTools::AddNameValue(text, QStringLiteral("EndDate"), DbTime::toText(end));
    // Left out for all users; revenueListCards adds its filter on the creating user only for an id
    // above 0.
    if (userId > 0)
        TStrTools::AddNameValue(text, QStringLiteral("EmpId"), QString::number(userId));
    return text;
}

// Fills the condition whose text replaces "[sLookUp]" and whose values OpenEntryList binds. It
// takes plain dates, unlike the card money, whose bounds may follow the workday.
void TRevenueReports::AppendSaleCondition(TReportCondition& condition, const QDate& first, const QDate& last,
                                          qintptr userId)
{
    TSaleReports::AppendBillDates(condition, first, last);
    TSaleReports::AppendOperator(condition, userId);
}

QStringList TRevenueReports::EntryFields()
{
    // This order is the column order of each union part and of the "cards" column list in
    // EntryTotalsSql. Moving or adding a field means changing each select that feeds the detail,
    // including the runs of nulls in the card parts, or values land silently under the wrong
    // heading.
    return {QStringLiteral("DataTypeID"),
            QStringLiteral("DataTypeName"),
            QStringLiteral("Time"),
            QStringLiteral("BillCode"),
            QStringLiteral("AddCode"),
            QStringLiteral("MemberName"),
            QStringLiteral("MemberCardNO"),
            QStringLiteral("SItem"),
            QStringLiteral("PItem"),
            QStringLiteral("Amount"),
            QStringLiteral("Price"),
            QStringLiteral("SaleMoney"),
            QStringLiteral("Discount"),
            QStringLiteral("DiscountMoney"),
            QStringLiteral("PreferentialMoney"),
            QStringLiteral("Cash"),
            QStringLiteral("CardMoney"),
            QStringLiteral("JFMoney"),
            QStringLiteral("TimeCard"),
            QStringLiteral("TicketMoney"),
            QStringLiteral("BankMoney"),
            QStringLiteral("CreditMoney"),
            QStringLiteral("FreeMoney"),
            QStringLiteral("NewTimeCardAccountMoney"),
            QStringLiteral("NewTimeCardFundMoney"),
            QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFundMoney"),
            QStringLiteral("Withdrawal"),
            QStringLiteral("OpMan")};
}

QStringList TRevenueReports::EntrySumFields()
{
    // The position in this list is the number in the column names s0 to s15 and c0 to c15 of the
    // totals statement: SaleMoney is 0, Cash is 3, Withdrawal is 15. EntryTotalRows depends on the
    // same positions.
    return {QStringLiteral("SaleMoney"),
            QStringLiteral("DiscountMoney"),
            QStringLiteral("PreferentialMoney"),
            QStringLiteral("Cash"),
            QStringLiteral("CardMoney"),
            QStringLiteral("JFMoney"),
            QStringLiteral("TimeCard"),
            QStringLiteral("TicketMoney"),
            QStringLiteral("BankMoney"),
            QStringLiteral("CreditMoney"),
            QStringLiteral("FreeMoney"),
            QStringLiteral("NewTimeCardAccountMoney"),
            QStringLiteral("NewTimeCardFundMoney"),
            QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFundMoney"),
            QStringLiteral("Withdrawal")};
}

QStringList TRevenueReports::DayFields()
{
    // FillDays appends its items by position, so the target table needs its columns in exactly
    // this order.
    QStringList fields{QStringLiteral("Date")};
    for (const char* f : kRevenueDayFields)
        fields << QLatin1String(f);
    // These three have no pay mode behind them; they are filled from the member model's daily
    // lists.
    fields << QStringLiteral("SaveMoney") << QStringLiteral("SaveMoney_Fund")
           << QStringLiteral("WithdrawalMoney");
    return fields;
}

QString TRevenueReports::EntrySql()
{
    // Bill sums count only for bills without a parent; a bill with a parent id shows 0 in these
    // columns. The pay sums have no such rule and are taken for each bill. The %1 stands for the
    // column, and arg returns a new string, so the template can be used again.
    const QString merged =
        QStringLiteral("case when a.intParentBillID is null or a.intParentBillID = 0 then a.%1 else 0 end");
    // These aliases name the columns of the whole union. An item name goes to SItem for item type
    // 1 and to PItem for type 2, with the other one left as empty text.
    QString entries = QStringLiteral(
        "select 0 as DataTypeID, '前台' as DataTypeName, a.dtmFillDate as Time, a.vhrBillCode as BillCode"
        ", a.vhrAddCode as AddCode, a.vhrBuyerName as MemberName, a.vhrBuyerCardCode as MemberCardNO"
        ", case when b.intItemType = 1 then b.vhrItemName else '' end as SItem"
        ", case when b.intItemType = 2 then b.vhrItemName else '' end as PItem"
        ", b.decAmount as Amount, b.decPrice as Price, b.decTotal as SaleMoney, b.decDiscount as Discount"
        ", b.decDiscountTotal as DiscountMoney, null as PreferentialMoney");
    // The -1 is SubtotalRow. The columns have no names here and must keep the order of the entries
    // above. The suffix on the bill code is for display only; sorting uses the plain code added at
    // the end.
    QString subtotals =
        QStringLiteral(
            "select -1, '前台', a.dtmFillDate, a.vhrBillCode || ':小计', a.vhrAddCode, a.vhrBuyerName"
            ", a.vhrBuyerCardCode, null, null, null, null, ") +
        merged.arg(QStringLiteral("decSaleTotal")) + QStringLiteral(", null, ") +
        merged.arg(QStringLiteral("decDiscountTotal")) + QStringLiteral(", ") +
        merged.arg(QStringLiteral("decPreferentialMoney"));
    // Keeps both selects at the same width: entries get a named null for a pay column and the
    // subtotal gets the sum, because payments belong to the bill and not to a single item.
    for (const RevenuePayColumn& c : kRevenuePayColumns) {
        entries += QStringLiteral(", null as %1").arg(QLatin1String(c.field));
        subtotals += QStringLiteral(", ") + revenuePaySum(c);
    }
    // The left join keeps a bill that has no entries, which then shows one row with empty item
    // values. The condition is written out here because the join has to stand between the table
    // and the where.
    entries +=
        QStringLiteral(", null as SaveAccountMoney, null as SaveFundMoney, null as Withdrawal"
                       ", b.vhrEmployeeName as OpMan, a.vhrBillCode as SortCode, a.intID as SortBill"
                       " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID where ") +
        TSaleReports::LiveBill() + QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
    subtotals += QStringLiteral(", null, null, null, '', a.vhrBillCode, a.intID") + revenueSaleWhere();
    // Each bill's subtotal row follows its entries.
    return QStringLiteral("select * from (") + entries + QStringLiteral(" union all ") + subtotals +
           QStringLiteral(") order by Time, SortCode, SortBill, DataTypeID desc");
}

// ---------------------------------------------------------------- the detail as one list

namespace {

// The sale part of the detail list: the entries of each bill, then its
// subtotal (its pay lines summed by pay mode, found by the bill), both
// ordered by the bill's time, code and id. Each part is read in the order
// of its date index, so that the ordered list gives its first rows at once.
QString revenueListSales()
{
    // The same parent rule as in EntrySql: a bill with a parent id shows 0 for its own three sums.
    const QString merged =
        QStringLiteral("case when a.intParentBillID is null or a.intParentBillID = 0 then a.%1 else 0 end");
    // Six sort keys come before the visible fields. K4 is 0 for an entry and 1 for the subtotal,
    // and K5 is the entry's id. Bill 7 with entries 21 and 22 thus sorts as (7, 0, 21), (7, 0,
    // 22), (7, 1, null), which puts the subtotal last without a sort on DataTypeID.
    QString entries = QStringLiteral(
        "select 0 as Part, a.dtmFillDate as K1, a.vhrBillCode as K2, a.intID as K3, 0 as K4, b.intID as K5,"
        " 0 as DataTypeID, '前台' as DataTypeName, a.dtmFillDate as Time, a.vhrBillCode as BillCode,"
        " a.vhrAddCode as AddCode, a.vhrBuyerName as MemberName, a.vhrBuyerCardCode as MemberCardNO,"
        " case when b.intItemType = 1 then b.vhrItemName else '' end as SItem,"
        " case when b.intItemType = 2 then b.vhrItemName else '' end as PItem,"
        " b.decAmount as Amount, b.decPrice as Price, b.decTotal as SaleMoney, b.decDiscount as Discount,"
        " b.decDiscountTotal as DiscountMoney, null as PreferentialMoney");
    // K2 stays the plain bill code while the visible code gets its suffix, so that the subtotal
    // sorts together with its bill.
    QString subtotals =
        QStringLiteral(
            "select 0, a.dtmFillDate, a.vhrBillCode, a.intID, 1, null, -1, '前台', a.dtmFillDate,"
            " a.vhrBillCode || ':小计', a.vhrAddCode, a.vhrBuyerName, a.vhrBuyerCardCode, null, null, null,"
            " null, ") +
        merged.arg(QStringLiteral("decSaleTotal")) + QStringLiteral(", null, ") +
        merged.arg(QStringLiteral("decDiscountTotal")) + QStringLiteral(", ") +
        merged.arg(QStringLiteral("decPreferentialMoney"));
    // One column in each select per pay mode, so the union stays aligned when the table of modes
    // grows.
    for (const RevenuePayColumn& c : kRevenuePayColumns) {
        entries += QStringLiteral(", null as %1").arg(QLatin1String(c.field));
        subtotals += QStringLiteral(", ") + revenuePaySum(c);
    }
    entries +=
        QStringLiteral(", null as SaveAccountMoney, null as SaveFundMoney, null as Withdrawal,"
                       " b.vhrEmployeeName as OpMan"
                       " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID where ") +
        TSaleReports::LiveBill() + QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
    subtotals += QStringLiteral(", null, null, null, ''") + revenueSaleWhere();
    return entries + QStringLiteral(" union all ") + subtotals;
}

// The first pay line of each pay mode of a top-up bill "a".
QString revenueTopUpPay(int payMode)
{
    // Type 2 marks pay lines of top-ups. The lowest line id decides which one is the first, and a
    // bill without a line of that mode gives 0 rather than null.
    return QStringLiteral("cast(coalesce((select p.decPayMoney from Sale_BillPayDetails p where p.intType = 2"
                          " and p.intBillID = a.intID and p.intPayMode = %1 order by p.intID limit 1), 0)"
                          " as real)")
        .arg(payMode);
}

// The top-ups and the withdrawals of the card-money range of the list
// condition, each in its time order; their amounts as reals, whatever form
// the rows keep them in, as the detail has always shown them.
QStringList revenueListCards(const QString& listCondition, QVariantMap& values)
{
    const QString begin = TStrTools::GetNameValue(listCondition, QStringLiteral("BeginDate")).trimmed();
    const QString end = TStrTools::GetNameValue(listCondition, QStringLiteral("EndDate")).trimmed();
    const int empId = TStrTools::GetNameValue(listCondition, QStringLiteral("EmpId")).trimmed().toInt();
    const QDateTime from = DbTime::fromText(begin);
    QDateTime to = DbTime::fromText(end);
    // Without two readable bounds there is no card part at all and nothing is bound.
    // EntryListParts then lists just sales and totals, and EntryTotalsSql counts zero card rows.
    if (!from.isValid() || !to.isValid())
        return {};
    // An end given as a date alone takes in that whole day.
    bool before = false;
    // Text of up to 10 characters has no time of day. An end of 3 May becomes "before 4 May
    // 00:00", so a top-up at 23:59:59 on 3 May is still in; an end with a time is compared with
    // "<=" as given.
    if (end.size() <= 10) {
        to = QDateTime(to.date().addDays(1), QTime(0, 0));
        before = true;
    }
    // OpenEntryList comes through here twice with the same map, once for the totals and once for
    // the list. The second pass writes equal values under the same names, so both statements cover
    // the same range.
    values.insert(QStringLiteral(":rlBegin"), DbTime::toText(from));
    values.insert(QStringLiteral(":rlEnd"), DbTime::toText(to));
    // Both card tables share the bound names and differ only in their time column, which is passed
    // in.
    const auto range = [&](const QString& column) {
        QString sql = QStringLiteral(" and (%1 >= :rlBegin and %1 %2 :rlEnd)")
                          .arg(column, before ? QStringLiteral("<") : QStringLiteral("<="));
        if (empId > 0)
            sql += QStringLiteral(" and a.intCreateManID = :rlEmp");
        return sql;
    };
    // Bound under the same test that adds the filter, so that the name in the SQL and the value in
    // the map come and go together.
    if (empId > 0)
        values.insert(QStringLiteral(":rlEmp"), empId);
    // The select has 35 columns, the six sort keys and the 29 of EntryFields, in the order of the
    // sales part. Only the pay modes 1, 5, 6, 10 and 8 have a column here; the other pay columns
    // are null. Count the nulls again after a change to the field list.
    const QString topUps =
        QStringLiteral(
            "select 1, a.dtmCreateTime, null, a.intID, 0, null, 1, '存款', a.dtmCreateTime, a.vhrCode, null,"
            " a.vhrMemberName, a.vhrMemberCardNO, null, null, null, null, null, null, null, null, ") +
        revenueTopUpPay(1) + QStringLiteral(", null, null, null, ") + revenueTopUpPay(5) +
        QStringLiteral(", ") + revenueTopUpPay(6) + QStringLiteral(", ") + revenueTopUpPay(10) +
        QStringLiteral(", ") + revenueTopUpPay(8) +
        QStringLiteral(", null, null, cast(coalesce(a.decAccountMoney, 0) as real),"
                       " cast(coalesce(a.decFUNDMoney, 0) as real), null,"
                       " a.vhrCreateMan from SaveMoneyBill a where a.intID > 0") +
        range(QStringLiteral("a.dtmCreateTime"));
    // All amounts are null except Withdrawal, so the money taken out never appears in a pay
    // column.
    const QString withdrawals =
        QStringLiteral(
            "select 2, a.dtmTime, null, a.intID, 0, null, 2, '取款', a.dtmTime, a.vhrBillCode, null,"
            " a.vhrMemberName, a.vhrCardNO, null, null, null, null, null, null, null, null, null, null,"
            " null, null, null, null, null, null, null, null, null, null, cast(coalesce(a.decMoney, 0) as "
            "real),"
            " a.vhrCreateMan"
            " from Card_WithdrawalRecords a where a.intID > 0") +
        range(QStringLiteral("a.dtmTime"));
    return {topUps, withdrawals};
}

} // namespace

QStringList TRevenueReports::EntryListParts(const QString& listCondition, QVariantMap& values,
                                            const QList<QVariantMap>& totalRows)
{
    // The sales ordered by the bill's time, code and id, each bill's entries
    // before its subtotal: both parts read along the bills' date index and
    // merged, so that their first rows come at once. The card money follows,
    // each in the order of its time index.
    QStringList parts{revenueListSales() + QStringLiteral(" order by K1, K2, K3, K4, K5")};
    // The columns of these selects have no names, so the order goes by position: 2 is the time and
    // 4 the bill id, which settles equal times.
    for (const QString& cards : revenueListCards(listCondition, values))
        parts << cards + QStringLiteral(" order by 2, 4");
    // The total rows last, their values bound.
    const QStringList fields = EntryFields();
    QString totals;
    for (int r = 0; r < totalRows.size(); ++r) {
        // Part 3 with the row's index as fifth column; the order by 5 below keeps the rows as they
        // were given.
        totals += (r ? QStringLiteral(" union all ") : QString()) +
                  QStringLiteral("select 3, null, null, null, %1, null").arg(r);
        // Each field gets its own bound name, such as :rt0_Cash for the first row's cash. A field
        // that the row does not have is bound as an empty value, so the column count stays right.
        for (const QString& f : fields) {
            const QString name = QStringLiteral(":rt%1_%2").arg(r).arg(f);
            totals += QStringLiteral(", ") + name;
            values.insert(name, totalRows.at(r).value(f));
        }
    }
    // Without total rows there is no part for them, since an empty select would not be valid SQL.
    if (!totals.isEmpty())
        parts << QStringLiteral("select * from (") + totals + QStringLiteral(") order by 5");
    return parts;
}

QString TRevenueReports::EntryTotalsSql(const QString& listCondition, QVariantMap& values)
{
    // The bills' subtotals summed from the bills and their pay lines, not
    // row by row of the list.
    const QString merged = QStringLiteral(
        "sum(case when a.intParentBillID is null or a.intParentBillID = 0 then a.%1 else 0 end)");
    // Kept apart from the pay lines on purpose. Joined to them, a bill of 100 paid by two lines
    // would appear twice and count as 200.
    const QString billSums =
        QStringLiteral("select count(*) as n, ") + merged.arg(QStringLiteral("decSaleTotal")) +
        QStringLiteral(" as SaleMoney, ") + merged.arg(QStringLiteral("decDiscountTotal")) +
        QStringLiteral(" as DiscountMoney, ") + merged.arg(QStringLiteral("decPreferentialMoney")) +
        QStringLiteral(" as PreferentialMoney") + revenueSaleWhere();
    // The null column only gives the select a first item, so that each pay sum can begin with a
    // comma; it is not read.
    QString paySums = QStringLiteral("select null as n");
    for (const RevenuePayColumn& c : kRevenuePayColumns)
        paySums += QStringLiteral(", sum(case when y.intPayMode = %1 then y.%2 end) as %3")
                       .arg(c.payMode)
                       .arg(QLatin1String(c.value), QLatin1String(c.field));
    paySums += QStringLiteral(" from Sale_Bill a join Sale_BillPayDetails y on y.intBillID = a.intID"
                              " and y.intType = 1 where ") +
               TSaleReports::LiveBill() + QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
    // The top-ups and withdrawals are few: summed from their part of the list.
    const QString cards = revenueListCards(listCondition, values).join(QStringLiteral(" union all "));
    // An aggregate without grouping gives exactly one row even over no rows. This holds for the
    // three subselects, so putting them side by side at the end gives one row as well.
    QString cardSums = QStringLiteral("select count(*) as n");
    for (const QString& f : EntrySumFields())
        cardSums += cards.isEmpty() ? QStringLiteral(", null as %1").arg(f)
                                    : QStringLiteral(", sum(t.%1) as %1").arg(f);
    QString with;
    if (!cards.isEmpty()) {
        // Names the columns for the sums below, as the card selects leave most of theirs unnamed.
        with = QStringLiteral("with cards(Part, K1, K2, K3, K4, K5, ") +
               EntryFields().join(QStringLiteral(", ")) + QStringLiteral(") as (") + cards +
               QStringLiteral(") ");
        cardSums += QStringLiteral(" from cards t");
    } else {
        // No card rows to read: the false condition makes the count 0 while the select still
        // returns its one row. Without that row the cross join would lose the sale figures too.
        cardSums += QStringLiteral(" where 0");
    }
    QString sql = with + QStringLiteral("select b.n + c.n as n");
    const QStringList billFields = {QStringLiteral("SaleMoney"), QStringLiteral("DiscountMoney"),
                                    QStringLiteral("PreferentialMoney")};
    QStringList payFields;
    for (const RevenuePayColumn& c : kRevenuePayColumns)
        payFields << QLatin1String(c.field);
    const QStringList sums = EntrySumFields();
    // Finds the subselect for each field: the three bill sums come from b and the pay modes from
    // p. The top-up and withdrawal fields, s13 to s15, are null because sales have none.
    for (int i = 0; i < sums.size(); ++i) {
        const QString& f = sums.at(i);
        sql += (billFields.contains(f)  ? QStringLiteral(", b.") + f
                : payFields.contains(f) ? QStringLiteral(", p.") + f
                                        : QStringLiteral(", null")) +
               QStringLiteral(" as s%1").arg(i);
    }
    // The card figures use the same numbering, so s3 and c3 are both cash.
    for (int i = 0; i < sums.size(); ++i)
        sql += QStringLiteral(", c.%1 as c%2").arg(sums.at(i)).arg(i);
    return sql + QStringLiteral(" from (") + billSums + QStringLiteral(") b, (") + paySums +
           QStringLiteral(") p, (") + cardSums + QStringLiteral(") c");
}

QStringList TRevenueReports::EntryTotalColumns()
{
    // Gives 33 columns: the count, then s0 to s15, then c0 to c15. EntryTotalRows expects the sums
    // in this sequence.
    QStringList columns{QStringLiteral("t.n")};
    const qsizetype sums = EntrySumFields().size();
    for (qsizetype i = 0; i < sums; ++i)
        columns << QStringLiteral("t.s%1").arg(i);
    for (qsizetype i = 0; i < sums; ++i)
        columns << QStringLiteral("t.c%1").arg(i);
    return columns;
}

void TRevenueReports::OpenEntryList(TStreamedTable* table, const TReportCondition& saleCondition,
                                    const QString& listCondition, const QSqlDatabase& db)
{
    // Starts from a copy of the sale condition's values, as both statements contain that
    // condition; the card range and the total rows are added to the same map.
    QVariantMap values = saleCondition.Values();
    // Has to run before the list is built, because the total rows go into the list's last part as
    // bound values.
    const QVariantList totals =
        TReportSql::Aggregates(db,
                               TReportSql::Build(EntryTotalsSql(listCondition, values),
                                                 TReportSqlMode::LookUp, saleCondition.Text()),
                               values, EntryTotalColumns());
    // The first figure is the row count and the remaining 32 are the sums. If no figures came
    // back, the count reads as 0 and the list gets no total rows.
    QStringList parts =
        EntryListParts(listCondition, values, EntryTotalRows(totals.value(0).toLongLong(), totals.mid(1)));
    for (QString& part : parts)
        part = TReportSql::Build(part, TReportSqlMode::LookUp, saleCondition.Text());
    // The first screenful or two; the grid asks for more as it scrolls.
    table->Open(db, parts, values, 64);
}

QList<QVariantMap> TRevenueReports::EntryTotalRows(qint64 rows, const QVariantList& sums)
{
    QList<QVariantMap> totals;
    // Keeps an empty report empty instead of showing three rows of zeros.
    if (rows <= 0)
        return totals;
    const QStringList fields = EntrySumFields();
    QVariantMap sale{{QStringLiteral("DataTypeID"), int(SaleTotalRow)},
                     {QStringLiteral("DataTypeName"), QStringLiteral("前台合计")}};
    QVariantMap card{{QStringLiteral("DataTypeID"), int(CardTotalRow)},
                     {QStringLiteral("DataTypeName"), QStringLiteral("存取款合计")}};
    QVariantMap all{{QStringLiteral("DataTypeID"), int(GrandTotalRow)},
                    {QStringLiteral("DataTypeName"), QStringLiteral("总合计")}};
    // The card sums follow the sale sums, one whole field list further on: cash is at 3 for sales
    // and at 19 for cards. Sales of 300 and top-ups of 50 in cash give 350 in the grand total.
    // Withdrawals keep their own column and are not deducted.
    for (int i = 0; i < fields.size(); ++i) {
        const Money s = Money::fromVariant(sums.value(i));
        const Money c = Money::fromVariant(sums.value(int(fields.size()) + i));
        sale.insert(fields.at(i), s.toVariant());
        card.insert(fields.at(i), c.toVariant());
        all.insert(fields.at(i), (s + c).toVariant());
    }
    return {sale, card, all};
}

QString TRevenueReports::DaySql()
{
    // The day's bills and their sale pay lines in one pass: each pay mode's
    // sum over the lines of the day (empty without such lines; a day whose
    // bills have no pay lines still has its row).
    QString sql = QStringLiteral("select ") + SqlDates::DateOf(QStringLiteral("a.dtmFillDate")) +
                  QStringLiteral(" as 日期");
    // Only pay line columns are summed, so a bill repeated by the join for each of its lines does
    // no harm here. Bill totals could not be added to this select in the same way.
    for (const RevenuePayColumn& c : kRevenuePayColumns)
        sql += QStringLiteral(", sum(case when y.intPayMode = %1 then y.%2 end) as %3")
                   .arg(c.payMode)
                   .arg(QLatin1String(c.value), QString::fromUtf8(c.name));
    // The line type is tested in the join and not in the where; there it would drop the days whose
    // bills have no pay lines. The three null columns belong to card money, which FillDays takes
    // from the member model.
    sql += QStringLiteral(", null as 充值金额, null as 实收金额, null as 取款金额"
                          " from Sale_Bill a left join Sale_BillPayDetails y on y.intBillID = a.intID"
                          " and y.intType = 1 where ") +
           TSaleReports::LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp] group by 1 order by 1");
    return sql;
}

void TRevenueReports::FillEntries(const QAbstractItemModel* saleRows, const QString& listCondition,
                                  QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    const QStringList fields = EntryFields();
    if (saleRows) {
        // Looks up each column once, before the rows are read. Fields are matched by name, so
        // extra columns such as the sort keys of EntrySql are ignored.
        QList<int> columns;
        for (const QString& f : fields)
            columns << DataSetFields::fieldIndex(saleRows, f);
        for (int row = 0; row < saleRows->rowCount(); ++row) {
            QVariantMap values;
            for (int i = 0; i < fields.size(); ++i) {
                // A field that the source does not have stays unset in the table.
                if (columns.at(i) < 0)
                    continue;
                const QVariant v = saleRows->index(row, columns.at(i)).data(Qt::EditRole);
                if (!v.isNull())
                    values.insert(fields.at(i), v);
            }
            // The source may hold the time as text; it is stored as a date and time like that of
            // the card rows below.
            if (values.contains(QStringLiteral("Time")))
                values.insert(QStringLiteral("Time"), DbTime::fromText(values.value("Time").toString()));
            MemoryTable::Append(table, values);
        }
    }

    const auto number = [](const QString& row, const char* name) {
        return Money::fromVariant(TStrTools::GetNameValue(row, QString::fromUtf8(name))).toVariant();
    };
    QStringList list;
    TDM_Model_Member::ListTopUpBills(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        // The pay amounts are read under the same Chinese names as in the pay mode table. A top-up
        // sets only five of the pay columns, plus the account and fund amounts.
        MemoryTable::Append(
            table,
            {{QStringLiteral("DataTypeID"), int(TopUpRow)},
             {QStringLiteral("DataTypeName"), QStringLiteral("存款")},
             {QStringLiteral("Time"),
              DbTime::fromText(TStrTools::GetNameValue(row, QStringLiteral("dtmCreateTime")))},
             {QStringLiteral("BillCode"), TStrTools::GetNameValue(row, QStringLiteral("vhrCode"))},
             {QStringLiteral("MemberName"), TStrTools::GetNameValue(row, QStringLiteral("vhrMemberName"))},
             {QStringLiteral("MemberCardNO"),
              TStrTools::GetNameValue(row, QStringLiteral("vhrMemberCardNO"))},
             {QStringLiteral("Cash"), number(row, "现金收入")},
             {QStringLiteral("TicketMoney"), number(row, "优惠券")},
             {QStringLiteral("BankMoney"), number(row, "银行卡")},
             {QStringLiteral("CreditMoney"), number(row, "会员挂账")},
             {QStringLiteral("FreeMoney"), number(row, "免单")},
             {QStringLiteral("SaveAccountMoney"), number(row, "充值金额")},
             {QStringLiteral("SaveFundMoney"), number(row, "实收金额")},
             {QStringLiteral("OpMan"), TStrTools::GetNameValue(row, QStringLiteral("vhrCreateMan"))}});
    }
    TDM_Model_Member::ListWithdrawals(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        MemoryTable::Append(
            table,
            {{QStringLiteral("DataTypeID"), int(WithdrawalRow)},
             {QStringLiteral("DataTypeName"), QStringLiteral("取款")},
             {QStringLiteral("Time"),
              DbTime::fromText(TStrTools::GetNameValue(row, QStringLiteral("dtmTime")))},
             {QStringLiteral("BillCode"), TStrTools::GetNameValue(row, QStringLiteral("vhrBillCode"))},
             {QStringLiteral("MemberName"), TStrTools::GetNameValue(row, QStringLiteral("vhrMemberName"))},
             {QStringLiteral("MemberCardNO"), TStrTools::GetNameValue(row, QStringLiteral("vhrCardNO"))},
             {QStringLiteral("Withdrawal"), number(row, "decMoney")},
             {QStringLiteral("OpMan"), TStrTools::GetNameValue(row, QStringLiteral("vhrCreateMan"))}});
    }
    // Leaves before the totals, so that a range without data does not end up with three total rows
    // alone.
    if (table->rowCount() == 0)
        return;

    // The totals: sale subtotals, top-ups and withdrawals, then both.
    const QStringList sums = EntrySumFields();
    const int typeColumn = DataSetFields::fieldIndex(table, QStringLiteral("DataTypeID"));
    // Adds up the rows of the given types already in the table, then appends the result. The new
    // row comes after the scan, so it cannot count itself.
    const auto appendTotal = [&](std::initializer_list<int> types, int totalType, const QString& name) {
        QList<Money> totals(sums.size());
        for (int row = 0; row < table->rowCount(); ++row) {
            const int type = table->index(row, typeColumn).data(Qt::EditRole).toInt();
            if (std::find(types.begin(), types.end(), type) == types.end())
                continue;
            for (int i = 0; i < sums.size(); ++i)
                totals[i] += Money::fromVariant(MemoryTable::Value(table, row, sums.at(i)));
        }
        QVariantMap values{{QStringLiteral("DataTypeID"), totalType}, {QStringLiteral("DataTypeName"), name}};
        for (int i = 0; i < sums.size(); ++i)
            values.insert(sums.at(i), totals.at(i).toVariant());
        MemoryTable::Append(table, values);
    };
    // Entries are left out because their money is in the subtotal too: entries of 60 and 40 with a
    // subtotal of 100 would count 200.
    appendTotal({SubtotalRow}, SaleTotalRow, QStringLiteral("前台合计"));
    appendTotal({TopUpRow, WithdrawalRow}, CardTotalRow, QStringLiteral("存取款合计"));
    // Must come last, as it adds the two total rows just appended: 100 from sales and 200 from
    // cards give 300.
    appendTotal({SaleTotalRow, CardTotalRow}, GrandTotalRow, QStringLiteral("总合计"));
}

QStringList TRevenueReports::SaleDayChartFields()
{
    // The date has to stay first; FillSaleDayChart treats the first field as a date and the others
    // as amounts.
    QStringList fields{QStringLiteral("日期")};
    for (const RevenuePayColumn& c : kRevenuePayColumns)
        fields << QString::fromUtf8(c.name);
    return fields;
}

void TRevenueReports::FillSaleDayChart(const QAbstractItemModel* saleDays, QStandardItemModel* chart)
{
    MemoryTable::Empty(chart);
    const QStringList fields = SaleDayChartFields();
    // Set before the check for missing rows, so that an empty chart has its field types too. Types
    // go by position, so the chart's column 0 must be the date.
    for (int c = 0; c < chart->columnCount(); ++c)
        chart->setHeaderData(c, Qt::Horizontal,
                             c == 0 ? int(DataSetFields::DateTime) : int(DataSetFields::Float),
                             DataSetFields::FieldTypeRole);
    if (!saleDays)
        return;
    for (int row = 0; row < saleDays->rowCount(); ++row) {
        QVariantMap values;
        for (const QString& field : fields) {
            const QVariant v =
                saleDays->index(row, DataSetFields::fieldIndex(saleDays, field)).data(Qt::EditRole);
            // Stored as midnight of the day, which fits the DateTime type given to the column.
            if (field == fields.first())
                values.insert(field, QDateTime(revenueDate(v), QTime(0, 0)));
            else
                values.insert(field, Money::fromVariant(v).toVariant());
        }
        MemoryTable::Append(chart, values);
    }
}

void TRevenueReports::FillDays(const QAbstractItemModel* saleDays, const QString& listCondition,
                               QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    // The sums of each day and field, added up before the table is made
    // (a field gets a sum only from a value that is there).
    QMap<QDate, QHash<QString, Money>> days;
    const auto add = [&days](const QDate& day, const QString& field, const QVariant& value) {
        // The lookup creates the day's entry even when the value is null, so a day without any
        // payment still gets its row.
        QHash<QString, Money>& sums = days[day];
        if (!value.isNull() && value.isValid())
            sums[field] += Money::fromVariant(value);
    };
    if (saleDays) {
        const int dateColumn = DataSetFields::fieldIndex(saleDays, QStringLiteral("日期"));
        QList<int> columns;
        for (const RevenuePayColumn& c : kRevenuePayColumns)
            columns << DataSetFields::fieldIndex(saleDays, QString::fromUtf8(c.name));
        for (int row = 0; row < saleDays->rowCount(); ++row) {
            const QDate day = revenueDate(saleDays->index(row, dateColumn).data());
            days[day];
            // Pairs the two arrays by index: entry 5 reads the bank card column and adds to
            // Money_BankCard. An entry added to one array only would shift or overrun the other.
            for (std::size_t i = 0; i < std::size(kRevenuePayColumns); ++i)
                add(day, QLatin1String(kRevenueDayFields[i]),
                    saleDays->index(row, columns.at(int(i))).data(Qt::EditRole));
        }
    }

    const auto number = [](const QString& row, const char* name) {
        return Money::fromVariant(TStrTools::GetNameValue(row, QString::fromUtf8(name))).toVariant();
    };
    QStringList list;
    TDM_Model_Member::ListTopUpTotalsByDate(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        const QDate day = revenueDate(TStrTools::GetNameValue(row, QStringLiteral("日期")));
        // The first five names add to the same fields as the sales, so a day with 300 of cash
        // sales and 200 of cash top-ups shows 500 in Money_Cash. The last two have fields of their
        // own.
        const std::pair<const char*, const char*> columns[] = {
            {"现金收入", "Money_Cash"},         {"优惠券", "Money_Ticket"}, {"银行卡", "Money_BankCard"},
            {"会员挂账", "Money_MemberCredit"}, {"免单", "Money_Free"},     {"充值金额", "SaveMoney"},
            {"实收金额", "SaveMoney_Fund"}};
        for (const auto& [name, field] : columns)
            add(day, QLatin1String(field), number(row, name));
    }
    // A day that has only withdrawals gets a row here too, with its pay columns blank.
    TDM_Model_Member::ListWithdrawalTotalsByDate(listCondition, list);
    for (const QString& row : std::as_const(list))
        add(revenueDate(TStrTools::GetNameValue(row, QStringLiteral("日期"))),
            QStringLiteral("WithdrawalMoney"), number(row, "取款金额"));

    // One row per day in date order.
    const QStringList fields = DayFields();
    // QMap iterates in key order, which puts the days in date order without a sort.
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        QList<QStandardItem*> items;
        // A field without a sum still needs its item, left without data so that the cell is blank
        // and not 0; skipping it would shift the later columns.
        for (const QString& f : fields) {
            auto* item = new QStandardItem;
            if (f == QLatin1String("Date"))
                item->setData(it.key(), Qt::EditRole);
            else if (const auto sum = it.value().constFind(f); sum != it.value().cend())
                item->setData(sum.value().toVariant(), Qt::EditRole);
            items << item;
        }
        // The model takes ownership of the items, so they are not deleted here.
        table->appendRow(items);
    }
}
