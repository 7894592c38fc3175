// The bill commands as the cashier meets them in the sale bill window and
// the quick item picker: the classic grids, F4 and the picker key, delete,
// back out, moving, go-to, and the commands the classic window refuses.
#include "cards/testsupport/MemberModules.h"
#include "core/BatchDataSet.h"
#include "core/DM_BaseData.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestSql.h"
#include "sales/ClassicEntries.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillList.h"
#include "sales/tests/FrontDeskWindow.h"
#include "sales/tests/OtherDeskBills.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/ClassicEntryGrid.h"
#include "sales/ui/Fram_SaleBillList.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/frmFastSelItem.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frmSaleGoto.h"
#include "sales/ui/frm_BillMultiPay.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace tst_SaleBillCommandsWindow_unit {

using namespace AccountTest;

namespace {

// The captions of the columns the cashier sees in a grid, in their order.
QStringList shownCaptions(TClassicEntryGrid* grid)
{
    QStringList shown;
    QTableView* view = grid->Grid();
    // Walks the positions as seen on screen and maps each to its column in the model, because the
    // header can show columns in another order than the model has them.
    for (int visual = 0; visual < grid->columnCount(); ++visual) {
        const int logical = view->horizontalHeader()->logicalIndex(visual);
        if (!view->isColumnHidden(logical))
            shown << view->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return shown;
}

// The visible columns of the service grid from left to right. Hidden columns are not part of the
// list, so showing, hiding or moving a column changes the comparison.
const QStringList kServiceCaptions = {"服务项目", "单位", "次数",     "单价",
                                      "金额",     "折扣", "折扣金额", "员工姓名"};

// 消费合计, 折后合计, 优惠金额 and 应收金额 as the window shows them.
QStringList shownTotals(TfrmSaleBill& window)
{
    QStringList out;
    // The order of these names is the order of the four texts in the expected lists. An amount
    // with no value shows as an empty text, not as "0.00", which is why some lists have "" in
    // third place.
    for (const char* field :
         {"decSaleTotal", "decDiscountTotal", "decPreferentialMoney", "decAccountReceivable"})
        out << qobject_cast<QLineEdit*>(window.Field(field))->text();
    return out;
}

} // namespace

// Works through the window as a cashier would: keys, menu commands and grid edits go in, and the
// tests read the shown texts, the recorded messages and the stored rows. Hooks replace the dialogs
// that would otherwise wait for a person, and init() and cleanup() surround each data row.
class tst_SaleBillCommandsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pickerSearch_data();
    void pickerSearch();
    void pickerKeys();
    void gridEditsFollowTheRules();
    void leavingAGridAndTabOnAnEmptyRow();
    void letterKeyOpensThePicker_data();
    void letterKeyOpensThePicker();
    void pickingAnItemNotForSale();
    void deletingANewBillWritesNothing();
    void deletedBillLeavesTheDeskAtOnce_data();
    void deletedBillLeavesTheDeskAtOnce();
    void savedBillChangedOnTheOtherDesk_data();
    void savedBillChangedOnTheOtherDesk();
    void backOutAsksTheAdministrator();
    void movesWrapAndCancelKeepsTheBill();
    void gotoUnknownCode_data();
    void gotoUnknownCode();
    void classicWindowRefusesNewModeCommands();
    void memberCardToolsWorkOnTheBillsCard();
    void memberExtraRecordsNeedTheBillsMember();

private:
    // False opens the classic window with its entry grids, true the new mode.
    static std::unique_ptr<TfrmSaleBill> showWindow(bool newMode) { return SaleTest::ShowFrontDesk(newMode); }
    // Answers the next modal window with the function.
    void onModal(std::function<void(QWidget*)> answer);

    std::unique_ptr<SaleFixture> m_fx;
    // The ids of the items that init() stores: m_cut costs 50, m_perm 200 and m_shampoo 30. The
    // totals expected in the tests are built from these prices.
    int m_cut = 0;
    int m_perm = 0;
    int m_shampoo = 0;
};

void tst_SaleBillCommandsWindow::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_BaseData = new TDM_BaseData;
    // Fills the static table of command handlers that the window looks in, so it has to run before
    // a window is shown; cleanup() empties the table again.
    RegisterSaleBillCommands();
    m_cut = SaleTest::item("S01", "剪发", 0, 50, "JF");
    m_perm = SaleTest::item("S02", "烫发", 0, 200, "TF");
    // The last argument marks the item as stopped. It has a short code of its own, so a search can
    // ask for it directly and must still not find it.
    SaleTest::item("S03", "停用项目", 0, 10, "TY", 1);
    m_shampoo = SaleTest::item("P01", "洗发水", 1, 30, "XFS");
    // Active, but marked as not for sale by the last argument; the product search must leave it
    // out.
    SaleTest::item("P02", "内部用品", 1, 10, "NB", 0, 1);
    // A question without a scripted answer gets No. The tests rely on it after F5: the question
    // whether to settle is declined, which leaves the bill saved and open.
    m_fx->messenger.setDefaultAnswer(IMessenger::No);
}

