// The employees of an entry in its operation rows: the steps of an item,
// looked-up defaults, typed values and their checks, turnover money, and
// the commission details of a bill.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "sales/EntryOperations.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_EntryOperations_unit {

using namespace AccountTest;
using namespace SaleTest;

// Each test puts a TEntryOperations on top of a TSvrItemEntryModel and posts entries through
// addEntry(), which leaves the new entry current. It then edits the operation rows with setData()
// and reads the outcome twice: as cell text from the operations, and as stored employee rows from
// the entry model. Default values come in through callbacks, so wire() can answer them with fixed
// figures and record the calls.
class tst_EntryOperations : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each data row of a
    // data-driven one, so every row works with new DMSys and dm_DAO objects.
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table,
    // and the test runs once for each row of it.
    void stepsOfAnItem_data();
    void stepsOfAnItem();
    void choosingAnEmployeeLooksUpHisDefaults();
    void typedValues_data();
    void typedValues();
    void turnoverMoney_data();
    void turnoverMoney();
    void emptyingTheEmployeeDeletesHisRow();
    void slotsComeBackInOrderAfterReload();
    void nextBillForgetsTheBillBefore();
    void gainDetails();

private:
    // The answers and the record of the look-ups that wire() connects. The answers are read at the
    // time of the call, so a test can change them between two edits.
    struct Lookup
    {
        // One list per call: kind of look-up, item, step, employee, designated flag, second step
        // key. The flag is therefore at index 4.
        QList<QList<QVariant>> calls;
        // Starts with the fixed cost and the cost percent and ends with the commission percent:
        // {15, 0, 0, 40} is stored as a cost of 15.00, no cost percent and a commission of 40
        // percent.
        TEntryOperations::TGainLookup gain;
        // Fixed turnover per unit, then turnover percent, with -1 for not set. {-1, 80} stores 80
        // percent, {-1, -1} stores no percent, and {10, -1} on an amount of 3 gives 30.00.
        TEntryOperations::TTurnoverLookup turnover;
    };
    void wire(TEntryOperations& ops, Lookup& lookup);
    int addEntry(TSvrItemEntryModel& m, int itemId, double amount = 1, double discount = 1);

    // Created first in init() and deleted last in cleanup(), so it outlives the database objects.
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    int m_cut = 0;   // service 100 with three own steps
    int m_wash = 0;  // service 100 without steps
    int m_perm = 0;  // service 200 with the steps of its default kind
    int m_color = 0; // service 300 with the steps of its category's kind
    int m_zhang = 0;
    int m_li = 0;
};

namespace {

QStringList names(const TEntryOperations& ops)
{
    QStringList out;
    for (int i = 0; i < ops.rowCount(); ++i)
        out << ops.Row(i).vhrName;
    return out;
}

// The display text of a cell. Qt treats a null QString as equal to an empty one, so a check
// against QString() passes for a cell without data as well as for one with empty text.
QString cell(const TEntryOperations& ops, int row, int column)
{
    return ops.data(ops.index(row, column)).toString();
}

} // namespace

