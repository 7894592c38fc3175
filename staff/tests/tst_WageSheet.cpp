// The wage item amounts per job and employee, and the monthly wage sheet:
// its range, rows, calculation, saving, posting and the wage SMS.
#include "core/DMSys.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "members/tests/RecordingSms.h"
#include "staff/DM_Employee.h"
#include "staff/WageItemAmounts.h"
#include "staff/WageSheet.h"

#include <QtTest>

namespace tst_WageSheet_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Jobs 1020 (stylist) and 1030 (assistant), department 1050.
constexpr int kStylist = 1020;
// These ids are the ones init writes into BaseData. Some SQL in the tests has 1020 and 1030
// written out, so a change here has to be made there too.
constexpr int kAssistant = 1030;
constexpr int kSalon = 1050;

// Adds an employee who is not deleted to department kSalon and returns the id, read back as the
// highest one. Status 2 stands for an employee who has left.
int wageEmployee(const QString& code, const QString& name, int job, double basePay, int status = 0,
                 const QString& mobile = QString())
{
    exec("insert into Employee (vhrCode, vhrName, intJobID, intDeptID, decBasePay, bitIsDel, intStatus, "
         "vhrMobile)"
         " values (?, ?, ?, ?, ?, 0, ?, ?)",
         {code, name, job, kSalon, basePay, status, mobile});
    return value("select max(intID) from Employee").toInt();
}

// The key is also the name of the column in Employee_Wage that holds the item's amount, so Item1
// here is read back as Item1 on the sheet. The sign lies in isAdd: 1 adds the money, -1 takes it
// off.
int wageItem(const QString& name, const QString& key, int isAdd, double money, int stopped = 0)
{
    exec("insert into WageItem (vhrCode, vhrName, vhrKey, intIsAdd, decMoney, intShowNO, bitIsStop)"
         " values (?, ?, ?, ?, ?, 1, ?)",
         {key, name, key, isAdd, money, stopped});
    return value("select max(intID) from WageItem").toInt();
}

// isThis marks the current period and isPost a posted one. Tests that post or calculate by june()
// need one current period.
void period(int year, int month, const QString& begin, int isThis = 0, int isPost = 0)
{
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (?, ?, ?, ?, ?)",
         {year, month, begin, isPost, isThis});
}

// A settled bill on the day with one line served by the employee: its
// commission and credited turnover; designated when asked.
void servedSale(int employee, const QString& day, double gain, double turnover, bool designated = false,
                int itemType = 1)
{
    // The bill's id is counted up by hand, since the entry and the employee's share below refer to
    // it. The first bill of a test gets 1 and the code w1.
    const int bill = value("select coalesce(max(intID), 0) + 1 from Sale_Bill").toInt();
    exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, dtmAccountTime, intIsAccount, intBackOut,"
         " intBuyerType, intInStati) values (?, ?, ?, ?, 1, 0, 1, 1)",
         {bill, "w" + QString::number(bill), day + " 10:00:00", day + " 10:30:00"});
    // Item 100 is the one init puts into ProductItem. The item type decides whether the commission
    // belongs to services (1) or products (2).
    exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType, decDiscountTotal) values (?, 100, "
         "?, ?)",
         {bill, itemType, turnover});
    const int entry = value("select max(intID) from Sale_BillEntry").toInt();
    // Commission and credited turnover are kept per employee and bill line; these two amounts are
    // what the sheet adds up.
    exec("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, decGainMoney,"
         " decTurnoverMoney, bitIsAssigner) values (?, ?, ?, ?, ?, ?)",
         {bill, entry, employee, gain, turnover, designated ? 1 : 0});
}

// The money is passed positive and the property carries the sign: 1 is a reward, -1 a penalty.
// Entries with audited 0 stay out of the calculation.
void registration(int employee, int property, double money, const QString& time, int audited)
{
    exec("insert into CheckWorkLog (intEmployeeID, intProperty, decCWMoney, dtmFactTime, intAuditing)"
         " values (?, ?, ?, ?, ?)",
         {employee, property, money, time, audited});
}

// A sheet row's values of the fields, "-" for null.
QString rowText(const TWageSheet& sheet, int row, const QStringList& fields)
{
    // Fields that start with vhr are text, the others are formatted as money with two decimals, so
    // 3000 reads 3000.00. Null turns into a dash, which keeps an amount that was not set apart
    // from 0.00.
    QStringList out;
    for (const QString& f : fields) {
        const QVariant v = sheet.Rows().at(row).value(f);
        out << (v.isNull()            ? QStringLiteral("-")
                : f.startsWith("vhr") ? v.toString()
                                      : Money::fromVariant(v).toString(2));
    }
    return out.join('|');
}

QStringList captions(const TWageSheet& sheet)
{
    QStringList out;
    for (const auto& c : sheet.Columns())
        out << c.caption;
    return out;
}

// Takes the range of whichever period is current, which calcRange also uses for December. The
// period is dereferenced without a check, so a test has to create a current one first.
TWageSheet::TRange june()
{
    return TWageSheet::CalcRange(*TWagePeriods::CurrentPeriod());
}

// Ann (3000) and Bo (2000), stylists with the wage item 补贴 (10): their
// rows of June 2024 opened on the sheet and calculated. The employees' ids.
std::pair<int, int> annAndBoCalculated(TWageSheet& sheet)
{
    // The wage rows have to exist before Open, which reads them from the table, and Open has to
    // come before the calculation, which works on the rows read. The totals are 3010 for Ann and
    // 2010 for Bo. The caller must have created the current period and still has to save.
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    const int bo = wageEmployee("02", "Bo", kStylist, 2000);
    wageItem("补贴", "Item1", 1, 10);
    TWageSheet::EnsureWageRows(2024, 6, {ann, bo});
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    return {ann, bo};
}

} // namespace

// Each test function and each data row gets its own home, database objects and messenger from
// init, so tests can set global options on DMSys and DM_Employee without putting them back.
class tst_WageSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemAmountResolution_data();
    void itemAmountResolution();
    void jobEditPushesToEmployees_data();
    void jobEditPushesToEmployees();
    void clearedCellWithoutRowStaysGrey();
    void readOnlyStoresNothing();

    void calcRange_data();
    void calcRange();
    void ensureRowsAndGroups();
    void wholeRowTotal();
    void deletedEmployeeKeepsRow();
    void settingsSplitColumns_data();
    void settingsSplitColumns();
    void designatedCountCommissionAdds();
    void manualAttendance();
    void shiftAttendanceDeductions();
    void stoppedItemColumn();
    void saveWritesRowsAndPostedIsLocked();
    void saveOverRowsChangedElsewhere_data();
    void saveOverRowsChangedElsewhere();
    void posting_data();
    void posting();
    void postingAMonthPostedElsewhere();
    void postingFromAnEarlierStartMonth_data();
    void postingFromAnEarlierStartMonth();
    void wageSms();
    void groupTabKeptById();