// Handlers and hooks are static and hold lambdas that capture locals of the finished test, so they
// are emptied before the modules and the fixture go.
void tst_SaleBillCommandsWindow::cleanup()
{
    TfrmSaleBill::CommandHandlers().clear();
    SaleBillCommandHooks() = TSaleBillCommandHooks();
    delete DM_BaseData;
    DM_BaseData = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    m_fx.reset();
}

// Has to be called before the modal window is opened, since opening it blocks the test. The timer
// of 0 ms then fires inside the window's own event loop. With no modal window up, the function
// receives null, so the answers check the cast before using it.
void tst_SaleBillCommandsWindow::onModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, this, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        answer(modal);
    });
}

// ---------------------------------------------------------------- picker

void tst_SaleBillCommandsWindow::pickerSearch_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("key");
    // The codes expected in the order the picker lists them.
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("every active service") << 0 << "" << QStringList{"S01", "S02"};
    // The short code is stored as JF: case does not matter in the search.
    QTest::newRow("short code") << 0 << "jf" << QStringList{"S01"};
    // Both names contain the character, one at the end of 剪发 and one at the end of 烫发, so the key
    // need not stand at the start.
    QTest::newRow("inside the name") << 0 << "发" << QStringList{"S01", "S02"};
    // TY is exactly the short code of the stopped service, so the empty result is due to its state
    // and not to the key.
    QTest::newRow("stopped never") << 0 << "TY" << QStringList{};
    QTest::newRow("not for sale never") << 1 << "NB" << QStringList{};
    QTest::newRow("products") << 1 << "" << QStringList{"P01"};
    // The quote has to be taken as part of the key: the result is empty and, as checked below, no
    // error message appears.
    QTest::newRow("quote in the key") << 0 << "a'b" << QStringList{};
}

void tst_SaleBillCommandsWindow::pickerSearch()
{
    QFETCH(int, dataType);
    QFETCH(QString, key);
    QFETCH(QStringList, codes);
    TfrmFastSelItem picker(dataType);
    picker.SetKey(key);
    QStringList found;
    for (const auto& row : picker.Rows())
        found << row.vhrCode;
    QCOMPARE(found, codes);
    // The rows held by the picker and those drawn in its grid must agree, or the cashier would
    // pick another item than the one shown.
    QCOMPARE(picker.Grid()->rowCount(), codes.size());
    QVERIFY(m_fx->messenger.messages.isEmpty());
    QCOMPARE(picker.windowTitle(), dataType == 0 ? QString("服务选择") : QString("商品选择"));
}

void tst_SaleBillCommandsWindow::pickerKeys()
{
    // "zz" matches nothing: Enter does nothing, Escape gives 0.
    int picked = -1;
    bool stillOpenAfterEnter = false;
    onModal([&](QWidget* modal) {
        auto* picker = qobject_cast<TfrmFastSelItem*>(modal);
        QVERIFY(picker);
        // The typed letter is added to the key the picker was opened with: "z" becomes "zz".
        QTest::keyClick(picker->Grid(), Qt::Key_Z);
        QCOMPARE(picker->Key(), QString("zz"));
        QVERIFY(picker->Rows().isEmpty());
        QTest::keyClick(picker->Grid(), Qt::Key_Return);
        // Has to be read here, while the picker is up. After the Escape below it is closed in any
        // case, and PickItem() returns only then.
        stillOpenAfterEnter = picker->isVisible();
        QTest::keyClick(picker->Grid(), Qt::Key_Escape);
    });
    // Blocks until the picker closes, so the keys above are sent during this call.
    picked = TfrmFastSelItem::PickItem("z", 0, 10, 10);
    QVERIFY(stillOpenAfterEnter);
    QCOMPARE(picked, 0);

    // Backspace down to an empty key lists every active service; Space picks
    // the current row.
    onModal([&](QWidget* modal) {
        auto* picker = qobject_cast<TfrmFastSelItem*>(modal);
        QVERIFY(picker);
        // The starting key "tf" matches 烫发 alone.
        QCOMPARE(picker->Rows().size(), 1);
        // Two presses take the key from "tf" over "t" to empty, and the list is searched again to
        // show both services.
        QTest::keyClick(picker->Grid(), Qt::Key_Backspace);
        QTest::keyClick(picker->Grid(), Qt::Key_Backspace);
        QCOMPARE(picker->Key(), QString());
        QCOMPARE(picker->Rows().size(), 2);
        // Moves from S01 in the first row to S02 in the second, so that Space returns m_perm and
        // not simply the first item.
        QTest::keyClick(picker->Grid(), Qt::Key_Down);
        QTest::keyClick(picker->Grid(), Qt::Key_Space);
    });
    QCOMPARE(TfrmFastSelItem::PickItem("tf", 0, 10, 10), m_perm);
}

// ---------------------------------------------------------------- grids

