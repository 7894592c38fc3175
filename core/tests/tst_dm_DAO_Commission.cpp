// Item commission of the data-access object: the commission, cost and
// turnover lookups with their fallback order, the upkeep that pushes a job's
// cleared settings to its employees, the tier list and the card-operation
// commission total.
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_dm_DAO_Commission_unit {

namespace {

using TestSql::exec;

// The rows of a query as "a|b|c" texts (empty values as "-").
QStringList rows(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    // A failing statement ends the program here; otherwise it would look like a query without
    // rows.
    if (!q.exec(sql))
        qFatal("rows: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        // Null becomes "-", so a cleared column can be told from one that holds 0. The expected
        // rows of the clearing tests depend on that difference.
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        out << fields.join('|');
    }
    return out;
}

// Gives "rate/amount", for example "10/0.00" for a rate of 10 and "0/5.00" for an amount of 5.
// QString::number drops trailing zeros from the rate, while the amount keeps two decimals.
QString text(const Tdm_DAO::TGainValue& v)
{
    return QString::number(v.rate) + '/' + v.amount.toString(2);
}

QString text(const Tdm_DAO::TItemGain& g)
{
    return text(g.undesignated) + ' ' + text(g.designated) + ' ' + text(g.cost);
}

// Employees 10 and 11 hold job 2, 12 job 3, 13 none.
void addStaff()
{
    // The two jobs that the employees below refer to. Item 1, added at the end, is the one that
    // the lookups ask about.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (2, 2, '01', 'Stylist'),"
         " (3, 2, '02', 'Assistant')");
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID) values (10, '010', 'Ann', 2), (11, '011', "
         "'Bo', 2),"
         " (12, '012', 'Cy', 3), (13, '013', 'Di', null)");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType) values (1, '001', 'Cut', 0)");
}

// The value lists in the tests are positional, so a change in the order here silently shifts every
// row written through E and J. It has to stand above them, since constants in one source are built
// in the order of their definition. In the type columns 19 marks a rate and 20 an amount; other
// values, such as 0, give no commission.
const QString kGainColumns =
    "intItemID, intItemOperateID, intItemOperateID2, intBillKind, intCardTypeID,"
    " intGainType, decGainValue, intGainType_A, decGainValue_A, decCost, bitCostPercent";
// Row values: item, step, second step, bill kind, card type, type, value,
// designated type, designated value, cost, cost is a rate.
const QString E = "insert into GainItem (intEmployeeID, " + kGainColumns + ") values ";
// The same columns for a job's settings. Job -1 stands for the row that applies to all jobs.
const QString J = "insert into GainItemJob (intJobID, " + kGainColumns + ") values ";

// Specify mode 1 holds the undesignated turnover and mode 2 the designated one. Rate and amount
// have a column each here, so no type column is needed.
const QString kTurnoverColumns = "intItemID, intItemOperateID, intItemOperateID2, intBillKind, intCardTypeID,"
                                 " intSpecifyMode, decTurnoverRate, decTurnoverValue";
// Row values: item, step, second step, bill kind, card type, specify mode,
// rate, amount.
const QString ET = "insert into Item_EmployeeTurnover (intEmployeeID, " + kTurnoverColumns + ") values ";
// As with J, a row with job -1 applies to all jobs.
const QString JT = "insert into Item_JobTurnover (intJobID, " + kTurnoverColumns + ") values ";

} // namespace

// Each test function and each data row starts from a fresh set-up, as Qt Test calls init and
// cleanup around them. Fixed ids can therefore be used again in every test.
class tst_dm_DAO_Commission : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemGain_data();
    void itemGain();
    void turnoverRate_data();
    void turnoverRate();
    void clearJobEmployeesItemGain_data();
    void clearJobEmployeesItemGain();
    void clearedGainIsOneUnit();
    void clearJobEmployeesItemCost();
    void deleteTierAndTurnoverAndOperateKind();
    void itemGainTiers_data();
    void itemGainTiers();
    void cardOperateGainTotal_data();
    void cardOperateGainTotal();