// The order matters: dm_DAO is bound to the connection of DMSys, so DMSys has to exist before it,
// and the rows can only be inserted after that.
void tst_EntryOperations::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // The dye category holds the one item that has neither steps nor a kind of its own, so that
    // item alone shows the category rule. The wash is given no category, so no kind can reach it.
    const int hair = baseData("美发");
    const int dye = baseData("染发");
    m_cut = item("001", "剪发", 0, 100, "JF", 0, 0, 0, hair);
    m_wash = item("002", "洗发", 0, 100, "XF");
    m_perm = item("003", "烫发", 0, 200, "TF", 0, 0, 0, hair);
    m_color = item("004", "染发", 0, 300, "RF", 0, 0, 0, dye);
    // The rates 20, 50 and 30 add up to 100. The 50 of the second step comes back as decRate in
    // the look-up test and as the employee's share in gainDetails().
    for (auto [code, name, rate] :
         {std::tuple{"1", "洗", 20}, std::tuple{"2", "剪", 50}, std::tuple{"3", "吹", 30}})
        insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate, bitBeforeCostGain)"
               " values (?, ?, ?, ?, 0)",
               {m_cut, code, name, rate});
    // Of the two steps of kind 7 only this one sets bitBeforeCostGain to 1; stepsOfAnItem() checks
    // that the flag arrives in the operation row.
    insert("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate, bitBeforeCostGain)"
           " values (7, '1', '上卷', 60, 1)");
    insert("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate) values (7, '2', "
           "'定型', 40)");
    insert("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate) values (8, '1', "
           "'调色', 100)");
    // The perm is tied to kind 7 directly, while its category gets kind 8 below. If the category
    // won, the perm would show the single step 调色 in place of its two.
    insert("insert into Item_DefaultOperate (intOperateKindID, intItemID) values (7, ?)", {m_perm});
    insert("insert into ItemCate_DefaultOperate (intOperateKindID, intCateID) values (8, ?)", {dye});
    // The category's kind does not reach an item of its own kind or steps.
    insert("insert into ItemCate_DefaultOperate (intOperateKindID, intCateID) values (8, ?)", {hair});
    m_zhang = employee("01", "张三");
    m_li = employee("02", "李四");
}

// dm_DAO uses the connection of DMSys, so it goes first. Both globals are set to null so that
// neither points at a deleted object until the next init().
void tst_EntryOperations::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_msg;
    delete m_home;
}

// Both callbacks hold a reference to lookup, not a copy, so lookup has to exist whenever an edit
// of ops can call them. A test that leaves wire() out gets no defaults at all.
void tst_EntryOperations::wire(TEntryOperations& ops, Lookup& lookup)
{
    ops.OnGetItemGain = [&lookup](int item, int step, int employeeId, bool designated, int step2) {
        lookup.calls << QList<QVariant>{"gain", item, step, employeeId, designated, step2};
        return lookup.gain;
    };
    ops.OnGetItemTurnover = [&lookup](int item, int step, int employeeId, bool designated, int step2) {
        lookup.calls << QList<QVariant>{"turnover", item, step, employeeId, designated, step2};
        return lookup.turnover;
    };
}

// Adds an item, posts the entry and returns its row. The row is read from CurrentRow() right after
// AddItem(), and the operations then show the steps of this entry, which the tests count on when
// they edit rows by index.
int tst_EntryOperations::addEntry(TSvrItemEntryModel& m, int itemId, double amount, double discount)
{
    m.AddItem(itemId);
    const int row = m.CurrentRow();
    // A value of 1 is not set at all, so a plain entry goes through AddItem() and Post() alone.
    if (amount != 1)
        m.SetAmount(row, amount);
    if (discount != 1)
        m.SetDiscount(row, discount);
    m.Post();
    return row;
}

void tst_EntryOperations::stepsOfAnItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("kindSteps");
    QTest::newRow("own steps") << "cut" << QStringList{"洗", "剪", "吹"} << false;
    QTest::newRow("steps of the item's default kind") << "perm" << QStringList{"上卷", "定型"} << true;
    QTest::newRow("steps of the category's kind") << "color" << QStringList{"调色"} << true;
    QTest::newRow("no steps: the default slots")
        << "wash" << QStringList{"* 第①个提成", "* 第②个提成", "* 第③个提成"} << false;
}

void tst_EntryOperations::stepsOfAnItem()
{
    QFETCH(QString, item);
    QFETCH(QStringList, rows);
    QFETCH(bool, kindSteps);
    // Qt Test runs the _data slot before init(), when the item keys are not known yet. The table
    // therefore names the items by a word, which is turned into a key here.
    const QHash<QString, int> items{{"cut", m_cut}, {"perm", m_perm}, {"color", m_color}, {"wash", m_wash}};
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    m.LoadBill(0);
    ops.Load();
    addEntry(m, items.value(item));
    QCOMPARE(names(ops), rows);
    for (int i = 0; i < ops.rowCount(); ++i) {
        const TOperationRow& r = ops.Row(i);
        // Steps that come from a kind, be it the item's or the category's, carry their key in
        // intItemOperateID2. Own steps and default slots do not.
        QCOMPARE(r.intItemOperateID2 > 0, kindSteps);
        // Default slots come from no step row, yet they too need a key in one of the two fields.
        // The check is for non-zero, not for positive.
        QVERIFY(r.intItemOperateID != 0 || r.intItemOperateID2 != 0);
    }
    if (item == "perm")
        QVERIFY(ops.Row(0).bitBeforeCostGain);
}

