// The member account ledger: deposits, first-in matching, open matches,
// limits, cancellations, check-only calls and the unit-of-work rule.
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_dm_DAO_Ledger_unit {

namespace {

// Turns a literal or a cell of a data row into Money. A typo stops the run at once, because a
// silently wrong amount could make a test pass for the wrong reason.
Money M(const char* text)
{
    Money m;
    if (!Money::parse(QString::fromLatin1(text), &m))
        qFatal("bad money literal %s", text);
    return m;
}

// Hands out the connection the data-access object is bound to, so the helpers also see rows of a
// unit of work that is still open. It is asked for anew each time because init() replaces DMSys
// for every test.
QSqlDatabase db()
{
    return DMSys->Connection();
}

using TestSql::exec;

QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    return TestSql::value(sql, values);
}

Money moneyAt(const QString& sql, const QVariantList& values = {})
{
    return Money::fromVariant(scalar(sql, values));
}

// Adds a bare account and returns its number, read back as the highest intID, which holds as long
// as nothing else inserts in between. The type decides which balances the account keeps; memberId
// matters only where a card's minimum balance is tested.
int newAccount(int type, int memberId = 0)
{
    exec("insert into Member_Account (intType, intMemberID) values (?, ?)", {type, memberId});
    return scalar("select max(intID) from Member_Account").toInt();
}

// The three ledger tables as text, to show that a call changed nothing.
QString snapshot()
{
    QString out;
    // All rows of all accounts are taken, not just those of the account under test, so a stray
    // write elsewhere shows up as well.
    for (const char* table : {"Member_Account", "Member_AccountDetail", "member_accountpaymoneydetails"}) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("select * from %1 order by intID").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList cells;
            // Null is spelled out, since otherwise a column going from null to an empty text would
            // look unchanged.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out += QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// Counts movements over all accounts; tests that use it keep a single account.
int detailCount()
{
    return scalar("select count(*) from Member_AccountDetail").toInt();
}

// Matches of a movement as "deposit:money:paid" (deposit 0 = open).
QStringList matchesOf(int movement)
{
    // Builds one text per match row. Times are added after the money only when their column is
    // filled, so 3 decimal times worth 30 and paid 24 read "1:30.00/t3.00:24.00", and 4 whole
    // times read "1:0.00/t4:20.00".
    QStringList out;
    QSqlQuery q(db());
    // The coalesce puts an open match first, whether its deposit is stored as null or 0; the
    // others follow by deposit number. Expected lists have to be written in that order.
    q.prepare("select intPayADID, decMoney, intTime, decTime, decFundMoney from member_accountpaymoneydetails"
              " where intADID=? order by coalesce(intPayADID, 0), intID");
    q.addBindValue(movement);
    q.exec();
    while (q.next()) {
        QString amount = Money::fromVariant(q.value(1)).toString();
        if (!q.isNull(2))
            amount += QStringLiteral("/t") + q.value(2).toString();
        if (!q.isNull(3))
            amount += QStringLiteral("/t") + Money::fromVariant(q.value(3)).toString();
        out << QStringLiteral("%1:%2:%3")
                   .arg(q.value(0).toInt())
                   .arg(amount, Money::fromVariant(q.value(4)).toString());
    }
    return out;
}

// The money of a deposit that no consumption has used up yet. It falls as matches are written and
// rises again when a consumption is cancelled.
Money remainderOf(int deposit)
{
    return moneyAt("select decSurplus from Member_AccountDetail where intID=?", {deposit});
}

// The paid part booked on a movement. For a consumption it is the sum over its matches, so it can
// still grow when a later deposit settles an open rest.
Money paidOf(int movement)
{
    return moneyAt("select decFundMoney from Member_AccountDetail where intID=?", {movement});
}

// Runs the call and returns the text of its exception, or an empty text if it went through.
// Comparing with QString() is therefore the test for success.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}

// The two ledgers behind one call shape, for rows that hold for both.
enum Ledger
{
    Decimal,
    Whole
};

// The two calls take their amounts in a different order: the decimal one wants money, times, paid,
// the whole one times first and then paid before money. Swapping them would compile, as both are
// of type Money.
int deposit(Ledger ledger, int account, Money money, Money paid)
{
    return ledger == Decimal ? dm_DAO->DepositAccount(account, "D", money, Money(), paid)
                             : dm_DAO->DepositAccountWhole(account, 0, "D", paid, money);
}

// The times limit is fixed at -1, no limit, in both ledgers, so only the money limit can refuse a
// call made through here. The data type 3 marks the decimal movement as a consumption.
int consume(Ledger ledger, int account, Money limit, Money money, Money* paid = nullptr,
            bool checkOnly = false)
{
    return ledger == Decimal
               ? dm_DAO->ConsumeAccount(account, 3, limit, Money::fromInt(-1), money, Money(), "C", checkOnly,
                                        paid)
               : dm_DAO->ConsumeAccountWhole(account, -1, limit, money, 0, "C", checkOnly, paid);
}

// The refusal of a consumption the balance does not cover.
QString insufficientMoney(Ledger ledger)
{
    // The decimal ledger also checks a minimum balance, so its message names one more cause than
    // that of the whole ledger.
    return ledger == Decimal ? QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额")
                             : QStringLiteral("账户余额不足或透支额度不足");
}

// A money account of the ledger (stored value, member credit) holding a
// deposit of 100, paid 100.
int accountHolding100(Ledger ledger)
{
    const int acc = newAccount(ledger == Decimal ? 1 : 2);
    deposit(ledger, acc, M("100"), M("100"));
    return acc;
}

// Computes the balance through the ledger's own getter. Tests compare it with the column stored in
// Member_Account, which is written separately and could drift from it.
Money balanceOf(Ledger ledger, int account)
{
    if (ledger == Whole)
        return dm_DAO->GetAccountMoneySurplus(account);
    Money money;
    dm_DAO->GetAccountSurplus(account, &money, nullptr, nullptr, nullptr);
    return money;
}

} // namespace

} // namespace tst_dm_DAO_Ledger_unit

