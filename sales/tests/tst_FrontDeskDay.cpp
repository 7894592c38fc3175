// A day at the front desk through its windows: one classic-mode bill window
// stays open while the cashier settles bill after bill with the keys, the
// card reader and the payment area, choosing each line's employees with F9.
// After every step the tables tell what each bill stored: its employees and
// their commission, the card, the points and the stock; bills settled
// earlier stay as they were.
#include "cards/CardDepositWithdrawal.h"
#include "cards/MemberCardManage.h"
#include "cards/testsupport/CardReaderTestRig.h"
#include "core/BatchDataSet.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "sales/DM_Sale.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/FrontDeskWindow.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/ClassicEntryGrid.h"
#include "sales/ui/Fram_SaleBillList.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_BillMultiPayInput.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frmFastSelItem.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frmSaleEntryEmployee.h"
#include "sales/ui/frmSaleGoto.h"
#include "sales/ui/frm_BillMultiPay.h"
#include "sales/ui/frm_SvrItemInput.h"
#include "staff/DM_Employee.h"
#include "staff/WagePeriods.h"
#include "staff/WageSheet.h"
#include "stock/DM_Material.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace tst_FrontDeskDay_unit {

using AccountTest::scalar;
using TestSql::exec;
using TestSql::rows;

// A helper's failure ends the day.
#define STEP(call)                                                                                           \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {

constexpr int kService = 0;
constexpr int kProduct = 1;

// Every serving-employee row of the day: bill code, line item, employee
// code and commission money.
QStringList employeeRows()
{
    return rows("select b.vhrBillCode, i.vhrCode, ee.vhrEmployeeCode, printf('%.2f', ee.decGainMoney)"
                " from Sale_EntryEmployee ee join Sale_Bill b on b.intID = ee.intSaleBillID"
                " join Sale_BillEntry e on e.intID = ee.intSaleEntryID"
                " join ProductItem i on i.intID = e.intItemID"
                " where e.intBillID = b.intID order by b.vhrBillCode, ee.intID");
}

// Money left on the card and its points, at cents.
QString cardBalance(int card)
{
    return Money::fromVariant(
               scalar("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"
                      " join Member_Account a on a.intID = d.intAccountID"
                      " where a.intMemberCardID = ? and a.intType = 1",
                      {card}))
        .toString(2);
}

QString cardPoints(int card)
{
    return dm_DAO->GetCardPointsSurplus(card).toString(2);
}

// The shown button with the caption.
QPushButton* button(QWidget* parent, const QString& caption)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == caption && b->isVisibleTo(parent))
            return b;
    return nullptr;
}

double stockOf(int product)
{
    return scalar("select decTotalAmount from ProductItem where intID = ?", {product}).toDouble();
}

} // namespace

class tst_FrontDeskDay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aDayWithTheWindowOpen();
    void aNewModeDayWithTheItemInputWindow();
    void classicLineTakesTheCardsDiscount_data();
    void classicLineTakesTheCardsDiscount();
    void savedLineDeletedOnOneDesk_data();
    void savedLineDeletedOnOneDesk();
    void billFollowsThisProgramsChange_data();
    void billFollowsThisProgramsChange();

private:
    // The cashier's window in front again (a dialog or the card reader's
    // event may have left no window active).
    static void activate(QWidget& w)
    {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // The bill on screen, as stored.
    int billId(TfrmSaleBill& w) const { return w.Bill()->BillId(); }
    QString billCode(TfrmSaleBill& w) const { return w.Bill()->Value("vhrBillCode").toString(); }
    // Lays the card on the reader and takes it off again.
    void swipe(TfrmSaleBill& w, int card);
    // Types the first letters of an item into an empty line of the tab and
    // picks it in the quick picker.
    void addLine(TfrmSaleBill& w, int kind, const QString& key, int itemId);
    // F9 on the current line of the tab: the dialog it shows.
    QPointer<TfrmSaleEntryEmployee> pressF9(TfrmSaleBill& w, int kind, int row);
    // What the dialog lists: the employee code of each row ("" for the
    // empty row) and the lines the rows belong to.
    QStringList shownEmployees(TfrmSaleEntryEmployee* d) const;
    QSet<int> shownLines(TfrmSaleEntryEmployee* d) const;
    // Picks the employee in the dialog's row through its list.
    void choose(TfrmSaleEntryEmployee* d, int row, const QString& text);
    // F9 on a line nobody served yet: the dialog lists none of another
    // line's employees (only its empty row); the employee is chosen, then
    // 保存 and 退出 close it.
    void chooseWithF9(TfrmSaleBill& w, int kind, int row, const QString& employee);
    // F2: the next bill.
    void newBill(TfrmSaleBill& w)
    {
        activate(w);
        QTest::keyClick(&w, Qt::Key_F2);
        QTRY_COMPARE(w.Bill()->GetEditState(), int(ISaleBillWindow::New));
    }
    // Types the amount into the payment area's line and presses Enter.
    void typePayment(TfrmSaleBill& w, const QString& amount);
    // F6, answering the questions of the settle with No.
    void settle(TfrmSaleBill& w);
    int entryId(int kind, int row) const;

    std::unique_ptr<PaymentRig> m_rig;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    std::unique_ptr<CardReaderTestRig> m_reader;
    int m_cut = 0;
    int m_shampoo = 0;
    int m_card = 0;
    std::optional<TSimMifareCard> m_cardImage;
};

