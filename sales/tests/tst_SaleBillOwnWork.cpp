// The front desk holds a saved bill of a member card while another window of
// this program works on the card or on the bills: 换卡, 挂失 then 激活, a
// top-up of a package card or of a time card, a points exchange, the bill
// codes given again. The desk follows what its own program wrote: a line
// typed afterwards is saved, the bill deleted or settled, each at the first
// press, and nothing typed is lost. The same change made by another program
// is still refused, naming the other workstation.
#include "cards/AccountRecords.h"
#include "cards/CardDepositWithdrawal.h"
#include "cards/CentConvertGift.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/OtherDeskBills.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_SaleBillOwnWork_unit {

using AccountTest::M;
using AccountTest::scalar;
using TestSql::exec;

namespace {

const QString kCardPassword = QStringLiteral("123456");
const QString kCardNo = QStringLiteral("A001");

// The card of a kind (1 money, 2 time, 3 package) with its password, the
// member 张三 and what it can pay with: 500 on a money card, 10 times on a
// time card (100 buys 10 more), 500 of stored value on a package card;
// 100 points on each.
int newCard(int kind)
{
    const int card = PaymentRig::NewCard(kind, kCardNo, 0, 0, kind == 2 ? 10 : 0);
    exec("update Member_CardInfo set vhrPassWord = ?, decTimeMoney = 100, decTimeRate = 10 where intID = ?",
         {TDM_Member::CardSecretStoredForm(kCardPassword), card});
    if (kind == 2)
        exec("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, ?)", {card, kCardNo});
    if (kind == 3) {
        TCardDepositLine stored;
        stored.Set(TCardDepositLine::StoredValueItem, Money(), M("500"), M("500"));
        dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text()});
    } else if (kind == 1) {
        dm_DAO->DepositToCardMoney(card, "K0", M("500"), M("500"));
    }
    dm_DAO->AddCardPoints(card, QString(), M("100"));
    return card;
}

// The card as the card management window loads it.
std::unique_ptr<QStandardItemModel> cardWindow(int card)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    TCardDepositWithdrawal::LoadCardRecord(card, table.get());
    return table;
}

// What the card window does, in this program; the message of a refusal.
QString changeInThisProgram(const QString& change, int card)
{
    QString message;
    if (change == "exchange") {
        const auto table = cardWindow(card);
        if (!TMemberCardManage::DoExchange(table.get(), kCardNo, "A009", kCardPassword, kCardPassword,
                                           message))
            return "exchange: " + message;
    } else if (change == "loss and activation") {
        auto table = cardWindow(card);
        if (!TMemberCardManage::DoLoss(table.get(), kCardNo, message))
            return "loss: " + message;
        table = cardWindow(card);
        if (!TMemberCardManage::DoActivate(table.get(), kCardNo, message))
            return "activation: " + message;
    } else if (change == "top-up") {
        const auto table = cardWindow(card);
        TCardDepositWithdrawal window;
        TCardDepositWithdrawal::TDepositInput in{kCardNo, "100", "100", QString(), 1};
        TCardDepositWithdrawal::TDepositResult result;
        if (!window.Deposit(table.get(), 0, in, result, message))
            return "top-up: " + message;
    } else if (change == "points exchange") {
        const int gift =
            AccountTest::insert("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount)"
                                " values ('毛巾', 1, 30, 5)");
        TCentConvertGiftExchange exchange;
        exchange.LoadCard(card, kCardNo, QStringLiteral("张三"), QStringLiteral("金卡"), M("100"));
        exchange.SetGift(gift);
        if (exchange.CommitExchange() <= 0)
            return QStringLiteral("points exchange: nothing booked");
    } else if (change == "renumbering") {
        if (!TSaleBillCommands::RenumberBillCodes(message))
            return "renumbering: " + message;
    }
    return QString();
}

} // namespace

class tst_SaleBillOwnWork : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deskFollowsItsOwnProgram_data();
    void deskFollowsItsOwnProgram();
    void otherProgramsChangeIsRefused_data();
    void otherProgramsChangeIsRefused();
    void sameFieldChangedHereIsRefusedByName();

private:
    void open();
    // The desk shows a saved bill of the card: one line of 剪发.
    int savedBill(int card);
    // A line of 烫发 added to the bill on screen.
    void addLine();
    // Where the desk shows the bill or its card otherwise than stored:
    // the bill's code and card number, the card's number and figures.
    QString shownOtherwise(int billId, int card) const;

    std::unique_ptr<SaleTest::SaleStockRig> m_fixture;
    std::unique_ptr<TDM_Model_Member> m_memberModel;
    std::unique_ptr<TMemberController> m_members;
    ScriptedMessenger* m_messenger = nullptr;
    std::unique_ptr<SaleTest::HeadlessDesk> m_desk;
    TSvrItemEntryModel* m_items = nullptr;
    TSaleBillController* m_bill = nullptr;
    TSaleBillSettle* m_settle = nullptr;
    int m_prompts = 0;
    TSaleBillCashierFunction m_cashier{
        [this](int, int, TSaleBillSettle::TChecker checker, int defaultId, const QString&, const QString&) {
            ++m_prompts;
            return checker(defaultId, kCardPassword);
        }};
    int m_cut = 0;
    int m_perm = 0;
};