// Qt needs this at global scope and ahead of the first addColumn or QFETCH with the type, which is
// why the namespace is closed above and opened again below.
Q_DECLARE_METATYPE(tst_dm_DAO_Ledger_unit::Ledger)

namespace tst_dm_DAO_Ledger_unit {

// Most tests follow one pattern: set up an account, take a snapshot(), make the call and compare
// result, matches and stored balances, or the snapshot if the call must leave no trace. Functions
// ending in _data supply the rows for the test of the same name, and each row runs on a fresh
// store.
class tst_dm_DAO_Ledger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void depositAndConsume();
    void firstInMatching_data();
    void firstInMatching();
    void openMatchSettledByLaterDeposits_data();
    void openMatchSettledByLaterDeposits();
    void moneyLimits_data();
    void moneyLimits();
    void consumptionsAreBookedInCents_data();
    void consumptionsAreBookedInCents();
    void minimumBalance_data();
    void minimumBalance();
    void timesConsumptionCarriesMoneyValue();
    void wholeTimesLedger();
    void negativeAmountsAreRefused_data();
    void negativeAmountsAreRefused();
    void cancelConsumptionTwice();
    void cancelConsumptionRefusesOtherMovements();
    void cancelDeposit();
    void cancelDepositWithDecimalTimes();
    void checkOnlyKeepsNothing_data();
    void checkOnlyKeepsNothing();
    void failureInsideBookingTakesBackEverything_data();
    void failureInsideBookingTakesBackEverything();
    void callerUnitRollsBackAllMovements();
    void compareMoney_data();
    void compareMoney();
    void balancesOfMissingAccountAreZero();
    void movementsRecordTheOperator();

private:
    // Owned by the running test: made in init() and deleted in cleanup(), after the objects that
    // work on top of it.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Ledger::init()
{
    // QtTest runs this ahead of every test row. The order matters: the home has to exist before
    // DMSys, and DMSys before its connection can be bound.
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_dm_DAO_Ledger::cleanup()
{
    // Reverse of init(), so the connection is still there while the data-access object goes away.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_Ledger::depositAndConsume()
{
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "T001", M("100"), Money(), M("100"));
    QVERIFY(dep > 0);
    Money paid;
    // Both limits are zero, so no overdraft is allowed. The 30 must come wholly out of the deposit
    // of 100.
    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("30"), Money(), "S001", false, &paid);
    QVERIFY(mov > dep);
    QCOMPARE(paid, M("30"));

    Money money, times, fund, minimum;
    dm_DAO->GetAccountSurplus(acc, &money, &times, &fund, &minimum);
    QCOMPARE(money, M("70"));
    // The deposit was paid in full, so the paid balance falls by the same 30 as the money balance.
    QCOMPARE(fund, M("70"));
    QCOMPARE(minimum, Money());
    QCOMPARE(matchesOf(mov), QStringList{QStringLiteral("%1:30.00:30.00").arg(dep)});
    QCOMPARE(remainderOf(dep), M("70"));
    QCOMPARE(paidOf(mov), M("30"));
    // The stored columns are checked besides the computed balance, because both have to be brought
    // up to date within the same booking.
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), M("70"));
    QCOMPARE(moneyAt("select decFundSurplus from Member_Account where intID=?", {acc}), M("70"));

    // The rows carry their fixed texts, sign, operator mark and time stamp.
    QSqlQuery q(db());
    q.exec("select intDataType, vhrOPType, vhrOPKey, intProperty, vhrOPMan, dtmOPDateTime"
           " from Member_AccountDetail order by intID");
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("账户充值"));
    QCOMPARE(q.value(3).toInt(), 1);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toString(), QStringLiteral("账户消费"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("S001"));
    // Amounts are stored without sign, and intProperty gives the direction: 1 adds to the account,
    // -1 takes from it.
    QCOMPARE(q.value(3).toInt(), -1);
    // No user is logged on in this test, and "-" stands in for the operator then.
    QCOMPARE(q.value(4).toString(), QStringLiteral("-"));
    QVERIFY(DbTime::fromText(q.value(5).toString()).isValid());
    // 19 characters are a date and time down to the second, with nothing after it.
    QCOMPARE(q.value(5).toString().size(), 19);
    // Each booking ran in a unit of its own, which must be closed when the call returns.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

// Each row gives the deposits in order, the amount taken and what the matching must yield.
// Deposits are used up oldest first, and each match carries the deposit's paid part in proportion
// to the money taken from it.
void tst_dm_DAO_Ledger::firstInMatching_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::addColumn<QStringList>("deposits"); // "money/paid"
    QTest::addColumn<QString>("consumption");
    QTest::addColumn<QStringList>("matches"); // "deposit index:money:paid", index 0 = open
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("remainders");

    for (Ledger l : {Decimal, Whole}) {
        const char* tag = l == Decimal ? "decimal" : "whole";
        // The 10 takes all 6 of the first deposit with its 5 paid, then 4 of the second, which was
        // paid in full: 5 + 4 = 9 paid, and 2 remain in the second.
        QTest::addRow("%s: 6 paid 5 and 6 paid 6, take 10", tag)
            << l << QStringList{"6/5", "6/6"} << "10" << QStringList{"1:6.00:5.00", "2:4.00:4.00"} << "9"
            << QStringList{"0", "2"};
        // The amount ends exactly at the first deposit, so there must be no second match row with
        // zero money.
        QTest::addRow("%s: equal to the first remainder", tag)
            << l << QStringList{"6/5", "6/6"} << "6" << QStringList{"1:6.00:5.00"} << "5"
            << QStringList{"0", "6"};
        // Taking 3 of 9 carries a third of the 6 paid, which is 2.
        QTest::addRow("%s: within the first", tag)
            << l << QStringList{"9/6", "6/6"} << "3" << QStringList{"1:3.00:2.00"} << "2"
            << QStringList{"6", "6"};
        // The gift deposit is used first although nothing was paid for it: 5 at 0 and then 2 at 2
        // give 2 paid.
        QTest::addRow("%s: gift deposit carries no paid part", tag)
            << l << QStringList{"5/0", "5/5"} << "7" << QStringList{"1:5.00:0.00", "2:2.00:2.00"} << "2"
            << QStringList{"0", "3"};
        // A third of 1 is kept as 0.3333, with four decimals. The match text shows 0.33 only
        // because toString() writes two.
        QTest::addRow("%s: uneven shares stay exact", tag)
            << l << QStringList{"3/1"} << "1" << QStringList{"1:1.00:0.33"} << "0.3333" << QStringList{"2"};
    }
}