void tst_FrontDeskDay::init()
{
    m_rig = std::make_unique<PaymentRig>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    m_messenger->setDefaultAnswer(IMessenger::No);
    DM_Member->LoadSettings();
    DM_Member->SetNeedCardPasswordOnPayment(false);
    DM_Employee = new TDM_Employee;
    DM_Material = new TDM_Material;
    DM_Material->LoadSettings();
    DM_Sale = new TDM_Sale;
    DM_Sale->LoadSettings();
    DM_Sale->PostSaleOutBill = [](int bill, const QString& guid) {
        return DM_Material->PostSaleOutBill(bill, guid);
    };
    DM_Sale->BackOutStockBillsOfSale = [](const QString& guid, const QString& code) {
        return DM_Material->BackOutBillsOfSale(guid, code);
    };
    DM_Sale->HasEnoughStock = [](int billType, int itemId, double amount) {
        return DM_Material->HasEnoughStock(billType, itemId, amount);
    };
    // The item input window and the item picker live, as in the program,
    // across every bill; made at start-up, before the shop's items below.
    fm_SelectItemTool = new Tfm_SelectItemTool;
    fm_SelectItemTool->SetConnection(DMSys->Connection());
    fm_ConsumeItemInput = new Tfm_ConsumeItemInput;
    RegisterSalesWindows([](int, TWindowOpener) {});
    SaleBillCommandHooks().AskAdminPassword = [](const QString&, QWidget*) { return true; };

    exec("insert into UseCompany (vhrName, vhrAddress, vhrLinkTel) values ('丽人坊', '新华路8号', "
         "'12345678')");
    SaleTest::employee("E01", "张三");
    SaleTest::employee("E02", "李四");
    // The cut pays its stylist 20 %.
    m_cut = SaleTest::item("S01", "剪发", 0, 50, "JF");
    exec("update ProductItem set intGainType = 19, decGainValue = 20 where intID = ?", {m_cut});
    m_shampoo = SaleTest::item("P01", "洗发水", 1, 30, "XFS");
    SaleTest::buyIn(m_shampoo, 10);
    // A money card of 500 whose type gives a point for every 10 paid.
    m_card = PaymentRig::NewCard(1, "A001", 10);
    dm_DAO->DepositToCardMoney(m_card, "K0", Money::fromInt(500), Money::fromInt(500));
    m_reader = std::make_unique<CardReaderTestRig>();
    m_cardImage = m_reader->MakeCard(0x81, "A001");
}

void tst_FrontDeskDay::cleanup()
{
    m_reader.reset();
    TfrmSaleBill::CommandHandlers().clear();
    SaleBillCommandHooks() = TSaleBillCommandHooks();
    delete fm_ConsumeItemInput;
    fm_ConsumeItemInput = nullptr;
    delete fm_SelectItemTool;
    fm_SelectItemTool = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
    delete DM_Material;
    DM_Material = nullptr;
    delete DM_Employee;
    DM_Employee = nullptr;
    m_messenger.reset();
    m_rig.reset();
}

void tst_FrontDeskDay::swipe(TfrmSaleBill& w, int card)
{
    activate(w);
    QVERIFY(m_reader->Insert(*m_cardImage));
    QTRY_COMPARE(w.Bill()->GetCardID(), card);
    QVERIFY(m_reader->Remove());
}

