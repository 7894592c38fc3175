// Two programs settling on one database at once. Each desk is a process of
// its own (this executable run as SaleDeskWorker) that settles its bills
// through the whole chain: bill code, save, stock-out, card payment and the
// settle mark. Afterwards every code is distinct, every bill's stock-out and
// card booking is its own, and backing a bill out gives back only its own
// stock and money. Twins stored before the codes were unique are told apart
// the same way once the schema has renamed the later one. A card the other
// desk charges or tops up while a bill of it is open is shown as it is now
// before the bill settles, and stored and printed with what it holds after
// that bill.
#include "cards/dm_AccountMgr.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbSchema.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "sales/BillMultiPay.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/OtherDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/ReceiptText.h"
#include "sales/tests/SaleTestData.h"
#include "stock/DM_Material.h"

#include "core/testsupport/TestRegistry.h"
#include <QProcess>
#include <QtTest>
#include <memory>

namespace tst_SaleTwoDesks_unit {

using AccountTest::scalar;
using TestSql::exec;
using TestSql::rows;

namespace {

constexpr int kBillsPerDesk = 200;
constexpr double kPrice = 30;
const QString kCardPassword = QStringLiteral("123456");

// One front desk: a new-mode bill window's controller, payment and settle
// chain on the program's modules, as the sale window drives them.
class Desk
{
public:
    Desk()
    {
        m_pay = &m_desk.bill->Payment();
        m_settle = &m_desk.bill->Settlement();
        m_desk.bill->SetCashier(&m_cashier);
    }

    // A bill of one line of the item paid from the money card; the id of
    // the settled bill, 0 when it did not settle.
    int Settle(int itemId, int card) { return Open(itemId, card) ? Press() : 0; }

    // The bill opened with its payment read, as far as the settle.
    bool Open(int itemId, int card)
    {
        if (!m_desk.bill->NewBill())
            return false;
        m_desk.TakeCard(card);
        m_desk.items->AddItem(itemId);
        m_desk.items->Post();
        m_desk.bill->ResetPayment();
        return true;
    }
    // 结算 pressed: the id of the settled bill, 0 when it did not settle.
    int Press() { return m_settle->Settle() ? m_desk.bill->BillId() : 0; }
    // The card's balance after paying, as the payment shows it.
    QString ShownBalanceAfter() const { return m_pay->Model().AfterPayCardSurplusMoney(0).toString(2); }
    // How often the card holder's password was asked.
    int Prompts() const { return m_prompts; }

private:
    SaleTest::HeadlessDesk m_desk;
    TBillMultiPay* m_pay = nullptr;
    int m_prompts = 0;
    TSaleBillCashierFunction m_cashier{
        [this](int, int, TSaleBillSettle::TChecker checker, int defaultId, const QString&, const QString&) {
            ++m_prompts;
            return checker(defaultId, kCardPassword);
        }};
    TSaleBillSettle* m_settle = nullptr;
};

// A money card with its password and a deposit.
int moneyCard(const QString& number, double deposit)
{
    const int card = PaymentRig::NewCard(1, number);
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm(kCardPassword), card});
    dm_DAO->DepositToCardMoney(card, "K" + number, Money::fromDouble(deposit), Money::fromDouble(deposit));
    return card;
}

Money cardBalance(int card)
{
    return Money::fromVariant(
        scalar("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"
               " join Member_Account a on a.intID = d.intAccountID"
               " where a.intMemberCardID = ?",
               {card}));
}

double productStock(int product)
{
    return scalar("select decTotalAmount from ProductItem where intID = ?", {product}).toDouble();
}

// What one bill has in the other tables: its live stock-out bills (code,
// product, quantity) and its card bookings that count (code, amount).
QStringList traces(int billId)
{
    QStringList out = rows("select m.vhrOPKey, e.intMaterialID, e.decAmount from Sale_Bill s"
                           " join Material_Bill m on m.uSaleBillGUID = s.uGUID and m.intBillType = 2"
                           " and coalesce(m.intBackOut, 0) = 0"
                           " join Material_BillEntry e on e.intBillID = m.intID where s.intID = ?",
                           {billId});
    out << rows("select d.vhrOPKey, d.decAccountMoney from Sale_BillPayDetails p"
                " join Member_AccountDetail d on d.intID = p.intCardDetailID"
                " where p.intType = 1 and p.intBillID = ? and d.intProperty = -1",
                {billId});
    return out;
}

} // namespace

// ---------------------------------------------------------------- one desk