void tst_SaleBillOwnWork::init()
{
    m_fixture = std::make_unique<SaleTest::SaleStockRig>();
    m_memberModel = std::make_unique<TDM_Model_Member>();
    DM_Model_Member = m_memberModel.get();
    m_members = std::make_unique<TMemberController>();
    MemberController = m_members.get();
    m_messenger = &m_fixture->messenger;
    // The settle question after a save is answered 否.
    m_messenger->setDefaultAnswer(IMessenger::No);
    DM_Member->SetNeedCardPasswordOnPayment(true);
    m_cut = SaleTest::item("S01", "剪发", 0, 50, "JF");
    m_perm = SaleTest::item("S02", "烫发", 0, 200, "TF");
    m_prompts = 0;
}

void tst_SaleBillOwnWork::cleanup()
{
    m_settle = nullptr;
    m_bill = nullptr;
    m_items = nullptr;
    m_desk.reset();
    MemberController = nullptr;
    m_members.reset();
    DM_Model_Member = nullptr;
    m_memberModel.reset();
    m_messenger = nullptr;
    m_fixture.reset();
}

void tst_SaleBillOwnWork::open()
{
    m_desk = std::make_unique<SaleTest::HeadlessDesk>();
    m_bill = m_desk->bill.get();
    m_items = m_desk->items.get();
    m_settle = &m_bill->Settlement();
    m_bill->SetCashier(&m_cashier);
}

int tst_SaleBillOwnWork::savedBill(int card)
{
    open();
    if (!m_bill->NewBill() ||
        !m_bill->Buyer().LoadCardByNumber(
            scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}).toString()))
        return 0;
    m_items->AddItem(m_cut);
    m_items->Post();
    m_bill->ResetPayment();
    return m_bill->Save() == TSaleBillController::BillSaved ? m_bill->BillId() : 0;
}

void tst_SaleBillOwnWork::addLine()
{
    m_items->AddItem(m_perm);
    m_items->Post();
    m_bill->ResetPayment();
}

QString tst_SaleBillOwnWork::shownOtherwise(int billId, int card) const
{
    QStringList differ;
    const QString number = scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}).toString();
    if (m_bill->Value("vhrBillCode") != scalar("select vhrBillCode from Sale_Bill where intID = ?", {billId}))
        differ << "bill code " + m_bill->Value("vhrBillCode").toString();
    if (m_bill->Value("vhrBuyerCardCode").toString() != number)
        differ << "bill's card number " + m_bill->Value("vhrBuyerCardCode").toString();
    const QVariantMap& shown = m_bill->Buyer().Card();
    if (shown.value("vhrCardNO").toString() != number)
        differ << "card number " + shown.value("vhrCardNO").toString();
    if (TSaleBillBuyer::CardFiguresDiffer(shown, DM_Member->FindUsableCard(number)))
        differ << QStringLiteral("card figures");
    return differ.join(", ");
}

void tst_SaleBillOwnWork::deskFollowsItsOwnProgram_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("kind"); // the card: 1 money, 2 time, 3 package
    QTest::addColumn<QString>("then");
    const QList<std::pair<const char*, int>> changes = {{"exchange", 1},        {"loss and activation", 1},
                                                        {"top-up", 3},          {"top-up", 2},
                                                        {"points exchange", 1}, {"renumbering", 1}};
    for (const auto& [change, kind] : changes)
        for (const char* then : {"save", "delete", "settle"})
            QTest::addRow("%s of a %s card, then %s", change,
                          kind == 1   ? "money"
                          : kind == 2 ? "time"
                                      : "package",
                          then)
                << QString(change) << kind << QString(then);
}

// The desk saved a bill of the card and the cashier typed a line; the card
// window (or the desk's menu) of the same program changes the card or the
// bill codes; the cashier types another line and saves, deletes or
// settles. Both typed lines are kept.
void tst_SaleBillOwnWork::deskFollowsItsOwnProgram()
{
    QFETCH(QString, change);
    QFETCH(int, kind);
    QFETCH(QString, then);
    SaleTest::bill("000777");
    const int card = newCard(kind);
    const int billId = savedBill(card);
    QVERIFY(billId > 0);
    addLine();

    const QString refused = changeInThisProgram(change, card);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    // The desk shows at once what the other window stored.
    QCOMPARE(shownOtherwise(billId, card), QString());
    QCOMPARE(m_items->EntryCount(), 2);
    m_messenger->clear();

    addLine();
    if (then == "save") {
        QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
        QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(), 3);
        QCOMPARE(shownOtherwise(billId, card), QString());
    } else if (then == "delete") {
        QString message;
        QVERIFY2(m_bill->DeleteBill(message), qPrintable(message));
        QCOMPARE(scalar("select count(*) from Sale_Bill where intID = ?", {billId}).toInt(), 0);
    } else {
        QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
        QCOMPARE(m_prompts, 1);
        QCOMPARE(scalar("select intIsAccount from Sale_Bill where intID = ?", {billId}).toInt(), 1);
        QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(), 3);
        // Stored with the card's number and the bill's code as they are now.
        QCOMPARE(scalar("select count(*) from Sale_Bill b join Member_CardInfo c on c.vhrCardNO ="
                        " b.vhrBuyerCardCode where b.intID = ? and c.intID = ?",
                        {billId, card})
                     .toInt(),
                 1);
    }
    QCOMPARE(m_messenger->messages.filter("其他工作站"), QStringList());
    QCOMPARE(m_messenger->messages.filter("卡余额已变更"), QStringList());
}

