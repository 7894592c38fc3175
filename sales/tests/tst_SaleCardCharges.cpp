// Settling a bill charges every card line exactly on its account or refuses
// with nothing written, whatever happened to the card since the bill was
// opened; two desks never spend one balance twice; backing a bill out gives
// every account back what the settle took, to the last unit.
#include "cards/AccountRecords.h"
#include "core/DBHelper.h"
#include "core/TransactionGuard.h"
#include "sales/BillMultiPay.h"
#include "sales/tests/PaymentRig.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace tst_SaleCardCharges_unit {

using namespace AccountTest;

namespace {

enum Mode
{
    Cash = 1,
    StoredValue = 2,
    Points = 3,
    OldTimeCard = 4,
    Coupon = 5,
    BankCard = 6,
    Counted = 7,
    Credit = 10
};

// Rows of a query, fields joined by '|'.
QStringList rows(const QString& sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        qFatal("rows: %s", qPrintable(sql));
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << q.value(i).toString();
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

// Settles as the sale bill does: the bank-card lines' sales on the terminal
// before the unit, voided when the unit rolls back.
QString settle(TBillMultiPay& pay, const QString& code = QStringLiteral("B100"), bool undoOnly = false)
{
    if (!undoOnly) {
        try {
            pay.RunTerminalSales(code);
        } catch (const std::exception& e) {
            return ErrorText(e);
        }
    }
    TransactionGuard unit(db());
    pay.VoidTerminalSalesOnRollback(code);
    try {
        pay.SaveBillPayments(100, code, undoOnly);
    } catch (const std::exception& e) {
        pay.ForgetTerminalSales();
        return ErrorText(e);
    }
    unit.commit();
    pay.ForgetTerminalSales();
    return QString();
}

// Everything a settle may write: ledger rows and matches, accounts, cards,
// payment lines.
QString everything()
{
    QStringList out;
    for (const char* sql :
         {"select intID, intAccountID, intProperty, decAccountMoney, decAccountTime, intAccountTime"
          " from Member_AccountDetail order by intID",
          "select count(*) from member_accountpaymoneydetails",
          "select intID, decMoneySurplus, decTimeSurplus, intTimeSurplus, decFundSurplus"
          " from Member_Account order by intID",
          "select intID, intTime, intStatus from Member_CardInfo order by intID",
          "select count(*) from Sale_BillPayDetails", "select count(*) from Sale_PayItemTimeDetails"}) {
        QSqlQuery q(db());
        if (!q.exec(QString::fromLatin1(sql)))
            qFatal("everything: %s", sql);
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i).toString();
            out << f.join('|');
        }
    }
    return out.join('\n');
}

// Every account's balances as the ledger reads them, and each card's times.
QString balances()
{
    QStringList out;
    QSqlQuery q(db());
    q.exec(QStringLiteral("select intID from Member_Account order by intID"));
    while (q.next()) {
        const int account = q.value(0).toInt();
        Money money, times, paid;
        dm_DAO->GetAccountSurplus(account, &money, &times, &paid, nullptr);
        Money wholePaid;
        const Money whole = dm_DAO->GetAccountMoneySurplus(account, &wholePaid);
        out << QStringLiteral("%1: %2 %3 %4 / %5 %6 %7")
                   .arg(account)
                   .arg(money.raw())
                   .arg(times.raw())
                   .arg(paid.raw())
                   .arg(whole.raw())
                   .arg(wholePaid.raw())
                   .arg(dm_DAO->GetAccountTimesSurplus(account));
    }
    QSqlQuery c(db());
    c.exec(QStringLiteral("select intID, intTime from Member_CardInfo order by intID"));
    while (c.next())
        out << QStringLiteral("card %1: %2").arg(c.value(0).toInt()).arg(c.value(1).toInt());
    return out.join('\n');
}

Money cardBalance(int card)
{
    return moneyAt("select Balance from (" + TDM_Member::GetMemberCardSql() + ") q where q.intID=?", {card});
}

int itemAccount(int card, int item)
{
    return scalar("select intAccountID from Card_AccountSet where intCardID=? and intItemID=?", {card, item})
        .toInt();
}

