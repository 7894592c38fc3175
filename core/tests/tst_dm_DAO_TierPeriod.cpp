// The turnover-tier commission of a period: the sales totals, the
// calculation from the totals (mode 1) and per sale entry (modes 2 to 4)
// with its calculation table, one per connection.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"

#include <QtTest>

namespace tst_dm_DAO_TierPeriod_unit {

using TestSql::exec;

namespace {

// The tests use June as a half-open period: a bill filled at exactly 2024-06-01 00:00 counts, one
// at exactly 2024-07-01 00:00 does not.
const QDateTime kJune(QDate(2024, 6, 1), QTime(0, 0));
const QDateTime kJuly(QDate(2024, 7, 1), QTime(0, 0));

// A column of the calculation table, one value a row in row order ("-" for
// empty).
QStringList calcColumn(const QString& column)
{
    // The column name is put into the text because SQL placeholders can stand for values but not
    // for column names.
    return TestSql::rows(
        QStringLiteral("select %1 from Calc_EmployeeTurnoverGainCalcDetails order by intID").arg(column));
}

// Turns a sum into one string, so that a single comparison shows all four figures when it fails.
// guestCount is printed as rows because the calculation per entry counts table rows in it.
QString text(const Tdm_DAO::TTurnoverGainSum& s)
{
    return QStringLiteral("%1 rows, turnover %2, money %3, count %4")
        .arg(s.guestCount)
        .arg(s.turnover.toString(2), s.moneyGain.toString(2), s.countGain.toString(2));
}

// A sale bill: buyer type 3 is a member (a card bill).
void addBill(int id, const QString& fillDate, int buyerType = 1, bool settled = true, int backOut = 0,
             int inStati = 1)
{
    // A settled bill gets its fill time as account time, an unsettled one gets null. That null is
    // what keeps the bill out of the calculations.
    exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, intBuyerType, dtmAccountTime, intBackOut,"
         " intInStati) values (?, ?, ?, ?, ?, ?, ?)",
         {id, QString::number(id), fillDate, buyerType, settled ? QVariant(fillDate) : QVariant(), backOut,
          inStati});
}

// A sale line with one serving employee.
void addLine(int id, int billId, int itemId, double total, int employee, const QVariant& turnover,
             bool designated = false, const QVariant& turnoverRate = QVariant())
{
    exec("insert into Sale_BillEntry (intID, intBillID, intItemID, decDiscountTotal) values (?, ?, ?, ?)",
         {id, billId, itemId, total});
    // A null turnover makes the credited amount follow from the rate: 50 % of a line of 50 gives
    // 25. If the rate is null as well, the whole line total is credited.
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
         " decTurnoverRate) values (?, ?, ?, ?, ?)",
         {id, employee, designated ? 1 : 0, turnover, turnoverRate});
}

// Adds a further employee row to a line that addLine has already created. The line total stays as
// it is, so a shared line can be counted once per employee.
void addServer(int lineId, int employee, const QVariant& turnover, bool designated = false)
{
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney)"
         " values (?, ?, ?, ?)",
         {lineId, employee, designated ? 1 : 0, turnover});
}

// Both tier tables share this column order, and the value lists of the tests depend on it. In
// these tests gain type 19 is a percentage and 20 a fixed amount, the _A pair applies to
// designated sales, and a turnover mode of 2 measures the tier in bills instead of money.
const QString kColumns =
    "intItemKind, intTurnoverCate, intBillKind, intTurnoverMode, decBeginTurnover,"
    " decEndTurnover, intGainType, decGainValue, intGainType_A, decGainValue_A, decCostRate";
// Tiers of a single employee. Constants in one file are initialised in the order they are written,
// so kColumns has to stand above this line and the next.
const QString E = "insert into GainTurnoverByArea (intEmployeeID, " + kColumns + ") values ";
const QString J = "insert into GainTurnoverByAreaJob (intJobID, " + kColumns + ") values ";