void tst_SaleBillOwnWork::otherProgramsChangeIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("message");
    const QString changed = QStringLiteral("单据已被其他工作站修改，请重新打开");
    QTest::newRow("card exchanged there, then save") << "exchange" << 1 << "save" << changed;
    QTest::newRow("codes given again there, then delete") << "renumbering" << 1 << "delete" << changed;
    QTest::newRow("remark changed there and codes given again here, then save")
        << "remark, then renumbering here" << 1 << "save" << changed;
    QTest::newRow("package card topped up there, then settle")
        << "top-up" << 3 << "settle" << TSaleBillSettle::CardBalancesMovedNote();
    QTest::newRow("time card topped up there, lost and activated here, then settle")
        << "times, then loss and activation here" << 2 << "settle"
        << TSaleBillSettle::CardBalancesMovedNote();
}

// The same changes made by another program on the same file: the desk's
// save or delete is refused, naming the other workstation, and shows the
// bill as stored; the settle shows the card as it is now and goes through
// at the next press. A change of this program made after another
// program's does not make the other one pass.
void tst_SaleBillOwnWork::otherProgramsChangeIsRefused()
{
    QFETCH(QString, change);
    QFETCH(int, kind);
    QFETCH(QString, then);
    QFETCH(QString, message);
    SaleTest::bill("000777");
    const int card = newCard(kind);
    const int billId = savedBill(card);
    QVERIFY(billId > 0);
    {
        OtherDeskBills other;
        QString error;
        if (change == "exchange")
            error = other.Write(
                {"update Member_CardInfo set vhrCardNO = 'A009' where intID = ?",
                 "update Sale_Bill set vhrBuyerCardCode = 'A009' where vhrBuyerCardCode = 'A001'"},
                {card});
        else if (change == "renumbering")
            error = other.Write({"update Sale_Bill set vhrBillCode = 'N' || intID"});
        else if (change.startsWith("remark"))
            error = other.ChangeRemark(billId);
        else if (change == "top-up")
            other.MoveCard(card, M("100"));
        else if (change.startsWith("times"))
            error =
                other.Write({"update Member_CardInfo set intTime = intTime + 10 where intID = ?"}, {card});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    if (change.endsWith("here")) {
        const QString refused =
            changeInThisProgram(change.section(", then ", 1).chopped(QStringLiteral(" here").size()), card);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
    }
    m_messenger->clear();
    addLine();
    if (then == "save") {
        QCOMPARE(m_bill->Save(), TSaleBillController::SaveFailed);
    } else if (then == "delete") {
        QString refusal;
        QVERIFY(!m_bill->DeleteBill(refusal));
        m_messenger->messages << refusal;
    } else {
        QVERIFY(!m_settle->Settle());
        QCOMPARE(m_messenger->messages, QStringList{message});
        // The card as it is now is shown: the next press settles.
        m_messenger->clear();
        QVERIFY2(m_settle->Settle(), qPrintable(m_messenger->messages.join('\n')));
        return;
    }
    QCOMPARE(m_messenger->messages, QStringList{message});
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(), 1);
}

// The cashier turned the saved bill over to another card, and the card
// window of this program exchanges the number of the bill's first card: the
// bill's card number was changed by both. The save is refused, naming this
// program's change, not another workstation.
void tst_SaleBillOwnWork::sameFieldChangedHereIsRefusedByName()
{
    const int card = newCard(1);
    const int second = PaymentRig::NewCard(1, "B001");
    const int billId = savedBill(card);
    QVERIFY(billId > 0);
    QVERIFY(m_bill->Buyer().LoadCardByNumber("B001"));
    QCOMPARE(m_bill->GetCardID(), second);
    const QString refused = changeInThisProgram("exchange", card);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    m_messenger->clear();
    QCOMPARE(m_bill->Save(), TSaleBillController::SaveFailed);
    QCOMPARE(m_messenger->messages, QStringList{"单据已被本机的换卡修改，请重新打开"});
    QCOMPARE(scalar("select vhrBuyerCardCode from Sale_Bill where intID = ?", {billId}).toString(),
             QString("A009"));
}

KORVANE_TEST_MAIN(tst_SaleBillOwnWork)

} // namespace tst_SaleBillOwnWork_unit

#include "tst_SaleBillOwnWork.moc"