// A package card with 200 of stored value (paid 200) and 5 times of item 7
// bought for 100 of which 50 paid.
int packageCard(const QString& cardNo, double pointsRatio = 0)
{
    const int card = PaymentRig::NewCard(3, cardNo, pointsRatio);
    TCardDepositLine stored, times;
    stored.Set(TCardDepositLine::StoredValueItem, Money(), M("200"), M("200"));
    times.Set(7, M("5"), M("100"), M("50"));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text(), times.Text()});
    return card;
}

void newBill(TBillMultiPay& pay, const char* money, int kind = 0, int card = 0)
{
    pay.LoadBill(0);
    if (kind == 1)
        pay.BindMoneyCard(card);
    else if (kind == 3)
        pay.BindPackageCard(card);
    pay.SetBillTotals(0, M(money), M(money), 1);
}

void countedLine(TBillMultiPay& pay, int line, int account, const char* money, double times)
{
    pay.Model().SetPayMode(line, Counted);
    TTimePayableEntry entry;
    entry.intItemID = 7;
    entry.intItemDetailID = -1 - line;
    entry.intAccountID = account;
    entry.decPayMoney = M(money);
    entry.decAmount = times;
    entry.decCardPayItemSurplus = 5;
    pay.ApplyCountedSettlement(line, {entry});
}

// A second desk on its own connection, charging one money card on a thread
// of its own.
class SecondDesk
{
public:
    SecondDesk(int card, Money amount) : m_card(card), m_amount(amount) {}
    void start()
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    void finish() { m_thread->wait(); }
    QString error() const { return m_error; }
    int detail() const { return m_detail; }

private:
    void run()
    {
        const QString name = QStringLiteral("second_desk");
        {
            QSqlDatabase db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), name, 20000);
            Tdm_DAO dao;
            dao.BindConnection(db);
            try {
                m_detail = dao.ChargeCardMoneyForSale(m_card, m_amount, QStringLiteral("Y200"),
                                                      QStringLiteral("收银员"));
            } catch (const std::exception& e) {
                m_error = ErrorText(e);
            }
        }
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    int m_card;
    Money m_amount;
    std::unique_ptr<QThread> m_thread;
    QString m_error;
    int m_detail = 0;
};

} // namespace

class tst_SaleCardCharges : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_rig = std::make_unique<PaymentRig>(); }
    void cleanup() { m_rig.reset(); }

    void everyPayModeOnEveryCardState_data();
    void everyPayModeOnEveryCardState();
    void aLostCardEarnsNoPoints();
    void aBalanceSpentAtAnotherDeskIsNotSpentAgain();
    void twoDesksOnOneCard();
    void backingOutGivesEveryAccountBack_data();
    void backingOutGivesEveryAccountBack();
    void aBillOfTheShownBalance_data();
    void aBillOfTheShownBalance();

private:
    std::unique_ptr<PaymentRig> m_rig;
};

void tst_SaleCardCharges::everyPayModeOnEveryCardState_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind"); // the bill's card: 1 money, 2 old time card, 3 package
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("refusal");

    const QList<std::tuple<const char*, int, int, bool>> modes = {
        {"stored value", StoredValue, 1, true},
        {"package card money", StoredValue, 3, true},
        {"time card", OldTimeCard, 2, true},
        {"counted times", Counted, 3, true},
        {"points", Points, 1, true},
        {"credit", Credit, 1, false},
        {"coupon", Coupon, 1, false},
        {"bank card", BankCard, 1, false},
        {"cash", Cash, 1, false}};
    const QList<std::pair<const char*, const char*>> states = {{"usable", nullptr},
                                                               {"lost", "已挂失"},
                                                               {"exchanged", nullptr},
                                                               {"returned", "已退卡"},
                                                               {"expired", nullptr}};
    for (const auto& [name, mode, kind, onCard] : modes)
        for (const auto& [state, refused] : states)
            QTest::addRow("%s, %s", name, state)
                << mode << kind << QString::fromLatin1(state)
                << (onCard && refused ? QStringLiteral("结算失败: 会员卡【0001】%1,不能扣款")
                                            .arg(QString::fromUtf8(refused))
                                      : QString());
}