void tst_SaleBillCommandsWindow::gridEditsFollowTheRules()
{
    auto window = showWindow(false);
    TClassicEntryGrid* grid = window->EntryGrid(0);
    // Columns are looked up by field name, as the column numbers of the grid are those of the
    // dataset's fields.
    const int item = grid->Entries()->FieldIndex("intItemID");
    QVERIFY(grid->setData(grid->index(0, item), m_cut));
    // The cell takes an item id but displays code and name.
    QCOMPARE(grid->index(0, item).data().toString(), QString("S01_剪发"));
    // Reads what the cell displays, not the raw value, so the expected texts contain the
    // formatting.
    const auto cell = [grid](const char* field) {
        return grid->index(0, grid->Entries()->FieldIndex(field)).data().toString();
    };
    QCOMPARE(cell("decTotal"), QString("50.00"));
    // The edit in the grid has already reached the total of the bill, without any save.
    QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decSaleTotal"))->text(), QString("50.00"));
    // A discount above 1 is refused with its box; the cell keeps its value.
    QVERIFY(!grid->setData(grid->index(0, grid->Entries()->FieldIndex("decDiscount")), 1.2));
    // One box, and setData() returned false: the refused 1.2 was not stored, as the unchanged cell
    // below shows.
    QCOMPARE(m_fx->messenger.messages, QStringList("折扣不能大于1！主请重新输入"));
    QCOMPARE(cell("decDiscount"), QString("1"));
    // The rule also works backwards: entering the money after discount gives the discount, 45 / 50
    // = 0.9.
    QVERIFY(grid->setData(grid->index(0, grid->Entries()->FieldIndex("decDiscountTotal")), "45"));
    QCOMPARE(cell("decDiscount"), QString("0.9"));
    QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decDiscountTotal"))->text(), QString("45.00"));
    // The footer adds up the amounts before discount, so it still shows 50 and not 45.
    QVERIFY(window->findChild<QLabel*>("Footer_Service")->text().contains("￥50.00"));
    // The columns the cashier sees, in order.
    QCOMPARE(shownCaptions(grid), kServiceCaptions);
}

void tst_SaleBillCommandsWindow::leavingAGridAndTabOnAnEmptyRow()
{
    auto window = showWindow(false);
    TClassicEntryGrid* grid = window->EntryGrid(0);
    TBatchDataSet* entries = grid->Entries();
    QVERIFY(grid->setData(grid->index(0, entries->FieldIndex("intItemID")), m_cut));
    // The first row's figures went stale; the cashier is on a new empty row.
    entries->SetValue(0, "decTotal", QVariant(0.0));
    // Written straight into the dataset, past the grid's setData(), so nothing works the line out
    // again and the zeros stay until the grid is left.
    entries->SetValue(0, "decDiscountTotal", QVariant(0.0));
    TClassicEntries::AppendEntry(0);
    QTableView* view = grid->Grid();
    const int employee = entries->FieldIndex("vhrEmployeeName");
    view->setFocus();
    view->setCurrentIndex(grid->index(1, employee));
    // Makes sure that the view has the focus; otherwise the Tab below would prove nothing.
    QCOMPARE(QApplication::focusWidget(), view);

    // Tab on the employee of the empty row goes on to the next control, and
    // leaving the grid puts it on its first row, worked out again.
    QVERIFY(grid->TabLeavesGrid());
    QTest::keyClick(view, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    // The focus may sit on a child of the view, such as a cell editor, which would still count as
    // being inside the grid.
    QVERIFY(now && now != view && !view->isAncestorOf(now));
    QCOMPARE(view->currentIndex().row(), 0);
    // Worked out again from the price of the item: the stale 0 is back at 50.
    QCOMPARE(entries->Value(0, "decTotal").toDouble(), 50.0);
    QCOMPARE(entries->Value(0, "decDiscountTotal").toDouble(), 50.0);
    QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decSaleTotal"))->text(), QString("50.00"));

    // A money after discount above 0 is kept; Tab on a filled row stays in
    // the grid.
    entries->SetValue(0, "decDiscountTotal", QVariant(40.0));
    view->setFocus();
    view->setCurrentIndex(grid->index(0, employee));
    // Row 0 has an item, so Tab has to move on within the grid instead of leaving it.
    QVERIFY(!grid->TabLeavesGrid());
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget()));
    // Reuses the control that took the focus before, to leave the grid a second time.
    now->setFocus();
    // The line was worked out again on leaving, but a money of 40 counts as entered by the
    // cashier. The 0 in the first part was replaced by 50 because it was not above 0.
    QCOMPARE(entries->Value(0, "decDiscountTotal").toDouble(), 40.0);
    QCOMPARE(view->currentIndex().row(), 0);
}

void tst_SaleBillCommandsWindow::letterKeyOpensThePicker_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("x") << 'x' << true;
    // Capital letters and digits do not open the picker; of the three keys tried, the lower-case
    // one does.
    QTest::newRow("X") << 'X' << false;
    QTest::newRow("1") << '1' << false;
}

