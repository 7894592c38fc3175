// The entries of a sale bill in the new way of the front desk: pricing and
// discounts of an entry, totals, merged bills, temporary keys and the save.
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_SvrItemEntryModel_unit {

using namespace AccountTest;
using namespace SaleTest;

// Drives TSvrItemEntryModel without a window: a test loads a bill (0 for a new one), adds or edits
// entries, posts them and compares the totals, the view rows or the stored tables. An edit counts
// in the totals only after Post, and reaches the database only with SaveEntries. Until then an
// entry goes by a negative temporary key, which its employee rows use as well. Prices, discounts,
// stock, payment marks and commission come in through callbacks that the tests replace with
// lambdas. init builds the global modules and three items anew for each data row, and cleanup
// takes them down.
class tst_SvrItemEntryModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void entryMoney_data();
    void entryMoney();
    void itemPriceAndDiscountEvents();
    void entryWithoutItemIsNotKept();
    void saveNewBillWritesEntriesAndEmployees();
    void failedSaveLeavesNoRowAndKeepsTheEntries();
    void savedBillComesBackWithItsEmployeesInTheirSlots();
    void billDiscountRepricesEveryEntry();
    void mergedBills();
    void temporaryKeysAndPayLines();
    void timePayableEntries();
    void employeeTurnover_data();
    void employeeTurnover();
    void commissionOfAnEntry();

private:
    // Raw pointers that live from init to cleanup; the item ids below are valid only for the
    // database of the current run.
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    int m_cut = 0;     // service 100
    int m_wash = 0;    // service 40
    int m_shampoo = 0; // product 60
};

namespace {

// Appends an entry of the item and posts it.
int addEntry(TSvrItemEntryModel& m, int itemId)
{
    // The row returned is a row of the current view, not an index into all entries, so it goes
    // stale when the bill filter or the item type changes.
    m.AddItem(itemId);
    const int row = m.CurrentRow();
    m.Post();
    return row;
}

} // namespace

// The order matters: dm_DAO is bound to the connection DMSys holds, and the items need the ids of
// the units and the category created just before them.
void tst_SvrItemEntryModel::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    const int unit = baseData("次");
    const int bottle = baseData("瓶");
    const int hair = baseData("美发");
    m_cut = item("001", "剪发", 0, 100, "JF", 0, 0, unit, hair);
    m_wash = item("002", "洗发", 0, 40, "XF", 0, 0, unit, hair);
    m_shampoo = item("101", "洗发水", 1, 60, "XFS", 0, 0, bottle);
}

// Runs init backwards: dm_DAO goes before DMSys, whose connection it was bound to. The two globals
// are set to null so that nothing finds a deleted module between tests.
void tst_SvrItemEntryModel::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_msg;
    delete m_home;
}

// Each row types at most one cell into a new entry of the service priced 100. The last four
// columns are what the entry holds afterwards, also where the input or the post was refused.
void tst_SvrItemEntryModel::entryMoney_data()
{
    QTest::addColumn<double>("billDiscount");
    QTest::addColumn<int>("column"); // the cell typed into; -1 none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("postError");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("afterDiscount");

    using M = TSvrItemEntryModel;
    QTest::newRow("bill discount of a new entry") << 0.8 << -1 << ""
                                                  << ""
                                                  << "" << 1.0 << 0.8 << "100.00"
                                                  << "80.00";
    // Works backwards from the money: 80 / 100 sets the discount to 0.8 while the total stays 100.
    QTest::newRow("money after discount sets the discount") << 1.0 << int(M::ColDiscountTotal) << "80"
                                                            << ""
                                                            << "" << 1.0 << 0.8 << "100.00"
                                                            << "80.00";
    // Refused while typing: the amount stays 1, so the post that follows succeeds with the old
    // values.
    QTest::newRow("amount 0 is refused") << 0.8 << int(M::ColAmount) << "0"
                                         << "数量应该大于0"
                                         << "" << 1.0 << 0.8 << "100.00"
                                         << "80.00";
    QTest::newRow("negative amount is refused") << 1.0 << int(M::ColAmount) << "-2"
                                                << "数量应该大于0"
                                                << "" << 1.0 << 1.0 << "100.00"
                                                << "100.00";
    // 3 x 100 = 300 before the discount, and 300 x 0.8 = 240 after it.
    QTest::newRow("amount 3") << 0.8 << int(M::ColAmount) << "3"
                              << ""
                              << "" << 3.0 << 0.8 << "300.00"
                              << "240.00";
    QTest::newRow("a non-number is refused") << 1.0 << int(M::ColAmount) << "2x"
                                             << "“2x”不是有效的数值"
                                             << "" << 1.0 << 1.0 << "100.00"
                                             << "100.00";
    QTest::newRow("discount above 1 is a mark-up") << 1.0 << int(M::ColDiscount) << "1.2"
                                                   << ""
                                                   << "" << 1.0 << 1.2 << "100.00"
                                                   << "120.00";
    // Unlike a bad amount, the cell takes this value and only Post refuses it, so the entry still
    // shows -0.1 and -10.00.
    QTest::newRow("negative discount refused at post") << 1.0 << int(M::ColDiscount) << "-0.1"
                                                       << ""
                                                       << "折扣率数值有误" << 1.0 << -0.1 << "100.00"
                                                       << "-10.00";
    // The total follows the typed price, 88.50, and the bill discount applies on top: 88.50 x 0.5
    // = 44.25.
    QTest::newRow("price typed") << 0.5 << int(M::ColPrice) << "88.5"
                                 << ""
                                 << "" << 1.0 << 0.5 << "88.50"
                                 << "44.25";
}

