// The audit sheet's data: which bills and lines a day lists, the filters,
// the commission rows of a line with their defaults and turnover money, the
// save of a line's employees (merged bills included), the audit mark and
// the day's recalculation.
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "sales/BillTrialCommissionRows.h"
#include "sales/BillTrialSheet.h"
#include "sales/SaleEntryRecords.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QScopeGuard>
#include <QtTest>

namespace tst_BillTrialSheet_unit {

using AccountTest::exec;
using AccountTest::scalar;
using SaleTest::insert;

namespace {

// sheet() opens this day and dayBill() stamps bills with it, so the two agree by default.
// auditMarkAndDayCommands() repeats it as QDate(2025, 3, 5) and the day after, and one bill is
// dated 4 March to fall outside it; a new value has to be carried there too.
const QString kDay = QStringLiteral("2025-03-05");

// A bill of the day (settled unless told), with its extra code, cashier,
// buyer type and gain factor.
int dayBill(const QString& code, const QString& addCode = QString(), int parent = 0, int cashier = 5,
            int buyerType = 1, const QVariant& factor = QVariant(),
            const QString& fillDate = kDay + " 10:00:00", bool settled = true, int backOut = 0)
{
    // An empty extra code, a parent of 0 and an unsettled bill's account time go in as NULL, not
    // as empty text or zero. A settled bill is accounted at its fill time. The GUID is built from
    // the bill code, so two bills of one test need different codes to get different GUIDs.
    return insert(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, intParentBillID, intAccountManID, intBuyerType,"
        " decGainMoneyRote, dtmFillDate, dtmAccountTime, intBackOut, uGUID)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {code, addCode.isEmpty() ? QVariant() : QVariant(addCode), parent ? QVariant(parent) : QVariant(),
         cashier, buyerType, factor, fillDate, settled ? QVariant(fillDate) : QVariant(), backOut,
         "G-" + code});
}

// Stores a commission row behind the sheet's back and returns its id. The fixed 7 % commission and
// 80 % turnover differ from the 5 % or 10 % the tests give the item, so a row still showing 7 and
// 80 has not been recalculated. No commission money is stored.
int storedEmployee(int billId, int entryId, int employeeId, int operate = 0, int operate2 = 0)
{
    return insert(
        "insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, intItemOperate,"
        " intItemOperate2, intGainType, decGainValue, decTurnoverRate)"
        " values (?, ?, ?, ?, ?, 19, 7, 80)",
        {billId, entryId, employeeId, operate, operate2});
}

} // namespace

// Each test fills the database first, then calls sheet() to open the day, and reads lines through
// entryOf(), which looks in the sheet opened last. Results are checked both in the sheet's own
// lists and in the tables, and m_recalcBills tells which bills it wanted rebuilt.
class tst_BillTrialSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dayListsSettledLiveBillsAndMergedLines();
    void filters_data();
    void filters();
    void slotRowsShowThreeAndKeepTheFourth();
    void stepRowsFollowTheItemThenItsKind();
    void saveWorksOutCommissionAndTurnover();
    void setTurnoverOfZeroCounts_data();
    void setTurnoverOfZeroCounts();
    void mergedLineKeepsItsOwnBill();
    void editRulesOfTheRows();
    void turnoverMoney_data();
    void turnoverMoney();
    void auditMarkAndDayCommands();
    void changedOnAnotherWorkstation_data();
    void changedOnAnotherWorkstation();

private:
    // The reference is to m_sheet's object: another call in the same test replaces that object,
    // and references taken from the earlier one must not be used again.
    TBillTrialSheet& sheet(const TBillTrialOptions& options = {});
    const TTrialEntry& entryOf(int billId2, int entryId);

    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TBillTrialSheet> m_sheet;
    // Ids of the bills whose turnover the sheet asked to rebuild, in order and with repeats. The
    // hook only records them. A second sheet() call within a test goes on appending to the same
    // list.
    QList<int> m_recalcBills;
    // Id of the item "001", which has no steps of its own until a test adds some; without them its
    // lines show the numbered commission slots.
    int m_cut = 0;
    int m_ann = 0;
    int m_bob = 0;
    int m_cid = 0;
    int m_dan = 0;
};

// Qt Test runs this before every test function and every data row, so no bill carries over between
// rows. The DAO is bound to DMSys's connection after the fixture is made, and the item and
// employees are inserted last. dm_DAO is a plain global pointer that cleanup() has to delete.
void tst_BillTrialSheet::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_cut = SaleTest::item("001", "剪发", 0, 100);
    m_ann = SaleTest::employee("01", "安");
    m_bob = SaleTest::employee("02", "波");
    m_cid = SaleTest::employee("03", "辞");
    m_dan = SaleTest::employee("04", "丹");
    m_recalcBills.clear();
}

// Takes things down in the reverse order of init(): the sheet was built on the connection and its
// hook points at this object, so it goes before the DAO and the fixture. Qt Test calls this after
// a failed test as well.
void tst_BillTrialSheet::cleanup()
{
    m_sheet.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    // This hook belongs to the class, not to one sheet, so it outlives m_sheet.
    // auditMarkAndDayCommands() puts in a lambda holding a reference to a local list; left in
    // place, it would point at a dead variable in the next test.
    TBillTrialSheet::RecalcDaysTurnover() = {};
    m_fx.reset();
}