// Sales of June for the totals: employee 10 sells lines 1 (80 of 100,
// item kind 30), 2 (25 of 50, kind 31, half credited by rate; a second row
// of his on the line does not count again), 3 (designated, on a member's
// bill, 200 credited by a missing rate) and 8 (60, an item without kind);
// employee 11 shares line 1. Bills backed out, unsettled, left out of the
// statistics or filled on the first of July carry more of his lines.
void addSales()
{
    // The lines that count for employee 10 are 1, 2, 3 and 8. Their totals are 100 + 50 + 200 + 60
    // = 410, the credited turnover is 80 + 25 + 200 + 60 = 365, and they lie on the three bills 1,
    // 2 and 7.
    addBill(1, "2024-06-10 10:00:00");
    addLine(1, 1, 100, 100, 10, 80);
    addServer(1, 11, 20, true);
    addLine(2, 1, 101, 50, 10, QVariant(), false, 50);
    // The totals ignore this second row of employee 10 on the line, but the calculation per entry
    // takes it with its full 999.
    addServer(2, 10, 999);
    addBill(2, "2024-06-11 10:00:00", 3);
    addLine(3, 2, 100, 200, 10, QVariant(), true);
    addBill(3, "2024-06-12 10:00:00", 1, true, 1);
    addLine(4, 3, 100, 1000, 10, 1000);
    addBill(4, "2024-06-12 11:00:00", 1, false);
    addLine(5, 4, 100, 1000, 10, 1000);
    // Settled and not backed out, but with intInStati 0: mode 1 skips this bill, while the
    // calculation per entry includes its 300.
    addBill(5, "2024-06-12 12:00:00", 1, true, 0, 0);
    addLine(6, 5, 100, 300, 10, 300);
    addBill(6, "2024-07-01 00:00:00");
    addLine(7, 6, 100, 400, 10, 400);
    addBill(7, "2024-06-01 00:00:00");
    addLine(8, 7, 102, 60, 10, 60);
}

} // namespace

// init and cleanup run around every test function and data row. Bills, tiers and calculation rows
// of one case are gone before the next, and each test can reuse the same small ids.
class tst_dm_DAO_TierPeriod : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void salesTotals_data();
    void salesTotals();
    void fromTotals_data();
    void fromTotals();
    void nothingSoldOnTheWholeTurnover();
    void perEntryWorkedExample_data();
    void perEntryWorkedExample();
    void perEntryGroups_data();
    void perEntryGroups();
    void perEntryApart_data();
    void perEntryApart();
    void perEntryCountsEveryRowOfCountingBills();
    void eachConnectionSumsItsOwnRows();
    void aBatchKeepsItsTotalsOnlyWhileItLives();

private:
    // Owned by the fixture from init to cleanup. Its database path also lets a test open a second
    // connection to the same data.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_TierPeriod::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    dm_DAO = new Tdm_DAO;
    // The inserts and the column checks go through the test helper, so dm_DAO has to work on the
    // same database as they do.
    dm_DAO->BindConnection(DMSys->Connection());
    // Job 2 (employees 10, 11), job 3 (employee 12); service kind 30,
    // product kind 31; items 100 a service of kind 30, 101 a product of
    // kind 31, 102 a product without kind.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (2, 2, '01', 'Stylist'),"
         " (3, 2, '02', 'Assistant'), (30, 3, '01', 'Hair'), (31, 4, '01', 'Gel')");
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID) values (10, '010', 'Ann', 2),"
         " (11, '011', 'Bo', 2), (12, '012', 'Cy', 3)");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType) values"
         " (100, '100', 'Cut', 0, 30), (101, '101', 'Gel', 1, 31), (102, '102', 'Comb', 1, null)");
}