void tst_SvrItemEntryModel::entryMoney()
{
    QFETCH(double, billDiscount);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, postError);
    QFETCH(double, amount);
    QFETCH(double, discount);
    QFETCH(QString, total);
    QFETCH(QString, afterDiscount);

    TSvrItemEntryModel m;
    m.SetPriceEditable(true);
    m.LoadBill(0);
    // Set before the item is added, since the new entry takes its discount from the bill.
    m.SetBillDiscount(billDiscount);
    m.AddItem(m_cut);
    const int row = m.CurrentRow();
    // setData answers false for a refused value, so its result has to agree with whether the row
    // expects a message.
    if (column >= 0)
        QCOMPARE(m.setData(m.index(row, column), typed), message.isEmpty());
    // Compares the whole list, so a refusal must give exactly one message and accepted input none.
    QCOMPARE(m_msg->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(errorOf([&] { m.Post(); }), postError);
    // A refused post keeps the entry in editing, where it can be corrected or cancelled; a
    // successful one ends the edit.
    QCOMPARE(m.IsEditing(), !postError.isEmpty());

    const TSaleEntry& e = m.Entry(row);
    QCOMPARE(e.decAmount, amount);
    QCOMPARE(e.decDiscount, discount);
    QCOMPARE(e.decTotal.toString(), total);
    QCOMPARE(e.decDiscountTotal.toString(), afterDiscount);
    if (postError.isEmpty()) {
        QCOMPARE(m.GetSaleTotal().toString(), total);
        QCOMPARE(m.GetAfterDiscountTotal().toString(), afterDiscount);
    } else {
        // The refused entry is in no total.
        QCOMPARE(m.GetSaleTotal().toString(), QString("0.00"));
    }
}

