// The turnover credited to an employee, read by one rule in every report
// and sheet that shows it: a classic-mode bill (whose employee rows store no
// turnover money) and a new-mode bill (whose rows do) give the same 业绩 in
// each of them, and window 210 shows it.
#include "commission/dm_BackCalc.h"
#include "core/CreditedTurnover.h"
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/EmpGainDetails.h"
#include "reports/EmpGainReports.h"
#include "reports/EmpSaleTotal.h"
#include "reports/EmpTurnoverGainCalc.h"
#include "reports/EmployeeTurnoverSheet.h"
#include "reports/MonthContrastSheets.h"
#include "reports/SaleReports.h"
#include "reports/TurnoverColumnModel.h"
#include "reports/ui/EmployeeGainWindows.h"
#include "reports/ui/frmEmpSaleTotal.h"
#include "staff/DM_Employee.h"
#include "staff/WagePeriods.h"
#include "staff/WageSheet.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_CreditedTurnover_unit {

using TestSql::exec;
using TestSql::value;

namespace {

// The fixture's day and its two employees: 张伟 served a classic-mode bill,
// 李娜 a new-mode one.
const QDate kDay(2024, 3, 5);

// The ids that seedCredited() stores and the report readers look up. Two employees are kept apart
// by how their rows store turnover, so each reader can be asked for one kind at a time.
struct Fixture
{
    int job = 0, kind = 0, item = 0;
    int classic = 0; // 张伟
    int newMode = 0; // 李娜
    // Both bills, in the order they were made; itemTurnover() recalculates them one by one.
    QList<int> bills;
};

int insertRow(const QString& sql, const QVariantList& values = {})
{
    // The insert and the id query must stay next to each other, since SQLite returns the id of the
    // connection's latest insert.
    exec(sql, values);
    return value(QStringLiteral("select last_insert_rowid()")).toInt();
}

// A settled walk-in bill of the day.
int creditedBill(const QString& code, const QString& time)
{
    // Fill time and account time are the same moment, so a report finds the bill on the day
    // whichever of the two it filters by.
    return insertRow(
        QStringLiteral("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, dtmAccountTime,"
                       " intIsAccount, intBackOut, intInStati, intBuyerType, intBuyerSex,"
                       " decGainMoneyRote, vhrFillMan) values (?, ?, ?, ?, 1, 0, 1, 1, 1, 1, '收银员')"),
        {code, code, time, time});
}

// A line of the service at 50 after discount, and the employee's row on
// it as the entry that wrote it stores it.
void creditedLine(int bill, const Fixture& f, int employee, const QVariant& turnoverMoney,
                  const QVariant& turnoverValue = QVariant())
{
    // The line comes first because the employee row below has to carry its id.
    const int entry = insertRow(
        QStringLiteral("insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemName,"
                       " decAmount, decPrice, decTotal, decDiscountTotal) values (?, ?, 1, '洗剪吹', 1,"
                       " 50, 50, 50)"),
        {bill, f.item});
    // Code and name are copied from the Employee row by the select, so an unknown employee id
    // would insert nothing. The bound values follow the SQL, where the turnover value stands
    // before the turnover money, the reverse of the parameters. The commission fits the line: 10 %
    // of 50 is 5.
    exec(QStringLiteral(
             "insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID,"
             " vhrEmployeeCode, vhrEmployeeName, bitIsAssigner, intGainType, decGainValue, decGainMoney,"
             " decTurnoverValue, decTurnoverMoney) select ?, ?, intID, vhrCode, vhrName, 0, 19, 10, 5,"
             " ?, ? from Employee where intID = ?"),
         {bill, entry, turnoverValue, turnoverMoney, employee});
}

// The classic employee dialog stores the employee and nothing of the
// turnover: 张伟's three lines. The new-mode entry frame stores the turnover
// money of each row: 李娜's line at the full rate and one with a fixed
// turnover of 40. A general turnover tier pays 100 % of the turnover, so
// that the turnover commission shows the turnover it was worked out on.
Fixture seedCredited()
{
    Fixture f;
    f.job = insertRow(QStringLiteral(
        "insert into BaseData (intParentID, intType, vhrCode, vhrName) values (2, 2, '01', '美发师')"));
    f.kind = insertRow(QStringLiteral(
        "insert into BaseData (intParentID, intType, vhrCode, vhrName) values (3, 3, 'A1', '剪发')"));
    // The item points to its kind through intProItemType; monthSheetKind() finds the turnover
    // under that kind.
    f.item =
        insertRow(QStringLiteral("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType)"
                                 " values ('S01', '洗剪吹', 0, ?)"),
                  {f.kind});
    const QString employee =
        QStringLiteral("insert into Employee (vhrCode, vhrName, intJobID, bitIsDel, intStatus)"
                       " values (?, ?, ?, 0, 1)");
    f.classic = insertRow(employee, {"E01", QStringLiteral("张伟"), f.job});
    f.newMode = insertRow(employee, {"E02", QStringLiteral("李娜"), f.job});

    const int classicBill = creditedBill(QStringLiteral("C001"), QStringLiteral("2024-03-05 10:00:00"));
    // Null turnover money on three lines of 50: the reports have to arrive at 3 x 50 = 150 by
    // themselves.
    for (int i = 0; i < 3; ++i)
        creditedLine(classicBill, f, f.classic, QVariant());
    const int newModeBill = creditedBill(QStringLiteral("N001"), QStringLiteral("2024-03-05 11:00:00"));
    creditedLine(newModeBill, f, f.newMode, 50);
    // The fixed 40 differs from the line's 50, so 李娜's total is 50 + 40 = 90, and a report that
    // ignores the stored money shows 100 instead.
    creditedLine(newModeBill, f, f.newMode, 40, 40);
    f.bills = {classicBill, newModeBill};

    // The tier runs from 0 to 100000, so both 150 and 90 fall into it, and at 100 % the commission
    // equals the turnover.
    exec(QStringLiteral(
             "insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
             " intTurnoverMode, decBeginTurnover, decEndTurnover, intGainType, decGainValue,"
             " intGainType_A, decGainValue_A) values (?, 0, 0, 1, 1, 0, 100000, 19, 100, 19, 100)"),
         {f.job});
    // March is marked as the current period, which wageTurnoverGain() needs: it dereferences the
    // result of CurrentPeriod().
    exec(QStringLiteral("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost,"
                        " intIsThis) values (2024, 3, '2024-03-01', 0, 1), (2024, 4, '2024-04-01', 0, 0)"));
    return f;
}

// Asks DMSys anew on each call, because init() makes a new DMSys for each test row and a kept
// connection would belong to a deleted one.
QSqlDatabase creditedDb()
{
    return DMSys->Connection();
}

Money sumOf(const QVariantList& values)
{
    Money sum;
    for (const QVariant& v : values)
        sum += Money::fromVariant(v);
    return sum;
}

// ---- each report's 业绩 of an employee on the day (or its month)

Money empSaleTotal(const Fixture&, int employee)
{
    return TEmpSaleTotal::Load(creditedDb(), employee, kDay, kDay, false).MoneyTotal();
}

Money empSaleTotalItems(const Fixture&, int employee)
{
    // The same load as in empSaleTotal() but with the item rows, which are added up here so that
    // they can be held against the report's own total.
    Money sum;
    for (const TEmpSaleTotal::ItemRow& row :
         TEmpSaleTotal::Load(creditedDb(), employee, kDay, kDay, true).Items)
        sum += row.Turnover;
    return sum;
}

// The row reader and the footer reader share this filter, so a difference between them comes from
// the report and not from the condition.
TEmpSaleCardGainDetails::Filter cardAndSaleFilter(int employee)
{
    TEmpSaleCardGainDetails::Filter filter;
    filter.Start = kDay;
    filter.End = kDay;
    filter.GainCate = -1;
    filter.EmployeeId = employee;
    return filter;
}

Money cardAndSaleRows(const Fixture&, int employee)
{
    QVariantList bases;
    for (const TEmpSaleCardGainDetails::Row& row :
         TEmpSaleCardGainDetails::Read(creditedDb(), cardAndSaleFilter(employee)))
        bases << row.BaseMoney;
    return sumOf(bases);
}

Money cardAndSaleFooter(const Fixture&, int employee)
{
    // The report works out this total itself; cardAndSaleRows() adds up the rows instead.
    return TEmpSaleCardGainDetails::ReadTotals(creditedDb(), cardAndSaleFilter(employee)).Base;
}

// The commission reports' condition as their windows make it.
TReportCondition gainCondition(int employee)
{
    // The text and the bound values are both taken from this one object in gainRows(), so the
    // placeholders and their values stay in step.
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, kDay, kDay);
    TEmpGainReports::AppendEmployee(condition, employee);
    return condition;
}

