// The serving employees of a classic-mode line: who may be chosen, what a
// choice stores, and what opening and closing leaves behind.
#include "core/BatchDataSet.h"
#include "core/ui/GridFooter.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/frmSaleEntryEmployee.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace tst_frmSaleEntryEmployee_unit {

using AccountTest::insert;

// Each test drives the dialog through its buttons, its grid or ChooseEmployee() and then compares
// up to three places that must agree: the footer's head count, the data sets of DM_Sale, and the
// rows read back from Sale_EntryEmployee. The starting point is one bill with a service line
// already served by 张三 and a product line served by nobody. DM_Sale is shared by the test and the
// dialog, and the dialog works on the current row of the service or product lines, so that row has
// to be set before the dialog is prepared or shown.
class tst_frmSaleEntryEmployee : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and again before each data row, so the two rows
    // of a data-driven test do not see each other's changes.
    void init();
    void cleanup();

    void offersActiveEmployeesOnly();
    void openAndCloseKeepsTheRows_data();
    void openAndCloseKeepsTheRows();
    void choosingAndSavingStoresTheRow();
    void sameEmployeeTwiceIsRefused();
    void deleteRemovesTheRow();
    void headCountFollowsEveryPick();
    void refusedPickIsToldOnce();
    void reopenedForAnotherLineShowsThatLine();
    void settledOrVoidBillKeepsItsRows_data();
    void settledOrVoidBillKeepsItsRows();

private:
    // The whole footer text is returned, wording included, so a comparison such as 共：2 人 fails on
    // a changed caption as well as on a wrong number.
    static QString headCount(const TfrmSaleEntryEmployee& dialog)
    {
        return dialog.Footer()->Text(QStringLiteral("intEmployeeID"));
    }
    // Picks an employee in a row as the cashier does: the row's employee
    // cell is edited and the name clicked in its drop-down list.
    static void pick(TfrmSaleEntryEmployee& dialog, int row, const QString& text);
    // Reads the table itself and not the open data set, so unsaved edits do not show. Each record
    // becomes one string with its columns joined by "|", for example bill|entry|E01|张三|0, and the
    // order by intID lets the expected lists name the records in a fixed order.
    QStringList storedRows() const
    {
        return SaleFixture::rows(
            QStringLiteral("select intSaleBillID, intSaleEntryID, vhrEmployeeCode, vhrEmployeeName,"
                           " bitIsAssigner from Sale_EntryEmployee order by intID"));
    }

    // Must exist before anything is inserted. Its messenger collects the messages the tests
    // compare, and the ids below belong to the records made under this fixture, so they mean
    // nothing after cleanup().
    std::unique_ptr<SaleFixture> m_fx;
    int m_bill = 0;
    int m_service = 0;
    int m_product = 0;
    int m_lee = 0;
    int m_zhang = 0;
};

void tst_frmSaleEntryEmployee::init()
{
    m_fx = std::make_unique<SaleFixture>();
    const int zhang = m_zhang = SaleTest::employee(QStringLiteral("E01"), QStringLiteral("张三"));
    m_lee = SaleTest::employee(QStringLiteral("E02"), QStringLiteral("李四"));
    const int left = SaleTest::employee(QStringLiteral("E03"), QStringLiteral("王五"));
    // 王五 gets status 2 and 赵六 is created with an extra argument of 1. Neither may appear in the
    // list offersActiveEmployeesOnly() expects, which leaves E01 and E02.
    insert("update Employee set intStatus = 2 where intID = ?", {left});
    SaleTest::employee(QStringLiteral("E04"), QStringLiteral("赵六"), 1);
    m_bill = SaleTest::bill(QStringLiteral("XS0001"));
    // The line's own vhrEmployeeName starts empty although 张三 is added as its employee below.
    // openAndCloseKeepsTheRows() later expects 张三 in that field, so the text has to come from the
    // employee rows and not from this insert.
    m_service = insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName,"
                       " vhrEmployeeName) values (?, 1, 'S01', '洗发', '')",
                       {m_bill});
    m_product = insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName)"
                       " values (?, 2, 'P01', '发蜡')",
                       {m_bill});
    insert("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, vhrEmployeeCode,"
           " vhrEmployeeName, bitIsAssigner) values (?, ?, ?, 'E01', '张三', 0)",
           {m_bill, m_service, zhang});
    // Opened after all inserts, because the data sets have to hold the seeded bill and both of its
    // lines when the tests start.
    QVERIFY(DM_Sale->OpenBill(m_bill));
    QVERIFY(DM_Sale->OpenBillEntries(m_bill));
    DM_Sale->ServiceEntries()->SetCurrentRow(0);
    DM_Sale->ProductEntries()->SetCurrentRow(0);
}

