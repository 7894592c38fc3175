// Every report and sheet as its window asks the data modules for it, and
// the figures each shows written as text, for the report benchmarks and
// for the comparison of the figures before and after a change.
#include "tools/bench/ReportRuns.h"

#include "tools/bench/BenchSupport.h"
#include "tools/bench/SalonGenerator.h"

#include "cards/dm_AccountMgr.h"
#include "commission/dm_BackCalc.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"
#include "online/RecordTable.h"
#include "reports/DM_Business_Day.h"
#include "reports/DayTurnoverMonthSheets.h"
#include "reports/EmpGainDetails.h"
#include "reports/EmpGainReports.h"
#include "reports/EmpSaleTotal.h"
#include "reports/EmpTurnoverGainCalc.h"
#include "reports/EmployeeTurnoverSheet.h"
#include "reports/ItemKindClasses.h"
#include "reports/MemberMoneyReports.h"
#include "reports/MonthContrastSheets.h"
#include "reports/ReportQuery.h"
#include "reports/RevenueReports.h"
#include "reports/SaleReports.h"
#include "sales/DM_Sale.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material.h"
#include "stock/MaterialReports.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <stdexcept>

namespace Bench {

namespace {

// A value as the comparison writes it: amounts to the cent, whole numbers
// as they are, dates in ISO form, nulls empty.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString t = QString::number(v.toDouble(), 'f', 2);
        return t == QLatin1String("-0.00") ? QStringLiteral("0.00") : t;
    }
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        break;
    }
    // Numbers kept as text (money of the stored form) read as amounts.
    const QString text = v.toString();
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (decimal.match(text).hasMatch())
        return valueText(QVariant(text.toDouble()));
    return text;
}

QString moneyText(Money m)
{
    return valueText(QVariant(m.toDouble()));
}

// Every row of a query with the values bound by name (only the names the
// text has, as the report base binds them).
TReportOutput queryRows(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (sql.contains(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b"))))
            q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    TReportOutput out;
    const QSqlRecord r = q.record();
    for (int c = 0; c < r.count(); ++c)
        out.header << r.fieldName(c);
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < r.count(); ++c)
            row << valueText(q.value(c));
        out.rows << row;
    }
    return out;
}

TReportOutput queryRows(const QSqlDatabase& db, const QString& sql,
                        const QList<QPair<QString, QVariant>>& params)
{
    QVariantMap values;
    for (const auto& [name, value] : params)
        values.insert(name, value);
    return queryRows(db, sql, values);
}

// A coded report's rows: its template with the condition.
TReportOutput codedRows(const QSqlDatabase& db, const QString& templateSql, TReportSqlMode mode,
                        const TReportCondition& condition)
{
    return queryRows(db, TReportSql::Build(templateSql, mode, condition.Text()), condition.Values());
}

TReportOutput tableRows(const QAbstractItemModel* table)
{
    TReportOutput out;
    for (int c = 0; c < table->columnCount(); ++c)
        out.header << table->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << valueText(table->index(r, c).data(Qt::EditRole));
        out.rows << row;
    }
    return out;
}

TReportOutput sheetRows(const TTurnoverColumnModel& model)
{
    TReportOutput out;
    for (int f = 0; f < model.FieldCount(); ++f)
        out.header << model.Field(f).name + QLatin1Char('=') + model.Field(f).title;
    for (int r = 0; r < model.AllRowCount(); ++r) {
        QStringList row;
        for (int f = 0; f < model.FieldCount(); ++f)
            row << valueText(model.Value(r, f));
        out.rows << row;
    }
    return out;
}

TReportOutput figureRows(const TDM_Business_Day::TFigures& f)
{
    TReportOutput out;
    out.header << QStringLiteral("item") << QStringLiteral("value");
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        out.rows << QStringList{QString::number(it.key()), moneyText(it.value())};
    return out;
}

// ---------------------------------------------------------------- the employee sheets

// The item-kind plan as the sheet windows build it.
TItemKindColumnPlan sheetPlan(const QSqlDatabase& db, const TItemKindColumnSet& columns)
{
    const QList<TItemKindClassMember> members = TItemKindClasses(db).ListMembers();
    TPickList services, products;
    if (members.isEmpty() && dm_DAO) {
        dm_DAO->FillItemCategoryList(services, 3, false);
        dm_DAO->FillItemCategoryList(products, 4, false);
    }
    return TItemKindColumnPlan::Build(members, services, products, columns);
}