int tst_FrontDeskDay::entryId(int kind, int row) const
{
    TBatchDataSet* lines = kind == kProduct ? DM_Sale->ProductEntries() : DM_Sale->ServiceEntries();
    return lines->Value(row, TBatchDataSet::KeyField()).toInt();
}

void tst_FrontDeskDay::addLine(TfrmSaleBill& w, int kind, const QString& key, int itemId)
{
    activate(w);
    w.EntryTabs()->setCurrentIndex(kind);
    TClassicEntryGrid* grid = w.EntryGrid(kind);
    QTableView* view = grid->Grid();
    TBatchDataSet* lines = grid->Entries();
    int row = lines->RowCount() - 1;
    if (row < 0 || lines->Value(row, "intItemID").toInt() > 0) {
        w.Command("mnuNewEntryClick")->trigger();
        row = lines->RowCount() - 1;
    }
    view->setFocus();
    view->setCurrentIndex(grid->index(row, lines->FieldIndex(TClassicEntryGrid::ItemField())));
    QTRY_VERIFY(view->hasFocus());
    QStringList listed;
    const auto pick = whenModal<TfrmFastSelItem>([&](TfrmFastSelItem* picker) {
        QTest::keyClicks(picker->Grid(), key.mid(1));
        for (const auto& r : picker->Rows())
            listed << r.vhrCode;
        QTest::keyClick(picker, Qt::Key_Return);
    });
    QTest::keyClick(view, key.at(0).toLatin1());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(lines->Value(row, "intItemID").toInt(), itemId);
}

QPointer<TfrmSaleEntryEmployee> tst_FrontDeskDay::pressF9(TfrmSaleBill& w, int kind, int row)
{
    activate(w);
    w.EntryTabs()->setCurrentIndex(kind);
    QTableView* view = w.EntryGrid(kind)->Grid();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(&w, Qt::Key_F9);
    TfrmSaleEntryEmployee* shown = nullptr;
    (void)QTest::qWaitFor([&] {
        for (auto* d : w.findChildren<TfrmSaleEntryEmployee*>())
            if (d->isVisible())
                shown = d;
        return shown != nullptr;
    });
    if (shown) {
        QApplication::setActiveWindow(shown);
        (void)QTest::qWaitForWindowActive(shown);
    }
    return shown;
}

QStringList tst_FrontDeskDay::shownEmployees(TfrmSaleEntryEmployee* d) const
{
    QStringList out;
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    for (int r = 0; r < d->Grid()->model()->rowCount(); ++r)
        out << set->Value(r, "vhrEmployeeCode").toString();
    return out;
}

QSet<int> tst_FrontDeskDay::shownLines(TfrmSaleEntryEmployee* d) const
{
    QSet<int> out;
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    for (int r = 0; r < d->Grid()->model()->rowCount(); ++r)
        if (set->Value(r, "intEmployeeID").toInt() > 0)
            out << set->Value(r, "intSaleEntryID").toInt();
    return out;
}

void tst_FrontDeskDay::choose(TfrmSaleEntryEmployee* d, int row, const QString& text)
{
    QTableView* grid = d->Grid();
    const int column = DM_Sale->EntryEmployees()->FieldIndex("intEmployeeID");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTRY_VERIFY(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
    // Typing the employee's code opens the list on him; Enter takes him.
    const QString code = text.section('-', 0, 0);
    QTest::keyClick(QApplication::focusWidget(), code.at(0).toLatin1());
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    QVERIFY(list);
    QTest::keyClicks(list, code.mid(1));
    QCOMPARE(list->currentText(), text);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(DM_Sale->EntryEmployees()->Value(row, "vhrEmployeeCode").toString(),
                 text.section('-', 0, 0));
}

void tst_FrontDeskDay::typePayment(TfrmSaleBill& w, const QString& amount)
{
    activate(w);
    Tfrm_BillMultiPay* pay = w.PayFrame();
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : pay->findChildren<QLineEdit*>())
        if (e->isVisibleTo(pay) && e->isEnabled())
            edit = e;
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, amount);
    QTest::keyClick(edit, Qt::Key_Return);
}

