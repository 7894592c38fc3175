/*
 * Fills two month sheets with one row per day, one for a single employee and one for the whole
 * shop. FillDayRows lays down the day rows first, and both Calculate methods then read their
 * period back from those rows. The figures are read for the whole period, grouped by day, and
 * spread over the rows by looking up the ISO text of each date. Fixed columns are addressed by
 * name and item kind columns by position counted from DynamicPosition, so the field lists and the
 * code that writes the cells have to agree.
 */
#include "reports/DayTurnoverMonthSheets.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "reports/EmployeeTurnoverSheet.h"
#include "reports/ItemKindClasses.h"

#include <QDateTime>
#include <QHash>

namespace {

TSheetField daySheetField(const QString& name, const QString& title, TSheetFieldKind kind, bool summed = true)
{
    TSheetField f;
    f.name = name;
    f.title = title;
    f.kind = kind;
    f.summed = summed;
    return f;
}

QList<TSheetField> daySheetDateFields()
{
    return {
        daySheetField(QStringLiteral("dtmDate"), QStringLiteral("日期|日"), TSheetFieldKind::Text, false),
        daySheetField(QStringLiteral("vhrWeek"), QStringLiteral("日期|周"), TSheetFieldKind::Text, false)};
}

// Keeps the model's views detached while a calculation writes.
struct DaySheetBatch
{
    TTurnoverColumnModel& m;
    // Ending the batch in the destructor covers the ways out that skip the end of a method: the
    // early return in the shop's Calculate and an error thrown by a query. Without it the views
    // would stay detached.
    explicit DaySheetBatch(TTurnoverColumnModel& model) : m(model) { m.BeginBatch(); }
    ~DaySheetBatch() { m.EndBatch(); }
};

QVariant daySheetPositive(Money value)
{
    // Zero and negative amounts give an empty cell: 12.50 is shown, 0 and -3 are not.
    return value > Money() ? value.toVariant() : QVariant();
}

// A bill date of a card record: its own bill date, else the time given.
QString daySheetBillDate(const QString& table, const QString& fallback)
{
    // An empty bill date becomes null through nullif, so that coalesce moves on to the fallback
    // column. For s and dtmCreateTime the text is
    // coalesce(nullif(s.dtmBillDate,''),s.dtmCreateTime).
    return QStringLiteral("coalesce(nullif(%1.dtmBillDate,''),%1.%2)").arg(table, fallback);
}

// A card record whose bill date, else the time given, lies in the days
// from :dayStart up to :dayEnd: as two ranges, each served by its column's
// index.
QString daySheetInDays(const QString& table, const QString& fallback)
{
    // The second range takes only records without a bill date, so no record matches by both. A
    // record made on the last day of a month but billed on the first of the next belongs to the
    // next month. The test has to follow the same date as daySheetBillDate, or a record could be
    // grouped under a day outside the sheet.
    return QStringLiteral("((%1.dtmBillDate>=:dayStart and %1.dtmBillDate<:dayEnd)"
                          " or (coalesce(%1.dtmBillDate,'')='' and %1.%2>=:dayStart and %1.%2<:dayEnd))")
        .arg(table, fallback);
}

} // namespace

// ---------------------------------------------------------------- days and columns

QList<QDate> TDayTurnoverMonthSheet::MonthDays(const QString& month)
{
    // Expects the month as yyyy-MM. A text that does not make a valid date gives an empty list,
    // and FillDayRows then leaves the sheet without rows.
    const QDate first = QDate::fromString(month.trimmed() + QStringLiteral("-01"), Qt::ISODate);
    QList<QDate> days;
    if (!first.isValid())
        return days;
    for (QDate d = first; d < first.addMonths(1); d = d.addDays(1))
        days << d;
    return days;
}

QString TDayTurnoverMonthSheet::WeekdayText(const QDate& day)
{
    static const QString names[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                    QStringLiteral("日")};
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so Monday reads entry 0. An invalid
    // date has number 0, which would index before the array.
    return day.isValid() ? names[day.dayOfWeek() - 1] : QString();
}

