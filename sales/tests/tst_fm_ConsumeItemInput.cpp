// The item input window over an entry frame: Tab order by the options,
// bar codes, the keys that close it or remove the entry before, the
// employee slots and the options callback; with the frame's right grid and
// the commission details dialog.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/ui/BandedHeaderView.h"
#include "sales/EntryOperations.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/fm_BillGainDetails.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "sales/ui/frm_SvrItemInput.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace tst_fm_ConsumeItemInput_unit {

using namespace AccountTest;
using namespace SaleTest;

// Drives an input window and an entry frame over rows seeded by init() and checks both sides: what
// the window shows and what the frame's entry model stores. A typical test calls open(), picks an
// item with choose(), which imitates a user's selection, and then sends keys to the widget that
// focused() reports. The window handles the key, and the model's entries and employee rows show
// the result. Settings that decide where the focus starts come before open(), because open()
// focuses the item control of the current input mode.
class tst_fm_ConsumeItemInput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabOrderWithTheFormDefaults();
    void amountOffPutsTheFocusOnTheFirstSlot();
    void barCodes_data();
    void barCodes();
    void keypadMinusStoresAndCloses();
    void deletePriorRemovesTheEntryBefore();
    void sameAsLastAndItemTypeKeys();
    void slotsWriteTheOperationRows();
    void optionsChangedIsRaised();
    void frameGridAndGainDetails();

private:
    void open(int itemType = 1);
    void choose(QComboBox* combo, int itemId);
    // The window is asked rather than the application, so the answer still names the focused child
    // of this window when another window is active.
    QWidget* focused() const { return m_window->focusWidget(); }

    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    Tfrm_SvrItemInput* m_frame = nullptr;
    Tfm_ConsumeItemInput* m_window = nullptr;
    int m_cut = 0;     // three own steps
    int m_wash = 0;    // no steps
    int m_shampoo = 0; // product with bar code 6901234
    // Id of the first seeded employee, the one the slot and commission tests assign.
    int m_zhang = 0;
};

void tst_fm_ConsumeItemInput::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // DMSys must exist before this line, since the DAO is given its connection.
    dm_DAO->BindConnection(DMSys->Connection());
    m_cut = item("001", "剪发", 0, 100, "JF");
    m_wash = item("002", "洗发", 0, 40, "XF");
    m_shampoo = item("101", "洗发水", 1, 60, "XFS");
    exec("update ProductItem set vhrBarCode = '6901234' where intID = ?", {m_shampoo});
    // Three step rows make the window show slots 0 to 2 for 剪发, with 洗 on the first label, and
    // hide slot 3. 洗发 gets no steps, so its slots carry general labels.
    for (auto [code, name] : {std::pair{"1", "洗"}, std::pair{"2", "剪"}, std::pair{"3", "吹"}})
        insert("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, ?, ?, 30)",
               {m_cut, code, name});
    m_zhang = employee("01", "张三");
    employee("02", "李四");

    // The window is created and published in the global before the frame exists. open() later
    // expects BoundFrame() to be this frame, although no line here binds the two by hand.
    m_window = new Tfm_ConsumeItemInput;
    fm_ConsumeItemInput = m_window;
    m_frame = new Tfrm_SvrItemInput;
    m_frame->SetConnection(DMSys->Connection());
    m_frame->LoadBill(0);
}

void tst_fm_ConsumeItemInput::cleanup()
{
    // The window goes before the frame it is bound to, and dm_DAO before the DMSys whose
    // connection it was given.
    delete m_window;
    fm_ConsumeItemInput = nullptr;
    delete m_frame;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_msg;
    delete m_home;
}

// Opens the window for an item type, 1 (services) by default, and leaves the focus on the item
// control: the service combo in the default mode, the bar code edit in mode 2. A failed check
// returns from this helper alone, so the calling test would still run on.
void tst_fm_ConsumeItemInput::open(int itemType)
{
    QCOMPARE(m_window->BoundFrame(), m_frame);
    m_window->OpenForItemType(itemType);
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_window->ItemControl()->setFocus();
}

// setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so the
// signal is emitted by hand. Without it a handler connected to activated() would not run.
// findData() gives -1 when the combo does not list the item.
void tst_fm_ConsumeItemInput::choose(QComboBox* combo, int itemId)
{
    combo->setFocus();
    const int at = combo->findData(itemId);
    QVERIFY(at >= 0);
    combo->setCurrentIndex(at);
    emit combo->activated(at);
}