void tst_SaleBillCommandsWindow::letterKeyOpensThePicker()
{
    QFETCH(char, key);
    QFETCH(bool, opens);
    auto window = showWindow(false);
    TClassicEntryGrid* grid = window->EntryGrid(0);
    QStringList asked;
    // Replaces the picker window: it records the typed text followed by the kind and returns the
    // item that counts as picked. The letter x in the service grid, whose kind is 0, is recorded
    // as "x0".
    grid->PickQuickly = [&](const QString& text, int kind, const QPoint&) {
        asked << text + QString::number(kind);
        return m_perm;
    };
    QTableView* view = grid->Grid();
    view->setFocus();
    view->setCurrentIndex(grid->index(0, grid->Entries()->FieldIndex("intItemID")));
    QTest::keyClick(view, key);
    QCOMPARE(asked, opens ? QStringList("x0") : QStringList());
    // When the picker stays closed, the line keeps no item at all; the key must not end up in the
    // cell as a value.
    QCOMPARE(grid->Entries()->Value(0, "intItemID").toInt(), opens ? m_perm : 0);
    if (opens)
        QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decSaleTotal"))->text(), QString("200.00"));
}

void tst_SaleBillCommandsWindow::pickingAnItemNotForSale()
{
    // The last argument marks the item as not for sale. The picker would not offer it, so the hook
    // below hands it over directly.
    const int notSold = SaleTest::item("S09", "外卖禁止", 0, 10, QString(), 0, 1);
    // Captured by reference in the hook, so changing it later changes what the next pick returns.
    int offered = notSold;
    // Confirms the choice with true, and gives an item for services alone; other kinds get 0,
    // which means none.
    SaleBillCommandHooks().SelectItem = [&](int dataType, int& itemId, QWidget*) {
        itemId = dataType == 0 ? offered : 0;
        return true;
    };
    auto window = showWindow(false);
    window->Command("mnuProductClick")->trigger();
    QCOMPARE(m_fx->messenger.messages, QStringList("该项目禁止外卖."));
    // The one row is the empty line a new bill starts with; the refused item did not add another.
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), 1);
    // An item that may be sold fills the bill's empty line.
    offered = m_cut;
    window->Command("mnuProductClick")->trigger();
    // Still one row: the item went into the empty line and was not appended after it.
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), 1);
    QCOMPARE(DM_Sale->ServiceEntries()->Value(0, "decTotal").toDouble(), 50.0);
}

// ---------------------------------------------------------------- bill commands

void tst_SaleBillCommandsWindow::deletingANewBillWritesNothing()
{
    // A stored bill that must survive: the delete concerns the new bill on screen, which has no
    // row yet.
    const int old = SaleTest::bill("000009");
    auto window = showWindow(false);
    window->Command("mnuDelClick")->trigger();
    QCOMPARE(m_fx->messenger.messages, QStringList("单据删除成功."));
    // Nothing is stored for a new bill, so there is nothing to confirm.
    QCOMPARE(m_fx->messenger.questions, QStringList());
    QCOMPARE(countOf("Sale_Bill"), 1);
    // The last bill is shown.
    QCOMPARE(window->Bill()->BillId(), old);
}

void tst_SaleBillCommandsWindow::deletedBillLeavesTheDeskAtOnce_data()
{
    QTest::addColumn<bool>("earlierBill");
    QTest::addColumn<QStringList>("totalsAfter"); // once the message is closed
    QTest::newRow("an earlier bill is left to show")
        << true << QStringList{"50.00", "50.00", "0.00", "50.00"};
    // With no bill to show, the preferential amount has no value and is displayed empty, while the
    // earlier bill has a stored 0 and shows "0.00".
    QTest::newRow("no earlier bill is left") << false << QStringList{"0.00", "0.00", "", "0.00"};
}