void tst_frmSaleEntryEmployee::cleanup()
{
    // Released here and not left to the next init(): assigning a new fixture there would construct
    // it while the old one was still alive.
    m_fx.reset();
}

void tst_frmSaleEntryEmployee::offersActiveEmployeesOnly()
{
    TfrmSaleEntryEmployee dialog;
    // Loads the line without putting a window on screen. Tests that need real clicks in the grid
    // call show() instead and find the same rows loaded.
    dialog.Prepare();
    QCOMPARE(dialog.EmployeeTexts(), (QStringList{"E01-张三", "E02-李四"}));
    QCOMPARE(dialog.EmployeeIdOf(QStringLiteral("E02-李四")), m_lee);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("【服务项目】－服务员工"));
    QCOMPARE(dialog.InfoLine()->text(), QStringLiteral("项目：S01-洗发"));
    // The stored row and the appended one; the footer counts the employee.
    QCOMPARE(DM_Sale->EntryEmployees()->RowCount(), 2);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    dialog.reject();
}

void tst_frmSaleEntryEmployee::openAndCloseKeepsTheRows_data()
{
    // The column text is what the line's vhrEmployeeName must hold after closing. The product line
    // has no employee, and its null QString compares equal to an empty one.
    QTest::addColumn<bool>("product");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("service line") << false << "【服务项目】－服务员工"
                                  << "张三";
    QTest::newRow("product line") << true << "【销售产品】－服务员工" << QString();
}

void tst_frmSaleEntryEmployee::openAndCloseKeepsTheRows()
{
    QFETCH(bool, product);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const QStringList before = storedRows();
    {
        // The inner block destroys the dialog before the table is compared, so anything its
        // closing or its destructor might write is covered too.
        TfrmSaleEntryEmployee dialog;
        dialog.SetProductKind(product);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), caption);
        QTest::mouseClick(dialog.ExitButton(), Qt::LeftButton);
    }
    // Opening appends an empty row to the data set. This comparison fails if that row, or a
    // rewritten copy of an existing one, reaches the table.
    QCOMPARE(storedRows(), before);
    TBatchDataSet* lines = product ? DM_Sale->ProductEntries() : DM_Sale->ServiceEntries();
    QCOMPARE(lines->Value(0, QStringLiteral("vhrEmployeeName")).toString(), text);
    QCOMPARE(m_fx->messenger.messages, QStringList());
}

void tst_frmSaleEntryEmployee::choosingAndSavingStoresTheRow()
{
    TfrmSaleEntryEmployee dialog;
    dialog.Prepare();
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    // Row 0 is the stored 张三 and row 1 the empty row appended on opening, so this choice fills the
    // appended row and takes the count from 1 to 2.
    dialog.ChooseEmployee(1, m_lee);
    QCOMPARE(headCount(dialog), QStringLiteral("共：2 人"));
    set->SetValue(1, QStringLiteral("bitIsAssigner"), true);
    // A further appended row without a choice is dropped.
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    // Three rows but two employees: the footer counts rows with an employee chosen, not the rows
    // of the data set.
    QCOMPARE(set->RowCount(), 3);
    QCOMPARE(headCount(dialog), QStringLiteral("共：2 人"));
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(headCount(dialog), QStringLiteral("共：2 人"));
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("%1|%2|E01|张三|0").arg(m_bill).arg(m_service),
                                        QStringLiteral("%1|%2|E02|李四|1").arg(m_bill).arg(m_service)}));
    // Saving drops the empty third row from the open data set as well, so the grid and the table
    // agree again without reopening.
    QCOMPARE(set->RowCount(), 2);
    QCOMPARE(DM_Sale->GetEntryEmployeesEditState(), 3);
    // The names are joined with a semicolon in row order, and the open service lines show the new
    // text without another OpenBillEntries().
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, QStringLiteral("vhrEmployeeName")).toString(),
             QStringLiteral("张三;李四"));
}

void tst_frmSaleEntryEmployee::sameEmployeeTwiceIsRefused()
{
    TfrmSaleEntryEmployee dialog;
    dialog.Prepare();
    // Emptied so that the next comparison of the whole list proves exactly one message came from
    // the refusal.
    m_fx->messenger.clear();
    // 张三 serves the line already: chosen again in the new row, he is
    // refused and the row stays empty.
    dialog.ChooseEmployee(1, m_zhang);
    QCOMPARE(m_fx->messenger.messages, QStringList(QStringLiteral("员工【张三】已是这个项目的服务员工！")));
    // toInt() gives 0 for a null value as well as for a stored 0, so either form of an empty
    // employee passes.
    QCOMPARE(DM_Sale->EntryEmployees()->Value(1, QStringLiteral("intEmployeeID")).toInt(), 0);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // The refused row stays usable: the same row 1 takes 李四, and the save then stores both
    // employees.
    dialog.ChooseEmployee(1, m_lee);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("%1|%2|E01|张三|0").arg(m_bill).arg(m_service),
                                        QStringLiteral("%1|%2|E02|李四|0").arg(m_bill).arg(m_service)}));
}