void tst_fm_ConsumeItemInput::tabOrderWithTheFormDefaults()
{
    open();
    QCOMPARE(focused(), m_window->ServiceCombo());
    choose(m_window->ServiceCombo(), m_cut);
    QCOMPARE(m_frame->Model()->CurrentEntry()->intItemID, m_cut);
    QCOMPARE(m_window->SlotLabel(0)->text(), QString("洗"));
    QVERIFY(m_window->SlotCombo(2)->isVisibleTo(m_window));
    QVERIFY(!m_window->SlotCombo(3)->isVisibleTo(m_window));
    // choose() has already moved the focus from the combo to the amount, so the list begins there.
    // It ends at the service combo, which shows that the chain is closed.
    const QList<QWidget*> expected = {
        m_window->AmountEdit(),        m_window->PriceEdit(),    m_window->DiscountEdit(),
        m_window->AfterDiscountEdit(), m_window->SlotCombo(0),   m_window->SlotCombo(1),
        m_window->SlotCombo(2),        m_window->AppendButton(), m_window->ServiceCombo()};
    for (int i = 0; i < expected.size(); ++i) {
        // The focus is checked before the Tab is sent, so step 0 tests where choose() left it and
        // step 8 the return to the combo.
        QVERIFY2(focused() == expected.at(i),
                 qPrintable(QString("step %1: %2").arg(i).arg(focused()->objectName())));
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
}

void tst_fm_ConsumeItemInput::amountOffPutsTheFocusOnTheFirstSlot()
{
    // Set before an item is chosen, since the choice is what moves the focus on.
    m_window->SetEditAmountPerItem(false);
    open();
    choose(m_window->ServiceCombo(), m_wash);
    QCOMPARE(m_window->SlotLabel(0)->text(), QString("* 第①个提成"));
    // In the default chain the price and the discount stand between the amount and the slots. With
    // the amount off, the choice lands directly on slot 0.
    QCOMPARE(focused(), m_window->SlotCombo(0));
    QVERIFY(!m_window->TabChain().contains(m_window->AmountEdit()));
}

void tst_fm_ConsumeItemInput::barCodes_data()
{
    QTest::addColumn<QString>("typed");
    // Data functions run before init(), so the ids of the seeded items are not known here. The
    // flag is turned into m_shampoo or 0 in the test.
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("label");
    QTest::newRow("a scanned code") << "6901234" << true << "条码：6901234";
    QTest::newRow("a single digit") << "6" << false << "条码：";
    // An unknown code is still shown on the label, unlike the single digit, but the entry is
    // replaced by a new one without an item.
    QTest::newRow("an unknown code") << "1234567" << false << "条码：1234567";
}

void tst_fm_ConsumeItemInput::barCodes()
{
    QFETCH(QString, typed);
    QFETCH(bool, applied);
    QFETCH(QString, label);
    m_window->SetItemInputMode(2);
    open();
    QCOMPARE(focused(), m_window->BarCodeItem());
    TSvrItemEntryModel* m = m_frame->Model();
    // The key of the entry that is open before the scan tells later whether the window kept that
    // entry or began another.
    const int key = m->CurrentEntry()->KeyRef();
    QTest::keyClicks(m_window->BarCodeItem(), typed);
    // No Enter is sent: a timer takes the typed code over. The wait of 450 ms keeps the event loop
    // running, and the timer must have stopped by then.
    QTest::qWait(450);
    QCOMPARE(m_window->BarCodeLabel()->text(), label);
    QVERIFY(!m_window->BarCodeTimerActive());
    QVERIFY(m->CurrentEntry());
    QCOMPARE(m->CurrentEntry()->intItemID, applied ? m_shampoo : 0);
    if (typed == "1234567") // restarted: a fresh entry, the old one gone
        QVERIFY(m->CurrentEntry()->KeyRef() != key && m->IndexOfKey(key) < 0);
    if (applied) {
        // Applied once: the scanned product, its view, the focus moved on.
        QCOMPARE(m->ItemType(), 2);
        QCOMPARE(focused(), m_window->AmountEdit());
        QCOMPARE(m->EntryCount(), 1);
    }
}

void tst_fm_ConsumeItemInput::keypadMinusStoresAndCloses()
{
    open();
    choose(m_window->ServiceCombo(), m_cut);
    QCOMPARE(focused(), m_window->AmountEdit());
    QTest::keyClicks(m_window->AmountEdit(), "2");
    // With the keypad modifier the minus is a command: it posts the entry with the amount 2 and
    // hides the window. The loop at the end makes sure that the character did not also land in an
    // edit.
    QTest::keyClick(m_window->AmountEdit(), Qt::Key_Minus, Qt::KeypadModifier);
    QVERIFY(!m_window->isVisible());
    TSvrItemEntryModel* m = m_frame->Model();
    QVERIFY(!m->IsEditing());
    QCOMPARE(m->EntryCount(), 1);
    QCOMPARE(m->EntryAt(0).decAmount, 2.0);
    for (QLineEdit* edit : m_window->findChildren<QLineEdit*>())
        QVERIFY2(!edit->text().contains('-'), qPrintable(edit->objectName()));
}

void tst_fm_ConsumeItemInput::deletePriorRemovesTheEntryBefore()
{
    open();
    TSvrItemEntryModel* m = m_frame->Model();
    choose(m_window->ServiceCombo(), m_wash);
    m_window->AppendClick();
    choose(m_window->ServiceCombo(), m_cut);
    m_window->AppendClick();
    QCOMPARE(m->EntryCount(), 3); // two items and the fresh entry
    // The list is now 洗发, 剪发 and the fresh entry. F3 removes 剪发, the one just before the fresh
    // entry, which stays current and is still being inserted.
    QTest::keyClick(focused(), Qt::Key_F3);
    QCOMPARE(m->EntryCount(), 2);
    QCOMPARE(m->EntryAt(0).intItemID, m_wash);
    QVERIFY(m->IsInserting());
    QCOMPARE(m->CurrentEntry()->intItemID, 0);
    // Esc closes and drops the entry still being inserted.
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m->EntryCount(), 1);
}