void TDayTurnoverMonthSheet::FillDayRows(TTurnoverColumnModel& model, const QString& month)
{
    DaySheetBatch batch(model);
    model.ClearRows();
    QHash<QString, QString> dayTexts;
    for (const QDate& d : MonthDays(month)) {
        const int row = model.AppendRow();
        // The cell holds the full date, which Calculate needs for the period and for each row's
        // key. The lookup set below maps its ISO text to the two-digit day, so the fifth becomes
        // 05.
        model.SetValue(row, QStringLiteral("dtmDate"), d);
        model.SetValue(row, QStringLiteral("vhrWeek"), WeekdayText(d));
        dayTexts.insert(d.toString(Qt::ISODate), d.toString(QStringLiteral("dd")));
    }
    model.SetLookup(QStringLiteral("dtmDate"), dayTexts);
}

void TDayTurnoverMonthSheet::ClearFigures(TTurnoverColumnModel& model)
{
    // Columns before DynamicPosition keep their values. The test skips a model without a column at
    // that position, for which the range would run backwards.
    if (model.FieldCount() > DynamicPosition)
        model.ClearValues(DynamicPosition, model.FieldCount() - 1);
}

TItemKindColumnPlan TDayTurnoverMonthSheet::BuildPlan(const QSqlDatabase& db,
                                                      const TItemKindColumnSet& columns)
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    TPickList services, products;
    dm_DAO->FillItemCategoryList(services, 3, false);
    dm_DAO->FillItemCategoryList(products, 4, false);
    // The plan has to use the column set of the sheet it is meant for, because Calculate writes a
    // kind's cells at fixed offsets: three per kind for the employee, two for the shop.
    return TItemKindColumnPlan::Build(TItemKindClasses(db).ListMembers(), services, products, columns);
}

// ---------------------------------------------------------------- one employee

TEmployeeDayTurnoverMonthSheet::TEmployeeDayTurnoverMonthSheet(const QSqlDatabase& db) : m_db(db) {}

QList<TSheetField> TEmployeeDayTurnoverMonthSheet::FixedFields()
{
    using K = TSheetFieldKind;
    // Calculate looks these names up again to find its columns, so a field renamed here has to be
    // renamed there too.
    QList<TSheetField> fields = daySheetDateFields();
    fields << daySheetField(QStringLiteral("intTodayPers"), QStringLiteral("当日业绩|客数"), K::Count)
           << daySheetField(QStringLiteral("decTodayMoney"), QStringLiteral("当日业绩|业绩"), K::Money)
           << daySheetField(QStringLiteral("decGainMoney"), QStringLiteral("当日业绩|提成额"), K::Money)
           << daySheetField(QStringLiteral("intClientCount_M"), QStringLiteral("顾客数|生客|男"), K::Count)
           << daySheetField(QStringLiteral("intClientCount_W"), QStringLiteral("顾客数|生客|女"), K::Count)
           << daySheetField(QStringLiteral("intClientCount"), QStringLiteral("顾客数|生客|总"), K::Count)
           << daySheetField(QStringLiteral("intSpecifyClientCount_M"), QStringLiteral("顾客数|点客|男"),
                            K::Count)
           << daySheetField(QStringLiteral("intSpecifyClientCount_W"), QStringLiteral("顾客数|点客|女"),
                            K::Count)
           << daySheetField(QStringLiteral("intSpecifyClientCount"), QStringLiteral("顾客数|点客|总"),
                            K::Count)
           << daySheetField(QStringLiteral("intCardCount"), QStringLiteral("会员卡|办卡"), K::Count)
           << daySheetField(QStringLiteral("decSufficientMoney"), QStringLiteral("会员卡|充值额"), K::Money)
           << daySheetField(QStringLiteral("decCardGainMoney"), QStringLiteral("会员卡|提成额"), K::Money);
    return fields;
}

TItemKindColumnSet TEmployeeDayTurnoverMonthSheet::ItemKindColumns()
{
    // Calculate relies on the order within these columns: count, turnover and gain for a kind,
    // then turnover and gain for a category total.
    return TEmployeeTurnoverSheet::ItemKindColumns(false);
}

