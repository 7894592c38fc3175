// Commission of the employees who served a sale line: the saved-line
// methods over the database and the in-memory engine of the entry frame.
#include "core/testsupport/TestSql.h"
#include "sales/EntryCommission.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_EntryCommission_unit {

using TestSql::exec;

namespace {

// "rate,fixed,costRate,fixedCost,turnover,beforeCost,share" per employee,
// ";" between employees.
TEntryCommissionCall callOf(double t, double n, double q, double r, double f, const QString& employees,
                            double p = 0, double pf = 0)
{
    // t is the line's total before discount and n the money after it, so the discount is passed as
    // t - n. With 120 and 100 the call carries a discount of 20.
    TEntryCommissionCall call;
    call.entryTotal = Money::fromDouble(t);
    call.discountGiven = Money::fromDouble(t - n);
    call.paidMoney = Money::fromDouble(p);
    call.paidFundMoney = Money::fromDouble(pf);
    call.amount = q;
    call.totalRate = r;
    call.gainFactor = f;
    // Every employee adds exactly one element to each list, so one index means the same employee
    // in all of them. A new per-employee field has to be appended here as well.
    for (const QString& e : employees.split(';', Qt::SkipEmptyParts)) {
        const QStringList v = e.split(',');
        call.commissionPercent << v.value(0).toDouble();
        call.fixedCommission << Money::fromDouble(v.value(1).toDouble());
        call.costPercent << v.value(2).toDouble();
        call.fixedCost << Money::fromDouble(v.value(3).toDouble());
        call.turnoverMoney << Money::fromDouble(v.value(4).toDouble());
        call.beforeCost << (v.value(5) == "1");
        // The share may be left out and is then 100, as in the lineOwn rows, which give six fields
        // only.
        call.share << v.value(6, "100").toDouble();
        // What the caller passed in before; kept where the engine says so.
        call.commissionMoney << Money::fromInt(7);
        call.commissionBase << Money::fromInt(7);
    }
    return call;
}

// "money/base" per employee at two decimals.
QString resultOf(const TEntryCommissionCall& call)
{
    // Both result lists are read by the same index and must stay equally long. The untouched
    // starting values appear as "7.00/7.00".
    QStringList out;
    for (int i = 0; i < call.commissionMoney.size(); ++i)
        out << call.commissionMoney.at(i).toString() + '/' + call.commissionBase.at(i).toString();
    return out.join(';');
}

} // namespace

class tst_EntryCommission : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void savedLineOwn_data();
    void savedLineOwn();
    void savedLineShared();
    void savedLineRewrites();
    void lineWithoutItemResetsEveryRow();
    void lineOwn_data();
    void lineOwn();
    void lineShared_data();
    void lineShared();
    void callbackFollowsSettings();

private:
    // A line of the item served by the employees (id, designated); returns
    // the entry id.
    int line(int item, double n, double q, const QList<QPair<int, bool>>& employees, double gainFactor = 1);
    QStringList employeeRows(int entryId) const;

    std::unique_ptr<SaleFixture> m_f;
};

// The fixture comes first and the employee module loads its settings after it. Tests then change
// those settings through DM_Employee, and each data row starts with a freshly loaded module.
void tst_EntryCommission::init()
{
    m_f = std::make_unique<SaleFixture>();
    DM_Employee = new TDM_Employee;
    DM_Employee->LoadSettings();
}

// Undoes init in reverse order, so the fixture outlives the employee module.
void tst_EntryCommission::cleanup()
{
    delete DM_Employee;
    m_f.reset();
}