// Follows one step of the haircut through three stages: an employee is chosen, the customer is
// marked as designated, values are typed. The first two ask the look-ups and the third must not,
// which the count of calls shows: 2, then 4, then still 4.
void tst_EntryOperations::choosingAnEmployeeLooksUpHisDefaults()
{
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    Lookup lookup;
    wire(ops, lookup);
    m.LoadBill(0);
    ops.Load();
    const int row = addEntry(m, m_cut);
    const int key = m.Entry(row).KeyRef();
    // The key of the item's own step in row 1. It goes out as the look-up's third argument, while
    // the second step key is 0 because this step comes from the item and not from a kind.
    const int step2 = ops.Row(1).intItemOperateID;

    lookup.gain = {M("0"), 10, M("0"), 30};
    lookup.turnover = {M("-1"), 80};
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColEmployee), m_zhang));
    // One choice makes two calls, the commission first and the turnover second.
    QCOMPARE(lookup.calls.size(), 2);
    QCOMPARE(lookup.calls.at(0), (QList<QVariant>{"gain", m_cut, step2, m_zhang, false, 0}));
    QCOMPARE(cell(ops, 1, TEntryOperations::ColGainRate), QString("30"));
    QCOMPARE(cell(ops, 1, TEntryOperations::ColCostRate), QString("10"));
    QCOMPARE(cell(ops, 1, TEntryOperations::ColTurnoverRate), QString("80"));
    QList<TEntryEmployee> rows = m.EmployeeRowsOfEntry(key);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).intEmployeeID, m_zhang);
    // intGainType says how decGainValue is to be read: 19 for a percent, here 30, and 20 for a
    // fixed amount, as after typing 8 further down.
    QCOMPARE(rows.at(0).intGainType, 19);
    QCOMPARE(rows.at(0).decGainValue.value(), 30.0);
    QCOMPARE(rows.at(0).decCostRate.value(), 10.0);
    QCOMPARE(rows.at(0).decTurnoverRate.value(), 80.0);
    QCOMPARE(rows.at(0).vhrItemOperateName, QString("剪"));
    QCOMPARE(rows.at(0).decRate.value(), 50.0);
    QCOMPARE(m.Entry(row).vhrEmployeeName, QString("张三"));
    QVERIFY(m.IsModified());

    // "指定客" looks the defaults up again, for a designated customer.
    lookup.gain = {M("15"), 0, M("0"), 40};
    lookup.turnover = {M("-1"), -1};
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColAssigner), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(lookup.calls.at(2).at(4), QVariant(true));
    rows = m.EmployeeRowsOfEntry(key);
    QVERIFY(rows.at(0).bitIsAssigner);
    QCOMPARE(rows.at(0).decGainValue.value(), 40.0);
    QCOMPARE(rows.at(0).decCostValue.value().toString(), QString("15.00"));
    QVERIFY(!rows.at(0).decCostRate); // the earlier default does not stay
    QVERIFY(!rows.at(0).decTurnoverRate);
    // With no percent stored, the cell shows the full 100.
    QCOMPARE(cell(ops, 1, TEntryOperations::ColTurnoverRate), QString("100"));

    // A typed percent that differs is red and empties the fixed commission;
    // typing the default again removes the red.
    auto red = [&](int column) {
        return ops.data(ops.index(1, column), Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
    };
    QVERIFY(!red(TEntryOperations::ColGainRate));
    // A fixed amount turns the row to type 20, and the percent typed next turns it back to 19.
    // Both are kept in decGainValue, so only one of them can hold at a time and the other cell has
    // to go empty.
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColGainValue), "8"));
    QCOMPARE(m.EmployeeRowsOfEntry(key).at(0).intGainType, 20);
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColGainRate), "35"));
    QVERIFY(red(TEntryOperations::ColGainRate));
    QCOMPARE(cell(ops, 1, TEntryOperations::ColGainValue), QString());
    QCOMPARE(m.EmployeeRowsOfEntry(key).at(0).intGainType, 19);
    QCOMPARE(m.EmployeeRowsOfEntry(key).at(0).decGainValue.value(), 35.0);
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColGainRate), "40"));
    QVERIFY(!red(TEntryOperations::ColGainRate));
    QCOMPARE(lookup.calls.size(), 4); // typed values look nothing up

    // A second employee on another step; the names of both go to the entry.
    QVERIFY(ops.setData(ops.index(2, TEntryOperations::ColEmployee), m_li));
    // The names are joined with a semicolon, the employee of row 1 before the one of row 2.
    QCOMPARE(m.Entry(row).vhrEmployeeName, QString("张三;李四"));
    QCOMPARE(m.EmployeeRowsOfEntry(key).size(), 2);
}

