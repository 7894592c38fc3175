// The sale bill: new, save with entries and their employees, delete,
// settle marks, merged bills and back out.
#include "core/BatchDataSet.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/testsupport/OtherProgram.h"
#include "sales/tests/SaleFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QSignalSpy>
#include <QtTest>

namespace tst_DM_Sale_unit {

using TestSql::exec;

namespace {

// A classic bill with one service line whose employee text is given.
int saveClassicBill(const QString& employees)
{
    // NewBill leaves one blank row in the header and in each entry dataset, so row 0 can be filled
    // without an Append. The blank product row is left alone, and the save must skip it.
    DM_Sale->NewBill();
    TBatchDataSet* bill = DM_Sale->Bill();
    bill->SetValue(0, "vhrBillCode", "000001");
    bill->SetValue(0, "dtmFillDate", QDate(2025, 3, 5));
    TBatchDataSet* services = DM_Sale->ServiceEntries();
    services->SetValue(0, "intItemID", 20);
    services->SetValue(0, "vhrItemName", "洗剪吹");
    services->SetValue(0, "decAmount", 1);
    services->SetValue(0, "decDiscountTotal", 30);
    // The text holds employee codes, such as "E01;E02". A successful save replaces them in the
    // line with the matching names, so a caller that reads the field back gets names.
    services->SetValue(0, "vhrEmployeeName", employees);
    // 0 stands for a failed save, which is why callers check for an id above 0 before they use the
    // result.
    if (!DM_Sale->SaveBill(true))
        return 0;
    // The id is read from the dataset and not from the table, so this also relies on the save
    // putting the new key into the open row.
    return bill->Value(0, "intID").toInt();
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so no test
// sees the rows, hooks or window state of another. The hooks of DM_Sale that lead to other modules
// are replaced by recorders, and a test compares their log to learn what was asked for and in
// which order.
class tst_DM_Sale : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newBill();
    void gainFactor_data();
    void gainFactor();
    void secondSaveKeepsFirstOperator();
    void newModeTakesTotalsFromItemFrame();
    void failedSaveWritesNothing();
    void entryEmployees_data();
    void entryEmployees();
    void savingAgainKeepsEmployeeRows();
    void emptyTextRemovesEmployees();
    void editStates();
    void entryEmployeesDialog();
    void clearEntryEmployees();
    void deleteReleasesMergedBills();
    void markSettled();
    void settleMergedBills();
    void settleMergedBillsFailure();
    void settleMergedBillsChangedElsewhere_data();
    void settleMergedBillsChangedElsewhere();
    void backOut();
    void backOutRefusedByStock();
    void backOutInCallersUnit();
    void backOutMergedBills();
    void billChangedAfterCommit();

private:
    std::unique_ptr<SaleFixture> m_f;
    // Log of the hook calls in the order they came, as short texts such as "recalc 10 1000". Some
    // tests compare the whole list, so a change of wording or order in init breaks them.
    QStringList m_requests;
};

void tst_DM_Sale::init()
{
    // The fixture comes first because the hooks and rows below are set up on top of it.
    m_f = std::make_unique<SaleFixture>();
    m_requests.clear();
    DM_Sale->RecalcBillTurnover = [this](int bill, int delay) {
        m_requests << QString("recalc %1 %2").arg(bill).arg(delay);
    };
    DM_Sale->StartBusinessDayRefresh = [this](int group, const QDate& day) {
        m_requests << QString("day %1 %2").arg(group).arg(day.toString(Qt::ISODate));
    };
    DM_Sale->UploadBackOutBill = [this](int bill, bool upload) {
        // The bool is formatted as a number, so the log reads "upload 10 0" for false and "upload
        // 11 1" for true.
        m_requests << QString("upload %1 %2").arg(bill).arg(upload);
    };
    DM_Sale->PrepareBillRecalc = [this] { m_requests << "prepare"; };
    // Employee 3 carries the deleted mark. The data rows with E03 depend on it to show that such a
    // code is dropped from a line.
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel) values (1, 'E01', '张三', 0),"
         " (2, 'E02', '李四', 0), (3, 'E03', '王五', 1)");
    exec("insert into ProductItem (intID, intDataType, vhrCode, vhrName) values (20, 0, 'S20', '洗剪吹')");
}

// Qt Test runs this after a failed test as well, so a check that returns early still releases the
// fixture.
void tst_DM_Sale::cleanup()
{
    m_f.reset();
}