void tst_FrontDeskDay::chooseWithF9(TfrmSaleBill& w, int kind, int row, const QString& employee)
{
    QPointer<TfrmSaleEntryEmployee> d = pressF9(w, kind, row);
    QVERIFY2(d, qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(d->EntryId(), entryId(kind, row));
    QCOMPARE(shownEmployees(d), QStringList(""));
    choose(d, 0, employee);
    QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
    QTest::mouseClick(d->ExitButton(), Qt::LeftButton);
    QTRY_VERIFY(!d || !d->isVisible());
}

void tst_FrontDeskDay::settle(TfrmSaleBill& w)
{
    activate(w);
    m_messenger->clear();
    QTest::keyClick(&w, Qt::Key_F6);
    QVERIFY2(m_messenger->messages.isEmpty(), qPrintable(m_messenger->messages.join('\n')));
    QVERIFY(w.Bill()->IsSettled());
}

void tst_FrontDeskDay::aDayWithTheWindowOpen()
{
    auto window = SaleTest::ShowFrontDesk(false, QSize(1016, 730));
    QVERIFY(window && window->isActiveWindow());
    TfrmSaleBill& w = *window;
    QStringList expected;

    // ---- Bill 1: the member's cut, his stylist chosen with F9, paid on
    // the card.
    STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    STEP(chooseWithF9(w, kService, 0, "E01-张三"));
    STEP(settle(w));
    const QString bill1 = billCode(w);
    expected << bill1 + "|S01|E01|10.00";
    QCOMPARE(employeeRows(), expected);
    // A point for every 10 paid.
    QCOMPARE(cardBalance(m_card), QString("450.00"));
    QCOMPARE(cardPoints(m_card), QString("5.00"));

    // ---- Bill 2: F9 for the next bill's line shows that line only; the
    // stylist is chosen again, and F9 once more shows him and is accepted
    // as it stands.
    STEP(newBill(w));
    QVERIFY(billCode(w) != bill1);
    STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    QPointer<TfrmSaleEntryEmployee> d = pressF9(w, kService, 0);
    QVERIFY(d);
    const int line2 = entryId(kService, 0);
    QVERIFY(line2 > 0);
    QCOMPARE(shownEmployees(d), QStringList(""));
    STEP(choose(d, 0, "E01-张三"));
    QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
    QTest::keyClick(d->Grid(), Qt::Key_Escape);
    QTRY_VERIFY(!d || !d->isVisible());
    d = pressF9(w, kService, 0);
    QVERIFY(d);
    QCOMPARE(shownEmployees(d), QStringList({"E01", ""}));
    QCOMPARE(shownLines(d), QSet<int>{line2});
    QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
    QTest::mouseClick(d->ExitButton(), Qt::LeftButton);
    QTRY_VERIFY(!d || !d->isVisible());
    QCOMPARE(employeeRows().first(), expected.first());
    STEP(settle(w));
    const QString bill2 = billCode(w);
    expected << bill2 + "|S01|E01|10.00";
    QCOMPARE(employeeRows(), expected);
    QCOMPARE(cardBalance(m_card), QString("400.00"));
    QCOMPARE(cardPoints(m_card), QString("10.00"));

    // ---- Bill 3: F9 picks another employee; bills 1 and 2 keep theirs.
    STEP(newBill(w));
    STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    STEP(chooseWithF9(w, kService, 0, "E02-李四"));
    const QString bill3 = billCode(w);
    QCOMPARE(employeeRows().mid(0, 2), expected);
    QCOMPARE(employeeRows().value(2).section('|', 0, 2), bill3 + "|S01|E02");
    STEP(settle(w));
    expected << bill3 + "|S01|E02|10.00";
    QCOMPARE(employeeRows(), expected);
    QCOMPARE(cardBalance(m_card), QString("350.00"));
    QCOMPARE(cardPoints(m_card), QString("15.00"));

    // ---- Bill 4: a walk-in buys a shampoo with cash; nobody served.
    STEP(newBill(w));
    QCOMPARE(w.Bill()->GetCardID(), 0);
    STEP(addLine(w, kProduct, "xfs", m_shampoo));
    // She hands over 50.
    STEP(typePayment(w, "50"));
    QCOMPARE(w.PayFrame()->Model().Line(0).intPayMode, 1);
    QCOMPARE(w.PayFrame()->Model().Line(0).PayMoney(), Money::fromInt(30));
    STEP(settle(w));
    QCOMPARE(employeeRows(), expected);
    QCOMPARE(stockOf(m_shampoo), 9.0);
    QCOMPARE(cardBalance(m_card), QString("350.00"));
    QCOMPARE(cardPoints(m_card), QString("15.00"));

    // ---- Bill 5: a cut and a shampoo for the member, 50 from the card
    // and 30 in cash through the payment area.
    STEP(newBill(w));
    STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    STEP(addLine(w, kProduct, "xfs", m_shampoo));
    STEP(chooseWithF9(w, kService, 0, "E01-张三"));
    // The card would pay all 80: the payment starts again on the card, its
    // line takes 50 and the rest goes on a cash line.
    Tfrm_BillMultiPay* pay = w.PayFrame();
    QCOMPARE(pay->Model().Line(0).PayMoney(), Money::fromInt(80));
    QPushButton* restart = button(pay, "初始结算");
    QVERIFY(restart);
    QTest::mouseClick(restart, Qt::LeftButton);
    STEP(typePayment(w, "50"));
    QCOMPARE(pay->Model().Line(0).intPayMode, 2);
    QCOMPARE(pay->Model().Line(0).PayMoney(), Money::fromInt(50));
    QPushButton* other = button(pay, "其他方式");
    QVERIFY(other);
    const auto split = whenModal<Tfm_BillMultiPayInput>([&](Tfm_BillMultiPayInput* dialog) {
        dialog->AddLine();
        dialog->ChooseMode(1);
        QLineEdit* tendered = nullptr;
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            if (e->isVisibleTo(dialog))
                tendered = e;
        QVERIFY(tendered);
        tendered->setFocus();
        QTest::keyClicks(tendered, "30");
        QTest::keyClick(tendered, Qt::Key_Return);
        QPushButton* done = button(dialog, "完成支付设置");
        QVERIFY(done && done->isEnabled());
        QTest::mouseClick(done, Qt::LeftButton);
    });
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(pay->Model().LineCount(), 2);
    QVERIFY(pay->IsPayComplete());
    STEP(settle(w));
    const QString bill5 = billCode(w);
    expected << bill5 + "|S01|E01|10.00";
    QCOMPARE(employeeRows(), expected);
    QCOMPARE(cardBalance(m_card), QString("300.00"));
    // The member's cash earns his points too.
    QCOMPARE(cardPoints(m_card), QString("23.00"));
    QCOMPARE(stockOf(m_shampoo), 8.0);
    QCOMPARE(rows("select intPayMode, printf('%.2f', decPayMoney) from Sale_BillPayDetails"
                  " where intType = 1 and intBillID = ? order by intID",
                  {billId(w)}),
             QStringList({"2|50.00", "1|30.00"}));

    const int bill5Id = billId(w);

    // ---- Bill 5 is backed out while the next bill is open: found by its
    // code (the empty new bill is not kept), its card money, points and
    // stock come back; its employees stay on it, the other bills as they
    // were.
    STEP(newBill(w));
    const QString bill6 = billCode(w);
    m_messenger->clear();
    const auto go = whenModal<TfrmSaleGoto>([&](TfrmSaleGoto* g) {
        QLineEdit* code = g->findChild<QLineEdit*>();
        QTest::keyClicks(code, bill5);
        QTest::keyClick(code, Qt::Key_Return);
    });
    w.Command("mnuGotoClick")->trigger();
    QTRY_COMPARE(billId(w), bill5Id);
    QCOMPARE(m_messenger->questions, QStringList());
    QCOMPARE(scalar("select count(*) from Sale_Bill where vhrBillCode = ?", {bill6}).toInt(), 0);
    m_messenger->clear();
    m_messenger->scriptAnswers({IMessenger::Yes});
    w.Command("mnuBackOutClick")->trigger();
    QCOMPARE(m_messenger->messages, QStringList("单据作废成功！"));
    QCOMPARE(scalar("select intBackOut from Sale_Bill where intID = ?", {bill5Id}).toInt(), 1);
    QVERIFY(w.VoidStamp()->isVisible());
    QCOMPARE(stockOf(m_shampoo), 9.0);
    QCOMPARE(cardBalance(m_card), QString("350.00"));
    QCOMPARE(cardPoints(m_card), QString("15.00"));
    QCOMPARE(employeeRows(), expected);
    QCOMPARE(scalar("select count(*) from Sale_Bill").toInt(), 5);

    // ---- The wage sheet of the month: each stylist's item commission is
    // the sum over his bills.
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (2025, 3, '2025-03-01 00:00:00', 0, 1)");
    TWageSheet::EnsureWageRows(2025, 3, TWageSheet::GroupEmployees(TWageSheet::ByDept, 0));
    TWageSheet sheet;
    sheet.Open(2025, 3, TWageSheet::ByDept, 0);
    sheet.CalculateAll(TWageSheet::CalcRange(*TWagePeriods::CurrentPeriod()));
    QStringList gains;
    for (const auto& row : sheet.Rows())
        gains << row.value("vhrEmployeeCode").toString() + "|" +
                     Money::fromVariant(row.value("decItemGain")).toString(2);
    // 张三 served bills 1, 2 and 5, and 5 was backed out; 李四 bill 3.
    QCOMPARE(gains, QStringList({"E01|20.00", "E02|10.00"}));
}

void tst_FrontDeskDay::classicLineTakesTheCardsDiscount_data()
{
    QTest::addColumn<bool>("swipeFirst");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("charged"); // the line's money after discount
    QTest::newRow("card swiped before the item") << true << false << "0.80"
                                                 << "40.00";
    QTest::newRow("card swiped after the item") << false << false << "0.80"
                                                << "40.00";
    QTest::newRow("category discount, swiped before") << true << true << "0.70"
                                                      << "35.00";
    QTest::newRow("category discount, swiped after") << false << true << "0.70"
                                                     << "35.00";
}

// The classic desk (501): a 金卡 of discount 0.8 (or its type's 0.7 for the
// item's category) gives it to a line whether the item is typed before or
// after the swipe; the settle charges the card that much.
void tst_FrontDeskDay::classicLineTakesTheCardsDiscount()
{
    QFETCH(bool, swipeFirst);
    QFETCH(bool, category);
    QFETCH(QString, discount);
    QFETCH(QString, charged);
    const int type = scalar("select intCardTypeID from Member_CardInfo where intID = ?", {m_card}).toInt();
    exec("update Member_CardInfo set decDiscount = 0.8 where intID = ?", {m_card});
    if (category) {
        const int kind = SaleTest::baseData("护理");
        exec("update ProductItem set intProItemType = ? where intID = ?", {kind, m_cut});
        exec("insert into Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID, decDiscount)"
             " values (?, ?, 0.7)",
             {type, kind});
    }
    auto window = SaleTest::ShowFrontDesk(false, QSize(1016, 730));
    QVERIFY(window);
    TfrmSaleBill& w = *window;
    if (swipeFirst)
        STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    if (!swipeFirst)
        STEP(swipe(w, m_card));
    TBatchDataSet* lines = DM_Sale->ServiceEntries();
    QCOMPARE(QString::number(lines->Value(0, "decDiscount").toDouble(), 'f', 2), discount);
    QCOMPARE(Money::fromVariant(lines->Value(0, "decDiscountTotal")).toString(2), charged);
    QCOMPARE(w.Bill()->MoneyValue("decAccountReceivable").toString(2), charged);
    STEP(settle(w));
    QCOMPARE(cardBalance(m_card), (Money::fromInt(500) - Money::fromVariant(charged)).toString(2));
}

void tst_FrontDeskDay::savedLineDeletedOnOneDesk_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("保存, then 结算") << true;
    QTest::newRow("否 to the save question") << false;
}