// Percents are typed above 100 or below 0, fixed amounts below 0, and the last row is no number at
// all. Each expects the message of its own field.
void tst_EntryOperations::typedValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    using O = TEntryOperations;
    QTest::newRow("commission percent 101") << int(O::ColGainRate) << "101"
                                            << "提成率数值应在0~100之间";
    QTest::newRow("commission percent -1") << int(O::ColGainRate) << "-1"
                                           << "提成率数值应在0~100之间";
    QTest::newRow("fixed commission -1") << int(O::ColGainValue) << "-1"
                                         << "固定提成额不能小于0";
    QTest::newRow("cost percent 120") << int(O::ColCostRate) << "120"
                                      << "成本率数值应在0~100之间";
    QTest::newRow("fixed cost -1") << int(O::ColCostValue) << "-1"
                                   << "固定成本额不能小于0";
    QTest::newRow("turnover percent 101") << int(O::ColTurnoverRate) << "101"
                                          << "业绩率数值应在0~100之间";
    QTest::newRow("fixed turnover -1") << int(O::ColTurnoverValue) << "-1"
                                       << "业绩值不能小于0";
    QTest::newRow("not a number") << int(O::ColGainRate) << "1x"
                                  << "'1x' 不是有效的数值";
}

// A refused value must leave no trace. The look-up first fills the row with a fixed cost of 5, a
// commission of 30 percent and a turnover of 90 percent, so there are figures that a wrong edit
// could overwrite.
void tst_EntryOperations::typedValues()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    Lookup lookup;
    lookup.gain = {M("5"), 0, M("0"), 30};
    lookup.turnover = {M("-1"), 90};
    wire(ops, lookup);
    m.LoadBill(0);
    ops.Load();
    const int row = addEntry(m, m_wash);
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    const TEntryEmployee before = m.EmployeeRowsOfEntry(m.Entry(row).KeyRef()).at(0);
    const QString shown = cell(ops, 0, column);

    QVERIFY(!ops.setData(ops.index(0, column), typed));
    // The whole list is compared, so a second message for the same edit fails as well.
    QCOMPARE(m_msg->messages, QStringList{message});
    QCOMPARE(cell(ops, 0, column), shown);
    const TEntryEmployee after = m.EmployeeRowsOfEntry(m.Entry(row).KeyRef()).at(0);
    // decGainValue serves both the commission percent and the fixed commission, so this one line
    // covers both columns.
    QCOMPARE(after.decGainValue, before.decGainValue);
    QCOMPARE(after.decCostValue, before.decCostValue);
    QCOMPARE(after.decTurnoverRate, before.decTurnoverRate);
}

