// A bill of this desk that another workstation deletes, settles, backs out
// or changes while this desk works on it: at the card holder's password,
// during the bank terminal's sale, or between loading the bill and saving
// it. The settle and the save read the bill and the card again inside their
// unit and refuse: nothing of this desk's write is stored, the other desk's
// work stands, and the desk shows the bill as it is now stored. A step of a
// delete that fails rolls the whole delete back, and its message comes only
// after the unit, while the other desk can write.
#include "cards/AccountRecords.h"
#include "core/BatchDataSet.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "devices/dm_BankPosMachine.h"
#include "members/DM_Member.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/TimeCardPayOperation.h"
#include "sales/UnionBills.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/OtherDeskBills.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"
#include "stock/DM_Material.h"

#include "core/testsupport/TestRegistry.h"
#include <QSignalSpy>
#include <QSqlError>
#include <QtTest>
#include <memory>

namespace tst_SaleBillOtherDesk_unit {

using AccountTest::M;
using AccountTest::scalar;
using TestSql::exec;
using TestSql::rows;

namespace {

const QString kCardPassword = QStringLiteral("123456");

// A card's account of the package item.
int itemAccountOf(int card, int item)
{
    return scalar("select intAccountID from Card_AccountSet where intCardID = ? and intItemID = ?",
                  {card, item})
        .toInt();
}

// Everything a settle or a save of a bill writes, on every desk: the
// ledger's rows, the pay lines, the sale-out stock bills, the bills with
// their settle and void marks and totals, their lines. The same before and
// after a write that was refused.
const char* const kStored =
    "select 'ledger', group_concat(intID || ':' || intProperty || ':' || decAccountMoney || ':' || vhrOPKey)"
    " from Member_AccountDetail"
    " union all select 'pay', group_concat(intBillID || ':' || intPayMode || ':' || decPayMoney)"
    " from Sale_BillPayDetails"
    " union all select 'stock', group_concat(m.vhrOPKey || ':' || coalesce(m.intBackOut, 0) || ':' || "
    "e.decAmount)"
    " from Material_Bill m join Material_BillEntry e on e.intBillID = m.intID where m.intBillType = 2"
    " union all select 'bills', group_concat(intID || ':' || coalesce(intIsAccount, 0) || ':'"
    " || coalesce(intBackOut, 0) || ':' || coalesce(vhrAccountMan, '-') || ':' || decAccountReceivable"
    " || ':' || coalesce(vhrRemark, '-'))"
    " from Sale_Bill"
    " union all select 'lines', group_concat(intBillID || ':' || intItemID || ':' || decAmount)"
    " from Sale_BillEntry"
    " union all select 'employees', count(*) from Sale_EntryEmployee";

QStringList stored()
{
    return rows(kStored);
}

} // namespace

class tst_SaleBillOtherDesk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void otherDeskActsAtThePassword_data();
    void otherDeskActsAtThePassword();
    void otherDeskActsDuringTheTerminalSale_data();
    void otherDeskActsDuringTheTerminalSale();
    void savedBillChangedOnTheOtherDesk_data();
    void savedBillChangedOnTheOtherDesk();
    void classicSaveOfABillGone();
    void ownSavesInTurnAreNotRefused();
    void ownCardBookingIsNoChangeElsewhere_data();
    void ownCardBookingIsNoChangeElsewhere();
    void failedDeleteStepLetsTheOtherDeskWrite_data();
    void failedDeleteStepLetsTheOtherDeskWrite();
    void mergedBillsChangedOnTheOtherDesk_data();
    void mergedBillsChangedOnTheOtherDesk();
    void parentWritesOnlyTheMergedLinesItChanged();
    void mergedBillsProductsLeaveTheStock();
    void mergedBillSavedAloneThenParentSettles_data();
    void mergedBillSavedAloneThenParentSettles();
    void classicDeskPaysEveryMergedLine_data();
    void classicDeskPaysEveryMergedLine();

private:
    // A new-mode bill window's controller, item lines and payment, as the
    // window drives them.
    void open();
    // A money card with its password and a deposit.
    int moneyCard(double deposit);
    // A new bill with one line of the item, for the card when given
    // (buyer type 3), else a walk-in.
    void newBill(int itemId, int card = 0);
    // The payment's first line (in the mode chosen) pays the amount, a
    // cash line the rest of the receivable.
    void payFirstLineThenCash(Money amount);
    // Two saved bills, the second merged into the first, and a third open
    // one; the desk shows the first (its line and the merged bill's).
    struct TMerged
    {
        int parent = 0;
        int merged = 0;
        int other = 0;
    };
    TMerged mergedBills(int card = 0);
    // The desk of the mode in place of the one open: the new mode's
    // (HeadlessDesk) or a classic bill's controller.
    void openDesk(bool classic);
    // Pays the bill shown in cash for its receivable and settles it.
    bool settleInCash();

    std::unique_ptr<TSaleBillController> m_classic;

    std::unique_ptr<SaleTest::SaleStockRig> m_fixture;
    PaymentRig* m_rig = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
    std::unique_ptr<SaleTest::HeadlessDesk> m_desk;
    TSvrItemEntryModel* m_items = nullptr;
    TSaleBillController* m_bill = nullptr;
    TBillMultiPay* m_pay = nullptr;
    TSaleBillSettle* m_settle = nullptr;
    // Runs while the card holder types the password.
    std::function<void()> m_atPassword;
    int m_prompts = 0;
    TSaleBillCashierFunction m_cashier{
        [this](int, int, TSaleBillSettle::TChecker checker, int defaultId, const QString&, const QString&) {
            ++m_prompts;
            if (m_atPassword)
                m_atPassword();
            return checker(defaultId, kCardPassword);
        }};
    int m_cut = 0;
    int m_perm = 0;
    int m_shampoo = 0;
};

