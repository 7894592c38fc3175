// The front-desk bill window: opened by its window ids in both entry modes,
// its keys, a settled bill on screen and the card owner it borrows.
#include "core/dm_DAO.h"
#include "devices/dm_CardDevice.h"
#include "members/DM_Member.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillSettle.h"
#include "sales/tests/FrontDeskWindow.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/Fram_SaleBillList.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frm_BillMultiPay.h"
#include "sales/ui/frm_SvrItemInput.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace tst_frmSaleBill_unit {

using TestSql::exec;

// Runs the cashier's window on top of SaleFixture, which supplies the messenger whose questions
// and messages the tests read. Most tests open the window with its first new bill already in
// place, act on it by keys, commands or the bill list, and compare the screen, the questions asked
// and the rows in Sale_Bill. Tests that open a modal window queue a timer beforehand, since the
// call returns only when that window closes.
class tst_frmSaleBill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowIdsOpenTheirMode_data();
    void windowIdsOpenTheirMode();
    void keypadMinusOpensItemInput_data();
    void keypadMinusOpensItemInput();
    void keypadStarSettles();
    void settledBillOnScreen();
    void leavingAsksOnlyForATouchedBill_data();
    void leavingAsksOnlyForATouchedBill();
    void cardOwnerIsPutBack();
    void cardPointsShownAsInTheCardWindows();

private:
    // A shown and active window with its first bill.
    static std::unique_ptr<TfrmSaleBill> showWindow(bool newMode) { return SaleTest::ShowFrontDesk(newMode); }

    // Made first and released last, because the DAO and the item picker work on a connection used
    // during its lifetime.
    std::unique_ptr<SaleFixture> m_fx;
};

void tst_frmSaleBill::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    fm_SelectItemTool = new Tfm_SelectItemTool;
    fm_SelectItemTool->SetConnection(DMSys->Connection());
    SaleTest::item("001", "剪发", 0, 100, "JF");
    // Closing with an unsaved bill: No.
    m_fx->messenger.setDefaultAnswer(IMessenger::No);
}

// The command handlers are shared by all bill windows, so they are cleared here or the next test
// would inherit them.
void tst_frmSaleBill::cleanup()
{
    TfrmSaleBill::CommandHandlers().clear();
    delete fm_SelectItemTool;
    fm_SelectItemTool = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    m_fx.reset();
}

void tst_frmSaleBill::windowIdsOpenTheirMode_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("newMode");
    QTest::newRow("501 classic") << 501 << false;
    QTest::newRow("508 new mode") << 508 << true;
}

// Goes through the registered opener, as the menu id would, and not through the window's
// constructor, so the link between id and entry mode is tested as well.
void tst_frmSaleBill::windowIdsOpenTheirMode()
{
    QFETCH(int, id);
    QFETCH(bool, newMode);
    QHash<int, TWindowOpener> openers;
    RegisterSalesWindows([&](int windowId, TWindowOpener opener) { openers.insert(windowId, opener); });
    QVERIFY(openers.contains(id));

    QString seen;
    // The opener blocks in the modal window, so this is queued first and runs inside that window's
    // event loop. What it sees is collected in a string and compared after the opener has
    // returned; if the window never appeared, the string stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<TfrmSaleBill*>(QApplication::activeModalWidget());
        if (!window)
            return;
        QTRY_COMPARE(window->Bill()->GetEditState(), int(ISaleBillWindow::New));
        auto* entries = window->findChild<QStackedWidget*>();
        seen = QStringList{window->windowTitle(), window->findChild<QLabel*>("Label_Title")->text(),
                           window->Bill()->Value("vhrBillCode").toString(),
                           window->Bill()->IsNewMode() ? "new" : "classic",
                           entries->currentWidget() == window->ItemFrame() ? "frame" : "tabs"}
                   .join('|');
        // Closes the window and so ends the modal loop; without it the opener would not return.
        window->Command("mnuExitClick")->trigger();
    });
    TWindowRequest request{id, 1, QString()};
    QVERIFY(openers.value(id)(request));

    QCOMPARE(seen, QStringList({"前台收银", "前 台 收 银", "000001", newMode ? "new" : "classic",
                                newMode ? "frame" : "tabs"})
                       .join('|'));
    // The new bill had no line: closing asked nothing and saved nothing.
    QCOMPARE(m_fx->messenger.questions, QStringList());
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_Bill"), QStringList("0"));
    // The global pointer to the open bill window must be cleared on closing, or later code would
    // use a window that is gone.
    QCOMPARE(DM_Sale->GetSaleBillWindow(), nullptr);
}

void tst_frmSaleBill::keypadMinusOpensItemInput_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::newRow("classic") << false;
    QTest::newRow("new mode") << true;
}