QList<QSqlRecord> gainRows(const QString& sql, const TReportCondition& condition)
{
    QSqlQueryModel model;
    TReportSql::Open(&model, TReportSql::Build(sql, TReportSqlMode::LookUp, condition.Text()),
                     condition.Values(), creditedDb());
    // QSqlQueryModel loads its rows in blocks when the driver can't tell the result's size, as
    // with SQLite. Without this loop rowCount() would cover just the rows loaded so far and a long
    // result would be cut short.
    while (model.canFetchMore())
        model.fetchMore();
    // The records are copied out because the model ends with this function.
    QList<QSqlRecord> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.record(r);
    return rows;
}

Money gainEntryRows(const Fixture&, int employee)
{
    QVariantList turnovers;
    for (const QSqlRecord& r : gainRows(TEmpGainReports::EntrySql(), gainCondition(employee)))
        turnovers << r.value(QStringLiteral("业绩"));
    return sumOf(turnovers);
}

Money gainEntryFooter(const Fixture&, int employee)
{
    // The footer's condition is the filters alone; the days are counted in
    // parts.
    TReportCondition filters;
    TEmpGainReports::AppendEmployee(filters, employee);
    return TEmpGainReports::CountEntries(creditedDb(), filters, kDay, kDay).turnoverTotal;
}