void tst_SaleBillOtherDesk::init()
{
    m_fixture = std::make_unique<SaleTest::SaleStockRig>();
    m_rig = &m_fixture->payment;
    m_messenger = &m_fixture->messenger;
    // The settle question after a save is answered 否.
    m_messenger->setDefaultAnswer(IMessenger::No);
    DM_Member->SetNeedCardPasswordOnPayment(true);
    m_cut = SaleTest::item("S01", "剪发", 0, 50, "JF");
    m_perm = SaleTest::item("S02", "烫发", 0, 200, "TF");
    m_shampoo = SaleTest::item("P01", "洗发水", 1, 30, "XFS");
    SaleTest::buyIn(m_shampoo, 10);
    m_atPassword = nullptr;
    m_prompts = 0;
}

void tst_SaleBillOtherDesk::cleanup()
{
    m_classic.reset();
    m_settle = nullptr;
    m_pay = nullptr;
    m_bill = nullptr;
    m_items = nullptr;
    m_desk.reset();
    m_messenger = nullptr;
    m_rig = nullptr;
    m_fixture.reset();
}

void tst_SaleBillOtherDesk::open()
{
    m_desk = std::make_unique<SaleTest::HeadlessDesk>();
    m_bill = m_desk->bill.get();
    m_items = m_desk->items.get();
    m_pay = &m_bill->Payment();
    m_settle = &m_bill->Settlement();
    m_bill->SetCashier(&m_cashier);
}

int tst_SaleBillOtherDesk::moneyCard(double deposit)
{
    const int card = PaymentRig::NewCard(1, "A001");
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm(kCardPassword), card});
    dm_DAO->DepositToCardMoney(card, "K1", Money::fromDouble(deposit), Money::fromDouble(deposit));
    return card;
}

void tst_SaleBillOtherDesk::newBill(int itemId, int card)
{
    QVERIFY(m_bill->NewBill());
    if (card > 0)
        m_desk->TakeCard(card);
    m_items->AddItem(itemId);
    m_items->Post();
    m_bill->ResetPayment();
}

void tst_SaleBillOtherDesk::payFirstLineThenCash(Money amount)
{
    TBillMultiPayModel& pay = m_pay->Model();
    pay.SetCashMoney(0, amount);
    pay.SetPayMode(pay.AppendLine(), 1);
    pay.SetCashMoney(1, m_bill->MoneyValue("decAccountReceivable") - amount);
}

// ---------------------------------------------------------------- the settle

void tst_SaleBillOtherDesk::otherDeskActsAtThePassword_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    // What the desk shows afterwards: "gone", "settled", "open" (the bill
    // read again, editable) or "card" (the bill as it was, the card's
    // figures read again).
    QTest::addColumn<QString>("shown");
    QTest::newRow("bill deleted") << "delete"
                                  << "单据已被其他工作站删除"
                                  << "gone";
    QTest::newRow("bill settled in cash") << "settle in cash"
                                          << "单据已被其他工作站结算"
                                          << "settled";
    QTest::newRow("bill backed out") << "back out"
                                     << "单据已被其他工作站作废"
                                     << "backed out";
    QTest::newRow("a line changed") << "change a line"
                                    << "单据已被其他工作站修改，请重新打开"
                                    << "open";
    QTest::newRow("a line added") << "add a line"
                                  << "单据已被其他工作站修改，请重新打开"
                                  << "open";
    QTest::newRow("the remark changed") << "change the remark"
                                        << "单据已被其他工作站修改，请重新打开"
                                        << "open";
    QTest::newRow("card charged") << "charge the card"
                                  << "卡余额已变更：卡上余额20.00，本单需付50.00，余额不足30.00"
                                  << "card";
    QTest::newRow("card topped up") << "top the card up"
                                    << "卡余额已变更，请核对后再结算"
                                    << "card";
}

// 结算 on a member card; while the card holder types the password the other
// desk acts on the bill or the card. The settle refuses inside its unit:
// the card is not charged, no pay line, no stock leaves, the other desk's
// work stands (no second payment), and the desk shows what is stored now.
void tst_SaleBillOtherDesk::otherDeskActsAtThePassword()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    const int card = moneyCard(70);
    open();
    newBill(m_cut, card);
    m_items->AddItem(m_shampoo);
    m_items->Post();
    m_bill->ResetPayment();
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("80"));
    // 50 from the card, 30 in cash.
    payFirstLineThenCash(M("50"));
    QVERIFY(m_pay->IsPayComplete());
    OtherDeskBills deskB;
    QStringList afterB;
    int billId = 0;
    m_atPassword = [&] {
        billId = m_bill->BillId();
        QVERIFY(billId > 0);
        QCOMPARE(deskB.Act(action, billId, card, m_perm), QString());
        afterB = stored();
    };
    QSignalSpy deleted(m_bill, &TSaleBillController::BillDeleted);

    QVERIFY(!m_settle->Settle());
    QCOMPARE(m_prompts, 1);
    QCOMPARE(m_messenger->messages, QStringList(message));
    // Nothing of this desk's settle is stored; the other desk's work is.
    QCOMPARE(stored(), afterB);
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where vhrOPKey = ?",
                    {m_bill->Value("vhrBillCode").isNull() ? QVariant("-") : m_bill->Value("vhrBillCode")})
                 .toInt(),
             0);
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intPayMode = 2").toInt(), 0);
    QCOMPARE(scalar("select count(*) from Material_Bill where intBillType = 2").toInt(), 0);
    if (action == "settle in cash")
        QCOMPARE(
            rows("select intPayMode, decPayMoney from Sale_BillPayDetails where intBillID = ?", {billId}),
            QStringList("1|80"));
    QVERIFY(!m_settle->IsRunning());
    QVERIFY(!m_bill->IsBusy());

    // The desk shows the bill as it is stored now.
    QCOMPARE(deleted.count(), shown == "gone" ? 1 : 0);
    if (shown == "gone") {
        QVERIFY(!m_bill->HasBill());
        QCOMPARE(m_bill->BillId(), 0);
        QCOMPARE(m_items->EntryCount(), 0);
        QVERIFY(!m_bill->HasUnsavedWork());
        return;
    }
    QCOMPARE(m_bill->BillId(), billId);
    QCOMPARE(m_bill->IsSettled(), shown == "settled");
    QCOMPARE(m_bill->IsBackedOut(), shown == "backed out");
    QCOMPARE(m_bill->IsEditable(), shown == "open" || shown == "card");
    if (shown == "settled")
        QCOMPARE(m_bill->Value("vhrAccountMan").toString(), QStringLiteral("收银员乙"));
    if (shown == "open") {
        QCOMPARE(m_bill->Value("vhrRemark").toString(), action == "change the remark" ? "乙台备注" : "");
        QCOMPARE(m_items->EntryCount(), action == "add a line" ? 3 : 2);
    }
    if (shown != "open" && shown != "card")
        return;

    // The next press settles what is stored now (a card that no longer
    // covers the bill is named again, before the password).
    m_atPassword = nullptr;
    m_messenger->clear();
    if (action == "charge the card") {
        QVERIFY(!m_settle->Settle());
        QCOMPARE(m_messenger->messages, QStringList("不能结算，卡上余额20.00，本单需付50.00，余额不足30.00"));
        QCOMPARE(m_prompts, 1);
        return;
    }
    if (shown == "open") {
        // The payment starts afresh for what is stored: 50 from the card
        // again, the rest in cash.
        payFirstLineThenCash(M("50"));
    }
    QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(m_prompts, 2);
    QVERIFY(m_bill->IsSettled());
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intBillID = ?", {billId}).toInt() > 0,
             true);
}