void tst_DM_Sale::newBill()
{
    QVERIFY(DM_Sale->NewBill());
    TBatchDataSet* bill = DM_Sale->Bill();
    QCOMPARE(bill->RowCount(), 1);
    QCOMPARE(bill->Value(0, "intIsAccount").toInt(), 0);
    QCOMPARE(bill->Value(0, "intBackOut").toInt(), 0);
    QCOMPARE(bill->Value(0, "intInStati").toInt(), 1);
    // 38 characters is a GUID in its braced text form: 32 hex digits, 4 hyphens and 2 braces.
    QCOMPARE(int(bill->Value(0, "uGUID").toString().size()), 38);
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), 1);
    QCOMPARE(DM_Sale->ProductEntries()->RowCount(), 1);
    QCOMPARE(m_f->window.editState, int(ISaleBillWindow::New));

    // New mode keeps only the header.
    m_f->window.newMode = true;
    // The first NewBill opened the service lines. They are closed by hand so that the check below
    // can tell whether the second call opened them again.
    DM_Sale->ServiceEntries()->Close();
    QVERIFY(DM_Sale->NewBill());
    QVERIFY(!DM_Sale->ServiceEntries()->IsOpen());
}

// Zero, an empty value and 1.5 are all stored as 1, while 0.8 and 1 are kept. A bill therefore
// never ends up with a zero factor from these inputs, nor with one above 1.
void tst_DM_Sale::gainFactor_data()
{
    QTest::addColumn<QVariant>("factor");
    QTest::addColumn<double>("stored");
    QTest::newRow("0") << QVariant(0) << 1.0;
    QTest::newRow("empty") << QVariant() << 1.0;
    QTest::newRow("1.5") << QVariant(1.5) << 1.0;
    QTest::newRow("0.8") << QVariant(0.8) << 0.8;
    QTest::newRow("1") << QVariant(1) << 1.0;
}

void tst_DM_Sale::gainFactor()
{
    QFETCH(QVariant, factor);
    QFETCH(double, stored);
    // In new mode only the header is open, so the save can be tried without filling any lines.
    m_f->window.newMode = true;
    DM_Sale->NewBill();
    DM_Sale->Bill()->SetValue(0, "decGainMoneyRote", factor);
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(TestSql::value("select decGainMoneyRote from Sale_Bill").toDouble(), stored);
    // The open row must show the corrected factor too. Otherwise 1.5 would stay on screen while
    // the table holds 1.
    QCOMPARE(DM_Sale->Bill()->Value(0, "decGainMoneyRote").toDouble(), stored);
}

// Who created a bill and when is fixed by its first save, while the card is taken from the window
// at each save.
void tst_DM_Sale::secondSaveKeepsFirstOperator()
{
    m_f->window.newMode = true;
    m_f->window.cardId = 7;
    m_f->window.cardTypeId = 3;
    DM_Sale->NewBill();
    QVERIFY(DM_Sale->SaveBill(true));
    const int id = DM_Sale->Bill()->Value(0, "intID").toInt();
    QVERIFY(id > 0);
    QCOMPARE(SaleFixture::rows(
                 "select intFillManID, vhrFillMan, dtmCreateTime, intCardID, intCardTypeID from Sale_Bill"),
             QStringList{"5|收银员|2025-03-05 10:00:00|7|3"});

    // Both the clock and the user change before the second save. With either left as it was, a
    // save that overwrote that field would write the same value and go unnoticed.
    TRunDateTime::SetLocalClock([] { return SaleFixture::clock().addSecs(3600); });
    DMSys->SetCurrentUser({"6", "店长", "1", ""});
    // The card goes from 7 to 0, and the stored row must follow, unlike the operator and the
    // creation time beside it.
    m_f->window.cardId = 0;
    DM_Sale->Bill()->SetValue(0, "vhrRemark", "改");
    QVERIFY(DM_Sale->SaveBill(false));
    // The id is part of the expected row, and only one row is expected, so the second save must
    // have updated the first bill and not added another.
    QCOMPARE(
        SaleFixture::rows(
            "select intID, intFillManID, vhrFillMan, dtmCreateTime, intCardID, vhrRemark from Sale_Bill"),
        QStringList{QString("%1|5|收银员|2025-03-05 10:00:00|0|改").arg(id)});
}

