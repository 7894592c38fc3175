// Every report and sheet as its window asks the data modules for it, and
// the figures each shows written as text, for the report benchmarks and
// for the comparison of the figures before and after a change.
#include "tools/bench/ReportRuns.h"

#include "tools/bench/BenchSupport.h"
#include "tools/bench/SalonGenerator.h"

#include "cards/CardDepositWithdrawal.h"
#include "cards/CentConvertGift.h"
#include "cards/GiftCatalogue.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "commission/dm_BackCalc.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/PickList.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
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
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillSettle.h"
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
#include <QTemporaryDir>
#include <stdexcept>

namespace Bench {

namespace {

// A value as the comparison writes it: amounts to the cent as the program
// rounds them (the real read back at money's four decimals, then half away
// from zero), whole numbers as they are, dates in ISO form, nulls empty.
// A sum of reals added in another order (a range read in more or fewer
// parts) differs in its last bits only, which the four decimals take away:
// 25778.145 is 25778.15 whichever side of it the sum lands.
QString valueText(const QVariant& v)
{
    // A null and an empty text both come out as an empty string, so the comparison cannot tell one
    // from the other.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Infinities and NaN have no amount to round to, so they are written as Qt names them and
        // do not reach Money.
        if (!qIsFinite(d))
            return QString::number(d);
        return Money::fromDouble(d).rounded2().toString(2);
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
    // The pattern asks for digits on both sides of a single point. "12.5" is therefore taken as an
    // amount, while "12", "2025-12-31" and a code such as "A1.5" stay as they are. Being static,
    // the expression is built once, although this function runs for each cell of a report.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    // The recursion goes one level deep: the variant passed on holds a double, so the inner call
    // ends in the Double case above. "7.5" comes back as "7.50", the same text a real column
    // holding 7.5 gives.
    if (decimal.match(text).hasMatch())
        return valueText(QVariant(text.toDouble()));
    return text;
}

// Goes through double on purpose of sameness: an amount held as Money and the same amount read
// from a real column take the one path in valueText and give the same text.
QString moneyText(Money m)
{
    return valueText(QVariant(m.toDouble()));
}

// Every row of a query with the values bound by name (only the names the
// text has, as the report base binds them).
TReportOutput queryRows(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    // The mode has to be set before the statement is run.
    q.setForwardOnly(true);
    // A statement that cannot be prepared or run throws with its text. Returning an empty output
    // instead would look like a report that has no rows, and its checksum would be taken as a
    // valid result.
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    // The word boundary after the name keeps it from being found in a longer name that begins with
    // it: p1 is not found in a text that has only p10. The name is escaped because it is used as
    // part of a pattern.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (sql.contains(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b"))))
            q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    TReportOutput out;
    // The column names come from the record before the first row is fetched, so a report without
    // rows still has its header. The same record gives the number of cells read per row.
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

// The same read for parameters given as a list of pairs. They are put into a map first, so a name
// that occurs twice in the list is bound with its last value.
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
    // The condition is used in two halves: its text is built into the template and its values are
    // bound by name. Both must come from the same condition object, or the names in the text and
    // the bound names no longer match.
    return queryRows(db, TReportSql::Build(templateSql, mode, condition.Text()), condition.Values());
}

// The cells are read in the edit role, so valueText formats the raw values and a display format of
// the model plays no part. Only rows the model already holds are counted; a table that loads in
// portions has to be filled first, which is why revenue() and memberMoney() call FetchAll before
// this.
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

// The header writes each column as name=title, so a changed title alters the text and the checksum
// even when the figures stay the same. Rows are taken by AllRowCount and read by field position,
// in the order of the model's fields.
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

// Writes one row per figure, with the item number as the key. The number and not a caption
// identifies a figure when two outputs are compared.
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
    // The two category lists are filled only when no class members are defined; otherwise Build
    // gets them empty and has the members to go by. They also stay empty while dm_DAO does not
    // exist.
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
    // The kind of the range picks the sheet. One day runs in day mode, a month in month mode over
    // the shop's business month, and a year or ten years in month mode too, but over the free
    // dates from range.first to range.last.
    TEmployeeTurnoverSheet::Options o;
    if (range.kind == TRangeKind::Day) {
        o.mode = TEmployeeTurnoverSheet::DayMode;
        o.period = TEmployeeTurnoverSheet::DayPeriod(range.first);
    } else if (range.kind == TRangeKind::Month) {
        o.mode = TEmployeeTurnoverSheet::MonthMode;
        o.rangeKind = TEmployeeTurnoverSheet::BusinessMonth;
        // Only year and month of the first day are used here: a range from 2025-12-01 to
        // 2025-12-31 passes "2025-12". The start of the business month comes from the shop's
        // MonthFirstDay setting, so the period need not cover the same days as the range.
        o.period = TEmployeeTurnoverSheet::MonthPeriod(range.first.toString(QStringLiteral("yyyy-MM")),
                                                       DM_Employee->MonthFirstDay());
    } else {
        o.mode = TEmployeeTurnoverSheet::MonthMode;
        o.rangeKind = TEmployeeTurnoverSheet::DateRange;
        o.period = TEmployeeTurnoverSheet::RangePeriod(range.first, range.last);
    }
    o.split = split;
    o.ignoreNotInStati = dm_Common && dm_Common->IsStatisticBillsOnly();
    // From here on the options are the shop's own settings as DM_Employee holds them. A Modules
    // object has to be alive, since it creates DM_Employee and loads its settings.
    o.calcMode = DM_Employee->TurnoverCalcMode();
    o.byItemCategory = DM_Employee->TurnoverGainItemKind();
    o.tierByTier = DM_Employee->TurnoverGainEvery();
    o.distSpecify = DM_Employee->DistSpecify();
    o.distBillKind = DM_Employee->DistBillKind();
    // Tiers per category need both settings. With the section setting on and the item-kind setting
    // off, this stays false.
    o.categoryTiers = DM_Employee->TurnoverGainItemKind() && DM_Employee->TurnoverGainItemKindSection();