// Sheet 513 (a day) and 514 (a business month, or a date range for longer).
TReportOutput turnoverSheet(const QSqlDatabase& db, const TRange& range, bool split)
{
    TEmployeeTurnoverSheet::Options o;
    if (range.kind == TRangeKind::Day) {
        o.mode = TEmployeeTurnoverSheet::DayMode;
        o.period = TEmployeeTurnoverSheet::DayPeriod(range.first);
    } else if (range.kind == TRangeKind::Month) {
        o.mode = TEmployeeTurnoverSheet::MonthMode;
        o.rangeKind = TEmployeeTurnoverSheet::BusinessMonth;
        o.period = TEmployeeTurnoverSheet::MonthPeriod(range.first.toString(QStringLiteral("yyyy-MM")),
                                                       DM_Employee->MonthFirstDay());
    } else {
        o.mode = TEmployeeTurnoverSheet::MonthMode;
        o.rangeKind = TEmployeeTurnoverSheet::DateRange;
        o.period = TEmployeeTurnoverSheet::RangePeriod(range.first, range.last);
    }
    o.split = split;
    o.ignoreNotInStati = dm_Common && dm_Common->IsStatisticBillsOnly();
    o.calcMode = DM_Employee->TurnoverCalcMode();
    o.byItemCategory = DM_Employee->TurnoverGainItemKind();
    o.tierByTier = DM_Employee->TurnoverGainEvery();
    o.distSpecify = DM_Employee->DistSpecify();
    o.distBillKind = DM_Employee->DistBillKind();
    o.categoryTiers = DM_Employee->TurnoverGainItemKind() && DM_Employee->TurnoverGainItemKindSection();

    TTurnoverColumnModel model;
    model.SetFields(TEmployeeTurnoverSheet::FixedFields());
    TEmployeeTurnoverSheet::ApplyTitles(model, o.mode, o.rangeKind);
    if (o.mode == TEmployeeTurnoverSheet::MonthMode)
        dm_DAO->LoadTurnoverTierCache();
    const TItemKindColumnPlan plan = sheetPlan(db, TEmployeeTurnoverSheet::ItemKindColumns(split));
    model.InsertFields(TEmployeeTurnoverSheet::DynamicPosition, plan.fields);
    TEmployeeTurnoverSheet sheet(db);
    sheet.FillEmployees(model);
    sheet.Calculate(model, plan.groups, o);
    return sheetRows(model);
}

int firstEmployee(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select min(intID) from Employee where coalesce(bitIsDel,0)=0"));
    return q.next() ? q.value(0).toInt() : 0;
}

// Sheets 511 (one employee) and 512 (the shop): the days of a month.
TReportOutput daySheet(const QSqlDatabase& db, const TRange& range, bool employee)
{
    TTurnoverColumnModel model;
    const TItemKindColumnSet columns = employee ? TEmployeeDayTurnoverMonthSheet::ItemKindColumns()
                                                : TShopDayTurnoverMonthSheet::ItemKindColumns();
    model.SetFields(employee ? TEmployeeDayTurnoverMonthSheet::FixedFields()
                             : TShopDayTurnoverMonthSheet::FixedFields());
    const TItemKindColumnPlan plan = TDayTurnoverMonthSheet::BuildPlan(db, columns);
    model.InsertFields(TDayTurnoverMonthSheet::DynamicPosition, plan.fields);
    TDayTurnoverMonthSheet::FillDayRows(model, range.first.toString(QStringLiteral("yyyy-MM")));
    if (employee)
        TEmployeeDayTurnoverMonthSheet(db).Calculate(model, plan.groups, firstEmployee(db), 0);
    else
        TShopDayTurnoverMonthSheet(db).Calculate(model, plan.groups, 0);
    return sheetRows(model);
}

// Sheets 509 (employees) and 510 (item kinds): the months of a year.
TReportOutput contrastSheet(const QSqlDatabase& db, const TRange& range, TMonthContrastSheet::Kind kind)
{
    TMonthContrastSheet sheet(db, kind);
    TTurnoverColumnModel model;
    model.SetFields(sheet.Fields());
    sheet.FillRows(model);
    sheet.Calculate(model, range.first.year(), 0);
    return sheetRows(model);
}

// ---------------------------------------------------------------- the coded reports

TReportCondition saleDates(const TRange& range)
{
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TSaleReports::AppendSettleState(c, TSaleReports::Settled);
    return c;
}

TReportCondition itemDates(const TRange& range)
{
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TSaleReports::AppendItemKind(c, TSaleReports::AllItems);
    return c;
}

// An entry summary's statement and condition as its window reads it: a
// long range in item order.
QPair<QString, TReportCondition> entrySummarySql(const TRange& range, const QString& byDateSql,
                                                 const QString& byItemSql)
{
    if (!TSaleReports::ReadsItemsInItemOrder(range.first, range.last))
        return {TReportSql::Build(byDateSql, TReportSqlMode::LookUp, itemDates(range).Text()),
                itemDates(range)};
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    return {TReportSql::Build(byItemSql, TReportSqlMode::LookUp, c.Text()), c};
}

TReportOutput entrySummary(const QSqlDatabase& db, const TRange& range, const QString& byDateSql,
                           const QString& byItemSql)
{
    const auto [sql, condition] = entrySummarySql(range, byDateSql, byItemSql);
    return queryRows(db, sql, condition.Values());
}

// What the window does: every row in its grid's model, the footers added
// up from the model.
void entrySummaryShown(const QSqlDatabase& db, const TRange& range, const QString& byDateSql,
                       const QString& byItemSql)
{
    const auto [sql, condition] = entrySummarySql(range, byDateSql, byItemSql);
    QSqlQueryModel model;
    TReportSql::Open(&model, sql, condition.Values(), db);
    for (const char* field : {"数量", "金额", "折后金额"})
        (void)TReportSql::Sum(&model, QString::fromUtf8(field));
}