// The callbacks decide an entry's price and discount when its item is set, ahead of the item's
// base price and the bill's discount.
void tst_SvrItemEntryModel::itemPriceAndDiscountEvents()
{
    TSvrItemEntryModel m;
    // A card-type price for the cut (not discountable), the base price for
    // the wash; the card type's discount 0.7.
    m.OnGetItemPrice = [&](int itemId, bool& discountable) {
        // With discountable false the entry gets 1.0, whatever the card type's 0.7 or the bill's
        // 0.8 would give.
        discountable = itemId != m_cut;
        // A negative price means the callback has none, and the model falls back to the item's own
        // price, here 40.
        return itemId == m_cut ? M("120") : M("-1");
    };
    m.OnGetItemDiscount = [](int) { return 0.7; };
    m.LoadBill(0);
    m.SetBillDiscount(0.8);

    const int cut = addEntry(m, m_cut);
    QCOMPARE(m.Entry(cut).decPrice.toString(), QString("120.00"));
    QCOMPARE(m.Entry(cut).decDiscount, 1.0);
    // The discount given at the start is kept beside the entry; the "changed" checks below compare
    // with it and not with 1.0 or the bill's discount.
    QCOMPARE(*m.CorrRowOf(m.Entry(cut).KeyRef())->decDefaultDiscountRate, 1.0);
    const int wash = addEntry(m, m_wash);
    QCOMPARE(m.Entry(wash).decPrice.toString(), QString("40.00"));
    // The callback's 0.7 wins over the bill's 0.8: 40 x 0.7 = 28.
    QCOMPARE(m.Entry(wash).decDiscount, 0.7);
    QCOMPARE(m.Entry(wash).decDiscountTotal.toString(), QString("28.00"));
    QVERIFY(!m.AnyDiscountChanged());
    QVERIFY(!m.DiscountDiffersFromDefault(cut));

    // Typing a discount on the undiscountable entry is drawn red and counts.
    m.SetDiscount(cut, 0.9);
    m.Post();
    QVERIFY(m.DiscountDiffersFromDefault(cut));
    QVERIFY(m.AnyDiscountChanged());
    QCOMPARE(m.GetSaleTotal().toString(), QString("160.00"));
    // 120 x 0.9 = 108 for the first entry plus the unchanged 28 makes 136.
    QCOMPARE(m.GetAfterDiscountTotal().toString(), QString("136.00"));

    // A stock refusal stops the post and keeps the edit open.
    m.OnCheckItemStock = [](int, double amount) {
        // The refusal is an error raised inside the callback; it passes through Post to the caller
        // with its text untouched.
        if (amount > 2)
            RaiseError("%0:s%1:s 库存量不足");
    };
    m.SetAmount(wash, 3);
    QCOMPARE(errorOf([&] { m.Post(); }), QString("%0:s%1:s 库存量不足"));
    QVERIFY(m.IsEditing());
    // Still 1 + 1: the amount 3 under edit is not counted before it is posted.
    QCOMPARE(m.GetTotalAmount(), 2.0);
    m.Cancel();
    QCOMPARE(m.Entry(wash).decAmount, 1.0);
}

// An entry without an item is dropped by Post without an error, unlike one with a wrong discount,
// which is refused.
void tst_SvrItemEntryModel::entryWithoutItemIsNotKept()
{
    TSvrItemEntryModel m;
    int notified = 0;
    // Counts the notices, to show that listeners hear of posted changes and deletions but not of
    // entries that came to nothing.
    m.OnTotalsChanged = [&] { ++notified; };
    m.LoadBill(0);
    m.AppendEntry();
    QCOMPARE(m.rowCount(), 1);
    m.Post();
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.HasEntries());
    QVERIFY(!m.IsModified());

    // An inserted entry that is cancelled leaves nothing behind.
    m.AddItem(m_cut);
    // The entry counts as a row while it is edited, so EntryCount alone does not say that anything
    // was posted.
    QCOMPARE(m.EntryCount(), 1);
    m.Cancel();
    QCOMPARE(m.EntryCount(), 0);
    QVERIFY(!m.HasEntries());
    QCOMPARE(notified, 0);

    const int row = addEntry(m, m_cut);
    QCOMPARE(notified, 1);
    QVERIFY(m.IsModified());
    m.DeleteEntry(row);
    QCOMPARE(notified, 2);
    QVERIFY(!m.HasEntries());
}