    TTurnoverColumnModel model;
    // The columns are complete before there are rows: fixed fields first, then the item-kind
    // fields inserted at DynamicPosition among them, then the employees, then the figures.
    // Calculate gets plan.groups from the same plan whose fields were inserted, so the two must
    // not come from different plans.
    model.SetFields(TEmployeeTurnoverSheet::FixedFields());
    TEmployeeTurnoverSheet::ApplyTitles(model, o.mode, o.rangeKind);
    // The tiers are read afresh before each calculation in month mode, and that reading is part of
    // the measured time. A day sheet goes without it.
    if (o.mode == TEmployeeTurnoverSheet::MonthMode)
        dm_DAO->LoadTurnoverTierCache();
    const TItemKindColumnPlan plan = sheetPlan(db, TEmployeeTurnoverSheet::ItemKindColumns(split));
    model.InsertFields(TEmployeeTurnoverSheet::DynamicPosition, plan.fields);
    TEmployeeTurnoverSheet sheet(db);
    sheet.FillEmployees(model);
    sheet.Calculate(model, plan.groups, o);
    return sheetRows(model);
}

// Gives the lowest id among the employees not marked deleted, where a null mark counts as not
// deleted. An aggregate returns a row even for an empty table, so without employees the value is
// null and the result is 0; a query that fails gives 0 as well.
int firstEmployee(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select min(intID) from Employee where coalesce(bitIsDel,0)=0"));
    return q.next() ? q.value(0).toInt() : 0;
}

// Sheets 511 (one employee) and 512 (the shop): the days of a month.
TReportOutput daySheet(const QSqlDatabase& db, const TRange& range, bool employee)
{
    // Both sheets share the plan and the day rows and differ in their fields and in the class that
    // calculates. Only the month of range.first is used, the last day is not, which fits their
    // being listed for the month range alone.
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
    // Only the year of range.first matters here. The rows of the sheet are filled before Calculate
    // puts the months' figures on them, and the kind given to the constructor decides whether they
    // are employees or item kinds.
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
    // The condition of the bill summaries: the bill dates and the settled state. The item
    // summaries use itemDates below, which adds the item kind and no settle state.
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
    // The range alone decides between the two statements, so entrySummary and entrySummaryShown,
    // which both come here, run the same one for the same range. The pair carries the finished
    // text and the condition whose values belong to it.
    if (!TSaleReports::ReadsItemsInItemOrder(range.first, range.last))
        return {TReportSql::Build(byDateSql, TReportSqlMode::LookUp, itemDates(range).Text()),
                itemDates(range)};
    // This condition holds the dates and no item kind. The kind is already in the item-order
    // statement, since the callers pass it in when they make that text.
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    return {TReportSql::Build(byItemSql, TReportSqlMode::LookUp, c.Text()), c};
}

// Reads the whole result as text for the comparison. The statement comes from the same place as in
// entrySummaryShown, so the figures that are compared are those of the statement that is timed.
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
    // The sums are dropped, as only the work of adding them counts here. Each name has to be a
    // column of both statements, the one by date and the one in item order.
    for (const char* field : {"数量", "金额", "折后金额"})
        (void)TReportSql::Sum(&model, QString::fromUtf8(field));
}

// The revenue reports: the sale rows of the template and the card money of
// the range, as the window gathers them.
TReportOutput revenue(const QSqlDatabase& db, const TRange& range, bool daily)
{
    // The report has two sources with a condition each: c selects the sale rows, and list, a piece
    // of condition text, selects the card money. The opening or filling call gets both and brings
    // them together.
    TReportCondition c;
    TRevenueReports::AppendSaleCondition(c, range.first, range.last, 0);
    // CardMoneyBounds fills start and end from the two days, and ListCondition writes them into
    // its text. The calls have to stay in this order, since both moments are unset until the first
    // has run.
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
    // The daily report does not stream. The sale rows are read into a query model first, and
    // FillDays then works them and the card money into one in-memory table, which is owned here
    // and deleted on return.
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
    // The same opening as the detail branch of revenue(), but FetchAll is left out, so the rows
    // that scrolling would load are not part of the time.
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
    // The window shows one employee at a time, so the run needs some employee that exists; the
    // first one not deleted gives the same choice on each run over the same data.
    const int employee = firstEmployee(db);
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TEmpGainReports::AppendEmployee(c, employee);
    std::unique_ptr<QStandardItemModel> result(MemoryTable::Create(TEmpGainReports::TotalFields()));
    // The last argument picks the way of reading, decided from the employee and the length of days
    // asked for. The condition is the same for both ways.
    TEmpGainReports::ReadTotalRows(result.get(), db, c,
                                   TEmpGainReports::ReadsByEmployee(db, employee, range.first, range.last));
    // Build adds up the table while it holds nothing but the employee's rows, and AppendRows comes
    // after it. The other way round the summary would count its own rows.
    TEmpGainSummary summary;
    summary.Build(result.get());
    summary.AppendRows(result.get());
    return result;
}

// The commission detail's days as its window asks for them.
TReportCondition gainEntryDates(const QSqlDatabase& db, const TRange& range)
{
    // The range goes into the condition twice: as bill dates and, with the help of the connection,
    // as bill numbers. Both calls have to get the same two days, or the two parts would select
    // different bills.
    TReportCondition c;
    TSaleReports::AppendBillDates(c, range.first, range.last);
    TEmpGainReports::AppendBillNumbers(c, db, range.first, range.last);
    return c;
}