void tst_dm_DAO_TierPeriod::cleanup()
{
    // Reverse order of creation: dm_DAO is bound to the connection of DMSys, and the home goes
    // last.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_TierPeriod::salesTotals_data()
{
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("itemKind");
    QTest::addColumn<int>("cate");
    QTest::addColumn<int>("billKind");
    QTest::addColumn<int>("specifyMode");
    QTest::addColumn<QString>("expected"); // total|credited turnover|bills

    QTest::newRow("an employee") << 10 << 0 << 0 << 0 << 0 << "410.00|365.00|3";
    QTest::newRow("all employees: a line's first row") << 0 << 0 << 0 << 0 << 0 << "410.00|365.00|3";
    // The full line total of 100 goes to each employee sharing the line, while the credited
    // turnover is his own 20.
    QTest::newRow("a sharing employee") << 11 << 0 << 0 << 0 << 0 << "100.00|20.00|1";
    QTest::newRow("an item kind") << 10 << 30 << 0 << 0 << 0 << "300.00|280.00|2";
    QTest::newRow("a statistics category") << 10 << 0 << 40 << 0 << 0 << "300.00|280.00|2";
    // Category 41 is linked to kind 31 under type 7. Links of type 100 are the ones that put kinds
    // into a category, so 41 stays empty.
    QTest::newRow("an empty statistics category") << 10 << 0 << 41 << 0 << 0 << "0.00|0.00|0";
    // Leaves out bill 2 of the member: 410 - 200 = 210 sold and 365 - 200 = 165 credited.
    QTest::newRow("bills without card") << 10 << 0 << 0 << 1 << 0 << "210.00|165.00|2";
    QTest::newRow("card bills") << 10 << 0 << 0 << 2 << 0 << "200.00|200.00|1";
    QTest::newRow("undesignated") << 10 << 0 << 0 << 0 << 1 << "210.00|165.00|2";
    QTest::newRow("designated") << 10 << 0 << 0 << 0 << 2 << "200.00|200.00|1";
    QTest::newRow("designated, sharing employee") << 11 << 0 << 0 << 0 << 2 << "100.00|20.00|1";
    QTest::newRow("nobody's sales") << 12 << 0 << 0 << 0 << 0 << "0.00|0.00|0";
}

void tst_dm_DAO_TierPeriod::salesTotals()
{
    QFETCH(int, employee);
    QFETCH(int, itemKind);
    QFETCH(int, cate);
    QFETCH(int, billKind);
    QFETCH(int, specifyMode);
    QFETCH(QString, expected);
    addSales();
    exec("insert into sys_KeyCorrelateSet (intType, intKey, intKey2) values (100, 40, 30), (7, 41, 31)");
    // The outputs start at -1, so a figure that the call fails to write cannot pass for a correct
    // zero.
    Money turnover = Money::fromInt(-1);
    int count = -1;
    const Money total = dm_DAO->GetEmployeeItemKindTurnover(employee, itemKind, cate, kJune, kJuly, billKind,
                                                            specifyMode, &turnover, &count);
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(total.toString(2), turnover.toString(2)).arg(count), expected);
    {
        // Within a batch every employee's totals are read at once, then
        // kept: the same figures, asked once and again.
        const Tdm_DAO::TEmployeeTurnoverBatch batch(dm_DAO);
        // The first round reads the totals and the second is answered from what was kept. Both
        // must match the result obtained without a batch.
        for (int round = 0; round < 2; ++round) {
            Money batchTurnover = Money::fromInt(-1);
            int batchCount = -1;
            const Money batchTotal = dm_DAO->GetEmployeeItemKindTurnover(
                employee, itemKind, cate, kJune, kJuly, billKind, specifyMode, &batchTurnover, &batchCount);
            QCOMPARE(QStringLiteral("%1|%2|%3")
                         .arg(batchTotal.toString(2), batchTurnover.toString(2))
                         .arg(batchCount),
                     expected);
        }
    }

    // Employee 10 has a row on each counting line, so his line totals equal those of everybody.
    // GetItemKindTurnover takes no category or specify mode, so rows that use them are skipped.
    if (employee == 10 && cate == 0 && specifyMode == 0) {
        // All lines, whoever served them.
        int bills = -1;
        const Money all = dm_DAO->GetItemKindTurnover(itemKind, billKind, kJune, kJuly, &bills);
        // The second section, the credited turnover, is left out because this method does not
        // return it: "410.00|365.00|3" becomes "410.00|3".
        QCOMPARE(QStringLiteral("%1|%2").arg(all.toString(2)).arg(bills),
                 expected.section('|', 0, 0) + '|' + expected.section('|', 2, 2));
    }
}