private:
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Commission::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    // The connection must exist before it can be bound, so DMSys is created further up and deleted
    // after dm_DAO in cleanup.
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // This has to follow the emptying of BaseData, which would otherwise remove the two jobs
    // inserted here.
    addStaff();
}

void tst_dm_DAO_Commission::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_Commission::itemGain_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("step2");
    QTest::addColumn<int>("billKind");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<bool>("allJobs");
    QTest::addColumn<bool>("byBillKind");
    QTest::addColumn<bool>("costByBillKind");
    QTest::addColumn<bool>("itemDefaults");
    // undesignated, designated and cost, each rate/amount.
    QTest::addColumn<QString>("expected");

    // The three values are searched separately. The employee's row has only the designated amount
    // 5, which beats the job's 99. The undesignated rate 10 and the cost rate 30 come from the
    // job.
    QTest::newRow("each value from the first row that has it")
        << QStringList{E + "(10, 1, 0, 0, 1, 0, null, null, 20, 5, null, 0)",
                       J + "(2, 1, 0, 0, 1, 0, 19, 10, 19, 99, 30, 1)"}
        << 10 << 0 << 0 << 1 << 0 << false << false << false << true << "10/0.00 0/5.00 30/0.00";
    // The own undesignated type says rate, but its value is null, so the search goes on to the job
    // and finds the amount 3. The designated rate 7 is complete and stays.
    QTest::newRow("a rate type without a value gives nothing")
        << QStringList{E + "(10, 1, 0, 0, 1, 0, 19, null, 19, 7, null, 0)",
                       J + "(2, 1, 0, 0, 1, 0, 20, 3, null, null, null, 0)"}
        << 10 << 0 << 0 << 1 << 0 << false << false << false << true << "0/3.00 7/0.00 0/0.00";
    // The own value 4 has type 0, which is neither rate nor amount, so it is passed over for the
    // job's rate 12. The own cost 6 still counts.
    QTest::newRow("a value of another type gives nothing")
        << QStringList{E + "(10, 1, 0, 0, 1, 0, 0, 4, null, null, 6, 0)",
                       J + "(2, 1, 0, 0, 1, 0, 19, 12, null, null, null, 0)"}
        << 10 << 0 << 0 << 1 << 0 << false << false << false << true << "12/0.00 0/0.00 0/6.00";

    // One row for a bill without card, with rate 11 and cost 4, and one for card type 7, with rate
    // 22 and cost 9. The result shows which of the two each switch selects.
    const QStringList cardRows{E + "(10, 1, 0, 0, 1, 0, 19, 11, null, null, 4, 0)",
                               E + "(10, 1, 0, 0, 2, 7, 19, 22, null, null, 9, 0)"};
    // With the commission switch off, the card bill is treated like a bill without card and gives
    // 11. The cost switch is on, so the cost is read from the row for card type 7 and gives 9.
    QTest::newRow("card bill, commission not by bill kind, cost by bill kind")
        << cardRows << 10 << 0 << 0 << 2 << 7 << false << false << true << true << "11/0.00 0/0.00 0/9.00";
    QTest::newRow("card bill, both by bill kind")
        << cardRows << 10 << 0 << 0 << 2 << 7 << false << true << true << true << "22/0.00 0/0.00 0/9.00";
    QTest::newRow("card bill, neither by bill kind")
        << cardRows << 10 << 0 << 0 << 2 << 7 << false << false << false << true << "11/0.00 0/0.00 0/4.00";
    // The job's row for card type 7 has the designated rate 2 but no undesignated value. That one
    // comes from the employee's row for card type 0, which fits any card.
    QTest::newRow("card type falls back to any card after the job")
        << QStringList{E + "(10, 1, 0, 0, 2, 0, 19, 1, null, null, null, 0)",
                       J + "(2, 1, 0, 0, 2, 7, null, null, 19, 2, null, 0)"}
        << 10 << 0 << 0 << 2 << 7 << false << true << true << true << "1/0.00 2/0.00 0/0.00";
    // Null in the step columns counts as 0 as well, so this row is found by a lookup without
    // steps.
    QTest::newRow("an empty card type is any card, an empty bill kind a bill without card")
        << QStringList{E + "(10, 1, null, null, null, null, 19, 3, null, null, null, 0)"} << 10 << 0 << 0 << 1
        << 0 << false << false << false << false << "3/0.00 0/0.00 0/0.00";

    // The three rows differ in their steps alone, and the rates 1, 2 and 3 tell which one was
    // found.
    const QStringList stepRows{E + "(10, 1, 12, 30, 1, 0, 19, 1, null, null, null, 0)",
                               E + "(10, 1, 12, 0, 1, 0, 19, 2, null, null, null, 0)",
                               E + "(10, 1, 0, 30, 1, 0, 19, 3, null, null, null, 0)"};
    // Steps 12 and 30 are both given, yet the row with step 12 and second step 0 wins. The row
    // that names both steps, rate 1, is not used.
    QTest::newRow("an item step leaves the second step out")
        << stepRows << 10 << 12 << 30 << 1 << 0 << false << false << false << false << "2/0.00 0/0.00 0/0.00";
    QTest::newRow("the second step alone")
        << stepRows << 10 << 0 << 30 << 1 << 0 << false << false << false << false << "3/0.00 0/0.00 0/0.00";

    // The lookup is given the amount 500, which lies in neither tier, and still returns the first
    // row's 3. The tier limits do not choose the row here.
    QTest::newRow("the first of several matching rows")
        << QStringList{"insert into GainItem (intEmployeeID, intItemID, intBillKind, decBeginTurnover,"
                       " decEndTurnover, intGainType, decGainValue) values (10, 1, 1, 0, 100, 19, 3),"
                       " (10, 1, 1, 100, 200, 19, 4)"}
        << 10 << 0 << 0 << 1 << 0 << false << false << false << false << "3/0.00 0/0.00 0/0.00";

    // There is no row for job 2, so employee 10 can get a commission only from the all-jobs row.
    // Employee 12 has job 3 and with it a row of his own job.
    const QStringList allJobsRows{J + "(-1, 1, 0, 0, 1, 0, 19, 8, null, null, null, 0)",
                                  J + "(3, 1, 0, 0, 1, 0, 19, 6, null, null, null, 0)"};
    QTest::newRow("the all-jobs row when switched on")
        << allJobsRows << 10 << 0 << 0 << 1 << 0 << true << false << false << false << "8/0.00 0/0.00 0/0.00";
    QTest::newRow("no all-jobs row when switched off") << allJobsRows << 10 << 0 << 0 << 1 << 0 << false
                                                       << false << false << false << "0/0.00 0/0.00 0/0.00";
    QTest::newRow("the own job's row before the all-jobs row")
        << allJobsRows << 12 << 0 << 0 << 1 << 0 << true << false << false << false << "6/0.00 0/0.00 0/0.00";
    // The null job of employee 13 must not be read as job 0, or the rate 6 would be found.
    QTest::newRow("an employee without a job has no job rows")
        << QStringList{J + "(0, 1, 0, 0, 1, 0, 19, 6, null, null, null, 0)"} << 13 << 0 << 0 << 1 << 0
        << false << false << false << false << "0/0.00 0/0.00 0/0.00";

    // Type 20 makes the 8 an amount, and the cleared percent flag does the same for the cost 2.5.
    const QStringList itemDefaults{"update ProductItem set intGainType=20, decGainValue=8, decCost=2.5,"
                                   " bitCostPercent=0 where intID=1"};
    // Neither the employee nor a job has a row here, so the search ends at the item itself.
    QTest::newRow("the item's own defaults")
        << itemDefaults << 10 << 0 << 0 << 1 << 0 << true << false << false << true << "0/8.00 0/0.00 0/2.50";
    QTest::newRow("no item defaults when switched off") << itemDefaults << 10 << 0 << 0 << 1 << 0 << true
                                                        << false << false << false << "0/0.00 0/0.00 0/0.00";
}