void tst_dm_DAO_Ledger::firstInMatching()
{
    QFETCH(Ledger, ledger);
    QFETCH(QStringList, deposits);
    QFETCH(QString, consumption);
    QFETCH(QStringList, matches);
    QFETCH(QString, paid);
    QFETCH(QStringList, remainders);

    // Type 1 belongs to the decimal ledger and type 2 to the whole one; the same rows must give
    // the same result in both.
    const int acc = newAccount(ledger == Decimal ? 1 : 2);
    QList<int> ids;
    for (const QString& d : deposits) {
        const QStringList p = d.split('/');
        // "6/5" is split into 6 of money and 5 paid. The numbers are collected in order so that
        // the expected matches can refer to deposits by position.
        ids << deposit(ledger, acc, M(qPrintable(p[0])), M(qPrintable(p[1])));
    }
    Money paidOut;
    const int mov = consume(ledger, acc, Money(), M(qPrintable(consumption)), &paidOut);

    QStringList expected;
    for (const QString& m : matches) {
        const QStringList p = m.split(':');
        const int idx = p[0].toInt();
        // Turns the position in the data row into the real deposit number: "1:6.00:5.00" gets
        // ids[0] in front, while 0 stays 0 for an open match.
        expected << QStringLiteral("%1:%2:%3").arg(idx == 0 ? 0 : ids[idx - 1]).arg(p[1], p[2]);
    }
    QCOMPARE(matchesOf(mov), expected);
    QCOMPARE(paidOut, M(qPrintable(paid)));
    QCOMPARE(paidOf(mov), M(qPrintable(paid)));
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(remainderOf(ids[i]), M(qPrintable(remainders[i])));

    // The balance and the stored balance agree.
    Money total;
    for (const QString& d : deposits)
        total += M(qPrintable(d.split('/')[0]));
    // Only the money before the slash counts for the balance. In the first row that is 6 + 6 - 10
    // = 2.
    const Money expectedBalance = total - M(qPrintable(consumption));
    QCOMPARE(balanceOf(ledger, acc), expectedBalance);
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), expectedBalance);
}

void tst_dm_DAO_Ledger::openMatchSettledByLaterDeposits_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::newRow("decimal") << Decimal;
    QTest::newRow("whole") << Whole;
}

void tst_dm_DAO_Ledger::openMatchSettledByLaterDeposits()
{
    QFETCH(Ledger, ledger);
    const int acc = newAccount(ledger == Decimal ? 1 : 2);
    const int d1 = deposit(ledger, acc, M("10"), M("8"));
    Money paid;
    const int mov = consume(ledger, acc, Money::fromInt(-1), M("15"), &paid);
    QCOMPARE(paid, M("8"));
    // The deposit covers 10 of the 15 with all its 8 paid. The other 5 are written as an open
    // match without a paid part, and the balance goes to -5.
    QCOMPARE(matchesOf(mov), (QStringList{"0:5.00:0.00", QStringLiteral("%1:10.00:8.00").arg(d1)}));
    QCOMPARE(balanceOf(ledger, acc), M("-5"));

    // A deposit smaller than the open rest settles part of it; the rest
    // stays open.
    const int d2 = deposit(ledger, acc, M("3"), M("3"));
    // The open match shrinks from 5 to 2, and a new match of 3 names the deposit that settled it.
    // Its 3 paid raise the movement's paid part from 8 to 11.
    QCOMPARE(matchesOf(mov), (QStringList{"0:2.00:0.00", QStringLiteral("%1:10.00:8.00").arg(d1),
                                          QStringLiteral("%1:3.00:3.00").arg(d2)}));
    QCOMPARE(remainderOf(d2), Money());
    QCOMPARE(paidOf(mov), M("11"));

    // The next deposit settles the rest; its remainder falls by it.
    const int d3 = deposit(ledger, acc, M("20"), M("10"));
    // The open row is gone now and not left behind with zero. The last 2 come from a deposit of 20
    // paid 10, so they carry 1.
    QCOMPARE(matchesOf(mov),
             (QStringList{QStringLiteral("%1:10.00:8.00").arg(d1), QStringLiteral("%1:3.00:3.00").arg(d2),
                          QStringLiteral("%1:2.00:1.00").arg(d3)}));
    // The stored remainder must not stay at the full 20, or the 2 used for the old consumption
    // could be spent again.
    QCOMPARE(remainderOf(d3), M("18"));
    QCOMPARE(paidOf(mov), M("12"));
    QCOMPARE(balanceOf(ledger, acc), M("18"));
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), M("18"));
    // Of the 10 paid with the last deposit 1 went to the settled rest, which leaves 9.
    QCOMPARE(moneyAt("select decFundSurplus from Member_Account where intID=?", {acc}), M("9"));
}