void tst_frmSaleEntryEmployee::deleteRemovesTheRow()
{
    TfrmSaleEntryEmployee dialog;
    dialog.Prepare();
    // The delete button works on the grid's current row. Column 0 merely makes the index valid.
    dialog.Grid()->setCurrentIndex(DM_Sale->EntryEmployees()->index(0, 0));
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    // No save button was clicked, so a delete has to reach the table at once and not wait for a
    // later save.
    QCOMPARE(storedRows(), QStringList());
    QCOMPARE(headCount(dialog), QStringLiteral("共：0 人"));
    QCOMPARE(DM_Sale->GetEntryEmployeesEditState(), 3);
}

// A failed QVERIFY in here records the failure but returns from this helper alone; the calling
// test carries on with its next line.
void tst_frmSaleEntryEmployee::pick(TfrmSaleEntryEmployee& dialog, int row, const QString& text)
{
    QTableView* grid = dialog.Grid();
    const QModelIndex cell =
        grid->model()->index(row, DM_Sale->EntryEmployees()->FieldIndex(QStringLiteral("intEmployeeID")));
    grid->setCurrentIndex(cell);
    // Making the cell current may already have opened its editor. Calling edit() on a cell under
    // edit would fail, so it is called when no editor widget is there yet.
    if (!grid->indexWidget(cell))
        grid->edit(cell);
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(cell));
    QVERIFY(combo);
    // findText() gives -1 for a missing name. The check prints the wanted text, and without it the
    // click below would be aimed at an invalid index.
    const int item = combo->findText(text);
    QVERIFY2(item >= 0, qPrintable(text));
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list is a window of its own and has to be on screen before the click, or its item
    // rectangles may not be laid out yet.
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(item, 0)).center());
    // The popup closes through the event loop, so the helper waits for that before the caller
    // compares counts.
    QTRY_VERIFY(!list->window()->isVisible());
}

// The head count follows the cashier's every pick in the grid, a change of
// a row's employee and a removal at once, not one step behind.
void tst_frmSaleEntryEmployee::headCountFollowsEveryPick()
{
    // A third free name is needed for the change of row 0, since E01 and E02 are both in use by
    // then and a name already on the line is refused.
    SaleTest::employee(QStringLiteral("E05"), QStringLiteral("孙七"));
    TfrmSaleEntryEmployee dialog;
    // The product line has no employees, so the count starts at 0 and the first pick goes into row
    // 0, the appended one.
    dialog.SetProductKind(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    QCOMPARE(headCount(dialog), QStringLiteral("共：0 人"));

    pick(dialog, 0, QStringLiteral("E01-张三"));
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // Adds row 1 without an employee, which must leave the count at 1 until the next pick.
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    pick(dialog, 1, QStringLiteral("E02-李四"));
    QCOMPARE(headCount(dialog), QStringLiteral("共：2 人"));
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    if (!shots.isEmpty())
        dialog.grab().save(QDir(shots).filePath(QStringLiteral("entry_employees_two_picks.png")));

    // The first row's employee changed: still two, the row holds the new one.
    pick(dialog, 0, QStringLiteral("E05-孙七"));
    QCOMPARE(headCount(dialog), QStringLiteral("共：2 人"));
    QCOMPARE(set->Value(0, QStringLiteral("vhrEmployeeName")).toString(), QStringLiteral("孙七"));
    QCOMPARE(m_fx->messenger.messages, QStringList());

    // The second row removed.
    dialog.Grid()->setCurrentIndex(
        dialog.Grid()->model()->index(1, set->FieldIndex(QStringLiteral("intEmployeeID"))));
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // Limited to the product line because the seeded 张三 record of the service line is still in the
    // table. 孙七 is found stored here although the save button was never clicked.
    QCOMPARE(SaleFixture::rows(QStringLiteral("select vhrEmployeeName from Sale_EntryEmployee"
                                              " where intSaleEntryID = %1")
                                   .arg(m_product)),
             QStringList(QStringLiteral("孙七")));
    dialog.reject();
}

// 张三 serves the line already: picked again in the list he is refused once,
// leaving the cell does not hand the refused pick over again, and the row
// he was refused in is not stored.
void tst_frmSaleEntryEmployee::refusedPickIsToldOnce()
{
    TfrmSaleEntryEmployee dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    m_fx->messenger.clear();
    pick(dialog, 1, QStringLiteral("E01-张三"));
    const QStringList refused{QStringLiteral("员工【张三】已是这个项目的服务员工！")};
    QCOMPARE(m_fx->messenger.messages, refused);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // The click moves the focus out of the cell, which gives the editor a second chance to commit
    // 张三. The message list must still hold the single refusal.
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    QCOMPARE(m_fx->messenger.messages, refused);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // Row 2, because the refused pick left row 1 in place and empty. After the save rows 0 and 2
    // are stored and row 1 is not.
    pick(dialog, 2, QStringLiteral("E02-李四"));
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(m_fx->messenger.messages, refused);
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("%1|%2|E01|张三|0").arg(m_bill).arg(m_service),
                                        QStringLiteral("%1|%2|E02|李四|0").arg(m_bill).arg(m_service)}));
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, QStringLiteral("vhrEmployeeName")).toString(),
             QStringLiteral("张三;李四"));
    dialog.reject();
}