int tst_EntryCommission::line(int item, double n, double q, const QList<QPair<int, bool>>& employees,
                              double gainFactor)
{
    // Each line on a bill of its own code: live bill codes are unique.
    static int bills = 0;
    // The counter is padded to six digits, "000001" first, and keeps running across tests because
    // it is static.
    const int bill = SaleTest::bill(QStringLiteral("%1").arg(++bills, 6, 10, QLatin1Char('0')));
    // The gain factor belongs to the bill, not to the line, so each test line can carry its own.
    exec("update Sale_Bill set decGainMoneyRote = ?, intBuyerType = 1 where intID = ?", {gainFactor, bill});
    // The price passed is n / q, so the line's money comes to n again: 200 over 2 units is 100
    // each. q must not be 0.
    const int entry = SaleTest::entry(bill, item, 1, q, n / q, 1);
    // The gain columns start at 0, so whatever employeeRows reports later was written by the
    // calculation or by the test itself. The name is copied from Employee, and the calculation's
    // return value is checked against these names.
    for (const auto& [employee, designated] : employees)
        exec("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, vhrEmployeeName,"
             " bitIsAssigner, intGainType, decGainValue, decGainMoney)"
             " values (?, ?, ?, (select vhrName from Employee where intID = ?), ?, 0, 0, 0)",
             {bill, entry, employee, employee, designated ? 1 : 0});
    return entry;
}

// Ordering by intID gives the rows in the order in which line() inserted them, so the expected
// list follows the order of its employees argument. Money is rounded to two decimals here; a finer
// check needs its own query.
QStringList tst_EntryCommission::employeeRows(int entryId) const
{
    return TestSql::rows(
        "select intGainType, decGainValue, printf('%.2f', decGainMoney) from Sale_EntryEmployee"
        " where intSaleEntryID = ? order by intID",
        {entryId});
}

void tst_EntryCommission::savedLineOwn_data()
{
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("costPercent");
    QTest::addColumn<QString>("gain"); // "type,value,typeA,valueA" of the employee's row; empty: none
    QTest::addColumn<bool>("designated");
    QTest::addColumn<double>("gainFactor");
    QTest::addColumn<QString>("expected");

    // Type 19 is a percentage and 20 a fixed amount. A cost of 10 percent of 200 is 20, and 5
    // percent of the remaining 180 is 9.00. The next row halves this through the bill's gain
    // factor.
    QTest::newRow("rate on money less cost")
        << 200.0 << 1.0 << 10.0 << 1 << "19,5,," << false << 1.0 << "19|5|9.00";
    QTest::newRow("bill gain factor") << 200.0 << 1.0 << 10.0 << 1 << "19,5,," << false << 0.5 << "19|5|4.50";
    // Fixed amounts count per unit: 3 for each of 2 units is 6.00. The fixed cost in the next row
    // does too: 200 - 2 * 40 = 120, and 10 percent of that is 12.00.
    QTest::newRow("fixed per unit") << 200.0 << 2.0 << 0.0 << 0 << "20,3,," << false << 1.0 << "20|3|6.00";
    QTest::newRow("fixed cost per unit")
        << 200.0 << 2.0 << 40.0 << 0 << "19,10,," << false << 1.0 << "19|10|12.00";
    // The parameters for designated service hold 0, which counts as not set, so the ordinary 4
    // percent apply: 8.00. It also works the other way round: an ordinary 0 takes the designated
    // fixed amount of 2.
    QTest::newRow("designated falls back to ordinary")
        << 200.0 << 1.0 << 0.0 << 0 << "19,4,19,0" << true << 1.0 << "19|4|8.00";
    QTest::newRow("designated rate") << 200.0 << 1.0 << 0.0 << 0 << "19,4,19,6" << true << 1.0
                                     << "19|6|12.00";
    QTest::newRow("ordinary takes designated")
        << 200.0 << 1.0 << 0.0 << 0 << "19,0,20,2" << false << 1.0 << "20|2|2.00";
    // The cost of 150 exceeds the 100 earned. The commission stops at 0 instead of turning into
    // -5.
    QTest::newRow("cost above money pays nothing")
        << 100.0 << 1.0 << 150.0 << 0 << "19,10,," << false << 1.0 << "19|10|0.00";
    // Without a GainItem row the employee's row is still written, with type 20 and value 0.
    QTest::newRow("no parameters") << 100.0 << 1.0 << 0.0 << 0 << "" << false << 1.0 << "20|0|0.00";
}