void tst_SvrItemEntryModel::saveNewBillWritesEntriesAndEmployees()
{
    const int zhang = employee("01", "张三");
    const int li = employee("02", "李四");
    const int billId = bill("B001");

    TSvrItemEntryModel m;
    m.LoadBill(0);
    const int cut = addEntry(m, m_cut);
    const int cutKey = m.Entry(cut).KeyRef();
    addEntry(m, m_wash);
    // A negative key marks an entry not stored yet; the employee rows are tied to it until the
    // save puts the stored id in its place.
    QVERIFY(cutKey < 0);
    TEntryEmployee first;
    first.intEmployeeID = zhang;
    // Negative numbers are slots of an item without steps, counted -1, -2 and so on; they exist in
    // the model only, and the table gets 0.
    first.intItemOperate = -1; // the first default slot
    m.AppendEmployeeRow(cutKey, first);
    TEntryEmployee second;
    second.intEmployeeID = li;
    second.intItemOperate = -2;
    m.AppendEmployeeRow(cutKey, second);
    QVERIFY(m.IsModified());

    m.SaveEntries(billId);

    QVERIFY(!m.IsModified());
    QCOMPARE(countOf("Sale_BillEntry"), 2);
    QSqlQuery q(db());
    QVERIFY(q.exec("select e.intID, e.intBillID, e.intItemType, e.vhrItemName, e.vhrUnitName, e.decTotal,"
                   " e.vhrEmployeeName from Sale_BillEntry e order by e.intID"));
    QVERIFY(q.next());
    const int storedCut = q.value(0).toInt();
    QCOMPARE(q.value(1).toInt(), billId);
    // The item was created with type 0, but an entry counts a service as 1 and a product as 2.
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toString(), QString("剪发"));
    QCOMPARE(q.value(4).toString(), QString("次"));
    QCOMPARE(Money::fromVariant(q.value(5)).toString(), QString("100.00"));
    // The entry carries its employees' names joined with ";" in slot order, while the second
    // entry, which has none, stays empty.
    QCOMPARE(q.value(6).toString(), QString("张三;李四"));
    QVERIFY(q.next());
    QCOMPARE(q.value(6).toString(), QString());

    QVERIFY(q.exec("select intSaleEntryID, intSaleBillID, intItemOperate, vhrEmployeeCode, vhrEmployeeName,"
                   " intTempID from Sale_EntryEmployee order by intID"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        QCOMPARE(q.value(0).toInt(), storedCut);
        QCOMPARE(q.value(1).toInt(), billId);
        // Both slots are stored as 0, so the order of the rows is all that tells them apart on the
        // next load.
        QCOMPARE(q.value(2).toInt(), 0);
        // The temporary key is stored along with the row; a later load has to number below it.
        QVERIFY(q.value(5).toInt() < 0);
    }
    QCOMPARE(rows, 2);
    // The test gave only the employee's id, so the name was looked up by the model.
    QCOMPARE(scalar("select vhrEmployeeName from Sale_EntryEmployee where intEmployeeID=?", {li}).toString(),
             QString("李四"));

    // The frame now holds the stored keys; the slots are numbered again.
    QCOMPARE(m.Entry(cut).KeyRef(), storedCut);
    // The old temporary key still leads to the stored entry, so whoever noted it before the save
    // can go on using it.
    QCOMPARE(m.ResolveEntryId(cutKey), storedCut);
    QCOMPARE(m.EmployeeRowsOfEntry(storedCut).size(), 2);
    QCOMPARE(m.EmployeeRowsOfEntry(storedCut).at(1).intItemOperate, -2);
    QVERIFY(m.CorrRowOf(storedCut));
    QCOMPARE(m.GetSaleTotal().toString(), QString("140.00"));

    // Saving again changes rows in place.
    m.SetAmount(cut, 2);
    m.Post();
    m.SaveEntries(billId);
    QCOMPARE(countOf("Sale_BillEntry"), 2);
    QCOMPARE(countOf("Sale_EntryEmployee"), 2);
    QCOMPARE(moneyAt("select decTotal from Sale_BillEntry where intID=?", {storedCut}).toString(),
             QString("200.00"));
    // Deleting a stored entry deletes it and its employees at the next save.
    m.DeleteEntry(cut);
    m.SaveEntries(billId);
    QCOMPARE(countOf("Sale_BillEntry"), 1);
    // Both employee rows belonged to the deleted entry, so none remain although the other entry
    // does.
    QCOMPARE(countOf("Sale_EntryEmployee"), 0);
}