void tst_dm_DAO_Commission::itemGain()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, employee);
    QFETCH(int, step);
    QFETCH(int, step2);
    QFETCH(int, billKind);
    QFETCH(int, cardType);
    QFETCH(bool, allJobs);
    QFETCH(bool, byBillKind);
    QFETCH(bool, costByBillKind);
    QFETCH(bool, itemDefaults);
    QFETCH(QString, expected);
    // The statements run after addStaff, so a fixture can update item 1 or refer to its employees
    // and jobs.
    for (const QString& sql : fixture)
        exec(sql);
    Tdm_DAO::TItemGainOptions options;
    options.useAllJobsRow = allJobs;
    options.commissionByBillKind = byBillKind;
    options.costByBillKind = costByBillKind;
    options.useItemDefaults = itemDefaults;
    // The item is always 1, and the amount 500 is the same for every row.
    const Tdm_DAO::TItemGain gain = dm_DAO->GetEmployeeItemGain(employee, 1, step, step2, billKind, cardType,
                                                                Money::fromInt(500), options);
    QCOMPARE(text(gain), expected);
}

void tst_dm_DAO_Commission::turnoverRate_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("step2");
    QTest::addColumn<int>("billKind");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<bool>("operateDefault");
    QTest::addColumn<bool>("allJobs");
    QTest::addColumn<QString>("expected");

    // Two rows with the same key except for the specify mode. The designated flag of the lookup
    // picks between the rate 40 and the amount 15.
    const QStringList specifyRows{ET + "(10, 1, 0, 0, 1, 0, 1, 40, null)",
                                  ET + "(10, 1, 0, 0, 1, 0, 2, null, 15)"};
    QTest::newRow("undesignated rate")
        << specifyRows << 10 << 0 << 0 << 1 << 0 << false << false << false << "40/0.00";
    QTest::newRow("designated amount")
        << specifyRows << 10 << 0 << 0 << 1 << 0 << true << false << false << "0/15.00";
    // With both columns filled, the rate 40 is returned and the amount 15 is dropped, not added.
    QTest::newRow("a rate before an amount") << QStringList{ET + "(10, 1, 0, 0, 1, 0, 1, 40, 15)"} << 10 << 0
                                             << 0 << 1 << 0 << false << false << false << "40/0.00";
    // The own row matches but has neither rate nor amount, so it does not end the search and the
    // job's 60 is taken.
    QTest::newRow("an empty row gives way to the job")
        << QStringList{ET + "(10, 1, 0, 0, 1, 0, 1, null, null)", JT + "(2, 1, 0, 0, 1, 0, 1, 60, null)"}
        << 10 << 0 << 0 << 1 << 0 << false << false << false << "60/0.00";
    QTest::newRow("the all-jobs row") << QStringList{JT + "(-1, 1, 0, 0, 1, 0, 1, 70, null)"} << 10 << 0 << 0
                                      << 1 << 0 << false << false << true << "70/0.00";
    QTest::newRow("card type 7 falls back to any card")
        << QStringList{JT + "(2, 1, 0, 0, 2, 0, 1, 80, null)"} << 10 << 0 << 0 << 2 << 7 << false << false
        << false << "80/0.00";
    // Unlike the commission lookup, where null steps count as 0, a turnover row with null steps is
    // not found. Rows for this table have to be written with zeros.
    QTest::newRow("empty columns match nothing")
        << QStringList{ET + "(10, 1, null, null, 1, 0, 1, 40, null)"} << 10 << 0 << 0 << 1 << 0 << false
        << false << false << "0/0.00";

    // Item steps and second steps keep their rates in separate tables. Step 6 exists but has none.
    const QStringList stepRates{"insert into SvrItemOperate (intID, decRate) values (5, 25), (6, null)",
                                "insert into Item_OperateDetails (intID, intOperateKindID, vhrCode, decRate)"
                                " values (9, 1, '01', 35)"};
    // Both steps have a rate, 25 and 35, and that of the item step is taken.
    QTest::newRow("the item step's own rate")
        << stepRates << 10 << 5 << 9 << 1 << 0 << false << true << false << "25/0.00";
    QTest::newRow("the second step's own rate")
        << stepRates << 10 << 0 << 9 << 1 << 0 << false << true << false << "35/0.00";
    // Step 6 has no rate, and the lookup does not go on to the 35 of second step 9. A given item
    // step keeps the second one out.
    QTest::newRow("a step without a rate")
        << stepRates << 10 << 6 << 9 << 1 << 0 << false << true << false << "0/0.00";
    QTest::newRow("no step rates when switched off")
        << stepRates << 10 << 5 << 0 << 1 << 0 << false << false << false << "0/0.00";
}