// A bill saved and not settled (a service, F5, 否) is deleted (Ctrl+Del,
// 是). While "单据删除成功！" is up the service grid shows its captions and
// no line, the totals and the payment are 0 and the bill list has let the
// bill go; once the message is closed the last bill left is shown (or none),
// under the same captions.
void tst_SaleBillCommandsWindow::deletedBillLeavesTheDeskAtOnce()
{
    QFETCH(bool, earlierBill);
    QFETCH(QStringList, totalsAfter);
    const int earlier = earlierBill ? SaleTest::bill("000009") : 0;
    if (earlierBill) {
        // Sets the stored totals directly. The window is expected to show these figures once the
        // earlier bill is loaded.
        exec("update Sale_Bill set decSaleTotal = 50, decDiscountTotal = 50, decPreferentialMoney = 0,"
             " decAccountReceivable = 50, intIsAccount = 0, intBackOut = 0 where intID = ?",
             {earlier});
        SaleTest::entry(earlier, m_perm, 1, 1, 50, 1);
    }
    SaleBillCommandHooks().SelectItem = [this](int, int& itemId, QWidget*) {
        itemId = m_perm;
        return true;
    };
    auto window = SaleTest::ShowFrontDesk(false, QSize(1024, 768));
    // Sends the key to the native window and not to a widget, so that shortcuts and focus take
    // part as with a real keyboard. The window has to be active first, or the key could be lost.
    const auto key = [&window](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), k, modifiers);
    };
    // F4 puts 烫发 on the bill through the hook above. F5 then saves it, and the question about
    // settling gets the default answer No.
    key(Qt::Key_F4);
    key(Qt::Key_F5);
    QCOMPARE(m_fx->messenger.questions, QStringList("是否结算此单据？"));
    const int billId = window->Bill()->BillId();
    const QString code = window->Bill()->Value("vhrBillCode").toString();
    // An id above 0 proves that the bill was stored and is a new one, not the earlier bill.
    QVERIFY(billId > 0 && billId != earlier);
    QCOMPARE(shownTotals(*window), (QStringList{"200.00", "200.00", "", "200.00"}));
    TFram_SaleBillList* list = window->BillList();
    list->FindButton()->click();
    // The list holds the bill just saved and nothing else, also in the row that has an earlier
    // bill.
    QCOMPARE(list->GetShownCount(), 1);
    QCOMPARE(list->List()->BillIdAt(0), billId);

    TClassicEntryGrid* grid = window->EntryGrid(0);
    QStringList captionsWhileUp;
    QStringList totalsWhileUp;
    // The values start at something no correct run yields, -1 or an empty list, so the checks
    // below fail if the message was never shown.
    int linesWhileUp = -1;
    Money unpaidWhileUp = Money::fromInt(-1);
    int listedWhileUp = -1;
    // Names a folder for pictures of the window. When the variable is not set, no picture is taken
    // and the checks are the same.
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    // Called while a message is up, which is the one moment to see the desk between the delete and
    // the loading of the next bill. Other texts are passed over, so the values belong to the
    // success message.
    m_fx->messenger.whileShowing = [&](const QString& text) {
        if (text != QStringLiteral("单据删除成功！"))
            return;
        captionsWhileUp = shownCaptions(grid);
        totalsWhileUp = shownTotals(*window);
        linesWhileUp = grid->rowCount();
        unpaidWhileUp = window->PayFrame()->Model().NonPayMoney();
        listedWhileUp = list->GetShownCount();
        if (!shots.isEmpty() && !earlierBill)
            SaleTest::SaveWithNote(*window, text, QDir(shots).filePath("desk-delete-message-1024x768.png"));
    };
    key(Qt::Key_Delete, Qt::ControlModifier);
    // The function captures locals of this test and would run again at later messages, so it is
    // taken out right after use.
    m_fx->messenger.whileShowing = nullptr;
    QCOMPARE(m_fx->messenger.questions, QStringList("是否确定要删除" + code + "单据？"));
    QCOMPARE(m_fx->messenger.messages, QStringList("单据删除成功！"));
    QCOMPARE(captionsWhileUp, kServiceCaptions);
    QCOMPARE(totalsWhileUp, (QStringList{"0.00", "0.00", "", "0.00"}));
    QCOMPARE(linesWhileUp, 0);
    // Nothing is left to pay: the payment frame was emptied along with the lines and does not keep
    // the 200 of the deleted bill.
    QCOMPARE(unpaidWhileUp, Money());
    QCOMPARE(listedWhileUp, 0);

    // The message is closed: the last bill left, or none.
    QCOMPARE(window->Bill()->HasBill(), earlierBill);
    // The variable earlier is 0 when there was no such bill, which is also the id reported without
    // a bill, so the check fits both rows.
    QCOMPARE(window->Bill()->BillId(), earlier);
    QCOMPARE(shownCaptions(grid), kServiceCaptions);
    QCOMPARE(shownTotals(*window), totalsAfter);
    // The earlier bill is on screen now but was not in the list before, and showing it must not
    // add it.
    QCOMPARE(list->GetShownCount(), 0);
    QCOMPARE(scalar("select count(*) from Sale_Bill where intID = ?", {billId}).toInt(), 0);
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(), 0);
    QCOMPARE(countOf("Sale_Bill"), earlierBill ? 1 : 0);
    if (!shots.isEmpty())
        QVERIFY(window->grab().save(QDir(shots).filePath(
            earlierBill ? "desk-after-delete-earlier-bill-1024x768.png" : "desk-after-delete-1024x768.png")));

    // The next bill on the same desk: saved and listed as any other, and a
    // delete the cashier answers 否 leaves it where it is.
    m_fx->messenger.clear();
    key(Qt::Key_F2);
    key(Qt::Key_F4);
    key(Qt::Key_F5);
    const int next = window->Bill()->BillId();
    // The id has to differ from that of the deleted bill, so the new save cannot have been taken
    // for a change of the old one.
    QVERIFY(next > 0 && next != billId && next != earlier);
    QCOMPARE(shownTotals(*window), (QStringList{"200.00", "200.00", "", "200.00"}));
    list->FindButton()->click();
    QCOMPARE(list->GetShownCount(), 1);
    QCOMPARE(list->List()->BillIdAt(0), next);
    m_fx->messenger.clear();
    // Answers the delete question with No, in place of the Yes used above.
    m_fx->messenger.scriptAnswers({IMessenger::No});
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_fx->messenger.questions.size(), 1);
    // Declining is silent: no success message and no error.
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QCOMPARE(window->Bill()->BillId(), next);
    QCOMPARE(shownCaptions(grid), kServiceCaptions);
    QCOMPARE(shownTotals(*window), (QStringList{"200.00", "200.00", "", "200.00"}));
    QCOMPARE(list->GetShownCount(), 1);
    QCOMPARE(scalar("select count(*) from Sale_Bill where intID = ?", {next}).toInt(), 1);
}