void tst_DM_Sale::newModeTakesTotalsFromItemFrame()
{
    m_f->window.newMode = true;
    // The totals come from the window here, since new mode has no open entry datasets to add them
    // up from.
    m_f->window.saleTotal = Money::fromDouble(120.5);
    m_f->window.discountTotal = Money::fromDouble(96.4);
    // E01 is a valid code, so a save that resolved employees from this stored line would add a row
    // and the count at the end would not be 0.
    exec("insert into Sale_BillEntry (intBillID, vhrEmployeeName) values (0, 'E01')");
    DM_Sale->NewBill();
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(SaleFixture::rows("select decSaleTotal, decDiscountTotal from Sale_Bill"),
             QStringList{"120.5|96.4"});
    // The frame's lines are its own: no employees are made from them.
    QCOMPARE(TestSql::value("select count(*) from Sale_EntryEmployee").toInt(), 0);
}

void tst_DM_Sale::failedSaveWritesNothing()
{
    // A stored bill with one line; then a change of header and lines fails
    // after the bill row is written.
    const int id = saveClassicBill("E01");
    QVERIFY(id > 0);
    // All columns of the three tables are compared, so a changed text in an existing row shows up
    // as well as an added or lost row.
    const QStringList before = SaleFixture::rows("select * from Sale_Bill") +
                               SaleFixture::rows("select * from Sale_BillEntry") +
                               SaleFixture::rows("select * from Sale_EntryEmployee");
    exec("create trigger fail_entry before insert on Sale_BillEntry begin select raise(abort, 'injected'); "
         "end");
    // Three kinds of change are pending: the header, an existing line and a new line. The trigger
    // fires on inserts only, so updates that ran before the new line's insert have to be rolled
    // back.
    DM_Sale->Bill()->SetValue(0, "vhrRemark", "changed");
    DM_Sale->ServiceEntries()->SetValue(0, "vhrEmployeeName", "E02");
    const int row = DM_Sale->ServiceEntries()->Append();
    DM_Sale->ServiceEntries()->SetValue(row, "vhrItemName", "new");
    // Earlier messages are dropped so that the list compared next holds only what the failed save
    // reported.
    m_f->messenger.clear();
    QVERIFY(!DM_Sale->SaveBill(true));
    QCOMPARE(m_f->messenger.messages, QStringList{"injected"});
    QCOMPARE(SaleFixture::rows("select * from Sale_Bill") +
                 SaleFixture::rows("select * from Sale_BillEntry") +
                 SaleFixture::rows("select * from Sale_EntryEmployee"),
             before);
    // The changes stay on screen and are saved once the fault is gone.
    exec("drop trigger fail_entry");
    // Nothing is typed again before this call. It works only if the failed save left the datasets
    // with their changes still marked as unsaved, even though some had already been sent to the
    // database.
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(SaleFixture::rows("select vhrRemark from Sale_Bill"), QStringList{"changed"});
    // The code E02 has become the name 李四, and the added line, which was given no employees, has
    // an empty text.
    QCOMPARE(SaleFixture::rows("select vhrItemName, vhrEmployeeName from Sale_BillEntry order by intID"),
             (QStringList{"洗剪吹|李四", "new|"}));

    // A new bill that fails leaves no row at all.
    exec("create trigger fail_entry before insert on Sale_BillEntry begin select raise(abort, 'injected'); "
         "end");
    QCOMPARE(saveClassicBill("E01"), 0);
    QCOMPARE(TestSql::value("select count(*) from Sale_Bill").toInt(), 1);
}

// Each expected employee row reads id, code, name, assigner mark, gain type and gain money. The
// last column is the text that must replace the codes in the line.
void tst_DM_Sale::entryEmployees_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("employees");
    QTest::addColumn<QString>("names");
    QTest::newRow("two codes") << "E01;E02" << QStringList{"1|E01|张三|0|20|0", "2|E02|李四|0|20|0"}
                               << "张三;李四";
    // A full stop separates codes just as a semicolon does. The codes are given in reverse to show
    // that rows and names follow the typed order and not the employee ids.
    QTest::newRow("full stop") << "E02.E01" << QStringList{"2|E02|李四|0|20|0", "1|E01|张三|0|20|0"}
                               << "李四;张三";
    // A repeated code gives one employee row and one name.
    QTest::newRow("same code twice") << "E01;E01" << QStringList{"1|E01|张三|0|20|0"} << "张三";
    QTest::newRow("deleted employee") << "E03" << QStringList{} << "";
    QTest::newRow("deleted beside another") << "E03;E01" << QStringList{"1|E01|张三|0|20|0"} << "张三";
    QTest::newRow("unknown code") << "E09" << QStringList{} << "";
    // The whole text has to be looked up as a code, which matches nobody. Read as part of the SQL,
    // its condition would be true for each employee.
    QTest::newRow("quoted condition") << "x' OR '1'='1" << QStringList{} << "";
    QTest::newRow("empty") << "" << QStringList{} << "";
}

