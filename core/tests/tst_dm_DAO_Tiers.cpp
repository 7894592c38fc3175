// Turnover tiers of the data-access object: the tier list and cache, the
// upkeep of the tier rows, the lookup of a tier's parameters and the
// commission on one turnover, tier by tier and on the whole turnover.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"

#include <QtTest>

namespace tst_dm_DAO_Tiers_unit {

using TestSql::exec;
using TestSql::rows;

namespace {

// Flattens a looked-up gain into one line so that a test compares its five fields at once:
// undesignated rate/amount, designated rate/amount, then the cost rate. "10/0.00 0/5.00 cost 30"
// reads as a rate of 10 % for undesignated turnover, a fixed amount of 5 for designated turnover
// and a cost rate of 30 %.
QString text(const Tdm_DAO::TTierGain& g)
{
    return QStringLiteral("%1/%2 %3/%4 cost %5")
        .arg(g.rate)
        .arg(g.amount.toString(2))
        .arg(g.rateA)
        .arg(g.amountA.toString(2))
        .arg(g.costRate);
}

// The constants build on one another: E and J append kColumns, and the tier fixtures append E or
// J. They are initialised from top to bottom, so a constant must stay below the ones it uses. The
// value lists in the tests give the owner first and then these eleven columns in this order, so a
// reordering here has to be carried into every list.
const QString kColumns =
    "intItemKind, intTurnoverCate, intBillKind, intTurnoverMode, decBeginTurnover,"
    " decEndTurnover, intGainType, decGainValue, intGainType_A, decGainValue_A, decCostRate";
// Row values: owner, item kind, statistics category, bill kind, mode, begin,
// end, type, value, designated type, designated value, cost rate.
const QString E = "insert into GainTurnoverByArea (intEmployeeID, " + kColumns + ") values ";
// Takes the same value layout as E, but the owner is a job and the row goes to the job table. In
// both tables type 19 makes the value a rate in percent and type 20 a fixed amount, as the
// expected results show.
const QString J = "insert into GainTurnoverByAreaJob (intJobID, " + kColumns + ") values ";

// The three tiers of the worked example as general rows of job 2.
const QString kGeneralTiers = J + "(2, 0, 0, 1, null, 0, 1000, 19, 5, null, null, null),"
                                  " (2, 0, 0, 1, null, 1000, 3000, 19, 8, null, null, null),"
                                  " (2, 0, 0, 1, null, 3000, 5000, 20, 200, null, null, null)";
// The same tiers as employee 10's rows of item kind 30, cost rate 10 %.
const QString kKindTiers = E + "(10, 30, 0, 1, null, 0, 1000, 19, 5, null, null, 10),"
                               " (10, 30, 0, 1, null, 1000, 3000, 19, 8, null, null, 10),"
                               " (10, 30, 0, 1, null, 3000, 5000, 20, 200, null, null, 10)";

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each of its data rows,
// so a row starts from a new TestHome and the master data of init() and does not see the tiers of
// the row before.
class tst_dm_DAO_Tiers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void calcTierGain_data();
    void calcTierGain();
    void lookup_data();
    void lookup();
    void listTiers_data();
    void listTiers();
    void cacheHoldsListedBoundsPerJob();
    void deleteTier_data();
    void deleteTier();
    void clearJobEmployeesValue_data();
    void clearJobEmployeesValue();
    void clearIsOneUnit();

private:
    // Owned by this object: made in init(), deleted in cleanup() and null between tests.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Tiers::init()
{
    // The order counts: dm_DAO is bound to the connection of DMSys, so DMSys has to exist first,
    // and cleanup() takes the objects down in reverse.
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Jobs 2 and 3 (coded so that 3 comes first), item kind 30, statistics
    // category 40; employees 10 and 11 hold job 2, 12 job 3, 13 none.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (2, 2, '02', 'Stylist'),"
         " (3, 2, '01', 'Assistant'), (30, 3, '01', 'Hair'), (40, 100, '01', 'Care')");
    // Employee 12 with another job and employee 13 with a null job let the tests check that a
    // job's rows reach the holders of that job and nobody else.
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID) values (10, '010', 'Ann', 2),"
         " (11, '011', 'Bo', 2), (12, '012', 'Cy', 3), (13, '013', 'Di', null)");
}