void tst_frmSaleBill::keypadMinusOpensItemInput()
{
    QFETCH(bool, newMode);
    auto window = showWindow(newMode);
    auto* remark = qobject_cast<QLineEdit*>(window->Field("vhrRemark"));
    remark->setFocus();
    QTRY_VERIFY(remark->hasFocus());
    bool pickerShown = false;
    // Queued before the key press because the picker is modal: keyClick returns only after the
    // picker has been rejected. In classic mode no picker opens and the flag stays false.
    QTimer::singleShot(0, this, [&] {
        if (auto* picker = qobject_cast<Tfm_SelectItemTool*>(QApplication::activeModalWidget())) {
            pickerShown = true;
            picker->reject();
        }
    });

    QTest::keyClick(remark, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(pickerShown, newMode);
    QCOMPARE(m_fx->messenger.messages, newMode ? QStringList() : QStringList("请使用新方式收银."));
    // The keypad minus is a command in both modes and must not end up in the remark, even when it
    // is refused.
    QCOMPARE(remark->text(), QString());
    // The minus of the main keys is typed.
    QTest::keyClick(remark, Qt::Key_Minus);
    QCOMPARE(remark->text(), QString("-"));
}

void tst_frmSaleBill::keypadStarSettles()
{
    int settles = 0;
    auto window = showWindow(true);
    // Each settle starts by posting the editor being typed in.
    QObject::connect(window->Settlement(), &TSaleBillSettle::PostEditor, window.get(), [&] { ++settles; });
    auto* addCode = window->Field("vhrAddCode");
    addCode->setFocus();
    QTRY_VERIFY(addCode->hasFocus());
    QTest::keyClick(addCode, Qt::Key_Asterisk, Qt::KeypadModifier);
    QCOMPARE(settles, 1);
    // The star is swallowed as a command and leaves no character in the code box.
    QCOMPARE(qobject_cast<QLineEdit*>(addCode)->text(), QString());
    // F6 sent to the window is the second way to the same action, so the count goes from 1 to 2.
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(settles, 2);
}

void tst_frmSaleBill::settledBillOnScreen()
{
    const int id = SaleTest::bill("000000");
    exec("update Sale_Bill set vhrBuyerName = '散客女', intBuyerType = 1, intIsAccount = 1, intBackOut = 0,"
         " decAccountReceivable = 80, vhrAccountMan = '收银员', dtmAccountTime = ?",
         {"2025-03-05 09:30:00"});
    // 100 in cash was handed over for a payment of 80. The two amounts differ so that the checks
    // below can tell them apart: the line and the label must show 80.
    exec(QString("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney)"
                 " values (1, %1, 1, 80, 100)")
             .arg(id));
    auto window = showWindow(true);
    QVERIFY(!window->SettledStamp()->isVisible());

    // Chosen in the bill list: the untouched new bill on screen goes
    // without a question.
    window->BillList()->OnBillChosen(id);
    QCOMPARE(m_fx->messenger.questions, QStringList());
    QVERIFY(window->SettledStamp()->isVisible());
    QVERIFY(!window->VoidStamp()->isVisible());
    QVERIFY(!window->Field("vhrBuyerName")->isEnabled());
    QVERIFY(!window->Field("decPreferentialMoney")->isEnabled());
    QVERIFY(!window->Command("mnuSaveClick")->isEnabled());
    // The payment frame shows the stored payment, read only.
    QVERIFY(window->PayFrame()->Payment().IsReadOnly());
    QCOMPARE(window->PayFrame()->Model().LineCount(), 1);
    QCOMPARE(window->PayFrame()->Model().Line(0).intPayMode, 1);
    QCOMPARE(window->PayFrame()->Model().Line(0).PayMoney(), Money::fromInt(80));
    QStringList labels;
    // Collects the labels that are not hidden within the frame itself, whatever the state of the
    // widgets around it; the list is printed if 80.00 is missing.
    for (QLabel* l : window->PayFrame()->findChildren<QLabel*>())
        if (l->isVisibleTo(window->PayFrame()))
            labels << l->text();
    QVERIFY2(labels.contains("80.00"), qPrintable(labels.join('|')));
    QCOMPARE(qobject_cast<QLineEdit*>(window->Field("decAccountReceivable"))->text(), QString("80.00"));
}

void tst_frmSaleBill::leavingAsksOnlyForATouchedBill_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<QString>("typed"); // into 说明, still in the editor
    QTest::addColumn<QString>("leave");
    // Two modes, three ways out, and each of them untouched and typed: 12 rows.
    for (const bool newMode : {false, true}) {
        const char* mode = newMode ? "new mode" : "classic";
        for (const char* leave : {"退出", "Esc", "bill list"}) {
            QTest::addRow("%s, untouched, %s", mode, leave) << newMode << QString() << QString(leave);
            QTest::addRow("%s, typed, %s", mode, leave) << newMode << QString("VIP 3pm") << QString(leave);
        }
    }
}