void tst_dm_DAO_Commission::turnoverRate()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, employee);
    QFETCH(int, step);
    QFETCH(int, step2);
    QFETCH(int, billKind);
    QFETCH(int, cardType);
    QFETCH(bool, designated);
    QFETCH(bool, operateDefault);
    QFETCH(bool, allJobs);
    QFETCH(QString, expected);
    for (const QString& sql : fixture)
        exec(sql);
    // The item is always 1. Comparing rate and amount as one text also checks that the part not in
    // use stays zero.
    QCOMPARE(text(dm_DAO->GetEmployeeItemTurnoverRate(employee, 1, step, step2, billKind, cardType,
                                                      designated, operateDefault, allJobs)),
             expected);
}

void tst_dm_DAO_Commission::clearJobEmployeesItemGain_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("expected");

    // intID|employee|type|value|designated type|designated value|cost
    QTest::newRow("designated") << 1
                                << QStringList{"2|11|19|5|0|-|-", "3|10|19|5|19|6|-", "4|10|-|-|0|-|2",
                                               "5|12|-|-|20|7|-", "6|10|-|-|20|7|-"};
    // The mirror case: row 2 held just the undesignated rate 5 and is deleted, while row 1 keeps
    // its designated amount 7 and therefore remains. Row 4 now has a designated value as well as
    // its cost.
    QTest::newRow("undesignated") << 0
                                  << QStringList{"1|10|0|-|20|7|-", "3|10|19|5|19|6|-", "4|10|0|-|20|7|2",
                                                 "5|12|-|-|20|7|-", "6|10|-|-|20|7|-"};
}