Money gainTotalSummary(const Fixture&, int employee)
{
    // The summary is built from a table in memory, so the query's rows are first copied into one
    // with the report's fields; the unique_ptr frees it.
    std::unique_ptr<QStandardItemModel> result(MemoryTable::Create(TEmpGainReports::TotalFields()));
    for (const QSqlRecord& r : gainRows(TEmpGainReports::TotalSql(true), gainCondition(employee))) {
        // Values are keyed by column name, so the order of the query's columns doesn't matter, but
        // their names have to fit the table's fields.
        QVariantMap values;
        for (int c = 0; c < r.count(); ++c)
            values.insert(r.fieldName(c), r.value(c));
        MemoryTable::Append(result.get(), values);
    }
    TEmpGainSummary summary;
    summary.Build(result.get());
    return Money::fromVariant(summary.Row(TEmpGainSummary::TotalRow).value(QStringLiteral("Performance")));
}

// The day sheet and the month sheet read through the same arguments and differ only in the period.
TEmployeeTurnoverSheet::FigureSets sheetSets(const TEmployeeTurnoverSheet::Period& period)
{
    return TEmployeeTurnoverSheet::FigureSets(creditedDb(), TEmployeeTurnoverSheet::GroupBy::Employee, 0,
                                              period, 0, false);
}

Money daySheet(const Fixture&, int employee)
{
    QHash<QString, TEmployeeTurnoverSheet::Figures> lines;
    // Only the employee lines are wanted here, so the second target, the figures by kind, is null;
    // monthKinds() does the reverse.
    sheetSets(TEmployeeTurnoverSheet::DayPeriod(kDay)).Read(&lines, nullptr, true);
    // Lines are keyed by the employee id as text. A missing employee gives default figures and so
    // fails the comparison rather than stopping the test.
    return Money::fromVariant(lines.value(QString::number(employee)).todayMoney);
}

QHash<QString, TEmployeeTurnoverSheet::KindFigures> monthKinds()
{
    QHash<QString, TEmployeeTurnoverSheet::KindFigures> kinds;
    sheetSets(TEmployeeTurnoverSheet::MonthPeriod(QStringLiteral("2024-03"), 1)).Read(nullptr, &kinds, true);
    return kinds;
}

Money monthSheetKind(const Fixture& f, int employee)
{
    // The key is employee id, bar, kind id: employee 5 and kind 12 would be "5|12".
    return monthKinds().value(QStringLiteral("%1|%2").arg(employee).arg(f.kind)).credited;
}

Money monthSheetKindSplit(const Fixture& f, int employee)
{
    const TEmployeeTurnoverSheet::KindFigures k =
        monthKinds().value(QStringLiteral("%1|%2").arg(employee).arg(f.kind));
    // Turnover with and without designation are kept apart, and together they must give the same
    // amount as the credited figure that monthSheetKind() reads.
    return k.turnover + k.turnoverSpecify;
}