// One desk alone: a saved bill of two cuts, each with its stylist; 删行 of
// the second, the first changed to two. Saved and settled, nothing is
// refused and the second line goes with its stylist; answered 否 on the
// next bill, the stored bill is exactly as it was.
void tst_FrontDeskDay::savedLineDeletedOnOneDesk()
{
    QFETCH(bool, save);
    auto window = SaleTest::ShowFrontDesk(false, QSize(1016, 730));
    QVERIFY(window);
    TfrmSaleBill& w = *window;
    STEP(addLine(w, kService, "jf", m_cut));
    STEP(chooseWithF9(w, kService, 0, "E01-张三"));
    STEP(addLine(w, kService, "jf", m_cut));
    STEP(chooseWithF9(w, kService, 1, "E02-李四"));
    m_messenger->clear();
    w.Command("mnuSaveClick")->trigger();
    QCOMPARE(m_messenger->messages.join('\n'), "保存成功.单据号:" + billCode(w));
    const int bill = billId(w);
    QVERIFY(bill > 0);
    const char* stored = "select e.decAmount || ':' || coalesce(e.vhrEmployeeName, '') || ':' ||"
                         " coalesce((select group_concat(ee.vhrEmployeeCode) from Sale_EntryEmployee ee"
                         " where ee.intSaleEntryID = e.intID), '')"
                         " from Sale_BillEntry e where e.intBillID = ? order by e.intID";
    const QStringList before = rows(stored, {bill});
    QCOMPARE(before.size(), 2);
    QCOMPARE(before.at(1).section(':', 2), QString("E02"));

    activate(w);
    QTableView* view = w.EntryGrid(kService)->Grid();
    view->setCurrentIndex(view->model()->index(1, 0));
    w.Command("mnuDelEntryClick")->trigger();
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), 1);
    // Nothing is written before the save.
    QCOMPARE(rows(stored, {bill}), before);
    TClassicEntryGrid* grid = w.EntryGrid(kService);
    const int amountColumn = grid->Entries()->FieldIndex("decAmount");
    const auto typeAmount = [&](int amount) {
        QVERIFY(grid->setData(grid->index(0, amountColumn), amount, Qt::EditRole));
    };
    typeAmount(2);
    m_messenger->clear();
    if (!save) {
        m_messenger->scriptAnswers({IMessenger::No});
        activate(w);
        QTest::keyClick(&w, Qt::Key_F2);
        QTRY_COMPARE(w.Bill()->GetEditState(), int(ISaleBillWindow::New));
        QCOMPARE(m_messenger->questions.size(), 1);
        QCOMPARE(rows(stored, {bill}), before);
        return;
    }
    w.Command("mnuSaveClick")->trigger();
    QCOMPARE(m_messenger->messages.join('\n'), "保存成功.单据号:" + billCode(w));
    QCOMPARE(rows(stored, {bill}).size(), 1);
    QCOMPARE(rows(stored, {bill}).first().section(':', 0, 0).toDouble(), 2.0);
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee where intSaleBillID = ?", {bill}).toInt(), 1);
    // Saved again after another change, then settled: never refused.
    typeAmount(3);
    m_messenger->clear();
    w.Command("mnuSaveClick")->trigger();
    QCOMPARE(m_messenger->messages.join('\n'), "保存成功.单据号:" + billCode(w));
    STEP(typePayment(w, "150"));
    STEP(settle(w));
    QCOMPARE(billId(w), bill);
    QCOMPARE(rows(stored, {bill}).first().section(':', 2), QString("E01"));
}

