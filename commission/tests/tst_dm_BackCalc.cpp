// The background rebuild of the employees' daily item turnover.
#include "commission/dm_BackCalc.h"
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_BackCalc_unit {

using TestSql::exec;
using TestSql::value;

namespace {

// Takes the highest intID, so it names the new row only when called right after the insert, before
// another row goes into the same table. An empty table gives NULL, which becomes 0. The table name
// is spliced into the statement and has to be a plain literal.
int lastId(const char* table)
{
    return value(QString("select max(intID) from %1").arg(table)).toInt();
}

// The cases use dataType 0 for an item whose money is expected in the serve columns and 1 for one
// expected in the product columns. Items all share one code and name, so tell them apart by the
// returned id.
int item(int dataType)
{
    exec("insert into ProductItem (vhrCode, vhrName, intDataType) values ('I', 'item', ?)", {dataType});
    return lastId("ProductItem");
}

int employee(const QString& code)
{
    exec("insert into Employee (vhrCode, vhrName) values (?, ?)", {code, code});
    return lastId("Employee");
}

// The defaults give a walk-in female bill with no sex and no parent. A parent of 0 is stored as
// NULL, not as 0. The fill time is 10:00, while the expected rows carry the bare day, so a run has
// to group by date and not by the exact time.
int bill(const QString& day, const QVariant& buyerType = 1, const QVariant& sex = QVariant(), int parent = 0)
{
    exec("insert into Sale_Bill (vhrBillCode, dtmFillDate, intBuyerType, intBuyerSex, intParentBillID, "
         "intBackOut)"
         " values ('b' || (select coalesce(max(intID), 0) + 1 from Sale_Bill), ?, ?, ?, ?, 0)",
         {day + " 10:00:00", buyerType, sex, parent ? QVariant(parent) : QVariant()});
    return lastId("Sale_Bill");
}

// One bill line of the item served by the employee.
void line(int billId, int itemId, int employeeId, double turnover, double gain, bool designated = false)
{
    exec("insert into Sale_BillEntry (intBillID, intItemID) values (?, ?)", {billId, itemId});
    // The entry id is read back here, so the Sale_BillEntry insert above must come first. Turnover
    // comes before gain in both the parameters and the columns.
    exec("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, bitIsAssigner,"
         " decTurnoverMoney, decGainMoney) values (?, ?, ?, ?, ?, ?)",
         {billId, lastId("Sale_BillEntry"), employeeId, designated ? 1 : 0, turnover, gain});
}

// The table as "employee|item|day|M|MS|F|FS|serve|serve_S|product|product_S|gain|gain_S|pgain|pgain_S|mark".
QStringList table()
{
    // Money is printed with two decimals so that sums compare as text, 50.5 + 100 as "150.50". The
    // order by employee, item and day makes positions such as table().at(2) predictable, given
    // that ids grow in the order of creation.
    return TestSql::rows(
        "select intEmployeeID, intItemID, substr(dtmDate, 1, 10), intGCount_M, intGCount_MS, intGCount_F,"
        " intGCount_FS, printf('%.2f', decServeTurnover), printf('%.2f', decServeTurnover_S),"
        " printf('%.2f', decProductTurnover), printf('%.2f', decProductTurnover_S),"
        " printf('%.2f', decServeGainMoney), printf('%.2f', decServeGainMoney_S),"
        " printf('%.2f', decProductGainMoney), printf('%.2f', decProductGainMoney_S), intUploadMark"
        " from Empl_DayItemTurnover order by intEmployeeID, intItemID, dtmDate");
}

// The first three columns come from the arguments. The rest must hold the other thirteen: four
// counts, eight amounts and the mark, in the order table() selects them.
QString row(int e, int i, const QString& day, const QString& rest)
{
    return QString("%1|%2|%3|%4").arg(e).arg(i).arg(day, rest);
}

} // namespace

// Each case fills bills and lines through the helpers above, requests a rebuild from Tdm_BackCalc
// and compares the whole turnover table as text. Requests return before the work is done, so a
// case must wait, mostly through runBill() and runRange(), before it reads the table. init() and
// cleanup() give every case its own home, database module and calculator. Expected rows include
// the upload mark, which differs between bill runs and range runs.
class tst_dm_BackCalc : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void argumentTexts();
    void sexAndDesignation_data();
    void sexAndDesignation();
    void billRunSumsLinesOfTheDay();
    void backOutAndMissingItems();
    void unionBills();
    void rangeRun();
    void delays();
    void failedRunKeepsOldRows();
    void deletedBillLeavesNothing();
    void concurrentRequests();

private:
    void runBill(int billId, int delayMs = 0);
    void runRange(const QDate& start, const QDate& end);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Tdm_BackCalc> m_calc;
};