void tst_EntryCommission::savedLineOwn()
{
    QFETCH(double, n);
    QFETCH(double, q);
    QFETCH(double, cost);
    QFETCH(int, costPercent);
    QFETCH(QString, gain);
    QFETCH(bool, designated);
    QFETCH(double, gainFactor);
    QFETCH(QString, expected);

    const int item = SaleTest::item("S1", "剪发", 0, 100);
    exec("update ProductItem set decCost = ?, bitCostPercent = ? where intID = ?", {cost, costPercent, item});
    const int e = SaleTest::employee("01", "张三");
    if (!gain.isEmpty()) {
        // Empty parts are kept by this split, so "19,5,," gives the four fields indexed below. The
        // trailing commas in the data are therefore required.
        const QStringList g = gain.split(',');
        // An empty field is stored as null, which differs from the real 0 used in the fallback
        // rows.
        auto v = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s.toDouble()); };
        exec("insert into GainItem (intEmployeeID, intItemID, intItemOperateID, intItemOperateID2, "
             "intBillKind,"
             " intCardTypeID, intGainType, decGainValue, intGainType_A, decGainValue_A)"
             " values (?, ?, 0, 0, 1, 0, ?, ?, ?, ?)",
             {e, item, v(g[0]), v(g[1]), v(g[2]), v(g[3])});
    }
    const int entry = line(item, n, q, {{e, designated}}, gainFactor);
    // The calculation returns the employee's name and writes its result to the table, so both are
    // checked.
    QCOMPARE(DM_Sale->CalcEntryCommissionOwn(entry), QString("张三"));
    QCOMPARE(employeeRows(entry), QStringList{expected});
}

void tst_EntryCommission::savedLineShared()
{
    const int item = SaleTest::item("S1", "烫发", 0, 300);
    exec("update ProductItem set decGainRate = 20 where intID = ?", {item});
    const int a = SaleTest::employee("01", "A");
    const int b = SaleTest::employee("02", "B");
    const int c = SaleTest::employee("03", "C");
    exec("insert into GainItem (intEmployeeID, intItemID, intItemOperateID, intItemOperateID2, intBillKind,"
         " intCardTypeID, intGainType, decGainValue) values (?, ?, 0, 0, 1, 0, 19, 2), (?, ?, 0, 0, 1, 0, "
         "19, 1),"
         " (?, ?, 0, 0, 1, 0, 20, 5)",
         {a, item, b, item, c, item});
    // Mode "1" makes CalcEntryCommission divide one pool among the employees instead of paying
    // each on his own.
    DM_Employee->SetCalcItemGainType("1");

    // The pool is the item's 20 percent of 300, that is 60. The values 2 and 1 are weights here,
    // not percentages, and split it into 40 and 20.
    const int two = line(item, 300, 1, {{a, false}, {b, false}});
    QCOMPARE(DM_Sale->CalcEntryCommission(two), QString("A;B"));
    QCOMPARE(employeeRows(two), QStringList({"19|2|40.00", "19|1|20.00"}));

    // C's fixed 5 comes out of the pool first. The remaining 55 is split 2 to 1 into 36.67 and
    // 18.33.
    const int three = line(item, 300, 1, {{a, false}, {b, false}, {c, false}});
    QCOMPARE(DM_Sale->CalcEntryCommission(three), QString("A;B;C"));
    QCOMPARE(employeeRows(three), QStringList({"19|2|36.67", "19|1|18.33", "20|5|5.00"}));
    // The shares add up to the pool exactly.
    QCOMPARE(TestSql::value("select printf('%.4f', sum(decGainMoney)) from Sale_EntryEmployee"
                            " where intSaleEntryID = ? and intGainType = 19",
                            {three})
                 .toString(),
             QString("55.0000"));

    // Fixed amounts above the pool leave the rate employees nothing, not a
    // debt.
    const int small = line(item, 20, 1, {{a, false}, {c, false}}, 0.5);
    // 20 percent of 20 is 4, less than C's fixed 5. With the gain factor 0.5 C still gets 2.50,
    // and A is held at 0.00.
    DM_Sale->CalcEntryCommission(small);
    QCOMPARE(employeeRows(small), QStringList({"19|2|0.00", "20|5|2.50"}));
}