// The bill is made while the card is usable; then the card changes at the
// card desk, and the bill is settled (no card password asked on payment).
void tst_SaleCardCharges::everyPayModeOnEveryCardState()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, refusal);

    int card = 0;
    if (kind == 3) {
        card = packageCard("0001");
    } else {
        card = PaymentRig::NewCard(kind, "0001", 0, 0, 6);
        if (kind == 1)
            dm_DAO->DepositToCardMoney(card, "K0", M("200"), M("200"));
    }
    dm_AccountMgr->AddCardPoints(card, "K0", false, M("500"));
    const int member = insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney)"
                              " values ('M9', '李四', 500)");
    if (mode == BankCard)
        m_rig->SignInTerminal();

    TSaleBillTestOwner owner;
    owner.billCode = "B100";
    owner.receivable = M("88");
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    m.OnGetSaleEntryID = [](int entry) { return entry < 0 ? 501 : entry; };

    if (kind == 2) {
        pay.LoadBill(0);
        pay.BindTimeCard(card);
        pay.SetOldTimeCardTimes(2);
        pay.SelectPayMode(OldTimeCard);
    } else {
        newBill(pay, "88", kind, card);
        if (mode == Counted) {
            countedLine(pay, 0, itemAccount(card, 7), "88", 2);
        } else if (mode == Credit) {
            m.SetPayMode(0, Credit);
            m.SetCreditMember(0, member);
        } else {
            pay.PickPayMode(mode);
            if (mode != StoredValue && mode != Points)
                m.SetCashMoney(0, M("88"));
        }
    }
    QVERIFY(pay.IsPayComplete());
    if (kind != 2)
        QCOMPARE(m.Line(0).PayMoney(), M("88"));

    if (state == QLatin1String("lost"))
        exec("update Member_CardInfo set intStatus=1, vhrStatusReason='挂失' where intID=?", {card});
    else if (state == QLatin1String("returned"))
        exec("update Member_CardInfo set intStatus=1, vhrStatusReason='退卡' where intID=?", {card});
    else if (state == QLatin1String("exchanged"))
        exec("update Member_CardInfo set intStatus=0, vhrStatusReason='换卡', vhrCardNO='0009' where intID=?",
             {card});
    else if (state == QLatin1String("expired"))
        exec("update Member_CardInfo set dtmLiftTerminateTime='2025-01-01 00:00:00' where intID=?", {card});

    const int stored = kind == 3 ? itemAccount(card, -1) : 0;
    const auto accountMoney = [](int account) {
        Money money;
        dm_DAO->GetAccountSurplus(account, &money, nullptr, nullptr, nullptr);
        return money;
    };
    const auto accountTimes = [](int account) {
        Money times;
        dm_DAO->GetAccountSurplus(account, nullptr, &times, nullptr, nullptr);
        return times;
    };
    const int creditAccount = dm_DAO->EnsureMemberCreditAccount(member);
    const Money moneyBefore = kind == 3 ? accountMoney(stored) : cardBalance(card);
    const Money timesBefore = kind == 3 ? accountTimes(itemAccount(card, 7)) : Money();
    const int cardTimesBefore = scalar("select intTime from Member_CardInfo where intID=?", {card}).toInt();
    const Money pointsBefore = dm_DAO->GetCardPointsSurplus(card);
    const Money creditBefore = dm_DAO->GetAccountMoneySurplus(creditAccount);
    const QString before = everything();

    QCOMPARE(settle(pay), refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(everything(), before);
        return;
    }

    // One line, booked on the account it names, by exactly its amount.
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intBillID=100").toInt(), 1);
    const int detail = scalar("select coalesce(intCardDetailID, 0) from Sale_BillPayDetails").toInt();
    const Money moneyAfter = kind == 3 ? accountMoney(stored) : cardBalance(card);
    const auto detailOf = [](int id) {
        return scalar("select intAccountID || '|' || intProperty || '|' || coalesce(decAccountMoney, '') || "
                      "'|' ||"
                      " coalesce(intAccountTime, decAccountTime, '') from Member_AccountDetail where intID=?",
                      {id})
            .toString();
    };
    switch (mode) {
    case StoredValue:
        QCOMPARE(moneyBefore - moneyAfter, M("88"));
        QCOMPARE(detailOf(detail).section('|', 1, 2), QStringLiteral("-1|88"));
        break;
    case OldTimeCard:
        QCOMPARE(detail, -1);
        QCOMPARE(
            cardTimesBefore - scalar("select intTime from Member_CardInfo where intID=?", {card}).toInt(), 2);
        break;
    case Counted:
        QCOMPARE(timesBefore - accountTimes(itemAccount(card, 7)), M("2"));
        QCOMPARE(scalar("select count(*) from Sale_PayItemTimeDetails where intAccountDetailID > 0").toInt(),
                 1);
        QCOMPARE(moneyAfter, moneyBefore);
        break;
    case Points:
        QCOMPARE(pointsBefore - dm_DAO->GetCardPointsSurplus(card), M("88"));
        QCOMPARE(
            detailOf(detail).section('|', 0, 2),
            QString("%1|-1|88")
                .arg(scalar("select intCentAccountID from Member_CardInfo where intID=?", {card}).toInt()));
        QCOMPARE(moneyAfter, moneyBefore);
        break;
    case Credit:
        QCOMPARE(creditBefore - dm_DAO->GetAccountMoneySurplus(creditAccount), M("88"));
        QCOMPARE(detailOf(detail).section('|', 0, 2), QString("%1|-1|88").arg(creditAccount));
        QCOMPARE(moneyAfter, moneyBefore);
        break;
    default:
        QCOMPARE(detail, 0);
        QCOMPARE(moneyAfter, moneyBefore);
        QCOMPARE(dm_DAO->GetAccountMoneySurplus(creditAccount), creditBefore);
        break;
    }
}

