// What the card windows show of a card's money is what can be taken off it:
// the amount shown (rounded to the cent, half away from zero) withdraws the
// whole balance with its part below the cent, a return then leaves nothing
// on the card's accounts, a money card keeps its type's minimum balance, and
// typed money is booked in cents as the message says.
#include "cards/AccountRecords.h"
#include "cards/CardDepositWithdrawal.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/MemberModules.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/PosTestRig.h"
#include "members/MemoryTable.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_CardShownBalance_unit {

using namespace AccountTest;

namespace {

// A card of the sale type (1 money, 3 package) whose type allows
// withdrawals and keeps the minimum balance.
int newCard(int saleType, const char* minimum = "0")
{
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal,"
                            " decAccountMinimumMoney) values ('01', '金卡', ?, 1, ?)",
                            {saleType, M(minimum).toDouble()});
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                            " intStatus, intTime) values ('C001', ?, ?, ?, 0, 0)",
                            {member, type, saleType});
    // A money card has its account from its issue on.
    if (saleType == 1)
        insert("insert into Member_Account (intMemberCardID, intType) values (?, 1)", {card});
    return card;
}

// A card holding the stored value, all of it paid.
int cardHolding(int saleType, const char* stored, const char* minimum = "0")
{
    const int card = newCard(saleType, minimum);
    if (saleType == 3) {
        TCardDepositLine line{QString()};
        line.Set(TCardDepositLine::StoredValueItem, Money(), M(stored), M(stored));
        dm_AccountMgr->DepositToCardAccounts(card, "K0", {line.Text()});
    } else {
        dm_DAO->DepositToCardMoney(card, "K0", M(stored), M(stored));
    }
    return card;
}

std::unique_ptr<QStandardItemModel> loaded(int card)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    TCardDepositWithdrawal::LoadCardRecord(card, table.get());
    return table;
}

// What the card management window shows as the withdrawable amount.
QString shownWithdrawable(int card)
{
    const auto table = loaded(card);
    return TCardDepositWithdrawal::MoneyText(
        Money::fromVariant(MemoryTable::Value(table.get(), 0, QStringLiteral("FundSurplus2"))));
}

// Every account of the card (its own and those of its account set) as
// "money/times", at the ledger's four decimals.
QStringList accountsOf(int card)
{
    QStringList out;
    QSqlQuery q(db());
    q.prepare("select intID from Member_Account where intMemberCardID = ? and coalesce(intType, 1) = 1"
              " union select intAccountID from Card_AccountSet where intCardID = ? order by 1");
    q.addBindValue(card);
    q.addBindValue(card);
    q.exec();
    while (q.next()) {
        Money times;
        const Money money = balanceOf(q.value(0).toInt(), &times);
        out << money.toString(4) + QLatin1Char('/') + times.toString(4);
    }
    return out;
}

// The withdrawal page's booking of the typed amount; a refusal raised by
// the booking comes back as its message.
bool withdraw(int card, const QString& amount, QString& message)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    TCardDepositWithdrawal::LoadCardRecord(card, table.get());
    TCardDepositWithdrawal desk;
    int record = 0;
    try {
        return desk.Withdraw(table.get(), 0, "C001", amount, record, message);
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
}

bool returnCard(int card, QString& message)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    if (!TMemberCardManage::LoadCard(card, table.get()))
        qFatal("card %d not loaded", card);
    return TMemberCardManage::DoReturn(table.get(), "C001", message);
}

} // namespace

class tst_CardShownBalance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void withdrawalOfTheShownAmountThenReturn_data();
    void withdrawalOfTheShownAmountThenReturn();
    void returnLeavesNoRestBelowTheCent_data();
    void returnLeavesNoRestBelowTheCent();
    void moneyCardWithdrawalKeepsTheMinimum_data();
    void moneyCardWithdrawalKeepsTheMinimum();
    void typedMoneyIsBookedInCents_data();
    void typedMoneyIsBookedInCents();

private:
    std::unique_ptr<PosTestRig> m_rig;
    std::unique_ptr<TMemberModulesForTest> m_members;
};