TBillTrialSheet& tst_BillTrialSheet::sheet(const TBillTrialOptions& options)
{
    // A copy, so the default calculation can be filled in without changing the caller's options. A
    // calculation the test has set itself is kept. The default captures nothing and looks up
    // DM_Sale when it is called.
    TBillTrialOptions o = options;
    if (!o.calcCommission)
        o.calcCommission = [](TEntryCommissionCall& call) { DM_Sale->CalcEntryCommissionCallback(call); };
    m_sheet = std::make_unique<TBillTrialSheet>(DMSys->Connection(), o);
    // Set after the sheet is built and before the day is opened, so requests made from then on are
    // recorded. Only the bill id is kept; the second argument is ignored.
    m_sheet->RecalcBillTurnover = [this](int billId, int) { m_recalcBills << billId; };
    m_sheet->OpenDay(kDay);
    return *m_sheet;
}

// Finds a line by the bill it is listed under, which for a merged line may be the parent and not
// the bill that owns it. The reference points into the sheet, so it lasts no longer than m_sheet;
// take a copy where the sheet may reload the day.
const TTrialEntry& tst_BillTrialSheet::entryOf(int billId2, int entryId)
{
    const TTrialEntry* e = m_sheet->Entry(billId2, entryId);
    // qFatal ends the whole test program, not just this test: a missing line means the test's own
    // data is wrong, and there is no entry to return a reference to.
    if (!e)
        qFatal("no such line");
    return *e;
}

// Four bills of the day's list rules (one good, three left out) stand beside a parent and its
// merged child. The child's code 0006 sorts before the parent's 0007, which is what makes the
// plain order and the grouped order differ.
void tst_BillTrialSheet::dayListsSettledLiveBillsAndMergedLines()
{
    const int plain = dayBill("0001");
    dayBill("0002", QString(), 0, 5, 1, QVariant(), kDay + " 11:00:00", true, 1); // backed out
    dayBill("0003", QString(), 0, 5, 1, QVariant(), kDay + " 11:00:00", false);   // not settled
    dayBill("0004", QString(), 0, 5, 1, QVariant(), "2025-03-04 10:00:00");       // another day
    const int parent = dayBill("0007", QString(), 0, 5, 1, 0.8);
    // The child's own factor 0.5 is there to be overruled: the sheet must report the parent's 0.8
    // for it.
    const int child = dayBill("0006", QString(), parent, 5, 1, 0.5);
    const int e1 = SaleTest::entry(plain, m_cut, 1, 1, 100, 1);
    const int e2 = SaleTest::entry(parent, m_cut, 1, 1, 100, 1);
    const int e3 = SaleTest::entry(child, m_cut, 1, 2, 50, 0.9);

    TBillTrialSheet& s = sheet();
    auto codes = [](const QList<TTrialBill>& bills) {
        QStringList out;
        for (const TTrialBill& b : bills)
            out << b.billCode;
        return out;
    };
    TTrialFilter f;
    QCOMPARE(codes(s.FilteredBills(f)), QStringList({"0001", "0006", "0007"}));
    // Grouping puts a merged bill straight after its parent. The sort key is the parent's code
    // followed by its own, 0007 + 0006 = 00070006, so 0006 moves behind 0007.
    f.unionTogether = true;
    QCOMPARE(codes(s.FilteredBills(f)), QStringList({"0001", "0007", "0006"}));

    // The merged bill is listed with its own line and the parent's factor;
    // its line shows again under the parent, marked.
    const TTrialBill* c = s.Bill(child);
    QVERIFY(c && c->unionBill);
    QCOMPARE(c->gainFactor, 0.8);
    QCOMPARE(c->billCode2, QString("00070006"));
    // The plain bill was stored with a NULL factor, which counts as 1 and not as 0.
    QCOMPARE(s.Bill(plain)->gainFactor, 1.0);
    QCOMPARE(s.EntriesOf(child).size(), 1);
    // The same line is listed twice with different marks: unmarked under the bill that owns it,
    // marked under the parent. In both places billId names the owner, here the child.
    QVERIFY(!s.EntriesOf(child).first().unionBill);
    const QList<TTrialEntry> underParent = s.EntriesOf(parent);
    QCOMPARE(underParent.size(), 2);
    QCOMPARE(underParent.at(0).id, e2);
    QCOMPARE(underParent.at(1).id, e3);
    QVERIFY(underParent.at(1).unionBill);
    QCOMPARE(underParent.at(1).billId, child);
    QCOMPARE(s.EntriesOf(plain).first().id, e1);

    // An empty or unknown day lists nothing.
    s.OpenDay("2025-03-01");
    QVERIFY(s.Bills().isEmpty());
    s.OpenDay(QString());
    QVERIFY(s.Bills().isEmpty());
}

