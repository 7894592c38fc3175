// Withdrawals: fund mode (paid money given back), plain money and plain
// times, the unit chosen by the account, the opening balance, gift deposits,
// the refusals and the unit of work.
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_DAO_Withdrawal_unit {

using namespace AccountTest;

namespace {

// The refusal for a balance that is too small, or that would fall below the account's minimum
// after the withdrawal. The tests compare the full text, so a change of the message has to be made
// here too.
const QString kInsufficient = QStringLiteral("账户余额不足或取款后余额低于账户最低限额");
// The refusal for arguments that would take nothing or a negative amount.
const QString kBadArguments = QStringLiteral("调用参数有误");

} // namespace

// The tests check one withdrawal from several sides: the matches that tie it to the deposits it
// consumed, the remainders left on those deposits, the booked movement and the account's balance.
// These have to agree after each call.
class tst_dm_DAO_Withdrawal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fundModeGivesBackPaidMoney();
    void fundModePassesOverGiftDeposits();
    void fundModeRestFromOpeningBalance();
    void plainMoneyFirstIn();
    void plainMoneyRestFromOpeningBalance();
    void plainTimesCarryMoneyValue();
    void unitFollowsTheAccount();
    void refusals_data();
    void refusals();
    void failureTakesBackEverything_data();
    void failureTakesBackEverything();

private:
    // Made in init() and deleted in cleanup(), so each test and each data row books into its own
    // data.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Withdrawal::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Takes the objects down in the reverse order of init(), since dm_DAO is bound to the connection
// of DMSys.
void tst_dm_DAO_Withdrawal::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// In fund mode the amount asked for is paid money, and the balance taken follows from the
// deposit's ratio. 120 of balance was bought for 100, so giving back 50 takes 50 * 120 / 100 = 60.
void tst_dm_DAO_Withdrawal::fundModeGivesBackPaidMoney()
{
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("120"), Money(), M("100"));
    // Starts at 1 so that the later check for zero proves that the call writes this output even
    // when there are no times to convert.
    Money equivalent = M("1"), paid;
    const int id = dm_DAO->WithdrawAccount(acc, "W001", true, Money(), M("50"), &equivalent, &paid);

    // A match reads "deposit:balance taken:paid part".
    QCOMPARE(matchesOf(id), QStringList{QStringLiteral("%1:60.00:50.00").arg(dep)});
    QCOMPARE(detailColumn("decAccountMoney", id), M("60"));
    QCOMPARE(detailColumn("decFundMoney", id), M("50"));
    QCOMPARE(detailColumn("decSurplus", dep), M("60"));
    QCOMPARE(paid, M("50"));
    QCOMPARE(equivalent, Money());
    Money fund;
    QCOMPARE(balanceOf(acc, nullptr, &fund), M("60"));
    QCOMPARE(fund, M("50"));
    // The balance stored on the account row has to agree with the one worked out by balanceOf().
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), M("60"));

    // The movement is booked as data type 2 with property -1 and carries the key passed to the
    // call. Only the length of the time stamp is compared, because its value changes from run to
    // run.
    QSqlQuery q(db());
    q.exec(QStringLiteral("select intDataType, vhrOPType, vhrOPKey, intProperty, vhrOPMan, dtmOPDateTime"
                          " from Member_AccountDetail where intID=%1")
               .arg(id));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toString(), QStringLiteral("账户取款"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("W001"));
    QCOMPARE(q.value(3).toInt(), -1);
    QCOMPARE(q.value(4).toString(), QStringLiteral("-"));
    QCOMPARE(q.value(5).toString().size(), 19);
    // A withdrawal that opened its own transaction has to close it, or later work on this
    // connection would land inside it.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