void tst_SaleBillOtherDesk::otherDeskActsDuringTheTerminalSale_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("bill deleted") << "delete"
                                  << "单据已被其他工作站删除";
    QTest::newRow("bill settled in cash") << "settle in cash"
                                          << "单据已被其他工作站结算";
    QTest::newRow("a line changed") << "change a line"
                                    << "单据已被其他工作站修改，请重新打开";
}

// A walk-in bill paid 60 by bank card and 20 in cash: the terminal makes
// the sale before the settle's unit opens; the other desk acts on the bill
// meanwhile. The unit refuses and the terminal's sale is voided; both of
// its records stay, nothing else of the settle is stored.
void tst_SaleBillOtherDesk::otherDeskActsDuringTheTerminalSale()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    m_rig->SignInTerminal();
    const QString sale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::Sale);
    const QString voidSale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid);
    open();
    newBill(m_cut);
    m_items->AddItem(m_shampoo);
    m_items->Post();
    m_bill->ResetPayment();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int billId = m_bill->BillId();
    m_pay->PickPayMode(6);
    payFirstLineThenCash(M("60"));
    QVERIFY(m_pay->IsPayComplete());
    OtherDeskBills deskB;
    QStringList afterB;
    QList<bool> unitOpenAtTerminal;
    m_rig->pos->CreateWaitView = [&]() -> std::unique_ptr<IBankPosWaitView> {
        unitOpenAtTerminal << TransactionGuard::isOpen(DMSys->Connection());
        if (unitOpenAtTerminal.size() == 1) {
            [&] { QCOMPARE(deskB.Act(action, billId, 0, m_perm), QString()); }();
            afterB = stored();
        }
        return nullptr;
    };
    const int requestsBefore = int(m_rig->TerminalRequests().size());
    m_messenger->clear();

    QVERIFY(!m_settle->Settle());
    QCOMPARE(m_messenger->messages, QStringList(message));
    QCOMPARE(unitOpenAtTerminal, QList<bool>({false, false}));
    QCOMPARE(m_rig->TerminalRequests().mid(requestsBefore), QStringList({sale, voidSale}));
    QCOMPARE(rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             QStringList({"1|60", "2|60"}));
    QCOMPARE(stored(), afterB);
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intPayMode = 6").toInt(), 0);
}

// ---------------------------------------------------------------- the save

void tst_SaleBillOtherDesk::savedBillChangedOnTheOtherDesk_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("command"); // 保存, 结算 or 删除
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown"); // "gone", or the lines shown (item codes)
    const QString changed = QStringLiteral("单据已被其他工作站修改，请重新打开");
    const QString gone = QStringLiteral("单据已被其他工作站删除");
    QTest::newRow("deleted, 保存") << "delete"
                                   << "保存" << gone << "gone";
    QTest::newRow("deleted, 结算") << "delete"
                                   << "结算" << gone << "gone";
    QTest::newRow("deleted, 删除") << "delete"
                                   << "删除" << gone << "gone";
    QTest::newRow("a line changed") << "change a line"
                                    << "保存" << changed << "S01x3";
    QTest::newRow("a line added") << "add a line"
                                  << "保存" << changed << "S01x1 S02x1";
    QTest::newRow("a line removed") << "remove a line"
                                    << "保存" << changed << "";
    QTest::newRow("a line added, 删除") << "add a line"
                                        << "删除" << changed << "S01x1 S02x1";
    QTest::newRow("a line changed, 删除") << "change a line"
                                          << "删除" << changed << "S01x3";
    QTest::newRow("the remark changed, 结算") << "change the remark"
                                              << "结算" << changed << "S01x1";
    QTest::newRow("settled") << "settle in cash"
                             << "保存"
                             << "单据已结算,不能保存！"
                             << "S01x1";
    QTest::newRow("backed out") << "back out"
                                << "保存"
                                << "单据已作废,不能保存！"
                                << "S01x1";
}