void tst_dm_DAO_Commission::clearJobEmployeesItemGain()
{
    // 1 clears the designated commission and 0 the undesignated one.
    QFETCH(int, which);
    QFETCH(QStringList, expected);
    // Rows 1, 2 and 4 are in reach: job 2, tier 0 to 100, bill without card. Row 2 has nulls in
    // its key, which count as the defaults. Row 3 has another tier, row 5 an employee of job 3,
    // and row 6 another bill kind and card type, so they must stay as they are.
    exec("insert into GainItem (intID, intEmployeeID, intItemID, intItemOperateID, intItemOperateID2, "
         "intBillKind,"
         " intCardTypeID, decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A,"
         " decGainValue_A, decCost) values"
         " (1, 10, 1, 0, 0, 1, 0, 0, 100, null, null, 20, 7, null),"
         " (2, 11, 1, null, null, null, null, 0, 100, 19, 5, null, null, null),"
         " (3, 10, 1, 0, 0, 1, 0, 100, 200, 19, 5, 19, 6, null),"
         " (4, 10, 1, 0, 0, 1, 0, 0, 100, null, null, 20, 7, 2),"
         " (5, 12, 1, 0, 0, 1, 0, 0, 100, null, null, 20, 7, null),"
         " (6, 10, 1, 0, 0, 2, 3, 0, 100, null, null, 20, 7, null)");
    // A row left with no commission and no cost is deleted. With 1, row 1 goes, while row 4
    // survives because of its cost 2. In a surviving row the cleared type becomes 0 and the value
    // null.
    dm_DAO->ClearJobEmployeesItemGain(2, 1, 0, 0, 1, 0, Money(), Money::fromInt(100), which);
    QCOMPARE(
        rows("select intID, intEmployeeID, intGainType, decGainValue, intGainType_A, decGainValue_A, decCost"
             " from GainItem order by intID"),
        expected);
}