// A gift (paid part 0) holds no paid money to give back: the withdrawal
// passes over it to the paid deposits and leaves it whole.
void tst_dm_DAO_Withdrawal::fundModePassesOverGiftDeposits()
{
    // The gift is the older deposit, so taking strictly in order of arrival would start with it.
    // The 30 come from the paid deposit at one to one, and the balance falls from 150 to 120.
    const int acc = newAccount(1);
    const int gift = dm_DAO->DepositAccount(acc, "G", M("50"), Money(), Money());
    const int paidDeposit = dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("100"));
    Money paid;
    const int id = dm_DAO->WithdrawAccount(acc, "W", true, Money(), M("30"), nullptr, &paid);
    QCOMPARE(matchesOf(id), QStringList{QStringLiteral("%1:30.00:30.00").arg(paidDeposit)});
    QCOMPARE(detailColumn("decSurplus", gift), M("50"));
    QCOMPARE(detailColumn("decSurplus", paidDeposit), M("70"));
    QCOMPARE(paid, M("30"));
    QCOMPARE(balanceOf(acc), M("120"));

    // A card that holds gifts only has no paid money to give back.
    const int giftsOnly = newAccount(1);
    // The balance of 50 would cover the 10, but the limit in fund mode is the paid money, which is
    // zero here.
    dm_DAO->DepositAccount(giftsOnly, "G", M("50"), Money(), Money());
    const QString before = snapshot();
    QCOMPARE(errorOf([&] { dm_DAO->WithdrawAccount(giftsOnly, "W", true, Money(), M("10")); }),
             kInsufficient);
    QCOMPARE(snapshot(), before);
}

void tst_dm_DAO_Withdrawal::fundModeRestFromOpeningBalance()
{
    const int acc = newAccount(1);
    // Gives the account an opening balance of 120, of which 100 is paid money, without a deposit
    // row behind it.
    exec("update Member_Account set decStartMoney=120, decStartFundMoney=100 where intID=?", {acc});
    const int dep = dm_DAO->DepositAccount(acc, "D", M("12"), Money(), M("10"));
    Money paid;
    // The deposit is used up before the opening balance, whose share is matched under deposit ID
    // 0. The opening balance converts at its own ratio of 120 to 100, and 132 less the 48 taken
    // leaves 84.
    const int id = dm_DAO->WithdrawAccount(acc, "W", true, Money(), M("40"), nullptr, &paid);
    // 10 paid from the deposit (12 of balance), 30 paid from the opening
    // balance (36 of balance).
    QCOMPARE(matchesOf(id), (QStringList{QStringLiteral("%1:12.00:10.00").arg(dep), "0:36.00:30.00"}));
    QCOMPARE(detailColumn("decAccountMoney", id), M("48"));
    QCOMPARE(paid, M("40"));
    QCOMPARE(balanceOf(acc), M("84"));
}

// Plain money asks for balance, and the paid part follows from each deposit's ratio. The 30 take
// the whole first deposit (20, paid 20) and half of the second (10 of 20, paid 5 of 10), so the
// paid part is 25 and the third deposit stays whole.
void tst_dm_DAO_Withdrawal::plainMoneyFirstIn()
{
    const int acc = newAccount(1);
    const int d1 = dm_DAO->DepositAccount(acc, "D", M("20"), Money(), M("20"));
    const int d2 = dm_DAO->DepositAccount(acc, "D", M("20"), Money(), M("10"));
    const int d3 = dm_DAO->DepositAccount(acc, "D", M("20"), Money(), M("20"));
    Money paid, equivalent = M("1");
    const int id = dm_DAO->WithdrawAccount(acc, "W", false, Money(), M("30"), &equivalent, &paid);
    QCOMPARE(matchesOf(id), (QStringList{QStringLiteral("%1:20.00:20.00").arg(d1),
                                         QStringLiteral("%1:10.00:5.00").arg(d2)}));
    QCOMPARE(paid, M("25"));
    QCOMPARE(equivalent, Money());
    QCOMPARE(detailColumn("decAccountMoney", id), M("30"));
    QCOMPARE(detailColumn("decFundMoney", id), M("25"));
    QCOMPARE(detailColumn("decSurplus", d1), Money());
    QCOMPARE(detailColumn("decSurplus", d2), M("10"));
    QCOMPARE(detailColumn("decSurplus", d3), M("20"));
    QCOMPARE(balanceOf(acc), M("30"));
}

// The opening balance counts as fully paid.
void tst_dm_DAO_Withdrawal::plainMoneyRestFromOpeningBalance()
{
    const int acc = newAccount(1);
    // Only the balance is set, not a paid part, and still the 20 taken from it count as 20 paid.
    // With 5 for the deposit that makes 25.
    exec("update Member_Account set decStartMoney=50 where intID=?", {acc});
    const int dep = dm_DAO->DepositAccount(acc, "D", M("10"), Money(), M("5"));
    Money paid;
    const int id = dm_DAO->WithdrawAccount(acc, "W", false, Money(), M("30"), nullptr, &paid);
    QCOMPARE(matchesOf(id), (QStringList{QStringLiteral("%1:10.00:5.00").arg(dep), "0:20.00:20.00"}));
    QCOMPARE(paid, M("25"));
    QCOMPARE(balanceOf(acc), M("30"));
}