void tst_dm_DAO_TierPeriod::fromTotals_data()
{
    QTest::addColumn<bool>("perCategory");
    QTest::addColumn<bool>("billKindsApart");
    QTest::addColumn<bool>("designatedApart");
    QTest::addColumn<int>("specifyFilter");
    QTest::addColumn<QString>("expected"); // commission|credited turnover

    // General tiers: 10 %, designated 20 %. Employee 10's rows of kind 30:
    // 1 % (designated 3 %) on bills without card, 2 % (4 %) on card bills.
    QTest::newRow("all sales together") << false << false << false << 0 << "36.50|365.00";
    // 165 undesignated at 10 % gives 16.50 and 200 designated at 20 % gives 40.00, together 56.50.
    QTest::newRow("designated apart") << false << false << true << 0 << "56.50|365.00";
    QTest::newRow("designated apart, only designated") << false << false << true << 2 << "40.00|200.00";
    // Kind 30 pays 1 % of 280 = 2.80 by the employee's own tiers. Kind 31 has none there and falls
    // back to the job's 10 % of 25 = 2.50. The 60 without a kind belongs to no category, which
    // leaves 305 of the 365.
    QTest::newRow("per category") << true << false << false << 0 << "5.30|305.00";
    // The 80 without card pays 1 % and the 200 by card 2 %: 0.80 + 4.00, plus the 2.50 of kind 31.
    QTest::newRow("per category, bill kinds apart") << true << true << false << 0 << "7.30|305.00";
    // The card sale is also designated and now pays 4 %: 0.80 + 8.00 + 2.50.
    QTest::newRow("per category, all apart") << true << true << true << 0 << "11.30|305.00";
    QTest::newRow("per category, all apart, only undesignated") << true << true << true << 1 << "3.30|105.00";
}

void tst_dm_DAO_TierPeriod::fromTotals()
{
    QFETCH(bool, perCategory);
    QFETCH(bool, billKindsApart);
    QFETCH(bool, designatedApart);
    QFETCH(int, specifyFilter);
    QFETCH(QString, expected);
    addSales();
    exec(J + "(2, 0, 0, 1, null, 0, 10000, 19, 10, 19, 20, null)");
    exec(E + "(10, 30, 0, 1, null, 0, 10000, 19, 1, 19, 3, null), (10, 30, 0, 2, null, 0, 10000, 19, 2, 19, "
             "4, null)");
    // The tiers are taken from a cache, so it is loaded after the rows above are inserted.
    dm_DAO->LoadTurnoverTierCache();
    // A single tier from 0 to 10000 covers every amount here, so paying tier by tier and paying on
    // the whole turnover must agree.
    for (bool tierByTier : {true, false}) {
        const Tdm_DAO::TTurnoverGainSum sum =
            dm_DAO->CalcEmployeeTurnoverGain(1, 10, kJune, kJuly, tierByTier, 0, specifyFilter, 0, 0, false,
                                             billKindsApart, designatedApart, perCategory);
        QCOMPARE(QStringLiteral("%1|%2").arg(sum.moneyGain.toString(2), sum.turnover.toString(2)), expected);
        // Mode 1 works from totals and fills neither the row count nor the gain by count.
        QCOMPARE(sum.guestCount, 0);
        QCOMPARE(sum.countGain, Money());
    }
}