void tst_DM_Sale::entryEmployees()
{
    QFETCH(QString, text);
    QFETCH(QStringList, employees);
    QFETCH(QString, names);
    const int id = saveClassicBill(text);
    QVERIFY(id > 0);
    // Codes that are unknown or belong to a deleted employee are dropped without a message, and
    // the save still succeeds.
    QCOMPARE(m_f->messenger.messages, QStringList{});
    QCOMPARE(SaleFixture::rows(
                 QString("select intEmployeeID, vhrEmployeeCode, vhrEmployeeName, bitIsAssigner,"
                         " intGainType, decGainMoney from Sale_EntryEmployee where intSaleBillID = %1"
                         " order by intID")
                     .arg(id)),
             employees);
    QCOMPARE(TestSql::value("select vhrEmployeeName from Sale_BillEntry").toString(), names);
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, "vhrEmployeeName").toString(), names);
    // The helper sets neither the bill id nor the item type on the line, so both values must have
    // been filled in by DM_Sale.
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, "intBillID").toInt(), id);
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, "intItemType").toInt(), 1);
    // The untouched product line was not written.
    QCOMPARE(TestSql::value("select count(*) from Sale_BillEntry").toInt(), 1);
}

// Employee rows are matched to the line's text and kept where they still apply, not deleted and
// written anew at each save.
void tst_DM_Sale::savingAgainKeepsEmployeeRows()
{
    saveClassicBill("E01;E02");
    const QStringList first = SaleFixture::rows("select * from Sale_EntryEmployee order by intID");
    QCOMPARE(first.size(), 2);
    // The line now holds the names 张三;李四 and no longer the codes. A save that looked these names
    // up as codes would find nobody and remove both rows.
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(SaleFixture::rows("select * from Sale_EntryEmployee order by intID"), first);
    // A code typed over the names changes the serving employees.
    DM_Sale->ServiceEntries()->SetValue(0, "vhrEmployeeName", "E02");
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(SaleFixture::rows("select intEmployeeID from Sale_EntryEmployee"), QStringList{"2"});
    // The second row of the first list belonged to E02, and the part before its first "|" is its
    // intID. Finding the same id again proves that the row survived while E01's was removed.
    QCOMPARE(SaleFixture::rows("select intID from Sale_EntryEmployee"),
             QStringList{first.at(1).section('|', 0, 0)});
}

void tst_DM_Sale::emptyTextRemovesEmployees()
{
    saveClassicBill("E01;E02");
    DM_Sale->ServiceEntries()->SetValue(0, "vhrEmployeeName", "");
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(TestSql::value("select count(*) from Sale_EntryEmployee").toInt(), 0);
    // QString() equals an empty text as well as a null one, so the check accepts either in the
    // table.
    QCOMPARE(TestSql::value("select vhrEmployeeName from Sale_BillEntry").toString(), QString());
}

// Changes in the datasets reach the window as an edit state: Saved and Browse turn into Edited,
// but New stays New, because a bill that was never stored is not an edited one.
void tst_DM_Sale::editStates()
{
    FakeSaleBillWindow& w = m_f->window;
    saveClassicBill("E01");
    QCOMPARE(w.editState, int(ISaleBillWindow::New)); // the window sets 3 itself
    // The fake window does not move on to Saved after a save, so the test sets that state by hand
    // before each change.
    w.editState = ISaleBillWindow::Saved;
    DM_Sale->ServiceEntries()->SetValue(0, "decAmount", 2);
    QCOMPARE(w.editState, int(ISaleBillWindow::Edited));
    w.editState = ISaleBillWindow::Saved;
    DM_Sale->ProductEntries()->Append();
    QCOMPARE(w.editState, int(ISaleBillWindow::Edited));
    w.editState = ISaleBillWindow::New;
    // A deleted line is a change too, yet it must not turn New into Edited.
    DM_Sale->ServiceEntries()->Delete(0);
    QCOMPARE(w.editState, int(ISaleBillWindow::New));

    // Opening a stored bill closes the open one first.
    w.editableCalls.clear();
    const int id = TestSql::value("select intID from Sale_Bill").toInt();
    QVERIFY(DM_Sale->OpenBill(id));
    // The window is told once that it is not editable, and it then shows the stored bill in the
    // Browse state.
    QCOMPARE(w.editableCalls, QList<bool>{false});
    QCOMPARE(w.editState, int(ISaleBillWindow::Browse));
    DM_Sale->Bill()->SetValue(0, "vhrRemark", "x");
    QCOMPARE(w.editState, int(ISaleBillWindow::Edited));
}