// The boundaries are inclusive: an amount equal to balance plus limit still goes through, and one
// cent more is refused. All rows start from a balance of 100.
void tst_dm_DAO_Ledger::moneyLimits_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("accepted");
    for (Ledger l : {Decimal, Whole}) {
        const char* tag = l == Decimal ? "decimal" : "whole";
        QTest::addRow("%s: balance alone covers", tag) << l << "0"
                                                       << "100" << true;
        QTest::addRow("%s: one cent above the balance", tag) << l << "0"
                                                             << "100.01" << false;
        // 100.004 becomes 100.00 before the comparison and so fits the balance exactly.
        QTest::addRow("%s: less than half a cent above", tag) << l << "0"
                                                              << "100.004" << true;
        QTest::addRow("%s: equal to balance + limit", tag) << l << "10"
                                                           << "110" << true;
        QTest::addRow("%s: above balance + limit", tag) << l << "10"
                                                        << "110.01" << false;
        // A limit of -1 switches the check off; it is not an amount to be added to the balance.
        QTest::addRow("%s: no limit", tag) << l << "-1"
                                           << "5000" << true;
    }
}

void tst_dm_DAO_Ledger::moneyLimits()
{
    QFETCH(Ledger, ledger);
    QFETCH(QString, limit);
    QFETCH(QString, amount);
    QFETCH(bool, accepted);
    const int acc = accountHolding100(ledger);
    const QString before = snapshot();
    const QString error = errorOf([&] { consume(ledger, acc, M(qPrintable(limit)), M(qPrintable(amount))); });
    if (accepted) {
        QCOMPARE(error, QString());
        // One row for the deposit and one for the consumption.
        QCOMPARE(detailCount(), 2);
    } else {
        QCOMPARE(error, insufficientMoney(ledger));
        // Equal snapshots show that the refusal left neither a movement nor a changed balance
        // behind.
        QCOMPARE(snapshot(), before);
    }
}

void tst_dm_DAO_Ledger::consumptionsAreBookedInCents_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("booked"); // empty: refused
    for (Ledger l : {Decimal, Whole}) {
        const char* tag = l == Decimal ? "decimal" : "whole";
        // 100.005 rounds up to 100.01 and is over the balance. Checking first and rounding
        // afterwards could let the account slip below zero.
        QTest::addRow("%s: half a cent above is a cent above", tag) << l << "100.005" << QString();
        QTest::addRow("%s: less than half a cent above", tag) << l << "100.004"
                                                              << "100";
        QTest::addRow("%s: a cent above", tag) << l << "100.01" << QString();
    }
}

// On a balance of 100.00 the amount asked for is taken in cents, rounded
// half away from zero, before the balance is checked: no balance is left
// holding a fraction of a cent.
void tst_dm_DAO_Ledger::consumptionsAreBookedInCents()
{
    QFETCH(Ledger, ledger);
    QFETCH(QString, amount);
    QFETCH(QString, booked);
    const int acc = accountHolding100(ledger);
    const QString before = snapshot();
    int id = 0;
    const QString error = errorOf([&] { id = consume(ledger, acc, Money(), M(qPrintable(amount))); });
    if (booked.isEmpty()) {
        QCOMPARE(error, insufficientMoney(ledger));
        QCOMPARE(snapshot(), before);
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(moneyAt("select decAccountMoney from Member_AccountDetail where intID=?", {id}),
                 M(qPrintable(booked)));
        // The matches must add up to the booked 100 and not to the 100.004 asked for, or deposit
        // remainders and balance would drift apart.
        QCOMPARE(moneyAt("select sum(decMoney) from member_accountpaymoneydetails where intADID=?", {id}),
                 M(qPrintable(booked)));
    }
    const Money balance = balanceOf(ledger, acc);
    const Money stored = moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc});
    QCOMPARE(stored, balance);
    // A cent is 100 raw units, so a rest other than 0 would be a fraction of a cent left on the
    // account.
    QCOMPARE(balance.raw() % 100, 0);
    QVERIFY(!balance.isNegative());
    QCOMPARE(balance, booked.isEmpty() ? M("100") : M("100") - M(qPrintable(booked)));
}

// The three limits show that an overdraft limit, even a missing one, does not lift the minimum
// balance.
void tst_dm_DAO_Ledger::minimumBalance_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("limit 0") << "0";
    QTest::newRow("limit 1000") << "1000";
    QTest::newRow("no limit") << "-1";
}