// Run as a process of its own by tst_SaleTwoDesks, on the program folder
// KORVANE_HOME names; settles KORVANE_DESK_BILLS bills of the item
// KORVANE_DESK_ITEM paid from the card KORVANE_DESK_CARD.
class SaleDeskWorker : public QObject
{
    Q_OBJECT
private slots:
    void settleBills()
    {
        const int bills = qEnvironmentVariableIntValue("KORVANE_DESK_BILLS");
        if (bills <= 0)
            QSKIP("started only by tst_SaleTwoDesks");
        ScriptedMessenger messenger;
        SaleTest::DeskProcessModules modules(qEnvironmentVariable("KORVANE_DESK_USER"));
        {
            Desk desk;
            const int item = qEnvironmentVariableIntValue("KORVANE_DESK_ITEM");
            const int card = qEnvironmentVariableIntValue("KORVANE_DESK_CARD");
            for (int i = 0; i < bills; ++i)
                QVERIFY2(desk.Settle(item, card) > 0, qPrintable(messenger.messages.join('\n')));
        }
    }
};

// ---------------------------------------------------------------- the tests

class tst_SaleTwoDesks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoProgramsSettleAtOnce();
    void storedTwinsAreToldApart();
    void receiptBalanceAfterTheOtherDeskMovedTheCard_data();
    void receiptBalanceAfterTheOtherDeskMovedTheCard();
    void cardLeftShortByTheOtherDesk_data();
    void cardLeftShortByTheOtherDesk();

private:
    std::unique_ptr<SaleTest::SaleStockRig> m_fixture;
    PaymentRig* m_rig = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_SaleTwoDesks::init()
{
    m_fixture = std::make_unique<SaleTest::SaleStockRig>();
    m_rig = &m_fixture->payment;
    m_messenger = &m_fixture->messenger;
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
}

void tst_SaleTwoDesks::cleanup()
{
    TSaleBillCommands::ReversePayments() = nullptr;
    m_messenger = nullptr;
    m_rig = nullptr;
    m_fixture.reset();
}

void tst_SaleTwoDesks::twoProgramsSettleAtOnce()
{
    const int product = SaleTest::item("P01", "洗发水", 1, kPrice);
    SaleTest::buyIn(product, 1000);
    const int cards[2] = {moneyCard("A001", 100000), moneyCard("B001", 100000)};

    // The two desks start together and settle on the same database file.
    QList<QMap<QString, QString>> desks;
    for (int d = 0; d < 2; ++d)
        desks.append({{"KORVANE_DESK_BILLS", QString::number(kBillsPerDesk)},
                      {"KORVANE_DESK_ITEM", QString::number(product)},
                      {"KORVANE_DESK_CARD", QString::number(cards[d])},
                      {"KORVANE_DESK_USER", QString::number(10 + d)}});
    SaleTest::RunDeskProcesses("SaleDeskWorker", desks, 540000);
    if (QTest::currentTestFailed())
        return;

    // Every bill settled with a code of its own; both desks were at work.
    const int total = 2 * kBillsPerDesk;
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), total);
    QCOMPARE(scalar("select count(distinct vhrBillCode) from Sale_Bill where vhrBillCode <> ''").toInt(),
             total);
    for (int d = 0; d < 2; ++d)
        QCOMPARE(scalar("select count(*) from Sale_Bill where intFillManID = ?", {10 + d}).toInt(),
                 kBillsPerDesk);

    // Each bill's stock-out and card booking are its own, under its code.
    const QList<QVariant> ids = [] {
        QList<QVariant> out;
        QSqlQuery q(DMSys->Connection());
        q.exec("select intID from Sale_Bill order by intID");
        while (q.next())
            out << q.value(0);
        return out;
    }();
    for (const QVariant& id : ids) {
        const QString code = scalar("select vhrBillCode from Sale_Bill where intID = ?", {id}).toString();
        QCOMPARE(traces(id.toInt()),
                 QStringList({QStringLiteral("%1|%2|1").arg(code).arg(product), code + "|30"}));
    }
    QCOMPARE(productStock(product), 1000.0 - total);
    for (int d = 0; d < 2; ++d)
        QCOMPARE(cardBalance(cards[d]), Money::fromInt(100000 - 30 * kBillsPerDesk));

    // Backing out any bill gives back its own product and money only.
    for (int n : {0, 1, 57, 200, 201, 399}) {
        const int billId = ids.at(n).toInt();
        const int card = scalar("select intCardID from Sale_Bill where intID = ?", {billId}).toInt();
        const int other = card == cards[0] ? cards[1] : cards[0];
        const double stock = productStock(product);
        const Money cardBefore = cardBalance(card);
        const Money otherBefore = cardBalance(other);
        const QStringList othersBefore =
            rows("select s.intID, s.intBackOut, m.intID, m.intBackOut from Sale_Bill s"
                 " left join Material_Bill m on m.uSaleBillGUID = s.uGUID where s.intID <> ? order by 1, 3",
                 {billId});
        QString message;
        QVERIFY2(TSaleBillCommands::BackOutBill(billId, message), qPrintable(message));
        QCOMPARE(traces(billId), QStringList());
        QCOMPARE(productStock(product), stock + 1);
        QCOMPARE(cardBalance(card), cardBefore + Money::fromInt(30));
        QCOMPARE(cardBalance(other), otherBefore);
        QCOMPARE(
            rows("select s.intID, s.intBackOut, m.intID, m.intBackOut from Sale_Bill s"
                 " left join Material_Bill m on m.uSaleBillGUID = s.uGUID where s.intID <> ? order by 1, 3",
                 {billId}),
            othersBefore);
    }
}