// A saved bill is open on this desk and a line is added; the other desk
// acts on the stored bill before 保存 (结算, 删除). The save refuses with the
// message naming what changed, stores nothing of this desk's edit, leaves
// the other desk's work, and the desk then shows the bill as stored: none
// when it is gone (the list lets it go, nothing is left to save).
void tst_SaleBillOtherDesk::savedBillChangedOnTheOtherDesk()
{
    QFETCH(QString, action);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    open();
    newBill(m_cut);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int billId = m_bill->BillId();
    m_bill->LoadBill(billId);
    QVERIFY(m_bill->IsEditable());
    m_items->AddItem(m_perm);
    m_items->Post();
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("250"));
    m_pay->Model().SetCashMoney(0, M("250"));
    OtherDeskBills deskB;
    QCOMPARE(deskB.Act(action, billId, 0, m_perm), QString());
    const QStringList afterB = stored();
    QSignalSpy deleted(m_bill, &TSaleBillController::BillDeleted);
    QSignalSpy listRefresh(m_bill, &TSaleBillController::StartListRefresh);
    m_messenger->clear();

    if (command == "结算") {
        QVERIFY(!m_settle->Settle());
    } else if (command == "删除") {
        QString refusal;
        QVERIFY(!m_bill->DeleteBill(refusal));
        m_messenger->showMessage(refusal); // as the window shows it
    } else {
        QCOMPARE(m_bill->Save(), TSaleBillController::SaveFailed);
    }
    QCOMPARE(m_messenger->messages, QStringList(message));
    QCOMPARE(m_messenger->questions, QStringList());
    QCOMPARE(stored(), afterB);
    // The list reads its bills again (a bill gone: it lets it go).
    QCOMPARE(deleted.count(), shown == "gone" ? 1 : 0);
    QVERIFY(shown == "gone" || listRefresh.count() > 0);
    // Nothing is left to save: the window closes without the question.
    QVERIFY(!m_bill->HasUnsavedWork());
    QVERIFY(m_bill->AskSaveCurrent());
    QCOMPARE(m_messenger->questions, QStringList());
    if (shown == "gone") {
        QVERIFY(!m_bill->HasBill());
        QCOMPARE(m_bill->BillId(), 0);
        QCOMPARE(m_items->EntryCount(), 0);
        QCOMPARE(m_bill->Value("vhrBillCode"), QVariant());
        return;
    }
    QCOMPARE(m_bill->BillId(), billId);
    QStringList lines;
    for (int i = 0; i < m_items->EntryCount(); ++i)
        lines << m_items->EntryAt(i).vhrItemCode + "x" + QString::number(m_items->EntryAt(i).decAmount);
    QCOMPARE(lines.join(' '), shown);
    QCOMPARE(m_bill->Value("vhrRemark").toString(), action == "change the remark" ? "乙台备注" : "");

    // Saved again over what is stored now, the desk's edit passes.
    if (!m_bill->IsEditable())
        return;
    m_items->AddItem(m_cut);
    m_items->Post();
    m_messenger->clear();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(),
             int(lines.size()) + 1);
}

// The classic window's save of a bill the other desk deleted: the data
// module reports no success and stores no line for a bill that is gone.
void tst_SaleBillOtherDesk::classicSaveOfABillGone()
{
    auto classic = std::make_unique<TSaleBillController>(false);
    m_bill = classic.get();
    m_bill->SetCashier(&m_cashier);
    QVERIFY(m_bill->NewBill());
    TBatchDataSet* services = DM_Sale->ServiceEntries();
    services->SetValue(0, "intItemID", m_cut);
    services->SetValue(0, "vhrItemCode", "S01");
    services->SetValue(0, "vhrItemName", "剪发");
    services->SetValue(0, "decAmount", 1);
    services->SetValue(0, "decPrice", 50);
    services->SetValue(0, "decTotal", 50);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int billId = m_bill->BillId();
    m_bill->LoadBill(billId);
    const int row = services->Append();
    services->SetValue(row, "intItemID", m_perm);
    services->SetValue(row, "vhrItemCode", "S02");
    services->SetValue(row, "vhrItemName", "烫发");
    services->SetValue(row, "decAmount", 1);
    services->SetValue(row, "decPrice", 200);
    services->SetValue(row, "decTotal", 200);
    OtherDeskBills deskB;
    QCOMPARE(deskB.DeleteBill(billId), QString());
    m_messenger->clear();

    QVERIFY(!DM_Sale->SaveBill(true));
    QCOMPARE(DM_Sale->SaveRefusedAsChanged(), billId);
    QCOMPARE(m_messenger->messages, QStringList("单据已被其他工作站删除"));
    QCOMPARE(scalar("select count(*) from Sale_Bill").toInt(), 0);
    QCOMPARE(scalar("select count(*) from Sale_BillEntry").toInt(), 0);
    QVERIFY(!m_bill->HasBill());
    QVERIFY(!m_bill->HasUnsavedWork());
}

// One desk alone: saving, editing and saving again, then settling the same
// bill are never refused for the desk's own writes.
void tst_SaleBillOtherDesk::ownSavesInTurnAreNotRefused()
{
    const int card = moneyCard(1000);
    open();
    newBill(m_cut, card);
    for (int itemId : {m_perm, m_shampoo, m_cut}) {
        QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
        m_items->AddItem(itemId);
        m_items->Post();
    }
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int billId = m_bill->BillId();
    m_bill->LoadBill(billId);
    m_items->AddItem(m_cut);
    m_items->Post();
    m_bill->ResetPayment();
    m_messenger->clear();
    QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(m_bill->BillId(), billId);
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(), 5);
    QCOMPARE(rows("select intPayMode, decPayMoney from Sale_BillPayDetails where intBillID = ?", {billId}),
             QStringList("2|380"));
}

void tst_SaleBillOtherDesk::ownCardBookingIsNoChangeElsewhere_data()
{
    QTest::addColumn<double>("amount"); // above 0 a top-up, below 0 a withdrawal
    QTest::newRow("topped up from the desk's card window") << 300.0;
    QTest::newRow("money taken out at the card window") << -100.0;
}