void tst_dm_DAO_Ledger::minimumBalance()
{
    QFETCH(QString, limit);
    exec("insert into Member_CardType (intID, vhrCode, decAccountMinimumMoney) values (7, '01', 100)");
    exec("insert into Member_CardInfo (intID, intCardTypeID) values (31, 7)");
    // For this type 4 account the member number 31 leads to the card, and the card's type 7
    // supplies the minimum of 100.
    const int acc = newAccount(4, 31);
    dm_DAO->DepositAccount(acc, "D", M("150"), Money(), M("150"));
    Money minimum;
    dm_DAO->GetAccountSurplus(acc, nullptr, nullptr, nullptr, &minimum);
    QCOMPARE(minimum, M("100"));

    const QString before = snapshot();
    // 150 - 60 would leave 90, which is below the minimum of 100.
    const QString error = errorOf(
        [&] { dm_DAO->ConsumeAccount(acc, 3, M(qPrintable(limit)), Money(), M("60"), Money(), "C", false); });
    QCOMPARE(error, QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额"));
    QCOMPARE(snapshot(), before);

    // 150 - 50 leaves exactly 100, which is still allowed.
    QVERIFY(dm_DAO->ConsumeAccount(acc, 3, M(qPrintable(limit)), Money(), M("50"), Money(), "C", false) > 0);
    QCOMPARE(balanceOf(Decimal, acc), M("100"));

    // The same account without the minimum on another card type's card.
    const int other = newAccount(1, 31);
    // This account refers to the same card 31 but is of type 1, so the minimum depends on the
    // account type as well. The variable still holds 100 from before, so the getter has to write
    // the zero.
    dm_DAO->GetAccountSurplus(other, nullptr, nullptr, nullptr, &minimum);
    QCOMPARE(minimum, Money());
}

void tst_dm_DAO_Ledger::timesConsumptionCarriesMoneyValue()
{
    const int acc = newAccount(6);
    // Ten times worth 100 were sold for 80, so one time stands for 10 of money and 8 paid. The
    // figures below follow from that.
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), M("10"), M("80"));
    const QString before = snapshot();

    // More times than the account holds: refused before anything is written.
    QCOMPARE(errorOf([&] { dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), Money(), M("11"), "C", false); }),
             QStringLiteral("账户次数不足或透支额度不足"));
    QCOMPARE(snapshot(), before);

    Money paid, equivalent;
    const int mov =
        dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), Money(), M("3"), "C", false, &paid, &equivalent);
    // 3 times carry 3 x 8 = 24 paid and 3 x 10 = 30 of money. The call names times only; the money
    // value is worked out from the matched deposit.
    QCOMPARE(paid, M("24"));
    QCOMPARE(equivalent, M("30"));
    QCOMPARE(moneyAt("select decAccountMoney from Member_AccountDetail where intID=?", {mov}), M("30"));
    QCOMPARE(moneyAt("select decAccountTime from Member_AccountDetail where intID=?", {mov}), M("3"));
    QCOMPARE(matchesOf(mov), QStringList{QStringLiteral("%1:30.00/t3.00:24.00").arg(dep)});
    Money money, times, fund;
    dm_DAO->GetAccountSurplus(acc, &money, &times, &fund, nullptr);
    QCOMPARE(money, M("70"));
    QCOMPARE(times, M("7"));
    // 80 paid less the 24 used.
    QCOMPARE(fund, M("56"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_AccountDetail where intID=?", {dep}), M("7"));
    QCOMPARE(remainderOf(dep), M("70"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {acc}), M("7"));
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), M("70"));

    // Cancelling restores money and times, and the deposit's remainders.
    dm_DAO->CancelConsumption(mov);
    // The cancellation has to undo the effects on account and deposit alike; restoring only the
    // balances would leave a deposit that can no longer be used up to its full amount.
    dm_DAO->GetAccountSurplus(acc, &money, &times, &fund, nullptr);
    QCOMPARE(money, M("100"));
    QCOMPARE(times, M("10"));
    QCOMPARE(fund, M("80"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_AccountDetail where intID=?", {dep}), M("10"));
    QCOMPARE(remainderOf(dep), M("100"));
    // The matches are removed, since they would otherwise go on claiming a part of the deposit.
    QCOMPARE(matchesOf(mov), QStringList());
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), M("100"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {acc}), M("10"));
    QSqlQuery q(db());
    q.exec("select intDataType, vhrOPType, intProperty, intRefID, decFundMoney from Member_AccountDetail"
           " order by intID desc");
    // Sorted by number descending, so the first row is the newest one: the reversal. It is a
    // movement of its own with positive sign that points back to the consumption through intRefID.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 4);
    QCOMPARE(q.value(1).toString(), QStringLiteral("消费取消"));
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), mov);
    // The reversal carries the same 24, which brings the paid balance back from 56 to 80.
    QCOMPARE(Money::fromVariant(q.value(4)), M("24"));
}

// Follows a times-only account through a deposit, an overdrawn consumption, its settlement and a
// cancellation. Ten times for 50 make one time worth 5 paid.
void tst_dm_DAO_Ledger::wholeTimesLedger()
{
    const int acc = newAccount(3);
    const int dep = dm_DAO->DepositAccountWhole(acc, 10, "D", M("50"), Money());
    QCOMPARE(dm_DAO->GetAccountTimesSurplus(acc), 10);
    QCOMPARE(scalar("select intTimeSurplus from Member_Account where intID=?", {acc}).toInt(), 10);

    // With a times limit of 0 the eleventh time is refused.
    QCOMPARE(errorOf([&] { dm_DAO->ConsumeAccountWhole(acc, 0, Money(), Money(), 11, "C", false); }),
             QStringLiteral("账户余额不足或透支额度不足"));

    Money paid;
    const int mov = dm_DAO->ConsumeAccountWhole(acc, 0, Money(), Money(), 4, "C", false, &paid);
    QCOMPARE(paid, M("20"));
    QCOMPARE(matchesOf(mov), QStringList{QStringLiteral("%1:0.00/t4:20.00").arg(dep)});
    // A movement of times alone leaves the money column null and does not write a zero there.
    QVERIFY(scalar("select decAccountMoney from Member_AccountDetail where intID=?", {mov}).isNull());
    Money timesPaid;
    QCOMPARE(dm_DAO->GetAccountTimesSurplus(acc, &timesPaid), 6);
    QCOMPARE(timesPaid, M("30"));

    // Beyond the balance with no limit: the rest stays open until a deposit.
    const int mov2 = dm_DAO->ConsumeAccountWhole(acc, -1, Money(), Money(), 8, "C", false, &paid);
    // Only 6 times are left for the 8 asked for. They carry 6 x 5 = 30 paid, and the other 2 stay
    // open, which gives a balance of -2.
    QCOMPARE(paid, M("30"));
    QCOMPARE(dm_DAO->GetAccountTimesSurplus(acc), -2);
    const int dep2 = dm_DAO->DepositAccountWhole(acc, 5, "D", M("5"), Money());
    // The new deposit cost 5 for 5 times, so the 2 that settle the open rest carry 2 at its own
    // price and not at the price of the first deposit.
    QCOMPARE(matchesOf(mov2), (QStringList{QStringLiteral("%1:0.00/t6:30.00").arg(dep),
                                           QStringLiteral("%1:0.00/t2:2.00").arg(dep2)}));
    QCOMPARE(paidOf(mov2), M("32"));
    QCOMPARE(scalar("select intTimeSurplus from Member_AccountDetail where intID=?", {dep2}).toInt(), 3);

    // Cancelling gives the times back; the movement's paid part goes to 0.
    dm_DAO->CancelConsumptionWhole(mov);
    // The balance was -2 + 5 = 3, and the 4 cancelled times make it 7. By deposit that is 4 in the
    // first and 3 in the second.
    QCOMPARE(dm_DAO->GetAccountTimesSurplus(acc), 7);
    QCOMPARE(paidOf(mov), Money());
    QCOMPARE(scalar("select intTimeSurplus from Member_AccountDetail where intID=?", {dep}).toInt(), 4);
    QCOMPARE(scalar("select intTimeSurplus from Member_Account where intID=?", {acc}).toInt(), 7);
}