private:
    // Created first in init and released last in cleanup, so the global objects are built and
    // deleted while it exists.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

// Builds the globals in the order they depend on each other: dm_DAO is bound to the connection
// that DMSys owns, so DMSys has to exist before it, and the inserts need that connection.
void tst_WageSheet::init()
{
    m_home = std::make_unique<TestHome>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Employee = new TDM_Employee;
    exec("insert into BaseData (intID, intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) values"
         " (1020, 2, 2, '01', '发型师', 1, 0), (1030, 2, 2, '02', '助理', 2, 0), (1050, 1, 2, '01', "
         "'美发部', 1, 0)");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType) values (100, '100', '剪发', 0)");
    // Attendance is taken from the manual registrations in CheckWorkLog by default;
    // shiftAttendanceDeductions switches to the shift records.
    DMSys->SetCanNewAttendance(false);
}

// Reverse order of init. The pointers are set to null so that nothing can reach a deleted object
// between two tests.
void tst_WageSheet::cleanup()
{
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_messenger.reset();
    m_home.reset();
}

// ---------------------------------------------------------------- amounts

void tst_WageSheet::itemAmountResolution_data()
{
    // The rows walk down the order of precedence: the employee's own amount of 30, the job's 20,
    // the item's default of 10. The flag after the bar is 1 when the amount is inherited, that is,
    // not the employee's own.
    QTest::addColumn<bool>("employeeOwn");
    QTest::addColumn<bool>("jobOwn");
    QTest::addColumn<QString>("expected"); // amount|grey
    QTest::newRow("employee's own") << true << true << "30.00|0";
    QTest::newRow("job's") << false << true << "20.00|1";
    QTest::newRow("item's default") << false << false << "10.00|1";
}

void tst_WageSheet::itemAmountResolution()
{
    QFETCH(bool, employeeOwn);
    QFETCH(bool, jobOwn);
    QFETCH(QString, expected);
    const int item = wageItem("补贴", "Item1", 1, 10);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000, 2); // left, still listed
    TWageItemAmounts amounts;
    amounts.Load();
    // Both amounts are set in the first case, so the 30 has to win over the job's 20. The job
    // comes first and without pushing, so it cannot touch the employee's amount.
    if (jobOwn)
        QVERIFY(amounts.SetJobAmount(kStylist, item, Money::fromInt(20), false));
    if (employeeOwn)
        QVERIFY(amounts.SetEmployeeAmount(ann, item, Money::fromInt(30)));
    QCOMPARE(amounts.Employees(kStylist).size(), 1);
    const TWageItemAmounts::TCell cell = amounts.EmployeeCell(ann, item);
    QCOMPARE(cell.text + '|' + QString::number(cell.inherited), expected);
    // The wage sheet reads the same amount from the stored rows.
    QCOMPARE(DM_Employee->GetWageItemAmountByName(ann, "补贴").toString(2), expected.section('|', 0, 0));
    // A second object loaded from the tables shows that the setters wrote their amounts at once,
    // without a separate save.
    TWageItemAmounts reloaded;
    reloaded.Load();
    QCOMPARE(reloaded.EmployeeCell(ann, item).text, cell.text);
}

void tst_WageSheet::jobEditPushesToEmployees_data()
{
    QTest::addColumn<bool>("push");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("annCell");
    QTest::addColumn<QString>("boCell");
    // Ann has an amount of her own, 30, and Bo has none. A pushed 25 replaces hers, an unpushed
    // one reaches only Bo, and clearing with a push sends both back to the item's default of 10.
    QTest::newRow("pushed") << true << false << "25.00|1"
                            << "25.00|1";
    QTest::newRow("not pushed") << false << false << "30.00|0"
                                << "25.00|1";
    QTest::newRow("cleared and pushed") << true << true << "10.00|1"
                                        << "10.00|1";
}

// Checks how far a change of a job's amount reaches: with push it drops the own amounts of that
// job's employees for that one item, and they inherit again.
void tst_WageSheet::jobEditPushesToEmployees()
{
    QFETCH(bool, push);
    QFETCH(bool, clear);
    QFETCH(QString, annCell);
    QFETCH(QString, boCell);
    const int item = wageItem("补贴", "Item1", 1, 10);
    const int other = wageItem("全勤", "Item2", 1, 5);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    const int bo = wageEmployee("02", "Bo", kStylist, 3000);
    const int cy = wageEmployee("03", "Cy", kAssistant, 3000);
    TWageItemAmounts amounts;
    amounts.Load();
    QVERIFY(amounts.SetJobAmount(kStylist, item, Money::fromInt(20), false));
    // Three own amounts: the one the push may remove, one of the same employee for another item,
    // and one of an employee in another job. The last two have to survive.
    QVERIFY(amounts.SetEmployeeAmount(ann, item, Money::fromInt(30)));
    QVERIFY(amounts.SetEmployeeAmount(ann, other, Money::fromInt(7)));
    QVERIFY(amounts.SetEmployeeAmount(cy, item, Money::fromInt(40)));
    // An empty optional clears the job's amount; otherwise it is raised from 20 to 25.
    QVERIFY(
        amounts.SetJobAmount(kStylist, item, clear ? std::nullopt : std::optional(Money::fromInt(25)), push));
    const auto text = [&](int e) {
        const auto c = amounts.EmployeeCell(e, item);
        return c.text + '|' + QString::number(c.inherited);
    };
    QCOMPARE(text(ann), annCell);
    QCOMPARE(text(bo), boCell);
    // Other jobs and other items keep their amounts.
    QCOMPARE(text(cy), QString("40.00|0"));
    QCOMPARE(amounts.EmployeeCell(ann, other).text, QString("7.00"));
    // Clearing an amount that was stored deletes the job's row, so the count is 0. Compare
    // clearedCellWithoutRowStaysGrey, where there is no row to delete.
    QCOMPARE(value("select count(*) from WageItemJobSetting where intItemID = ?", {item}).toInt(),
             clear ? 0 : 1);
}