// Qt Test runs this after a failed check as well, so a failure does not leave its objects behind
// for the next row. The DAO goes before DMSys because it is bound to the connection of DMSys.
void tst_dm_DAO_Tiers::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// Tier by tier, a rate tier pays its percentage on the part of the turnover inside it, and a fixed
// tier pays its amount in proportion to the part of its width that is reached. For 3500 that is
// 1000 at 5 % = 50, 2000 at 8 % = 160 and 500/2000 of 200 = 50, together 260. On the whole
// turnover a single tier decides: its rate applies to the full turnover, or its amount is paid in
// full.
void tst_dm_DAO_Tiers::calcTierGain_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("itemKind");
    QTest::addColumn<QString>("turnover");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<bool>("tierByTier");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tier by tier, into the fixed tier")
        << kGeneralTiers << 10 << 0 << "3500" << false << true << "260.00";
    // The part above 3000 is measured against the tier's width of 2000 and not capped at it: 3000
    // / 2000 * 200 = 300, and with 50 and 160 from the lower tiers that makes 510.
    QTest::newRow("tier by tier, the last tier open upwards")
        << kGeneralTiers << 10 << 0 << "6000" << false << true << "510.00";
    QTest::newRow("tier by tier, at a tier's end")
        << kGeneralTiers << 10 << 0 << "1000" << false << true << "50.00";
    // 5 % of 123.45 is 6.1725, compared at two decimals.
    QTest::newRow("tier by tier, a part of the first tier")
        << kGeneralTiers << 10 << 0 << "123.45" << false << true << "6.17";
    QTest::newRow("tier by tier, nothing sold") << kGeneralTiers << 10 << 0 << "0" << false << true << "0.00";
    QTest::newRow("whole, in the fixed tier")
        << kGeneralTiers << 10 << 0 << "3500" << false << false << "200.00";
    // 2000 lies in the second tier, so 8 % applies to the full 2000 and not just to the 1000 above
    // the tier's begin.
    QTest::newRow("whole, in a rate tier")
        << kGeneralTiers << 10 << 0 << "2000" << false << false << "160.00";
    // The end of a tier is outside it, so 5000 lies in none of the three ranges. The last tier
    // serves it all the same, as it does 6000 in the next row.
    QTest::newRow("whole, at the last end")
        << kGeneralTiers << 10 << 0 << "5000" << false << false << "200.00";
    QTest::newRow("whole, above the last end")
        << kGeneralTiers << 10 << 0 << "6000" << false << false << "200.00";
    QTest::newRow("another job's employee has no general values")
        << kGeneralTiers << 12 << 0 << "3500" << false << true << "0.00";
    QTest::newRow("no designated values") << kGeneralTiers << 10 << 0 << "3500" << true << true << "0.00";
    // The designated flag selects the second type and value pair: 10 % of 500 is 50, where the
    // first pair would give 25.
    QTest::newRow("designated values") << J + "(2, 0, 0, 1, null, 0, 1000, 19, 5, 19, 10, null)" << 10 << 0
                                       << "500" << true << false << "50.00";
    // The cost rate of 10 % takes a tenth off each tier's share, the fixed tier's included: 45 +
    // 144 + 45 = 234 instead of 260.
    QTest::newRow("kind tiers with cost, tier by tier")
        << kKindTiers << 10 << 30 << "3500" << false << true << "234.00";
    QTest::newRow("kind tiers with cost, whole: the fixed amount not reduced")
        << kKindTiers << 10 << 30 << "3500" << false << false << "200.00";
    // The cost comes off the turnover's gain here: 2000 less 10 % is 1800, and 8 % of that is 144.
    // A fixed amount paid on the whole turnover stays as it is, as the row above shows.
    QTest::newRow("kind tiers with cost, whole, a rate tier")
        << kKindTiers << 10 << 30 << "2000" << false << false << "144.00";
    QTest::newRow("kind tiers are not the general tiers")
        << kKindTiers << 10 << 0 << "3500" << false << true << "0.00";
    QTest::newRow("no tiers") << QString() << 10 << 0 << "3500" << false << true << "0.00";
    // 600 lies in both 0 to 1000 and 500 to 2000. The second tier pays its fixed 70; the first
    // would have paid 5 % of 600 = 30.
    QTest::newRow("overlapping tiers: the last holding one decides")
        << J + "(2, 0, 0, 1, null, 0, 1000, 19, 5, null, null, null),"
               " (2, 0, 0, 1, null, 500, 2000, 20, 70, null, null, null)"
        << 10 << 0 << "600" << false << false << "70.00";
}