// The bill's card is topped up or drawn on by this program (the card
// window the desk opens): the desk takes the card's figures, and the settle
// goes through at the first press, with no note that the card moved.
void tst_SaleBillOtherDesk::ownCardBookingIsNoChangeElsewhere()
{
    QFETCH(double, amount);
    const int card = moneyCard(500);
    open();
    newBill(m_cut, card);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    if (amount > 0)
        dm_DAO->DepositToCardMoney(card, "K2", Money::fromDouble(amount), Money::fromDouble(amount));
    else
        dm_DAO->ChargeCardMoneyForSale(card, Money::fromDouble(-amount), "Q1", QStringLiteral("收银员"));
    m_messenger->clear();
    QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(m_prompts, 1);
    QCOMPARE(m_messenger->messages.filter("卡余额已变更"), QStringList());
    QCOMPARE(
        Money::fromVariant(scalar("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"
                                  " join Member_Account a on a.intID = d.intAccountID"
                                  " where a.intMemberCardID = ? and a.intType = 1",
                                  {card}))
            .toString(2),
        (Money::fromInt(450) + Money::fromDouble(amount)).toString(2));
}

// ---------------------------------------------------------------- the delete

void tst_SaleBillOtherDesk::failedDeleteStepLetsTheOtherDeskWrite_data()
{
    QTest::addColumn<QString>("step"); // the step that fails
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("stock bills") << "stock" << QStringList{"产品作废失败！", "单据回滚失败！"};
    QTest::newRow("serving employees") << "create trigger no_delete before delete on Sale_EntryEmployee "
                                          "begin select raise(abort, '删除出错');"
                                          " end"
                                       << QStringList{"删除出错", "单据删除失败！"};
    QTest::newRow("lines") << "create trigger no_delete before delete on Sale_BillEntry begin"
                              " select raise(abort, '删除出错'); end"
                           << QStringList{"删除出错", "单据删除失败！"};
    QTest::newRow("the bill") << "create trigger no_delete before delete on Sale_Bill begin"
                                 " select raise(abort, '删除出错'); end"
                              << QStringList{"删除出错", "单据删除失败！"};
}

// A step of a bill's delete fails after the steps before it wrote: the
// whole delete rolls back (the bill, its void mark, its lines, their
// employees and its stock bills as they were), and its messages come after
// the unit ended: while each is up the other desk saves a bill of its own.
void tst_SaleBillOtherDesk::failedDeleteStepLetsTheOtherDeskWrite()
{
    QFETCH(QString, step);
    QFETCH(QStringList, messages);
    const int employee = SaleTest::employee("E01", "小王");
    open();
    newBill(m_cut);
    m_items->AddItem(m_shampoo);
    m_items->Post();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int billId = m_bill->BillId();
    exec("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID) select intBillID, "
         "intID, ?"
         " from Sale_BillEntry where intBillID = ?",
         {employee, billId});
    // A stock bill of the sale, as a settle leaves it (only its back-out
    // is at stake here).
    exec("insert into Material_Bill (intBillType, vhrBillCode, vhrOPKey, uSaleBillGUID, intIsAudit,"
         " intBackOut) select 2, 'OUT1', vhrBillCode, uGUID, 1, 0 from Sale_Bill where intID = ?",
         {billId});
    m_bill->LoadBill(billId);
    // The stock room backs its bill out (and fails after that when the
    // step is its own).
    DM_Sale->BackOutStockBillsOfSale = [step](const QString&, const QString&) {
        exec("update Material_Bill set intBackOut = 1 where intBillType = 2");
        return step != "stock";
    };
    if (step != "stock")
        exec(step);
    const QStringList before = stored();
    const QStringList stockBefore = rows("select intID, coalesce(intBackOut, 0) from Material_Bill");
    OtherDeskBills deskB(300);
    QStringList whileUp;
    m_messenger->clear();
    m_messenger->whileShowing = [&](const QString& text) {
        whileUp << QStringLiteral("%1|%2|%3")
                       .arg(text)
                       .arg(int(TransactionGuard::unitOpenOnThisThread()))
                       .arg(deskB.Write({"insert into Sale_Bill (vhrBillCode) values ('B1')"}).isEmpty()
                                ? "written"
                                : "locked");
    };

    QString message;
    QVERIFY(!TSaleBillCommands::DeleteBill(billId, message));
    m_messenger->whileShowing = nullptr;
    if (!message.isEmpty())
        m_messenger->showMessage(message); // as the window shows it
    QCOMPARE(m_messenger->messages, messages);
    QCOMPARE(whileUp, QStringList({messages.at(0) + "|0|written"}));
    // The bill and everything of it as before the delete.
    exec("drop trigger if exists no_delete");
    exec("delete from Sale_Bill where vhrBillCode like 'B%'");
    QCOMPARE(stored(), before);
    QCOMPARE(rows("select intID, coalesce(intBackOut, 0) from Material_Bill"), stockBefore);
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee where intSaleBillID = ?", {billId}).toInt(), 2);
    QCOMPARE(DM_Sale->Bill()->RowCount(), 1);
}

// ---------------------------------------------------------------- merged bills

tst_SaleBillOtherDesk::TMerged tst_SaleBillOtherDesk::mergedBills(int card)
{
    TMerged m;
    open();
    newBill(m_perm);
    [&] { QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved); }();
    m.merged = m_bill->BillId();
    newBill(m_cut);
    [&] { QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved); }();
    m.other = m_bill->BillId();
    newBill(m_cut, card);
    [&] { QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved); }();
    m.parent = m_bill->BillId();
    TUnionBills links(DMSys->Connection());
    links.SaveLinks(m.parent, {}, {TUnionBills::TBill{m.merged, {}, {}, {}}});
    m_bill->LoadBill(m.parent);
    [&] { QCOMPARE(m_items->EntryCount(), 2); }();
    return m;
}