// Clearing a cell that has no row yet stores one with a null amount, for an employee and for a job
// alike. Such a row must read as inherited and not as zero.
void tst_WageSheet::clearedCellWithoutRowStaysGrey()
{
    const int item = wageItem("补贴", "Item1", 1, 10);
    const int stopped = wageItem("旧补贴", "Item2", 1, 8, 1);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    exec("insert into WageItemEmployeeSetting (intItemID, intEmployeeID, decMoney) values (?, ?, 9)",
         {stopped, ann});
    TWageItemAmounts amounts;
    amounts.Load();
    QVERIFY(amounts.SetEmployeeAmount(ann, item, std::nullopt));
    QVERIFY(amounts.SetJobAmount(kAssistant, item, std::nullopt, true));
    // The row of the stopped item keeps its 9, and the new row holds null, shown as a dash.
    QCOMPARE(rows("select intItemID, intEmployeeID, decMoney from WageItemEmployeeSetting order by intID"),
             (QStringList{QString("%1|%2|9").arg(stopped).arg(ann), QString("%1|%2|-").arg(item).arg(ann)}));
    QCOMPARE(rows("select intJobID, decMoney from WageItemJobSetting"), QStringList{"1030|-"});
    // The null row does not hide the item's default: the cell still shows 10.00.
    QCOMPARE(amounts.EmployeeCell(ann, item).text, QString("10.00"));
    QVERIFY(amounts.EmployeeCell(ann, item).inherited);
    QVERIFY(amounts.JobCell(kAssistant, item).inherited);
    // A stopped item has no column.
    QCOMPARE(amounts.Items().size(), 1);
    QCOMPARE(amounts.Items().first().id, item);
}

void tst_WageSheet::readOnlyStoresNothing()
{
    const int item = wageItem("补贴", "Item1", 1, 10);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    // The flag makes the object read-only. Both setters return false, show the message once per
    // call and write nothing to either table.
    TWageItemAmounts amounts(true);
    amounts.Load();
    QVERIFY(!amounts.SetJobAmount(kStylist, item, Money::fromInt(20), true));
    QVERIFY(!amounts.SetEmployeeAmount(ann, item, Money::fromInt(20)));
    QCOMPARE(m_messenger->messages,
             (QStringList{"不能修改设置,可能因为没有操作权限", "不能修改设置,可能因为没有操作权限"}));
    QCOMPARE(value("select count(*) from WageItemJobSetting").toInt() +
                 value("select count(*) from WageItemEmployeeSetting").toInt(),
             0);
}

// ---------------------------------------------------------------- the sheet

void tst_WageSheet::calcRange_data()
{
    QTest::addColumn<QStringList>("periods"); // year|month|begin, the first current
    QTest::addColumn<QString>("expected");
    // The range ends one second before the next period begins: July starts on the 5th, so June
    // runs to 2024-07-04 23:59:59.
    QTest::newRow("next period's begin less a day")
        << QStringList{"2024|6|2024-06-05", "2024|7|2024-07-05"} << "2024-06-05 00:00:00|2024-07-04 23:59:59";
    // Without a stored July the end is derived from the begin, one month on and a day back, which
    // gives the same 4 July.
    QTest::newRow("no next period: one month less a day")
        << QStringList{"2024|6|2024-06-05"} << "2024-06-05 00:00:00|2024-07-04 23:59:59";
    // The next period is looked for across the turn of the year: January 2025 begins on 28
    // December, so December ends on the 27th.
    QTest::newRow("December: the next year's first") << QStringList{"2024|12|2024-12-01", "2025|1|2024-12-28"}
                                                     << "2024-12-01 00:00:00|2024-12-27 23:59:59";
    // Neither May 2024 nor August 2023 may be taken for the period after June, although August has
    // the higher month number.
    QTest::newRow("earlier months do not count")
        << QStringList{"2024|6|2024-06-01", "2024|5|2024-05-01", "2023|8|2023-08-01"}
        << "2024-06-01 00:00:00|2024-06-30 23:59:59";
}

void tst_WageSheet::calcRange()
{
    QFETCH(QStringList, periods);
    QFETCH(QString, expected);
    // A period is written as year, month and begin joined by bars. Only the first of the list is
    // made current; the others are just there to be found or passed over.
    for (int i = 0; i < periods.size(); ++i) {
        const QStringList p = periods.at(i).split('|');
        period(p[0].toInt(), p[1].toInt(), p[2], i == 0 ? 1 : 0);
    }
    const TWageSheet::TRange r = june();
    QCOMPARE(r.begin.toString("yyyy-MM-dd HH:mm:ss") + '|' + r.end.toString("yyyy-MM-dd HH:mm:ss"), expected);
}

void tst_WageSheet::ensureRowsAndGroups()
{
    // The codes run against the order of the ids, 02 before 01, so the lists below can only come
    // out right when they are sorted by code.
    const int ann = wageEmployee("02", "Ann", kStylist, 3000);
    const int bo = wageEmployee("01", "Bo", kAssistant, 2000);
    // An employee who has left and, on the next line, a deleted one: neither may show up in the
    // group lists.
    wageEmployee("03", "Left", kStylist, 1000, 2);
    exec("insert into Employee (vhrCode, vhrName, intJobID, bitIsDel) values ('04', 'Gone', 1020, 1)");
    QCOMPARE(TWageSheet::GroupEmployees(TWageSheet::ByJob, 0), (QList<int>{bo, ann}));
    QCOMPARE(TWageSheet::GroupEmployees(TWageSheet::ByJob, kStylist), QList<int>{ann});
    QCOMPARE(TWageSheet::GroupEmployees(TWageSheet::ByDept, kSalon), (QList<int>{bo, ann}));
    // Ann's row is made first; her job and base pay change afterwards, and the second call meets a
    // row that already exists.
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    exec("update Employee set intJobID = 1030, decBasePay = 9999 where intID = ?", {ann});
    TWageSheet::EnsureWageRows(2024, 6, {bo, ann});
    // The second call adds Bo and does not duplicate Ann. Her row moves to the new job 1030 but
    // keeps the base pay of 3000 it was created with, not the 9999 entered since.
    QCOMPARE(
        rows("select intEmployeeID, intJobID, vhrEmployeeCode, vhrEmployeeName, decBasePay from Employee_Wage"
             " order by intID"),
        (QStringList{QString("%1|1030|02|Ann|3000").arg(ann), QString("%1|1030|01|Bo|2000").arg(bo)}));
    // The sheet of a group lists its rows by code; the job tab groups by
    // the row's job.
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, kAssistant);
    // Ann is found under her new job together with Bo; the stylist group below is therefore empty.
    QCOMPARE(sheet.Rows().size(), 2);
    QCOMPARE(sheet.Rows().first().value("vhrEmployeeName").toString(), QString("Bo"));
    QCOMPARE(sheet.EmployeeCode(ann), QString("02"));
    sheet.Open(2024, 6, TWageSheet::ByJob, kStylist);
    QCOMPARE(sheet.Rows().size(), 0);
    // The group tree lists the named departments or jobs.
    QCOMPARE(TWageSheet::GroupNodes(TWageSheet::ByJob).size(), 2);
    QCOMPARE(TWageSheet::GroupNodes(TWageSheet::ByDept).first().name, QString("美发部"));
}