// A money card with 200 is lost while a bill of 88 is open on it: paying by
// stored value is refused with nothing written; cash settles and books no
// points on the lost card.
void tst_SaleCardCharges::aLostCardEarnsNoPoints()
{
    const int card = PaymentRig::NewCard(1, "0001", 10);
    dm_DAO->DepositToCardMoney(card, "K0", M("200"), M("200"));
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    newBill(pay, "88", 1, card);
    pay.SelectPayMode(StoredValue);
    QCOMPARE(m.Line(0).decAddCent, M("8.8"));
    exec("update Member_CardInfo set intStatus=1, vhrStatusReason='挂失' where intID=?", {card});
    const QString before = everything();
    QCOMPARE(settle(pay), QStringLiteral("结算失败: 会员卡【0001】已挂失,不能扣款"));
    QCOMPARE(everything(), before);
    QCOMPARE(cardBalance(card), M("200"));

    newBill(pay, "88", 1, card);
    pay.PickPayMode(Cash);
    m.SetCashMoney(0, M("88"));
    QCOMPARE(settle(pay), QString());
    QCOMPARE(rows("select intPayMode, decPayMoney, coalesce(decAddCent, 0), coalesce(intAddCentDetailID, 0)"
                  " from Sale_BillPayDetails"),
             QStringList{"1|88|0|0"});
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), Money());
}

// Bill Y is made while the card shows 100; bill X takes 80 at another desk;
// Y is then refused by the ledger, and the card keeps 20.
void tst_SaleCardCharges::aBalanceSpentAtAnotherDeskIsNotSpentAgain()
{
    const int card = PaymentRig::NewCard(1, "0001");
    dm_DAO->DepositToCardMoney(card, "K0", M("100"), M("100"));
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    PaymentRig::Wire(pay.Model(), owner);
    newBill(pay, "80", 1, card);
    pay.SelectPayMode(StoredValue);
    QCOMPARE(pay.Model().Line(0).PayMoney(), M("80"));
    QCOMPARE(owner.shownBalance, M("100"));

    Money charged;
    QVERIFY(DM_Member->ChargeCardForSale(card, M("80"), 0, "X100", &charged) > 0);
    const QString before = everything();
    QCOMPARE(settle(pay), QStringLiteral("结算失败: 账户余额不足或透支额度不足"));
    QCOMPARE(everything(), before);
    QCOMPARE(cardBalance(card), M("20"));
}