void tst_dm_BackCalc::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // The calculator is created last because it works on the database set up by the two lines
    // before it.
    m_calc = std::make_unique<Tdm_BackCalc>();
}

void tst_dm_BackCalc::cleanup()
{
    // Teardown runs in the reverse order of init(). The calculator goes first so that its
    // background runs have ended before DMSys and the home disappear beneath them.
    m_calc.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Requests one run and blocks until nothing is running, for at most 60 seconds. A failing QVERIFY
// leaves this helper but not the calling case, which goes on to its own comparisons.
void tst_dm_BackCalc::runBill(int billId, int delayMs)
{
    m_calc->RecalcBillTurnover(billId, delayMs);
    QVERIFY(m_calc->WaitForIdle(60000));
}

// The end day is exclusive: 5 March to 6 March rebuilds the bills of 5 March and leaves those of 6
// March out. To cover both days, pass 7 March as the end.
void tst_dm_BackCalc::runRange(const QDate& start, const QDate& end)
{
    m_calc->RecalcDaysTurnover(start.startOfDay(), end.startOfDay());
    QVERIFY(m_calc->WaitForIdle(60000));
}

void tst_dm_BackCalc::argumentTexts()
{
    // The third argument contains colons and hyphens of its own; BillID and DelayMSec must still
    // be readable by name beside it.
    const QString bill = Tdm_BackCalc::BillRunArguments(12, 1000, "3:4:2025-03-05");
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(bill, "BillID"), QString("12"));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(bill, "DelayMSec"), QString("1000"));
    const QString range = Tdm_BackCalc::RangeRunArguments(QDate(2025, 3, 5), QDate(2025, 3, 6));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(range, "SDate"), QString("2025-03-05"));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(range, "EDate"), QString("2025-03-06"));
}

// The rows fix this rule: type 1 counts as female and type 2 as male whatever the sex says. Types
// 3 and 4 go by the sex, where 2 is male, 1 or NULL is female and 3 counts nowhere. A missing type
// counts nowhere as well. Designation then picks the S column of the pair.
void tst_dm_BackCalc::sexAndDesignation_data()
{
    QTest::addColumn<QVariant>("buyerType");
    QTest::addColumn<QVariant>("sex");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<QString>("counts"); // M|MS|F|FS

    QTest::newRow("walk-in female") << QVariant(1) << QVariant() << false << "0|0|1|0";
    QTest::newRow("walk-in female, sex ignored") << QVariant(1) << QVariant(2) << true << "0|0|0|1";
    QTest::newRow("walk-in male") << QVariant(2) << QVariant(1) << false << "1|0|0|0";
    QTest::newRow("member male designated") << QVariant(3) << QVariant(2) << true << "0|1|0|0";
    QTest::newRow("member female") << QVariant(3) << QVariant(1) << false << "0|0|1|0";
    QTest::newRow("member without sex") << QVariant(3) << QVariant() << true << "0|0|0|1";
    QTest::newRow("member other sex") << QVariant(3) << QVariant(3) << false << "0|0|0|0";
    QTest::newRow("customer without card male") << QVariant(4) << QVariant(2) << false << "1|0|0|0";
    QTest::newRow("no buyer type") << QVariant() << QVariant(2) << false << "0|0|0|0";
}

