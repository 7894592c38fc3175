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
    explicit DaySheetBatch(TTurnoverColumnModel& model) : m(model) { m.BeginBatch(); }
    ~DaySheetBatch() { m.EndBatch(); }
};

QVariant daySheetPositive(Money value)
{
    return value > Money() ? value.toVariant() : QVariant();
}

// A bill date of a card record: its own bill date, else the time given.
QString daySheetBillDate(const QString& table, const QString& fallback)
{
    return QStringLiteral("coalesce(nullif(%1.dtmBillDate,''),%1.%2)").arg(table, fallback);
}

// "[day start, next day start)" on a stored time or date.
QString daySheetOnDay(const QString& column)
{
    return QStringLiteral("%1>=:dayStart and %1<:dayEnd").arg(column);
}

} // namespace

// ---------------------------------------------------------------- days and columns

QList<QDate> TDayTurnoverMonthSheet::MonthDays(const QString& month)
{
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
    return day.isValid() ? names[day.dayOfWeek() - 1] : QString();
}

void TDayTurnoverMonthSheet::FillDayRows(TTurnoverColumnModel& model, const QString& month)
{
    DaySheetBatch batch(model);
    model.ClearRows();
    QHash<QString, QString> dayTexts;
    for (const QDate& d : MonthDays(month)) {
        const int row = model.AppendRow();
        model.SetValue(row, QStringLiteral("dtmDate"), d);
        model.SetValue(row, QStringLiteral("vhrWeek"), WeekdayText(d));
        dayTexts.insert(d.toString(Qt::ISODate), d.toString(QStringLiteral("dd")));
    }
    model.SetLookup(QStringLiteral("dtmDate"), dayTexts);
}

void TDayTurnoverMonthSheet::ClearFigures(TTurnoverColumnModel& model)
{
    if (model.FieldCount() > DynamicPosition)
        model.ClearValues(DynamicPosition, model.FieldCount() - 1);
}

TItemKindColumnPlan TDayTurnoverMonthSheet::BuildPlan(const QSqlDatabase& db, const TItemKindColumnSet& columns)
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    TPickList services, products;
    dm_DAO->FillItemCategoryList(services, 3, false);
    dm_DAO->FillItemCategoryList(products, 4, false);
    return TItemKindColumnPlan::Build(TItemKindClasses(db).ListMembers(), services, products, columns);
}

// ---------------------------------------------------------------- one employee

TEmployeeDayTurnoverMonthSheet::TEmployeeDayTurnoverMonthSheet(const QSqlDatabase& db) : m_db(db) {}

QList<TSheetField> TEmployeeDayTurnoverMonthSheet::FixedFields()
{
    using K = TSheetFieldKind;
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
    return TEmployeeTurnoverSheet::ItemKindColumns(false);
}