void tst_dm_DAO_Tiers::calcTierGain()
{
    QFETCH(QString, fixture);
    QFETCH(int, employee);
    QFETCH(int, itemKind);
    QFETCH(QString, turnover);
    QFETCH(bool, designated);
    QFETCH(bool, tierByTier);
    QFETCH(QString, expected);
    if (!fixture.isEmpty())
        exec(fixture);
    // The load has to follow the fixture: the calculation takes the tier bounds from the cache,
    // and rows inserted later would not count as tiers until the next load.
    dm_DAO->LoadTurnoverTierCache();
    Money t;
    QVERIFY(Money::parse(turnover, &t));
    const Money gain = dm_DAO->CalcTierGain(employee, false, itemKind, 0, 1, t, designated, tierByTier);
    QCOMPARE(gain.toString(2), expected);
}

// The rows pin down an order of precedence. For each type and value pair the employee's row is
// asked first and the job's row next, and a row without a usable value passes the question on. The
// cost rate follows the same order, but is taken only from rows with an item kind or a statistics
// category.
void tst_dm_DAO_Tiers::lookup_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("itemKind");
    QTest::addColumn<int>("cate");
    QTest::addColumn<int>("billKind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString zero = "0/0.00 0/0.00 cost 0";
    QTest::newRow("nothing found") << QString() << 10 << false << 30 << 0 << 1 << 1 << 50.0 << zero;
    // The employee's row matches, but its pairs are null, so it does not block the job's 7 %.
    QTest::newRow("employee row without values, job row with a rate")
        << E + "(10, 30, 0, 1, null, 0, 100, null, null, null, null, null);" + J +
               "(2, 30, 0, 1, null, 0, 100, 19, 7, null, null, null)"
        << 10 << false << 30 << 0 << 1 << 1 << 50.0 << "7/0.00 0/0.00 cost 0";
    // The undesignated pair is null at the employee, so the job's 10 % fills it. The employee's
    // designated amount of 5 hides the job's 1 %, and the employee's cost rate of 30 hides the
    // job's 40.
    QTest::newRow("each pair on its own; the cost from the employee's kind row")
        << E + "(10, 30, 0, 1, null, 0, 100, null, null, 20, 5, 30);" + J +
               "(2, 30, 0, 1, null, 0, 100, 19, 10, 19, 1, 40)"
        << 10 << false << 30 << 0 << 1 << 1 << 50.0 << "10/0.00 0/5.00 cost 30";
    // A null cost rate at the employee falls through to the job's 40, while the rate of 3 still
    // comes from the employee.
    QTest::newRow("the cost from the job's kind row")
        << E + "(10, 30, 0, 1, null, 0, 100, 19, 3, null, null, null);" + J +
               "(2, 30, 0, 1, null, 0, 100, 19, 10, null, null, 40)"
        << 10 << false << 30 << 0 << 1 << 1 << 50.0 << "3/0.00 0/0.00 cost 40";
    QTest::newRow("a cost rate only on general rows is not used")
        << E + "(10, 0, 0, 1, null, 0, 100, 19, 4, null, null, 25)" << 10 << false << 30 << 0 << 1 << 1
        << 50.0 << "4/0.00 0/0.00 cost 0";
    // General rows fall through pair by pair as well: the employee's amount of 9 wins over the
    // job's 10 %, and the job supplies the designated 2 % that the employee lacks.
    QTest::newRow("the employee's general row before the job's")
        << E + "(10, 0, 0, 1, null, 0, 100, 20, 9, null, null, null);" + J +
               "(2, 0, 0, 1, null, 0, 100, 19, 10, 19, 2, null)"
        << 10 << false << 0 << 0 << 1 << 1 << 50.0 << "0/9.00 2/0.00 cost 0";
    QTest::newRow("without kind or category the kind rows do not count")
        << E + "(10, 30, 0, 1, null, 0, 100, 19, 3, null, null, 10)" << 10 << false << 0 << 0 << 1 << 1
        << 50.0 << zero;
    // A category row ranks with the kind rows: its cost rate of 15 counts, unlike the one on a
    // general row.
    QTest::newRow("a statistics category row")
        << E + "(10, 0, 40, 1, null, 0, 100, 19, 6, null, null, 15)" << 10 << false << 0 << 40 << 1 << 1
        << 50.0 << "6/0.00 0/0.00 cost 15";
    QTest::newRow("kind rows need the bill kind")
        << E + "(10, 30, 0, 2, null, 0, 100, 19, 3, null, null, null)" << 10 << false << 30 << 0 << 1 << 1
        << 50.0 << zero;
    QTest::newRow("general rows whatever the bill kind")
        << E + "(10, 0, 0, 2, null, 0, 100, 19, 3, null, null, null)" << 10 << false << 0 << 0 << 1 << 1
        << 50.0 << "3/0.00 0/0.00 cost 0";
    // Because the end is exclusive, two adjoining tiers do not both claim the bound they share.
    QTest::newRow("the tier's end is outside it")
        << E + "(10, 0, 0, 1, null, 0, 100, 19, 3, null, null, null)" << 10 << false << 0 << 0 << 1 << 1
        << 100.0 << zero;
    QTest::newRow("a row without mode serves money")
        << E + "(10, 0, 0, 1, null, 0, 100, 19, 3, null, null, null)" << 10 << false << 0 << 0 << 1 << 1
        << 50.0 << "3/0.00 0/0.00 cost 0";
    // A null mode stands for money (1) and not for customer count (2). The strict lookup drops
    // even that and wants the mode written in the row.
    QTest::newRow("a row without mode does not serve customer count")
        << E + "(10, 0, 0, 1, null, 0, 100, 19, 3, null, null, null)" << 10 << false << 0 << 0 << 1 << 2
        << 50.0 << zero;
    QTest::newRow("strict: a row without mode serves no money")
        << E + "(10, 0, 0, 1, null, 0, 100, 19, 3, null, null, null)" << 10 << true << 0 << 0 << 1 << 1
        << 50.0 << zero;
    QTest::newRow("strict: a customer-count row")
        << E + "(10, 0, 0, 1, 2, 0, 100, 20, 3, null, null, null)" << 10 << true << 0 << 0 << 1 << 2 << 50.0
        << "0/3.00 0/0.00 cost 0";
    QTest::newRow("an employee without a job") << J + "(2, 0, 0, 1, null, 0, 100, 19, 3, null, null, null)"
                                               << 13 << false << 0 << 0 << 1 << 1 << 50.0 << zero;
    // The employee's type 0 is treated like a null pair: its value of 3 is ignored and the job's 8
    // % is used.
    QTest::newRow("a type other than rate or amount is no value")
        << E + "(10, 0, 0, 1, null, 0, 100, 0, 3, null, null, null);" + J +
               "(2, 0, 0, 1, null, 0, 100, 19, 8, null, null, null)"
        << 10 << false << 0 << 0 << 1 << 1 << 50.0 << "8/0.00 0/0.00 cost 0";
}