void tst_WageSheet::wholeRowTotal()
{
    // With July beginning on the 1st the range ends on 30 June at 23:59:59, so the amounts dated 1
    // July in this test fall outside by a second or more.
    period(2024, 6, "2024-06-01", 1);
    period(2024, 7, "2024-07-01");
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    wageItem("迟到罚款", "Item3", -1, 20);
    // Card commission 50 in the range (one more on the first of July and
    // an invalid one do not count).
    exec("insert into Member_CardOperateGainDetails (intEmployeeID, intGainType, decGainMoney, bitValid, "
         "dtmTime)"
         " values (?, 1, 30, 1, '2024-06-02 09:00:00'), (?, 2, 20, 1, '2024-06-30 18:00:00'),"
         " (?, 1, 500, 0, '2024-06-03 09:00:00'), (?, 1, 700, 1, '2024-07-01 00:00:00')",
         {ann, ann, ann, ann});
    // Item commission 120.50 and a turnover tier paying 80 on the credited
    // turnover.
    servedSale(ann, "2024-06-10", 100, 400);
    // The commissions 100 and 20.50 make 120.50 and the turnovers 400 and 100 make 500. The sale
    // on 1 July is out of range and must add to neither.
    servedSale(ann, "2024-06-30", 20.5, 100);
    servedSale(ann, "2024-07-01", 999, 999);
    // One tier for stylists from 0 to 10000. The 500 falls into it, and the expected 80.00 shows
    // that the tier's value is paid as a sum and not as a percentage.
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind, "
         "intTurnoverMode,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A, decGainValue_A)"
         " values (1020, 0, 0, 1, 1, 0, 10000, 20, 80, 20, 80)");
    // Attendance: a penalty of 20 audited in the range.
    registration(ann, -1, 20, "2024-06-15 09:00:00", 1);

    TWageSheet::EnsureWageRows(2024, 6, {ann});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    // The columns are compared in full, because settingsSplitColumns counts on the fixed ones
    // before the commissions. The wage item follows attendance and the total comes last.
    QCOMPARE(captions(sheet),
             (QStringList{"年份", "月份", "员工编码", "员工姓名", "基本工资", "会员卡提成", "项目提成",
                          "营业额提成(按金额)", "营业额提成(按客数)", "考勤奖惩", "迟到罚款", "合计"}));
    sheet.CalculateAll(june());
    // The total adds the whole row with its signs: 3000 + 50 + 120.50 + 80 - 20 - 20 = 3210.50.
    // The penalty item with a default of 20 appears as -20.
    QCOMPARE(rowText(sheet, 0,
                     {"decBasePay", "decMemberCardGain", "decItemGain", "decTurnoverGain", "decCWMoney",
                      "Item3", "decTotal"}),
             QString("3000.00|50.00|120.50|80.00|-20.00|-20.00|3210.50"));
    // The calculation changes the rows in memory only; the state stays Changed until Save.
    QCOMPARE(sheet.State(), int(TWageSheet::Changed));
    // A hand edit of a wage item column moves the total; the next
    // calculation overwrites it.
    QVERIFY(sheet.SetValue(0, "Item3", 5));
    // Item3 went from -20 to 5, so the total rises by 25, from 3210.50 to 3235.50.
    QCOMPARE(rowText(sheet, 0, {"decTotal"}), QString("3235.50"));
    // The base pay is not open to hand edits, and a refused edit returns false.
    QVERIFY(!sheet.SetValue(0, "decBasePay", 1));
    sheet.CalculateRows({0}, june(), false);
    QCOMPARE(rowText(sheet, 0, {"Item3", "decTotal"}), QString("-20.00|3210.50"));
}

void tst_WageSheet::deletedEmployeeKeepsRow()
{
    period(2024, 6, "2024-06-01", 1);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    wageItem("补贴", "Item1", 1, 10);
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    // The wage row exists before the employee is deleted, so it is still on the sheet when it is
    // opened.
    exec("update Employee set bitIsDel = 1 where intID = ?", {ann});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    // The base pay can no longer be read and becomes null, not 0. The item still pays its default
    // of 10, which is then the whole total.
    QCOMPARE(rowText(sheet, 0, {"vhrEmployeeName", "decBasePay", "decTotal"}), QString("Ann|-|10.00"));
    // Calculated as the current row the name goes.
    sheet.CalculateRows({0}, june(), false);
    // The name is now an empty text and not null, for which rowText would give a dash.
    // CalculateAll above had left the name alone.
    QCOMPARE(rowText(sheet, 0, {"vhrEmployeeName"}), QString());
}

void tst_WageSheet::settingsSplitColumns_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<QStringList>("middle");
    QTest::addColumn<QString>("values");
    // The two values are the commission of services and of products. Kept together, the product
    // column is null and the first holds 60 + 40 = 100; split, each shows its own part.
    QTest::newRow("together") << false << false
                              << QStringList{"项目提成", "营业额提成(按金额)", "营业额提成(按客数)"}
                              << "100.00|-";
    QTest::newRow("services and products apart")
        << true << false
        << QStringList{"项目提成", "销售产品提成", "营业额提成(按金额)", "营业额提成(按客数)"}
        << "60.00|40.00";
    QTest::newRow("designated apart")
        << false << true
        << QStringList{"项目提成", "营业额提成(非指定客)", "营业额提成(指定客)", "营业额提成(按客数)"}
        << "100.00|-";
}