namespace {

// The period of the model's day rows: from the first day's midnight up to
// the midnight after the last day.
TEmployeeTurnoverSheet::Period daySheetPeriod(const TTurnoverColumnModel& model)
{
    const int fDate = model.FieldIndex(QStringLiteral("dtmDate"));
    QDate first, last;
    // Takes the lowest and highest date whatever the order of the rows, and passes over rows
    // without a valid date. If none is left, the start of the period is invalid, which both
    // Calculate methods test for.
    for (int row = 0; row < model.AllRowCount(); ++row) {
        const QDate d = model.Value(row, fDate).toDate();
        if (!d.isValid())
            continue;
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    if (!first.isValid())
        return {};
    return {QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0))};
}

// The rows of a statement grouped by day (its first column; the sale bills
// of the period and the bill kind bound), by day: the next count columns.
QHash<QString, QVariantList> daySheetSumsByDay(const QSqlDatabase& db, const QString& sql, int count,
                                               const TEmployeeTurnoverSheet::Period& period, int billKind)
{
    QHash<QString, QVariantList> days;
    TDAOQuery q(db, sql);
    TEmployeeTurnoverSheet::BindSaleBill(q, period, billKind, false);
    q.open();
    while (q.next()) {
        QVariantList values;
        // Column 0 is the day and becomes the key, so the list starts with column 1. A NULL sum is
        // kept as null and not turned into 0, which lets a cell stay empty.
        for (int c = 1; c <= count; ++c)
            values << q.value(c);
        days.insert(q.value(0).toString(), values);
    }
    return days;
}

} // namespace

void TEmployeeDayTurnoverMonthSheet::Calculate(TTurnoverColumnModel& model,
                                               const QList<TItemKindGroup>& groups, int employeeId,
                                               int billKind,
                                               const std::function<void(int done, int total)>& progress) const
{
    // The checks run before the batch begins and the figures are cleared, so a refused call leaves
    // the sheet as it was.
    if (employeeId <= 0)
        RaiseError(QStringLiteral("未设置统计业绩的员工"));
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    const int fDate = model.FieldIndex(QStringLiteral("dtmDate"));
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    DaySheetBatch batch(model);
    TDayTurnoverMonthSheet::ClearFigures(model);
    const int total = model.AllRowCount();
    // The employee's days of the month, each figure set in one statement.
    const TEmployeeTurnoverSheet::Period period = daySheetPeriod(model);
    QHash<QString, TEmployeeTurnoverSheet::Figures> lines;
    QHash<QString, TEmployeeTurnoverSheet::KindFigures> kinds;
    // Without a dated row nothing is read and both maps stay empty. The kind figures are asked for
    // only when the sheet has kind columns.
    if (period.start.isValid()) {
        const TEmployeeTurnoverSheet::FigureSets sets(m_db, TEmployeeTurnoverSheet::GroupBy::Day, employeeId,
                                                      period, billKind, false);
        sets.Read(&lines, groups.isEmpty() ? nullptr : &kinds, true);
    }
    for (int row = 0; row < total; ++row) {
        const QString day = model.Value(row, fDate).toDate().toString(Qt::ISODate);
        const TEmployeeTurnoverSheet::Figures f = lines.value(day);
        model.SetValue(row, field("intTodayPers"), f.todayPers);
        model.SetValue(row, field("decTodayMoney"), f.todayMoney);
        model.SetValue(row, field("decGainMoney"), f.gainMoney);
        model.SetValue(row, field("intClientCount_M"), f.clientCountM);
        model.SetValue(row, field("intClientCount_W"), f.clientCountW);
        model.SetValue(row, field("intClientCount"), f.clientCount);
        model.SetValue(row, field("intSpecifyClientCount_M"), f.specifyClientCountM);
        model.SetValue(row, field("intSpecifyClientCount_W"), f.specifyClientCountW);
        model.SetValue(row, field("intSpecifyClientCount"), f.specifyClientCount);
        model.SetValue(row, field("intCardCount"), f.cardCount);
        model.SetValue(row, field("decSufficientMoney"), f.sufficientMoney);
        model.SetValue(row, field("decCardGainMoney"), f.cardGainMoney);

        // The groups must list a category's kinds ahead of its total, since the total takes what
        // has built up since the last one. With kinds of 300 and 200 in the sum and one of 50
        // outside it, the total shows 500.
        Money classTurnover;
        Money classGain;
        for (const TItemKindGroup& g : groups) {
            const int i = TDayTurnoverMonthSheet::DynamicPosition + g.firstField;
            // A total has two cells, turnover and gain, and no count. Both sums then go back to
            // zero, or the next category would include this one.
            if (g.categoryTotal) {
                model.SetValue(row, i, daySheetPositive(classTurnover));
                model.SetValue(row, i + 1, daySheetPositive(classGain));
                classTurnover = Money();
                classGain = Money();
                continue;
            }
            // The key is day, bar, item kind. The shop's sheet uses the opposite order, so the two
            // kinds of key cannot be exchanged.
            const TEmployeeTurnoverSheet::KindFigures k =
                kinds.value(day + QLatin1Char('|') + QString::number(g.itemKind));
            const Money turnover = k.credited;
            const int count = k.creditedBills;
            const Money gain = k.gain;
            model.SetValue(row, i, count > 0 ? QVariant(count) : QVariant());
            model.SetValue(row, i + 1, daySheetPositive(turnover));
            model.SetValue(row, i + 2, daySheetPositive(gain));
            // A kind outside the sum still shows its own three cells; only the category total
            // passes over it.
            if (g.inSum) {
                classTurnover += turnover;
                classGain += gain;
            }
        }
        if (progress)
            progress(row + 1, total);
    }
}