Money monthContrast(const Fixture&, int employee)
{
    TMonthContrastSheet sheet(creditedDb(), TMonthContrastSheet::Employees);
    TTurnoverColumnModel model;
    // The order matters: setting the fields empties the rows, FillRows then adds them, and
    // Calculate fills in the figures for the year.
    model.SetFields(sheet.Fields());
    sheet.FillRows(model);
    sheet.Calculate(model, kDay.year(), 0);
    for (int r = 0; r < model.AllRowCount(); ++r)
        if (model.Value(r, 0).toInt() == employee)
            return Money::fromVariant(model.Value(r, QStringLiteral("decTMTotal")));
    // An employee without a row gives -1, which can't be taken for a turnover of zero.
    return Money::fromInt(-1);
}

// The daily item turnover as the back calculation leaves it once the bills
// are settled.
Money itemTurnover(const Fixture& f, int employee)
{
    // The totals by item are stored figures that the back calculation writes, so each bill has to
    // be recalculated before anything can be loaded.
    for (int bill : f.bills)
        dm_BackCalc->RecalcBillTurnover(bill, 0);
    // The recalculation may still be running; loading before it is idle could read half the
    // figures. After 60 seconds the reader gives up with -1, which fails the comparison.
    if (!dm_BackCalc->WaitForIdle(60000))
        return Money::fromInt(-1);
    TEmpItemTurnoverTotal::Filter filter;
    filter.JobId = f.job;
    filter.Start = kDay;
    filter.End = kDay;
    const TEmpItemTurnoverTotal::Result result = TEmpItemTurnoverTotal::Load(creditedDb(), filter);
    // Find returns a pointer, null when the employee has no totals for the item, which then counts
    // as zero. The result is held in a local so that it lives as long as the pointer is used.
    const TEmpItemTurnoverTotal::Totals* t = result.Find(employee, f.item);
    return t ? Money::fromVariant(t->Turnover) + Money::fromVariant(t->TurnoverS) : Money();
}

QList<TEmpTurnoverGainCalc::ResultRow> gainCalc(int calcMode, int employee)
{
    TEmpTurnoverGainCalc::Options options;
    // Mode 1 works from the sales totals and mode 2 entry by entry; both must reach the same
    // turnover.
    options.CalcMode = calcMode;
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0));
    // The end is the first moment of April, 2024-04-01 00:00, one month after the start.
    const QDateTime end = start.addMonths(1);
    return TEmpTurnoverGainCalc::Compute(
        *dm_DAO, options, 1, employee, start, end,
        TEmpTurnoverGainCalc::ResultRows(creditedDb(), 1, employee, start, end));
}

Money gainCalcTurnover(int calcMode, int employee)
{
    Money sum;
    for (const TEmpTurnoverGainCalc::ResultRow& row : gainCalc(calcMode, employee))
        sum += row.Total().Turnover;
    return sum;
}

Money gainCalcFromTotals(const Fixture&, int employee)
{
    return gainCalcTurnover(1, employee);
}

Money gainCalcPerEntry(const Fixture&, int employee)
{
    return gainCalcTurnover(2, employee);
}

Money gainCalcEntryRows(const Fixture&, int employee)
{
    // Run for what it leaves behind: the result is dropped, and CalcDetails() below reads the
    // detail rows. That call takes no employee, so the rows have to be those of the latest run
    // alone: 90 for 李娜 after 张伟's 150, not 240.
    gainCalc(2, employee);
    QVariantList turnovers;
    for (const TEmpTurnoverGainCalc::Detail& d : TEmpTurnoverGainCalc::CalcDetails(creditedDb()))
        turnovers << d.TurnoverMoney;
    return sumOf(turnovers);
}

// The wage sheet's turnover commission, at the fixture's 100 % tier.
Money wageTurnoverGain(int calcMode, int employee)
{
    // The mode has to be set before CalculateAll, and the wage row has to exist before the sheet
    // is opened, or the employee would be missing from its rows.
    DM_Employee->SetTurnoverCalcMode(calcMode);
    TWageSheet::EnsureWageRows(2024, 3, {employee});
    TWageSheet sheet;
    sheet.Open(2024, 3, TWageSheet::ByJob, 0);
    sheet.CalculateAll(TWageSheet::CalcRange(*TWagePeriods::CurrentPeriod()));
    // At the 100 % tier the commission is the turnover itself, so 150 here means that 150 was
    // credited.
    for (const TWageSheet::TRow& row : sheet.Rows())
        if (row.values.value(QStringLiteral("intEmployeeID")).toInt() == employee)
            return Money::fromVariant(row.values.value(QStringLiteral("decTurnoverGain")));
    return Money::fromInt(-1);
}