void tst_WageSheet::settingsSplitColumns()
{
    QFETCH(bool, split);
    QFETCH(bool, designated);
    QFETCH(QStringList, middle);
    QFETCH(QString, values);
    // Set before Open, which builds the columns from these options.
    DM_Employee->SetDistProductItemGain(split);
    DM_Employee->SetDistSpecify(designated);
    period(2024, 6, "2024-06-01", 1);
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    // A service bringing 60 and a product bringing 40, both without turnover, so the turnover
    // columns add nothing to the total.
    servedSale(ann, "2024-06-10", 60, 0, false, 1);
    servedSale(ann, "2024-06-11", 40, 0, false, 2);
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    // Six columns come first, from the year to the card commission, so the part that depends on
    // the options starts at index 6. The line below makes sure that nothing stands between it and
    // attendance.
    QCOMPARE(captions(sheet).mid(6, middle.size()), middle);
    QCOMPARE(captions(sheet).at(6 + middle.size()), QString("考勤奖惩"));
    sheet.CalculateAll(june());
    QCOMPARE(rowText(sheet, 0, {"decItemGain", "decItemGain_P"}), values);
    // The options only move amounts between columns; the total is 3000 + 100 in all three cases.
    QCOMPARE(rowText(sheet, 0, {"decTotal"}), QString("3100.00"));
}

void tst_WageSheet::designatedCountCommissionAdds()
{
    // Per-entry calculation with count tiers: an undesignated customer
    // earns 5, a designated one 7; amount tiers 30 and 40.
    DM_Employee->SetDistSpecify(true);
    DM_Employee->SetTurnoverCalcMode(2);
    period(2024, 6, "2024-06-01", 1);
    const int ann = wageEmployee("01", "Ann", kStylist, 0);
    // One sale for an undesignated customer and one for a designated customer, so each rate of the
    // two tiers applies once.
    servedSale(ann, "2024-06-10", 0, 100, false);
    servedSale(ann, "2024-06-11", 0, 100, true);
    // The first tier pays by amount, 30 undesignated and 40 designated; the second pays by count,
    // 5 and 7. The columns ending in _A hold the designated rates.
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind, "
         "intTurnoverMode,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A, decGainValue_A)"
         " values (1020, 0, 0, 1, 1, 0, 10000, 20, 30, 20, 40), (1020, 0, 0, 1, 2, 0, 10000, 20, 5, 20, 7)");
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    // The amount commissions have a column each, while the count commissions share one: 5 + 7 =
    // 12. The total is 30 + 40 + 12 = 82.
    QCOMPARE(rowText(sheet, 0, {"decTurnoverGain", "decTurnoverGain_A", "decTurnoverGain_Guest", "decTotal"}),
             QString("30.00|40.00|12.00|82.00"));
}

void tst_WageSheet::manualAttendance()
{
    period(2024, 6, "2024-06-01", 1);
    period(2024, 7, "2024-07-01");
    const int ann = wageEmployee("01", "Ann", kStylist, 0);
    const int bo = wageEmployee("02", "Bo", kStylist, 0);
    // The first two sit at the edges of the range: midnight on the first day and half an hour
    // before the end of the last both count.
    registration(ann, 1, 50, "2024-06-01 00:00:00", 1);
    registration(ann, -1, 15, "2024-06-30 23:30:00", 1);
    registration(ann, 1, 1000, "2024-06-20 10:00:00", 0); // not audited
    registration(ann, 1, 1000, "2024-07-01 00:00:00", 1); // next period
    registration(bo, 1, 1000, "2024-06-20 10:00:00", 0);
    TWageSheet::EnsureWageRows(2024, 6, {ann, bo});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    // Ann gets 50 - 15 = 35. Bo has only an unaudited entry, so the column stays null and is not
    // 0, while the total is still a number.
    QCOMPARE(rowText(sheet, 0, {"decCWMoney"}) + ',' + rowText(sheet, 1, {"decCWMoney", "decTotal"}),
             QString("35.00,-|0.00"));
    // The current row alone gives the same.
    sheet.CalculateRows({0}, june(), false);
    // CalculateRows takes the list of rows to calculate, and for Ann's row it has to agree with
    // CalculateAll.
    QCOMPARE(rowText(sheet, 0, {"decCWMoney"}), QString("35.00"));
}

void tst_WageSheet::shiftAttendanceDeductions()
{
    // Switches the source of the attendance amount to the shift records.
    DMSys->SetCanNewAttendance(true);
    period(2024, 6, "2024-06-01", 1);
    period(2024, 7, "2024-07-01");
    const int ann = wageEmployee("01", "Ann", kStylist, 100);
    registration(ann, 1, 50, "2024-06-10 00:00:00", 1); // not read in this mode
    // The deductions are stored as positive money. The first and the last day of June count and 1
    // July does not, so 5 + 7.50 = 12.50 is taken off the base pay of 100.
    exec(
        "insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, decDecMoney)"
        " values (?, '2024-06-01', 1, 5), (?, '2024-06-30', 2, 7.5), (?, '2024-07-01', 1, 100)",
        {ann, ann, ann});
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    QCOMPARE(rowText(sheet, 0, {"decCWMoney", "decTotal"}), QString("-12.50|87.50"));
}

void tst_WageSheet::stoppedItemColumn()
{
    period(2024, 6, "2024-06-01", 1);
    period(2024, 5, "2024-05-01", 0, 1);
    const int ann = wageEmployee("01", "Ann", kStylist, 0);
    wageItem("停用补贴", "Item2", 1, 10, 1);
    wageItem("补贴", "Item1", 1, 10);
    // The call for June adds a row. May is already posted, so the call for it adds none and no
    // amount is left there for the stopped item.
    TWageSheet::EnsureWageRows(2024, 6, {ann});
    TWageSheet::EnsureWageRows(2024, 5, {ann});
    // An amount paid in June before the item was stopped; it is what makes the column appear for
    // that month.
    exec("update Employee_Wage set Item2 = 15 where intAccountPeriod = 6");
    TWageSheet sheet;
    sheet.Open(2024, 5, TWageSheet::ByJob, 0);
    QVERIFY(!captions(sheet).contains("停用补贴"));
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    QVERIFY(captions(sheet).contains("停用补贴"));
    sheet.CalculateAll(june());
    // The active item is calculated from its default of 10. The stopped one keeps the stored 15
    // instead of its own default, and both go into the total.
    QCOMPARE(rowText(sheet, 0, {"Item1", "Item2", "decTotal"}), QString("10.00|15.00|25.00"));
}