// Two desks settle 80 each on one money card of 100 at the same time, each
// on its own connection: the second waits for the first's unit, sees its
// debit and is refused. Exactly one succeeds.
void tst_SaleCardCharges::twoDesksOnOneCard()
{
    const int card = PaymentRig::NewCard(1, "0001");
    dm_DAO->DepositToCardMoney(card, "K0", M("100"), M("100"));
    TSaleBillTestOwner owner;
    owner.billCode = "X100";
    owner.SetCard(card);
    TBillMultiPay pay;
    PaymentRig::Wire(pay.Model(), owner);
    newBill(pay, "80", 1, card);
    pay.SelectPayMode(StoredValue);

    SecondDesk other(card, M("80"));
    {
        TransactionGuard unit(db());
        pay.SaveBillPayments(100, QStringLiteral("X100"), false);
        other.start();
        QThread::msleep(200);
        unit.commit();
    }
    other.finish();
    QCOMPARE(other.error(), QStringLiteral("账户余额不足或透支额度不足"));
    QCOMPARE(other.detail(), 0);
    QCOMPARE(cardBalance(card), M("20"));
    QCOMPARE(rows("select vhrOPKey, decAccountMoney from Member_AccountDetail where intDataType=3"),
             QStringList{"X100|80"});
}

void tst_SaleCardCharges::backingOutGivesEveryAccountBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("package card: times, money, points, credit, coupon, bank, cash") << 3;
    QTest::newRow("money card: money, points, credit, cash") << 1;
    QTest::newRow("old time card") << 2;
}

// A bill settled with every mode its card allows, then backed out: every
// account (money, times, points, credit, paid parts) is back where it was.
void tst_SaleCardCharges::backingOutGivesEveryAccountBack()
{
    QFETCH(int, kind);
    int card = 0;
    if (kind == 3) {
        card = packageCard("0001", 7);
    } else {
        card = PaymentRig::NewCard(kind, "0001", 7, 0, 6);
        if (kind == 1)
            dm_DAO->DepositToCardMoney(card, "K0", M("100"), M("33.3333"));
    }
    dm_AccountMgr->AddCardPoints(card, "K0", false, M("857.1429"));
    const int member = insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney)"
                              " values ('M9', '李四', 500)");
    dm_DAO->EnsureMemberCreditAccount(member);
    m_rig->SignInTerminal();

    TSaleBillTestOwner owner;
    owner.billCode = "B100";
    owner.receivable = M("88");
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    m.OnGetSaleEntryID = [](int entry) { return entry < 0 ? 501 : entry; };
    m.pointsRate = 0.07;

    const QString before = balances();
    if (kind == 2) {
        pay.LoadBill(0);
        pay.BindTimeCard(card);
        pay.SetOldTimeCardTimes(5);
        pay.SelectPayMode(OldTimeCard);
    } else {
        newBill(pay, "300", kind, card);
        int line = 0;
        if (kind == 3) {
            countedLine(pay, line, itemAccount(card, 7), "33.33", 1);
            line = m.AppendLine();
        }
        m.SetPayMode(line, StoredValue);
        m.SetCashMoney(line, M("33.33"));
        m.SetPayMode(line = m.AppendLine(), Points);
        m.SetCashMoney(line, M("60"));
        m.SetPayMode(line = m.AppendLine(), Credit);
        m.SetCreditMember(line, member);
        m.SetCashMoney(line, M("33.37"));
        if (kind == 3) {
            m.SetPayMode(line = m.AppendLine(), Coupon);
            m.SetCashMoney(line, M("10"));
            m.SetPayMode(line = m.AppendLine(), BankCard);
            m.SetCashMoney(line, M("20"));
        }
        m.SetPayMode(line = m.AppendLine(), Cash);
        m.SetCashMoney(line, M("500"));
    }
    QVERIFY(pay.IsPayComplete());
    QCOMPARE(settle(pay), QString());
    QVERIFY(balances() != before);
    // Earned points were booked as well.
    if (kind != 2)
        QVERIFY(scalar("select count(*) from Sale_BillPayDetails where intAddCentDetailID > 0").toInt() > 0);

    TBillMultiPay saved;
    PaymentRig::Wire(saved.Model(), owner);
    saved.LoadBill(100);
    QCOMPARE(settle(saved, "B100", true), QString());
    QCOMPARE(balances(), before);
    QCOMPARE(countOf("Sale_BillPayDetails"), 0);
}