// Employee 12 holds job 3, to which these tiers belong, and has no sales at all.
void tst_dm_DAO_TierPeriod::nothingSoldOnTheWholeTurnover()
{
    // A first tier with a fixed amount: the whole turnover pays it for no
    // sales, per category and over the statistics categories; the
    // calculation with the bill count pays nothing.
    exec(J + "(3, 30, 0, 1, null, 0, 1000, 20, 50, null, null, null), (3, 0, 40, 1, null, 0, 1000, 20, 30, "
             "null, null, null),"
             " (3, 0, 41, 1, null, 0, 1000, 20, 25, null, null, null)");
    dm_DAO->LoadTurnoverTierCache();
    Money gain = Money::fromInt(-1);
    Money turnover = Money::fromInt(-1);
    dm_DAO->CalcItemKindTierGain(12, false, 1, kJune, kJuly, false, 0, 0, 30, &gain, &turnover);
    QCOMPARE(gain.toString(2), QStringLiteral("50.00"));
    QCOMPARE(turnover, Money());
    // Tier by tier, an amount is paid for turnover that lies within a tier. With none there is
    // nothing to pay, not even the fixed 50.
    dm_DAO->CalcItemKindTierGain(12, false, 1, kJune, kJuly, true, 0, 0, 30, &gain, &turnover);
    QCOMPARE(gain, Money());
    // A specify mode outside 0 to 2 pays nothing.
    dm_DAO->CalcItemKindTierGain(12, false, 1, kJune, kJuly, false, 5, 0, 30, &gain, &turnover);
    QCOMPARE(gain, Money());

    int count = -1;
    Money fourth = Money::fromInt(-1);
    dm_DAO->CalcItemKindTierGainWithCount(12, false, 1, kJune, kJuly, false, 0, 0, 30, &gain, &turnover,
                                          &count, &fourth);
    QCOMPARE(gain, Money());
    QCOMPARE(count, 0);
    QCOMPARE(fourth, Money());

    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (40, 100, '01', 'Care'),"
         " (41, 100, '02', 'Colour')");
    // Loaded again because the two statistics categories have been added since the first load.
    dm_DAO->LoadTurnoverTierCache();
    dm_DAO->CalcEmployeeKindsTierGain(12, false, 1, kJune, kJuly, false, 0, &gain, &turnover);
    // The fixed amounts of categories 40 and 41 add up, 30 + 25. The 50 set for item kind 30 takes
    // no part.
    QCOMPARE(gain.toString(2), QStringLiteral("55.00"));
}

void tst_dm_DAO_TierPeriod::perEntryWorkedExample_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QStringList>("moneyRates");
    QTest::addColumn<QStringList>("moneyGains");
    QTest::addColumn<QStringList>("countValues");

    // The running turnover is 600, 900 and 1400, so the rates are 5, 5 and 8 %. A line is paid
    // whole at the tier reached with it and is not split at 1000: 500 at 8 % gives 40. The count
    // follows distinct bills, 1, 1 and 2, and pays 10, 10 and 20.
    QTest::newRow("running") << true << "3 rows, turnover 1400.00, money 85.00, count 40.00"
                             << QStringList{"5", "5", "8"} << QStringList{"30", "15", "40"}
                             << QStringList{"10", "10", "20"};
    // Every line takes the tier of the final figures, 1400 and two bills: 8 % of 600, 300 and 500
    // is 48 + 24 + 40 = 112, and three times 20 is 60.
    QTest::newRow("whole") << false << "3 rows, turnover 1400.00, money 112.00, count 60.00"
                           << QStringList{"8", "8", "8"} << QStringList{"48", "24", "40"}
                           << QStringList{"20", "20", "20"};
}

void tst_dm_DAO_TierPeriod::perEntryWorkedExample()
{
    QFETCH(bool, running);
    QFETCH(QString, sum);
    QFETCH(QStringList, moneyRates);
    QFETCH(QStringList, moneyGains);
    QFETCH(QStringList, countValues);
    // Two sets of tiers side by side: with turnover mode null the bounds are money (0, 1000,
    // 3000), with mode 2 they are numbers of bills (0, 2, 100).
    exec(J + "(2, 0, 0, 1, null, 0, 1000, 19, 5, null, null, null), (2, 0, 0, 1, null, 1000, 3000, 19, 8, "
             "null, null, null),"
             " (2, 0, 0, 1, 2, 0, 2, 20, 10, null, null, null), (2, 0, 0, 1, 2, 2, 100, 20, 20, null, null, "
             "null)");
    addBill(1, "2024-06-10 10:00:00");
    addBill(2, "2024-06-11 10:00:00");
    addLine(1, 1, 100, 600, 10, 600);
    addLine(2, 1, 100, 300, 10, 300);
    addLine(3, 2, 100, 500, 10, 500);
    const Tdm_DAO::TTurnoverGainSum result = dm_DAO->CalcEmployeeTurnoverGain(
        2, 10, kJune, kJuly, running, 0, 0, 0, 0, false, false, false, false);
    // The three rows are the sale lines, although they lie on only two bills.
    QCOMPARE(text(result), sum);
    QCOMPARE(calcColumn("decGainRate"), moneyRates);
    QCOMPARE(calcColumn("decGainMoney"), moneyGains);
    QCOMPARE(calcColumn("decGainValue2"), countValues);
    // A percentage tier fills a rate column and a fixed amount a value column. The columns ending
    // in 2 belong to the count tiers, so with these tiers one column of each pair stays empty.
    QCOMPARE(calcColumn("decGainRate2"), (QStringList{"-", "-", "-"}));
    QCOMPARE(calcColumn("decGainValue"), (QStringList{"-", "-", "-"}));
}