// One time of this deposit is worth 200 / 10 = 20 of balance and 150 / 10 = 15 of paid money, so 4
// times carry 80 and 60. The call reports the 80 as the equivalent and reduces both remainders of
// the deposit.
void tst_dm_DAO_Withdrawal::plainTimesCarryMoneyValue()
{
    const int acc = newAccount(6);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("200"), M("10"), M("150"));
    Money paid, equivalent;
    const int id = dm_DAO->WithdrawAccount(acc, "W", false, M("4"), Money(), &equivalent, &paid);
    QCOMPARE(equivalent, M("80"));
    QCOMPARE(paid, M("60"));
    QCOMPARE(matchesOf(id), QStringList{QStringLiteral("%1:80.00/t4.00:60.00").arg(dep)});
    QCOMPARE(detailColumn("decAccountTime", id), M("4"));
    QCOMPARE(detailColumn("decAccountMoney", id), M("80"));
    QCOMPARE(detailColumn("decFundMoney", id), M("60"));
    QCOMPARE(detailColumn("decTimeSurplus", dep), M("6"));
    QCOMPARE(detailColumn("decSurplus", dep), M("120"));
    Money times;
    QCOMPARE(balanceOf(acc, &times), M("120"));
    QCOMPARE(times, M("6"));

    // The rest of the times empties the deposit.
    dm_DAO->WithdrawAccount(acc, "W", false, M("6"), Money(), &equivalent, &paid);
    // The last 6 times carry 120 and 90. Together with the first withdrawal that is exactly 200
    // and 150, so no remainder is left on a deposit without times.
    QCOMPARE(equivalent, M("120"));
    QCOMPARE(paid, M("90"));
    QCOMPARE(detailColumn("decTimeSurplus", dep), Money());
    QCOMPARE(detailColumn("decSurplus", dep), Money());
}

// An account with a times balance is withdrawn in times: a fund-mode
// withdrawal of paid money takes times; a plain withdrawal that gives no
// times would take nothing and is refused instead of booked empty.
void tst_dm_DAO_Withdrawal::unitFollowsTheAccount()
{
    const int acc = newAccount(6);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("200"), M("10"), M("150"));
    Money paid;
    // Each time cost 15 of paid money, so 30 take 2 times and leave 8. The movement and the match
    // carry times and paid money but a balance amount of zero.
    const int id = dm_DAO->WithdrawAccount(acc, "W", true, Money(), M("30"), nullptr, &paid);
    QCOMPARE(matchesOf(id), QStringList{QStringLiteral("%1:0.00/t2.00:30.00").arg(dep)});
    QCOMPARE(detailColumn("decAccountTime", id), M("2"));
    QCOMPARE(detailColumn("decAccountMoney", id), Money());
    QCOMPARE(paid, M("30"));
    Money times;
    balanceOf(acc, &times);
    QCOMPARE(times, M("8"));

    const QString before = snapshot();
    // The 20 are given as money, which does not count for an account kept in times, and the times
    // are zero.
    QCOMPARE(errorOf([&] { dm_DAO->WithdrawAccount(acc, "W", false, Money(), M("20")); }), kBadArguments);
    QCOMPARE(snapshot(), before);
}

// An empty error means that the withdrawal has to go through. Several rows come in pairs on either
// side of a limit, to show that the limit itself is still allowed.
void tst_dm_DAO_Withdrawal::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("deposit"); // "money/times/paid", empty for none
    QTest::addColumn<bool>("fundMode");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("error"); // empty: accepted

    // 120 would fit the balance, but just 100 of it was paid.
    QTest::newRow("fund mode above the paid part") << 1 << "120/0/100" << true << "0"
                                                   << "120" << kInsufficient;
    QTest::newRow("fund mode equal to the paid part") << 1 << "120/0/100" << true << "0"
                                                      << "100" << QString();
    QTest::newRow("plain money above the balance") << 1 << "120/0/100" << false << "0"
                                                   << "120.01" << kInsufficient;
    // The half cent is not rounded away before the comparison: 120.005 counts as more than 120.
    QTest::newRow("plain money half a cent above the balance") << 1 << "120/0/100" << false << "0"
                                                               << "120.005" << kInsufficient;
    QTest::newRow("fund mode half a cent above the paid part") << 1 << "120/0/100" << true << "0"
                                                               << "100.005" << kInsufficient;
    QTest::newRow("plain money equal to the balance") << 1 << "120/0/100" << false << "0"
                                                      << "120" << QString();
    // 150 - 60 leaves 90, below the minimum of 100; the next row leaves exactly 100 and passes.
    // The type 1 rows use the same card and may still empty the account, so the minimum does not
    // bind them.
    QTest::newRow("minimum 100, balance 150: 60") << 4 << "150/0/150" << false << "0"
                                                  << "60" << kInsufficient;
    QTest::newRow("minimum 100, balance 150: 50") << 4 << "150/0/150" << false << "0"
                                                  << "50" << QString();
    QTest::newRow("plain times above the times balance") << 6 << "200/10/150" << false << "10.01"
                                                         << "0" << kInsufficient;
    QTest::newRow("no balance at all") << 1 << QString() << false << "0"
                                       << "10" << kInsufficient;
    QTest::newRow("nothing to take") << 1 << "120/0/100" << false << "0"
                                     << "0" << kBadArguments;
    QTest::newRow("negative amount") << 1 << "120/0/100" << false << "0"
                                     << "-5" << kBadArguments;
}