void tst_fm_ConsumeItemInput::sameAsLastAndItemTypeKeys()
{
    m_window->SetNewItemSameAsLast(true);
    open();
    TSvrItemEntryModel* m = m_frame->Model();
    choose(m_window->ServiceCombo(), m_cut);
    m_window->AppendClick();
    QCOMPARE(m->EntryCount(), 2);
    // The new entry starts with the item of the one just appended instead of item 0, and it is
    // already being edited.
    QCOMPARE(m->CurrentEntry()->intItemID, m_cut);
    QVERIFY(m->IsEditing());
    // F4 on the selected services leaves no type selected and empties the item.
    QTest::keyClick(focused(), Qt::Key_F4);
    QVERIFY(!m_window->ServiceRadio()->isChecked());
    QVERIFY(!m_window->ProductRadio()->isChecked());
    QCOMPARE(m->CurrentEntry()->intItemID, 0);
    QTest::keyClick(focused(), Qt::Key_F5);
    QVERIFY(m_window->ProductRadio()->isChecked());
    QCOMPARE(focused(), m_window->ProductCombo());
}

void tst_fm_ConsumeItemInput::slotsWriteTheOperationRows()
{
    open();
    TSvrItemEntryModel* m = m_frame->Model();
    choose(m_window->ServiceCombo(), m_wash);
    QComboBox* slot2 = m_window->SlotCombo(1);
    slot2->setFocus();
    slot2->setCurrentIndex(slot2->findData(m_zhang));
    emit slot2->activated(slot2->currentIndex());
    const int key = m->CurrentEntry()->KeyRef();
    QList<TEntryEmployee> rows = m->EmployeeRowsOfEntry(key);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).intEmployeeID, m_zhang);
    // 洗发 has no step row to refer to, so the slot itself is recorded as a negative number: the
    // slot at index 1 gives -2.
    QCOMPARE(rows.at(0).intItemOperate, -2);
    QCOMPARE(m->CurrentEntry()->vhrEmployeeName, QString("张三"));
    // Numeric-pad plus on the slot's employee toggles "指定客".
    slot2->setFocus();
    QTest::keyClick(slot2, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(m_window->SlotAssigner(1)->isChecked());
    QVERIFY(m->EmployeeRowsOfEntry(key).at(0).bitIsAssigner);
    // "未选择" takes the employee off the step.
    slot2->setCurrentIndex(0);
    emit slot2->activated(0);
    // The model drops the row rather than keeping it with employee 0, while the frame's operations
    // still have their row 1, with the employee back at 0.
    QVERIFY(m->EmployeeRowsOfEntry(key).isEmpty());
    QCOMPARE(m_frame->Operations()->Row(1).intEmployeeID, 0);
}