void tst_DM_Sale::entryEmployeesDialog()
{
    const int id = saveClassicBill("E01");
    const int entry = DM_Sale->ServiceEntries()->Value(0, "intID").toInt();
    QVERIFY(DM_Sale->OpenEntryEmployees(entry));
    TBatchDataSet* emp = DM_Sale->EntryEmployees();
    QCOMPARE(emp->RowCount(), 1);
    const int row = emp->Append();
    // The edit state reads 1 right after the row is appended and 2 once values have been set, the
    // stored row's mark among them.
    QCOMPARE(DM_Sale->GetEntryEmployeesEditState(), 1);
    QCOMPARE(emp->Value(row, "bitIsAssigner").toInt(), 0);
    emp->SetValue(row, "intSaleBillID", id);
    emp->SetValue(row, "intSaleEntryID", entry);
    emp->SetValue(row, "intEmployeeID", 2);
    // The blanks around the name are deliberate: the joined text expected below is 张三;李四, without
    // them.
    emp->SetValue(row, "vhrEmployeeName", " 李四 ");
    emp->SetValue(0, "bitIsAssigner", true);
    QCOMPARE(DM_Sale->GetEntryEmployeesEditState(), 2);
    // The joined names end up in this service row, so it is made the current one before the
    // employees are saved.
    DM_Sale->ServiceEntries()->SetCurrentRow(0);
    QVERIFY(DM_Sale->SaveEntryEmployees(0));
    QCOMPARE(SaleFixture::rows("select intEmployeeID, bitIsAssigner from Sale_EntryEmployee order by intID"),
             (QStringList{"1|1", "2|0"}));
    // The names go into the line, which the bill save writes.
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, "vhrEmployeeName").toString(), QString("张三;李四"));
    QCOMPARE(TestSql::value("select vhrEmployeeName from Sale_BillEntry").toString(), QString("张三"));
}

void tst_DM_Sale::clearEntryEmployees()
{
    saveClassicBill("E01;E02");
    const int entry = TestSql::value("select intID from Sale_BillEntry").toInt();
    // An id of 0 or of no stored line gives false, so a caller can tell it from a line whose
    // employees were removed.
    QVERIFY(!DM_Sale->ClearEntryEmployees(0));
    QVERIFY(!DM_Sale->ClearEntryEmployees(999));

    // A delete that fails is reported and changes nothing.
    exec("create trigger keep_emp before delete on Sale_EntryEmployee begin select raise(abort, 'locked'); "
         "end");
    // The employee rows and the names in the line change together or not at all. If the names were
    // emptied although the delete failed, the line would deny employees it still has.
    QVERIFY(!DM_Sale->ClearEntryEmployees(entry));
    QCOMPARE(TestSql::value("select count(*) from Sale_EntryEmployee").toInt(), 2);
    QCOMPARE(TestSql::value("select vhrEmployeeName from Sale_BillEntry").toString(), QString("张三;李四"));

    exec("drop trigger keep_emp");
    QVERIFY(DM_Sale->ClearEntryEmployees(entry));
    QCOMPARE(TestSql::value("select count(*) from Sale_EntryEmployee").toInt(), 0);
    // The stored line loses its names at once. This differs from SaveEntryEmployees, which changes
    // only the open line and leaves the table to the next bill save.
    QCOMPARE(TestSql::value("select vhrEmployeeName from Sale_BillEntry").toString(), QString());
}