// Reads every row of the range at once. The filter sets the two days and leaves its other fields
// at their defaults.
TReportOutput gainDetails(const QSqlDatabase& db, const TRange& range)
{
    TEmpSaleCardGainDetails::Filter f;
    f.Start = range.first;
    f.End = range.last;
    TReportOutput out;
    // The names stand in the order of the values in each row below, twelve of each. A new value
    // needs its name at the same place, as nothing else ties a cell to its column.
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
    // One portion of 256 rows is asked for and dropped; nothing here asks for the rest of a long
    // range. ReadTotals has run before it, since the window needs the count and sums for its
    // footer.
    TEmpSaleCardGainDetails::RowReader reader(db, f);
    (void)reader.Next(256);
}

// Writes services and products in one output, kind 1 first and then kind 2. The kind has no column
// of its own.
TReportOutput itemTurnoverTotal(const QSqlDatabase& db, const TRange& range)
{
    TReportOutput out;
    out.header = {QStringLiteral("item"), QStringLiteral("code"),     QStringLiteral("name"),
                  QStringLiteral("cate"), QStringLiteral("employee"), QStringLiteral("values")};
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int kind = 1; kind <= 2; ++kind) {
        TEmpItemTurnoverTotal::Filter f;
        // Takes the second entry of the job list, index 1. With fewer than two entries in the list
        // the filter gets job 0.
        f.JobId = jobs.count() > 1 ? jobs.idAt(1) : 0;
        f.ItemKind = kind;
        f.Start = range.first;
        f.End = range.last;
        const auto employees = TEmpItemTurnoverTotal::EmployeesOfJob(db, f.JobId);
        const auto result = TEmpItemTurnoverTotal::Load(db, f);
        // Each item is crossed with each employee of the job, so 3 items and 4 employees give 12
        // rows for a kind. The pairs follow the order of the two lists, whatever Find holds for a
        // pair.
        for (const auto& item : result.Items)
            for (const auto& e : employees) {
                // The group values of a pair are joined with a slash into one cell, so the number
                // of columns stays at six however many values GroupValues returns.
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

// Writes a row for each item of the first employee and then one closing row with the totals.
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
    // The closing row holds nine totals under a header of six names. Rows are only joined into
    // text, so their lengths may differ, but the order of these nine values is what tells them
    // apart.
    out.rows << QStringList{valueText(r.AmountTotal),       moneyText(r.ServiceTotal),
                            moneyText(r.ProductTotal),      moneyText(r.TotalA),
                            moneyText(r.SaleBillGain),      moneyText(r.CardNewGain),
                            moneyText(r.CardSaveMoneyGain), QString::number(r.BillCount),
                            QString::number(r.BillCountA)};
    return out;
}

// Calculates the commission on turnover for the first employee over one business month. The
// options repeat the settings turnoverSheet uses, under the names this calculation has for them.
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
    // The tiers have to be in dm_DAO before Compute runs, as Compute gets dm_DAO itself and not a
    // list of tiers.
    dm_DAO->LoadTurnoverTierCache();
    // These rows are read over dm_DAO's connection, while the mode and the employee above came
    // over db. Both connections must therefore lead to the same database.
    const auto rows =
        TEmpTurnoverGainCalc::ResultRows(dm_DAO->Connection(), mode, employee, month.start, month.end);
    const auto result =
        TEmpTurnoverGainCalc::Compute(*dm_DAO, o, mode, employee, month.start, month.end, rows);
    TReportOutput out;
    out.header = {QStringLiteral("kind"), QStringLiteral("quarters")};
    for (const auto& r : result) {
        // A result row is packed into two cells. Each quarter is written as guest count, turnover,
        // guest gain and turnover gain with commas between, and the quarters are joined with
        // slashes: 3 guests, 120 turnover and gains of 0 and 12 read "3,120.00,0.00,12.00".
        QStringList q;
        for (const auto& f : r.Quarters)
            q << QString::number(f.GuestCount) + QLatin1Char(',') + moneyText(f.Turnover) + QLatin1Char(',') +
                     moneyText(f.GuestGain) + QLatin1Char(',') + moneyText(f.TurnoverGain);
        out.rows << QStringList{QString::number(r.ItemKind), q.join(QLatin1Char('/'))};
    }
    return out;
}

// Shared by memberMoney and memberMoneyShown, so the compared figures and the timed list cover the
// same records. The kind belongs to the deposit and withdrawal list; the history is selected by
// dates alone.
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
        // The totals are asked for after the list is open, because the call gets the opened table
        // as well as the conditions.
        TMemberMoneyReports::OpenInOutList(&table, c, db);
        (void)TMemberMoneyReports::InOutTotalsOf(table, c, db);
        return;
    }
    TStreamedTable table(TMemberMoneyReports::HistoryFields());
    TMemberMoneyReports::OpenHistoryList(&table, c, db);
    (void)TMemberMoneyReports::HistoryTotalsOf(table, c, db);
}

// The statement is put together from three texts, with the condition between the list and its
// order. The condition cannot go at the end, since nothing may filter after an order by.
TReportOutput cardList(const QSqlDatabase& db, const TRange& range)
{
    TReportCondition c;
    TMemberMoneyReports::AppendCreateDates(c, range.first, range.last);
    return queryRows(db, TMemberMoneyReports::CardListSql() + c.Text() + TMemberMoneyReports::CardListOrder(),
                     c.Values());
}

// Neither the connection nor the range is used: the totals are loaded through the data module and
// have no dates. That is why the run is listed for a single range, as the others would repeat the
// same figures.
TReportOutput cardTypes(const QSqlDatabase&, const TRange&)
{
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::CardTypeTotalFields()));
    TDM_Model_Member::LoadCardTypeTotals(table.get());
    return tableRows(table.get());
}

// The mode says how a template takes its condition, so it belongs to the template: the totals are
// built with LookUp and the entries with Append. When one of the statements is exchanged, its mode
// has to be looked at with it.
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
    // Year and month of range.first select the statistics; the days play no part. The statement
    // comes with its own parameters as a list of pairs, which the second queryRows takes.
    const TMaterialReports::TSql sql =
        TMaterialReports::StockStatistics(db, range.first.year(), range.first.month(), QString(), {});
    return queryRows(db, sql.Text, sql.Params);
}