void tst_dm_BackCalc::sexAndDesignation()
{
    QFETCH(QVariant, buyerType);
    QFETCH(QVariant, sex);
    QFETCH(bool, designated);
    QFETCH(QString, counts);
    const int e = employee("E");
    const int s = item(0);
    const int b = bill("2025-03-05", buyerType, sex);
    line(b, s, e, 100, 10, designated);
    runBill(b);
    // The money does not depend on the sex. Even where all four counts are 0, a row with turnover
    // 100 and gain 10 is expected; designation just moves both amounts to their S columns.
    const QString money = designated ? "0.00|100.00|0.00|0.00|0.00|10.00|0.00|0.00"
                                     : "100.00|0.00|0.00|0.00|10.00|0.00|0.00|0.00";
    QCOMPARE(table(), QStringList{row(e, s, "2025-03-05", counts + "|" + money + "|1")});
}

void tst_dm_BackCalc::billRunSumsLinesOfTheDay()
{
    const int e = employee("E");
    const int f = employee("F");
    const int s = item(0);
    const int p = item(1);
    const int b1 = bill("2025-03-05");
    line(b1, s, e, 100, 10);
    line(b1, s, e, 50.5, 5.25);
    line(b1, p, e, 30, 3, true);
    const int b2 = bill("2025-03-05", 3, 2);
    line(b2, s, e, 80, 8, true);
    line(b2, s, f, 20, 2);
    // Another day of the same employee and item stays out.
    line(bill("2025-03-06"), s, e, 999, 99);

    // The run for b1 rebuilds its employee and item pairs from all bills of that day. For e and s
    // this gives 100 + 50.5 = 150.50 undesignated, two lines counted as F, plus 80.00 designated
    // from b2 as MS. Counts are per line, not per bill. The pair f and s occurs just in b2, so it
    // has no row until b2 is run.
    runBill(b1);
    QCOMPARE(table(),
             QStringList({row(e, s, "2025-03-05", "0|1|2|0|150.50|80.00|0.00|0.00|15.25|8.00|0.00|0.00|1"),
                          row(e, p, "2025-03-05", "0|0|0|1|0.00|0.00|0.00|30.00|0.00|0.00|0.00|3.00|1")}));
    runBill(b2);
    QCOMPARE(table().size(), 3);
    QCOMPARE(table().at(2), row(f, s, "2025-03-05", "1|0|0|0|20.00|0.00|0.00|0.00|2.00|0.00|0.00|0.00|1"));
}

void tst_dm_BackCalc::backOutAndMissingItems()
{
    const int e = employee("E");
    const int s = item(0);
    const int alone = item(0);
    const int gone = item(1);
    const int b1 = bill("2025-03-05");
    line(b1, s, e, 100, 10);
    line(b1, alone, e, 40, 4);
    line(b1, gone, e, 60, 6);
    const int b2 = bill("2025-03-05");
    line(b2, s, e, 25, 2.5);
    runBill(b1);
    QCOMPARE(table().size(), 3);

    // The backed-out bill still tells the run which rows to rebuild. The row of e and s drops from
    // 125 to the 25.00 of b2, while the rows of the other two items, which no valid bill supports
    // any more, must vanish.
    exec("update Sale_Bill set intBackOut = 1 where intID = ?", {b1});
    runBill(b1);
    QCOMPARE(table(),
             QStringList{row(e, s, "2025-03-05", "0|0|1|0|25.00|0.00|0.00|0.00|2.50|0.00|0.00|0.00|1")});

    exec("update Sale_Bill set intBackOut = 0 where intID = ?", {b1});
    // With the bill valid again, its line for the deleted item still exists, yet no row may come
    // from it. That leaves the rows of s and alone.
    exec("delete from ProductItem where intID = ?", {gone});
    runBill(b1);
    QCOMPARE(table().size(), 2);
    QVERIFY(!table().join(' ').contains(QString("|%1|2025").arg(gone)));
}

void tst_dm_BackCalc::unionBills()
{
    const int e = employee("E");
    const int s = item(0);
    const int t = item(0);
    const int parent = bill("2025-03-05");
    line(parent, s, e, 100, 10);
    const int child = bill("2025-03-05", 2, QVariant(), parent);
    line(child, t, e, 50, 5);

    // The relation works downwards: a run for the child writes the child's item alone, while a run
    // for the parent writes both. The table is emptied in between so that the second result cannot
    // lean on the first.
    runBill(child);
    QCOMPARE(table(),
             QStringList{row(e, t, "2025-03-05", "1|0|0|0|50.00|0.00|0.00|0.00|5.00|0.00|0.00|0.00|1")});
    exec("delete from Empl_DayItemTurnover");
    runBill(parent);
    QCOMPARE(table().size(), 2);
}