// Zero in cashier, audit or range means no restriction, and so does an empty prefix. Audit 1 keeps
// audited bills and 2 the others; range 1 keeps non-card bills and 2 card bills. Each row sets one
// filter alone, so combinations are not covered.
void tst_BillTrialSheet::filters_data()
{
    QTest::addColumn<int>("cashier");
    QTest::addColumn<int>("audit");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("range");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("all") << 0 << 0 << "" << 0 << QStringList{"0001", "0002", "0003", "0004"};
    QTest::newRow("prefix A1") << 0 << 0 << "A1" << 0 << QStringList{"0001"};
    QTest::newRow("prefix lower case") << 0 << 0 << "a1" << 0 << QStringList{"0001"};
    QTest::newRow("quote is plain text") << 0 << 0 << "A1'" << 0 << QStringList{};
    // Taken as an SQL wildcard, %1 would match all four extra codes (A12, BA1, C1, X%1), since
    // each holds a 1. As plain text it must match none, because no code begins with %1.
    QTest::newRow("percent is plain text") << 0 << 0 << "%1" << 0 << QStringList{};
    QTest::newRow("cashier 6") << 6 << 0 << "" << 0 << QStringList{"0003"};
    QTest::newRow("audited") << 0 << 1 << "" << 0 << QStringList{"0004"};
    QTest::newRow("not audited") << 0 << 2 << "" << 0 << QStringList{"0001", "0002", "0003"};
    QTest::newRow("card bills") << 0 << 0 << "" << 2 << QStringList{"0002"};
    QTest::newRow("non-card bills") << 0 << 0 << "" << 1 << QStringList{"0001", "0003", "0004"};
}

void tst_BillTrialSheet::filters()
{
    QFETCH(int, cashier);
    QFETCH(int, audit);
    QFETCH(QString, prefix);
    QFETCH(int, range);
    QFETCH(QStringList, codes);
    dayBill("0001", "A12");
    // BA1 holds A1 but does not begin with it, so the prefix rows must leave this bill out. Its
    // buyer type 3 is the only one here that counts as a card bill; type 4 on the next bill does
    // not.
    dayBill("0002", "BA1", 0, 5, 3);
    dayBill("0003", "C1", 0, 6, 4);
    const int audited = dayBill("0004", "X%1");
    // A bill counts as audited once intTrialer holds an auditor's id; there is no separate flag.
    exec("update Sale_Bill set intTrialer = 5 where intID = ?", {audited});

    TTrialFilter f;
    f.cashierId = cashier;
    f.audit = audit;
    f.addCodePrefix = prefix;
    f.range = range;
    QStringList got;
    for (const TTrialBill& b : sheet().FilteredBills(f))
        got << b.billCode;
    QCOMPARE(got, codes);
}

// Four stored employees meet three slots. The first three fill the slots in the order they were
// stored, and the fourth is never handed to the caller, so a save must not take its absence from
// the rows as a deletion.
void tst_BillTrialSheet::slotRowsShowThreeAndKeepTheFourth()
{
    const int bill = dayBill("0001");
    const int entry = SaleTest::entry(bill, m_cut, 1, 1, 100, 1);
    const int r1 = storedEmployee(bill, entry, m_ann);
    storedEmployee(bill, entry, m_bob);
    storedEmployee(bill, entry, m_cid);
    const int r4 = storedEmployee(bill, entry, m_dan);

    TBillTrialSheet& s = sheet();
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(bill, entry));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).operateName, QString("第①个提成"));
    QCOMPARE(rows.at(2).operateName, QString("第③个提成"));
    QCOMPARE(rows.at(0).id, r1);
    QCOMPARE(rows.at(0).employeeName, QString("安"));
    // The stored gain type 19 makes the value 7 a percentage: it lands in gainRate, and gainValue,
    // the fixed amount, stays empty.
    QCOMPARE(rows.at(0).gainRate, std::optional<double>(7));
    QVERIFY(!rows.at(0).gainValue);
    QCOMPARE(rows.at(2).employeeId, m_cid);

    // Clearing the first employee deletes its row; the fourth stays as it was.
    s.SetEmployee(rows[0], 0, entryOf(bill, entry), *s.Bill(bill));
    s.SaveCommissionRows(bill, entryOf(bill, entry), rows);
    // The save works on the caller's rows: after the deletion the slot's id is back to 0, so a
    // later save would treat it as a new row and not as an update of a deleted one.
    QCOMPARE(rows.at(0).id, 0);
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee where intID = ?", {r1}).toInt(), 0);
    QCOMPARE(SaleFixture::rows(QString("select intEmployeeID, intGainType, decGainValue, decTurnoverRate"
                                       " from Sale_EntryEmployee where intID = %1")
                                   .arg(r4)),
             QStringList{QString("%1|19|7|80").arg(m_dan)});
    // The names stored on the line come from the slots alone. The fourth employee's row still
    // exists, yet the name is not in the list.
    QCOMPARE(scalar("select vhrEmployeeName from Sale_BillEntry where intID = ?", {entry}).toString(),
             QString("波;辞"));
    QCOMPARE(m_recalcBills, QList<int>{bill});

    // Slot titles given by the opener replace the three.
    TBillTrialOptions two;
    two.slotTitles = QStringList{"主", "助"};
    // C++17 evaluates sheet(two) before its argument, so entryOf() already looks in the new sheet.
    // The earlier reference s is dead from here on. Three employee rows are still stored, but two
    // titles give two rows.
    QCOMPARE(sheet(two).LoadCommissionRows(entryOf(bill, entry)).size(), 2);
}