// The revenue reports: the sale rows of the template and the card money of
// the range, as the window gathers them.
TReportOutput revenue(const QSqlDatabase& db, const TRange& range, bool daily)
{
    TReportCondition c;
    TRevenueReports::AppendSaleCondition(c, range.first, range.last, 0);
    QDateTime start, end;
    TRevenueReports::CardMoneyBounds(range.first, range.last, true, start, end);
    const QString list = TRevenueReports::ListCondition(start, end, 0);
    if (!daily) {
        // The detail streams its rows; every one of them here.
        TStreamedTable table(TRevenueReports::EntryFields(), {QStringLiteral("Time")});
        TRevenueReports::OpenEntryList(&table, c, list, db);
        table.FetchAll();
        return tableRows(&table);
    }
    QSqlQueryModel sales;
    TReportSql::Open(&sales, TReportSql::Build(TRevenueReports::DaySql(), TReportSqlMode::LookUp, c.Text()),
                     c.Values(), db);
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TRevenueReports::DayFields()));
    TRevenueReports::FillDays(&sales, list, table.get());
    return tableRows(table.get());
}

// What the detail's window does: the totals and its first rows.
void revenueShown(const QSqlDatabase& db, const TRange& range)
{
    TReportCondition c;
    TRevenueReports::AppendSaleCondition(c, range.first, range.last, 0);
    QDateTime start, end;
    TRevenueReports::CardMoneyBounds(range.first, range.last, true, start, end);
    TStreamedTable table(TRevenueReports::EntryFields(), {QStringLiteral("Time")});
    TRevenueReports::OpenEntryList(&table, c, TRevenueReports::ListCondition(start, end, 0), db);
}

// The commission statistics of the first employee as the window holds
// them: his rows and the summary rows after them.
std::unique_ptr<QStandardItemModel> empGainTotalTable(const QSqlDatabase& db, const TRange& range)
{
    const int employee = firstEmployee(db);
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TEmpGainReports::AppendEmployee(c, employee);
    std::unique_ptr<QStandardItemModel> result(MemoryTable::Create(TEmpGainReports::TotalFields()));
    TEmpGainReports::ReadTotalRows(result.get(), db, c,
                                   TEmpGainReports::ReadsByEmployee(db, employee, range.first, range.last));
    TEmpGainSummary summary;
    summary.Build(result.get());
    summary.AppendRows(result.get());
    return result;
}

// The commission detail's days as its window asks for them.
TReportCondition gainEntryDates(const QSqlDatabase& db, const TRange& range)
{
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TEmpGainReports::AppendBillNumbers(c, db, range.first, range.last);
    return c;
}

TReportOutput gainDetails(const QSqlDatabase& db, const TRange& range)
{
    TEmpSaleCardGainDetails::Filter f;
    f.Start = range.first;
    f.End = range.last;
    TReportOutput out;
    out.header = {QStringLiteral("bill"), QStringLiteral("add"),   QStringLiteral("employee"),
                  QStringLiteral("card"), QStringLiteral("date"),  QStringLiteral("type"),
                  QStringLiteral("item"), QStringLiteral("gain"),  QStringLiteral("base"),
                  QStringLiteral("rate"), QStringLiteral("value"), QStringLiteral("amount")};
    for (const auto& r : TEmpSaleCardGainDetails::Read(db, f))
        out.rows << QStringList{r.BillCode,
                                r.AddCode,
                                r.EmployeeName,
                                r.CardNo,
                                valueText(r.BillDate),
                                QString::number(r.Type),
                                r.ItemName,
                                valueText(r.GainMoney),
                                valueText(r.BaseMoney),
                                valueText(r.GainRate),
                                valueText(r.GainValue),
                                valueText(r.Amount)};
    return out;
}

// What the window does: the count and sums, then its first rows.
void gainDetailsShown(const QSqlDatabase& db, const TRange& range)
{
    TEmpSaleCardGainDetails::Filter f;
    f.Start = range.first;
    f.End = range.last;
    (void)TEmpSaleCardGainDetails::ReadTotals(db, f);
    TEmpSaleCardGainDetails::RowReader reader(db, f);
    (void)reader.Next(256);
}

TReportOutput itemTurnoverTotal(const QSqlDatabase& db, const TRange& range)
{
    TReportOutput out;
    out.header = {QStringLiteral("item"), QStringLiteral("code"),     QStringLiteral("name"),
                  QStringLiteral("cate"), QStringLiteral("employee"), QStringLiteral("values")};
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int kind = 1; kind <= 2; ++kind) {
        TEmpItemTurnoverTotal::Filter f;
        f.JobId = jobs.count() > 1 ? jobs.idAt(1) : 0;
        f.ItemKind = kind;
        f.Start = range.first;
        f.End = range.last;
        const auto employees = TEmpItemTurnoverTotal::EmployeesOfJob(db, f.JobId);
        const auto result = TEmpItemTurnoverTotal::Load(db, f);
        for (const auto& item : result.Items)
            for (const auto& e : employees) {
                QStringList values;
                for (const QVariant& v :
                     TEmpItemTurnoverTotal::GroupValues(result.Find(e.Id, item.Id), true, true))
                    values << valueText(v);
                out.rows << QStringList{
                    QString::number(item.Id),     item.Code, item.Name, item.CateName, QString::number(e.Id),
                    values.join(QLatin1Char('/'))};
            }
    }
    return out;
}