// ---------------------------------------------------------------- the shop

TShopDayTurnoverMonthSheet::TShopDayTurnoverMonthSheet(const QSqlDatabase& db) : m_db(db) {}

QList<TSheetField> TShopDayTurnoverMonthSheet::FixedFields()
{
    using K = TSheetFieldKind;
    QList<TSheetField> fields = daySheetDateFields();
    // The names are plain ASCII, while the titles hold Chinese text and have to be read as UTF-8.
    // setShopDayFigures finds the columns by these names.
    const auto add = [&fields](const char* name, const char* title, K kind) {
        fields << daySheetField(QLatin1String(name), QString::fromUtf8(title), kind);
    };
    add("intTodayPers_W", "当日业绩|客数|女", K::Count);
    add("intTodayPers_M", "当日业绩|客数|男", K::Count);
    add("intTodayPers", "当日业绩|客数|总", K::Count);
    add("decTodayMoney", "当日业绩|业绩", K::Money);
    add("intCardCount", "会员卡|办卡数量", K::Count);
    add("decCardMoney", "会员卡|充值|充值存款|账户额", K::Money);
    add("decCardFundMoney", "会员卡|充值|充值存款|存款额", K::Money);
    add("decCardMoney_Cash", "会员卡|充值|结算方式|现金", K::Money);
    add("decCardMoney_Bank", "会员卡|充值|结算方式|银行卡", K::Money);
    add("decCardMoney_Free", "会员卡|充值|结算方式|免单", K::Money);
    add("decCardMoney_Credit", "会员卡|充值|结算方式|挂帐", K::Money);
    add("decCardMoney_MoneyTicket", "会员卡|充值|结算方式|优惠券", K::Money);
    add("decCardWithdrawalMoney", "会员卡|取款额", K::Money);
    add("decCashMoney", "帐单结算|现金", K::Money);
    add("decMoneyCardMoney", "帐单结算|金额卡", K::Money);
    add("decMoneyCardFundMoney", "帐单结算|金额卡|实收额", K::Money);
    add("decCentDesc", "帐单结算|积分冲减金额", K::Money);
    add("decBankCardMoney", "帐单结算|银行卡", K::Money);
    add("decMoneyTicketMoney2", "帐单结算|优惠券|面额", K::Money);
    add("decMoneyTicketMoney", "帐单结算|优惠券|结算额", K::Money);
    add("decMoneyFreeMoney", "帐单结算|免单", K::Money);
    add("decMemberCreditMoney", "帐单结算|挂帐", K::Money);
    add("decItemTimeAccountMoney", "帐单结算|项目计次|账户额", K::Money);
    add("decItemTimePayFundMoney", "帐单结算|项目计次|实收额", K::Money);
    add("decMemberCreditTotal", "会员挂帐|借款", K::Money);
    add("decMemberCreditBack_Cash", "会员挂帐|还款|现金", K::Money);
    add("decMemberCreditBack_Bank", "会员挂帐|还款|银行卡", K::Money);
    add("decMemberCreditBack_Free", "会员挂帐|还款|免单", K::Money);
    // The column is hidden but stays in the list, because setShopDayFigures still writes to it by
    // name.
    for (TSheetField& f : fields)
        if (f.name == QLatin1String("decMoneyCardFundMoney"))
            f.hidden = true;
    return fields;
}