void tst_SaleBillCommandsWindow::savedBillChangedOnTheOtherDesk_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("gone");
    // In the row "a line changed" the 600 is three times the 200 that this desk saved. The 50 of
    // the unsaved line is not in it, as it would be if the lines of both desks were mixed.
    QTest::addColumn<QStringList>("totalsAfter"); // as stored now
    QTest::newRow("deleted") << "delete"
                             << "单据已被其他工作站删除" << true << QStringList{"0.00", "0.00", "", "0.00"};
    QTest::newRow("a line changed") << "change a line"
                                    << "单据已被其他工作站修改，请重新打开" << false
                                    << QStringList{"600.00", "600.00", "", "600.00"};
}

// A bill saved on this desk (烫发, F5, 否) is open and a line is added (剪发);
// the other desk deletes the bill, or changes its line, before F5. The save
// is refused with the message naming it; while the message is up the desk
// shows the bill as stored now: none when it is gone (no line, totals 0,
// the list lets it go), else the other desk's lines. Nothing of this
// desk's line is stored, and the window closes without asking to save.
void tst_SaleBillCommandsWindow::savedBillChangedOnTheOtherDesk()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(bool, gone);
    QFETCH(QStringList, totalsAfter);
    // Captured by reference, so the first F4 brings 烫发 and, after the change further down, the
    // second one 剪发.
    int picked = m_perm;
    SaleBillCommandHooks().SelectItem = [&picked](int, int& itemId, QWidget*) {
        itemId = picked;
        return true;
    };
    auto window = SaleTest::ShowFrontDesk(false, QSize(1024, 768));
    const auto key = [&window](Qt::Key k) {
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), k);
    };
    key(Qt::Key_F4);
    key(Qt::Key_F5);
    const int billId = window->Bill()->BillId();
    QVERIFY(billId > 0);
    TFram_SaleBillList* list = window->BillList();
    list->FindButton()->click();
    QCOMPARE(list->GetShownCount(), 1);
    picked = m_cut;
    key(Qt::Key_F4);
    // The stored 200 plus the new line of 50, which exists on this desk's screen alone until the
    // save.
    QCOMPARE(shownTotals(*window), (QStringList{"250.00", "250.00", "", "250.00"}));
    OtherDeskBills other;
    // An empty result means that the other desk's action went through; anything else would leave
    // the save below with no conflict to detect.
    QCOMPARE(other.Act(action, billId, 0, 0), QString());
    // Read after the other desk's change, so an equal list at the end shows that the refused save
    // neither added its own line nor undid the other desk's work.
    const QStringList storedLines =
        TestSql::rows("select intItemID, decAmount from Sale_BillEntry order by intID");

    TClassicEntryGrid* grid = window->EntryGrid(0);
    QStringList totalsWhileUp;
    int linesWhileUp = -1;
    int listedWhileUp = -1;
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    m_fx->messenger.clear();
    m_fx->messenger.whileShowing = [&](const QString& text) {
        // Values are taken for the refusal alone; any other message would show a different state
        // of the desk.
        if (text != message)
            return;
        totalsWhileUp = shownTotals(*window);
        linesWhileUp = grid->rowCount();
        listedWhileUp = list->GetShownCount();
        if (!shots.isEmpty())
            SaleTest::SaveWithNote(
                *window, text,
                QDir(shots).filePath(
                    QStringLiteral("desk-save-%1-1024x768.png").arg(gone ? "deleted" : "changed")));
    };
    key(Qt::Key_F5);
    m_fx->messenger.whileShowing = nullptr;
    QCOMPARE(m_fx->messenger.messages, QStringList(message));
    // The question about settling did not appear, since a refused save must not lead on to
    // payment.
    QCOMPARE(m_fx->messenger.questions, QStringList());
    QCOMPARE(totalsWhileUp, totalsAfter);
    // One line, not two: the line with 剪发 is gone from the screen as well, so the cashier sees
    // what is stored and not a mixture.
    QCOMPARE(linesWhileUp, gone ? 0 : 1);
    QCOMPARE(listedWhileUp, gone ? 0 : 1);
    QCOMPARE(window->Bill()->HasBill(), !gone);
    QCOMPARE(shownTotals(*window), totalsAfter);
    // Nothing of this desk's line is stored.
    QCOMPARE(TestSql::rows("select intItemID, decAmount from Sale_BillEntry order by intID"), storedLines);
    QCOMPARE(countOf("Sale_Bill"), gone ? 0 : 1);
    // Nothing is left to save.
    QVERIFY(window->Bill()->AskSaveCurrent());
    // The window counts the reloaded bill as unchanged. Asking here would offer to save over the
    // other desk's work.
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