// A failure halfway must leave both sides as they were: no row in the tables, and a model that can
// be saved again.
void tst_SvrItemEntryModel::failedSaveLeavesNoRowAndKeepsTheEntries()
{
    const int zhang = employee("01", "张三");
    const int billId = bill("B001");
    TSvrItemEntryModel m;
    m.LoadBill(0);
    const int cut = addEntry(m, m_cut);
    TEntryEmployee row;
    row.intEmployeeID = zhang;
    m.AppendEmployeeRow(m.Entry(cut).KeyRef(), row);
    // The trigger refuses the employee row, so the save fails at a point where the entry's own row
    // has already been written.
    exec("create trigger refuse_employee before insert on Sale_EntryEmployee"
         " begin select raise(abort, 'employee row refused'); end");

    // The owner's transaction: the entry written before the failure goes
    // with its rollback.
    {
        // The guard is never committed, so leaving the block rolls everything back, the entry's
        // row included.
        TransactionGuard owner(db());
        QVERIFY(errorOf([&] { m.SaveEntries(billId); }).contains("employee row refused"));
    }
    QCOMPARE(countOf("Sale_BillEntry"), 0);
    // The model must not keep the id of a row that was rolled back, or the next save would try to
    // update a row that does not exist.
    QVERIFY(m.Entry(cut).intID == 0);
    QVERIFY(m.IsModified());
    QCOMPARE(m.EmployeeRowsOfEntry(m.Entry(cut).KeyRef()).size(), 1);

    // Without a transaction of the owner the save is one unit of its own.
    QVERIFY(!errorOf([&] { m.SaveEntries(billId); }).isEmpty());
    QCOMPARE(countOf("Sale_BillEntry"), 0);

    // The same model saves completely once the obstacle is gone, which shows that the two failures
    // lost neither the entry nor its employee.
    exec("drop trigger refuse_employee");
    m.SaveEntries(billId);
    QCOMPARE(countOf("Sale_BillEntry"), 1);
    QCOMPARE(countOf("Sale_EntryEmployee"), 1);
}

// Slots are not stored, so they are numbered anew on loading: employees saved in -2 and -3 return
// in -1 and -2, in the same order but without the gap.
void tst_SvrItemEntryModel::savedBillComesBackWithItsEmployeesInTheirSlots()
{
    const int zhang = employee("01", "张三");
    const int li = employee("02", "李四");
    const int billId = bill("B001");
    TSvrItemEntryModel m;
    m.LoadBill(0);
    const int cut = addEntry(m, m_cut);
    // Employees in the second and third slot of an item without steps.
    for (auto [employeeId, slot] : {std::pair{zhang, -2}, std::pair{li, -3}}) {
        TEntryEmployee row;
        row.intEmployeeID = employeeId;
        row.intItemOperate = slot;
        m.AppendEmployeeRow(m.Entry(cut).KeyRef(), row);
    }
    m.SaveEntries(billId);

    TSvrItemEntryModel loaded;
    loaded.LoadBill(billId);
    QCOMPARE(loaded.rowCount(), 1);
    const QList<TEntryEmployee> rows = loaded.EmployeeRowsOfEntry(loaded.Entry(0).KeyRef());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).intEmployeeID, zhang);
    QCOMPARE(rows.at(0).intItemOperate, -1);
    QCOMPARE(rows.at(1).intItemOperate, -2);
    // Giving out new slot numbers on loading is not a change, so a bill merely opened does not ask
    // to be saved.
    QVERIFY(!loaded.IsModified());
    // Changing the item leaves the entry without employees.
    loaded.SetItem(0, m_wash);
    loaded.Post();
    QVERIFY(loaded.EmployeeRowsOfEntry(loaded.Entry(0).KeyRef()).isEmpty());
}

// Totals and the bill discount cover all entries of the bill and its merged bills, while the item
// type and the bill filter narrow only the rows in view.
void tst_SvrItemEntryModel::billDiscountRepricesEveryEntry()
{
    const int parent = bill("B001");
    const int child = bill("B002", parent, "A1");
    entry(parent, m_cut, 1, 1, 100, 1);
    entry(parent, m_shampoo, 2, 2, 60, 1);
    entry(child, m_wash, 1, 1, 40, 1);

    TSvrItemEntryModel m;
    int notified = 0;
    m.OnTotalsChanged = [&] { ++notified; };
    m.LoadBill(parent);
    QCOMPARE(m.rowCount(), 2); // services of the bill and of the merged bill
    m.SetBillFilter(child);
    QCOMPARE(m.rowCount(), 1);
    // 100 + 2 x 60 + 40 = 260, although just the row of 40 is in view.
    QCOMPARE(m.GetSaleTotal().toString(), QString("260.00"));

    m.SetBillDiscount(0.9);
    // One notice for the whole change, not one for each of the three entries.
    QCOMPARE(notified, 1);
    // EntryCount and EntryAt run over all entries, whereas rowCount and Entry see only the
    // filtered view.
    for (int i = 0; i < m.EntryCount(); ++i)
        QCOMPARE(m.EntryAt(i).decDiscount, 0.9);
    QCOMPARE(m.GetSaleTotal().toString(), QString("260.00"));
    // 260 x 0.9 = 234, so the entries hidden by the filter were repriced too.
    QCOMPARE(m.GetAfterDiscountTotal().toString(), QString("234.00"));
    QCOMPARE(m.GetTotalAmount(), 4.0);
    QVERIFY(m.IsModified());

    // The same discount again changes nothing and tells nobody.
    m.SetBillDiscount(0.9);
    QCOMPARE(notified, 1);
}