void tst_SaleTwoDesks::storedTwinsAreToldApart()
{
    // A database from before the codes were unique, holding two settled
    // bills of one code.
    exec("drop index UX_Sale_Bill_LiveCode");
    exec("delete from Sys_SchemaVersion where vhrFile = '0450_unique_bill_codes.sql'");
    const int product = SaleTest::item("P01", "洗发水", 1, kPrice);
    SaleTest::buyIn(product, 10);
    const int card = moneyCard("A001", 1000);
    Desk desk;
    const int first = desk.Settle(product, card);
    const int second = desk.Settle(product, card);
    QVERIFY(first > 0 && second > 0);
    const QString code = scalar("select vhrBillCode from Sale_Bill where intID = ?", {first}).toString();
    // The twin's rows carry the same code, as they were written then.
    exec("update Sale_Bill set vhrBillCode = ? where intID = ?", {code, second});
    exec("update Material_Bill set vhrOPKey = ? where uSaleBillGUID = (select uGUID from Sale_Bill where "
         "intID = ?)",
         {code, second});
    exec("update Member_AccountDetail set vhrOPKey = ? where intID in (select intCardDetailID"
         " from Sale_BillPayDetails where intBillID = ?)",
         {code, second});
    const QStringList firstTraces = traces(first);

    // The schema update keeps the first bill's code and renames the twin.
    QSqlDatabase db = DMSys->Connection();
    DbSchema::apply(db);
    QCOMPARE(scalar("select vhrBillCode from Sale_Bill where intID = ?", {first}).toString(), code);
    QCOMPARE(scalar("select vhrBillCode from Sale_Bill where intID = ?", {second}).toString(),
             QStringLiteral("%1-%2").arg(code).arg(second));
    // From now on the code cannot be stored twice among live bills.
    QVERIFY(!QSqlQuery(db).exec(
        QStringLiteral("update Sale_Bill set vhrBillCode = '%1' where intID = %2").arg(code).arg(second)));

    // Backing the twin out gives back its own product and money only.
    const Money before = cardBalance(card);
    QString message;
    QVERIFY2(TSaleBillCommands::BackOutBill(second, message), qPrintable(message));
    QCOMPARE(traces(first), firstTraces);
    QCOMPARE(traces(second), QStringList());
    QCOMPARE(productStock(product), 9.0);
    QCOMPARE(cardBalance(card), before + Money::fromInt(30));

    // A new bill numbers on after the first bill's code.
    const int third = desk.Settle(product, card);
    QVERIFY(third > 0);
    QCOMPARE(scalar("select vhrBillCode from Sale_Bill where intID = ?", {third}).toLongLong(),
             code.toLongLong() + 1);
}

void tst_SaleTwoDesks::receiptBalanceAfterTheOtherDeskMovedTheCard_data()
{
    QTest::addColumn<double>("moved"); // above 0 a top-up, below 0 a charge
    QTest::addColumn<QString>("kept");
    QTest::newRow("other desk charges 50") << -50.0 << "320.00";
    QTest::newRow("other desk tops up 100") << 100.0 << "470.00";
}

void tst_SaleTwoDesks::receiptBalanceAfterTheOtherDeskMovedTheCard()
{
    QFETCH(double, moved);
    QFETCH(QString, kept);
    const int product = SaleTest::item("P01", "洗发水", 1, kPrice);
    SaleTest::buyIn(product, 10);
    const int card = moneyCard("A001", 400);
    Desk desk;
    OtherDesk other;
    QVERIFY(desk.Open(product, card));
    other.Move(card, Money::fromDouble(moved));
    // The first press finds the card moved: the payment shows what is left
    // after this bill now, with a note, and nothing is settled.
    QCOMPARE(desk.Press(), 0);
    QCOMPARE(m_messenger->messages, QStringList("卡余额已变更，请核对后再结算"));
    QCOMPARE(desk.ShownBalanceAfter(), kept);
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), 0);
    // The next press settles.
    m_messenger->clear();
    const int bill = desk.Press();
    QVERIFY2(bill > 0, qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(m_messenger->messages, QStringList());

    QCOMPARE(cardBalance(card).toString(2), kept);
    QCOMPARE(Money::fromVariant(scalar("select decMoneyCardSurplus from Sale_BillPayDetails"
                                       " where intType = 1 and intBillID = ?",
                                       {bill}))
                 .toString(2),
             kept);
    TDMBillPrint print;
    QCOMPARE(SaleTest::ReceiptValue(print, bill, "余额:"), kept);
}