void tst_SaleBillCommandsWindow::backOutAsksTheAdministrator()
{
    const int id = SaleTest::bill("000005");
    exec("update Sale_Bill set dtmFillDate = '2025-03-05 00:00:00', intIsAccount = 0, intBackOut = 0");
    QStringList actions;
    bool answer = false;
    // Stands in for the password window. The answer is captured by reference: refused at the first
    // try, accepted at the second.
    SaleBillCommandHooks().AskAdminPassword = [&](const QString& action, QWidget*) {
        actions << action;
        return answer;
    };
    DMSys->SetIsOnlyBackOutTodayBill(true);
    auto window = showWindow(false);
    window->LoadBill(id);
    m_fx->messenger.clear();
    // The question whether to back out gets Yes both times, so what stops the first try is the
    // password alone.
    m_fx->messenger.setDefaultAnswer(IMessenger::Yes);
    window->Command("mnuBackOutClick")->trigger();
    QCOMPARE(actions, QStringList("作废前台收银单据"));
    QCOMPARE(scalar("select intBackOut from Sale_Bill where intID = ?", {id}).toInt(), 0);
    answer = true;
    window->Command("mnuBackOutClick")->trigger();
    // Two questions for two tries, since the lists were not cleared in between. The one message
    // below belongs to the second try, so a refused password ends silently.
    QCOMPARE(m_fx->messenger.questions, QStringList(2, "是否确定要作废此单据？"));
    QCOMPARE(m_fx->messenger.messages, QStringList("单据作废成功！"));
    QCOMPARE(scalar("select intBackOut from Sale_Bill where intID = ?", {id}).toInt(), 1);
    // The window shows the new state at once, with the stamp visible and the bill closed to edits,
    // without being loaded again.
    QVERIFY(window->VoidStamp()->isVisible());
    QVERIFY(!window->Bill()->IsEditable());
    // Yesterday's bill is refused before any question.
    const int yesterday = SaleTest::bill("000006");
    exec("update Sale_Bill set dtmFillDate = '2025-03-04 00:00:00', intBackOut = 0 where intID = ?",
         {yesterday});
    window->LoadBill(yesterday);
    m_fx->messenger.clear();
    window->Command("mnuBackOutClick")->trigger();
    QCOMPARE(m_fx->messenger.messages, QStringList("作废失败,只能作废当天的单据."));
    // The cashier is not asked to confirm something that will be refused anyway.
    QCOMPARE(m_fx->messenger.questions, QStringList());
}

void tst_SaleBillCommandsWindow::movesWrapAndCancelKeepsTheBill()
{
    const int first = SaleTest::bill("000001");
    SaleTest::bill("000002");
    const int last = SaleTest::bill("000003");
    auto window = showWindow(false);
    // The new bill with a name on it: Cancel keeps it.
    window->Bill()->SetValue("vhrBuyerName", "李女士");
    // Cancel differs from No: it stops the move itself, so the edited bill stays on screen
    // unsaved.
    m_fx->messenger.scriptAnswers({IMessenger::Cancel});
    window->Command("mnuNextClick")->trigger();
    // The name typed above counts as a change and triggers the question. The code 000004 follows
    // the three stored bills, though this bill has no row yet.
    QCOMPARE(m_fx->messenger.questions, QStringList("是否保存当前单据[000004]？"));
    QCOMPARE(window->Bill()->GetEditState(), int(ISaleBillWindow::New));
    // Id 0 shows that the bill was not saved on the way.
    QCOMPARE(window->Bill()->BillId(), 0);
    window->LoadBill(last);
    // From the last bill the step forward leads to the first, and the step back below returns to
    // the last.
    window->Command("mnuNextClick")->trigger();
    QCOMPARE(window->Bill()->BillId(), first);
    window->Command("mnuPriorClick")->trigger();
    QCOMPARE(window->Bill()->BillId(), last);
}

void tst_SaleBillCommandsWindow::gotoUnknownCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown") << "000099";
    // The text would match all bills if it were put into the SQL; here it has to end in the same
    // message as an unknown code.
    QTest::newRow("quote") << "x' or '1'='1";
}