// Covers the three sources of a line's rows in turn: the item's own steps, then the steps of the
// kind its category is linked to, and the numbered slots where neither applies.
void tst_BillTrialSheet::stepRowsFollowTheItemThenItsKind()
{
    const int bill = dayBill("0001");
    // The item's own steps.
    const int wash =
        insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '01', '洗', 30)",
               {m_cut});
    const int trim =
        insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '02', '剪', 70)",
               {m_cut});
    // A second item takes its category's kind.
    const int category = SaleTest::baseData("烫染");
    const int perm = SaleTest::item("002", "烫发", 0, 300, QString(), 0, 0, 0, category);
    const int kind = insert("insert into Item_OperateKind (vhrCode, vhrName) values ('01', '烫')");
    const int roll = insert("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate)"
                            " values (?, '01', '卷', 60)",
                            {kind});
    // The only link between the second item and the step: item to category, category to kind, kind
    // to its details. Without this row the item would have no steps.
    insert("insert into ItemCate_DefaultOperate (intOperateKindID, intCateID) values (?, ?)",
           {kind, category});
    const int stopped = SaleTest::item("003", "停用", 0, 10, QString(), 1);
    insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '01', '洗', 30)",
           {stopped});

    const int e1 = SaleTest::entry(bill, m_cut, 1, 1, 100, 1);
    const int e2 = SaleTest::entry(bill, perm, 1, 1, 300, 1);
    const int e3 = SaleTest::entry(bill, stopped, 1, 1, 10, 1);
    storedEmployee(bill, e1, m_ann, trim);
    // An employee stored on an unknown step gets no row: two steps give two rows below, not three.
    storedEmployee(bill, e1, m_bob, 9999); // no such step
    storedEmployee(bill, e2, m_cid, 0, roll);

    TBillTrialSheet& s = sheet();
    const QList<TTrialCommissionRow> own = s.LoadCommissionRows(entryOf(bill, e1));
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0).operateId, wash);
    // A step nobody is stored on still gets its row, with employee 0, so that someone can be
    // entered there.
    QCOMPARE(own.at(0).employeeId, 0);
    QCOMPARE(own.at(1).operateName, QString("剪"));
    QCOMPARE(own.at(1).operateRate, std::optional<double>(70));
    QCOMPARE(own.at(1).employeeId, m_ann);
    const QList<TTrialCommissionRow> byKind = s.LoadCommissionRows(entryOf(bill, e2));
    QCOMPARE(byKind.size(), 1);
    // Steps taken from a kind are identified by operateId2, the item's own by operateId. The two
    // ids come from different tables, so they must not be mixed up when a stored employee is
    // matched to a step.
    QCOMPARE(byKind.at(0).operateId2, roll);
    QCOMPARE(byKind.at(0).employeeId, m_cid);
    // A stopped item has no steps: the slots.
    QCOMPARE(s.LoadCommissionRows(entryOf(bill, e3)).size(), 3);
}

// With the line at 2 x 100 = 200, the 10 % cost takes off 20 and 5 % of the remaining 180 is 9 for
// each employee. Turnover is worked out separately from the 200: all of it for the first employee,
// 60 % or 120 for the second, whose commission is not lowered by that rate.
void tst_BillTrialSheet::saveWorksOutCommissionAndTurnover()
{
    // The item's own defaults: 5 % commission, 10 % cost.
    exec("update ProductItem set intGainType = 19, decGainValue = 5, decCost = 10, bitCostPercent = 1"
         " where intID = ?",
         {m_cut});
    const int bill = dayBill("0001");
    const int entry = SaleTest::entry(bill, m_cut, 1, 2, 100, 1); // N 200
    // Bob's turnover is set for him: 60 %.
    insert("insert into Item_EmployeeTurnover (intEmployeeID, intItemID, intItemOperateID, intItemOperateID2,"
           " intBillKind, intCardTypeID, intSpecifyMode, decTurnoverRate) values (?, ?, 0, 0, 1, 0, 1, 60)",
           {m_bob, m_cut});
    DM_Employee = new TDM_Employee;
    // With "0" the employees do not share: each gets the full 9. mergedLineKeepsItsOwnBill() uses
    // "1", where one pool is divided among them.
    DM_Employee->SetCalcItemGainType("0");

    TBillTrialSheet& s = sheet();
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(bill, entry));
    s.SetEmployee(rows[0], m_ann, entryOf(bill, entry), *s.Bill(bill));
    QCOMPARE(rows.at(0).gainRate, std::optional<double>(5));
    QCOMPARE(rows.at(0).costRate, std::optional<double>(10));
    QVERIFY(!rows.at(0).turnoverRate);
    s.SetEmployee(rows[1], m_bob, entryOf(bill, entry), *s.Bill(bill));
    QCOMPARE(rows.at(1).turnoverRate, std::optional<double>(60));
    // A typed rate of exactly 100 is what an empty one means.
    rows[0].turnoverRate = 100;
    // The typed 100 is stored as NULL, which the text below shows as "-", while the turnover money
    // is still the full 200.
    s.SaveCommissionRows(bill, entryOf(bill, entry), rows);

    QCOMPARE(SaleFixture::rows(QString("select intSaleBillID, intEmployeeID, vhrEmployeeCode, intGainType,"
                                       " decGainValue, decGainMoney, decCostRate, decTurnoverRate,"
                                       " decTurnoverMoney, vhrItemOperateName"
                                       " from Sale_EntryEmployee where intSaleEntryID = %1 order by intID")
                                   .arg(entry)),
             QStringList({QString("%1|%2|01|19|5|9|10|-|200|-").arg(bill).arg(m_ann),
                          QString("%1|%2|02|19|5|9|10|60|120|-").arg(bill).arg(m_bob)}));
    // The save writes the new record's id back into the row, so saving the same rows again can
    // update it instead of inserting a second one.
    QVERIFY(rows.at(0).id > 0);
    QCOMPARE(rows.at(0).gainMoney, std::optional<Money>(Money::fromInt(9)));

    // Read back: the rate shows as a grey 100, the derived amount is the base.
    const QList<TTrialCommissionRow> back = s.LoadCommissionRows(entryOf(bill, entry));
    QVERIFY(!back.at(0).turnoverRate);
    QCOMPARE(s.DerivedTurnoverRate(back.at(0), entryOf(bill, entry)), std::optional<double>(100));
    QCOMPARE(s.DerivedTurnoverAmount(back.at(1), entryOf(bill, entry)),
             std::optional<Money>(Money::fromInt(120)));
    delete DM_Employee;
    DM_Employee = nullptr;
}