void tst_SaleBillOtherDesk::mergedBillsChangedOnTheOtherDesk_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("command"); // 保存, or 结算 with desk B at the password
    QTest::addColumn<QString>("shown");   // the lines shown afterwards
    for (const char* command : {"保存", "结算"}) {
        QTest::addRow("merged bill's line changed, %s", command)
            << "change the merged line" << command << "S01x1 S02x3";
        QTest::addRow("merged bill taken out and settled alone, %s", command)
            << "take out and settle" << command << "S01x1";
        QTest::addRow("another bill merged in, %s", command) << "merge in" << command << "S02x1 S01x1 S01x1";
    }
}

// A parent bill and the bill merged into it are open on this desk; the
// other desk changes what is merged (a line of the merged bill, the set of
// merged bills) before 保存, or while the card holder types the password of
// 结算. The write refuses: the merged bill keeps the other desk's line, a
// bill taken out is paid once (by the other desk), a bill merged in is not
// marked settled unpaid, and the desk shows what is stored.
void tst_SaleBillOtherDesk::mergedBillsChangedOnTheOtherDesk()
{
    QFETCH(QString, action);
    QFETCH(QString, command);
    QFETCH(QString, shown);
    const int card = command == "结算" ? moneyCard(1000) : 0;
    const TMerged m = mergedBills(card);
    m_items->AddItem(m_shampoo);
    m_items->Post();
    m_bill->ResetPayment();
    OtherDeskBills deskB;
    QStringList afterB;
    const auto act = [&] {
        QString error;
        if (action == "change the merged line")
            error = deskB.ChangeLine(m.merged);
        else if (action == "take out and settle")
            error = deskB.TakeOut(m.merged);
        else
            error = deskB.MergeInto(m.other, m.parent);
        QCOMPARE(error, QString());
        if (action == "take out and settle")
            QCOMPARE(deskB.SettleInCash(m.merged), QString());
        afterB = stored();
    };
    m_messenger->clear();
    if (command == "保存") {
        act();
        QCOMPARE(m_bill->Save(), TSaleBillController::SaveFailed);
    } else {
        // Saved first (the settle saves an edited bill), then the password.
        QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
        m_messenger->clear();
        m_bill->LoadBill(m.parent);
        m_bill->ResetPayment();
        m_pay->Model().SetPayMode(0, 2);
        m_pay->Model().SetCashMoney(0, m_bill->MoneyValue("decAccountReceivable"));
        QVERIFY(m_pay->IsPayComplete());
        m_atPassword = act;
        QVERIFY(!m_settle->Settle());
        QCOMPARE(m_prompts, 1);
    }
    QCOMPARE(m_messenger->messages.join('\n'), QString("单据已被其他工作站修改，请重新打开"));
    QCOMPARE(stored(), afterB);
    // Nothing charged to the card; the merged bill taken out is paid once.
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intBillID in (?, ?)", {m.parent, m.other})
                 .toInt(),
             0);
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intBillID = ?", {m.merged}).toInt(),
             action == "take out and settle" ? 1 : 0);
    QCOMPARE(scalar("select coalesce(sum(intIsAccount), 0) from Sale_Bill where intID in (?, ?)",
                    {m.parent, m.other})
                 .toInt(),
             0);
    if (action == "change the merged line")
        QCOMPARE(scalar("select decAmount from Sale_BillEntry where intBillID = ?", {m.merged}).toDouble(),
                 3.0);

    // The desk shows what is stored now; a write over it goes through.
    QCOMPARE(m_bill->BillId(), m.parent);
    QStringList lines;
    for (int i = 0; i < m_items->EntryCount(); ++i)
        lines << m_items->EntryAt(i).vhrItemCode + "x" + QString::number(m_items->EntryAt(i).decAmount);
    lines.sort();
    QStringList expected = shown.split(' ');
    if (command == "结算")
        expected << "P01x1";
    expected.sort();
    QCOMPARE(lines, expected);
    // With the totals of those lines, as stored.
    QCOMPARE(m_bill->MoneyValue("decSaleTotal"), m_items->GetSaleTotal());
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), m_items->GetAfterDiscountTotal());
    QVERIFY(!m_bill->HasUnsavedWork());
    m_items->AddItem(m_cut);
    m_items->Post();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
}

// One desk: a line added to the parent and saved writes the parent's lines;
// the merged bill's line, which this desk did not change, is not written
// back. A line of the merged bill changed on this desk is.
void tst_SaleBillOtherDesk::parentWritesOnlyTheMergedLinesItChanged()
{
    const TMerged m = mergedBills();
    exec("create table WrittenLines (intEntryID integer)");
    exec("create trigger written_lines after update on Sale_BillEntry"
         " begin insert into WrittenLines values (new.intID); end");
    const int mergedLine = scalar("select intID from Sale_BillEntry where intBillID = ?", {m.merged}).toInt();
    m_messenger->clear();
    m_items->AddItem(m_shampoo);
    m_items->Post();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    QCOMPARE(scalar("select count(*) from WrittenLines where intEntryID = ?", {mergedLine}).toInt(), 0);
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {m.parent}).toInt(), 2);

    // Its own saves in a row, then the merged line changed here.
    int row = -1;
    for (int i = 0; i < m_items->EntryCount(); ++i)
        if (m_items->EntryAt(i).intID == mergedLine)
            row = m_items->RowOfKey(m_items->EntryAt(i).KeyRef());
    QVERIFY(row >= 0);
    m_items->SetAmount(row, 2);
    m_items->Post();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    QCOMPARE(scalar("select decAmount from Sale_BillEntry where intID = ?", {mergedLine}).toDouble(), 2.0);
    // Only the saves' own notes.
    QCOMPARE(m_messenger->messages.filter("保存成功").size(), m_messenger->messages.size());
}