void tst_dm_BackCalc::rangeRun()
{
    const int e = employee("E");
    const int f = employee("F");
    const int s = item(0);
    const int p = item(1);
    line(bill("2025-03-05"), s, e, 100, 10);
    line(bill("2025-03-05"), p, f, 30, 3);
    line(bill("2025-03-06"), s, e, 70, 7);
    // A merged bill of an earlier day counts under its own day.
    const int parent = bill("2025-03-05");
    line(bill("2025-03-04", 1, QVariant(), parent), s, f, 11, 1);
    line(bill("2025-03-04"), s, e, 22, 2);
    // Stale rows: one of 5 March, one of 4 March, and one of 3 March that
    // no range here covers.
    exec("insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_F, intUploadMark)"
         " values (?, ?, '2025-03-05 00:00:00', 9, 1), (?, ?, '2025-03-04 00:00:00', 9, 1),"
         " (?, ?, '2025-03-03 00:00:00', 9, 1)",
         {f, s, e, s, e, s});

    // The stale row of f and s on 5 March goes, since no bill of that day supports it. On 4 March
    // the stale count 9 of e and s becomes 1 with 22.00, though that bill is not merged. Rebuilt
    // rows carry mark 0 because AutoUpload is not set, and the 3 March row keeps its 1.
    runRange(QDate(2025, 3, 5), QDate(2025, 3, 6));
    QCOMPARE(table(),
             QStringList({row(e, s, "2025-03-03", "0|0|9|0|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|1"),
                          row(e, s, "2025-03-04", "0|0|1|0|22.00|0.00|0.00|0.00|2.00|0.00|0.00|0.00|0"),
                          row(e, s, "2025-03-05", "0|0|1|0|100.00|0.00|0.00|0.00|10.00|0.00|0.00|0.00|0"),
                          row(f, s, "2025-03-04", "0|0|1|0|11.00|0.00|0.00|0.00|1.00|0.00|0.00|0.00|0"),
                          row(f, p, "2025-03-05", "0|0|1|0|0.00|0.00|30.00|0.00|0.00|0.00|3.00|0.00|0")}));

    const QStringList before = table();
    // A range without bills must leave the other days' rows alone.
    runRange(QDate(2025, 4, 1), QDate(2025, 4, 3));
    QCOMPARE(table(), before);

    // With AutoUpload on, a range run writes mark 1. The five earlier rows stay and 6 March adds
    // the sixth.
    m_calc->AutoUpload = true;
    runRange(QDate(2025, 3, 6), QDate(2025, 3, 7));
    QCOMPARE(table().size(), 6);
    QVERIFY(table().contains(row(e, s, "2025-03-06", "0|0|1|0|70.00|0.00|0.00|0.00|7.00|0.00|0.00|0.00|1")));
}

void tst_dm_BackCalc::delays()
{
    const int e = employee("E");
    const int s = item(0);
    const int b = bill("2025-03-05");
    line(b, s, e, 100, 10);
    // A run that waits a long time is still waiting while runs without a
    // delay are done.
    m_calc->RecalcBillTurnover(b, 600000);
    QCOMPARE(m_calc->RunningCount(), 1);
    // Zero and negative delays both mean an immediate start. Emptying the table each time shows
    // that this very run wrote the row. WaitForIdle() is no use here, as the ten-minute run keeps
    // the calculator busy.
    for (int delay : {0, -5}) {
        exec("delete from Empl_DayItemTurnover");
        m_calc->RecalcBillTurnover(b, delay);
        QTRY_COMPARE_WITH_TIMEOUT(table().size(), 1, 60000);
    }
    // The row can be visible a moment before its run is counted off, so the count is polled until
    // just the waiting run remains.
    QTRY_COMPARE_WITH_TIMEOUT(m_calc->RunningCount(), 1, 60000);
    // The module going ends the wait without a run.
    exec("delete from Empl_DayItemTurnover");
    m_calc.reset();
    QCOMPARE(table().size(), 0);
}