void tst_CardShownBalance::init()
{
    m_rig = std::make_unique<PosTestRig>();
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_members = std::make_unique<TMemberModulesForTest>();
    DM_Member->LoadSettings();
    dm_AccountMgr = new Tdm_AccountMgr;
}

void tst_CardShownBalance::cleanup()
{
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    m_members.reset();
    m_rig.reset();
}

void tst_CardShownBalance::withdrawalOfTheShownAmountThenReturn_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("package card, half a cent") << 3 << "1106.805"
                                               << "¥1,106.81";
    QTest::newRow("package card, a third of a cent") << 3 << "1166.6667"
                                                     << "¥1,166.67";
    QTest::newRow("package card, below half a cent") << 3 << "100.004"
                                                     << "¥100.00";
    QTest::newRow("money card, half a cent") << 1 << "100.005"
                                             << "¥100.01";
    QTest::newRow("money card, below half a cent") << 1 << "100.004"
                                                   << "¥100.00";
}

// The operator takes what the window shows as withdrawable, then returns the
// card: the withdrawal takes the whole balance and the card keeps nothing.
void tst_CardShownBalance::withdrawalOfTheShownAmountThenReturn()
{
    QFETCH(int, saleType);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const int card = cardHolding(saleType, qPrintable(stored));
    QCOMPARE(shownWithdrawable(card), shown);

    QString message;
    QVERIFY2(withdraw(card, shown.mid(1), message), qPrintable(message));
    QCOMPARE(message, QStringLiteral("操作成功"));
    Money asked;
    QVERIFY(Money::parse(shown.mid(1).remove(','), &asked));
    QCOMPARE(TestSql::rows("select decMoney, decFundSurplus, decAccountSurplus from Card_WithdrawalRecords"),
             QStringList{asked.toTrimmedString() + "|0|0"});
    QCOMPARE(shownWithdrawable(card), QStringLiteral("¥0.00"));

    QVERIFY2(returnCard(card, message), qPrintable(message));
    for (const QString& account : accountsOf(card))
        QCOMPARE(account, QStringLiteral("0.0000/0.0000"));
    QCOMPARE(scalar("select vhrStatusReason from Member_CardInfo where intID = ?", {card}).toString(),
             QStringLiteral("退卡"));
}

void tst_CardShownBalance::returnLeavesNoRestBelowTheCent_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("rest");  // money left below what the card shows
    QTest::addColumn<QString>("times"); // times of a package card's item left
    QTest::newRow("money card, a rest") << 1 << "0.003"
                                        << "0";
    QTest::newRow("money card, a debt") << 1 << "-0.004"
                                        << "0";
    QTest::newRow("package card, a rest") << 3 << "0.004"
                                          << "0";
    QTest::newRow("package card, a rest and times") << 3 << "0.002"
                                                    << "0.005";
}

// A card that shows nothing (¥0.00, no times) may be returned, and keeps
// nothing on its accounts: a rest below what it shows goes with the return.
void tst_CardShownBalance::returnLeavesNoRestBelowTheCent()
{
    QFETCH(int, saleType);
    QFETCH(QString, rest);
    QFETCH(QString, times);
    const int card = newCard(saleType);
    const Money money = M(qPrintable(rest));
    if (saleType == 3) {
        TCardDepositLine stored{QString()}, item{QString()};
        stored.Set(TCardDepositLine::StoredValueItem, Money(), money, money);
        item.Set(7, M(qPrintable(times)), M("0.003"), M("0.003"));
        QStringList lines{stored.Text()};
        if (M(qPrintable(times)) > Money())
            lines << item.Text();
        dm_AccountMgr->DepositToCardAccounts(card, "K0", lines);
    } else if (money > Money()) {
        dm_DAO->DepositToCardMoney(card, "K0", money, money);
    } else {
        insert(
            "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey, intProperty,"
            " decAccountMoney) select intID, 3, '前台收银', 'S1', -1, ? from Member_Account"
            " where intMemberCardID = ?",
            {(-money).toDouble(), card});
    }
    QVERIFY(accountsOf(card) != QStringList(accountsOf(card).size(), "0.0000/0.0000"));
    QCOMPARE(shownWithdrawable(card), QStringLiteral("¥0.00"));

    QString message;
    QVERIFY2(returnCard(card, message), qPrintable(message));
    for (const QString& account : accountsOf(card))
        QCOMPARE(account, QStringLiteral("0.0000/0.0000"));
}