void tst_dm_DAO_Commission::clearedGainIsOneUnit()
{
    // Clearing the designated value leaves nothing in the row of employee 10, which calls for a
    // deletion. Employee 11 is given an undesignated rate next, so that row calls for an update.
    exec("insert into GainItem (intEmployeeID, intItemID, intBillKind, decBeginTurnover, decEndTurnover,"
         " intGainType_A, decGainValue_A) values (10, 1, 1, 0, 0, 20, 7), (11, 1, 1, 0, 0, 20, 7)");
    // This has to run before the trigger exists, as the trigger refuses every update of the table.
    exec("update GainItem set intGainType=19, decGainValue=3 where intEmployeeID=11");
    // The trigger makes the update fail after the deletion has gone through, which is the moment
    // when half the work would be left behind.
    exec("create trigger tr_NoUpdate before update on GainItem begin select raise(abort, 'refused'); end");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             dm_DAO->ClearJobEmployeesItemGain(2, 1, 0, 0, 1, 0, Money(), Money(), 1));
    // The row the first statement deleted is back.
    QCOMPARE(TestSql::value("select count(*) from GainItem").toInt(), 2);
}

void tst_dm_DAO_Commission::clearJobEmployeesItemCost()
{
    // Row 1 has nothing but its cost. Row 2 has no commission values either, but a tier of 0 to
    // 100 and null as its undesignated type. Row 3 has the rate 4, row 4 an employee of job 3 and
    // row 5 another item.
    exec("insert into GainItem (intID, intEmployeeID, intItemID, intBillKind, decBeginTurnover, "
         "decEndTurnover,"
         " intGainType, decGainValue, intGainType_A, decGainValue_A, decCost) values"
         " (1, 10, 1, 1, 0, 0, 0, null, 0, null, 5),"
         " (2, 10, 1, 1, 0, 100, null, null, 0, null, 5),"
         " (3, 11, 1, 1, 0, 0, 19, 4, 0, null, 5),"
         " (4, 12, 1, 1, 0, 0, 0, null, 0, null, 5),"
         " (5, 10, 2, 1, 0, 0, 0, null, 0, null, 5)");
    // The call takes no tier, and the cost goes in row 2 as well as in the rows with tier 0 to 0.
    // Row 1 is deleted; rows 2 and 3 stay with a null cost.
    dm_DAO->ClearJobEmployeesItemCost(2, 1, 0, 0, 1, 0);
    QCOMPARE(rows("select intID, decCost from GainItem order by intID"),
             (QStringList{"2|-", "3|-", "4|5", "5|5"}));
}