Money wageFromTotals(const Fixture&, int employee)
{
    return wageTurnoverGain(1, employee);
}

Money wagePerEntry(const Fixture&, int employee)
{
    return wageTurnoverGain(2, employee);
}

// One way to read the turnover. The shared signature lets the test call each reader through a
// plain function pointer, which is why readers that don't need the fixture still take it.
struct CreditedReport
{
    const char* name;
    Money (*read)(const Fixture&, int employee);
};

// Each entry becomes one test row, so a reader added here is checked against the same 150 and 90
// without further changes.
const CreditedReport kReports[] = {
    {"210 员工业绩汇总表 总业绩", empSaleTotal},
    {"210 员工业绩汇总表 items", empSaleTotalItems},
    {"212 员工销售与卡提成明细 rows", cardAndSaleRows},
    {"212 员工销售与卡提成明细 footer", cardAndSaleFooter},
    {"员工提成明细表 业绩 column", gainEntryRows},
    {"员工提成明细表 footer", gainEntryFooter},
    {"员工提成统计表 合计", gainTotalSummary},
    {"513 营业日员工业绩总表", daySheet},
    {"514 item kind", monthSheetKind},
    {"514 item kind split by designation", monthSheetKindSplit},
    {"509 员工月营业额对比表", monthContrast},
    {"517 员工项目业绩汇总表", itemTurnover},
    {"209 from the sales totals", gainCalcFromTotals},
    {"209 per entry", gainCalcPerEntry},
    {"209 per-entry rows", gainCalcEntryRows},
    {"wage sheet from the sales totals", wageFromTotals},
    {"wage sheet per entry", wagePerEntry},
};

} // namespace

class tst_CreditedTurnover : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row, so each report starts from a newly
    // seeded database and can't see what another one wrote.
    void init();
    void cleanup();

    void ruleOfOneRow_data();
    void ruleOfOneRow();
    void sameTurnoverInEveryReport_data();
    void sameTurnoverInEveryReport();
    void window210ShowsTheClassicTurnover();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    Fixture m_fixture;
};

void tst_CreditedTurnover::init()
{
    // The home comes first and the seeding last. DMSys has to exist before dm_Common and dm_DAO,
    // which take their database from its connection.
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    DMSys->SetCanNewAttendance(false);
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_BackCalc = new Tdm_BackCalc;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Employee = new TDM_Employee;
    m_fixture = seedCredited();
}