// With all entries in one group the turnover runs 600, 700, 1000, 1100, 1150. The second row
// reaches 700 exactly and already pays 20 %, so a bound belongs to the upper tier. The number of
// bills runs 1, 2, 2, 3, 4 and behaves the same way at 2.
void tst_dm_DAO_TierPeriod::perEntryGroups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("statistics");
    QTest::addColumn<QStringList>("moneyGains");
    QTest::addColumn<QStringList>("countGains");

    // Rows in order: bill A Cut 600, bill C Gel 100, bill A Cut 300,
    // bill B Cut 100, bill D Comb 50 (no kind).
    QTest::newRow("all entries") << 2 << false << QStringList{"60", "20", "60", "20", "10"}
                                 << QStringList{"10", "20", "20", "20", "20"};
    // Cut runs 600, 900, 1000 on its own, while Gel and Comb together reach only 150 and stay at
    // 10 %. Comb is on the second product bill and so pays 20 by count.
    QTest::newRow("services and products apart") << 3 << false << QStringList{"60", "10", "60", "20", "5"}
                                                 << QStringList{"10", "10", "10", "20", "20"};
    // Gel is alone in its kind with 100. Comb has no kind and is measured against the total of all
    // five rows, 1150, which pays 20 % of 50 = 10.
    QTest::newRow("per item kind; no kind in the group of every row")
        << 4 << false << QStringList{"60", "10", "60", "20", "10"}
        << QStringList{"10", "10", "10", "20", "20"};
    // Cut belongs to category 40. Gel now has no category and joins the running total of all rows,
    // 700 at that point, so it pays 20 instead of 10.
    QTest::newRow("per statistics category") << 4 << true << QStringList{"60", "20", "60", "20", "10"}
                                             << QStringList{"10", "20", "10", "20", "20"};
    // The five rows are still written, but their gains stay null.
    QTest::newRow("another mode computes nothing")
        << 5 << false << QStringList{"-", "-", "-", "-", "-"} << QStringList{"-", "-", "-", "-", "-"};
}

void tst_dm_DAO_TierPeriod::perEntryGroups()
{
    QFETCH(int, mode);
    QFETCH(bool, statistics);
    QFETCH(QStringList, moneyGains);
    QFETCH(QStringList, countGains);
    exec(J + "(2, 0, 0, 1, null, 0, 700, 19, 10, null, null, null), (2, 0, 0, 1, null, 700, 2000, 19, 20, "
             "null, null, null),"
             " (2, 0, 0, 1, 2, 0, 2, 20, 10, null, null, null), (2, 0, 0, 1, 2, 2, 100, 20, 20, null, null, "
             "null)");
    // The call below is the same in both cases. The presence of this category data alone makes
    // mode 4 group by category instead of by item kind.
    if (statistics) {
        exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (40, 100, '01', 'Care')");
        exec("insert into sys_KeyCorrelateSet (intType, intKey, intKey2) values (100, 40, 30)");
    }
    for (int bill = 1; bill <= 4; ++bill)
        addBill(bill, "2024-06-10 10:00:00");
    addLine(1, 1, 100, 600, 10, 600);
    addLine(2, 3, 101, 100, 10, 100);
    addLine(3, 1, 100, 300, 10, 300);
    addLine(4, 2, 100, 100, 10, 100);
    addLine(5, 4, 102, 50, 10, 50);
    dm_DAO->BuildTurnoverGainCalcDetails(mode, 10, kJune, kJuly, true, false, false, false);
    QCOMPARE(calcColumn("decGainMoney"), moneyGains);
    QCOMPARE(calcColumn("decGainMoney2"), countGains);
}