void tst_SaleCardCharges::aBillOfTheShownBalance_data()
{
    QTest::addColumn<int>("kind"); // 1 money card, 3 package card
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("cash"); // empty: the card alone
    QTest::addColumn<bool>("typed");   // the card's amount typed, not filled in
    // A package card issued for 1200 with one time of an item of 100 for 3.
    QTest::newRow("package card alone") << 3 << "1166.6667"
                                        << "1166.67"
                                        << "" << false;
    QTest::newRow("package card alone, typed") << 3 << "1166.6667"
                                               << "1166.67"
                                               << "" << true;
    QTest::newRow("package card beside cash") << 3 << "1166.6667"
                                              << "1200"
                                              << "33.33" << false;
    QTest::newRow("money card alone") << 1 << "100.005"
                                      << "100.01"
                                      << "" << false;
    QTest::newRow("money card alone, typed") << 1 << "100.005"
                                             << "100.01"
                                             << "" << true;
    QTest::newRow("money card beside cash") << 1 << "100.005"
                                            << "150"
                                            << "49.99" << false;
    QTest::newRow("money card below half a cent") << 1 << "100.004"
                                                  << "100"
                                                  << "" << true;
}

// A card whose balance has a part below the cent pays a bill of the balance
// it shows: the bill settles at the first try, the card is left at exactly
// 0 and the customer pays no more than the bill.
void tst_SaleCardCharges::aBillOfTheShownBalance()
{
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(QString, bill);
    QFETCH(QString, cash);
    QFETCH(bool, typed);
    const Money balance = M(qPrintable(stored));
    const Money shown = balance.rounded2();
    int card = PaymentRig::NewCard(kind, "0001");
    if (kind == 3) {
        TCardDepositLine line;
        line.Set(TCardDepositLine::StoredValueItem, Money(), balance, balance);
        dm_AccountMgr->DepositToCardAccounts(card, "K0", {line.Text()});
    } else {
        dm_DAO->DepositToCardMoney(card, "K0", balance, balance);
    }
    QCOMPARE(dm_DAO->GetCardStoredValue(card), balance);

    TSaleBillTestOwner owner;
    owner.billCode = "B100";
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    newBill(pay, qPrintable(bill), kind, card);
    pay.SelectPayMode(StoredValue);
    QCOMPARE(m.Line(0).PayMoney(), shown);
    if (typed) {
        m.SetCashMoney(0, shown);
        QCOMPARE(m.Line(0).PayMoney(), shown);
    }
    if (!cash.isEmpty()) {
        const int line = m.AppendLine();
        m.SetPayMode(line, Cash);
        m.SetCashMoney(line, M(qPrintable(cash)));
    }
    QVERIFY(pay.IsPayComplete());
    // The line shows what the card keeps: nothing.
    QCOMPARE(m.AfterPayCardSurplusMoney(0), Money());
    QCOMPARE(settle(pay), QString());

    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money());
    // What the customer pays beside the card, and what the lines settle,
    // are the bill to the cent.
    QCOMPARE(moneyAt("select coalesce(sum(decPayMoney), 0) from Sale_BillPayDetails where intPayMode = ?",
                     {int(Cash)}),
             cash.isEmpty() ? Money() : M(qPrintable(cash)));
    QCOMPARE(moneyAt("select sum(decPayMoney) from Sale_BillPayDetails"), M(qPrintable(bill)));
}

KORVANE_TEST_MAIN(tst_SaleCardCharges)

} // namespace tst_SaleCardCharges_unit
#include "tst_SaleCardCharges.moc"