void tst_CreditedTurnover::cleanup()
{
    // Takes down in the exact reverse of init(), so that the objects using the connection go
    // before DMSys and the home goes last. The globals are set to null so that none points to a
    // deleted object between tests.
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_BackCalc;
    dm_BackCalc = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

void tst_CreditedTurnover::ruleOfOneRow_data()
{
    QTest::addColumn<QVariant>("turnoverMoney");
    QTest::addColumn<QVariant>("turnoverRate");
    QTest::addColumn<QVariant>("discountTotal");
    QTest::addColumn<QString>("credited");

    const QVariant none;
    // At 60 % the line would give 30, so 40 shows that the stored money wins.
    QTest::newRow("stored money, rate ignored") << QVariant(40) << QVariant(60) << QVariant(50) << "40.00";
    // Only null means that no money is stored; taking zero for missing would credit the whole 50.
    QTest::newRow("stored zero is a figure") << QVariant(0) << none << QVariant(50) << "0.00";
    // The rate is a percentage: 80 % of 50 is 40.
    QTest::newRow("no money: the line at the rate") << none << QVariant(80) << QVariant(50) << "40.00";
    QTest::newRow("no money, no rate: the whole line") << none << none << QVariant(50) << "50.00";
    QTest::newRow("nothing to credit") << none << none << none << "empty";
}

void tst_CreditedTurnover::ruleOfOneRow()
{
    QFETCH(QVariant, turnoverMoney);
    QFETCH(QVariant, turnoverRate);
    QFETCH(QVariant, discountTotal);
    QFETCH(QString, credited);
    // Bill 0 will do, as the rule needs just the line and its employee row.
    const int entry =
        insertRow(QStringLiteral("insert into Sale_BillEntry (intBillID, decDiscountTotal) values (0, ?)"),
                  {discountTotal});
    const int row =
        insertRow(QStringLiteral("insert into Sale_EntryEmployee (intSaleEntryID, decTurnoverMoney,"
                                 " decTurnoverRate) values (?, ?, ?)"),
                  {entry, turnoverMoney, turnoverRate});
    // The rule is an SQL expression over two table aliases; the names passed in must be the ones
    // the query gives its tables, a for the employee row and b for the line.
    const QVariant got = value(QStringLiteral("select %1 from Sale_EntryEmployee a join Sale_BillEntry b"
                                              " on b.intID = a.intSaleEntryID where a.intID = ?")
                                   .arg(CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"))),
                               {row});
    // Null is turned into the word "empty", so a row with nothing to credit can't pass as 0.00.
    QCOMPARE(got.isNull() ? QStringLiteral("empty") : Money::fromVariant(got).toString(2), credited);
}

void tst_CreditedTurnover::sameTurnoverInEveryReport_data()
{
    QTest::addColumn<int>("report");
    // The rows carry the index into kReports, from which the test fetches the reader again.
    for (int i = 0; i < int(std::size(kReports)); ++i)
        QTest::newRow(kReports[i].name) << i;
}

void tst_CreditedTurnover::sameTurnoverInEveryReport()
{
    QFETCH(int, report);
    const CreditedReport& r = kReports[report];
    // 张伟: three lines of 50 without stored turnover; 李娜: 50 and a fixed 40.
    QCOMPARE(r.read(m_fixture, m_fixture.classic).toString(2), QStringLiteral("150.00"));
    // 90 is the stored 50 + 40; going by the lines alone would give 100.
    QCOMPARE(r.read(m_fixture, m_fixture.newMode).toString(2), QStringLiteral("90.00"));
    // Read, never written back: the classic rows still store nothing.
    QCOMPARE(value(QStringLiteral("select count(*) from Sale_EntryEmployee where decTurnoverMoney is null"))
                 .toInt(),
             3);
}

void tst_CreditedTurnover::window210ShowsTheClassicTurnover()
{
    // The registration hands out its openers through a callback; they are gathered by window
    // number so that 210 can be opened the way the program does it.
    QMap<int, TWindowOpener> openers;
    RegisterEmployeeGainWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QString total, footer;
    QStringList rows;
    // Set up before the window is opened, because the opener call further down doesn't come back
    // until the window closes. The texts are copied out here and compared after that.
    auto watch = whenModal<TfrmEmpSaleTotal>([&](TfrmEmpSaleTotal* w) {
        w->resize(1024, 768);
        w->move(0, 0);
        w->EmployeeBox()->setCurrentIndex(w->EmployeeBox()->findText(QStringLiteral("张伟")));
        w->BeginDate()->setDate(kDay);
        w->EndDate()->setDate(kDay);
        w->FindButton()->click();
        total = w->TotalBox("C_MoneyTotal")->text();
        // Column 5 is read both in the footer and in the rows below, so the sum and its parts come
        // from the same column.
        footer = w->Footer()->Text(5);
        for (int r = 0; r < w->Model()->rowCount(); ++r)
            rows << w->Model()->item(r, 2)->text() + QLatin1Char('|') + w->Model()->item(r, 5)->text();
        // A picture is saved only when the variable names a folder, and it has to be taken before
        // the window closes.
        const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
        if (!shots.isEmpty())
            w->grab().save(QDir(shots).filePath(QStringLiteral("report_210.png")));
        // Ends the modal window, so that the opener returns and the checks can run.
        w->close();
    });
    TWindowRequest request{210, 1, QString()};
    QVERIFY(openers.value(210)(request));
    // The scripted messenger collects message boxes; one shown on the way would mean that the
    // search didn't run through as expected.
    QVERIFY(m_boxes->messages.isEmpty());
    QVERIFY2(total.contains(QStringLiteral("150.00")), qPrintable(total));
    QCOMPARE(footer, QStringLiteral("150.00"));
    // The three lines of the same service appear as one row of 3 x 50 = 150.
    QCOMPARE(rows, QStringList{QStringLiteral("洗剪吹|150.00")});
}

KORVANE_TEST_MAIN(tst_CreditedTurnover)

} // namespace tst_CreditedTurnover_unit
#include "tst_CreditedTurnover.moc"