void tst_CardShownBalance::moneyCardWithdrawalKeepsTheMinimum_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("left");
    QTest::newRow("all of it past the minimum") << "100"
                                                << "50"
                                                << "100"
                                                << "账户余额不足或取款后余额低于账户最低限额"
                                                << "100.0000";
    QTest::newRow("a cent past the minimum") << "100"
                                             << "50"
                                             << "50.01"
                                             << "账户余额不足或取款后余额低于账户最低限额"
                                             << "100.0000";
    QTest::newRow("down to the minimum") << "100"
                                         << "50"
                                         << "50"
                                         << "操作成功"
                                         << "50.0000";
    QTest::newRow("down to the minimum at the cent") << "100.005"
                                                     << "50"
                                                     << "50.01"
                                                     << "操作成功"
                                                     << "50.0000";
    QTest::newRow("no minimum") << "100"
                                << "0"
                                << "100"
                                << "操作成功"
                                << "0.0000";
}

// A money card's withdrawal keeps its type's minimum balance, as its sale
// and a package card's withdrawal do.
void tst_CardShownBalance::moneyCardWithdrawalKeepsTheMinimum()
{
    QFETCH(QString, stored);
    QFETCH(QString, minimum);
    QFETCH(QString, asked);
    QFETCH(QString, message);
    QFETCH(QString, left);
    const int card = cardHolding(1, qPrintable(stored), qPrintable(minimum));
    QString got;
    const bool done = withdraw(card, asked, got);
    QCOMPARE(got, message);
    QCOMPARE(done, message == QStringLiteral("操作成功"));
    QCOMPARE(accountsOf(card), QStringList{left + "/0.0000"});
    QCOMPARE(countOf("Card_WithdrawalRecords"), done ? 1 : 0);
}

void tst_CardShownBalance::typedMoneyIsBookedInCents_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("credited");
    QTest::addColumn<QString>("bill"); // paid|credited as the top-up bill keeps them
    QTest::newRow("money card, credited") << 1 << "100"
                                          << "100.005"
                                          << "100|100.01";
    QTest::newRow("money card, paid and credited") << 1 << "100.005"
                                                   << "100.005"
                                                   << "100.01|100.01";
    QTest::newRow("package card, a gift") << 3 << ""
                                          << "100.005"
                                          << "0|100.01";
    QTest::newRow("package card, paid") << 3 << "100.005"
                                        << "100.005"
                                        << "100.01|100.01";
}

// Money typed for a deposit is taken in cents: the card gets what the
// message says, no more decimals.
void tst_CardShownBalance::typedMoneyIsBookedInCents()
{
    QFETCH(int, saleType);
    QFETCH(QString, paid);
    QFETCH(QString, credited);
    QFETCH(QString, bill);
    const int card = newCard(saleType);
    const auto table = loaded(card);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QVERIFY2(desk.Deposit(table.get(), 0, {"C001", paid, credited, "", 1}, result, message),
             qPrintable(message));
    QCOMPARE(message, QStringLiteral("会员【张三】的【C001】号卡,本次成功存款【¥100.01】元"));
    QCOMPARE(result.credited, M("100.01"));
    QCOMPARE(TestSql::rows("select decFUNDMoney, decAccountMoney from SaveMoneyBill"), QStringList{bill});
    QCOMPARE(accountsOf(card), QStringList{"100.0100/0.0000"});
    QCOMPARE(shownWithdrawable(card),
             saleType == 3 && paid.isEmpty() ? QStringLiteral("¥0.00") : QStringLiteral("¥100.01"));
}

KORVANE_TEST_MAIN(tst_CardShownBalance)

} // namespace tst_CardShownBalance_unit
#include "tst_CardShownBalance.moc"