void tst_dm_BackCalc::failedRunKeepsOldRows()
{
    const int e = employee("E");
    const int s = item(0);
    const int b = bill("2025-03-05");
    line(b, s, e, 100, 10);
    runBill(b);
    const QStringList before = table();
    // Changes the source so that a run that got through would show: the gain would turn from 10.00
    // into 20.00. With inserts aborted, the table stays as it was only if removing old rows and
    // writing new ones succeed or fail together. The last run shows that the calculator still
    // works after failures.
    exec("update Sale_EntryEmployee set decGainMoney = 20");
    exec("create trigger FailInsert before insert on Empl_DayItemTurnover begin select raise(abort, "
         "'injected'); end");
    runBill(b);
    runRange(QDate(2025, 3, 5), QDate(2025, 3, 6));
    QCOMPARE(table(), before);
    exec("drop trigger FailInsert");
    runBill(b);
    QVERIFY(table().value(0).contains("|20.00|"));
}

void tst_dm_BackCalc::deletedBillLeavesNothing()
{
    const int e = employee("E");
    const int s = item(0);
    const int b = bill("2025-03-05");
    line(b, s, e, 100, 10);
    const int other = bill("2025-03-05");
    line(other, s, e, 5, 1);
    runBill(b);
    QVERIFY(table().value(0).contains("|105.00|"));
    // Deleting a bill requests its run and deletes its lines at once.
    m_calc->RecalcBillTurnover(b, 50);
    exec("delete from Sale_EntryEmployee where intSaleBillID = ?", {b});
    exec("delete from Sale_BillEntry where intBillID = ?", {b});
    exec("delete from Sale_Bill where intID = ?", {b});
    QVERIFY(m_calc->WaitForIdle(60000));
    QCOMPARE(table(),
             QStringList{row(e, s, "2025-03-05", "0|0|1|0|5.00|0.00|0.00|0.00|1.00|0.00|0.00|0.00|1")});
}

void tst_dm_BackCalc::concurrentRequests()
{
    QList<int> employees;
    QList<int> items;
    for (int i = 0; i < 3; ++i) {
        employees << employee(QString("E%1").arg(i));
        items << item(i % 2);
    }
    QList<int> bills;
    for (int i = 0; i < 10; ++i) {
        // Spreads the bills over two days, four buyer types and sexes 0 to 2. For example, i = 2
        // is a 6 March bill of type 3 and sex 2; its line j = 1 gives employee 1 item 0 with
        // turnover 30 and gain 3, undesignated.
        const int b = bill(i % 2 ? "2025-03-05" : "2025-03-06", 1 + i % 4, i % 3);
        for (int j = 0; j < 3; ++j)
            line(b, items.at((i + j) % 3), employees.at(j), 10 * (i + 1), i + j, (i + j) % 2 == 0);
        bills << b;
    }

    // While one run waits for the database, further requests still return.
    exec("begin immediate");
    m_calc->RecalcBillTurnover(bills.at(0), 0);
    for (int i = 1; i < bills.size(); ++i)
        m_calc->RecalcBillTurnover(bills.at(i), 1);
    // The open write transaction keeps the runs from finishing, which makes the count of ten
    // dependable. The commit has to come before WaitForIdle(), or the wait could not succeed.
    QCOMPARE(m_calc->RunningCount(), 10);
    exec("commit");
    QVERIFY(m_calc->WaitForIdle(120000));
    const QStringList fromBills = table();
    // 3 employees x 3 items x 2 days: the rotation by (i + j) % 3 reaches each combination on both
    // days.
    QCOMPARE(fromBills.size(), 18);

    exec("delete from Empl_DayItemTurnover");
    // Bill runs write mark 1 and range runs write it only with AutoUpload, so without this line
    // the tables would differ in the mark alone.
    m_calc->AutoUpload = true;
    runRange(QDate(2025, 3, 5), QDate(2025, 3, 7));
    QCOMPARE(table(), fromBills);
}

KORVANE_TEST_MAIN(tst_dm_BackCalc)

} // namespace tst_dm_BackCalc_unit
#include "tst_dm_BackCalc.moc"