// The number is the index into the array of calls in the test, so both lists have to be changed
// together. The last row has a positive amount but a data type that is not a consumption.
void tst_dm_DAO_Ledger::negativeAmountsAreRefused_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("deposit, money") << 0;
    QTest::newRow("deposit, times") << 1;
    QTest::newRow("whole deposit, times") << 2;
    QTest::newRow("consumption, money") << 3;
    QTest::newRow("consumption, times") << 4;
    QTest::newRow("whole consumption, money") << 5;
    QTest::newRow("consumption of another data type") << 6;
}

void tst_dm_DAO_Ledger::negativeAmountsAreRefused()
{
    // A negative amount booked with the movement's sign would turn a
    // consumption into a top-up.
    QFETCH(int, call);
    const int acc = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("100"));
    const QString before = snapshot();
    // No limit on either side, so a refusal can't come from the balance check.
    const Money none = Money::fromInt(-1);
    // Only the chosen entry is run. The lambdas capture by reference, which is fine as they don't
    // outlive this function.
    const std::function<void()> calls[] = {
        [&] { dm_DAO->DepositAccount(acc, "D", M("-5"), Money(), Money()); },
        [&] { dm_DAO->DepositAccount(acc, "D", Money(), M("-1"), Money()); },
        [&] { dm_DAO->DepositAccountWhole(acc, -3, "D", Money(), Money()); },
        [&] { dm_DAO->ConsumeAccount(acc, 3, none, none, M("-5"), Money(), "C", false); },
        [&] { dm_DAO->ConsumeAccount(acc, 3, none, none, Money(), M("-2"), "C", false); },
        [&] { dm_DAO->ConsumeAccountWhole(acc, -1, none, M("-5"), 0, "C", false); },
        [&] { dm_DAO->ConsumeAccount(acc, 1, none, none, M("5"), Money(), "C", false); },
    };
    QCOMPARE(errorOf(calls[call]), QStringLiteral("调用参数有误"));
    // The refusal has to come before the first write, whichever call was made.
    QCOMPARE(snapshot(), before);
}

// A second cancellation would credit the 40 again, so a movement that is already cancelled is
// treated like one that doesn't exist. The cancel call of the whole ledger must refuse it too.
void tst_dm_DAO_Ledger::cancelConsumptionTwice()
{
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("90"));
    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("40"), Money(), "C", false);
    dm_DAO->CancelConsumption(mov);
    QCOMPARE(balanceOf(Decimal, acc), M("100"));
    QCOMPARE(remainderOf(dep), M("100"));

    const QString before = snapshot();
    QCOMPARE(errorOf([&] { dm_DAO->CancelConsumption(mov); }), QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(errorOf([&] { dm_DAO->CancelConsumptionWhole(mov); }), QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(errorOf([&] { dm_DAO->CancelConsumption(99999); }), QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(snapshot(), before);
}

void tst_dm_DAO_Ledger::cancelConsumptionRefusesOtherMovements()
{
    // A deposit or a reversal given as a consumption would add its money a
    // second time.
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("100"));
    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("10"), Money(), "C", false);
    dm_DAO->CancelConsumption(mov);
    // intRefID of the reversal holds the number of the consumption it took back, which makes it
    // easy to find.
    const int reversal = scalar("select intID from Member_AccountDetail where intRefID=?", {mov}).toInt();
    const QString before = snapshot();
    QCOMPARE(errorOf([&] { dm_DAO->CancelConsumption(dep); }), QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(errorOf([&] { dm_DAO->CancelConsumption(reversal); }), QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(snapshot(), before);
    // 100 - 10 + 10: the one valid cancellation counted once, and the two refused calls added
    // nothing.
    QCOMPARE(balanceOf(Decimal, acc), M("100"));
}

void tst_dm_DAO_Ledger::cancelDeposit()
{
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("100"));
    // One cent is enough to tie up the deposit; cancelling it now would take back money that was
    // already spent.
    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("0.01"), Money(), "C", false);

    const QString before = snapshot();
    QCOMPARE(errorOf([&] { dm_DAO->CancelDeposit(dep); }), QStringLiteral("该存款已被用于扣款,不能取消"));
    // A consumption is not a deposit, so its number gets the same answer as an unknown one.
    QCOMPARE(errorOf([&] { dm_DAO->CancelDeposit(mov); }), QStringLiteral("账户明细不存在或已取消"));
    QCOMPARE(errorOf([&] { dm_DAO->CancelDeposit(99999); }), QStringLiteral("账户明细不存在或已取消"));
    QCOMPARE(snapshot(), before);

    // Once the consumption is cancelled the deposit is untouched again.
    dm_DAO->CancelConsumption(mov);
    // The order is fixed: the consumption has to be cancelled first, because that gives the
    // deposit its full remainder back.
    dm_DAO->CancelDeposit(dep);
    QCOMPARE(balanceOf(Decimal, acc), Money());
    // The cancelled deposit must not keep a remainder, or later consumptions could still be
    // matched against it.
    QCOMPARE(remainderOf(dep), Money());
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), Money());
    QSqlQuery q(db());
    q.exec("select intDataType, vhrOPType, intProperty, decAccountMoney, intRefID from Member_AccountDetail"
           " order by intID desc");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 4);
    QCOMPARE(q.value(1).toString(), QStringLiteral("充值取消"));
    // The amount stays at 100 and the sign -1 takes it off the balance.
    QCOMPARE(q.value(2).toInt(), -1);
    QCOMPARE(Money::fromVariant(q.value(3)), M("100"));
    QCOMPARE(q.value(4).toInt(), dep);
    QCOMPARE(errorOf([&] { dm_DAO->CancelDeposit(dep); }), QStringLiteral("账户明细不存在或已取消"));

    // A whole-times deposit that was partly used is not untouched either.
    const int points = newAccount(3);
    // This deposit holds no money at all, so its use can be seen only in the whole times, where 4
    // of 5 are left.
    const int tdep = dm_DAO->DepositAccountWhole(points, 5, "D", Money(), Money());
    dm_DAO->ConsumeAccountWhole(points, 0, Money(), Money(), 1, "C", false);
    QCOMPARE(errorOf([&] { dm_DAO->CancelDeposit(tdep); }), QStringLiteral("该存款已被用于扣款,不能取消"));
}