TReportOutput empSaleTotal(const QSqlDatabase& db, const TRange& range)
{
    const TEmpSaleTotal::Result r = TEmpSaleTotal::Load(db, firstEmployee(db), range.first, range.last, true);
    TReportOutput out;
    out.header = {QStringLiteral("item"),   QStringLiteral("name"),     QStringLiteral("bills"),
                  QStringLiteral("amount"), QStringLiteral("turnover"), QStringLiteral("gain")};
    for (const auto& i : r.Items)
        out.rows << QStringList{QString::number(i.ItemId),    i.ItemName,
                                QString::number(i.BillCount), valueText(i.Amount),
                                moneyText(i.Turnover),        moneyText(i.GainMoney)};
    out.rows << QStringList{valueText(r.AmountTotal),       moneyText(r.ServiceTotal),
                            moneyText(r.ProductTotal),      moneyText(r.TotalA),
                            moneyText(r.SaleBillGain),      moneyText(r.CardNewGain),
                            moneyText(r.CardSaveMoneyGain), QString::number(r.BillCount),
                            QString::number(r.BillCountA)};
    return out;
}

TReportOutput turnoverGainCalc(const QSqlDatabase& db, const TRange& range)
{
    TEmpTurnoverGainCalc::Options o;
    o.CalcMode = DM_Employee->TurnoverCalcMode();
    o.DistSpecify = DM_Employee->DistSpecify();
    o.DistBillKind = DM_Employee->DistBillKind();
    o.PerItemKindTiers = DM_Employee->TurnoverGainItemKind() && DM_Employee->TurnoverGainItemKindSection();
    o.TierByTier = DM_Employee->TurnoverGainEvery();
    const int mode = TEmpTurnoverGainCalc::CategoryMode(db);
    const TEmployeeTurnoverSheet::Period month = TEmployeeTurnoverSheet::MonthPeriod(
        range.first.toString(QStringLiteral("yyyy-MM")), DM_Employee->MonthFirstDay());
    const int employee = firstEmployee(db);
    dm_DAO->LoadTurnoverTierCache();
    const auto rows =
        TEmpTurnoverGainCalc::ResultRows(dm_DAO->Connection(), mode, employee, month.start, month.end);
    const auto result =
        TEmpTurnoverGainCalc::Compute(*dm_DAO, o, mode, employee, month.start, month.end, rows);
    TReportOutput out;
    out.header = {QStringLiteral("kind"), QStringLiteral("quarters")};
    for (const auto& r : result) {
        QStringList q;
        for (const auto& f : r.Quarters)
            q << QString::number(f.GuestCount) + QLatin1Char(',') + moneyText(f.Turnover) + QLatin1Char(',') +
                     moneyText(f.GuestGain) + QLatin1Char(',') + moneyText(f.TurnoverGain);
        out.rows << QStringList{QString::number(r.ItemKind), q.join(QLatin1Char('/'))};
    }
    return out;
}

TMemberMoneyReports::Conditions memberMoneyConditions(const TRange& range, bool history)
{
    TMemberMoneyReports::Conditions c;
    if (!history)
        c.AppendKind(TMemberMoneyReports::AllKinds);
    c.AppendDates(range.first, range.last);
    return c;
}

TReportOutput memberMoney(const QSqlDatabase& db, const TRange& range, bool history)
{
    const TMemberMoneyReports::Conditions c = memberMoneyConditions(range, history);
    // Every row of the list the window reads as it scrolls.
    if (!history) {
        TStreamedTable table(TMemberMoneyReports::InOutFields());
        TMemberMoneyReports::OpenInOutList(&table, c, db);
        table.FetchAll();
        return tableRows(&table);
    }
    TStreamedTable table(TMemberMoneyReports::HistoryFields());
    TMemberMoneyReports::OpenHistoryList(&table, c, db);
    table.FetchAll();
    return tableRows(&table);
}

// The deposits and withdrawals, or the history, as the window shows them:
// the first rows and the footers of all.
void memberMoneyShown(const QSqlDatabase& db, const TRange& range, bool history)
{
    const TMemberMoneyReports::Conditions c = memberMoneyConditions(range, history);
    if (!history) {
        TStreamedTable table(TMemberMoneyReports::InOutFields());
        TMemberMoneyReports::OpenInOutList(&table, c, db);
        (void)TMemberMoneyReports::InOutTotalsOf(table, c, db);
        return;
    }
    TStreamedTable table(TMemberMoneyReports::HistoryFields());
    TMemberMoneyReports::OpenHistoryList(&table, c, db);
    (void)TMemberMoneyReports::HistoryTotalsOf(table, c, db);
}

TReportOutput cardList(const QSqlDatabase& db, const TRange& range)
{
    TReportCondition c;
    TMemberMoneyReports::AppendCreateDates(c, range.first, range.last);
    return queryRows(db, TMemberMoneyReports::CardListSql() + c.Text() + TMemberMoneyReports::CardListOrder(),
                     c.Values());
}

TReportOutput cardTypes(const QSqlDatabase&, const TRange&)
{
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::CardTypeTotalFields()));
    TDM_Model_Member::LoadCardTypeTotals(table.get());
    return tableRows(table.get());
}

TReportOutput gifts(const QSqlDatabase& db, const TRange& range, bool totals)
{
    TReportCondition c;
    TGiftReports::AppendDates(c, range.first, range.last);
    return totals ? codedRows(db, TGiftReports::TotalSql(), TReportSqlMode::LookUp, c)
                  : codedRows(db, TGiftReports::EntrySql(), TReportSqlMode::Append, c);
}