// Save has to write every calculated row, and a posted month has to withstand each way of changing
// it: adding rows, editing, calculating and saving.
void tst_WageSheet::saveWritesRowsAndPostedIsLocked()
{
    period(2024, 5, "2024-05-01", 0, 1);
    period(2024, 6, "2024-06-01", 1);
    TWageSheet sheet;
    const auto [ann, bo] = annAndBoCalculated(sheet);
    QVERIFY(sheet.Save());
    QCOMPARE(sheet.State(), int(TWageSheet::Saved));
    // The amounts come straight from the table, so they show without the two decimals that rowText
    // adds.
    QCOMPARE(rows("select vhrEmployeeName, decBasePay, Item1, decTotal from Employee_Wage order by intID"),
             (QStringList{"Ann|3000|10|3010", "Bo|2000|10|2010"}));

    // A posted month opens read-only; nothing changes it.
    QVERIFY(!TWageSheet::EnsureWageRows(2024, 5, {ann})); // no row is added to it
    // Inserted by hand, because EnsureWageRows has just refused to add a row to the posted month.
    exec("insert into Employee_Wage (intAccountYear, intAccountPeriod, intEmployeeID, vhrEmployeeCode,"
         " vhrEmployeeName, decTotal) values (2024, 5, ?, '01', 'Ann', 1)",
         {ann});
    sheet.Open(2024, 5, TWageSheet::ByJob, 0);
    QVERIFY(!sheet.CanChange());
    QCOMPARE(sheet.StateText(), QString("已结转"));
    QVERIFY(!sheet.SetValue(0, "Item1", 99));
    // Returns nothing to check, so the untouched row below is the proof: Item1 is still null and
    // the total still 1.
    sheet.CalculateAll(june());
    QVERIFY(!sheet.Save());
    QCOMPARE(rows("select Item1, decTotal from Employee_Wage where intAccountPeriod = 5"),
             QStringList{"-|1"});
    // A month without a period row is open.
    sheet.Open(2030, 1, TWageSheet::ByJob, 0);
    // There is no period row that could mark January 2030 as posted, so the month is open. Save
    // still returns false, because the sheet is empty.
    QVERIFY(sheet.CanChange());
    QVERIFY(!sheet.Save()); // no rows
}

void tst_WageSheet::saveOverRowsChangedElsewhere_data()
{
    QTest::addColumn<QString>("deskA"); // "edit Ann" (a hand edit) or "calculate" (all rows)
    QTest::addColumn<QString>("deskB"); // what the other workstation writes meanwhile
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored"); // name|Item1|total|department
    // The message names month and employee, so the user knows which row to look at again. A
    // deleted row gets a wording of its own.
    const QString annModified = "2024年6月员工【Ann】的工资已被其他工作站修改，请重新打开";
    const QString boModified = "2024年6月员工【Bo】的工资已被其他工作站修改，请重新打开";
    // What desk B writes. The item and the total are changed together, as a save there would leave
    // them.
    const QString editAnn =
        "update Employee_Wage set Item1 = 50, decTotal = 3050 where vhrEmployeeName = 'Ann'";
    const QString editBo =
        "update Employee_Wage set Item1 = 40, decTotal = 2040 where vhrEmployeeName = 'Bo'";

    // Every case starts from the stored rows Ann 10/3010 and Bo 10/2010. Desk A sets Ann's item to
    // 77, which makes 3077.
    QTest::newRow("hand edit, nothing elsewhere")
        << "edit Ann" << QString() << QString() << QStringList{"Ann|77|3077|1050", "Bo|10|2010|1050"};
    QTest::newRow("hand edit over the same row edited elsewhere")
        << "edit Ann" << editAnn << annModified << QStringList{"Ann|50|3050|1050", "Bo|10|2010|1050"};
    // Only the row that was edited here is written, so the change to Bo made elsewhere survives
    // the save.
    QTest::newRow("hand edit beside a row edited elsewhere")
        << "edit Ann" << editBo << QString() << QStringList{"Ann|77|3077|1050", "Bo|40|2040|1050"};
    QTest::newRow("hand edit over a row deleted elsewhere")
        << "edit Ann"
        << "delete from Employee_Wage where vhrEmployeeName = 'Ann'"
        << "2024年6月员工【Ann】的工资已被其他工作站删除" << QStringList{"Bo|10|2010|1050"};
    // A new department is no conflict. It must not be overwritten with the old one either: the
    // stored row ends with the edited amounts and department 1060.
    QTest::newRow("hand edit, department brought up to date elsewhere")
        << "edit Ann"
        << "update Employee_Wage set intDeptID = 1060 where vhrEmployeeName = 'Ann'" << QString()
        << QStringList{"Ann|77|3077|1060", "Bo|10|2010|1050"};
    // The row was written but its values are the same, so the check has to go by values and not by
    // the mere fact of an update.
    QTest::newRow("hand edit, row written elsewhere as it was")
        << "edit Ann"
        << "update Employee_Wage set Item1 = Item1, decTotal = decTotal" << QString()
        << QStringList{"Ann|77|3077|1050", "Bo|10|2010|1050"};
    QTest::newRow("recalculation, nothing elsewhere")
        << "calculate" << QString() << QString() << QStringList{"Ann|20|3020|1050", "Bo|20|2020|1050"};
    // Refused as a whole: Ann's row was changed by nobody else, yet it keeps 10 and 3010 and does
    // not get the recalculated 20 and 3020.
    QTest::newRow("recalculation over a row edited elsewhere")
        << "calculate" << editBo << boModified << QStringList{"Ann|10|3010|1050", "Bo|40|2040|1050"};
    // All rows in conflict are named, one to a line. The two statements are joined by a semicolon
    // and split again by the test.
    QTest::newRow("recalculation over two rows edited elsewhere")
        << "calculate" << editAnn + ";" + editBo << annModified + "\n" + boModified
        << QStringList{"Ann|50|3050|1050", "Bo|40|2040|1050"};
}