// Loading a bill brings in the entries of the bills merged into it; the filter list has one line
// for each of these bills.
void tst_SvrItemEntryModel::mergedBills()
{
    const int parent = bill("B001");
    // The text is stored with blanks around it, and for the next bill as blanks alone: the list
    // trims the first to "A1" and leaves the backslash out for the second.
    const int child = bill("B002", parent, " A1 ");
    const int second = bill("B003", parent, "  ");
    entry(parent, m_cut, 1, 1, 100, 1);
    entry(child, m_wash, 1, 1, 40, 1);
    entry(second, m_cut, 1, 1, 100, 1);

    TSvrItemEntryModel m;
    m.LoadBill(parent);
    QCOMPARE(m.BillFilterLines().texts(), QStringList({"<全部项目>", "<本单项目>", "B002\\A1", "B003"}));
    // Ids match the lines by position, and 0 stands for no filter.
    QCOMPARE(m.BillFilterLines().ids(), QList<int>({0, parent, child, second}));
    QVERIFY(m.BillFilterEnabled());
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.data(m.index(0, TSvrItemEntryModel::ColUnionBill)).toString(), QString());
    // The mark is set on entries that belong to a merged bill and not to the loaded one.
    QCOMPARE(m.data(m.index(1, TSvrItemEntryModel::ColUnionBill)).toString(), QString("√"));

    m.SetBillFilter(child);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.Entry(0).intBillID, child);
    // A new entry goes to the bill chosen in the filter, not to the loaded bill, and so stays in
    // view after the post.
    const int row = addEntry(m, m_cut);
    QCOMPARE(m.Entry(row).intBillID, child);
    QCOMPARE(m.rowCount(), 2);
    m.SetBillFilter(parent);
    QCOMPARE(m.rowCount(), 1);
    // 100 + 40 + 100 stored plus the added 100 makes 340, whatever the filter shows.
    QCOMPARE(m.GetSaleTotal().toString(), QString("340.00"));

    // A merged bill loaded by itself has nothing merged into it, so there is nothing to choose and
    // the filter is off.
    TSvrItemEntryModel single;
    single.LoadBill(second);
    QCOMPARE(single.BillFilterLines().texts(), QStringList({"<全部项目>"}));
    QVERIFY(!single.BillFilterEnabled());
}