// Appends the rows for type 2 to those for type 0 under one header. The second header replaces the
// first, so both types have to deliver the same columns in the same order.
TReportOutput productTotals(const QSqlDatabase& db, const TRange& range)
{
    TReportOutput all;
    for (int type : {0, 2}) {
        const TMaterialReports::TSql sql = TMaterialReports::ProductTotals(
            db, type, type ? QStringLiteral("销售出库") : QString(), range.first, range.last);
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
            db, TMaterialReports::ProductTotals(db, type, type ? QStringLiteral("销售出库") : QString(),
                                                range.first, range.last));
        // The sum is used nowhere, so an optimizing compiler could drop the whole loop. Writing it
        // to a volatile keeps the additions, and with them the time this run is to measure.
        volatile double footer = 0;
        // Adds up every column from decInAmount to the last one, whatever their number. Should the
        // field be missing, its index is negative and the condition ends the loop before the first
        // cell.
        for (int c = DataSetFields::fieldIndex(table.get(), QStringLiteral("decInAmount"));
             c >= 0 && c < table->columnCount(); ++c)
            for (int row = 0; row < table->rowCount(); ++row)
                footer = footer + table->data(table->index(row, c), Qt::EditRole).toDouble();
    }
}

// ---------------------------------------------------------------- the figure salon's extra rows

// Bills the front desk saved and left: walk-in bills without products (no
// stock, no card) lose the pay lines the settle wrote and the settle's
// marks; a few more become the bills merged into the next bill of the same
// day before it was settled (the parent's totals and payment take the
// merged bill's lines, and the merged bill is marked settled with it). The
// employees of some bills are as the classic entry keeps them, without a
// turnover of their own.
void leaveBillsOpen(Db& db)
{
    // This text begins with a blank and names Sale_Bill without an alias, so it can follow "where"
    // or "and" in a statement on Sale_Bill itself. The insert below has aliases c and p for that
    // table and therefore uses the text inside a subquery.
    const std::string plainWalkIn =
        " intBuyerType in (1, 2) and intIsAccount = 1 and coalesce(intParentBillID, 0) = 0"
        " and not exists (select 1 from Sale_BillEntry e where e.intBillID = Sale_Bill.intID"
        " and e.intItemType = 2)";
    // The pairs are written down before any bill changes. The updates below alter the very columns
    // the choice is made from, such as the parent number, so the same selection would give other
    // bills later on.
    db.exec("create temp table merged (child integer primary key, parent integer)");
    // A bill divisible by 19 goes into the bill with the next number: 38 into 39, if both are of
    // the same day. The parent's number is then never divisible by 19, so no parent is merged
    // itself, and each parent takes exactly one bill, which lets the subqueries below return one
    // value.
    db.exec("insert into temp.merged select c.intID, p.intID from Sale_Bill c join Sale_Bill p"
            " on p.intID = c.intID + 1 and substr(p.dtmFillDate, 1, 10) = substr(c.dtmFillDate, 1, 10)"
            " where c.intID % 19 = 0 and c.intID in (select intID from Sale_Bill where" +
            plainWalkIn + ") and p.intBuyerType in (1, 2) and p.intIsAccount = 1");
    // The order carries the money over. With a child of 50 and a parent of 80, the parent's total
    // becomes 130, its receivable is set from that new total, and its last pay line grows by the
    // child's 50. Only then are the child's pay lines deleted and the child tied to its parent,
    // with the parent's settle time.
    for (const char* sql : {
             "update Sale_Bill set decSaleTotal = decSaleTotal + (select c.decSaleTotal from temp.merged m"
             " join Sale_Bill c on c.intID = m.child where m.parent = Sale_Bill.intID),"
             " decDiscountTotal = decDiscountTotal + (select c.decDiscountTotal from temp.merged m"
             " join Sale_Bill c on c.intID = m.child where m.parent = Sale_Bill.intID)"
             " where intID in (select parent from temp.merged)",
             "update Sale_Bill set decAccountReceivable = round(decDiscountTotal, 2)"
             " where intID in (select parent from temp.merged)",
             // The parent's last pay line takes the merged bill's money.
             "update Sale_BillPayDetails set decPayMoney = decPayMoney + (select c.decAccountReceivable"
             " from temp.merged m join Sale_Bill c on c.intID = m.child where m.parent ="
             " Sale_BillPayDetails.intBillID), decRealMoney = decRealMoney + (select c.decAccountReceivable"
             " from temp.merged m join Sale_Bill c on c.intID = m.child where m.parent ="
             " Sale_BillPayDetails.intBillID), decAccountMoney = decAccountMoney + (select"
             " c.decAccountReceivable from temp.merged m join Sale_Bill c on c.intID = m.child"
             " where m.parent = Sale_BillPayDetails.intBillID), decCashMoney = decCashMoney + (select"
             " c.decAccountReceivable from temp.merged m join Sale_Bill c on c.intID = m.child"
             " where m.parent = Sale_BillPayDetails.intBillID)"
             " where intType = 1 and intID in (select max(intID) from Sale_BillPayDetails where intType = 1"
             " and intBillID in (select parent from temp.merged) group by intBillID)",
             "delete from Sale_BillPayDetails where intType = 1"
             " and intBillID in (select child from temp.merged)",
             "update Sale_Bill set intParentBillID = (select parent from temp.merged"
             " where child = Sale_Bill.intID), dtmAccountTime = (select p.dtmAccountTime"
             " from temp.merged m join Sale_Bill p on p.intID = m.parent where m.child = Sale_Bill.intID)"
             " where intID in (select child from temp.merged)",
         })
        db.exec(sql);
    // The pay lines have to go before the next statement reopens the bills, as the selection asks
    // for settled ones and would then find none. Parents are left out by name. Merged children
    // drop out by their parent number, so bill 323, divisible by both 17 and 19, stays settled if
    // it was merged.
    db.exec("delete from Sale_BillPayDetails where intType = 1 and intBillID in (select intID from Sale_Bill"
            " where intID % 17 = 0 and intID not in (select parent from temp.merged) and" +
            plainWalkIn + ")");
    // The same selection as for the pay lines, so a bill loses both or neither: bill 34, for one,
    // if it is a plain walk-in bill and no parent. The account columns become null, while
    // intIsAccount becomes 0.
    db.exec("update Sale_Bill set intIsAccount = 0, intAccountManID = null, vhrAccountMan = null,"
            " dtmAccountTime = null where intID % 17 = 0 and intID not in (select parent from temp.merged)"
            " and" +
            plainWalkIn);
    // The columns are set to null and not to 0, for the bills 61, 122, 183 and so on. Whether such
    // a bill is settled, merged or open makes no difference here.
    db.exec("update Sale_EntryEmployee set decTurnoverMoney = null, decTurnoverRate = null"
            " where intSaleBillID % 61 = 0");
    // A temporary table lasts as long as its connection. Without the drop a second call on the
    // same connection would fail when it creates the table again.
    db.exec("drop table temp.merged");
}