void TEmployeeDayTurnoverMonthSheet::Calculate(TTurnoverColumnModel& model,
                                               const QList<TItemKindGroup>& groups, int employeeId,
                                               int billKind,
                                               const std::function<void(int done, int total)>& progress) const
{
    if (employeeId <= 0)
        RaiseError(QStringLiteral("未设置统计业绩的员工"));
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    // The day queries are made once; each day binds its range.
    TEmployeeTurnoverSheet::FigureQueries queries(m_db);
    const int fDate = model.FieldIndex(QStringLiteral("dtmDate"));
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    DaySheetBatch batch(model);
    TDayTurnoverMonthSheet::ClearFigures(model);
    const int total = model.AllRowCount();
    for (int row = 0; row < total; ++row) {
        const TEmployeeTurnoverSheet::Period day =
            TEmployeeTurnoverSheet::DayPeriod(model.Value(row, fDate).toDate());
        const TEmployeeTurnoverSheet::Figures f = queries.Employee(employeeId, day, billKind, false);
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

        Money classTurnover;
        Money classGain;
        for (const TItemKindGroup& g : groups) {
            const int i = TDayTurnoverMonthSheet::DynamicPosition + g.firstField;
            if (g.categoryTotal) {
                model.SetValue(row, i, daySheetPositive(classTurnover));
                model.SetValue(row, i + 1, daySheetPositive(classGain));
                classTurnover = Money();
                classGain = Money();
                continue;
            }
            Money turnover;
            int count = 0;
            dm_DAO->GetEmployeeItemKindTurnover(employeeId, g.itemKind, 0, day.start, day.end, billKind, 0,
                                                &turnover, &count);
            const Money gain = queries.Kind(employeeId, g.itemKind, day, billKind, false).gain;
            model.SetValue(row, i, count > 0 ? QVariant(count) : QVariant());
            model.SetValue(row, i + 1, daySheetPositive(turnover));
            model.SetValue(row, i + 2, daySheetPositive(gain));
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
    for (TSheetField& f : fields)
        if (f.name == QLatin1String("decMoneyCardFundMoney"))
            f.hidden = true;
    return fields;
}

TItemKindColumnSet TShopDayTurnoverMonthSheet::ItemKindColumns()
{
    using K = TSheetFieldKind;
    TItemKindColumnSet columns;
    columns.memberFields = {{QStringLiteral("nClientCount_"), QStringLiteral("|客数"), K::Count},
                         {QStringLiteral("fTotalMoney_"), QStringLiteral("|业绩"), K::Money}};
    columns.categoryFields = columns.memberFields;
    columns.subtotalFields = {{QStringLiteral("fCategoryMoney_"), QStringLiteral("|小计"), K::Money}};
    return columns;
}

void TShopDayTurnoverMonthSheet::Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups,
                                           int billKind,
                                           const std::function<void(int done, int total)>& progress) const
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    const QString bill = TEmployeeTurnoverSheet::SaleBillCondition();
    // The sale bills of the day and their customers' sex. A sex not
    // recorded on the bill is the walk-in's (1 woman, 2 man) or the
    // member's.
    TDAOQuery bills(
        m_db, QStringLiteral("select count(*),"
                             " sum(case when c.intBuyerSex=1 or (coalesce(c.intBuyerSex,0) not in (1,2)"
                             " and (c.intBuyerType=1 or m.vhrSex='女')) then 1 else 0 end),"
                             " sum(case when c.intBuyerSex=2 or (coalesce(c.intBuyerSex,0) not in (1,2)"
                             " and (c.intBuyerType=2 or m.vhrSex='男')) then 1 else 0 end)"
                             " from Sale_Bill c left join Member_Info m on m.intID=c.intBuyerID where %1")
                  .arg(bill));
    // Their settlement by pay mode.
    TDAOQuery pays(m_db, QStringLiteral("select sum(case when p.intPayMode=1 then p.decPayMoney end),"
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
                                        " from Sale_BillPayDetails p join Sale_Bill c on c.intID=p.intBillID"
                                        " where p.intType=1 and %1")
                             .arg(bill));
    // Card issues, top-ups, withdrawals and top-up payments on their bill
    // dates, whatever the bill range; then the member credit taken (sale
    // bills of the range on the pay day, top-ups on their bill date) and
    // repaid.
    const QString topUpDate = daySheetBillDate(QStringLiteral("s"), QStringLiteral("dtmCreateTime"));
    TDAOQuery cards(
        m_db,
        QStringLiteral(
            "with topups as (select p.intPayMode as mode, p.decPayMoney as pay"
            " from Sale_BillPayDetails p join SaveMoneyBill s on s.intID=p.intBillID"
            " where p.intType=2 and %1),"
            " backs as (select p.intPayMode as mode, p.decPayMoney as pay"
            " from Sale_BillPayDetails p join Member_CreditAccountBackMoneyRecords r on r.intID=p.intBillID"
            " where p.intType=3 and %2)"
            " select (select count(*) from Card_OperateRecords o where o.intType=1 and %3),"
            " (select sum(s.decAccountMoney) from SaveMoneyBill s where %1),"
            " (select sum(s.decFUNDMoney) from SaveMoneyBill s where %4),"
            " (select coalesce(sum(w.decMoney),0) from Card_WithdrawalRecords w where %5),"
            " (select sum(pay) from topups where mode=1), (select sum(pay) from topups where mode=6),"
            " (select sum(pay) from topups where mode=8), (select sum(pay) from topups where mode=10),"
            " (select sum(pay) from topups where mode=5),"
            " (select sum(p.decPayMoney) from Sale_BillPayDetails p join Sale_Bill c on c.intID=p.intBillID"
            " where p.intType=1 and p.intPayMode=10 and %2"
            " and (:intBillKind=0 or (:intBillKind=1 and coalesce(c.intBuyerType,0)<>3)"
            " or (:intBillKind=2 and c.intBuyerType=3))),"
            " (select sum(pay) from backs where mode=1), (select sum(pay) from backs where mode=6),"
            " (select sum(pay) from backs where mode=8)")
            .arg(daySheetOnDay(topUpDate), daySheetOnDay(QStringLiteral("p.dtmPayTime")),
                 daySheetOnDay(daySheetBillDate(QStringLiteral("o"), QStringLiteral("dtmTime"))),
                 daySheetOnDay(QStringLiteral("s.dtmCreateTime")),
                 daySheetOnDay(daySheetBillDate(QStringLiteral("w"), QStringLiteral("dtmTime")))));

    const int fDate = model.FieldIndex(QStringLiteral("dtmDate"));
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    DaySheetBatch batch(model);
    TDayTurnoverMonthSheet::ClearFigures(model);
    const int total = model.AllRowCount();
    for (int row = 0; row < total; ++row) {
        const QDate d = model.Value(row, fDate).toDate();
        const TEmployeeTurnoverSheet::Period day = TEmployeeTurnoverSheet::DayPeriod(d);

        int billCount = 0;
        model.SetValue(
            row, field("decTodayMoney"),
            daySheetPositive(dm_DAO->GetItemKindTurnover(0, billKind, day.start, day.end, &billCount)));

        TEmployeeTurnoverSheet::BindSaleBill(bills, day, billKind, false);
        bills.open();
        if (bills.next()) {
            model.SetValue(row, field("intTodayPers"), bills.value(0).toInt());
            model.SetValue(row, field("intTodayPers_W"), bills.value(1).toInt());
            model.SetValue(row, field("intTodayPers_M"), bills.value(2).toInt());
        }
        bills.close();

        TEmployeeTurnoverSheet::BindSaleBill(pays, day, billKind, false);
        pays.open();
        if (pays.next()) {
            const char* names[] = {"decCashMoney",           "decMoneyCardMoney",
                                   "decMoneyCardFundMoney",  "decCentDesc",
                                   "decMoneyTicketMoney",    "decMoneyTicketMoney2",
                                   "decBankCardMoney",       "decMoneyFreeMoney",
                                   "decMemberCreditMoney",   "decItemTimeAccountMoney",
                                   "decItemTimePayFundMoney"};
            for (int c = 0; c < int(std::size(names)); ++c)
                model.SetValue(row, field(names[c]), pays.value(c));
        }
        pays.close();

        cards.bind(QStringLiteral("dayStart"), d);
        cards.bind(QStringLiteral("dayEnd"), d.addDays(1));
        cards.bind(QStringLiteral("intBillKind"), billKind);
        cards.open();
        if (cards.next()) {
            model.SetValue(row, field("intCardCount"), cards.value(0).toInt());
            model.SetValue(row, field("decCardMoney"), cards.value(1));
            model.SetValue(row, field("decCardFundMoney"), cards.value(2));
            model.SetValue(row, field("decCardWithdrawalMoney"), cards.value(3).toDouble());
            const char* modes[] = {"decCardMoney_Cash", "decCardMoney_Bank", "decCardMoney_Free",
                                   "decCardMoney_Credit", "decCardMoney_MoneyTicket"};
            for (int c = 0; c < int(std::size(modes)); ++c)
                model.SetValue(row, field(modes[c]), cards.value(4 + c));
            const QVariant saleCredit = cards.value(9);
            const QVariant topUpCredit = cards.value(7);
            model.SetValue(row, field("decMemberCreditTotal"),
                           saleCredit.isNull() && topUpCredit.isNull()
                               ? QVariant()
                               : QVariant(saleCredit.toDouble() + topUpCredit.toDouble()));
            model.SetValue(row, field("decMemberCreditBack_Cash"), cards.value(10));
            model.SetValue(row, field("decMemberCreditBack_Bank"), cards.value(11));
            model.SetValue(row, field("decMemberCreditBack_Free"), cards.value(12));
        }
        cards.close();

        Money classTotal;
        for (const TItemKindGroup& g : groups) {
            const int i = TDayTurnoverMonthSheet::DynamicPosition + g.firstField;
            if (g.categoryTotal) {
                model.SetValue(row, i, daySheetPositive(classTotal));
                classTotal = Money();
                continue;
            }
            int count = 0;
            const Money sales = dm_DAO->GetItemKindTurnover(g.itemKind, billKind, day.start, day.end, &count);
            model.SetValue(row, i, count > 0 ? QVariant(count) : QVariant());
            model.SetValue(row, i + 1, daySheetPositive(sales));
            if (g.inSum)
                classTotal += sales;
        }
        if (progress)
            progress(row + 1, total);
    }
}
