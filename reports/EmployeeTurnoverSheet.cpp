#include "reports/EmployeeTurnoverSheet.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"

#include <algorithm>

namespace {

// The sale bills the sheet counts, on the bill c.
const QString kTurnoverSheetBill =
    QStringLiteral("coalesce(c.intBackOut,0)=0 and c.dtmAccountTime is not null"
                   " and (:intIgnoreNotInStatiBill<>0 or c.intInStati<>0)"
                   " and (:intIgnoreTrial<>0 or c.intTrialer is not null)"
                   " and c.dtmFillDate>=:dtmSDate and c.dtmFillDate<:dtmEDate"
                   " and (:intBillKind=0 or (:intBillKind=1 and coalesce(c.intBuyerType,0)<>3)"
                   " or (:intBillKind=2 and c.intBuyerType=3))");

void bindTurnoverSheetBill(TDAOQuery& q, const TEmployeeTurnoverSheet::Period& period, int billKind,
                           bool ignoreNotInStati)
{
    q.bind(QStringLiteral("intIgnoreNotInStatiBill"), ignoreNotInStati ? 1 : 0);
    q.bind(QStringLiteral("intIgnoreTrial"), 1);
    q.bind(QStringLiteral("dtmSDate"), period.start);
    q.bind(QStringLiteral("dtmEDate"), period.end);
    q.bind(QStringLiteral("intBillKind"), billKind);
}

TSheetField turnoverSheetField(const QString& name, const QString& title, TSheetFieldKind kind, bool summed)
{
    TSheetField f;
    f.name = name;
    f.title = title;
    f.kind = kind;
    f.summed = summed;
    return f;
}

QVariant turnoverSheetPositive(Money value)
{
    return value > Money() ? value.toVariant() : QVariant();
}

QVariant turnoverSheetPositive(int value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

} // namespace

TEmployeeTurnoverSheet::TEmployeeTurnoverSheet(const QSqlDatabase& db) : m_db(db) {}

QString TEmployeeTurnoverSheet::SaleBillCondition()
{
    return kTurnoverSheetBill;
}

void TEmployeeTurnoverSheet::BindSaleBill(TDAOQuery& q, const Period& period, int billKind,
                                          bool ignoreNotInStati)
{
    bindTurnoverSheetBill(q, period, billKind, ignoreNotInStati);
}

// ---------------------------------------------------------------- periods

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::DayPeriod(const QDate& day)
{
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::MonthPeriod(const QString& month, int firstDay)
{
    const QDate first =
        QDate::fromString(month.trimmed() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid())
        RaiseError(QStringLiteral("营业月份“%1”无效").arg(month));
    const QDate start(first.year(), first.month(), std::clamp(firstDay, 1, 28));
    return {QDateTime(start, QTime(0, 0)), QDateTime(start.addMonths(1), QTime(0, 0))};
}

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::RangePeriod(const QDate& from, const QDate& to)
{
    if (to < from)
        RaiseError(QStringLiteral("统计日期段的结束日期不能小于开始日期"));
    return {QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
}

// ---------------------------------------------------------------- fields and titles

QList<TSheetField> TEmployeeTurnoverSheet::FixedFields()
{
    using K = TSheetFieldKind;
    QList<TSheetField> f;
    f << turnoverSheetField(QStringLiteral("intEmployeeID"), QStringLiteral("员工|姓名"), K::Text, false)
      << turnoverSheetField(QStringLiteral("vhrJob"), QStringLiteral("员工|工种"), K::Text, false)
      << turnoverSheetField(QStringLiteral("intTodayPers"), QStringLiteral("当日业绩|客数"), K::Count, true)
      << turnoverSheetField(QStringLiteral("decGuestPrice"), QStringLiteral("当日业绩|客单价"), K::Money,
                            false)
      << turnoverSheetField(QStringLiteral("decTodayMoney_NSpecify"), QStringLiteral("当日业绩|业绩|生客"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decTodayMoney_Specify"), QStringLiteral("当日业绩|业绩|点客"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decTodayMoney"), QStringLiteral("当日业绩|业绩|总计"), K::Money,
                            true)
      << turnoverSheetField(QStringLiteral("decGainMoney"), QStringLiteral("当日业绩|提成额|项目"), K::Money,
                            true)
      << turnoverSheetField(QStringLiteral("decTurnoverGainMoney"), QStringLiteral("当日业绩|提成额|业绩"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("intClientCount_M"), QStringLiteral("顾客数|生客|男"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intClientCount_W"), QStringLiteral("顾客数|生客|女"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intClientCount"), QStringLiteral("顾客数|生客|总"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount_M"), QStringLiteral("顾客数|点客|男"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount_W"), QStringLiteral("顾客数|点客|女"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount"), QStringLiteral("顾客数|点客|总"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intCardCount"), QStringLiteral("会员卡|办卡"), K::Count, true)
      << turnoverSheetField(QStringLiteral("decSufficientMoney2"), QStringLiteral("会员卡|充值额|办卡"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decSufficientMoney"), QStringLiteral("会员卡|充值额|续卡"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decCardGainMoney"), QStringLiteral("会员卡|提成额"), K::Money,
                            true);
    TSheetField job = turnoverSheetField(QStringLiteral("intJobID"), QString(), K::Text, false);
    job.hidden = true;
    f << job;
    return f;
}

QString TEmployeeTurnoverSheet::ApplyTitles(TTurnoverColumnModel& model, int mode, int rangeKind)
{
    QString head = QStringLiteral("当日业绩与提成");
    if (mode == MonthMode)
        head =
            rangeKind == BusinessMonth ? QStringLiteral("当月业绩与提成") : QStringLiteral("时段业绩与提成");
    const bool tier = ComputesTierGain(mode, rangeKind);
    model.SetTitle(QStringLiteral("intTodayPers"), head + QStringLiteral("|客数"));
    model.SetTitle(QStringLiteral("decGuestPrice"), head + QStringLiteral("|客单价"));
    model.SetTitle(QStringLiteral("decTodayMoney"), head + QStringLiteral("|业绩|合计"));
    model.SetTitle(QStringLiteral("decTodayMoney_Specify"), head + QStringLiteral("|业绩|点客"));
    model.SetTitle(QStringLiteral("decTodayMoney_NSpecify"), head + QStringLiteral("|业绩|生客"));
    model.SetTitle(QStringLiteral("decGainMoney"),
                   head + (tier ? QStringLiteral("|提成额|项目") : QStringLiteral("|提成额")));
    model.SetTitle(QStringLiteral("decTurnoverGainMoney"), head + QStringLiteral("|提成额|业绩"));
    model.SetHidden(QStringLiteral("decTurnoverGainMoney"), !tier);
    return tier ? QStringLiteral("注：以上项目分类和小计中的“提成”仅包含项目提成，不包含营业额提成")
                : QStringLiteral("注：以上“提成额”仅包含项目提成，不包含营业额提成");
}

TItemKindColumnSet TEmployeeTurnoverSheet::ItemKindColumns(bool split)
{
    using K = TSheetFieldKind;
    TItemKindColumnSet columns;
    const QString count = QStringLiteral("nClientCount_");
    const QString countS = QStringLiteral("nClientCount_S_");
    const QString money = QStringLiteral("fTotalMoney_");
    const QString moneyS = QStringLiteral("fTotalMoney_S_");
    const QString gain = QStringLiteral("fGainMoney_");
    if (split) {
        columns.memberFields = {{count, QStringLiteral("|客数|生客"), K::Count},
                             {countS, QStringLiteral("|客数|点客"), K::Count},
                             {money, QStringLiteral("|业绩|生客"), K::Money},
                             {moneyS, QStringLiteral("|业绩|点客"), K::Money},
                             {gain, QStringLiteral("|提成额"), K::Money}};
        columns.categoryFields = columns.memberFields;
        columns.categoryFields.last().suffix = QStringLiteral("|提成");
    } else {
        columns.memberFields = {{count, QStringLiteral("|客数"), K::Count},
                             {money, QStringLiteral("|业绩"), K::Money},
                             {gain, QStringLiteral("|提成额"), K::Money}};
        columns.categoryFields = {{count, QStringLiteral("|客数"), K::Count},
                               {money, QStringLiteral("|业绩"), K::Money},
                               {gain, QStringLiteral("|提成"), K::Money}};
    }
    columns.subtotalFields = {{QStringLiteral("fCategoryMoney_"), QStringLiteral("|小计|业绩"), K::Money},
                           {QStringLiteral("fCategoryGainMoney_"), QStringLiteral("|小计|提成额"), K::Money}};
    return columns;
}

// ---------------------------------------------------------------- rows and figures

void TEmployeeTurnoverSheet::FillEmployees(TTurnoverColumnModel& model) const
{
    TDAOQuery q(m_db, QStringLiteral("select e.intID, e.intJobID, j.vhrName from Employee e"
                                     " left join BaseData j on j.intID=e.intJobID"
                                     " where coalesce(e.bitIsDel,0)=0 order by e.vhrCode, e.intID"));
    q.open();
    const int id = model.FieldIndex(QStringLiteral("intEmployeeID"));
    const int job = model.FieldIndex(QStringLiteral("intJobID"));
    const int jobName = model.FieldIndex(QStringLiteral("vhrJob"));
    model.BeginBatch();
    model.ClearRows();
    while (q.next()) {
        const int row = model.AppendRow();
        model.SetValue(row, id, q.value(0).toInt());
        model.SetValue(row, job, q.value(1).toInt());
        model.SetValue(row, jobName, q.value(2).toString().left(10));
    }
    model.EndBatch();
}

TEmployeeTurnoverSheet::FigureQueries::FigureQueries(const QSqlDatabase& db)
    // One row per line of the employee; the first line of each entry
    // carries the entry's turnover and judges the customer.
    : m_lines(std::make_unique<TDAOQuery>(
          db, QStringLiteral(
                  "with lines as (select c.intID as billId, coalesce(a.bitIsAssigner,0)<>0 as designated,"
                  " a.decGainMoney as gain,"
                  " a.intID=(select min(x.intID) from Sale_EntryEmployee x where "
                  "x.intSaleEntryID=a.intSaleEntryID"
                  " and x.intEmployeeID=a.intEmployeeID) as isFirst,"
                  " coalesce(a.decTurnoverMoney, b.decDiscountTotal*coalesce(a.decTurnoverRate,100)/100) as "
                  "turnover,"
                  " (c.intBuyerSex=2 or (coalesce(c.intBuyerSex,0) not in (1,2)"
                  " and (c.intBuyerType=2 or m.vhrSex='男'))) as isMan,"
                  " (c.intBuyerSex=1 or (coalesce(c.intBuyerSex,0) not in (1,2)"
                  " and (c.intBuyerType=1 or m.vhrSex='女'))) as isWoman"
                  " from Sale_EntryEmployee a join Sale_BillEntry b on b.intID=a.intSaleEntryID"
                  " join Sale_Bill c on c.intID=b.intBillID left join Member_Info m on m.intID=c.intBuyerID"
                  " where a.intEmployeeID=:intEmployeeID and %1)"
                  " select count(distinct billId),"
                  " sum(case when isFirst then turnover end),"
                  " sum(case when isFirst and designated then turnover end),"
                  " sum(case when isFirst and not designated then turnover end),"
                  " sum(gain),"
                  " count(distinct case when not designated then billId end),"
                  " count(distinct case when designated then billId end),"
                  " count(distinct case when isFirst and not designated and isMan then billId end),"
                  " count(distinct case when isFirst and not designated and isWoman then billId end),"
                  " count(distinct case when isFirst and designated and isMan then billId end),"
                  " count(distinct case when isFirst and designated and isWoman then billId end)"
                  " from lines")
                  .arg(kTurnoverSheetBill))),
      m_cards(std::make_unique<TDAOQuery>(
          db, QStringLiteral("select sum(case when intGainType=1 then 1 else 0 end),"
                             " sum(case when intGainType=1 then decAmount end),"
                             " sum(case when intGainType=2 then decAmount end), sum(decGainMoney)"
                             " from Member_CardOperateGainDetails where intEmployeeID=:intEmployeeID"
                             " and coalesce(bitValid,0)<>0 and dtmTime>=:dtmSDate and dtmTime<:dtmEDate"))),
      m_kind(std::make_unique<TDAOQuery>(
          db, QStringLiteral("select sum(a.decGainMoney),"
                             " sum(case when coalesce(a.bitIsAssigner,0)=0 then 1 else 0 end),"
                             " sum(case when coalesce(a.bitIsAssigner,0)<>0 then 1 else 0 end),"
                             " sum(case when coalesce(a.bitIsAssigner,0)=0 then a.decTurnoverMoney end),"
                             " sum(case when coalesce(a.bitIsAssigner,0)<>0 then a.decTurnoverMoney end)"
                             " from Sale_EntryEmployee a join Sale_BillEntry b on b.intID=a.intSaleEntryID"
                             " join Sale_Bill c on c.intID=b.intBillID"
                             " join ProductItem d on d.intID=b.intItemID"
                             " where a.intEmployeeID=:intEmployeeID and d.intProItemType=:intItemKind and %1")
                  .arg(kTurnoverSheetBill)))
{}

TEmployeeTurnoverSheet::FigureQueries::~FigureQueries() = default;

TEmployeeTurnoverSheet::Figures TEmployeeTurnoverSheet::FigureQueries::Employee(int employeeId,
                                                                                const Period& period,
                                                                                int billKind,
                                                                                bool ignoreNotInStati)
{
    TDAOQuery& q = *m_lines;
    q.bind(QStringLiteral("intEmployeeID"), employeeId);
    bindTurnoverSheetBill(q, period, billKind, ignoreNotInStati);
    q.open();
    Figures f;
    if (q.next()) {
        f.todayPers = q.value(0).toInt();
        f.todayMoney = q.value(1);
        f.todayMoneySpecify = q.value(2);
        f.todayMoneyNSpecify = q.value(3);
        f.gainMoney = q.value(4);
        f.clientCount = q.value(5).toInt();
        f.specifyClientCount = q.value(6).toInt();
        f.clientCountM = q.value(7).toInt();
        f.clientCountW = q.value(8).toInt();
        f.specifyClientCountM = q.value(9).toInt();
        f.specifyClientCountW = q.value(10).toInt();
    }
    q.close();

    TDAOQuery& cards = *m_cards;
    cards.bind(QStringLiteral("intEmployeeID"), employeeId);
    cards.bind(QStringLiteral("dtmSDate"), period.start);
    cards.bind(QStringLiteral("dtmEDate"), period.end);
    cards.open();
    if (cards.next()) {
        f.cardCount = cards.value(0).toInt();
        f.sufficientMoney2 = cards.value(1);
        f.sufficientMoney = cards.value(2);
        f.cardGainMoney = cards.value(3);
    }
    cards.close();
    return f;
}

TEmployeeTurnoverSheet::KindFigures TEmployeeTurnoverSheet::FigureQueries::Kind(int employeeId, int itemKind,
                                                                                const Period& period,
                                                                                int billKind,
                                                                                bool ignoreNotInStati)
{
    TDAOQuery& q = *m_kind;
    q.bind(QStringLiteral("intEmployeeID"), employeeId);
    q.bind(QStringLiteral("intItemKind"), itemKind);
    bindTurnoverSheetBill(q, period, billKind, ignoreNotInStati);
    q.open();
    KindFigures k;
    if (q.next()) {
        k.gain = Money::fromVariant(q.value(0));
        k.count = q.value(1).toInt();
        k.countSpecify = q.value(2).toInt();
        k.turnover = Money::fromVariant(q.value(3));
        k.turnoverSpecify = Money::fromVariant(q.value(4));
    }
    q.close();
    return k;
}

TEmployeeTurnoverSheet::Figures TEmployeeTurnoverSheet::EmployeeFigures(int employeeId, const Period& period,
                                                                        int billKind,
                                                                        bool ignoreNotInStati) const
{
    return FigureQueries(m_db).Employee(employeeId, period, billKind, ignoreNotInStati);
}

TEmployeeTurnoverSheet::KindFigures TEmployeeTurnoverSheet::EmployeeKindFigures(int employeeId, int itemKind,
                                                                                const Period& period,
                                                                                int billKind,
                                                                                bool ignoreNotInStati) const
{
    return FigureQueries(m_db).Kind(employeeId, itemKind, period, billKind, ignoreNotInStati);
}

// ---------------------------------------------------------------- calculation

void TEmployeeTurnoverSheet::Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups,
                                       const Options& options,
                                       const std::function<void(int done, int total)>& progress) const
{
    const bool tier = ComputesTierGain(options.mode, options.rangeKind);
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    const int fId = field("intEmployeeID");
    const int fJob = field("intJobID");
    const int fJobName = field("vhrJob");
    const int total = model.AllRowCount();
    struct Batch
    {
        TTurnoverColumnModel& m;
        explicit Batch(TTurnoverColumnModel& model) : m(model) { m.BeginBatch(); }
        ~Batch() { m.EndBatch(); }
    } batch(model);

    for (int row = 0; row < total; ++row) {
        const int employee = model.Value(row, fId).toInt();
        // Figures of an earlier calculation go; the row keeps its employee.
        for (int c = 0; c < model.FieldCount(); ++c)
            if (c != fId && c != fJob && c != fJobName)
                model.SetValue(row, c, QVariant());
        const Figures f =
            EmployeeFigures(employee, options.period, options.billKind, options.ignoreNotInStati);
        model.SetValue(row, field("intTodayPers"), f.todayPers);
        model.SetValue(row, field("decTodayMoney"), f.todayMoney);
        model.SetValue(row, field("decTodayMoney_Specify"), f.todayMoneySpecify);
        model.SetValue(row, field("decTodayMoney_NSpecify"), f.todayMoneyNSpecify);
        model.SetValue(row, field("decGainMoney"), f.gainMoney);
        model.SetValue(row, field("intClientCount"), f.clientCount);
        model.SetValue(row, field("intSpecifyClientCount"), f.specifyClientCount);
        model.SetValue(row, field("intClientCount_M"), f.clientCountM);
        model.SetValue(row, field("intClientCount_W"), f.clientCountW);
        model.SetValue(row, field("intSpecifyClientCount_M"), f.specifyClientCountM);
        model.SetValue(row, field("intSpecifyClientCount_W"), f.specifyClientCountW);
        model.SetValue(row, field("intCardCount"), f.cardCount);
        model.SetValue(row, field("decSufficientMoney2"), f.sufficientMoney2);
        model.SetValue(row, field("decSufficientMoney"), f.sufficientMoney);
        model.SetValue(row, field("decCardGainMoney"), f.cardGainMoney);
        model.SetValue(row, field("decGuestPrice"),
                       f.todayPers > 0 ? QVariant(f.todayMoney.toDouble() / f.todayPers) : QVariant());

        if (tier && dm_DAO) {
            const Tdm_DAO::TTurnoverGainSum sum = dm_DAO->CalcEmployeeTurnoverGain(
                options.calcMode, employee, options.period.start, options.period.end, options.tierByTier,
                options.billKind, 0, 0, 0, options.categoryTiers, options.distBillKind, options.distSpecify,
                options.byItemCategory);
            model.SetValue(row, field("decTurnoverGainMoney"), (sum.moneyGain + sum.countGain).toVariant());
        }

        Money runningTurnover;
        Money runningGain;
        for (const TItemKindGroup& g : groups) {
            const int i = DynamicPosition + g.firstField;
            if (g.categoryTotal) {
                if (runningTurnover > Money()) {
                    model.SetValue(row, i, runningTurnover.toVariant());
                    model.SetValue(row, i + 1, turnoverSheetPositive(runningGain));
                }
                runningTurnover = Money();
                runningGain = Money();
                continue;
            }
            const KindFigures k = EmployeeKindFigures(employee, g.itemKind, options.period, options.billKind,
                                                      options.ignoreNotInStati);
            Money turnover;
            if (options.split) {
                model.SetValue(row, i, turnoverSheetPositive(k.count));
                model.SetValue(row, i + 1, turnoverSheetPositive(k.countSpecify));
                model.SetValue(row, i + 2, turnoverSheetPositive(k.turnover));
                model.SetValue(row, i + 3, turnoverSheetPositive(k.turnoverSpecify));
                model.SetValue(row, i + 4, turnoverSheetPositive(k.gain));
                turnover = k.turnover + k.turnoverSpecify;
            } else {
                int count = 0;
                if (dm_DAO)
                    dm_DAO->GetEmployeeItemKindTurnover(employee, g.itemKind, 0, options.period.start,
                                                        options.period.end, options.billKind, 0, &turnover,
                                                        &count);
                model.SetValue(row, i, turnoverSheetPositive(count));
                model.SetValue(row, i + 1, turnoverSheetPositive(turnover));
                model.SetValue(row, i + 2, turnoverSheetPositive(k.gain));
            }
            if (g.inSum) {
                runningTurnover += turnover;
                runningGain += k.gain;
            }
        }
        if (progress)
            progress(row + 1, total);
    }
}