// Desk A has the sheet open and edits or recalculates it; desk B changes
// rows meanwhile. A save over a row changed there is refused as a whole and
// names the rows; rows nobody changed elsewhere are saved as before.
void tst_WageSheet::saveOverRowsChangedElsewhere()
{
    QFETCH(QString, deskA);
    QFETCH(QString, deskB);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    period(2024, 6, "2024-06-01", 1);
    {
        // Prepares the stored rows on a sheet of its own. The sheet under test then reads them
        // from the table, as a desk opening the month would.
        TWageSheet first;
        annAndBoCalculated(first);
        QVERIFY(first.Save());
    }
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    if (deskA == "calculate") {
        // The higher default makes the recalculation change both rows, so both are due to be
        // written.
        exec("update WageItem set decMoney = 20");
        sheet.CalculateAll(june());
    } else {
        QVERIFY(sheet.SetValue(0, "Item1", 77));
    }
    {
        // Writes after this desk has read its rows and before it saves. The block ends the other
        // program before Save runs.
        OtherProgram other;
        for (const QString& statement : deskB.split(';', Qt::SkipEmptyParts))
            other.exec(statement);
    }

    QString refusal;
    bool saved = false;
    // Only this exception counts as a refusal. Anything else leaves the test function and fails
    // the case.
    try {
        saved = sheet.Save();
    } catch (const EChangedElsewhere& e) {
        refusal = e.message();
    }
    QCOMPARE(refusal, message);
    // Save has to succeed in just those cases that expect no message.
    QCOMPARE(saved, message.isEmpty());
    const char* storedSql = "select vhrEmployeeName, Item1, decTotal, intDeptID from Employee_Wage"
                            " order by vhrEmployeeCode";
    QCOMPARE(rows(storedSql), stored);

    // Reopened after a refusal, or saved again after a save: this desk's
    // own writes do not refuse its next save.
    if (!saved)
        sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    // Row 0 is Ann, or Bo where Ann was deleted elsewhere, so the check below looks the row up by
    // its id and not by name.
    QVERIFY(sheet.SetValue(0, "Item1", 5));
    QVERIFY(sheet.Save());
    QCOMPARE(value("select Item1 from Employee_Wage where intID = ?", {sheet.Rows().at(0).id}).toInt(), 5);
}

void tst_WageSheet::posting_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<bool>("nextExists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("current");
    // Without wage rows nothing is posted and November stays current, although December is there
    // to move on to.
    QTest::newRow("no wage rows") << false << true << "没有计算或没有找到当前期间的工资数据，不能结转！"
                                  << "2024|11";
    QTest::newRow("next period exists") << true << true << "工资结转成功！"
                                        << "2024|12";
    // No December is stored, so posting creates it and says so in the longer message.
    QTest::newRow("last period: December is made")
        << true << false << "工资结转成功！,并自动创建了新的结转期间！"
        << "2024|12";
}

void tst_WageSheet::posting()
{
    QFETCH(bool, withRows);
    QFETCH(bool, nextExists);
    QFETCH(QString, message);
    QFETCH(QString, current);
    // Fixes the begin of a period made by the posting; with start day 1 it is 2024-12-01, the same
    // as the stored one.
    DMSys->SetWageStartDay(1);
    period(2024, 11, "2024-11-01", 1);
    if (nextExists)
        period(2024, 12, "2024-12-01");
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    if (withRows)
        TWageSheet::EnsureWageRows(2024, 11, {ann});
    QString text;
    // The day is passed in, so the result does not depend on the date of the test run. No chooser
    // is needed, because a current period exists.
    TWageSheet::PostCurrentPeriod(text, {}, QDate(2024, 11, 20));
    QCOMPARE(text, message);
    const auto p = TWagePeriods::CurrentPeriod();
    QVERIFY(p);
    QCOMPARE(QString("%1|%2").arg(p->year).arg(p->month), current);
    QCOMPARE(value("select intIsPost from AccountMonth where intAccountPeriod = 11").toInt(),
             withRows ? 1 : 0);
    // Whether posting succeeds or is refused, one period is marked current, not two and not none.
    QCOMPARE(value("select count(*) from AccountMonth where intIsThis = 1").toInt(), 1);
    // December has to be there once in all three cases, whether it was stored beforehand or
    // created by the posting.
    QCOMPARE(rows("select intAccountPeriod, dtmBeginDate from AccountMonth where intAccountPeriod = 12"),
             QStringList{"12|2024-12-01"});
}

// The user confirmed November; another workstation posts it before this
// one does: nothing is posted twice and December stays open.
void tst_WageSheet::postingAMonthPostedElsewhere()
{
    period(2024, 11, "2024-11-01", 1);
    period(2024, 12, "2024-12-01");
    // With a wage row in place a refusal cannot come from missing wages, only from the month being
    // posted already.
    TWageSheet::EnsureWageRows(2024, 11, {wageEmployee("01", "Ann", kStylist, 3000)});
    // The id is kept from the moment of confirming. After the other workstation has posted, the
    // current period is December, and only this id still says that November was meant.
    const int november = TWagePeriods::CurrentPeriod()->id;

    OtherProgram other;
    other.exec("update AccountMonth set intIsPost = 1, intIsThis = 0 where intAccountPeriod = 11");
    other.exec("update AccountMonth set intIsThis = 1 where intAccountPeriod = 12");

    QString text;
    QVERIFY(!TWageSheet::PostCurrentPeriod(text, {}, QDate(2024, 11, 20), november));
    QCOMPARE(text, QString("2024年11月的工资已经结转！"));
    // December must stay open and current: posting whatever is current now would have closed a
    // month the user never confirmed.
    QCOMPARE(rows("select intAccountPeriod, intIsPost, intIsThis from AccountMonth order by intID"),
             (QStringList{"11|1|0", "12|0|1"}));
    // A sheet still showing November cannot add employees to it any more; the one row made earlier
    // is all there is.
    QVERIFY(!TWageSheet::EnsureWageRows(2024, 11, {wageEmployee("02", "Bo", kStylist, 2000)}));
    QCOMPARE(value("select count(*) from Employee_Wage").toInt(), 1);
}