// The deposit holds both money and times, so cancelling has to clear both on the deposit and on
// the account.
void tst_dm_DAO_Ledger::cancelDepositWithDecimalTimes()
{
    const int acc = newAccount(6);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), M("10"), M("80"));
    dm_DAO->CancelDeposit(dep);
    Money money, times, fund;
    dm_DAO->GetAccountSurplus(acc, &money, &times, &fund, nullptr);
    QCOMPARE(money, Money());
    QCOMPARE(times, Money());
    QCOMPARE(fund, Money());
    QCOMPARE(moneyAt("select decTimeSurplus from Member_AccountDetail where intID=?", {dep}), Money());
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {acc}), Money());
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), Money());
}

// Each ledger is tried alone and inside a unit the caller opened, since in the second case the
// call may not end the transaction to drop its own rows.
void tst_dm_DAO_Ledger::checkOnlyKeepsNothing_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::addColumn<bool>("insideCallerUnit");
    QTest::newRow("decimal, own unit") << Decimal << false;
    QTest::newRow("decimal, inside the caller's unit") << Decimal << true;
    QTest::newRow("whole, own unit") << Whole << false;
    QTest::newRow("whole, inside the caller's unit") << Whole << true;
}

void tst_dm_DAO_Ledger::checkOnlyKeepsNothing()
{
    QFETCH(Ledger, ledger);
    QFETCH(bool, insideCallerUnit);
    const int acc = newAccount(ledger == Decimal ? 1 : 2);
    const int d1 = deposit(ledger, acc, M("6"), M("5"));
    const int d2 = deposit(ledger, acc, M("6"), M("6"));
    const QString before = snapshot();

    if (insideCallerUnit) {
        dm_DAO->BeginTransaction();
        QVERIFY(dm_DAO->OwnsTransaction());
    }
    Money paid;
    // The call returns 0 where a real booking returns a movement number. The paid part is worked
    // out all the same: 5 + 6 from the two deposits and nothing for the 3 that would stay open.
    QCOMPARE(consume(ledger, acc, Money::fromInt(-1), M("15"), &paid, true), 0);
    QCOMPARE(paid, M("11"));
    // Read on the same connection, so trial rows still present in the caller's open unit would
    // show here.
    QCOMPARE(snapshot(), before);
    if (insideCallerUnit) {
        // The caller's unit goes on and commits its own work only.
        const int d3 = deposit(ledger, acc, M("1"), M("1"));
        dm_DAO->CommitTransaction();
        QVERIFY(!dm_DAO->OwnsTransaction());
        QCOMPARE(detailCount(), 3);
        // Had the open match of 3 survived the check, the deposit of 1 would have been used to
        // settle it, and a match row would be found.
        QCOMPARE(scalar("select count(*) from member_accountpaymoneydetails").toInt(), 0);
        QCOMPARE(remainderOf(d3), M("1"));
    }
    QCOMPARE(remainderOf(d1), M("6"));
    QCOMPARE(remainderOf(d2), M("6"));
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

// Covers a booking that breaks off halfway, in both ledgers, with and without a surrounding unit.
// In either case the failed call has to leave the tables as they were.
void tst_dm_DAO_Ledger::failureInsideBookingTakesBackEverything_data()
{
    QTest::addColumn<Ledger>("ledger");
    QTest::addColumn<bool>("insideCallerUnit");
    QTest::newRow("decimal, own unit") << Decimal << false;
    QTest::newRow("decimal, inside the caller's unit") << Decimal << true;
    QTest::newRow("whole, own unit") << Whole << false;
    QTest::newRow("whole, inside the caller's unit") << Whole << true;
}

void tst_dm_DAO_Ledger::failureInsideBookingTakesBackEverything()
{
    QFETCH(Ledger, ledger);
    QFETCH(bool, insideCallerUnit);
    const int acc = newAccount(ledger == Decimal ? 1 : 2);
    const int d1 = deposit(ledger, acc, M("6"), M("5"));
    // Two deposits of 6 are needed so that taking 10 writes two match rows, the second of which
    // trips the trigger.
    deposit(ledger, acc, M("6"), M("6"));
    // The second match row of a movement fails, after the movement, the
    // first match and the first deposit's remainder were written.
    exec("create trigger fail_second_match before insert on member_accountpaymoneydetails"
         " when (select count(*) from member_accountpaymoneydetails where intADID=new.intADID) >= 1"
         " begin select raise(abort, 'forced failure'); end");
    const QString before = snapshot();

    if (insideCallerUnit)
        dm_DAO->BeginTransaction();
    // The text raised in the database has to reach the caller unchanged.
    QCOMPARE(errorOf([&] { consume(ledger, acc, Money(), M("10")); }), QStringLiteral("forced failure"));
    if (insideCallerUnit) {
        // The caller still decides; even a caller that commits keeps none of
        // the failed booking.
        QVERIFY(dm_DAO->OwnsTransaction());
        // The undo must reach back only to the start of the booking and leave the caller's
        // transaction open.
        QCOMPARE(snapshot(), before);
        dm_DAO->CommitTransaction();
    }
    QCOMPARE(snapshot(), before);
    QCOMPARE(remainderOf(d1), M("6"));
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));

    // The same booking goes through once the fault is gone.
    exec("drop trigger fail_second_match");
    // Shows that the failed attempt left nothing that blocks a new one: 12 - 10 = 2.
    QVERIFY(consume(ledger, acc, Money(), M("10")) > 0);
    QCOMPARE(balanceOf(ledger, acc), M("2"));
}