// The program clock while the program books the extra rows: one moment
// after another on the evening of the salon's last day.
class EveningClock
{
public:
    EveningClock()
    {
        // The clock function holds a pointer to this object. That is why copying is forbidden and
        // why the destructor takes the function out again before m_now is gone.
        TRunDateTime::SetLocalClock([this] { return m_now; });
    }
    // Puts in an empty function and not the one set before, so two of these objects must not
    // overlap: the end of the inner one would also end the outer one's clock.
    ~EveningClock() { TRunDateTime::SetLocalClock({}); }
    EveningClock(const EveningClock&) = delete;
    EveningClock& operator=(const EveningClock&) = delete;
    // Time moves only by this call, so all that is booked between two calls has the same moment.
    // From 22:00 there is room for 719 steps of ten seconds; the 720th reaches the next day.
    void Next() { m_now = m_now.addSecs(10); }

private:
    QDateTime m_now{QDate(2025, 12, 31), QTime(22, 0)};
};

// Reads all ids into a list before returning. The callers change the tables they select from, and
// this way no read is open on them while they write.
QList<int> ids(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString() + ": " + sql.toStdString());
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Turns a booking that was refused into an exception, which stops the making of the salon. The
// message is taken by reference, so a caller can pass the string that the call in the first
// argument fills; a copy might be made before that call has run.
void require(bool done, const QString& what, const QString& message)
{
    if (!done)
        throw std::runtime_error((what + QStringLiteral(": ") + message).toStdString());
}