void tst_EntryCommission::savedLineRewrites()
{
    const int item = SaleTest::item("S1", "剪发", 0, 100);
    const int a = SaleTest::employee("01", "A");
    const int b = SaleTest::employee("02", "B");
    exec("insert into GainItem (intEmployeeID, intItemID, intItemOperateID, intItemOperateID2, intBillKind,"
         " intCardTypeID, intGainType, decGainValue) values (?, ?, 0, 0, 1, 0, 19, 10)",
         {a, item});
    const int entry = line(item, 100, 1, {{a, false}, {b, false}});
    // The trigger logs each updated row, even when the update sets the values it already had. That
    // is what makes a needless write visible.
    exec("create table UpdateLog (intID INTEGER)");
    exec("create trigger LogUpdates after update on Sale_EntryEmployee begin"
         " insert into UpdateLog values (new.intID); end");
    auto updates = [] { return TestSql::value("select count(*) from UpdateLog").toInt(); };

    // B has no parameters: money 0 as stored, but the type changes from 0
    // to 20, so his row is written too.
    DM_Sale->CalcEntryCommissionOwn(entry);
    QCOMPARE(employeeRows(entry), QStringList({"19|10|10.00", "20|0|0.00"}));
    QCOMPARE(updates(), 2);
    // Nothing has changed since the first run, so the own calculation writes no row and the count
    // stays at 2.
    DM_Sale->CalcEntryCommissionOwn(entry);
    QCOMPARE(updates(), 2);
    // A changed value with the same money is written.
    exec("update Sale_EntryEmployee set decGainValue = 3 where intSaleEntryID = ? and intEmployeeID = ?",
         {entry, b});
    exec("delete from UpdateLog");
    // Only B's row differs from the result, 3 against 0, so one update is logged although his
    // money is 0 before and after.
    DM_Sale->CalcEntryCommissionOwn(entry);
    QCOMPARE(updates(), 1);
    QCOMPARE(employeeRows(entry).value(1), QString("20|0|0.00"));

    exec("delete from UpdateLog");
    // The shared calculation does not compare first: it writes both rows on each run, 2 and then
    // 4.
    DM_Sale->CalcEntryCommissionShared(entry);
    QCOMPARE(updates(), 2);
    DM_Sale->CalcEntryCommissionShared(entry);
    QCOMPARE(updates(), 4);
}

void tst_EntryCommission::lineWithoutItemResetsEveryRow()
{
    const int a = SaleTest::employee("01", "A");
    const int b = SaleTest::employee("02", "B");
    // Item id 0 makes a line that belongs to no item. The rows are then given non-zero values, so
    // that a reset can be told from rows left alone.
    const int entry = line(0, 100, 1, {{a, false}, {b, true}});
    exec("update Sale_EntryEmployee set intGainType = 19, decGainValue = 5, decGainMoney = 5"
         " where intSaleEntryID = ?",
         {entry});
    // Both calculations clear type, value and money when there is no item, yet still return the
    // names of the employees.
    for (bool shared : {false, true}) {
        const QString names =
            shared ? DM_Sale->CalcEntryCommissionShared(entry) : DM_Sale->CalcEntryCommissionOwn(entry);
        QCOMPARE(names, QString("A;B"));
        QCOMPARE(employeeRows(entry), QStringList({"0|0|0.00", "0|0|0.00"}));
    }
    // An entry id of 0 and one that does not exist both give an empty result instead of an error.
    QCOMPARE(DM_Sale->CalcEntryCommission(0), QString());
    QCOMPARE(DM_Sale->CalcEntryCommission(98765), QString());
}