// The desk left with its new bill: an untouched bill goes without a
// question and is not saved; what is being typed makes the bill one to ask
// about (No lets it go).
void tst_frmSaleBill::leavingAsksOnlyForATouchedBill()
{
    QFETCH(bool, newMode);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    const int other = SaleTest::bill("000100");
    // No condition is needed, since the bill just added is the only one in the table.
    exec("update Sale_Bill set vhrBuyerName = '散客女', intIsAccount = 0, intBackOut = 0");
    auto window = showWindow(newMode);
    // Read before leaving, because the question quotes this code and the window may show another
    // bill afterwards.
    const QString code = window->Bill()->Value("vhrBillCode").toString();
    if (!typed.isEmpty()) {
        auto* remark = qobject_cast<QLineEdit*>(window->Field("vhrRemark"));
        remark->setFocus();
        QTRY_VERIFY(remark->hasFocus());
        // Typed key by key and never confirmed with Enter or a change of focus, so leaving has to
        // take notice of text still being edited.
        QTest::keyClicks(remark, typed);
    }

    if (leave == "退出")
        window->Command("mnuExitClick")->trigger();
    else if (leave == "Esc")
        QTest::keyClick(window.get(), Qt::Key_Escape);
    else
        window->BillList()->OnBillChosen(other);

    QCOMPARE(m_fx->messenger.questions,
             typed.isEmpty() ? QStringList() : QStringList("是否保存当前单据[" + code + "]？"));
    // Choosing in the bill list keeps the window open and moves it to the other bill, while the
    // other two ways close it.
    if (leave == "bill list")
        QCOMPARE(window->Bill()->BillId(), other);
    else
        QVERIFY(!window->isVisible());
    // Only the bill seeded at the start remains: the new one is not written, whether no question
    // was asked or the answer was No.
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_Bill"), QStringList("1"));
}

// A bill window takes over the card device's change handler while it lives and gives the former
// one back when destroyed. The inner block sets that lifetime: a change inside it must not reach
// the old handler, and one after it must.
void tst_frmSaleBill::cardOwnerIsPutBack()
{
    Tdm_CardDevice device;
    device.Attach(99, false, QString());
    QStringList calls;
    device.OnCardChanged = [&](QObject*) { calls << "before"; };
    // Set before the window is built, so that the window finds this device when it takes the
    // handler.
    dm_CardDevice = &device;
    {
        TfrmSaleBill window(false);
        device.OnCardChanged(nullptr);
        QCOMPARE(calls, QStringList());
    }
    device.OnCardChanged(nullptr);
    QCOMPARE(calls, QStringList("before"));
    // The device is a local of this test, so the global pointer must not keep its address.
    dm_CardDevice = nullptr;
}

// The member panel shows the card's points as the card windows do:
// "#,##0.00", the cent rounded half away from zero.
void tst_frmSaleBill::cardPointsShownAsInTheCardWindows()
{
    TestSql::exec(
        "insert into Member_Info (intID, vhrCode, vhrName, intIsDel) values (7, '0007', '张三', 0)");
    TestSql::exec("insert into Member_CardType (intID, vhrCode, vhrName, intSaleType, intIsStop)"
                  " values (3, '01', '金卡', 1, 0)");
    TestSql::exec("insert into Member_CardInfo (intID, vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                  " intStatus, decDiscount) values (5, 'C001', 7, 3, 1, 0, 1)");
    // The card needs its account row before points are added; the member, the card type and the
    // card are linked by the ids 7, 3 and 5.
    TestSql::exec("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (5, 'C001')");
    // Raw money counts ten-thousandths, so 123456750 is 12345.675, exactly half a cent, and must
    // be shown as 12,345.68.
    dm_DAO->AddCardPoints(5, QString(), Money::fromRaw(123456750)); // 12,345.675
    DM_Member = new TDM_Member;
    // Frees the member module even when a check fails and returns early. The guard is declared
    // before the window, so the window is destroyed first and never outlives the module.
    const auto freeMembers = qScopeGuard([] {
        delete DM_Member;
        DM_Member = nullptr;
    });
    const std::unique_ptr<TfrmSaleBill> window = showWindow(false);
    QVERIFY(window->Buyer()->LoadCardByNumber(QStringLiteral("C001")));
    auto* points = window->findChild<QLineEdit*>(QStringLiteral("Member_积分"));
    QVERIFY(points);
    QCOMPARE(points->text(), QStringLiteral("12,345.68"));
}

// The test class is declared in a .cpp, so its meta-object code comes from the .moc include at the
// end. That include stands outside the namespace because the generated code names the class with
// its namespace.
KORVANE_TEST_MAIN(tst_frmSaleBill)

} // namespace tst_frmSaleBill_unit
#include "tst_frmSaleBill.moc"