TReportOutput expenses(const QSqlDatabase& db, const TRange& range, bool totals)
{
    TReportCondition c;
    TExpenseReports::AppendAudit(c, TExpenseReports::AnyAuditState);
    TExpenseReports::AppendBillDates(c, range.first, range.last);
    return totals ? codedRows(db, TExpenseReports::ItemTotalSql(), TReportSqlMode::Format, c)
                  : codedRows(db, TExpenseReports::EntrySql(), TReportSqlMode::Append, c);
}

// ---------------------------------------------------------------- stock

TReportOutput stockStatistics(const QSqlDatabase& db, const TRange& range)
{
    const TMaterialReports::TSql sql =
        TMaterialReports::StockStatistics(db, range.first.year(), range.first.month(), QString(), {});
    return queryRows(db, sql.Text, sql.Params);
}

TReportOutput productTotals(const QSqlDatabase& db, const TRange& range)
{
    TReportOutput all;
    for (int type : {0, 2}) {
        const TMaterialReports::TSql sql = TMaterialReports::ProductTotals(
            type, type ? QStringLiteral("销售出库") : QString(), range.first, range.last);
        const TReportOutput one = queryRows(db, sql.Text, sql.Params);
        all.header = one.header;
        all.rows += one.rows;
    }
    return all;
}

// The product summary as its window shows it, for all types and for the
// sale outs: every row of the list read into a table, and the sums of its
// footer over them.
void productTotalsShown(const QSqlDatabase& db, const TRange& range)
{
    for (int type : {0, 2}) {
        const std::unique_ptr<TRecordTable> table = TMaterialReports::ReadList(
            db, TMaterialReports::ProductTotals(type, type ? QStringLiteral("销售出库") : QString(),
                                                range.first, range.last));
        volatile double footer = 0;
        for (int c = DataSetFields::fieldIndex(table.get(), QStringLiteral("decInAmount"));
             c >= 0 && c < table->columnCount(); ++c)
            for (int row = 0; row < table->rowCount(); ++row)
                footer = footer + table->data(table->index(row, c), Qt::EditRole).toDouble();
    }
}

// Rows the generator does not write, on the days it made, in the order of
// the rows they follow (whatever the indexes).
void addOddRows(Db& db)
{
    for (const char* sql :
         {// Bills voided, voided as null, unsettled, merged into the bill
          // before, left out of the statistics, dated by the day alone,
          // of a buyer whose sex was not recorded; shares without turnover.
          "update Sale_Bill set intBackOut = 1 where intID % 97 = 0",
          "update Sale_Bill set intBackOut = null where intID % 73 = 0",
          "update Sale_Bill set intIsAccount = 0, dtmAccountTime = null where intID % 89 = 0",
          "update Sale_Bill set intParentBillID = intID - 1 where intID % 83 = 0",
          "update Sale_Bill set intInStati = 0 where intID % 79 = 0",
          "update Sale_Bill set dtmFillDate = substr(dtmFillDate, 1, 10) where intID % 71 = 0",
          "update Sale_Bill set intBuyerSex = null where intID % 67 = 0",
          "update Sale_EntryEmployee set decTurnoverMoney = null where intID % 61 = 0",
          // The pay lines of the deposits: package bills by their bill,
          // money cards by their ledger row.
          "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, dtmPayTime)"
          " select 2, intID, case intID % 3 when 0 then 1 when 1 then 6 else 5 end, decFUNDMoney,"
          " dtmCreateTime from SaveMoneyBill where intSaleType = 3 order by intID",
          "insert into Sale_BillPayDetails (intType, intExtraID, intPayMode, decPayMoney, dtmPayTime)"
          " select 2, intID, case intID % 5 when 0 then 1 when 1 then 6 when 2 then 10 when 3 then 8"
          " else 5 end, decFundMoney, dtmOPDateTime from Member_AccountDetail where intDataType = 1 order by "
          "intID",
          // Withdrawals from money cards and package cards.
          "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, intProperty,"
          " decAccountMoney, decFundMoney, dtmOPDateTime, vhrOPMan) select intAccountID, 2, '取款', -1, 50,"
          " 45, substr(dtmOPDateTime, 1, 10) || ' 21:30:00', '收银员' from Member_AccountDetail"
          " where intDataType = 1 and intID % 13 = 0 order by intID",
          "insert into Card_WithdrawalRecords (vhrBillCode, intCardID, decMoney, dtmTime, vhrCardNO,"
          " intSaleType, vhrCreateMan, intCreateManID) select 'W' || intID, intMemberCardID, 30,"
          " substr(dtmCreateTime, 1, 10) || ' 21:40:00', vhrMemberCardNO, 3, '收银员', 5"
          " from SaveMoneyBill where intSaleType = 3 and intID % 4 = 0 order by intID",
          // Member credit repaid in cash, by bank card and written off.
          "insert into Sale_BillPayDetails (intType, intPayMode, decPayMoney, dtmPayTime)"
          " select 3, case intID % 3 when 0 then 1 when 1 then 6 else 8 end, 10 + intID % 7, dtmFillDate"
          " from Sale_Bill where intID % 50 = 0 order by intID",
          // Shop expenses and income, audited or not, one voided.
          "insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType, dtmAuditTime, vhrDoMan,"
          " vhrFillMan) select 'E' || intID, substr(dtmFillDate, 1, 10) || ' 09:00:00', 1 + intID % 2,"
          " case when intID % 3 = 0 then null else dtmFillDate end, '店长', '收银员' from Sale_Bill"
          " where intID % 40 = 0 order by intID",
          "update Expense_Bill set dtmBackOutTime = dtmBillDate where intID % 7 = 0",
          "insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney, intProperty)"
          " select intID, case intID % 3 when 0 then '水电' when 1 then '房租' else '杂费' end,"
          " 100 + intID % 50, 1 from Expense_Bill order by intID",
          // Points exchanged for gifts, one gift gone.
          "insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values ('毛巾', 0, 100, 50),"
          " ('雨伞', 0, 300, 20)",
          "insert into CentConvertGift (intMemberCardID, vhrMemberCardNO, vhrMemberName, vhrMemberCardType,"
          " intGiftID, decCentPrice, decAmount, decTotalCent, decCentSurplus, dtmCreateTime,"
          " intCreateManID, vhrCreateMan) select intCardID, vhrBuyerCardCode, vhrBuyerName, '金卡',"
          " 1 + intID % 3, 100, 1 + intID % 2, 100 * (1 + intID % 2), 500, dtmFillDate, 5, '收银员'"
          " from Sale_Bill where intBuyerType = 3 and intID % 60 = 0 order by intID",
          // Customers' returns, audited, one not.
          "insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intIsAudit, intBackOut)"
          " select 5, 'R' || intID, dtmFillDate, case when intID % 3 = 0 then 0 else 1 end, 0"
          " from Sale_Bill where intID % 45 = 0 order by intID",
          "insert into Material_BillEntry (intBillID, intMaterialID, decAmount, intProperty, decPrice,"
          " decTotal, decUnitChangeRate) select a.intID, (select min(intID) from ProductItem"
          " where intDataType = 1) + a.intID % 20, 1, 1, 35, 35, 1 from Material_Bill a"
          " where a.intBillType = 5 order by a.intID"})
        db.exec(sql);
}