// Each row gives the money as the cell shows it and as the employee row stores it. The two differ:
// money worked out from a percent of the base is shown with a trailing \r, money from a fixed
// turnover without it, and a stored 0.00 is shown as an empty cell.
void tst_EntryOperations::turnoverMoney_data()
{
    QTest::addColumn<bool>("costReduces");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("discount");
    QTest::addColumn<int>("column"); // typed after the look-up; -1 none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    using O = TEntryOperations;
    // Item price 100; the turnover base is the money after discount, the
    // cost base the total before it.
    QTest::newRow("fixed 10 per unit on amount 3") << false << 3.0 << 1.0 << -1 << ""
                                                   << "30.00"
                                                   << "30.00";
    // The base is 100 * 1 * 1 = 100, and 50 percent of it is 50.00.
    QTest::newRow("percent of the base") << false << 1.0 << 1.0 << int(O::ColTurnoverRate) << "50"
                                         << "50.00\r"
                                         << "50.00";
    // The base is 100 * 0.2 = 20 and the cost 30, which would leave -10. The money stops at 0.00.
    QTest::newRow("fixed cost 30 above a base of 20") << true << 1.0 << 0.2 << int(O::ColCostValue) << "30"
                                                      << ""
                                                      << "0.00";
    // No turnover percent is set, so the whole base counts: 100 - 30 = 70.00.
    QTest::newRow("fixed cost below the base") << true << 1.0 << 1.0 << int(O::ColCostValue) << "30"
                                               << "70.00\r"
                                               << "70.00";
    // The cost is 80 percent of 2 * 100, that is 160, while the turnover base is 200 * 0.5 = 100.
    // The difference of -60 is again stored as 0.00.
    QTest::newRow("cost percent 80 of 200 on a base of 100")
        << true << 2.0 << 0.5 << int(O::ColCostRate) << "80"
        << ""
        << "0.00";
    // The same figures with costReducesTurnover off: the cost of 160 is left out and the base of
    // 100 stays whole.
    QTest::newRow("cost not counted") << false << 2.0 << 0.5 << int(O::ColCostRate) << "80"
                                      << "100.00\r"
                                      << "100.00";
}

void tst_EntryOperations::turnoverMoney()
{
    QFETCH(bool, costReduces);
    QFETCH(double, amount);
    QFETCH(double, discount);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    TSvrItemEntryModel m;
    // The settings are made before there is an entry, because the money is worked out as employees
    // are set and entries posted. The figures in the table hold only for these two base modes.
    m.costReducesTurnover = costReduces;
    m.turnoverBaseMode = 1;
    m.costBaseMode = 2;
    TEntryOperations ops(&m);
    Lookup lookup;
    // Only the row that types nothing gets a fixed turnover, 10 per unit. In the others both
    // defaults are -1, so the typed value alone decides the result.
    lookup.turnover = {column < 0 ? M("10") : M("-1"), -1};
    wire(ops, lookup);
    m.LoadBill(0);
    ops.Load();
    const int row = addEntry(m, m_wash, amount, discount);
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    if (column >= 0)
        QVERIFY(ops.setData(ops.index(0, column), typed));
    QCOMPARE(cell(ops, 0, TEntryOperations::ColTurnoverValue), shown);
    const TEntryEmployee r = m.EmployeeRowsOfEntry(m.Entry(row).KeyRef()).at(0);
    QCOMPARE(r.decTurnoverMoney.value().toString(), stored);
    // Posting the entry again recomputes the same money.
    m.SetNote(row, "x");
    m.Post();
    QCOMPARE(m.EmployeeRowsOfEntry(m.Entry(row).KeyRef()).at(0).decTurnoverMoney.value().toString(), stored);
}