void tst_dm_DAO_TierPeriod::perEntryApart_data()
{
    QTest::addColumn<bool>("billKindsApart");
    QTest::addColumn<bool>("designatedApart");
    QTest::addColumn<QStringList>("moneyGains");

    // Without separation both lines use the 4 % for bills without card: 24 on 600 and 16 on 400.
    QTest::newRow("nothing apart") << false << false << QStringList{"24", "16"};
    // The card line pays 10 % of 600 = 60, and the cost rate of 50 % halves it to 30.
    QTest::newRow("bill kinds apart, with the cost rate") << true << false << QStringList{"30", "16"};
    QTest::newRow("designated apart") << false << true << QStringList{"90", "16"};
    // Designated on a card bill: 40 % of 600 = 240, less the cost rate of 50 %, gives 120. The
    // second line is neither, so it pays 16 in all four cases.
    QTest::newRow("both apart") << true << true << QStringList{"120", "16"};
}

void tst_dm_DAO_TierPeriod::perEntryApart()
{
    QFETCH(bool, billKindsApart);
    QFETCH(bool, designatedApart);
    QFETCH(QStringList, moneyGains);
    // Employee 10's rows of kind 30: on bills without card 4 % (designated
    // 15 %), on card bills 10 % (designated 40 %, cost rate 50 %).
    exec(E + "(10, 30, 0, 1, null, 0, 10000, 19, 4, 19, 15, null), (10, 30, 0, 2, null, 0, 10000, 19, 10, "
             "19, 40, 50)");
    // The gains do not need this link. It serves the sums by statistics category at the end of the
    // test.
    exec("insert into sys_KeyCorrelateSet (intType, intKey, intKey2) values (100, 40, 30)");
    addBill(1, "2024-06-10 10:00:00", 3);
    addBill(2, "2024-06-10 11:00:00", 1);
    addLine(1, 1, 100, 600, 10, 600, true);
    addLine(2, 2, 100, 400, 10, 400);
    dm_DAO->BuildTurnoverGainCalcDetails(2, 10, kJune, kJuly, false, false, billKindsApart, designatedApart);
    QCOMPARE(calcColumn("decGainMoney"), moneyGains);
    // Bill kind and designation are recorded in each row even when they are not calculated apart,
    // which lets the sums below filter by them.
    QCOMPARE(calcColumn("intBillKind"), (QStringList{"2", "1"}));
    QCOMPARE(calcColumn("bitSpecify"), (QStringList{"1", "0"}));

    // The sum picks rows by specify mode, bill kind, item kind and
    // statistics category.
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(2, 0, 0, 0).turnover.toString(2), QStringLiteral("600.00"));
    // A zero argument means no filter. Specify mode 1 picks undesignated rows, which leaves the
    // 400 of the second line.
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(1, 0, 0, 0).turnover.toString(2), QStringLiteral("400.00"));
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 1, 0, 0).turnover.toString(2), QStringLiteral("400.00"));
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 0, 30, 0).guestCount, 2);
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 0, 31, 0).guestCount, 0);
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 0, 0, 40).guestCount, 2);
    // Category 41 has no linked item kind, so it matches no row instead of being ignored as a
    // filter.
    QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 0, 0, 41).guestCount, 0);
}