void tst_dm_DAO_Tiers::lookup()
{
    QFETCH(QString, fixture);
    QFETCH(int, employee);
    QFETCH(bool, strict);
    QFETCH(int, itemKind);
    QFETCH(int, cate);
    QFETCH(int, billKind);
    QFETCH(int, mode);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // A fixture may join an employee insert and a job insert with a semicolon; each is run as a
    // statement of its own, and an empty fixture runs nothing. Splitting this way works as long as
    // no value in a fixture contains a semicolon.
    for (const QString& sql : fixture.split(';', Qt::SkipEmptyParts))
        exec(sql);
    // No LoadTurnoverTierCache() precedes this call, so the lookup has to work without a loaded
    // tier list.
    QCOMPARE(text(dm_DAO->LookupTurnoverTierGain(employee, strict, itemKind, cate, billKind, mode, value)),
             expected);
}

// An entry is the text "begin,end". Job 0 asks for the general tiers, a job's ID for the tiers of
// that job.
void tst_dm_DAO_Tiers::listTiers_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("job");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("bounds in whole numbers")
        << E + "(10, 0, 0, 1, null, 0, 999.6, 19, 5, null, null, null)" << 0 << QStringList{"x", "0,1000"};
    // Job 3's range 100 to 200 repeats the employee's and is listed once. Sorting by begin moves
    // the job's 0,100 to the front, and of the two that begin at 100 the employee's comes first.
    QTest::newRow("employees' pairs first, the job's that they lack, by begin")
        << E + "(10, 0, 0, 1, null, 100, 200, 19, 5, null, null, null);" + J +
               "(2, 0, 0, 1, null, 100, 150, 19, 5, null, null, null),"
               " (2, 0, 0, 1, null, 0, 100, 19, 5, null, null, null),"
               " (3, 0, 0, 1, null, 100, 200, 19, 5, null, null, null)"
        << 0 << QStringList{"x", "0,100", "100,200", "100,150"};
    // Left out are an empty range, a negative begin, a missing end and category 77, which has no
    // BaseData row. Category 40 has one, so 500 to 600 stays.
    QTest::newRow("invalid tiers and unknown categories are left out")
        << E + "(10, 0, 0, 1, null, 200, 200, 19, 5, null, null, null),"
               " (10, 0, 0, 1, null, -10, 100, 19, 5, null, null, null),"
               " (10, 0, 0, 1, null, 100, null, 19, 5, null, null, null),"
               " (10, 0, 77, 1, null, 300, 400, 19, 5, null, null, null),"
               " (10, 0, 40, 1, null, 500, 600, 19, 5, null, null, null)"
        << 0 << QStringList{"x", "500,600"};
    QTest::newRow("general tiers leave kind rows out")
        << E + "(10, 30, 0, 1, null, 0, 100, 19, 5, null, null, null);" + J +
               "(2, 30, 0, 1, null, 100, 200, 19, 5, null, null, null)"
        << 0 << QStringList{"x"};
    // Employee 12 and the last job row belong to job 3, so 50,60 and 200,300 are missing from job
    // 2's list.
    QTest::newRow("a job's tiers: its own and its employees' rows, of any kind")
        << E +
               "(10, 30, 0, 1, null, 0, 100, 19, 5, null, null, null),"
               " (12, 30, 0, 1, null, 50, 60, 19, 5, null, null, null);" +
               J +
               "(2, 30, 0, 1, null, 100, 200, 19, 5, null, null, null),"
               " (3, 30, 0, 1, null, 200, 300, 19, 5, null, null, null)"
        << 2 << QStringList{"x", "0,100", "100,200"};
}