const QList<TRangeKind> kAll = {TRangeKind::Day, TRangeKind::Month, TRangeKind::Year, TRangeKind::TenYears};

} // namespace

// ---------------------------------------------------------------- output

QString TReportOutput::Text() const
{
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& r : rows)
        text += r.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QString TReportOutput::Checksum() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Text().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString TRange::Name() const
{
    switch (kind) {
    case TRangeKind::Day:
        return QStringLiteral("day");
    case TRangeKind::Month:
        return QStringLiteral("month");
    case TRangeKind::Year:
        return QStringLiteral("year");
    case TRangeKind::TenYears:
        return QStringLiteral("ten years");
    }
    return QString();
}

QList<TRange> RangesEndingOn(const QDate& lastDay)
{
    return {{TRangeKind::Day, lastDay, lastDay},
            {TRangeKind::Month, QDate(lastDay.year(), lastDay.month(), 1), lastDay},
            {TRangeKind::Year, QDate(lastDay.year(), 1, 1), lastDay},
            {TRangeKind::TenYears, QDate(lastDay.year() - 9, 1, 1), lastDay}};
}

QList<TReportRun> ReportRuns()
{
    using R = TRangeKind;
    QList<TReportRun> runs;
    const auto add = [&runs](const QString& name, QList<TRangeKind> ranges, auto figures, auto shown) {
        TReportRun r;
        r.name = name;
        r.ranges = std::move(ranges);
        r.figures = figures;
        if constexpr (!std::is_same_v<decltype(shown), std::nullptr_t>)
            r.shown = shown;
        runs << r;
    };

    // The business status (610) and the business-day figures.
    add(
        QStringLiteral("经营状况 610"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            TDM_Business_Day::TFigures f;
            for (int group = 1; group <= 5; ++group) {
                const auto more = DM_Business_Day->ComputeFigures(db, group, r.first, r.last);
                for (auto it = more.cbegin(); it != more.cend(); ++it)
                    f.insert(it.key(), it.value());
            }
            const auto derived = TDM_Business_Day::DerivedFigures(f);
            for (auto it = derived.cbegin(); it != derived.cend(); ++it)
                f.insert(it.key(), it.value());
            return figureRows(f);
        },
        nullptr);
    add(
        QStringLiteral("营业日 前台收银组 (每次结算)"), {R::Day},
        [](const QSqlDatabase& db, const TRange& r) {
            return figureRows(DM_Business_Day->ComputeFigures(db, 1, r.first, r.first));
        },
        nullptr);
    add(
        QStringLiteral("营业日 刷新 (每天六组)"), {R::Day, R::Month},
        [](const QSqlDatabase& db, const TRange& r) {
            TReportOutput out;
            out.header = {QStringLiteral("day"), QStringLiteral("item"), QStringLiteral("value")};
            for (QDate d = r.first; d <= r.last; d = d.addDays(1)) {
                DM_Business_Day->RecalcDay(db, d);
                for (int item = 1; item <= TDM_Business_Day::ItemCount; ++item)
                    out.rows << QStringList{d.toString(Qt::ISODate), QString::number(item),
                                            moneyText(TDM_Business_Day::StoredValue(db, item, d))};
            }
            return out;
        },
        nullptr);

    // The employee turnover sheets.
    add(
        QStringLiteral("员工业绩 513/514"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return turnoverSheet(db, r, false); }, nullptr);
    add(
        QStringLiteral("员工业绩 513/514 分指定"), {R::Day, R::Month},
        [](const QSqlDatabase& db, const TRange& r) { return turnoverSheet(db, r, true); }, nullptr);
    add(
        QStringLiteral("员工每天业绩 511"), {R::Month},
        [](const QSqlDatabase& db, const TRange& r) { return daySheet(db, r, true); }, nullptr);
    add(
        QStringLiteral("每天营业对比 512"), {R::Month},
        [](const QSqlDatabase& db, const TRange& r) { return daySheet(db, r, false); }, nullptr);
    add(
        QStringLiteral("员工月对比 509"), {R::Year},
        [](const QSqlDatabase& db, const TRange& r) {
            return contrastSheet(db, r, TMonthContrastSheet::Employees);
        },
        nullptr);
    add(
        QStringLiteral("项目月对比 510"), {R::Year},
        [](const QSqlDatabase& db, const TRange& r) {
            return contrastSheet(db, r, TMonthContrastSheet::ItemKinds);
        },
        nullptr);
    add(
        QStringLiteral("营业额提成计算 209"), {R::Month},
        [](const QSqlDatabase& db, const TRange& r) { return turnoverGainCalc(db, r); }, nullptr);
    add(
        QStringLiteral("员工业绩汇总 210"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return empSaleTotal(db, r); }, nullptr);
    add(
        QStringLiteral("员工项目业绩 517"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return itemTurnoverTotal(db, r); }, nullptr);
    add(
        QStringLiteral("提成明细 212"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return gainDetails(db, r); }, gainDetailsShown);
    // In the order of the time alone: rows of one time in any order.
    runs.last().unordered = true;

    // The front-desk reports (507).
    add(
        QStringLiteral("前台收银汇总"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            // A few days as the window reads them: whole.
            const TReportCondition c = saleDates(r);
            if (TSaleReports::ReadsBillTotalWhole(c)) {
                TStreamedTable table(TSaleReports::BillTotalFields());
                TReportSql::TTotals footers;
                if (TSaleReports::ReadBillTotalWhole(db, c, &table, &footers))
                    return tableRows(&table);
            }
            return codedRows(db, TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, c);
        },
        [](const QSqlDatabase& db, const TRange& r) {
            // What the window does: opens the first rows, and reads the
            // count and the sums of the footers over every row.
            // A few days are read whole with their footers.
            const TReportCondition c = saleDates(r);
            if (TSaleReports::ReadsBillTotalWhole(c)) {
                TStreamedTable table(TSaleReports::BillTotalFields());
                TReportSql::TTotals footers;
                if (TSaleReports::ReadBillTotalWhole(db, c, &table, &footers))
                    return;
            }
            QSqlQueryModel model;
            TReportSql::OpenLazily(
                &model, TReportSql::Build(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, c.Text()),
                c.Values(), db);
            (void)TSaleReports::BillTotalFooters(db, c).Rows();
        });
    add(
        QStringLiteral("前台收银每日汇总"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            QStandardItemModel days;
            TSaleReports::ReadBillTotalByDay(db, saleDates(r), &days);
            return tableRows(&days);
        },
        nullptr);
    add(
        QStringLiteral("前台项目、产品汇总"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            return entrySummary(db, r, TSaleReports::ItemTotalSql(),
                                TSaleReports::ItemTotalInItemOrderSql(TSaleReports::AllItems));
        },
        [](const QSqlDatabase& db, const TRange& r) {
            entrySummaryShown(db, r, TSaleReports::ItemTotalSql(),
                              TSaleReports::ItemTotalInItemOrderSql(TSaleReports::AllItems));
        });
    add(
        QStringLiteral("前台项目、产品分类汇总"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            return entrySummary(db, r, TSaleReports::ItemTypeTotalSql(),
                                TSaleReports::ItemTypeTotalInItemOrderSql(TSaleReports::AllItems));
        },
        [](const QSqlDatabase& db, const TRange& r) {
            entrySummaryShown(db, r, TSaleReports::ItemTypeTotalSql(),
                              TSaleReports::ItemTypeTotalInItemOrderSql(TSaleReports::AllItems));
        });
    add(
        QStringLiteral("收入明细"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return revenue(db, r, false); }, revenueShown);
    add(
        QStringLiteral("收入统计"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return revenue(db, r, true); }, nullptr);
    add(
        QStringLiteral("员工提成明细"), kAll,
        [](const QSqlDatabase& db, const TRange& r) {
            return codedRows(db, TEmpGainReports::EntrySql(), TReportSqlMode::LookUp, gainEntryDates(db, r));
        },
        [](const QSqlDatabase& db, const TRange& r) {
            // The window: its first rows, and the counts and sums of its footer.
            const TReportCondition c = gainEntryDates(db, r);
            QSqlQueryModel model;
            TReportSql::OpenLazily(
                &model, TReportSql::Build(TEmpGainReports::EntrySql(), TReportSqlMode::LookUp, c.Text()),
                c.Values(), db);
            (void)TEmpGainReports::CountEntries(db, TReportCondition(), r.first, r.last);
        });
    add(
        QStringLiteral("员工提成统计"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return tableRows(empGainTotalTable(db, r).get()); },
        [](const QSqlDatabase& db, const TRange& r) { (void)empGainTotalTable(db, r); });

    // The member (312) and expense (607) reports, points and card types.
    add(
        QStringLiteral("存、取款明细"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return memberMoney(db, r, false); },
        [](const QSqlDatabase& db, const TRange& r) { memberMoneyShown(db, r, false); });
    add(
        QStringLiteral("会员卡历史记录"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return memberMoney(db, r, true); },
        [](const QSqlDatabase& db, const TRange& r) { memberMoneyShown(db, r, true); });
    add(
        QStringLiteral("会员卡统计"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return cardList(db, r); },
        [](const QSqlDatabase& db, const TRange& r) {
            // The window: its first rows, and the count and sums of its footer.
            TReportCondition c;
            TMemberMoneyReports::AppendCreateDates(c, r.first, r.last);
            const QString sql =
                TMemberMoneyReports::CardListSql() + c.Text() + TMemberMoneyReports::CardListOrder();
            QSqlQueryModel model;
            TReportSql::OpenLazily(&model, sql, c.Values(), db);
            const TReportSql::TTotals totals(db, sql, c.Values());
            (void)totals.Rows();
        });
    add(
        QStringLiteral("卡类型统计 319"), {R::Day},
        [](const QSqlDatabase& db, const TRange& r) { return cardTypes(db, r); }, nullptr);
    add(
        QStringLiteral("积分兑换礼品明细 804"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return gifts(db, r, false); }, nullptr);
    add(
        QStringLiteral("积分兑换礼品统计 805"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return gifts(db, r, true); }, nullptr);
    add(
        QStringLiteral("店内收、支明细"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return expenses(db, r, false); }, nullptr);
    runs.last().unordered = true;
    add(
        QStringLiteral("店内收、支项目汇总"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return expenses(db, r, true); }, nullptr);

    // The stock reports.
    add(
        QStringLiteral("库存统计 424"), {R::Month},
        [](const QSqlDatabase& db, const TRange& r) { return stockStatistics(db, r); }, nullptr);
    add(
        QStringLiteral("产品汇总 428"), kAll,
        [](const QSqlDatabase& db, const TRange& r) { return productTotals(db, r); }, productTotalsShown);
    add(
        QStringLiteral("库存表 409"), {R::Day},
        [](const QSqlDatabase& db, const TRange&) {
            const TMaterialReports::TSql sql = TMaterialReports::StockList(QString(), {});
            return queryRows(db, sql.Text, sql.Params);
        },
        nullptr);
    add(
        QStringLiteral("库存报警 410"), {R::Day},
        [](const QSqlDatabase& db, const TRange&) {
            const TMaterialReports::TSql sql = TMaterialReports::StockAlert(QString(), {});
            return queryRows(db, sql.Text, sql.Params);
        },
        nullptr);
    return runs;
}