void tst_dm_DAO_Commission::deleteTierAndTurnoverAndOperateKind()
{
    // Both limits must agree: job 3 shares the lower limit 100 but ends at 250 and is kept. The
    // all-jobs row -1 is removed like that of job 2.
    exec("insert into GainItemJob (intJobID, intItemID, decBeginTurnover, decEndTurnover) values"
         " (2, 1, 100, 200), (3, 1, 100, 250), (-1, 1, 100.0, 200)");
    // The tier is removed from the employees' settings by the same call. Employee 12 shares just
    // the upper limit 200 and keeps the row.
    exec("insert into GainItem (intEmployeeID, intItemID, decBeginTurnover, decEndTurnover) values"
         " (10, 1, 100, 200), (12, 1, 0, 200)");
    dm_DAO->DeleteItemGainTier(Money::fromInt(100), Money::fromInt(200));
    QCOMPARE(rows("select intJobID from GainItemJob"), QStringList{"3"});
    QCOMPARE(rows("select intEmployeeID from GainItem"), QStringList{"12"});

    exec(ET +
         "(10, 1, 0, 0, 1, 0, 2, 5, null), (10, 1, 0, 0, 1, 0, 1, 5, null), (12, 1, 0, 0, 1, 0, 2, 5, null),"
         " (11, 1, 0, 0, 1, 0, 2, 5, null), (11, 1, 0, 0, 2, 0, 2, 5, null)");
    // The last argument selects the designated rows, mode 2. Employees 10 and 11 each lose one;
    // the undesignated row, the row of employee 12 with job 3 and the row for bill kind 2 remain.
    dm_DAO->DeleteJobEmployeesItemTurnover(2, 1, 0, 0, 1, 0, true);
    QCOMPARE(
        rows("select intEmployeeID, intBillKind, intSpecifyMode from Item_EmployeeTurnover order by intID"),
        (QStringList{"10|1|1", "12|1|2", "11|2|2"}));

    exec("insert into Item_OperateKind (intID, vhrCode, vhrName) values (1, '001', 'Perm'), (2, '002', "
         "'Dye')");
    exec(
        "insert into Item_OperateDetails (intOperateKindID, vhrCode) values (1, '01'), (1, '02'), (2, '01')");
    exec("insert into ItemCate_DefaultOperate (intOperateKindID, intCateID) values (1, 3), (2, 3)");
    exec("insert into Item_DefaultOperate (intOperateKindID, intItemID) values (1, 1), (2, 1)");
    // Removes the steps of kind 1 and its default entries for categories and items. The kinds
    // themselves are kept, as the count of 2 below shows.
    dm_DAO->DeleteItemOperateKindDetails(1);
    QCOMPARE(rows("select intOperateKindID from Item_OperateDetails union all"
                  " select intOperateKindID from ItemCate_DefaultOperate union all"
                  " select intOperateKindID from Item_DefaultOperate"),
             (QStringList{"2", "2", "2"}));
    QCOMPARE(TestSql::value("select count(*) from Item_OperateKind").toInt(), 2);
}

void tst_dm_DAO_Commission::itemGainTiers_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("expected");

    // The list joins the tiers of the job with those of its employees. 0~100 is set for two items
    // and 100~200 for both the job and employee 11, yet each appears once, and the tier 0 to 0 is
    // left out.
    QTest::newRow("job 2") << 2 << QStringList() << QStringList{"0~100", "100~200", "50~100"};
    // Job 0 asks for the tiers of every job. The limits 79.6 and 90.4 of employee 12 show up
    // rounded to whole numbers as 80~90.
    QTest::newRow("all jobs") << 0 << QStringList()
                              << QStringList{"0~100", "100~200", "300~400", "50~100", "80~90"};
    // The caller's two entries are kept, but new ones do not simply go to the end: 80~90 lands
    // before 90~95 and 300~400 after it.
    QTest::newRow("appended to the caller's list")
        << 3 << QStringList{"1~2", "90~95"} << QStringList{"1~2", "80~90", "90~95", "300~400"};
}

void tst_dm_DAO_Commission::itemGainTiers()
{
    QFETCH(int, job);
    QFETCH(QStringList, before);
    QFETCH(QStringList, expected);
    exec("insert into GainItemJob (intJobID, intItemID, decBeginTurnover, decEndTurnover) values"
         " (2, 1, 100, 200), (2, 1, 0, 100), (2, 2, 0, 100), (2, 1, 0, 0), (3, 1, 300, 400)");
    exec("insert into GainItem (intEmployeeID, intItemID, decBeginTurnover, decEndTurnover) values"
         " (10, 1, 50, 100), (11, 1, 100, 200), (11, 1, 0, 0), (12, 1, 79.6, 90.4)");
    QStringList list = before;
    dm_DAO->ListItemGainTiers(list, job);
    // Lists are compared position by position, so the order counts too: 100~200 is expected before
    // 50~100.
    QCOMPARE(list, expected);
}