// Several movements in one unit stand or fall together. Inside it the balance goes 50, 70, 10 and
// back to 70, and the rollback must return to the state of the 50.
void tst_dm_DAO_Ledger::callerUnitRollsBackAllMovements()
{
    const int acc = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("50"), Money(), M("50"));
    const QString before = snapshot();

    dm_DAO->BeginTransaction();
    QVERIFY(dm_DAO->OwnsTransaction());
    // A second begin while one is open changes nothing.
    dm_DAO->BeginTransaction();
    const int dep = dm_DAO->DepositAccount(acc, "D2", M("20"), Money(), M("20"));
    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("60"), Money(), "C", false);
    QVERIFY(dep > 0 && mov > 0);
    dm_DAO->CancelConsumption(mov);
    // Deposit, consumption and cancellation each could have ended the transaction; it has to be
    // still open after all three.
    QVERIFY(TransactionGuard::isOpen(DMSys->Connection().connectionName()));
    dm_DAO->RollbackTransaction();
    QVERIFY(!dm_DAO->OwnsTransaction());
    QCOMPARE(snapshot(), before);

    // Commit and rollback without an owned transaction do nothing; a unit
    // opened by someone else is left to its owner.
    dm_DAO->CommitTransaction();
    dm_DAO->RollbackTransaction();
    {
        // This guard owns the transaction. It is never committed, so it rolls back at the end of
        // the block and takes the deposit of 5 with it.
        TransactionGuard outer(DMSys->Connection());
        dm_DAO->BeginTransaction();
        // Joining a unit opened elsewhere gives no right to end it, so the CommitTransaction()
        // below must have no effect.
        QVERIFY(!dm_DAO->OwnsTransaction());
        dm_DAO->DepositAccount(acc, "D3", M("5"), Money(), M("5"));
        dm_DAO->CommitTransaction();
        QVERIFY(TransactionGuard::isOpen(DMSys->Connection().connectionName()));
    }
    QCOMPARE(snapshot(), before);
}

// The amounts are doubles and are compared as whole cents. The result is 0, 1 or -1.
void tst_dm_DAO_Ledger::compareMoney_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << 12.3 << 12.30 << 0;
    QTest::newRow("greater") << 12.31 << 12.3 << 1;
    QTest::newRow("smaller") << 12.29 << 12.3 << -1;
    QTest::newRow("within half a cent") << 12.304 << 12.30 << 0;
    // Half a cent rounds away from zero, as money is shown.
    QTest::newRow("half a cent up") << 1.005 << 1.01 << 0;
    // As a double 1.005 is slightly below its decimal value, so plain rounding to cents would give
    // 1.00. It has to count as 1.01 and therefore be greater than 1.00.
    QTest::newRow("half a cent, not down") << 1.005 << 1.00 << 1;
    QTest::newRow("half a cent above an odd cent") << 1.015 << 1.02 << 0;
    QTest::newRow("negative half a cent") << -1.005 << -1.01 << 0;
    QTest::newRow("negative smaller") << -1.02 << -1.01 << -1;
    // 0.1 + 0.2 is slightly more than 0.3 as a double, but both are 30 cents.
    QTest::newRow("float noise") << 0.1 + 0.2 << 0.3 << 0;
}

void tst_dm_DAO_Ledger::compareMoney()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, result);
    QCOMPARE(Tdm_DAO::CompareMoney(a, b), result);
    // Swapping the arguments must flip the sign, so the function can be used for ordering.
    QCOMPARE(Tdm_DAO::CompareMoney(b, a), -result);
}

void tst_dm_DAO_Ledger::balancesOfMissingAccountAreZero()
{
    // Movements of an account row that is gone do not count, and the
    // recalculation writes nothing.
    exec("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney)"
         " values (77, 1, 1, 10)");
    // Everything starts at 1 so that the zeros below must have been written by the getters and
    // can't be left over.
    Money money = M("1"), times = M("1"), fund = M("1"), minimum = M("1"), paid = M("1");
    dm_DAO->GetAccountSurplus(77, &money, &times, &fund, &minimum);
    QCOMPARE(money, Money());
    QCOMPARE(times, Money());
    QCOMPARE(fund, Money());
    QCOMPARE(minimum, Money());
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(77, &paid), Money());
    QCOMPARE(paid, Money());
    QCOMPARE(dm_DAO->GetAccountTimesSurplus(77), 0);
    dm_DAO->RecalcAccount(77);
    dm_DAO->RecalcAccountWhole(77, 3);
    // The recalculation must not create the missing account row either.
    QCOMPARE(scalar("select count(*) from Member_Account").toInt(), 0);
}

void tst_dm_DAO_Ledger::movementsRecordTheOperator()
{
    const int acc = newAccount(1);
    // Booked before anyone is logged on, so this row keeps "-"; setting the user later must not
    // change it.
    const int before = dm_DAO->DepositAccount(acc, "T001", M("100"), Money(), M("100"));
    TCurrentUser user;
    user.UserID = "12";
    user.UserName = "收银员";
    DMSys->SetCurrentUser(user);
    const int after =
        dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("30"), Money(), "S001", false, nullptr);
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec(
        QString("SELECT intID, vhrOPMan FROM Member_AccountDetail WHERE intID IN (%1, %2) ORDER BY intID")
            .arg(before)
            .arg(after)));
    QVERIFY(q.next());
    // Sorted by number, the deposit comes first and the consumption second.
    QCOMPARE(q.value(1).toString(), QString("-"));
    QVERIFY(q.next());
    // The movement records the user's ID and not the name.
    QCOMPARE(q.value(1).toString(), QString("12"));
}

KORVANE_TEST_MAIN(tst_dm_DAO_Ledger)

} // namespace tst_dm_DAO_Ledger_unit
#include "tst_dm_DAO_Ledger.moc"