void tst_dm_DAO_Tiers::listTiers()
{
    QFETCH(QString, fixture);
    QFETCH(int, job);
    QFETCH(QStringList, expected);
    for (const QString& sql : fixture.split(';', Qt::SkipEmptyParts))
        exec(sql);
    QStringList list{"x"}; // the list is appended to
    dm_DAO->ListTurnoverTiers(list, job);
    QCOMPARE(list, expected);
}

// The cache is laid out in blocks: the general tiers under job ID 0, then the jobs in the order of
// their codes. Here indexes 0 to 100 are general, 101 is job 3's single tier and 102 to 202 are
// job 2's.
void tst_dm_DAO_Tiers::cacheHoldsListedBoundsPerJob()
{
    // 101 general pairs of job 2 are all kept; job 3 (code 01) comes before
    // job 2 (code 02).
    QStringList values;
    // The pairs run from 0,10 to 1000,1010 without a repeat, so none is dropped as a duplicate and
    // the last one shows that the list was not cut short.
    for (int i = 0; i < 101; ++i)
        values << QStringLiteral("(2, 0, 0, 1, null, %1, %2, 19, 1, null, null, null)")
                      .arg(i * 10)
                      .arg(i * 10 + 10);
    exec(J + values.join(','));
    // Item kind 30 keeps this row out of the general list, which stays at 101, but not out of job
    // 3's own block. Its end of 999.6 is cached as 1000.
    exec(J + "(3, 30, 0, 1, null, 0, 999.6, 20, 100, null, null, null)");
    QStringList general;
    dm_DAO->ListTurnoverTiers(general, 0);
    QCOMPARE(general.size(), 101);
    QCOMPARE(general.last(), QStringLiteral("1000,1010"));

    dm_DAO->LoadTurnoverTierCache();
    const QList<Tdm_DAO::TTurnoverTier>& cache = dm_DAO->TurnoverTierCache();
    QCOMPARE(cache.size(), 101 + 1 + 101);
    QCOMPARE(cache.at(100).jobId, 0);
    QCOMPARE(cache.at(101).jobId, 3);
    QCOMPARE(cache.at(101).begin, 0.0);
    QCOMPARE(cache.at(101).end, 1000.0);
    QCOMPARE(cache.at(102).jobId, 2);
    // Employee 12 holds job 3. The same calculation is repeated after each change, so a different
    // result comes from the rows or the cache alone.
    auto gain = [] {
        return dm_DAO->CalcTierGain(12, false, 30, 0, 1, Money::fromInt(500), false, true).toString(2);
    };
    // The cached tier is [0, 1000): 500 is half of it.
    QCOMPARE(gain(), QStringLiteral("50.00"));
    // The values are read when calculating, the tiers at the load.
    exec("delete from GainTurnoverByAreaJob where intJobID=3");
    // The tier is still cached, but no row supplies a value for it any more, so it pays nothing.
    QCOMPARE(gain(), QStringLiteral("0.00"));
    exec(J + "(3, 30, 0, 1, null, 0, 2000, 20, 100, null, null, null)");
    // The new row reaches to 2000, yet the cached width is still 1000: 500 / 1000 * 100 = 50.
    QCOMPARE(gain(), QStringLiteral("50.00"));
    dm_DAO->LoadTurnoverTierCache();
    // With the reloaded width the share is 500 / 2000 * 100 = 25. A change of tier bounds
    // therefore has to be followed by a load before it affects a calculation.
    QCOMPARE(gain(), QStringLiteral("25.00"));
}