void tst_SvrItemEntryModel::temporaryKeysAndPayLines()
{
    const int billId = bill("B001");
    // The last argument is the temporary key stored with the entry; the lowest, -7, decides where
    // new keys begin.
    const int stored = entry(billId, m_cut, 1, 2, 100, 0.8, -7);
    entry(billId, m_shampoo, 2, 1, 60, 1, -3);

    TSvrItemEntryModel m;
    m.LoadBill(billId);
    // New keys start below every stored temporary key.
    const int row = addEntry(m, m_wash);
    // One below the lowest stored key: min(-7, -3) - 1 = -8. Starting at -1 again could run into a
    // key already stored with the bill.
    QCOMPARE(m.Entry(row).KeyRef(), -8);
    // 0 tells the caller that the entry has no stored id yet, while a key that is already a stored
    // id comes back unchanged.
    QCOMPARE(m.ResolveEntryId(-8), 0);
    QCOMPARE(m.ResolveEntryId(stored), stored);

    // One line per entry of the view (the services), in view order.
    const QStringList lines = m.GetEntryPayLines().value();
    // The stored service and the new one; the product is outside the view and gets no line.
    QCOMPARE(lines.size(), 2);
    const TEntryPayLine first(lines.at(0));
    QCOMPARE(first.ItemDetailID(), stored);
    QCOMPARE(first.ItemID(), m_cut);
    QCOMPARE(first.ItemName(), QString("剪发"));
    QCOMPARE(first.Value("vhrPayItemName"), QString("全项目"));
    QCOMPARE(first.Value("decShouldPayTime"), QString("2"));
    // The money after discount: 2 x 100 x 0.8 = 160, written without decimals.
    QCOMPARE(first.Value("decPayMoney"), QString("160"));
    QCOMPARE(first.Value("decRate"), QString("100"));
    // An unsaved entry is handed to the payment under its temporary key.
    QCOMPARE(TEntryPayLine(lines.at(1)).ItemDetailID(), -8);
    // Building the lines must not move the current row, which would change the user's place in the
    // grid.
    QCOMPARE(m.CurrentRow(), row);

    m.SetItemType(2);
    QCOMPARE(m.GetEntryPayLines().value().size(), 1);
    m.SetBillFilter(-99);
    // A view without entries gives no value at all, which callers must tell apart from an empty
    // list before reading it.
    QVERIFY(!m.GetEntryPayLines());

    // The "结" mark follows the payment frame's answer.
    m.SetBillFilter(0);
    m.SetItemType(1);
    m.OnIsEntryPaid = [&](int key) { return key == stored; };
    QCOMPARE(m.data(m.index(0, TSvrItemEntryModel::ColPaid)).toString(), QString("√"));
    QCOMPARE(m.data(m.index(1, TSvrItemEntryModel::ColPaid)).toString(), QString());
    QSignalSpy marks(&m, &QAbstractItemModel::dataChanged);
    m.RefreshEntryMarks();
    // One signal covers both rows, so the refresh is not sent row by row.
    QCOMPARE(marks.size(), 1);
}

// An entry counts only if the callback accepts its item and its money after discount is 0; each
// condition is tried without the other.
void tst_SvrItemEntryModel::timePayableEntries()
{
    TSvrItemEntryModel m;
    m.OnIsTimeCardItem = [&](int itemId, double) { return itemId == m_cut; };
    m.LoadBill(0);
    const int cut = addEntry(m, m_cut);
    addEntry(m, m_wash);
    QCOMPARE(m.GetTimePayableCount(), 0); // money after discount is not 0
    m.SetDiscount(cut, 0);
    m.Post();
    // EntryAt takes an index into all entries but SetDiscount a view row, so the key is used to
    // get from one to the other.
    const int wash = m.RowOfKey(m.EntryAt(1).KeyRef());
    m.SetDiscount(wash, 0);
    m.Post();
    // Both entries are at 0 now, but the callback accepts only the first item, hence 1 and not 2.
    QCOMPARE(m.GetTimePayableCount(), 1);
}

// The base is the entry's money after discount. An empty text, a cost rate of 0 or a turnover rate
// of 100 leaves the employee's field unset.
void tst_SvrItemEntryModel::employeeTurnover_data()
{
    QTest::addColumn<bool>("costReduces");
    QTest::addColumn<QString>("costValue");
    QTest::addColumn<double>("costRate");
    QTest::addColumn<double>("turnoverRate");
    QTest::addColumn<QString>("turnoverValue");
    QTest::addColumn<QString>("expected");

    // The entry: 20 after discount.
    QTest::newRow("whole base") << false << "" << 0.0 << 100.0 << ""
                                << "20.00";
    QTest::newRow("half the base") << false << "" << 0.0 << 50.0 << ""
                                   << "10.00";
    // A fixed turnover replaces the base and may exceed it: 30 on an entry of 20.
    QTest::newRow("fixed turnover") << false << "" << 0.0 << 100.0 << "30"
                                    << "30.00";
    QTest::newRow("fixed cost below the base") << true << "5" << 0.0 << 100.0 << ""
                                               << "15.00";
    // 20 - 30 would be negative; the turnover stops at 0.
    QTest::newRow("fixed cost above the base") << true << "30" << 0.0 << 100.0 << ""
                                               << "0.00";
    // The percentage is taken from the base: 20 x 25% = 5, which leaves 15.
    QTest::newRow("cost percent") << true << "" << 25.0 << 100.0 << ""
                                  << "15.00";
    // 150% of 20 is 30, more than the base, so this ends at 0 like the fixed cost.
    QTest::newRow("cost percent above the base gives none") << true << "" << 150.0 << 100.0 << ""
                                                            << "0.00";
    QTest::newRow("cost ignored when it does not reduce") << false << "30" << 0.0 << 100.0 << ""
                                                          << "20.00";
}