// The line's base is 200. A set zero is a real value and gives 0, whereas a negative rate, or a
// record with both columns NULL, counts as nothing set and gives the whole 200. A rate of 60 gives
// 120, and a fixed amount of 30 is taken as it is.
void tst_BillTrialSheet::setTurnoverOfZeroCounts_data()
{
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("shown");    // rate|amount, "-" for none
    QTest::addColumn<QString>("turnover"); // the row's turnover money
    QTest::newRow("rate 0") << QVariant(0) << QVariant() << "0|-"
                            << "0";
    QTest::newRow("amount 0") << QVariant() << QVariant(0) << "-|0"
                              << "0";
    QTest::newRow("rate 60") << QVariant(60) << QVariant() << "60|-"
                             << "120";
    QTest::newRow("amount 30") << QVariant() << QVariant(30) << "-|30"
                               << "30";
    QTest::newRow("negative rate: none") << QVariant(-5) << QVariant() << "-|-"
                                         << "200";
    QTest::newRow("row without values: none") << QVariant() << QVariant() << "-|-"
                                              << "200";
}

void tst_BillTrialSheet::setTurnoverOfZeroCounts()
{
    QFETCH(QVariant, rate);
    QFETCH(QVariant, amount);
    QFETCH(QString, shown);
    QFETCH(QString, turnover);
    const int bill = dayBill("0001");
    const int entry = SaleTest::entry(bill, m_cut, 1, 2, 100, 1); // N 200
    insert("insert into Item_EmployeeTurnover (intEmployeeID, intItemID, intItemOperateID, intItemOperateID2,"
           " intBillKind, intCardTypeID, intSpecifyMode, decTurnoverRate, decTurnoverValue)"
           " values (?, ?, 0, 0, 1, 0, 1, ?, ?)",
           {m_bob, m_cut, rate, amount});
    DM_Employee = new TDM_Employee;
    DM_Employee->SetCalcItemGainType("0");
    // A failing QCOMPARE returns from the function at once; the guard still frees the global then,
    // so the next data row starts without it.
    auto freeEmployee = qScopeGuard([] {
        delete DM_Employee;
        DM_Employee = nullptr;
    });

    TBillTrialSheet& s = sheet();
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(bill, entry));
    s.SetEmployee(rows[0], m_bob, entryOf(bill, entry), *s.Bill(bill));
    const TTrialCommissionRow& r = rows.at(0);
    // Rate and amount are joined into one text so that an empty value ("-") and a zero ("0")
    // cannot be taken for each other.
    QCOMPARE((r.turnoverRate ? QString::number(*r.turnoverRate) : QString("-")) + '|' +
                 (r.turnoverValue ? r.turnoverValue->toString(0) : QString("-")),
             shown);
    // Missing money would show as -1, which no row expects, and so cannot pass for a true zero.
    QCOMPARE(s.TurnoverMoney(r, entryOf(bill, entry)).value_or(Money::fromInt(-1)).toString(0), turnover);
}