void tst_FrontDeskDay::aNewModeDayWithTheItemInputWindow()
{
    // Window 508: every bill's cut is typed into the item input window,
    // which stays alive from bill to bill, and its stylist chosen in its
    // first employee slot.
    auto window = SaleTest::ShowFrontDesk(true, QSize(1016, 730));
    QVERIFY(window && window->isActiveWindow());
    TfrmSaleBill& w = *window;
    QStringList expected;
    const QStringList stylists = {"E01.张三", "E01.张三", "E02.李四"};
    const QStringList balances = {"450.00", "400.00", "350.00"};
    for (int i = 0; i < stylists.size(); ++i) {
        if (i > 0)
            STEP(newBill(w));
        STEP(swipe(w, m_card));
        QString slotBefore;
        QString slotAfter;
        int itemBefore = -1;
        const auto input = whenModal<Tfm_ConsumeItemInput>([&](Tfm_ConsumeItemInput* in) {
            // A fresh entry: no item, nobody in the slots.
            itemBefore = in->ServiceCombo()->currentIndex();
            slotBefore = in->SlotCombo(0)->currentText();
            const auto pick = whenModal<Tfm_SelectItemTool>([](Tfm_SelectItemTool* picker) {
                QTest::keyClick(picker, Qt::Key_F);
                QTest::keyClick(picker, Qt::Key_Return);
            });
            in->ServiceCombo()->setFocus();
            QTest::keyClick(in->ServiceCombo(), Qt::Key_J);
            QComboBox* slot = in->SlotCombo(0);
            slot->setFocus();
            QTest::keyClick(slot, Qt::Key_Home);
            for (int k = 0; k < slot->count() && slot->currentText() != stylists.at(i); ++k)
                QTest::keyClick(slot, Qt::Key_Down);
            slotAfter = slot->currentText();
            // The keypad minus stores the entry and closes the window.
            QTest::keyClick(slot, Qt::Key_Minus, Qt::KeypadModifier);
        });
        activate(w);
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Minus, Qt::KeypadModifier);
        QTRY_VERIFY(!fm_ConsumeItemInput->isVisible());
        QCOMPARE(itemBefore, -1);
        QCOMPARE(slotBefore, QString("未选择"));
        QCOMPARE(slotAfter, stylists.at(i));
        QCOMPARE(w.ItemFrame()->Model()->EntryCount(), 1);
        STEP(settle(w));
        expected << billCode(w) + "|S01|" + stylists.at(i).left(3) + "|10.00";
        QCOMPARE(employeeRows(), expected);
        QCOMPARE(cardBalance(m_card), balances.at(i));
    }
}