void tst_SvrItemEntryModel::employeeTurnover()
{
    QFETCH(bool, costReduces);
    QFETCH(QString, costValue);
    QFETCH(double, costRate);
    QFETCH(double, turnoverRate);
    QFETCH(QString, turnoverValue);
    QFETCH(QString, expected);

    TSvrItemEntryModel m;
    m.costReducesTurnover = costReduces;
    m.LoadBill(0);
    m.AddItem(m_wash);
    const int row = m.CurrentRow();
    // The service costs 40, and half of it is the 20 that the expected values start from.
    m.SetDiscount(row, 0.5);
    m.Post();
    TEntryEmployee e;
    e.intEmployeeID = 1;
    if (!costValue.isEmpty())
        e.decCostValue = M(costValue.toLatin1().constData());
    if (costRate > 0)
        e.decCostRate = costRate;
    if (turnoverRate != 100)
        e.decTurnoverRate = turnoverRate;
    if (!turnoverValue.isEmpty())
        e.decTurnoverValue = M(turnoverValue.toLatin1().constData());
    const int key = m.Entry(row).KeyRef();
    m.AppendEmployeeRow(key, e);
    // Posting the entry computes the employees' turnover money.
    m.SetNote(row, "x");
    m.Post();
    QCOMPARE(m.EmployeeRowsOfEntry(key).at(0).decTurnoverMoney.value().toString(), expected);
}

// The model prepares the figures for each employee, the callback works out the money, and the
// model writes the results back to the employee rows.
void tst_SvrItemEntryModel::commissionOfAnEntry()
{
    TSvrItemEntryModel m;
    m.gainFactor = 0.5;
    m.LoadBill(0);
    const int row = addEntry(m, m_cut);
    const int key = m.Entry(row).KeyRef();
    QCOMPARE(m.CalcEntryCommission(m.IndexOfKey(key)), QString()); // no employee yet
    for (int slot : {-1, -2}) {
        TEntryEmployee e;
        e.intEmployeeID = 1;
        e.intItemOperate = slot;
        // The type decides how the value 10 is passed on: 19 sends it as a percentage and 20 as a
        // fixed amount, and the other list gets 0 at that place.
        e.intGainType = slot == -1 ? 19 : 20;
        e.decGainValue = 10;
        m.AppendEmployeeRow(key, e);
    }
    // With employees but no callback the answer is empty as well, so the caller needs no check of
    // its own.
    QCOMPARE(m.CalcEntryCommission(m.IndexOfKey(key)), QString()); // no engine

    TEntryCommissionCall seen;
    m.OnCalcEntryCommission = [&](TEntryCommissionCall& call) {
        // Copied before the results are filled in, so the checks below see what the model passed.
        seen = call;
        call.commissionMoney = {M("5"), Money()};
        call.commissionBase = {M("50"), M("50")};
    };
    QCOMPARE(m.CalcEntryCommission(m.IndexOfKey(key)), QString("2;50;50"));
    // No shares were set on the two employees, so the entry is split evenly between them.
    QCOMPARE(seen.share, QList<double>({50, 50}));
    QCOMPARE(seen.commissionPercent, QList<double>({10, 0}));
    QCOMPARE(seen.fixedCommission, QList<Money>({Money(), M("10")}));
    QCOMPARE(seen.entryTotal.toString(), QString("100.00"));
    QCOMPARE(seen.gainFactor, 0.5);
    QCOMPARE(seen.totalRate, 100.0);
    const QList<TEntryEmployee> rows = m.EmployeeRowsOfEntry(key);
    QCOMPARE(rows.at(0).decGainMoney.value().toString(), QString("5.00"));
    // A commission of 0 leaves the field unset instead of storing 0.00.
    QVERIFY(!rows.at(1).decGainMoney);
}

KORVANE_TEST_MAIN(tst_SvrItemEntryModel)

} // namespace tst_SvrItemEntryModel_unit
#include "tst_SvrItemEntryModel.moc"