void tst_dm_DAO_TierPeriod::perEntryCountsEveryRowOfCountingBills()
{
    // Every row of the employee on settled bills that are not backed out,
    // whether counted in the statistics or not; mode 1 leaves those out.
    // Each with its credited turnover: 80, 25 (by rate), 999, 200 (by a
    // missing rate), 300 and 60.
    addSales();
    // No tiers are set up, so the gains are zero while the rows and their turnover are still
    // recorded.
    const Tdm_DAO::TTurnoverGainSum perEntry =
        dm_DAO->CalcEmployeeTurnoverGain(2, 10, kJune, kJuly, true, 0, 0, 0, 0, false, false, false, false);
    QCOMPARE(text(perEntry), QStringLiteral("6 rows, turnover 1664.00, money 0.00, count 0.00"));
    QCOMPARE(calcColumn("intDetailID").size(), 6);
    // Mode 1 gives 365 from the same sales: 1664 less the 999 of the repeated employee row and the
    // 300 left out of the statistics.
    const Tdm_DAO::TTurnoverGainSum totals =
        dm_DAO->CalcEmployeeTurnoverGain(1, 10, kJune, kJuly, true, 0, 0, 0, 0, false, false, false, false);
    QCOMPARE(totals.turnover.toString(2), QStringLiteral("365.00"));
    // A new calculation replaces the rows of the last one.
    dm_DAO->BuildTurnoverGainCalcDetails(2, 11, kJune, kJuly, true, false, false, false);
    // Employee 11 has a single row, so the six rows of the previous calculation must be gone.
    QCOMPARE(calcColumn("decTurnoverMoney"), QStringList{"20"});
}

void tst_dm_DAO_TierPeriod::eachConnectionSumsItsOwnRows()
{
    addSales();
    const QString name = QStringLiteral("tst_second_workstation");
    {
        // The inner block ends the life of this handle and of the object bound to it before
        // removeDatabase is called. Qt warns about a connection that is still in use at that
        // point.
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Both connections open the same database, so the rows can only be kept apart by
        // connection.
        second.setDatabaseName(m_home->databasePath());
        QVERIFY(second.open());
        Tdm_DAO other;
        other.BindConnection(second);

        dm_DAO->BuildTurnoverGainCalcDetails(2, 10, kJune, kJuly, true, false, false, false);
        other.BuildTurnoverGainCalcDetails(2, 11, kJune, kJuly, true, false, false, false);
        // The second connection built its rows after this one. If the two shared their rows, the
        // six of employee 10 would have been replaced by the one of employee 11.
        QCOMPARE(dm_DAO->SumTurnoverGainCalcDetails(0, 0, 0, 0).guestCount, 6);
        QCOMPARE(other.SumTurnoverGainCalcDetails(0, 0, 0, 0).guestCount, 1);
        QCOMPARE(other.SumTurnoverGainCalcDetails(0, 0, 0, 0).turnover.toString(2), QStringLiteral("20.00"));
        second.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void tst_dm_DAO_TierPeriod::aBatchKeepsItsTotalsOnlyWhileItLives()
{
    addSales();
    // Counts the June bills of employee 10. The turnover output is passed as null, since it is
    // optional and not needed here.
    const auto bills = [] {
        int count = -1;
        dm_DAO->GetEmployeeItemKindTurnover(10, 0, 0, kJune, kJuly, 0, 0, nullptr, &count);
        return count;
    };
    {
        const Tdm_DAO::TEmployeeTurnoverBatch batch(dm_DAO);
        QCOMPARE(bills(), 3);
        // A counting June bill added after the first reading. Without the batch the next question
        // would already give 4.
        addBill(8, "2024-06-20 10:00:00");
        addLine(9, 8, 100, 70, 10, 70);
        // Kept while the batch lives, also through a batch opened inside it.
        const Tdm_DAO::TEmployeeTurnoverBatch inner(dm_DAO);
        // Still 3: opening the inner batch neither reads the totals again nor drops the kept ones.
        QCOMPARE(bills(), 3);
    }
    // Both batches have ended, so the sales are read again and bill 8 is seen.
    QCOMPARE(bills(), 4);
    // A later batch starts with its own reading and must not find the 3 kept by the first one.
    const Tdm_DAO::TEmployeeTurnoverBatch next(dm_DAO);
    QCOMPARE(bills(), 4);
}

KORVANE_TEST_MAIN(tst_dm_DAO_TierPeriod)

} // namespace tst_dm_DAO_TierPeriod_unit
#include "tst_dm_DAO_TierPeriod.moc"