void tst_DM_Sale::deleteReleasesMergedBills()
{
    const int parent = saveClassicBill("E01");
    // Both bills are merged into the saved one through intParentBillID. Deleting the parent must
    // set them free and not remove them.
    exec("insert into Sale_Bill (intID, vhrBillCode, intParentBillID) values (50, '000050', ?), (51, "
         "'000051', ?)",
         {parent, parent});
    // Bill 50 gets a line and an employee of its own, so that a delete reaching into the merged
    // bills would be noticed.
    exec("insert into Sale_BillEntry (intID, intBillID) values (60, 50)");
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intSaleBillID, intEmployeeID) values (60, 50, 1)");
    // A line employee without the bill id goes with its line.
    const int entry =
        TestSql::value("select intID from Sale_BillEntry where intBillID = ?", {parent}).toInt();
    // With no bill id in this row, a delete by intSaleBillID alone would miss it. It can only be
    // found through its line, so it has to be dealt with while that line is still known.
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID) values (?, 2)", {entry});

    QVERIFY(DM_Sale->DeleteBill());
    // The rows helper prints a null as "-", so both bills are still there and their parent link is
    // null, not 0.
    QCOMPARE(SaleFixture::rows("select intID, intParentBillID from Sale_Bill order by intID"),
             (QStringList{"50|-", "51|-"}));
    QCOMPARE(SaleFixture::rows("select intBillID from Sale_BillEntry"), QStringList{"50"});
    QCOMPARE(SaleFixture::rows("select intSaleEntryID from Sale_EntryEmployee"), QStringList{"60"});
    QVERIFY(DM_Sale->Bill()->IsEmpty());
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), 0);
    // After the delete no bill is open, and a second call gives false.
    QVERIFY(!DM_Sale->DeleteBill());
}

void tst_DM_Sale::markSettled()
{
    exec("insert into Sale_Bill (intID, intIsAccount) values (10, 0)");
    QVERIFY(DM_Sale->MarkBillSettled(10));
    QCOMPARE(SaleFixture::rows(
                 "select intIsAccount, intAccountManID, vhrAccountMan, dtmAccountTime from Sale_Bill"),
             QStringList{"1|5|收银员|2025-03-05 10:00:00"});
    exec("create trigger no_settle before update on Sale_Bill begin select raise(abort, 'x'); end");
    // A failed update comes back as false and not as an exception. SettleUnionChildren reports a
    // database failure the same way.
    QVERIFY(!DM_Sale->MarkBillSettled(10));
}

void tst_DM_Sale::settleMergedBills()
{
    // Bill 11 was filled a day earlier than bill 12, so two business days need a refresh. Bill 13
    // has another parent and must stay unsettled.
    exec("insert into Sale_Bill (intID, intParentBillID, dtmFillDate, intIsAccount) values"
         " (10, null, '2025-03-05 00:00:00', 1), (11, 10, '2025-03-04 00:00:00', 0),"
         " (12, 10, '2025-03-05 00:00:00', 0), (13, 99, null, 0)");
    QVERIFY(DM_Sale->SettleUnionChildren(10));
    QCOMPARE(SaleFixture::rows("select intID, intIsAccount from Sale_Bill order by intID"),
             (QStringList{"10|1", "11|1", "12|1", "13|0"}));
    QCOMPARE(m_requests, (QStringList{"day 1 2025-03-04", "day 1 2025-03-05"}));
    // Having no merged bills counts as success, so a caller can settle an ordinary bill by the
    // same path.
    QVERIFY(DM_Sale->SettleUnionChildren(77)); // no merged bills
}

void tst_DM_Sale::settleMergedBillsFailure()
{
    exec("insert into Sale_Bill (intID, intParentBillID, intIsAccount) values (10, null, 0), (11, 10, 0),"
         " (12, 10, 0)");
    // Only bill 12 is blocked. Bill 11 may already be marked when the failure comes, and that mark
    // has to be undone.
    exec("create trigger no_settle before update of intIsAccount on Sale_Bill when new.intID = 12"
         " begin select raise(abort, 'x'); end");
    QVERIFY(!DM_Sale->SettleUnionChildren(10));
    QCOMPARE(SaleFixture::rows("select intIsAccount from Sale_Bill order by intID"),
             (QStringList{"0", "0", "0"}));
    QVERIFY(m_requests.isEmpty());

    // Inside the caller's unit of work the caller rolls back everything:
    // the parent's mark and the children's.
    {
        // The guard goes out of scope without commit(), which rolls the unit back. Bill 10's mark
        // is undone with it, although the trigger let that update through.
        TransactionGuard guard(DMSys->Connection());
        QVERIFY(DM_Sale->MarkBillSettled(10));
        QVERIFY(!DM_Sale->SettleUnionChildren(10));
    }
    QCOMPARE(SaleFixture::rows("select intIsAccount from Sale_Bill order by intID"),
             (QStringList{"0", "0", "0"}));
    QVERIFY(m_requests.isEmpty());
}