// A parent bill settled with a bill merged into it: the merged bill's
// products leave the stock too, on that bill's own stock-out; backing the
// parent out brings them back.
void tst_SaleBillOtherDesk::mergedBillsProductsLeaveTheStock()
{
    open();
    newBill(m_shampoo);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int merged = m_bill->BillId();
    newBill(m_shampoo);
    m_items->AddItem(m_shampoo);
    m_items->Post();
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int parent = m_bill->BillId();
    TUnionBills(DMSys->Connection()).SaveLinks(parent, {}, {TUnionBills::TBill{merged, {}, {}, {}}});
    m_bill->ShowMergeStored(parent);
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("90"));
    m_pay->Model().SetCashMoney(0, M("90"));
    m_messenger->clear();
    QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
    const auto stock = [&] {
        return scalar("select decTotalAmount from ProductItem where intID = ?", {m_shampoo}).toDouble();
    };
    QCOMPARE(stock(), 7.0);
    QCOMPARE(
        rows("select s.intID, coalesce(sum(e.decAmount), 0) from Sale_Bill s left join Material_Bill m"
             " on m.uSaleBillGUID = s.uGUID and m.intBillType = 2"
             " left join Material_BillEntry e on e.intBillID = m.intID group by s.intID order by s.intID"),
        QStringList({QStringLiteral("%1|1").arg(merged), QStringLiteral("%1|2").arg(parent)}));
    // The program reverses the payments of a bill backed out.
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    const auto restore = qScopeGuard([] { TSaleBillCommands::ReversePayments() = nullptr; });
    QString message;
    QVERIFY2(TSaleBillCommands::BackOutBill(parent, message), qPrintable(message));
    QCOMPARE(stock(), 10.0);
}

void tst_SaleBillOtherDesk::openDesk(bool classic)
{
    m_classic.reset();
    m_desk.reset();
    m_items = nullptr;
    if (!classic) {
        open();
        return;
    }
    m_classic = std::make_unique<TSaleBillController>(false);
    m_bill = m_classic.get();
    m_pay = &m_bill->Payment();
    m_settle = &m_bill->Settlement();
    m_bill->SetCashier(&m_cashier);
}

bool tst_SaleBillOtherDesk::settleInCash()
{
    m_pay->Model().SetPayMode(0, 1);
    m_pay->Model().SetCashMoney(0, m_bill->MoneyValue("decAccountReceivable"));
    m_messenger->clear();
    const bool settled = m_settle->Settle();
    if (!settled)
        qWarning("%s", qPrintable(m_messenger->messages.join('\n')));
    return settled;
}

// The lines a bill is paid for and its stored totals: its own lines and
// those of the bills merged into it, sale total and after discount.
QString linesAndTotals(int billId)
{
    return rows("select printf('%.2f|%.2f', coalesce(sum(e.decTotal), 0), coalesce(sum(e.decDiscountTotal), "
                "0))"
                " from Sale_BillEntry e where e.intBillID = ? or e.intBillID in"
                " (select intID from Sale_Bill where intParentBillID = ?)",
                {billId, billId})
               .join(QString()) +
           " / " +
           rows("select printf('%.2f|%.2f|%.2f', decSaleTotal, decDiscountTotal, decAccountReceivable)"
                " from Sale_Bill where intID = ?",
                {billId})
               .join(QString());
}

void tst_SaleBillOtherDesk::mergedBillSavedAloneThenParentSettles_data()
{
    // Where the merged bill's 烫发 went from 200 to 150: on its own at a
    // desk of either mode, or by an older program that left the parent's
    // totals as they were. The parent is then settled at a desk of the mode.
    QTest::addColumn<QString>("editedAt");
    QTest::addColumn<bool>("classicSettle");
    for (const char* editedAt : {"classic", "new", "older program"})
        for (const bool classic : {true, false})
            QTest::addRow("%s, parent settled at the %s desk", editedAt, classic ? "classic" : "new")
                << QString(editedAt) << classic;
}

// A bill merged into another, opened on its own and its price lowered: the
// bill says it is merged, the parent's stored totals follow (its save
// writes them in its unit), and the parent loads with the totals of its
// lines and settles at the first press for them.
void tst_SaleBillOtherDesk::mergedBillSavedAloneThenParentSettles()
{
    QFETCH(QString, editedAt);
    QFETCH(bool, classicSettle);
    open();
    newBill(m_perm);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int merged = m_bill->BillId();
    newBill(m_cut);
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const int parent = m_bill->BillId();
    const QString parentCode = m_bill->Value("vhrBillCode").toString();
    TUnionBills(DMSys->Connection()).SaveLinks(parent, {}, {TUnionBills::TBill{merged, {}, {}, {}}});
    m_bill->ShowMergeStored(parent);
    QCOMPARE(linesAndTotals(parent), QString("250.00|250.00 / 250.00|250.00|250.00"));

    if (editedAt == "older program") {
        exec("update Sale_BillEntry set decPrice = 150, decTotal = 150, decDiscountTotal = 150"
             " where intBillID = ?",
             {merged});
        exec("update Sale_Bill set decSaleTotal = 150, decDiscountTotal = 150, decAccountReceivable = 150"
             " where intID = ?",
             {merged});
    } else {
        openDesk(editedAt == "classic");
        m_bill->LoadBill(merged);
        QCOMPARE(m_bill->MergedIntoCode(), parentCode);
        if (editedAt == "classic") {
            TBatchDataSet* services = DM_Sale->ServiceEntries();
            QCOMPARE(services->RowCount(), 1);
            for (const char* field : {"decPrice", "decTotal", "decDiscountTotal"})
                services->SetValue(0, field, 150);
            m_bill->TotalsFromEntries();
        } else {
            m_items->SetPrice(0, M("150"));
            m_items->Post();
        }
        m_messenger->clear();
        QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
        QCOMPARE(
            m_messenger->messages,
            QStringList("保存成功.单据号:" +
                        scalar("select vhrBillCode from Sale_Bill where intID = ?", {merged}).toString()));
        QCOMPARE(m_bill->MergedIntoCode(), parentCode);
        QCOMPARE(linesAndTotals(parent), QString("200.00|200.00 / 200.00|200.00|200.00"));
    }

    openDesk(classicSettle);
    m_bill->LoadBill(parent);
    QCOMPARE(m_bill->MoneyValue("decSaleTotal"), M("200"));
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("200"));
    QCOMPARE(m_bill->MergedIntoCode(), QString());
    QVERIFY(settleInCash());
    QCOMPARE(linesAndTotals(parent), QString("200.00|200.00 / 200.00|200.00|200.00"));
    QCOMPARE(rows("select intPayMode, decPayMoney from Sale_BillPayDetails where intBillID = ?", {parent}),
             QStringList("1|200"));
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), 2);
}