void tst_EntryCommission::lineOwn_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("gainBase");
    QTest::addColumn<int>("costBase");
    QTest::addColumn<bool>("costInCost");
    QTest::addColumn<QString>("employees");
    QTest::addColumn<QString>("expected");

    // Base mode 5 takes the employee's own turnover of 80 and ignores the 20 percent cost: 10
    // percent of 80 is 8.00.
    QTest::newRow("turnover is the base, no cost")
        << 100.0 << 100.0 << 1.0 << 1.0 << 5 << 1 << false << "10,0,20,0,80,0"
        << "8.00/80.00";
    QTest::newRow("rate on money less own cost")
        << 200.0 << 200.0 << 1.0 << 1.0 << 1 << 1 << false << "5,0,10,0,0,0"
        << "9.00/180.00";
    // The factor 0.5 leaves the fixed amount alone, 2 * 3 = 6.00, and halves only the rate: 10
    // percent of 200 becomes 10.00.
    QTest::newRow("gain factor on rates only")
        << 200.0 << 200.0 << 2.0 << 0.5 << 1 << 1 << false << "0,3,0,0,0,0;10,0,0,0,0,0"
        << "6.00/200.00;10.00/200.00";
    // The first employee is paid before cost, 10 percent of 100. With the option on, these 10
    // lower the base of the second to 90, so he gets 9.00. With it off, in the next row, both are
    // paid on 100.
    QTest::newRow("before-cost commission counts as cost")
        << 100.0 << 100.0 << 1.0 << 1.0 << 1 << 1 << true << "10,0,0,0,0,1;10,0,0,0,0,0"
        << "10.00/100.00;9.00/90.00";
    QTest::newRow("before-cost commission not counted")
        << 100.0 << 100.0 << 1.0 << 1.0 << 1 << 1 << false << "10,0,0,0,0,1;10,0,0,0,0,0"
        << "10.00/100.00;10.00/100.00";
    // The fixed cost counts per unit, 2 * 60 = 120 against 100, and sets the base to 0 as well as
    // the money.
    QTest::newRow("cost above base pays nothing")
        << 100.0 << 100.0 << 2.0 << 1.0 << 1 << 1 << false << "10,0,0,60,0,0"
        << "0.00/0.00";
    QTest::newRow("no rate") << 100.0 << 80.0 << 1.0 << 1.0 << 1 << 1 << false << "0,0,0,0,0,0"
                             << "0.00/80.00";
    // Mode 2 starts from the 120 before discount, for the gain and for the cost. The cost is 12,
    // the base 108 and the commission 10.80.
    QTest::newRow("before discount") << 120.0 << 100.0 << 1.0 << 1.0 << 2 << 2 << false << "10,0,10,0,0,0"
                                     << "10.80/108.00";
    QTest::newRow("paid money") << 120.0 << 100.0 << 1.0 << 1.0 << 3 << 1 << false << "10,0,0,0,0,0"
                                << "9.00/90.00";
}

void tst_EntryCommission::lineOwn()
{
    QFETCH(double, t);
    QFETCH(double, n);
    QFETCH(double, q);
    QFETCH(double, f);
    QFETCH(int, gainBase);
    QFETCH(int, costBase);
    QFETCH(bool, costInCost);
    QFETCH(QString, employees);
    QFETCH(QString, expected);
    // Each row is called with 90 paid and 50 paid from funds. Only the row with base mode 3 shows
    // it: its base is 90, so the 50 is not added.
    TEntryCommissionCall call = callOf(t, n, q, 100, f, employees, 90, 50);
    TEntryCommission::TLineOptions o;
    o.gainBaseMode = gainBase;
    o.costBaseMode = costBase;
    o.beforeCostGainInCost = costInCost;
    TEntryCommission::LineOwn(call, o);
    QCOMPARE(resultOf(call), expected);
}