void tst_DM_Sale::settleMergedBillsChangedElsewhere_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // The other desk's operator 9 and its time differ from this user's, so settling the bill a
    // second time would visibly overwrite them.
    QTest::newRow("settled there") << "update Sale_Bill set intIsAccount = 1, intAccountManID = 9,"
                                      " dtmAccountTime = '2025-03-05 09:58:00' where intID = 12"
                                   << "单据【000012】已被其他工作站结算";
    QTest::newRow("voided there") << "update Sale_Bill set intBackOut = 1 where intID = 12"
                                  << "单据【000012】已被其他工作站作废";
}

// A merged bill that another workstation settled or voided (it was merged
// after that desk had checked it) is not settled again with its parent:
// the parent's settle is refused naming it and its unit writes nothing.
void tst_DM_Sale::settleMergedBillsChangedElsewhere()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    exec("insert into Sale_Bill (intID, vhrBillCode, intParentBillID, intIsAccount, intBackOut) values"
         " (10, '000010', null, 0, 0), (11, '000011', 10, 0, 0), (12, '000012', 10, 0, 0)");
    OtherProgram().exec(change);
    // Taken after the other program's change, so the final comparison keeps that change and shows
    // only whether this unit left anything behind.
    const QStringList before = SaleFixture::rows("select * from Sale_Bill order by intID");
    QString refusal;
    {
        TransactionGuard unit(DMSys->Connection());
        QVERIFY(DM_Sale->MarkBillSettled(10));
        // A bill changed elsewhere is reported by an exception that names it, while a plain
        // database failure returns false. If nothing is thrown, refusal stays empty and the
        // comparison below fails.
        try {
            DM_Sale->SettleUnionChildren(10);
        } catch (const EChangedElsewhere& e) {
            refusal = ErrorText(e);
        }
    }
    QCOMPARE(refusal, message);
    QCOMPARE(SaleFixture::rows("select * from Sale_Bill order by intID"), before);
    QVERIFY(m_requests.isEmpty());
}

void tst_DM_Sale::backOut()
{
    exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, intIsAccount, intBackOut) values"
         " (10, '000010', '2025-03-04 00:00:00', 1, 0)");
    QStringList stock;
    // The stock module is handed the bill's code, and its result decides whether the back out goes
    // on.
    DM_Sale->BackOutStockBillsOfSale = [&stock](const QString&, const QString& code) {
        stock << code;
        return true;
    };
    QVERIFY(DM_Sale->BackOutBill(10, false));
    QCOMPARE(stock, QStringList{"000010"});
    QCOMPARE(SaleFixture::rows("select intBackOut, vhrBackOutMan from Sale_Bill"), QStringList{"1|收银员"});
    // The order counts: "prepare" comes while the unit is still open, and the other three requests
    // follow its commit. Asked for earlier, they could act on a bill whose back out is later
    // undone.
    QCOMPARE(m_requests, (QStringList{"prepare", "day 1 2025-03-04", "recalc 10 1000", "upload 10 0"}));
    QVERIFY(m_f->messenger.messages.isEmpty());
    QVERIFY(!DM_Sale->BackOutBill(99, true));
}

void tst_DM_Sale::backOutRefusedByStock()
{
    exec("insert into Sale_Bill (intID, vhrBillCode, intIsAccount, intBackOut) values (10, '000010', 1, 0)");
    DM_Sale->BackOutStockBillsOfSale = [](const QString&, const QString&) {
        // The stock module wrote part of its back out before it failed.
        TestSql::exec("update Sale_Bill set vhrRemark = 'stock touched' where intID = 10");
        return false;
    };
    QVERIFY(!DM_Sale->BackOutBill(10, true));
    QCOMPARE(m_f->messenger.messages, QStringList{"产品作废失败！"});
    // The null remark shows that the stock module's own write was rolled back too, so both share
    // one transaction.
    QCOMPARE(SaleFixture::rows("select intBackOut, vhrBackOutMan, vhrRemark from Sale_Bill"),
             QStringList{"0|-|-"});
    // Not even "prepare" is logged, so the stock module is asked before anything else is
    // requested.
    QVERIFY(m_requests.isEmpty());
}

void tst_DM_Sale::backOutInCallersUnit()
{
    exec("insert into Sale_Bill (intID, vhrBillCode, intBackOut) values (10, '000010', 0)");
    {
        TransactionGuard guard(DMSys->Connection());
        QVERIFY(DM_Sale->BackOutBill(10, true));
        // Nothing is asked of other modules before the caller commits.
        QCOMPARE(m_requests, QStringList{"prepare"});
        guard.commit();
    }
    // The caller's commit runs them.
    QCOMPARE(m_requests.size(), 4);

    exec("insert into Sale_Bill (intID, vhrBillCode, intBackOut) values (11, '000011', 0)");
    {
        TransactionGuard guard(DMSys->Connection());
        QVERIFY(DM_Sale->BackOutBill(11, true));
    }
    // BackOutBill returned true inside the unit, yet its mark is gone. Its result is final only
    // once the caller commits, and the waiting requests are dropped with the rollback.
    QCOMPARE(TestSql::value("select intBackOut from Sale_Bill where intID = 11").toInt(), 0);
    QCOMPARE(m_requests.size(), 5); // only the second "prepare"
}