// Job 0 deletes the general rows of the tier for jobs and employees alike, and a null item kind
// and category count as general, so job 3's last row goes too. A job's ID deletes the kind and
// category rows of that job and of its employees and leaves general rows alone.
void tst_dm_DAO_Tiers::deleteTier_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QStringList>("jobRows");
    QTest::addColumn<QStringList>("employeeRows");

    // Left: job/employee|item kind|category|begin.
    QTest::newRow("general tier of every job and employee")
        << 0 << QStringList{"2|30|0|0", "2|0|0|100", "3|0|40|0"}
        << QStringList{"10|30|0|0", "11|0|40|0", "12|0|40|0"};
    // Gone are job 2's row of kind 30, employee 10's row of kind 30 and employee 11's category
    // row. Employee 12's category row stays because it belongs to job 3.
    QTest::newRow("a job's kind and category rows")
        << 2 << QStringList{"2|0|0|0", "2|0|0|100", "3|0|40|0", "3|-|-|0"}
        << QStringList{"10|0|0|0", "12|0|40|0"};
}

void tst_dm_DAO_Tiers::deleteTier()
{
    QFETCH(int, job);
    QFETCH(QStringList, jobRows);
    QFETCH(QStringList, employeeRows);
    exec(J + "(2, 0, 0, 1, null, 0, 100, 19, 5, null, null, null),"
             " (2, 30, 0, 1, null, 0, 100, 19, 5, null, null, null),"
             " (2, 0, 0, 1, null, 100, 200, 19, 5, null, null, null),"
             " (3, 0, 40, 1, null, 0, 100, 19, 5, null, null, null),"
             " (3, null, null, 1, null, 0, 100, 19, 5, null, null, null)");
    exec(E + "(10, 0, 0, 1, null, 0, 100, 19, 5, null, null, null),"
             " (10, 30, 0, 1, null, 0, 100, 19, 5, null, null, null),"
             " (11, 0, 40, 1, null, 0, 100, 19, 5, null, null, null),"
             " (12, 0, 40, 1, null, 0, 100, 19, 5, null, null, null)");
    // Both bounds have to match: job 2's tier from 100 to 200 survives either call.
    dm_DAO->DeleteJobTurnoverTier(job, Money::fromInt(0), Money::fromInt(100));
    QCOMPARE(rows("select intJobID, intItemKind, intTurnoverCate, decBeginTurnover from GainTurnoverByAreaJob"
                  " order by intID"),
             jobRows);
    QCOMPARE(
        rows("select intEmployeeID, intItemKind, intTurnoverCate, decBeginTurnover from GainTurnoverByArea"
             " order by intID"),
        employeeRows);
}