void tst_SaleTwoDesks::cardLeftShortByTheOtherDesk_data()
{
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("minimum"); // the card type's minimum balance
    QTest::addColumn<double>("charged"); // by the other desk, from 50
    QTest::addColumn<QString>("first");  // the note of the first press
    QTest::addColumn<QString>("next");   // of the next press; empty: it settles
    QTest::newRow("balance below the bill")
        << 0.0 << 0.0 << 30.0 << "卡余额已变更：卡上余额20.00，本单需付30.00，余额不足10.00"
        << "不能结算，卡上余额20.00，本单需付30.00，余额不足10.00";
    QTest::newRow("spent below zero on credit")
        << 20.0 << 0.0 << 60.0 << "卡余额已变更：卡上余额-10.00，透支额度20.00，本单需付30.00，余额不足20.00"
        << "不能结算，卡上余额-10.00，透支额度20.00，本单需付30.00，余额不足20.00";
    QTest::newRow("minimum balance left short")
        << 0.0 << 5.0 << 20.0 << "卡余额已变更：卡上余额30.00，最低限额5.00，本单需付30.00，余额不足5.00"
        << "不能结算，卡上余额30.00，最低限额5.00，本单需付30.00，余额不足5.00";
    QTest::newRow("the minimum outweighs the credit")
        << 50.0 << 5.0 << 20.0 << "卡余额已变更：卡上余额30.00，最低限额5.00，本单需付30.00，余额不足5.00"
        << "不能结算，卡上余额30.00，最低限额5.00，本单需付30.00，余额不足5.00";
    QTest::newRow("credit still covers") << 10.0 << 0.0 << 30.0 << "卡余额已变更，请核对后再结算"
                                         << "";
    QTest::newRow("covered to the cent") << 0.0 << 0.0 << 20.0 << "卡余额已变更，请核对后再结算"
                                         << "";
}

// The other desk spends the card below what the bill takes from it: each
// press names the balance, the amount and what is missing, without asking
// the card holder's password, and nothing is written. A card that still
// covers the bill keeps the plain note and settles on the next press.
void tst_SaleTwoDesks::cardLeftShortByTheOtherDesk()
{
    QFETCH(double, credit);
    QFETCH(double, minimum);
    QFETCH(double, charged);
    QFETCH(QString, first);
    QFETCH(QString, next);
    DM_Member->SetNeedCardPasswordOnPayment(true);
    const int product = SaleTest::item("P01", "洗发水", 1, kPrice);
    SaleTest::buyIn(product, 10);
    const int card = moneyCard("A001", 50);
    exec("update Member_CardInfo set decCredit = ? where intID = ?", {credit, card});
    exec("update Member_CardType set decAccountMinimumMoney = ?", {minimum});
    Desk desk;
    OtherDesk other;
    QVERIFY(desk.Open(product, card));
    other.Move(card, Money::fromDouble(-charged));
    const Money left = cardBalance(card);
    const QString stored = OtherDesk::StoredForCard;
    const QStringList before = rows(stored, {card});

    QCOMPARE(desk.Press(), 0);
    QCOMPARE(m_messenger->messages, QStringList(first));
    QCOMPARE(desk.Prompts(), 0);
    QCOMPARE(rows(stored, {card}), before);

    m_messenger->clear();
    if (next.isEmpty()) {
        const int bill = desk.Press();
        QVERIFY2(bill > 0, qPrintable(m_messenger->messages.join('\n')));
        QCOMPARE(desk.Prompts(), 1);
        QCOMPARE(cardBalance(card), left - Money::fromDouble(kPrice));
        return;
    }
    for (int press = 0; press < 2; ++press) {
        QCOMPARE(desk.Press(), 0);
        QCOMPARE(m_messenger->messages, QStringList(next));
        m_messenger->clear();
    }
    QCOMPARE(desk.Prompts(), 0);
    QCOMPARE(rows(stored, {card}), before);
    QCOMPARE(cardBalance(card), left);
}

KORVANE_TEST_MAIN(tst_SaleTwoDesks)
KORVANE_TEST_MAIN(SaleDeskWorker)

} // namespace tst_SaleTwoDesks_unit
#include "tst_SaleTwoDesks.moc"