void tst_FrontDeskDay::billFollowsThisProgramsChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("换卡 at the card window") << "exchange";
    QTest::newRow("重新生成收银单据号 from the desk's menu") << "renumbering";
}

// A saved bill of the member's card stays open on the classic desk, a line
// typed and not saved yet, while the same program gives the card a new
// number at the card window, or gives every bill a new code from the
// desk's own menu. The desk shows the bill as stored and keeps the typed
// line, and 保存 stores it at the first press.
void tst_FrontDeskDay::billFollowsThisProgramsChange()
{
    QFETCH(QString, change);
    SaleTest::bill("000777");
    auto window = SaleTest::ShowFrontDesk(false, QSize(1016, 730));
    QVERIFY(window);
    TfrmSaleBill& w = *window;
    STEP(swipe(w, m_card));
    STEP(addLine(w, kService, "jf", m_cut));
    w.Command("mnuSaveClick")->trigger();
    const int bill = billId(w);
    QVERIFY(bill > 0);
    STEP(addLine(w, kProduct, "xfs", m_shampoo));

    if (change == "exchange") {
        std::unique_ptr<QStandardItemModel> card(TDM_Member::NewCardTable(nullptr));
        TCardDepositWithdrawal::LoadCardRecord(m_card, card.get());
        QString message;
        QVERIFY2(TMemberCardManage::DoExchange(card.get(), "A001", "A009", "1", "1", message),
                 qPrintable(message));
    } else {
        // Only the administrator gives the codes again.
        DMSys->SetCurrentUser(
            {QStringLiteral("1"), QStringLiteral("管理员"), QStringLiteral("1"), QString()});
        w.Command("mnuInitAotoSaleCodeClick")->trigger();
    }
    const QString code = scalar("select vhrBillCode from Sale_Bill where intID = ?", {bill}).toString();
    QCOMPARE(billCode(w), code);
    if (change == "renumbering") {
        // The bill list shows the new codes as well.
        QStringList listed;
        const QAbstractItemModel* list = w.BillList()->Grid()->model();
        for (int r = 0; r < list->rowCount(); ++r)
            for (int c = 0; c < list->columnCount(); ++c)
                listed << list->index(r, c).data().toString();
        QVERIFY2(listed.contains(code) && !listed.contains("000778"), qPrintable(listed.join(',')));
    }
    QCOMPARE(w.findChild<QLineEdit*>("vhrBuyerCardCode")->text(), change == "exchange" ? "A009" : "A001");

    QCOMPARE(DM_Sale->ProductEntries()->Value(0, "intItemID").toInt(), m_shampoo);
    m_messenger->clear();
    w.Command("mnuSaveClick")->trigger();
    QCOMPARE(m_messenger->messages.join('\n'), "保存成功.单据号:" + code);
    QCOMPARE(
        scalar("select count(*) from Sale_BillEntry where intBillID = ? and intItemID > 0", {bill}).toInt(),
        2);
    QCOMPARE(scalar("select vhrBuyerCardCode from Sale_Bill where intID = ?", {bill}).toString(),
             change == "exchange" ? "A009" : "A001");
}

KORVANE_TEST_MAIN(tst_FrontDeskDay)

} // namespace tst_FrontDeskDay_unit
#include "tst_FrontDeskDay.moc"