TItemKindColumnSet TShopDayTurnoverMonthSheet::ItemKindColumns()
{
    using K = TSheetFieldKind;
    // The order fixes the offsets in setShopDayKindFigures: the count goes into a kind's first
    // cell and the turnover into the next, while a subtotal has a single cell.
    TItemKindColumnSet columns;
    columns.memberFields = {{QStringLiteral("nClientCount_"), QStringLiteral("|客数"), K::Count},
                            {QStringLiteral("fTotalMoney_"), QStringLiteral("|业绩"), K::Money}};
    columns.categoryFields = columns.memberFields;
    columns.subtotalFields = {{QStringLiteral("fCategoryMoney_"), QStringLiteral("|小计"), K::Money}};
    return columns;
}

namespace {

// The shop's sale bills of each day, with how many were women's and men's.
// A sex not recorded on the bill is the walk-in's (1 woman, 2 man) or the
// member's.
QHash<QString, QVariantList> shopDayBills(const QSqlDatabase& db,
                                          const TEmployeeTurnoverSheet::Period& period, int billKind)
{
    const QString bill = TEmployeeTurnoverSheet::SaleBillCondition();
    const QString billDay = Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate"));
    // The first value counts all bills, the second the women's and the third the men's. A bill
    // that meets neither test counts only in the first, so 10 bills may split into 6 and 3. All
    // four texts go in through one arg call, so a percent sign inside one of them is not taken for
    // a placeholder.
    return daySheetSumsByDay(
        db,
        QStringLiteral("select %1, count(*), sum(case when %3 then 1 else 0 end),"
                       " sum(case when %4 then 1 else 0 end) from Sale_Bill c where %2 group by 1")
            .arg(billDay, bill, TEmployeeTurnoverSheet::BuyerSexTest(false),
                 TEmployeeTurnoverSheet::BuyerSexTest(true)),
        3, period, billKind);
}

// The day's sale bills' settlement by pay mode.
QHash<QString, QVariantList> shopDayPays(const QSqlDatabase& db, const TEmployeeTurnoverSheet::Period& period,
                                         int billKind)
{
    const QString bill = TEmployeeTurnoverSheet::SaleBillCondition();
    const QString billDay = Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate"));
    // The eleven sums stand in the order of the names array in setShopDayFigures, so a sum added
    // here needs its name at the same position there. The cases have no else branch: a pay mode
    // not used on a day gives NULL and an empty cell, not 0. The test on intType is needed because
    // the table also holds payments of top-ups (2) and of credit repayments (3), whose intBillID
    // points into other tables.
    return daySheetSumsByDay(db,
                             QStringLiteral("select %1, sum(case when p.intPayMode=1 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=2 then p.decAccountMoney end),"
                                            " sum(case when p.intPayMode=2 then p.decRealMoney end),"
                                            " sum(case when p.intPayMode=3 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=5 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=5 then p.decCashMoney end),"
                                            " sum(case when p.intPayMode=6 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=8 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=10 then p.decPayMoney end),"
                                            " sum(case when p.intPayMode=7 then p.decAccountMoney end),"
                                            " sum(case when p.intPayMode=7 then p.decRealMoney end)"
                                            " from Sale_Bill c cross join Sale_BillPayDetails p"
                                            " where p.intBillID=c.intID and p.intType=1 and %2 group by 1")
                                 .arg(billDay, bill),
                             11, period, billKind);
}

// Card issues, top-ups, withdrawals and top-up payments on their bill dates,
// whatever the bill range; then the member credit taken (sale bills of the
// range on the pay day, top-ups on their bill date) and repaid: each a sum
// per day and figure (0 to 12), keyed "day|figure".
QHash<QString, QVariant> shopDayCardFigures(const QSqlDatabase& db,
                                            const TEmployeeTurnoverSheet::Period& period, int billKind)
{
    QHash<QString, QVariant> cards;
    const QString topUpDate = daySheetBillDate(QStringLiteral("s"), QStringLiteral("dtmCreateTime"));
    const QString topUps = daySheetInDays(QStringLiteral("s"), QStringLiteral("dtmCreateTime"));
    // The first ten characters of the time are the ISO day, the same text the rows are looked up
    // by.
    const QString payDay = QStringLiteral("substr(p.dtmPayTime,1,10)");
    const QString paidInDays = QStringLiteral("p.dtmPayTime>=:dayStart and p.dtmPayTime<:dayEnd");
    // Every part returns a day, a figure number and a value, so the seven statements fit one
    // union. Figure 0 counts card issues, 1 and 2 sum decAccountMoney and decFUNDMoney of the
    // top-ups, and 3 the withdrawals. Figures 4 to 8 split the top-up payments by pay mode, 9 is
    // the credit taken on sale bills, and 10 to 12 split the repayments. The lists of allowed
    // modes leave one mode for each else branch: mode 5 becomes figure 8 and mode 8 becomes figure
    // 12.
    const QStringList parts = {
        QStringLiteral("select substr(%1,1,10), 0, count(*) from Card_OperateRecords o where o.intType=1"
                       " and %2 group by 1")
            .arg(daySheetBillDate(QStringLiteral("o"), QStringLiteral("dtmTime")),
                 daySheetInDays(QStringLiteral("o"), QStringLiteral("dtmTime"))),
        QStringLiteral("select substr(%1,1,10), 1, sum(s.decAccountMoney) from SaveMoneyBill s where %2"
                       " group by 1")
            .arg(topUpDate, topUps),
        QStringLiteral("select substr(s.dtmCreateTime,1,10), 2, sum(s.decFUNDMoney) from SaveMoneyBill s"
                       " where s.dtmCreateTime>=:dayStart and s.dtmCreateTime<:dayEnd group by 1"),
        QStringLiteral("select substr(%1,1,10), 3, sum(w.decMoney) from Card_WithdrawalRecords w where %2"
                       " group by 1")
            .arg(daySheetBillDate(QStringLiteral("w"), QStringLiteral("dtmTime")),
                 daySheetInDays(QStringLiteral("w"), QStringLiteral("dtmTime"))),
        QStringLiteral("select substr(%1,1,10), case p.intPayMode when 1 then 4 when 6 then 5 when 8 then 6"
                       " when 10 then 7 else 8 end, sum(p.decPayMoney) from SaveMoneyBill s"
                       " cross join Sale_BillPayDetails p where p.intBillID=s.intID and p.intType=2"
                       " and p.intPayMode in (1,6,8,10,5) and %2 group by 1, 2")
            .arg(topUpDate, topUps),
        QStringLiteral("select %1, 9, sum(p.decPayMoney) from Sale_BillPayDetails p join Sale_Bill c"
                       " on c.intID=p.intBillID where p.intType=1 and p.intPayMode=10 and %2"
                       " and (:intBillKind=0 or (:intBillKind=1 and coalesce(c.intBuyerType,0)<>3)"
                       " or (:intBillKind=2 and c.intBuyerType=3)) group by 1")
            .arg(payDay, paidInDays),
        QStringLiteral(
            "select %1, case p.intPayMode when 1 then 10 when 6 then 11 else 12 end,"
            " sum(p.decPayMoney) from Sale_BillPayDetails p join Member_CreditAccountBackMoneyRecords r"
            " on r.intID=p.intBillID where p.intType=3 and p.intPayMode in (1,6,8) and %2 group by 1, 2")
            .arg(payDay, paidInDays)};
    TDAOQuery q(db, parts.join(QStringLiteral(" union all ")));
    // The parts share these names, so each is bound once. The end is the first day outside the
    // period, which fits the "less than" tests.
    q.bind(QStringLiteral("dayStart"), period.start.date());
    q.bind(QStringLiteral("dayEnd"), period.end.date());
    // Only figure 9 depends on the bill kind: 0 takes all sale bills, 1 those whose buyer type is
    // not 3, and 2 those of type 3. A NULL buyer type is read as 0 and so falls under kind 1.
    q.bind(QStringLiteral("intBillKind"), billKind);
    q.open();
    // The parts use different figure numbers and group by day, so no key comes twice and no value
    // is overwritten.
    while (q.next())
        cards.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString(), q.value(2));
    return cards;
}