// Bill writes are announced once per bill after the unit that made them
// commits, with no transaction open any more; a rolled back unit announces
// nothing.
void tst_DM_Sale::billChangedAfterCommit()
{
    exec("insert into Sale_Bill (intID, vhrBillCode, intParentBillID, intIsAccount, intBackOut) values"
         " (10, '000010', null, 0, 0), (11, '000011', 10, 0, 0), (12, '000012', null, 0, 0)");
    QList<int> announced;
    QList<bool> openWhenAnnounced;
    connect(DM_Sale, &TDM_Sale::BillChanged, this, [&](int billId) {
        announced << billId;
        // The handler runs within the signal's emission, so this records whether a transaction was
        // open at the very moment of the announcement.
        openWhenAnnounced << TransactionGuard::isOpen(DMSys->Connection());
    });

    {
        TransactionGuard unit(DMSys->Connection());
        QVERIFY(DM_Sale->MarkBillSettled(10));
        QVERIFY(DM_Sale->SettleUnionChildren(10));
        QVERIFY(DM_Sale->MarkBillSettled(10)); // again in the same unit
        QVERIFY(announced.isEmpty());
        unit.commit();
    }
    // The order of announcements is not part of the rule, so the ids are sorted. Bill 10 was
    // written twice but must appear once, next to its merged bill 11.
    std::sort(announced.begin(), announced.end());
    QCOMPARE(announced, (QList<int>{10, 11}));
    QVERIFY(!openWhenAnnounced.contains(true));

    announced.clear();
    {
        TransactionGuard unit(DMSys->Connection());
        QVERIFY(DM_Sale->BackOutBill(12, true));
    }
    QVERIFY(announced.isEmpty());
    QCOMPARE(TestSql::value("select intBackOut from Sale_Bill where intID = 12").toInt(), 0);

    // A bill's own save announces it once its unit committed.
    const int id = saveClassicBill("");
    QVERIFY(id > 0);
    // The save wrote a header and a line, yet it announces the bill a single time.
    QCOMPARE(announced, QList<int>{id});
    // This list was not emptied with announced, so the check covers each announcement of the whole
    // test.
    QVERIFY(!openWhenAnnounced.contains(true));
}

void tst_DM_Sale::backOutMergedBills()
{
    exec("insert into Sale_Bill (intID, vhrBillCode, intParentBillID, intBackOut) values"
         " (10, '000010', null, 0), (11, '000011', 10, 0), (12, '000012', 10, 0)");
    // Stock accepts bill 11 and refuses bill 12, so one refusal has to undo the back out of the
    // other merged bill as well.
    DM_Sale->BackOutStockBillsOfSale = [](const QString&, const QString& code) { return code != "000012"; };
    QVERIFY(!DM_Sale->BackOutUnionChildren(10));
    QCOMPARE(SaleFixture::rows("select intBackOut from Sale_Bill order by intID"),
             (QStringList{"0", "0", "0"}));
    // The test looks for this one request and does not demand an empty log, because "prepare" may
    // be logged before the refusal comes.
    QVERIFY(!m_requests.contains("recalc 11 1000"));

    DM_Sale->BackOutStockBillsOfSale = [](const QString&, const QString&) { return true; };
    QVERIFY(DM_Sale->BackOutUnionChildren(10));
    // The parent keeps its 0: this call voids the merged bills only, and the parent needs its own
    // BackOutBill.
    QCOMPARE(SaleFixture::rows("select intBackOut from Sale_Bill order by intID"),
             (QStringList{"0", "1", "1"}));
    QVERIFY(m_requests.contains("recalc 11 1000") && m_requests.contains("recalc 12 1000"));
    QVERIFY(m_requests.contains("upload 11 1"));
    QVERIFY(DM_Sale->BackOutUnionChildren(77));
}

KORVANE_TEST_MAIN(tst_DM_Sale)

} // namespace tst_DM_Sale_unit
#include "tst_DM_Sale.moc"