// The selector "which" names the value to clear: 1 the cost rate, 2 the undesignated pair, 3 the
// designated pair. A matching row that holds no value afterwards is deleted, the others are kept
// with the value set to null.
void tst_dm_DAO_Tiers::clearJobEmployeesValue_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    // Rows left: employee|undesignated|designated|cost (type:value). The
    // last three rows (job 3's employee, another item kind, another tier)
    // are never touched.
    const QStringList untouched{"12|-:-|-:-|10", "10|-:-|-:-|10", "10|19:5|-:-|10"};
    // The third row had nothing but its cost rate of 0, so it is deleted; the first two still hold
    // a pair and stay.
    QTest::newRow("cost rate") << 1 << 0 << QStringList{"10|19:5|-:-|-", "11|-:-|20:3|-"} + untouched;
    // The first row loses its one value and is deleted. The third goes as well, although it had no
    // undesignated pair to clear, because a cost rate of 0 does not keep a row.
    QTest::newRow("undesignated; a cost rate of 0 is none")
        << 2 << 0 << QStringList{"11|-:-|20:3|10"} + untouched;
    QTest::newRow("designated") << 3 << 0 << QStringList{"10|19:5|-:-|-", "11|-:-|-:-|10"} + untouched;
    QTest::newRow("undesignated, customer-count rows")
        << 2 << 2 << QStringList{"10|19:5|-:-|-", "11|-:-|20:3|10"} + untouched;
    // None of job 2's three rows is written as mode 1, so even the one that holds nothing but a
    // cost rate of 0 stays.
    QTest::newRow("undesignated, money rows: a row without mode is not one")
        << 2 << 1 << QStringList{"10|19:5|-:-|-", "11|-:-|20:3|10", "11|-:-|-:-|0"} + untouched;
}

void tst_dm_DAO_Tiers::clearJobEmployeesValue()
{
    QFETCH(int, which);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    // Job 2's employees' rows: only an undesignated rate; a designated
    // amount and a cost rate; only a cost rate of 0 (the last two of the
    // customer-count mode).
    exec(E + "(10, 30, 0, 1, null, 0, 100, 19, 5, null, null, null),"
             " (11, 30, 0, 1, 2, 0, 100, null, null, 20, 3, 10),"
             " (11, 30, 0, 1, 2, 0, 100, null, null, null, null, 0),"
             " (12, 30, 0, 1, null, 0, 100, null, null, null, null, 10),"
             " (10, 31, 0, 1, null, 0, 100, null, null, null, null, 10),"
             " (10, 30, 0, 1, null, 0, 200, 19, 5, null, null, 10)");
    // Mode 0 in the data selects the call without a mode, which reaches rows of null mode and of
    // mode 2 alike.
    if (mode == 0)
        dm_DAO->ClearJobEmployeesTurnoverGain(2, 30, 0, 1, Money::fromInt(0), Money::fromInt(100), which);
    else
        dm_DAO->ClearJobEmployeesTurnoverModeGain(2, 30, 0, 1, Money::fromInt(0), Money::fromInt(100), which,
                                                  mode);
    // Nulls are turned into "-" because a null operand would make the whole joined text null and
    // hide the other half of the pair.
    QCOMPARE(rows("select intEmployeeID, coalesce(intGainType,'-')||':'||coalesce(decGainValue,'-'),"
                  " coalesce(intGainType_A,'-')||':'||coalesce(decGainValue_A,'-'), decCostRate"
                  " from GainTurnoverByArea order by intID"),
             expected);
}

void tst_dm_DAO_Tiers::clearIsOneUnit()
{
    // Employee 10's row keeps its designated amount and is merely updated, while employee 11's row
    // ends up empty and has to be deleted. The call thus needs both kinds of write.
    exec(E + "(10, 30, 0, 1, null, 0, 100, 19, 5, 20, 3, null), (11, 30, 0, 1, null, 0, 100, 19, 5, null, "
             "null, null)");
    // Refusing the delete makes the call fail on employee 11's row, whatever has already been done
    // to employee 10's.
    exec("create trigger tr_NoDelete before delete on GainTurnoverByArea begin select raise(abort, "
         "'refused'); end");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, dm_DAO->ClearJobEmployeesTurnoverGain(
                                                2, 30, 0, 1, Money::fromInt(0), Money::fromInt(100), 2));
    // The cleared value of the row that would have stayed is back.
    QCOMPARE(rows("select intEmployeeID, intGainType, decGainValue from GainTurnoverByArea order by intID"),
             (QStringList{"10|19|5", "11|19|5"}));
}

KORVANE_TEST_MAIN(tst_dm_DAO_Tiers)

} // namespace tst_dm_DAO_Tiers_unit
#include "tst_dm_DAO_Tiers.moc"