// The fixed figures of one day's row.
void setShopDayFigures(TTurnoverColumnModel& model, int row, const QString& d,
                       const Tdm_DAO::TTurnoverTotals& sales, const QHash<QString, QVariantList>& bills,
                       const QHash<QString, QVariantList>& pays, const QHash<QString, QVariant>& cards)
{
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    model.SetValue(row, field("decTodayMoney"), daySheetPositive(sales.value(d).sales));

    // A day without bills shows 0 customers, not empty cells.
    const QVariantList b = bills.value(d, {0, 0, 0});
    model.SetValue(row, field("intTodayPers"), b.at(0).toInt());
    model.SetValue(row, field("intTodayPers_W"), b.at(1).toInt());
    model.SetValue(row, field("intTodayPers_M"), b.at(2).toInt());

    // Position c here is sum c of shopDayPays. Pay mode 5 fills two columns: its decPayMoney goes
    // to decMoneyTicketMoney and its decCashMoney to decMoneyTicketMoney2.
    const char* names[] = {
        "decCashMoney",         "decMoneyCardMoney",       "decMoneyCardFundMoney",  "decCentDesc",
        "decMoneyTicketMoney",  "decMoneyTicketMoney2",    "decBankCardMoney",       "decMoneyFreeMoney",
        "decMemberCreditMoney", "decItemTimeAccountMoney", "decItemTimePayFundMoney"};
    const auto p = pays.constFind(d);
    if (p != pays.cend())
        for (int c = 0; c < int(std::size(names)); ++c)
            model.SetValue(row, field(names[c]), p->at(c));

    // A missing figure comes back as a null variant. Passed on as it is, it leaves the cell empty;
    // the card count and the withdrawals are converted to numbers and show 0 instead.
    const auto card = [&](int figure) { return cards.value(d + QLatin1Char('|') + QString::number(figure)); };
    model.SetValue(row, field("intCardCount"), card(0).toInt());
    model.SetValue(row, field("decCardMoney"), card(1));
    model.SetValue(row, field("decCardFundMoney"), card(2));
    model.SetValue(row, field("decCardWithdrawalMoney"), card(3).toDouble());
    // The names follow figures 4 to 8, so the first is figure 4, cash, and the last figure 8,
    // coupons.
    const char* modes[] = {"decCardMoney_Cash", "decCardMoney_Bank", "decCardMoney_Free",
                           "decCardMoney_Credit", "decCardMoney_MoneyTicket"};
    for (int c = 0; c < int(std::size(modes)); ++c)
        model.SetValue(row, field(modes[c]), card(4 + c));
    // Credit taken is that of the sale bills plus that of the top-ups. The cell is empty only if
    // both are missing; otherwise a missing one counts as 0, so 120 and nothing give 120. Figure 7
    // is also shown alone in decCardMoney_Credit.
    const QVariant saleCredit = card(9);
    const QVariant topUpCredit = card(7);
    model.SetValue(row, field("decMemberCreditTotal"),
                   saleCredit.isNull() && topUpCredit.isNull()
                       ? QVariant()
                       : QVariant(saleCredit.toDouble() + topUpCredit.toDouble()));
    model.SetValue(row, field("decMemberCreditBack_Cash"), card(10));
    model.SetValue(row, field("decMemberCreditBack_Bank"), card(11));
    model.SetValue(row, field("decMemberCreditBack_Free"), card(12));
}