void tst_dm_DAO_Withdrawal::refusals()
{
    QFETCH(int, type);
    QFETCH(QString, deposit);
    QFETCH(bool, fundMode);
    QFETCH(QString, times);
    QFETCH(QString, money);
    QFETCH(QString, error);

    // Card 31 is of a card type with a minimum balance of 100, and the account of each row is
    // opened with that card.
    exec("insert into Member_CardType (intID, vhrCode, decAccountMinimumMoney) values (7, '01', 100)");
    exec("insert into Member_CardInfo (intID, intCardTypeID) values (31, 7)");
    const int acc = newAccount(type, 31);
    if (!deposit.isEmpty()) {
        const QStringList p = deposit.split('/');
        dm_DAO->DepositAccount(acc, "D", M(qPrintable(p[0])), M(qPrintable(p[1])), M(qPrintable(p[2])));
    }
    // Taken after the deposit, so the comparison covers the withdrawal alone.
    const QString before = snapshot();
    const QString got = errorOf(
        [&] { dm_DAO->WithdrawAccount(acc, "W", fundMode, M(qPrintable(times)), M(qPrintable(money))); });
    QCOMPARE(got, error);
    // A refused call must leave the data as it was; an accepted one must have booked exactly one
    // withdrawal.
    if (!error.isEmpty())
        QCOMPARE(snapshot(), before);
    else
        QCOMPARE(scalar("select count(*) from Member_AccountDetail where intDataType=2").toInt(), 1);
}

void tst_dm_DAO_Withdrawal::failureTakesBackEverything_data()
{
    QTest::addColumn<bool>("insideCallerUnit");
    QTest::newRow("own unit") << false;
    QTest::newRow("inside the caller's unit") << true;
}

// The second match of the withdrawal fails after the movement, the first
// match and a remainder were written: none of it stays.
void tst_dm_DAO_Withdrawal::failureTakesBackEverything()
{
    QFETCH(bool, insideCallerUnit);
    const int acc = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("20"), Money(), M("20"));
    dm_DAO->DepositAccount(acc, "D", M("20"), Money(), M("10"));
    exec("create trigger fail_second_match before insert on member_accountpaymoneydetails"
         " when (select count(*) from member_accountpaymoneydetails where intADID=new.intADID) >= 1"
         " begin select raise(abort, 'forced failure'); end");
    const QString before = snapshot();
    // Here the caller already holds a transaction, so the withdrawal runs inside it and must take
    // back its own writes without ending it.
    if (insideCallerUnit)
        dm_DAO->BeginTransaction();
    QCOMPARE(errorOf([&] { dm_DAO->WithdrawAccount(acc, "W", false, Money(), M("30")); }),
             QStringLiteral("forced failure"));
    // Compared before the caller commits: the writes have to be undone by the failed call itself
    // and not left for the caller to roll back.
    QCOMPARE(snapshot(), before);
    if (insideCallerUnit) {
        // The caller's transaction is still open and can be committed; the second comparison below
        // shows that this commit does not bring in anything of the failed withdrawal.
        QVERIFY(dm_DAO->OwnsTransaction());
        dm_DAO->CommitTransaction();
    }
    QCOMPARE(snapshot(), before);
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

KORVANE_TEST_MAIN(tst_dm_DAO_Withdrawal)

} // namespace tst_dm_DAO_Withdrawal_unit
#include "tst_dm_DAO_Withdrawal.moc"