// No look-up is wired here, so the rows hold only what the test sets itself.
void tst_EntryOperations::emptyingTheEmployeeDeletesHisRow()
{
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    m.LoadBill(0);
    ops.Load();
    const int row = addEntry(m, m_wash);
    const int key = m.Entry(row).KeyRef();
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColEmployee), m_li));
    QCOMPARE(m.EmployeeRowsOfEntry(key).size(), 2);
    const int zhangKey = ops.Row(0).intPersGainID;
    QVERIFY(ops.Reference(zhangKey) == nullptr); // no look-up wired: no defaults kept

    // Employee 0 stands for none. The stored row goes and the entry's names are made up again from
    // the employees left, but the step keeps its place in the grid with an empty cell.
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), 0));
    const QList<TEntryEmployee> rows = m.EmployeeRowsOfEntry(key);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).intEmployeeID, m_li);
    QCOMPARE(m.Entry(row).vhrEmployeeName, QString("李四"));
    QCOMPARE(cell(ops, 0, TEntryOperations::ColEmployee), QString());
    // Typing into a step without employee stores nothing.
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColGainRate), "20"));
    QCOMPARE(m.EmployeeRowsOfEntry(key).size(), 1);

    // Read-only operations take nothing.
    m.SetOperationsReadOnly(true);
    QVERIFY(!ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    QVERIFY(!(ops.flags(ops.index(0, TEntryOperations::ColEmployee)) & Qt::ItemIsEditable));
}

// Default slots have no step row to tie an employee to, so a saved bill keeps the order of the
// employees and not their slot numbers. Slots 1 and 2 are filled, and after loading the two
// employees stand in rows 0 and 1 with the free slot last.
void tst_EntryOperations::slotsComeBackInOrderAfterReload()
{
    const int billId = bill("B001");
    {
        // This model ends with the block, so what the second one shows can only come from the
        // saved bill.
        TSvrItemEntryModel m;
        TEntryOperations ops(&m);
        m.LoadBill(0);
        ops.Load();
        addEntry(m, m_wash);
        QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColEmployee), m_zhang));
        QVERIFY(ops.setData(ops.index(2, TEntryOperations::ColEmployee), m_li));
        QVERIFY(ops.setData(ops.index(2, TEntryOperations::ColGainRate), "12"));
        m.SaveEntries(billId);
    }
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    m.LoadBill(billId);
    ops.Load();
    // The operations show the steps of the current entry, so the test picks the entry itself
    // before it reads any row.
    m.SetCurrentRow(0);
    QCOMPARE(ops.Row(0).intEmployeeID, m_zhang);
    QCOMPARE(ops.Row(1).intEmployeeID, m_li);
    QCOMPARE(ops.Row(2).intEmployeeID, 0);
    // Typed into slot 2 before saving; the percent moves up to row 1 together with its employee.
    QCOMPARE(cell(ops, 1, TEntryOperations::ColGainRate), QString("12"));
    // The stored values are the defaults of a loaded row: not red.
    QVERIFY(ops.data(ops.index(1, TEntryOperations::ColGainRate), Qt::ForegroundRole).isNull());
    QVERIFY(!m.IsModified());
}