// The item kind columns of one day's row, with the subtotal of each
// category.
void setShopDayKindFigures(TTurnoverColumnModel& model, int row, const QString& d,
                           const QList<TItemKindGroup>& groups, const Tdm_DAO::TTurnoverTotals& kindSales)
{
    // Gathers the sales of a category's kinds until its subtotal group comes, so the kinds must
    // stand before it. Kinds of 300 and 150 give 450, and the next category starts from zero.
    Money classTotal;
    for (const TItemKindGroup& g : groups) {
        const int i = TDayTurnoverMonthSheet::DynamicPosition + g.firstField;
        if (g.categoryTotal) {
            model.SetValue(row, i, daySheetPositive(classTotal));
            classTotal = Money();
            continue;
        }
        // Here the item kind comes first and the day second. A kind not sold that day gives a
        // default total, which leaves both cells empty.
        const Tdm_DAO::TTurnoverTotal t = kindSales.value(QString::number(g.itemKind) + QLatin1Char('|') + d);
        model.SetValue(row, i, t.bills > 0 ? QVariant(t.bills) : QVariant());
        model.SetValue(row, i + 1, daySheetPositive(t.sales));
        if (g.inSum)
            classTotal += t.sales;
    }
}

} // namespace

void TShopDayTurnoverMonthSheet::Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups,
                                           int billKind,
                                           const std::function<void(int done, int total)>& progress) const
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    const int fDate = model.FieldIndex(QStringLiteral("dtmDate"));
    DaySheetBatch batch(model);
    TDayTurnoverMonthSheet::ClearFigures(model);
    const int total = model.AllRowCount();
    const TEmployeeTurnoverSheet::Period period = daySheetPeriod(model);
    // By now the old figures are cleared, so a sheet without dated rows ends up without them. The
    // batch still ends through its destructor, and progress is not called.
    if (!period.start.isValid())
        return;
    using Key = Tdm_DAO::TTurnoverKey;

    // Each figure set of the month read once, by day. The sales of each
    // day are the sum of its kinds' (lines without a kind among them) when
    // the kinds are read.
    const Tdm_DAO::TTurnoverTotals kindSales =
        groups.isEmpty() ? Tdm_DAO::TTurnoverTotals()
                         : dm_DAO->GetTurnoverTotals(int(Key::ItemKind) | int(Key::Day), period.start,
                                                     period.end, billKind);
    Tdm_DAO::TTurnoverTotals sales;
    // Without kind columns the totals are read by day alone, as there are no kind totals to add
    // up.
    if (groups.isEmpty()) {
        sales = dm_DAO->GetTurnoverTotals(int(Key::Day), period.start, period.end, billKind);
    } else {
        // The day is the text after the last bar of a "kind|day" key, so all kinds of a day add up
        // under one entry. Only the sales are added: a bill with lines of several kinds would be
        // counted once per kind, and the customer numbers come from shopDayBills instead.
        for (auto it = kindSales.cbegin(); it != kindSales.cend(); ++it)
            sales[it.key().mid(it.key().lastIndexOf(QLatin1Char('|')) + 1)].sales += it.value().sales;
    }
    const QHash<QString, QVariantList> bills = shopDayBills(m_db, period, billKind);
    const QHash<QString, QVariantList> pays = shopDayPays(m_db, period, billKind);
    const QHash<QString, QVariant> cards = shopDayCardFigures(m_db, period, billKind);

    // Then set into the day rows.
    for (int row = 0; row < total; ++row) {
        // This text has to match the day keys of all the maps read above; in another format the
        // lookups would find nothing.
        const QString d = model.Value(row, fDate).toDate().toString(Qt::ISODate);
        setShopDayFigures(model, row, d, sales, bills, pays, cards);
        setShopDayKindFigures(model, row, d, groups, kindSales);
        // Called after the row is complete, so the last call passes the full number of rows as
        // done.
        if (progress)
            progress(row + 1, total);
    }
}