// What the program itself books on the salon after its last bill: bills
// backed out (their payments, points, times and stock given back), money
// taken back out of cards, member credit repaid, the shop's own income and
// expenses, points exchanged for gifts and goods customers brought back.
void bookByTheProgram()
{
    EveningClock clock;
    TMemberController controller;
    // The global points to a local object here. Links is declared after the controller and so is
    // destroyed before it, also when an exception leaves this function, and the pointer is cleared
    // while the controller still exists.
    MemberController = &controller;
    // The links the start-up makes for backing bills out, while they last.
    struct Links
    {
        // Keeps the function found here, which the destructor puts back. The member is initialized
        // when links is created, so that must happen before the assignment below replaces the
        // function.
        std::function<void(int, const QString&)> reverse = TSaleBillCommands::ReversePayments();
        ~Links()
        {
            TSaleBillCommands::ReversePayments() = reverse;
            MemberController = nullptr;
        }
    } links;
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    // This link is not taken back at the end. It captures nothing and looks DM_Material up when it
    // is called, so it does not depend on the locals of this function and can stay for as long as
    // DM_Sale does.
    DM_Sale->BackOutStockBillsOfSale = [](const QString& guid, const QString& code) {
        return DM_Material->BackOutBillsOfSale(guid, code);
    };

    for (const int bill : ids(QStringLiteral(
             "select intID from Sale_Bill where intID % 97 = 0 and intIsAccount = 1"
             " and coalesce(intBackOut, 0) = 0 and coalesce(intParentBillID, 0) = 0"
             " and not exists (select 1 from Sale_Bill c where c.intParentBillID = Sale_Bill.intID)"
             " order by intID"))) {
        // The clock moves on before each booking, so each back-out has a moment of its own. Merged
        // bills and their parents are kept out by the selection above, so only bills that stand
        // alone are backed out.
        clock.Next();
        QString message;
        require(TSaleBillCommands::BackOutBill(bill, message), QStringLiteral("back-out"), message);
    }

    // Money back from money and package cards whose type allows it.
    for (const int card : ids(QStringLiteral(
             "select c.intID from Member_CardInfo c join Member_CardType t on t.intID = c.intCardTypeID"
             " where c.intID % 13 = 0 and coalesce(c.intStatus, 0) = 0 and t.intIsWithdrawal = 1"
             " order by c.intID"))) {
        clock.Next();
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        // A card that cannot be loaded is passed over and does not stop the run; a withdrawal that
        // is refused below does stop it.
        if (!TMemberCardManage::LoadCard(card, table.get()))
            continue;
        const Money withdrawable =
            Money::fromVariant(MemoryTable::Value(table.get(), 0, QStringLiteral("FundSurplus2")));
        // The withdrawal is 30, so a card has to have at least 50 that may be taken out, and 20 or
        // more are left of it.
        if (withdrawable < Money::fromInt(50))
            continue;
        TCardDepositWithdrawal desk;
        int record = 0;
        QString message;
        require(desk.Withdraw(table.get(), 0,
                              MemoryTable::Value(table.get(), 0, QStringLiteral("CardNO")).toString(),
                              QStringLiteral("30"), record, message),
                QStringLiteral("withdrawal"), message);
    }

    // Member credit repaid in cash, by bank card and written off.
    static const int repayModes[] = {1, 6, 8};
    // Counts the repayments and also steers them: its remainders choose the date, the amount and
    // the way of paying, so the variants alternate and are the same on each run.
    int repaid = 0;
    for (const int member : ids(QStringLiteral(
             "select m.intID from Member_Info m join Member_Account a on a.intID = m.intMemberCreditAccountID"
             " where a.decMoneySurplus < -20 order by m.intID"))) {
        clock.Next();
        // The surplus of a credit account in debt is negative, so the sign is turned to get the
        // amount to repay.
        const Money debt = -dm_DAO->GetMemberCreditSurplus(member);
        // Every second member pays the whole debt, the others 10 to 16, which is less than any
        // debt selected, as those are over 20. For the third member, repaid is 2: with id 30 he
        // pays 10 + 30 % 7 = 12 in mode 8, dated two days back.
        dm_AccountMgr->AddCreditRepayment(
            member, dm_DAO->NextCreditRepayBillCode(), DMSys->GetNow().addDays(-(repaid % 5)),
            repaid % 2 ? debt : Money::fromInt(10 + member % 7), repayModes[repaid % 3], 0);
        ++repaid;
    }

    // The shop's income and expenses of the last two weeks, audited or
    // not, one audited bill voided.
    static const char* const expenseItems[] = {"水电", "房租", "杂费"};
    for (int i = 0; i < 28; ++i) {
        clock.Next();
        TExpenseBill bill;
        // Two bills fall on each day, at 9:00 and at 17:00, going back from 31 December to the
        // 18th. For i = 5 the division -5 / 2 gives -2, so the bill is of 29 December at 17:00,
        // has type 2 and an amount of 135.
        bill.BillDate = QDateTime(QDate(2025, 12, 31).addDays(-i / 2), QTime(9 + i % 2 * 8, 0));
        bill.BillType = 1 + i % 2;
        bill.DoMan = QStringLiteral("店长");
        bill.Lines.append(TExpenseLine{0, QString::fromUtf8(expenseItems[i % 3]), QVariant(100 + 7 * i), 1});
        // Every fourth bill has a second line. For i = 8 and i = 20 it repeats the item of the
        // first line, so an item can occur twice in one bill.
        if (i % 4 == 0)
            bill.Lines.append(TExpenseLine{0, QStringLiteral("杂费"), QVariant(25.5), 1});
        const int id =
            DM_Expense->SaveBill(bill, QStringLiteral("5"), QStringLiteral("收银员"), DMSys->GetNow());
        // The bills with i divisible by 3 stay unaudited, ten of the 28.
        if (i % 3 != 0)
            DM_Expense->AuditBill(id, QStringLiteral("收银员"), DMSys->GetNow());
        // Bill 1 was audited by the statement just above, and the back-out has to come after that
        // for the voided bill to be an audited one.
        if (i == 1)
            DM_Expense->BackOutBill(id, QStringLiteral("收银员"), DMSys->GetNow());
    }

    // Two gifts; points exchanged for them, one gift running out.
    TGiftRecord towel{0, QStringLiteral("毛巾"), Money::fromInt(40), Money::fromInt(50), Money()};
    TGiftRecord umbrella{0, QStringLiteral("雨伞"), Money::fromInt(90), Money::fromInt(5), Money()};
    // The values in braces are evaluated from left to right, so the first gift is saved first and
    // gifts[0] is its id.
    const int gifts[] = {TGiftCatalogue::SaveGift(towel), TGiftCatalogue::SaveGift(umbrella)};
    int exchanges = 0;
    for (const int card : ids(QStringLiteral(
             "select c.intID from Member_CardInfo c join Member_Account a on a.intID = c.intCentAccountID"
             " where coalesce(c.intStatus, 0) = 0 and a.decMoneySurplus >= 180 order by c.intID"))) {
        if (exchanges == 10)
            break;
        clock.Next();
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        if (!TMemberCardManage::LoadCard(card, table.get()))
            continue;
        const auto field = [&](const char* name) {
            return MemoryTable::Value(table.get(), 0, QLatin1String(name)).toString();
        };
        // The exchange is filled as the window would do it: the card with its points first, then
        // the gift, then the amount. The two checks below read their results from it before
        // anything is booked.
        TCentConvertGiftExchange exchange;
        exchange.LoadCard(card, field("CardNO"), field("MemberName"), field("CardTypeName"),
                          dm_DAO->GetCardPointsSurplus(card));
        // The count of exchanges made so far chooses both gift and amount: an even count takes one
        // of the first gift, an odd count two of the second. It grows only after a commit, so a
        // card that is passed over leaves the choice as it was for the next card.
        const int gift = gifts[exchanges % 2];
        exchange.SetGift(gift);
        exchange.SetAmount(Money::fromInt(1 + exchanges % 2));
        if (exchange.TotalCent() > exchange.PointsBalance())
            continue;
        Money price, stock;
        MemberController->GetGiftPointsAndStock(gift, price, stock);
        if (stock < exchange.Amount())
            continue;
        require(exchange.CommitExchange() > 0, QStringLiteral("gift exchange"), QString());
        ++exchanges;
    }

    // Goods brought back by customers, saved by the stock room and audited,
    // one left unaudited.
    const QList<int> products =
        ids(QStringLiteral("select intID from ProductItem where intDataType = 1 order by intID limit 6"));
    for (int i = 0; i < products.size(); ++i) {
        clock.Next();
        // The returns lie two days apart: for i from 0 to 5 they are of 31, 29, 27, 25, 23 and 21
        // December.
        const QDate day = QDate(2025, 12, 31).addDays(-2 * i);
        QSqlQuery item(DMSys->Connection());
        item.prepare(QStringLiteral("select p.vhrCode, p.vhrName, c.vhrName, p.vhrSpec from ProductItem p"
                                    " left join BaseData c on c.intID = p.intProItemType where p.intID = ?"));
        item.addBindValue(products.at(i));
        // The query has to stand on its row from here on, since the bill line further down still
        // reads the product's code, name, type and spec from it. The type is null when the
        // product's base data is missing, because of the left join.
        require(item.exec() && item.next(), QStringLiteral("customer return"), item.lastError().text());
        QSqlQuery bill(DMSys->Connection());
        // The bill is written straight into the table as not audited and not backed out; the audit
        // below goes through the data module. Accounting year and period are taken from the bill's
        // own day, so they have to change along with it.
        bill.prepare(QStringLiteral(
            "insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intAccountYear, "
            "intAccountPeriod,"
            " intCustomOwnerID, intCustomEmployeeID, intCreateManID, vhrCreateMan, vhrOPType, intIsAudit,"
            " intBackOut) values (5, ?, ?, ?, ?, 0, 0, 5, '收银员', '库房管理', 0, 0)"));
        bill.addBindValue(DM_Material->NextBillCode());
        bill.addBindValue(QDateTime(day, QTime(19, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        bill.addBindValue(day.year());
        bill.addBindValue(day.month());
        require(bill.exec(), QStringLiteral("customer return"), bill.lastError().text());
        const int id = bill.lastInsertId().toInt();
        QSqlQuery line(DMSys->Connection());
        line.prepare(QStringLiteral(
            "insert into Material_BillEntry (intBillID, intMaterialID, vhrMaterialCode, vhrMaterialName,"
            " vhrMaterialType, vhrSpec, decAmount, decPrice, decTotal, decUnitChangeRate, intProperty,"
            " decStock) values (?, ?, ?, ?, ?, ?, 1, 35, 35, 1, 1, 1)"));
        // The values fill the six question marks in their order: bill, product, code, name, type,
        // spec. Amount, price and total are fixed in the statement as 1, 35 and 35 and have to be
        // changed together.
        for (const QVariant& v : {QVariant(id), QVariant(products.at(i)), item.value(0), item.value(1),
                                  item.value(2), item.value(3)})
            line.addBindValue(v);
        require(line.exec(), QStringLiteral("customer return"), line.lastError().text());
        // The third return, of 27 December, is the one left unaudited. With fewer than three
        // products in the salon there is none.
        if (i != 2)
            require(DM_Material->AuditBill(id), QStringLiteral("customer return"),
                    QStringLiteral("not audited"));
    }
}

// The four ranges RangesEndingOn makes. A new kind of range has to be added here, there and in
// TRange::Name.
const QList<TRangeKind> kAll = {TRangeKind::Day, TRangeKind::Month, TRangeKind::Year, TRangeKind::TenYears};

} // namespace

// ---------------------------------------------------------------- output

QString TReportOutput::Text() const
{
    // The header comes first even when there are no rows, so an empty report still gives one line
    // and a checksum of its own, and a change of column names counts as a difference.
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& r : rows)
        text += r.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QString TReportOutput::Checksum() const
{
    // The first 16 hexadecimal digits are 64 of the hash's 256 bits, short enough to print in a
    // list and still enough to show a changed figure.
    return QString::fromLatin1(
        QCryptographicHash::hash(Text().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The name becomes the last part of the key in FigureFingerprints, so changing one makes stored
// keys of earlier runs no longer match. The switch has no default, which lets a compiler warn
// about a kind without a name.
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
    // All four end on lastDay and differ in where they start. For 2025-12-31 they start on
    // 2025-12-31, 2025-12-01, 2025-01-01 and 2016-01-01; ten years means the year of the last day
    // and the nine before it.
    return {{TRangeKind::Day, lastDay, lastDay},
            {TRangeKind::Month, QDate(lastDay.year(), lastDay.month(), 1), lastDay},
            {TRangeKind::Year, QDate(lastDay.year(), 1, 1), lastDay},
            {TRangeKind::TenYears, QDate(lastDay.year() - 9, 1, 1), lastDay}};
}

QList<TReportRun> ReportRuns()
{
    using R = TRangeKind;
    QList<TReportRun> runs;
    // Each entry has up to two functions. The first returns the complete report for the
    // comparison, the second does only what the window does on opening and returns nothing. Both
    // are taken as auto, so lambdas and plain functions such as gainDetailsShown fit alike.
    const auto add = [&runs](const QString& name, QList<TRangeKind> ranges, auto figures, auto shown) {
        TReportRun r;
        r.name = name;
        r.ranges = std::move(ranges);
        r.figures = figures;
        // With nullptr the shown function stays unset in the entry, which tells a user of the list
        // that this report has no separate way of opening.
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
            // The derived figures are worked out after all five groups are in f, as they are
            // calculated from the complete set. They come in a map of their own and are then
            // added, so f is not changed while it is being walked.
            const auto derived = TDM_Business_Day::DerivedFigures(f);
            for (auto it = derived.cbegin(); it != derived.cend(); ++it)
                f.insert(it.key(), it.value());
            return figureRows(f);
        },
        nullptr);
    add(
        QStringLiteral("营业日 前台收银组 (每次结算)"), {R::Day},
        [](const QSqlDatabase& db, const TRange& r) {
            // Group 1 alone, with the first day as both ends of the range, as after the settling
            // of a bill.
            return figureRows(DM_Business_Day->ComputeFigures(db, 1, r.first, r.first));
        },
        nullptr);
    add(
        QStringLiteral("营业日 刷新 (每天六组)"), {R::Day, R::Month},
        [](const QSqlDatabase& db, const TRange& r) {
            TReportOutput out;
            out.header = {QStringLiteral("day"), QStringLiteral("item"), QStringLiteral("value")};
            // The last day is included. Each day is recalculated first and its items are then read
            // back through StoredValue, so the rows show what is stored and not a result handed
            // over by RecalcDay.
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
            // The whole read can still decline after the first test. The function then falls
            // through to the coded statement, and the table begun here is dropped with its block.
            // Both ways have to give the same columns and rows, since they feed the same figures.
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
            // When the whole read succeeds it has delivered the footers too, so the run ends here;
            // the separate footer query below is for the other case.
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
            // The count gets an empty condition and the two days as arguments of their own, not c,
            // which already holds the dates and bill numbers for the list.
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
            // The totals are built from the same text and values as the list, so the footer counts
            // just the rows the list would show when scrolled to its end.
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
    // This marks the entry added last, so it has to stay directly behind that add.
    // FigureFingerprints sorts the rows of a marked entry, and a change in their order alone then
    // gives no difference.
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
            // The list has no dates, so the range goes unused and a single kind of range is
            // enough; more would repeat the same rows.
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
    // Modules fills the global pointers without looking at them and deletes what they point to at
    // its end. Data modules that already existed would be lost, so their presence is refused
    // before anything is made.
    if (DMSys)
        throw std::runtime_error("the figure salon is made while no data modules exist");
    // The salon is made in a program folder of its own, where the program's
    // data modules book on it, and then copied.
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary folder");
    // The path below the home folder has to be the one where the program looks for its database,
    // because Modules gets only the folder and finds the file by itself.
    const QString file = QDir(home.path()).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb"));
    GenerateSalon(file, scale, 1, true);
    {
        // All changes go into one transaction: faster than one per statement, and when a statement
        // throws, closing the connection rolls all of them back. The block ends the connection
        // before the program opens the same file.
        Db db(file);
        db.exec("begin");
        leaveBillsOpen(db);
        db.exec("commit");
    }
    {
        // Asked separately because qgetenv gives an empty value both for a variable that is empty
        // and for one that is not set. On the way out the first has to be set again and the second
        // removed.
        const bool hadHome = qEnvironmentVariableIsSet("KORVANE_HOME");
        const QByteArray oldHome = qgetenv("KORVANE_HOME");
        struct RestoreHome
        {
            bool had;
            QByteArray value;
            ~RestoreHome()
            {
                if (had)
                    qputenv("KORVANE_HOME", value);
                else
                    qunsetenv("KORVANE_HOME");
            }
        } restore{hadHome, oldHome};
        // Modules sets the home variable to the temporary folder. It is declared after restore and
        // so destroyed before it: the modules are closed first, then the variable gets its old
        // state, also when the booking throws.
        Modules modules(home.path());
        bookByTheProgram();
    }
    {
        // The day turnover is rebuilt last because the bookings and the merged bills have changed
        // what it is made from. The analyze comes after all rows are in, so that SQLite plans its
        // queries by the final table sizes.
        Db db(file);
        RebuildDayTurnover(db);
        db.exec("analyze");
    }
    // QFile::copy does not overwrite, so an earlier file has to be removed first. Its -wal and
    // -shm files must go with it, as SQLite would otherwise take them for the log of the new
    // database. Only the main file is copied, so every connection to it has to be closed by now.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(databaseFile + QLatin1String(suffix));
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    if (!QFile::copy(file, databaseFile))
        throw std::runtime_error("cannot write " + databaseFile.toStdString());
}

QList<QPair<QString, QString>>
FigureFingerprints(const QSqlDatabase& db,
                   const std::function<void(const QString& key, const TReportOutput&)>& each)
{
    QList<QPair<QString, QString>> figures;
    for (const TReportRun& run : ReportRuns()) {
        // The day is fixed to the salon's last one, the same on which EveningClock books the extra
        // rows. Moving one without the other would leave those rows out of the day range.
        for (const TRange& range : RangesEndingOn(QDate(2025, 12, 31))) {
            if (!run.ranges.contains(range.kind))
                continue;
            TReportOutput out = run.figures(db, range);
            // Sorting comes before the checksum and before the callback, so both see the same
            // order. Rows compare cell by cell as text, which is enough here, as the order only
            // has to be the same each time.
            if (run.unordered)
                std::sort(out.rows.begin(), out.rows.end());
            const QString key = run.name + QLatin1Char('/') + range.Name();
            // The number of rows stands before the checksum, so a difference shows at once whether
            // rows were added or lost or only values changed. Some report names contain a slash
            // themselves, so the range is what follows the last slash of the key.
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
    // The variable has to be set before TDMSys is created, since that opens the database found
    // through it. An empty folder leaves the environment as it is. The change outlasts this
    // object; MakeFigureSalon restores the old value itself.
    if (!folder.isEmpty())
        qputenv("KORVANE_HOME", QDir(folder).absolutePath().toUtf8());
    DMSys = new TDMSys;
    // Checked before the other modules are made, because dm_DAO is bound to this connection and
    // the settings are loaded from the database.
    if (!DMSys->IsConnected())
        throw std::runtime_error("the program cannot open the database of " +
                                 qEnvironmentVariable("KORVANE_HOME").toStdString());
    // The salon's cashier, with the same id 5 and name that bookByTheProgram writes into the
    // expense bills and customer returns.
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
    // The settings are loaded once all modules exist. The report functions read them from
    // DM_Employee later, so a setting changed in the database afterwards is not seen by these
    // loads.
    DM_Member->LoadSettings();
    DM_Sale->LoadSettings();
    DM_Material->LoadSettings();
    DM_Employee->LoadSettings();
}

Modules::~Modules()
{
    // The modules go in the reverse order of their creation, except that dm_Common outlives DMSys.
    // Pointers are set to null because code in this namespace tests some of them, as sheetPlan
    // does with dm_DAO.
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
    // DMSys holds the connection dm_DAO was bound to, so it is deleted after the modules that work
    // on it. Its pointer set to null is what lets MakeFigureSalon run again afterwards.
    delete DMSys;
    DMSys = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
}

} // namespace Bench