// The line belongs to the child but is edited under the parent. The pool is 30 % of 100 = 30,
// times the parent's factor 2 = 60, and two employees sharing equally get 30 each.
void tst_BillTrialSheet::mergedLineKeepsItsOwnBill()
{
    const int parent = dayBill("0001", QString(), 0, 5, 1, 2.0);
    const int child = dayBill("0002", QString(), parent);
    const int entry = SaleTest::entry(child, m_cut, 1, 1, 100, 1);
    const int kept = storedEmployee(parent, entry, m_ann); // an older row keyed by the parent
    exec("update Sale_EntryEmployee set decGainValue = 10 where intID = ?", {kept});
    // A pool of 30 % of the line, times the parent's factor 2.
    exec("update ProductItem set intGainType = 19, decGainValue = 10, decGainRate = 30 where intID = ?",
         {m_cut});
    DM_Employee = new TDM_Employee;
    // The shared method on an item without steps: the employees share equally.
    DM_Employee->SetCalcItemGainType("1");

    TBillTrialSheet& s = sheet();
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(parent, entry));
    s.SetEmployee(rows[1], m_bob, entryOf(parent, entry), *s.Bill(parent));
    s.SaveCommissionRows(parent, entryOf(parent, entry), rows);
    // The older row keeps the parent's id it was stored with, while the new one is filed under the
    // child, the line's owner, although the save was called with the parent. Both are worked out
    // anew.
    QCOMPARE(SaleFixture::rows(QString("select intID, intSaleBillID, decGainMoney from Sale_EntryEmployee"
                                       " where intSaleEntryID = %1 order by intID")
                                   .arg(entry)),
             QStringList({QString("%1|%2|30").arg(kept).arg(parent),
                          QString("%1|%2|30").arg(rows.at(1).id).arg(child)}));
    // The rebuild covers the line's bill.
    QCOMPARE(m_recalcBills, QList<int>{child});
    // The names are read from the line as listed under the child, so a save made through the
    // parent's listing has to reach that copy as well.
    QCOMPARE(entryOf(child, entry).employeeName, QString("安;波"));
    delete DM_Employee;
    DM_Employee = nullptr;
}

// Checks the grid model over one stored row. Percentage and fixed amount exclude each other for
// commission, turnover and cost alike: entering one empties the other, so a row never carries
// both.
void tst_BillTrialSheet::editRulesOfTheRows()
{
    const int bill = dayBill("0001");
    const int entry = SaleTest::entry(bill, m_cut, 1, 1, 100, 1);
    storedEmployee(bill, entry, m_ann);
    TBillTrialSheet& s = sheet();
    TBillTrialCommissionRows model(&s);
    model.Load(bill, entry);
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.IsEditable());
    // Attached after Load(), so only the edits are counted. Four cells are then changed but the
    // signal comes once, when the row set first becomes modified.
    QSignalSpy modified(&model, &TBillTrialCommissionRows::ModifiedChanged);
    using R = TBillTrialCommissionRows;
    QVERIFY(model.setData(model.index(0, R::ColGainValue), "12"));
    QVERIFY(!model.Rows().at(0).gainRate);
    QCOMPARE(model.Rows().at(0).gainValue, std::optional<Money>(Money::fromInt(12)));
    QVERIFY(model.setData(model.index(0, R::ColTurnoverValue), "30"));
    QVERIFY(!model.Rows().at(0).turnoverRate);
    QVERIFY(model.setData(model.index(0, R::ColCostRate), "15"));
    QVERIFY(model.setData(model.index(0, R::ColCostValue), "2"));
    QVERIFY(!model.Rows().at(0).costRate);
    QCOMPARE(modified.count(), 1);
    QVERIFY(model.IsModified());
    // Commission money is not worked out while typing; it stays empty until a save fills it in.
    QCOMPARE(model.data(model.index(0, R::ColGainMoney)).toString(), QString());
    // The derived turnover rate shows grey: 30 of 100.
    QCOMPARE(model.data(model.index(0, R::ColTurnoverRate)).toString(), QString("30.00"));
    QVERIFY(model.data(model.index(0, R::ColTurnoverRate), Qt::ForegroundRole).isValid());
    // Only a worked-out value has its own text colour. The amount was typed, so its cell returns
    // none.
    QVERIFY(!model.data(model.index(0, R::ColTurnoverValue), Qt::ForegroundRole).isValid());

    // A text that is not a number is refused with a message.
    QVERIFY(!model.setData(model.index(0, R::ColGainRate), "abc"));
    QCOMPARE(m_fx->messenger.messages.size(), 1);

    // Brings back the values as loaded: the commission rate is 7 again and the turnover rate is
    // the stored 80, no longer the 30 derived from the typed amount.
    model.Revert();
    QVERIFY(!model.IsModified());
    QCOMPARE(model.Rows().at(0).gainRate, std::optional<double>(7));
    QCOMPARE(model.data(model.index(0, R::ColTurnoverRate)).toString(), QString("80.00"));
}

// Cost counts only when it is taken off first. Then a fixed 40 leaves 160, of which 50 % is 80; a
// fixed 300 exceeds the 200 and gives 0, not a negative; and 10 % is taken of 250, the total
// before discount, so 200 - 25 = 175.
void tst_BillTrialSheet::turnoverMoney_data()
{
    QTest::addColumn<bool>("costFirst");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("costRate");
    QTest::addColumn<QVariant>("fixedCost");
    QTest::addColumn<double>("money");
    // The line: discounted total 200, total before discount 250.
    QTest::newRow("empty rate is 100")
        << false << QVariant() << QVariant() << QVariant() << QVariant() << 200.0;
    QTest::newRow("rate") << false << QVariant(60.0) << QVariant() << QVariant(10.0) << QVariant() << 120.0;
    QTest::newRow("amount wins") << false << QVariant() << QVariant(35.0) << QVariant() << QVariant() << 35.0;
    QTest::newRow("cost first, fixed")
        << true << QVariant(50.0) << QVariant() << QVariant() << QVariant(40.0) << 80.0;
    QTest::newRow("cost first, fixed above base")
        << true << QVariant() << QVariant() << QVariant() << QVariant(300.0) << 0.0;
    QTest::newRow("cost first, rate on cost base")
        << true << QVariant() << QVariant() << QVariant(10.0) << QVariant() << 175.0;
    QTest::newRow("cost off, cost ignored")
        << false << QVariant() << QVariant() << QVariant(10.0) << QVariant(40.0) << 200.0;
}