// ---------------------------------------------------------------- the figure salon

void MakeFigureSalon(const QString& databaseFile, double scale)
{
    GenerateSalon(databaseFile, scale, 1, true);
    Db db(databaseFile);
    db.exec("begin");
    addOddRows(db);
    db.exec("commit");
}

QList<QPair<QString, QString>>
FigureFingerprints(const QSqlDatabase& db,
                   const std::function<void(const QString& key, const TReportOutput&)>& each)
{
    QList<QPair<QString, QString>> figures;
    for (const TReportRun& run : ReportRuns()) {
        for (const TRange& range : RangesEndingOn(QDate(2025, 12, 31))) {
            if (!run.ranges.contains(range.kind))
                continue;
            TReportOutput out = run.figures(db, range);
            if (run.unordered)
                std::sort(out.rows.begin(), out.rows.end());
            const QString key = run.name + QLatin1Char('/') + range.Name();
            figures.append({key, QString::number(out.rows.size()) + QLatin1Char(' ') + out.Checksum()});
            if (each)
                each(key, out);
        }
    }
    return figures;
}

// ---------------------------------------------------------------- modules

Modules::Modules(const QString& folder)
{
    if (!folder.isEmpty())
        qputenv("KORVANE_HOME", QDir(folder).absolutePath().toUtf8());
    DMSys = new TDMSys;
    if (!DMSys->IsConnected())
        throw std::runtime_error("the program cannot open the database of " +
                                 qEnvironmentVariable("KORVANE_HOME").toStdString());
    DMSys->SetCurrentUser({QStringLiteral("5"), QStringLiteral("收银员"), QStringLiteral("3"), QString()});
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    dm_BackCalc = new Tdm_BackCalc;
    DM_Business_Day = new TDM_Business_Day;
    DM_Model_Member = new TDM_Model_Member;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    DM_Material = new TDM_Material;
    DM_Sale = new TDM_Sale;
    DM_Expense = new TDM_Expense;
    DM_Employee = new TDM_Employee;
    dm_AccountMgr = new Tdm_AccountMgr;
    DM_Member->LoadSettings();
    DM_Sale->LoadSettings();
    DM_Material->LoadSettings();
    DM_Employee->LoadSettings();
}

Modules::~Modules()
{
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete DM_Expense;
    DM_Expense = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
    delete DM_Material;
    DM_Material = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DM_Model_Member;
    DM_Model_Member = nullptr;
    delete DM_Business_Day;
    delete dm_BackCalc;
    dm_BackCalc = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
}

} // namespace Bench