void tst_SaleBillOtherDesk::classicDeskPaysEveryMergedLine_data()
{
    QTest::addColumn<int>("saleType"); // the card's: 1 money, 2 times (次卡), 3 package (套餐卡)
    QTest::newRow("储值卡") << 1;
    QTest::newRow("次卡") << 2;
    QTest::newRow("套餐卡") << 3;
}

// A member's bill with a cut and a bill with another cut merged into it,
// settled at the classic desk with the member's card: both cuts are paid,
// each once, in money, in times of the card or in times of its package
// item.
void tst_SaleBillOtherDesk::classicDeskPaysEveryMergedLine()
{
    QFETCH(int, saleType);
    const int card = PaymentRig::NewCard(saleType, "C001", 0, 0, saleType == 2 ? 10 : 0);
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm(kCardPassword), card});
    if (saleType == 1)
        dm_DAO->DepositToCardMoney(card, "K1", M("500"), M("500"));
    if (saleType == 3) {
        TCardDepositLine stored;
        TCardDepositLine cuts;
        stored.Set(TCardDepositLine::StoredValueItem, Money(), M("200"), M("200"));
        cuts.Set(m_cut, M("5"), M("250"), M("250"));
        dm_AccountMgr->DepositToCardAccounts(card, "K1", {stored.Text(), cuts.Text()});
    }
    const auto bill = [&](const char* code, int parent) {
        const int id = AccountTest::insert(
            "insert into Sale_Bill (vhrBillCode, dtmCreateTime, dtmFillDate, intBuyerType, intBuyerID,"
            " vhrBuyerName, vhrBuyerCardCode, intCardID, intCardTypeID, intIsAccount, intBackOut,"
            " decGainMoneyRote, intParentBillID, decSaleTotal, decDiscountTotal, decAccountReceivable)"
            " select ?, '2025-03-05 09:00:00', '2025-03-05 00:00:00', 3, intMemberID, '张三', vhrCardNO,"
            " intID, intCardTypeID, 0, 0, 1, ?, ?, ?, ? from Member_CardInfo where intID = ?",
            {code, parent ? QVariant(parent) : QVariant(), parent ? 50 : 100, parent ? 50 : 100,
             parent ? 50 : 100, card});
        SaleTest::entry(id, m_cut, 1, 1, 50, 1);
        exec("update Sale_BillEntry set vhrItemCode = 'S01' where intBillID = ?", {id});
        return id;
    };
    const int parent = bill("000301", 0);
    const int merged = bill("000302", parent);
    const auto timesOnCard = [&] {
        if (saleType == 2)
            return scalar("select intTime from Member_CardInfo where intID = ?", {card}).toDouble();
        Money times;
        dm_DAO->GetAccountSurplus(itemAccountOf(card, m_cut), nullptr, &times, nullptr, nullptr);
        return times.toDouble();
    };
    const auto moneyOnCard = [&] {
        return Money::fromVariant(
            scalar("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"
                   " join Member_Account a on a.intID = d.intAccountID"
                   " where a.intMemberCardID = ? and coalesce(a.intType, 1) = 1"
                   " and a.intID not in (select intAccountID from Card_AccountSet"
                   " where intCardID = ? and intItemID > 0)",
                   {card, card}));
    };
    const Money moneyBefore = moneyOnCard();
    const double timesBefore = saleType == 1 ? 0 : timesOnCard();

    openDesk(true);
    m_bill->LoadBill(parent);
    QCOMPARE(m_bill->GetCardID(), card);
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("100"));
    // 计次结算 as its dialog completes it: every payable line ticked.
    if (saleType == 3)
        QVERIFY(SaleTest::CountItemsAsTheDialogDoes(*m_pay));
    QVERIFY(m_pay->IsPayComplete());
    m_messenger->clear();
    QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));

    QCOMPARE(rows("select intID, intIsAccount from Sale_Bill order by intID"),
             QStringList({QString("%1|1").arg(parent), QString("%1|1").arg(merged)}));
    switch (saleType) {
    case 1:
        QCOMPARE(moneyBefore - moneyOnCard(), M("100"));
        break;
    case 2:
        QCOMPARE(timesBefore - timesOnCard(), 2.0);
        break;
    default:
        QCOMPARE(timesBefore - timesOnCard(), 2.0);
        QCOMPARE(moneyOnCard(), moneyBefore);
        // Each cut is paid by the package item once.
        QCOMPARE(rows("select e.intBillID, count(*) from Sale_PayItemTimeDetails t join Sale_BillEntry e"
                      " on e.intID = t.intSaleEntryID group by e.intBillID order by e.intBillID"),
                 QStringList({QString("%1|1").arg(parent), QString("%1|1").arg(merged)}));
        break;
    }
}

KORVANE_TEST_MAIN(tst_SaleBillOtherDesk)

} // namespace tst_SaleBillOtherDesk_unit
#include "tst_SaleBillOtherDesk.moc"