void tst_BillTrialSheet::turnoverMoney()
{
    QFETCH(bool, costFirst);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, amount);
    QFETCH(QVariant, costRate);
    QFETCH(QVariant, fixedCost);
    QFETCH(double, money);
    TBillTrialOptions o;
    o.costBeforeTurnover = costFirst;
    o.costBaseMode = 2; // the cost on the total before discount
    // No day is opened: TurnoverMoney() needs just the row, the line and the options, so both are
    // put together by hand below.
    TBillTrialSheet s(DMSys->Connection(), o);
    TTrialEntry e;
    e.total = Money::fromInt(250);
    e.discountTotal = Money::fromInt(200);
    e.turnoverBase = e.discountTotal;
    e.costBase = e.total;
    TTrialCommissionRow r;
    QVERIFY(!s.TurnoverMoney(r, e)); // no employee, no money
    r.employeeId = m_ann;
    // A null value leaves the field empty rather than 0; the difference matters, because an empty
    // rate means 100 % and a zero rate means no turnover.
    if (!rate.isNull())
        r.turnoverRate = rate.toDouble();
    if (!amount.isNull())
        r.turnoverValue = Money::fromDouble(amount.toDouble());
    if (!costRate.isNull())
        r.costRate = costRate.toDouble();
    if (!fixedCost.isNull())
        r.costValue = Money::fromDouble(fixedCost.toDouble());
    QCOMPARE(s.TurnoverMoney(r, e)->toDouble(), money);
}

// Two like bills, one of them audited, show what the mark blocks. The item now says 5 % and the
// stored rows 7 %, so the value read afterwards tells which row was recalculated.
void tst_BillTrialSheet::auditMarkAndDayCommands()
{
    exec("update ProductItem set intGainType = 19, decGainValue = 5 where intID = ?", {m_cut});
    const int open = dayBill("0001");
    const int audited = dayBill("0002");
    const int e1 = SaleTest::entry(open, m_cut, 1, 1, 100, 1);
    const int e2 = SaleTest::entry(audited, m_cut, 1, 1, 100, 1);
    const int r1 = storedEmployee(open, e1, m_ann);
    const int r2 = storedEmployee(audited, e2, m_ann);
    QList<QPair<QDate, QDate>> days;
    // Holds a reference to the local list, so cleanup() has to empty the hook once the test is
    // over.
    TBillTrialSheet::RecalcDaysTurnover() = [&](const QDate& a, const QDate& b) { days.append({a, b}); };

    TBillTrialOptions o;
    o.auditorId = 5;
    TBillTrialSheet& s = sheet(o);
    s.SetAudited(audited, true);
    QCOMPARE(scalar("select intTrialer from Sale_Bill where intID = ?", {audited}).toInt(), 5);
    QCOMPARE(s.Bill(audited)->trialer, 5);
    TTrialFilter f;
    f.audit = TTrialFilter::Audited;
    QCOMPARE(s.FilteredBills(f).size(), 1);

    // An audited bill's rows cannot change.
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(audited, e2));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, s.SaveCommissionRows(audited, entryOf(audited, e2), rows));

    // The day's recalculation looks the defaults up again, but not on the
    // audited bill.
    QCOMPARE(s.RecalcDay(TTrialFilter()), 1);
    QCOMPARE(SaleFixture::rows(QString("select intID, decGainValue from Sale_EntryEmployee order by intID")),
             QStringList({QString("%1|5").arg(r1), QString("%1|7").arg(r2)}));

    s.SetAudited(audited, false);
    // Taking the mark off writes NULL, not 0, which puts the bill back among the not audited ones.
    QVERIFY(scalar("select intTrialer from Sale_Bill where intID = ?", {audited}).isNull());
    f.audit = TTrialFilter::NotAudited;
    QCOMPARE(s.FilteredBills(f).size(), 2);

    s.SaveHeader(open, "B7", 2);
    s.SaveNote(e1, QString());
    QCOMPARE(SaleFixture::rows(
                 QString("select vhrAddCode, intBuyerSex from Sale_Bill where intID = %1").arg(open)),
             QStringList{"B7|2"});
    // An empty note is stored as NULL, not as empty text.
    QVERIFY(scalar("select vhrNote from Sale_BillEntry where intID = ?", {e1}).isNull());

    s.RefreshDayTurnover();
    QCOMPARE(days.size(), 1);
    QCOMPARE(days.first().first, QDate(2025, 3, 5));
    // The hook is given the opened day and the day after it, not the same date twice.
    QCOMPARE(days.first().second, QDate(2025, 3, 6));

    // Read only: nothing is written.
    TBillTrialOptions readOnly;
    readOnly.readOnly = true;
    // This replaces the sheet, so s must not be used below; r is the one that exists.
    TBillTrialSheet& r = sheet(readOnly);
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, r.SetAudited(open, true));
    QVERIFY(scalar("select intTrialer from Sale_Bill where intID = ?", {open}).isNull());
}