void tst_WageSheet::postingFromAnEarlierStartMonth_data()
{
    // The periods of 2025 are stored; the wage records start at a month
    // before them, which is stored last. Each posting makes the next month
    // current; every month has one period.
    QTest::addColumn<int>("startYear");
    // The start month is what the chooser returns; the periods column is the count of stored
    // months at the end.
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<QStringList>("currents"); // after each posting
    QTest::addColumn<int>("periods");
    // The twelve months of 2025 and December 2024 make 13. Posting December leads to a January
    // that is already stored, so nothing is added.
    QTest::newRow("December before") << 2024 << 12 << QStringList{"2025|1"} << 13;
    // Posting November 2024 has to create December, as the stored months begin only with 2025: 12
    // + 2 = 14.
    QTest::newRow("November before") << 2024 << 11 << QStringList{"2024|12", "2025|1", "2025|2"} << 14;
    // Thirteen postings, from December 2024 to December 2025. The last one runs out of stored
    // months and creates all of 2026, hence 13 + 12 = 25.
    QStringList throughTheYear;
    for (int m = 1; m <= 12; ++m)
        throughTheYear << QString("2025|%1").arg(m);
    throughTheYear << "2026|1";
    QTest::newRow("December before, then the stored year") << 2024 << 12 << throughTheYear << 25;
}

void tst_WageSheet::postingFromAnEarlierStartMonth()
{
    QFETCH(int, startYear);
    QFETCH(int, startMonth);
    QFETCH(QStringList, currents);
    QFETCH(int, periods);
    DMSys->SetWageStartDay(1);
    // Stored before the start month, which gives the earlier month the higher id. The next period
    // can therefore not be found by the order of the ids, only by year and month.
    TWagePeriods::CreateYearPeriods(2025, 0);
    // Plays the part of the start-month dialog: it fills in year and month, and true means that
    // the user confirmed.
    const auto chooser = [&](int& y, int& m) {
        y = startYear;
        m = startMonth;
        return true;
    };
    QVERIFY(TWagePeriods::EnsureCurrentPeriod(chooser, QDate(2025, 3, 14)));
    const int ann = wageEmployee("01", "Ann", kStylist, 3000);
    QStringList seen;
    for (int i = 0; i < currents.size(); ++i) {
        const auto current = TWagePeriods::CurrentPeriod();
        QVERIFY(current);
        // Each month needs a wage row before it is posted, otherwise the posting is refused.
        TWageSheet::EnsureWageRows(current->year, current->month, {ann});
        QString text;
        const auto next = TWageSheet::PostCurrentPeriod(text, chooser, QDate(2025, 3, 14));
        // The text of a refusal is printed with the failure, since the loop makes it hard to tell
        // which month was concerned.
        QVERIFY2(next, qPrintable(text));
        seen << QString("%1|%2").arg(next->year).arg(next->month);
        QVERIFY(!next->posted);
        QCOMPARE(value("select count(*) from AccountMonth where intIsThis = 1").toInt(), 1);
    }
    QCOMPARE(seen, currents);
    // No month may be stored twice, which would happen if a posting created a month that another
    // row already covers.
    QCOMPARE(rows("select intAccountYear || '-' || intAccountPeriod from AccountMonth"
                  " group by intAccountYear, intAccountPeriod having count(*) > 1"),
             QStringList());
    QCOMPARE(value("select count(*) from AccountMonth").toInt(), periods);
}

void tst_WageSheet::wageSms()
{
    // Takes the place of real sending for this test and records numbers, texts and contexts.
    RecordingSms sms;
    // The company name closes the message, so the existing entries are removed first and only the
    // one below can be picked up.
    exec("delete from UseCompany");
    exec("insert into UseCompany (vhrName) values ('丽人坊')");
    period(2024, 6, "2024-06-01", 1);
    // The spaces around the number have to be cut off before sending. Bo's number is nothing but
    // spaces and must count as not set.
    const int ann = wageEmployee("01", "Ann", kStylist, 3000, 0, " 13800000001 ");
    const int bo = wageEmployee("02", "Bo", kStylist, 2000, 0, "  ");
    TWageSheet::EnsureWageRows(2024, 6, {ann, bo});
    TWageSheet sheet;
    sheet.Open(2024, 6, TWageSheet::ByJob, 0);
    sheet.CalculateAll(june());
    QString result;
    // Refused before anything is sent; the reason comes back in result together with the
    // employee's name.
    QVERIFY(!TWageSheet::SendWageSms(sheet.Rows().at(1), false, result));
    QCOMPARE(result, QString("Bo,没有设置移动电话"));
    QVERIFY(sms.sent.isEmpty());
    QVERIFY(TWageSheet::SendWageSms(sheet.Rows().at(0), false, result));
    QCOMPARE(sms.sent, QList<QStringList>{QStringList{"13800000001"}});
    // The amount has a thousands separator and two decimals, and year and month are those of the
    // wage row.
    QCOMPARE(sms.texts, QStringList{"Ann,你在2024年6月的工资是¥3,000.00元.丽人坊"});
    QCOMPARE(sms.contexts, QStringList{TDMSys::GetMsgCateParam(2)});
    // Through the content dialog: cancelled there, nothing goes.
    sms.dialogAnswer = 2;
    // With true the text goes through the dialog first. The dialog was opened once, and the count
    // of sent messages is still 1 from the direct sending above.
    QVERIFY(!TWageSheet::SendWageSms(sheet.Rows().at(0), true, result));
    QCOMPARE(sms.dialogNumbers.size(), 1);
    QCOMPARE(sms.sent.size(), 1);
}

void tst_WageSheet::groupTabKeptById()
{
    // With no stored setting the first tab, 0, is used.
    exec("delete from BasicData_SystemProfile where vhrKey = '职工分类'");
    QCOMPARE(TWageSheet::LoadGroupTab(), 0);
    // The row with id 99999 stands in the way of counting on from the highest id; the setting has
    // to get its own fixed id all the same.
    exec("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue) values (99999, 'X', "
         "'x', '')");
    TWageSheet::StoreGroupTab(1);
    QCOMPARE(
        rows("select intID, vhrCategory, vhrValue from BasicData_SystemProfile where vhrKey = '职工分类'"),
        QStringList{QString("%1|Employee|1").arg(TWageSheet::kGroupTabSettingId)});
    QCOMPARE(TWageSheet::LoadGroupTab(), 1);
    // A row kept under another id is found by its key.
    exec("update BasicData_SystemProfile set intID = 5000 where vhrKey = '职工分类'");
    // The row found by its key is updated in place: it keeps id 5000, and no second row is written
    // under the fixed id.
    TWageSheet::StoreGroupTab(0);
    QCOMPARE(rows("select intID, vhrValue from BasicData_SystemProfile where vhrKey = '职工分类'"),
             QStringList{"5000|0"});
}

KORVANE_TEST_MAIN(tst_WageSheet)

} // namespace tst_WageSheet_unit
#include "tst_WageSheet.moc"