void tst_frmSaleEntryEmployee::reopenedForAnotherLineShowsThatLine()
{
    // A second service line of the bill, and another bill's line.
    const int second = insert("insert into Sale_BillEntry (intBillID, intItemType, vhrItemCode, vhrItemName)"
                              " values (?, 1, 'S02', '烫发')",
                              {m_bill});
    // Reopened so that the line just inserted is among the service lines; the current row is then
    // set again for the first showing.
    QVERIFY(DM_Sale->OpenBillEntries(m_bill));
    DM_Sale->ServiceEntries()->SetCurrentRow(0);
    TfrmSaleEntryEmployee dialog;
    dialog.show();
    QCOMPARE(dialog.EntryId(), m_service);
    QCOMPARE(DM_Sale->EntryEmployees()->RowCount(), 2);
    QTest::mouseClick(dialog.ExitButton(), Qt::LeftButton);
    QVERIFY(!DM_Sale->EntryEmployees()->IsOpen());

    // Shown again on the second line: only that line's rows, and a choice
    // lands on it even when the cashier has moved on in the grid meanwhile.
    DM_Sale->ServiceEntries()->SetCurrentRow(1);
    // The same dialog object is shown again, so an entry id, caption or row kept from the first
    // showing would be noticed.
    dialog.show();
    QCOMPARE(dialog.EntryId(), second);
    QCOMPARE(dialog.InfoLine()->text(), QStringLiteral("项目：S02-烫发"));
    // Just the appended empty row: the second line has no employees, and 张三 of the first line must
    // not appear.
    QCOMPARE(DM_Sale->EntryEmployees()->RowCount(), 1);
    QCOMPARE(headCount(dialog), QStringLiteral("共：0 人"));
    dialog.ChooseEmployee(0, m_lee);
    QCOMPARE(headCount(dialog), QStringLiteral("共：1 人"));
    // The current line moves away between choice and save. The save must use the entry the dialog
    // was shown for, so 李四 is stored under the second line's id.
    DM_Sale->ServiceEntries()->SetCurrentRow(0);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("%1|%2|E01|张三|0").arg(m_bill).arg(m_service),
                                        QStringLiteral("%1|%2|E02|李四|0").arg(m_bill).arg(second)}));
    QCOMPARE(DM_Sale->ServiceEntries()->Value(1, QStringLiteral("vhrEmployeeName")).toString(),
             QStringLiteral("李四"));
    // The other line's text is checked too, since a save that followed the current row would have
    // changed this one.
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, QStringLiteral("vhrEmployeeName")).toString(),
             QStringLiteral("张三"));
    dialog.reject();
}

void tst_frmSaleEntryEmployee::settledOrVoidBillKeepsItsRows_data()
{
    // The column name is put into the SQL text with arg(), as a bound parameter cannot stand for a
    // column.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("settled meanwhile") << "intIsAccount"
                                       << "单据已结算,不能修改！";
    QTest::newRow("backed out meanwhile") << "intBackOut"
                                          << "单据已作废,不能修改！";
}

void tst_frmSaleEntryEmployee::settledOrVoidBillKeepsItsRows()
{
    QFETCH(QString, column);
    QFETCH(QString, message);
    TfrmSaleEntryEmployee dialog;
    dialog.Prepare();
    const QStringList before = storedRows();
    // Another workstation settles or backs out the bill while the dialog
    // is open; then the stylist is changed and saved.
    insert(QStringLiteral("update Sale_Bill set %1 = 1 where intID = ?").arg(column), {m_bill});
    // Replaces 张三 in the stored row 0. The dialog loaded the bill before the update, so the save
    // can refuse only if the bill's state is looked up again.
    dialog.ChooseEmployee(0, m_lee);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(m_fx->messenger.messages, QStringList(message));
    QCOMPARE(storedRows(), before);
    // Closing after the refused save must not write the pending change either, hence the second
    // comparison.
    dialog.reject();
    QCOMPARE(storedRows(), before);
}

KORVANE_TEST_MAIN(tst_frmSaleEntryEmployee)

} // namespace tst_frmSaleEntryEmployee_unit
#include "tst_frmSaleEntryEmployee.moc"