void tst_EntryCommission::lineShared_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("gainBase");
    QTest::addColumn<bool>("costInCost");
    QTest::addColumn<bool>("orgRate");
    QTest::addColumn<QString>("employees");
    QTest::addColumn<QString>("expected");

    // The rates of 30 and 20 are paid as percentages of the pool of 100. The employee with rate
    // 100 does not get 100 but the 50 left over.
    QTest::newRow("rest-taker takes what is left") << 100.0 << 100.0 << 100.0 << 1.0 << 1 << false << false
                                                   << "100,0,0,0,0,0,40;30,0,0,0,0,0,30;20,0,0,0,0,0,30"
                                                   << "50.00/100.00;30.00/100.00;20.00/100.00";
    // With no share given the employees count equally. The cost of 10 percent is taken once, not
    // once per employee, so the base is 90 and each gets half of it.
    QTest::newRow("no shares count equal shares")
        << 100.0 << 100.0 << 100.0 << 1.0 << 1 << false << false << "50,0,10,0,0,0,0;50,0,10,0,0,0,0"
        << "45.00/90.00;45.00/90.00";
    // 300 with the gain factor 0.5 is 150, and the total rate of 20 percent makes a pool of 30.
    // The rates 2 and 1 split it into 20 and 10. Shares of -1 are treated like missing ones.
    QTest::newRow("empty shares count equal shares")
        << 300.0 << 300.0 << 20.0 << 0.5 << 1 << false << false << "2,0,0,0,0,0,-1;1,0,0,0,0,0,-1"
        << "20.00/150.00;10.00/150.00";
    QTest::newRow("no rates to share by")
        << 100.0 << 100.0 << 100.0 << 1.0 << 1 << false << false << "0,0,0,0,0,0,50;0,0,0,0,0,0,50"
        << "0.00/100.00;0.00/100.00";
    // The shares add up to 50, so only half of the 200 forms the pool, and the rates 60 and 40
    // divide these 100.
    QTest::newRow("shares below 100 shrink the pool")
        << 200.0 << 200.0 << 100.0 << 1.0 << 1 << false << true << "60,0,0,0,0,0,30;40,0,0,0,0,0,20"
        << "60.00/100.00;40.00/100.00";
    // The fixed 5 for each of 2 units is paid first and counted as cost, which lowers the base
    // from 100 to 90. The rate of 50 takes 45 and the rate of 100 the remaining 45.
    QTest::newRow("fixed first, counted as cost") << 100.0 << 100.0 << 100.0 << 1.0 << 1 << true << false
                                                  << "0,5,0,0,0,0,0;100,0,0,0,0,0,0;50,0,0,0,0,0,0"
                                                  << "10.00/100.00;45.00/90.00;45.00/90.00";
    // The cost of 2 * 200 exceeds the pool. Unlike LineOwn, which sets 0, this leaves the money at
    // the 7 passed in, while the base is still set to 100.
    QTest::newRow("cost above pool keeps what was passed")
        << 100.0 << 100.0 << 100.0 << 1.0 << 1 << false << false << "50,0,0,200,0,0,100"
        << "7.00/100.00";
    QTest::newRow("before discount base")
        << 120.0 << 100.0 << 100.0 << 1.0 << 2 << false << false << "100,0,0,0,0,0,100"
        << "120.00/120.00";
}

void tst_EntryCommission::lineShared()
{
    QFETCH(double, t);
    QFETCH(double, n);
    QFETCH(double, r);
    QFETCH(double, f);
    QFETCH(int, gainBase);
    QFETCH(bool, costInCost);
    QFETCH(bool, orgRate);
    QFETCH(QString, employees);
    QFETCH(QString, expected);
    // The amount is 2 in every row, so the fixed amounts and fixed costs in the data count twice.
    TEntryCommissionCall call = callOf(t, n, 2, r, f, employees);
    TEntryCommission::TLineOptions o;
    o.gainBaseMode = gainBase;
    o.beforeCostGainInCost = costInCost;
    o.useItemOperateOrgRate = orgRate;
    TEntryCommission::LineShared(call, o);
    QCOMPARE(resultOf(call), expected);
}

void tst_EntryCommission::callbackFollowsSettings()
{
    const QString one = "10,0,0,0,80,0,100";
    // Each run builds a new call with the starting value 7, so no result can carry over from the
    // setting tried before.
    auto run = [&] {
        TEntryCommissionCall call = callOf(100, 100, 1, 100, 1, one);
        DM_Sale->CalcEntryCommissionCallback(call);
        return resultOf(call);
    };
    // A mode that is neither "0" nor "1" calculates nothing, and money and base keep the values
    // passed in.
    DM_Employee->SetCalcItemGainType("7");
    QCOMPARE(run(), QString("7.00/7.00"));
    DM_Employee->SetCalcItemGainType("0");
    QCOMPARE(run(), QString("10.00/100.00"));
    // Shared mode gives the only employee the whole pool of 100, whereas his own 10 percent in
    // mode "0" paid 10.
    DM_Employee->SetCalcItemGainType("1");
    QCOMPARE(run(), QString("100.00/100.00"));
    DM_Employee->SetCalcItemGainType("0");
    // Settings take effect at the next call without a reload. Base mode 5 uses the turnover of 80,
    // so 10 percent is 8.00.
    DM_Employee->SetGainBaseMoneyMode(5);
    QCOMPARE(run(), QString("8.00/80.00"));
}

KORVANE_TEST_MAIN(tst_EntryCommission)

} // namespace tst_EntryCommission_unit
#include "tst_EntryCommission.moc"