// GainDetails() is first called without any employee, where it throws, and then over two entries
// with a commission engine that records the shares it is given.
void tst_EntryOperations::gainDetails()
{
    TSvrItemEntryModel m;
    m.splitByShares = true;
    TEntryOperations ops(&m);
    m.LoadBill(0);
    ops.Load();
    addEntry(m, m_wash);
    // The macro checks only that something is thrown. The second call reads the text, and by
    // itself it would pass unnoticed if nothing were thrown.
    QVERIFY_THROWS_EXCEPTION(std::exception, ops.GainDetails());
    try {
        ops.GainDetails();
    } catch (const std::exception& e) {
        QCOMPARE(ErrorText(e), QString("当前尚未设置员工提成"));
    }
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColEmployee), m_li));
    // The haircut becomes the current entry, so row 1 below is its step 剪 and no longer the second
    // slot of the wash.
    addEntry(m, m_cut, 2);
    QVERIFY(ops.setData(ops.index(1, TEntryOperations::ColEmployee), m_li));

    // A recording engine: the base of each employee is the entry total
    // plus his place, the money a tenth of it.
    QList<QList<double>> shares;
    // Set only after the edits above, so shares holds just the calls made by GainDetails(), one
    // for each entry.
    m.OnCalcEntryCommission = [&](TEntryCommissionCall& call) {
        shares << call.share;
        for (int i = 0; i < call.share.size(); ++i) {
            // The wash costs 100, so its employees get bases of 100 and 101. The haircut's only
            // employee is at place 0 and gets 2 * 100 = 200, with 20.00 as money. As each place
            // has its own base, a result given to the wrong employee shows up.
            call.commissionBase[i] = call.entryTotal + Money::fromInt(i);
            call.commissionMoney[i] = call.commissionBase.at(i).mul(0.1);
        }
    };
    const QList<TGainDetailRow> d = ops.GainDetails();
    // The two employees of the wash get 50 each. The haircut's employee gets the 50 of his step,
    // which is not raised to 100 although he is alone on that entry.
    QCOMPARE(shares, (QList<QList<double>>{{50, 50}, {50}}));
    QCOMPARE(d.size(), 3);
    QCOMPARE(d.at(0).entryNumber, 1);
    QVERIFY(d.at(0).firstOfEntry);
    QVERIFY(!d.at(1).firstOfEntry);
    QCOMPARE(d.at(0).operateName, QString("* 第①个提成"));
    QCOMPARE(d.at(1).operateRate.value(), 50.0);
    QCOMPARE(d.at(0).gainBase.value().toString(), QString("100.00"));
    QCOMPARE(d.at(1).gainBase.value().toString(), QString("101.00"));
    QCOMPARE(d.at(0).totalGainRate.value(), 100.0);
    // The second entry's employee has the base computed for that entry.
    QCOMPARE(d.at(2).entryNumber, 2);
    QCOMPARE(d.at(2).itemName, QString("剪发"));
    QCOMPARE(d.at(2).operateName, QString("剪"));
    QCOMPARE(d.at(2).operateRate.value(), 50.0);
    QCOMPARE(d.at(2).gainBase.value().toString(), QString("200.00"));
    QCOMPARE(d.at(2).gainMoney.value().toString(), QString("20.00"));
    QCOMPARE(d.at(2).employeeName, QString("李四"));
    QVERIFY(m.IsModified());
}

// The operations hold two things across edits: the defaults under each employee key and the steps
// of each item. Both must go when the model loads the next bill, or a new entry would show old
// steps.
void tst_EntryOperations::nextBillForgetsTheBillBefore()
{
    // The sale bill loads each bill straight into the entries; the
    // operations follow without being asked.
    TSvrItemEntryModel m;
    TEntryOperations ops(&m);
    Lookup lookup;
    wire(ops, lookup);
    m.LoadBill(0);
    const int key = m.Entry(addEntry(m, m_wash)).KeyRef();
    lookup.gain = {M("0"), 0, M("0"), 30};
    QVERIFY(ops.setData(ops.index(0, TEntryOperations::ColEmployee), m_zhang));
    const int employeeKey = m.EmployeeRowsOfEntry(key).at(0).KeyRef();
    // The look-up left its defaults under this key. Without a wired look-up Reference() gives
    // null, as emptyingTheEmployeeDeletesHisRow() shows, so this line makes the later null check
    // mean something.
    QVERIFY(ops.Reference(employeeKey));
    // Meanwhile the wash got steps of its own.
    insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '1', '冲', 100)",
           {m_wash});

    m.LoadBill(0);
    QVERIFY(!ops.Reference(employeeKey));
    // The wash had no steps when it was first added. Finding one now shows that its steps were
    // read from the database again.
    QCOMPARE(ops.StepsOfItem(m_wash).size(), 1);
    addEntry(m, m_wash);
    QCOMPARE(names(ops), QStringList{"冲"});
    QCOMPARE(cell(ops, 0, TEntryOperations::ColEmployee), QString());
}

KORVANE_TEST_MAIN(tst_EntryOperations)

} // namespace tst_EntryOperations_unit
#include "tst_EntryOperations.moc"