void tst_SaleBillCommandsWindow::gotoUnknownCode()
{
    QFETCH(QString, code);
    SaleTest::bill("000001");
    auto window = showWindow(false);
    // Fills in and accepts the go-to dialog from inside its own event loop; it is set up before
    // the command that opens the dialog.
    onModal([code](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmSaleGoto*>(modal);
        QVERIFY(dialog);
        dialog->BillCodeEdit()->setText(code);
        dialog->accept();
    });
    window->Command("mnuGotoClick")->trigger();
    QCOMPARE(m_fx->messenger.messages, QStringList("没有找到相关数据"));
    // The search failed, so the window stays on the new bill it started with and does not move to
    // 000001.
    QCOMPARE(window->Bill()->GetEditState(), int(ISaleBillWindow::New));
}

void tst_SaleBillCommandsWindow::classicWindowRefusesNewModeCommands()
{
    auto window = showWindow(false);
    // Calls the handler directly, because the command is disabled in the classic window, as the
    // last check shows, and triggering a disabled action does nothing. The handler has to refuse
    // by itself as well.
    TfrmSaleBill::CommandHandlers().value("btnUnionBillClick")(*window);
    window->mnuConsumeItemInputClick();
    QCOMPARE(m_fx->messenger.messages, (QStringList{"只有新方式收银才能使用此功能", "请使用新方式收银."}));
    QVERIFY(!window->Command("btnUnionBillClick")->isEnabled());
}

// ---------------------------------------------------------------- member tools

void tst_SaleBillCommandsWindow::memberCardToolsWorkOnTheBillsCard()
{
    auto window = showWindow(true);
    // Finds a tool by its caption and returns null when there is none, so the callers check the
    // pointer before they click.
    const auto tool = [&](const QString& text) -> QToolButton* {
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    // Without a card on the bill both refuse.
    for (const QString& text : {QStringLiteral("卡信息"), QStringLiteral("卡账户明细")}) {
        QToolButton* button = tool(text);
        QVERIFY2(button && button->isEnabled(), qPrintable(text));
        m_fx->messenger.messages.clear();
        // The tool stays enabled without a card and explains itself when clicked, instead of being
        // greyed out.
        button->click();
        QCOMPARE(m_fx->messenger.messages, QStringList("没有找到会员卡信息,请刷卡或输入卡号."));
    }
    // With the card the account history opens on it.
    const int type = insert("insert into Member_CardType (vhrName) values ('金卡')", {});
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M01', '王五')", {});
    // The card refers to both the member and the card type, so these two rows have to be stored
    // before it.
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                            " intStatus, intTime) values ('0001', ?, ?, 1, 0, 0)",
                            {member, type});
    insert("insert into Member_Account (intType, intMemberCardID) values (1, ?)", {card});
    // The buyer type is set before the card is loaded, so that the bill is ready to take a card.
    window->Bill()->SetBuyerType(2);
    // The card and its history are read through the member modules.
    const TMemberModulesForTest members;
    QVERIFY(window->Buyer()->LoadCardByNumber("0001"));
    QString title;
    // A repeating timer rather than onModal(): it looks every 50 ms until a modal window is up,
    // however long the history takes to open, and stops once it has closed it. The click below
    // blocks until then.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The title has to be read before the window is closed.
            title = modal->windowTitle();
            modal->close();
            watch.stop();
        }
    });
    watch.start();
    m_fx->messenger.messages.clear();
    tool(QStringLiteral("卡账户明细"))->click();
    // No refusal this time. The title below shows that the history window opened, and not some
    // other box.
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QCOMPARE(title, QStringLiteral("会员卡账户明细表"));
}

void tst_SaleBillCommandsWindow::memberExtraRecordsNeedTheBillsMember()
{
    auto window = showWindow(true);
    QToolButton* tool = nullptr;
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("会员附属记录"))
            tool = button;
    QVERIFY(tool && tool->isEnabled());
    const TMemberModulesForTest members;
    QList<int> shown;
    // Replaces the window for extra records and notes the id it is opened for, so nothing blocks
    // the test.
    TMemberController::ExtraRecordsWindow = [&](int kind, const QString&, int id, bool, bool, int&) {
        QCOMPARE(kind, 2);
        shown << id;
    };
    // A failing check returns from the function early, so the hook is removed by a guard and not
    // by a last line. The guard is declared after the list and therefore runs before the list
    // captured by the hook is destroyed.
    const auto unhook = qScopeGuard([] { TMemberController::ExtraRecordsWindow = nullptr; });
    m_fx->messenger.messages.clear();
    tool->click();
    QCOMPARE(m_fx->messenger.messages, QStringList(QStringLiteral("当前账单没有绑定会员")));
    // The refusal comes before the window: without a member it is not opened at all.
    QVERIFY(shown.isEmpty());
    // The third value, 42, is the member's id, which the window has to be opened with. It differs
    // from the other two, so a mix-up of the arguments would show.
    window->Bill()->SetCard(3, 1, 42);
    tool->click();
    QCOMPARE(shown, QList<int>{42});
}

KORVANE_TEST_MAIN(tst_SaleBillCommandsWindow)

} // namespace tst_SaleBillCommandsWindow_unit
#include "tst_SaleBillCommandsWindow.moc"