void tst_dm_DAO_Commission::cardOperateGainTotal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("expected");

    const QDateTime may(QDate(2024, 5, 1), QTime(0, 0));
    const QDateTime june(QDate(2024, 6, 1), QTime(0, 0));
    const QDateTime july(QDate(2024, 7, 1), QTime(0, 0));
    // An invalid date-time leaves that side open, and kind 0 takes both kinds. The sum is 35.035 +
    // 30 + 20 = 85.035.
    QTest::newRow("every time, every kind") << 0 << QDateTime() << QDateTime() << "85.0350";
    // The two card issues make 35.035 + 30 = 65.035.
    QTest::newRow("card issue") << 1 << QDateTime() << QDateTime() << "65.0350";
    QTest::newRow("top-up") << 2 << QDateTime() << QDateTime() << "20.0000";
    // The begin belongs to the period and the end does not. The commission at midnight on 1 May
    // counts, the one a second earlier does not, and neither does the one at midnight on 1 June.
    QTest::newRow("from the begin, before the end") << 0 << may << june << "35.0350";
    // The same 1 June commission is found here, so consecutive months neither skip nor double an
    // operation on the boundary.
    QTest::newRow("the next month") << 0 << june << july << "20.0000";
    QTest::newRow("a month without commissions") << 0 << july << july.addMonths(1) << "0.0000";
}

void tst_dm_DAO_Commission::cardOperateGainTotal()
{
    QFETCH(int, kind);
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(QString, expected);
    // The bill dates are null, so each commission is dated by the time of its operation. The three
    // times sit right on or just before the month boundaries that the data rows use.
    exec("insert into Card_OperateRecords (intID, intType, dtmTime, dtmBillDate) values"
         " (1, 1, '2024-05-01 00:00:00', null), (2, 1, '2024-04-30 23:59:59', null),"
         " (3, 2, '2024-06-01 00:00:00', null)");
    // Commissions recorded by the card operations count for the wage sheet.
    dm_DAO->AddCardOperateGainDetail(1, 1, Money::fromInt(1001), Money(), 3.5, "Gold", "0001", 1, 10);
    // Without a rate the fixed 30 is the commission. The record above has a rate: 3.5 percent of
    // 1001 is 35.035.
    dm_DAO->AddCardOperateGainDetail(2, 1, Money::fromInt(300), Money::fromInt(30), 0, "Gold", "0002", 2, 10);
    dm_DAO->AddCardOperateGainDetail(3, 2, Money::fromInt(500), Money::fromInt(20), 0, "Gold", "0003", 3, 10);
    // Another employee's and an invalidated commission do not.
    dm_DAO->AddCardOperateGainDetail(1, 1, Money::fromInt(100), Money::fromInt(7), 0, "Gold", "0001", 1, 11);
    // Same operation, kind and employee as the first record, so only the valid flag can keep its 9
    // out of the total.
    const int dropped = dm_DAO->AddCardOperateGainDetail(1, 1, Money::fromInt(100), Money::fromInt(9), 0,
                                                         "Gold", "0001", 1, 10);
    exec("update Member_CardOperateGainDetails set bitValid=0 where intID=?", {dropped});

    // Four decimals are compared because 35.035 would lose its last digit at two.
    QCOMPARE(dm_DAO->GetEmployeeCardOperateGainTotal(10, kind, begin, end).toString(4), expected);
}

KORVANE_TEST_MAIN(tst_dm_DAO_Commission)

} // namespace tst_dm_DAO_Commission_unit
#include "tst_dm_DAO_Commission.moc"