void tst_fm_ConsumeItemInput::optionsChangedIsRaised()
{
    int raised = 0;
    m_window->OnOptionsChanged = [&] { ++raised; };
    open();
    // The box is found by its caption. If the caption changed, nothing would be clicked and the
    // count below would stay at 0.
    for (QCheckBox* box : m_window->findChildren<QCheckBox*>()) {
        if (box->text() == "项目备注") {
            box->click();
            break;
        }
    }
    QCOMPARE(raised, 1);
    QVERIFY(m_window->GetEditNotePerItem());
    QTest::keyClick(focused(), Qt::Key_F7);
    QCOMPARE(raised, 2);
    QCOMPARE(m_window->GetItemInputMode(), 2);
    QCOMPARE(focused(), m_window->BarCodeItem());
    // The setters of the start-up raise nothing.
    m_window->SetOptions(Tfm_ConsumeItemInput::TOptions{});
    QCOMPARE(raised, 2);
    QCOMPARE(m_window->GetItemInputMode(), 1);
    m_window->SetItemInputMode(3); // ignored
    QCOMPARE(m_window->GetItemInputMode(), 1);
}

void tst_fm_ConsumeItemInput::frameGridAndGainDetails()
{
    QList<TGainDetailRow> shown;
    // With ShowDetails set, the rows arrive here, where the test can read them without a modal
    // window.
    m_frame->ShowDetails = [&](const QList<TGainDetailRow>& rows, bool) { shown = rows; };
    m_frame->resize(1000, 400);
    m_frame->show();
    // The input window is not opened in this test: the item goes in through the frame and Post()
    // ends the editing. The grid then has one row for each of the three steps of 剪发.
    m_frame->AddItem(m_cut);
    m_frame->Model()->Post();
    QTableView* grid = m_frame->OperationsGrid();
    QCOMPARE(grid->model()->rowCount(), 3);
    QVERIFY(grid->isEnabled());
    QVERIFY(!grid->isColumnHidden(TEntryOperations::ColGainRate));
    QVERIFY(grid->isColumnHidden(TEntryOperations::ColCostRate));
    m_frame->ShowColumnSet(2);
    QVERIFY(grid->isColumnHidden(TEntryOperations::ColGainRate));
    QVERIFY(!grid->isColumnHidden(TEntryOperations::ColTurnoverValue));

    m_frame->ShowGainDetails();
    // As long as no step has an employee, the frame answers with a message and does not call
    // ShowDetails. One employee set in row 0 then makes the next call deliver a single row,
    // although the entry has three steps.
    QCOMPARE(m_msg->messages, QStringList{"当前尚未设置员工提成"});
    QVERIFY(shown.isEmpty());
    QVERIFY(grid->model()->setData(grid->model()->index(0, TEntryOperations::ColEmployee), m_zhang));
    m_frame->ShowGainDetails();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).employeeName, QString("张三"));

    Tfm_BillGainDetails dialog;
    dialog.SetRows(shown, false);
    QCOMPARE(dialog.windowTitle(), QString("服务项目(销售产品)员工提成明细"));
    QCOMPARE(dialog.Grid()->model()->rowCount(), 1);
    QVERIFY(dialog.Grid()->isColumnHidden(Tfm_BillGainDetails::ColTotalRate));
    // Three-level titles: "提成比率" over its two columns under "员工提成".
    auto* titles = qobject_cast<TBandedHeaderView*>(dialog.Grid()->horizontalHeader());
    QVERIFY(titles);
    QCOMPARE(titles->LevelCount(), 3);
    // The fixed gain is the last column but one. Its title on level 1 spans this column and the
    // one before it: with 12 columns that would be 9 and 10.
    const int fixedGain = int(dialog.Grid()->model()->columnCount()) - 2;
    QCOMPARE(titles->LevelsOf(fixedGain), QStringList({"员工提成", "提成比率", "固定提成"}));
    QCOMPARE(titles->BandRange(fixedGain, 1), qMakePair(fixedGain - 1, fixedGain));
    // The footer shows the 100 that 剪发 was seeded with as its price. The gain is 0.00, as nothing
    // in the test sets a commission.
    QCOMPARE(dialog.Footer()->item(0, Tfm_BillGainDetails::ColMoney)->text(), QString("100.00"));
    QCOMPARE(dialog.Footer()->item(0, Tfm_BillGainDetails::ColGainMoney)->text(), QString("0.00"));
    const QColor odd = dialog.Grid()->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    QCOMPARE(odd, QColor(192, 220, 192));
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below
// for the test to link.
KORVANE_TEST_MAIN(tst_fm_ConsumeItemInput)

} // namespace tst_fm_ConsumeItemInput_unit
#include "tst_fm_ConsumeItemInput.moc"