// The two changes are not equally strict. An audit closes only the employees' rows, while header
// and note can still be saved; a back-out closes everything. The day's recalculation skips such a
// bill without a message, since one bill must not stop the others.
void tst_BillTrialSheet::changedOnAnotherWorkstation_data()
{
    QTest::addColumn<bool>("backOut"); // else audited there
    QTest::addColumn<int>("op");       // 0 employees, 1 header, 2 note, 3 audit mark, 4 day
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    const QString audited = TBillTrialSheet::AuditedMessage();
    const QString backedOut = TBillTrialSheet::BackedOutMessage();
    QTest::newRow("audited: employees refused") << false << 0 << audited << false;
    QTest::newRow("audited: header saved") << false << 1 << QString() << true;
    QTest::newRow("audited: note saved") << false << 2 << QString() << true;
    QTest::newRow("audited: the day passes it over") << false << 4 << QString() << false;
    QTest::newRow("backed out: employees refused") << true << 0 << backedOut << false;
    QTest::newRow("backed out: header refused") << true << 1 << backedOut << false;
    QTest::newRow("backed out: note refused") << true << 2 << backedOut << false;
    QTest::newRow("backed out: audit mark refused") << true << 3 << backedOut << false;
    QTest::newRow("backed out: the day passes it over") << true << 4 << QString() << false;
}

// The sheet holds the day while another workstation audits a bill or backs
// it out: what the sheet then writes is decided inside its unit.
void tst_BillTrialSheet::changedOnAnotherWorkstation()
{
    QFETCH(bool, backOut);
    QFETCH(int, op);
    QFETCH(QString, message);
    QFETCH(bool, written);
    exec("update ProductItem set intGainType = 19, decGainValue = 5 where intID = ?", {m_cut});
    const int bill = dayBill("0001");
    const int entry = SaleTest::entry(bill, m_cut, 1, 1, 100, 1);
    storedEmployee(bill, entry, m_ann);
    TBillTrialOptions o;
    o.auditorId = 5;
    TBillTrialSheet& s = sheet(o);
    QList<TTrialCommissionRow> rows = s.LoadCommissionRows(entryOf(bill, entry));
    s.SetEmployee(rows[1], m_bob, entryOf(bill, entry), *s.Bill(bill));
    // A copy, not a reference: when the sheet finds the bill changed it takes the day in again,
    // and a backed-out bill's lines are then no longer in it.
    const TTrialEntry line = entryOf(bill, entry);

    // The other program writes after the rows were loaded and edited, so the sheet's own copy is
    // out of date when it saves. Auditor 9 differs from this sheet's 5, which shows later whose
    // mark the sheet holds.
    OtherProgram other;
    other.exec(backOut ? "update Sale_Bill set intBackOut = 1 where intID = ?"
                       : "update Sale_Bill set intTrialer = 9 where intID = ?",
               {bill});
    // Gathers what any of the operations could write, from the bill, its line and the employees,
    // as one list of text; null fills the column the line has no value for.
    const auto stored = [&] {
        return SaleFixture::rows(
            QString("select vhrAddCode, intBuyerSex, intTrialer from Sale_Bill where intID = %1"
                    " union all select vhrNote, vhrEmployeeName, null from Sale_BillEntry"
                    " union all select intID, intEmployeeID, decGainValue"
                    " from Sale_EntryEmployee")
                .arg(bill));
    };
    // Taken after the other program's change, so a difference later can only come from this sheet.
    const QStringList before = stored();
    QString refusal;
    try {
        switch (op) {
        case 0:
            s.SaveCommissionRows(bill, line, rows);
            break;
        case 1:
            s.SaveHeader(bill, "B7", 2);
            break;
        case 2:
            s.SaveNote(entry, "补染");
            break;
        case 3:
            s.SetAudited(bill, true);
            break;
        default:
            QCOMPARE(s.RecalcDay(TTrialFilter()), 0);
        }
    } catch (const EKorvaneError& e) {
        // Operations that are let through leave the text empty, so one comparison covers both the
        // refusals and the successes.
        refusal = ErrorText(e);
    }
    QCOMPARE(refusal, message);
    QCOMPARE(stored() != before, written);
    // Once nothing was written, the sheet must show the other program's change: auditor 9 on an
    // audited bill, and no bill at all, read as -1, after a back-out.
    if (!written) {
        // The sheet holds the day as it is now.
        QCOMPARE(s.Bill(bill) ? s.Bill(bill)->trialer : -1, backOut ? -1 : 9);
        // A refused or skipped bill must not ask for a turnover rebuild either.
        QVERIFY(m_recalcBills.isEmpty());
    }
}

KORVANE_TEST_MAIN(tst_BillTrialSheet)

} // namespace tst_BillTrialSheet_unit
#include "tst_BillTrialSheet.moc"
