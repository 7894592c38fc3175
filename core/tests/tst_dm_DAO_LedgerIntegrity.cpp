// The member account ledger under stress: withdrawals that would take more
// than an account holds, amounts below the cent, a caller's unit that the
// database rolled back by itself, two programs booking on one account,
// random sequences of bookings against the ledger's invariants, the repair
// of the kept sums and the announcements of changed accounts.
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QThread>
#include <QtTest>
#include <sqlite3.h>

namespace tst_dm_DAO_LedgerIntegrity_unit {

using namespace AccountTest;

namespace {

const QString kOverdrawn = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
const QString kOverdrawnTimes = QStringLiteral("账户次数不足或透支额度不足");
const QString kOverdrawnWhole = QStringLiteral("账户余额不足或透支额度不足");
const QString kWithdrawRefused = QStringLiteral("账户余额不足或取款后余额低于账户最低限额");
const QString kConsumptionGone = QStringLiteral("消费明细不存在或已取消");
const QString kDepositGone = QStringLiteral("账户明细不存在或已取消");
const QString kDepositUsed = QStringLiteral("该存款已被用于扣款,不能取消");

// Booking steps on a money account of the decimal ledger:
//   "D m/p" deposit m paid p, "G m" gift (paid 0), "C m" consumption the
//   balance must cover, "Cc m" consumption on unlimited credit, "U n" cancel
//   the n-th consumption, "W p" fund-mode withdrawal of paid money p,
//   "Wm m" plain withdrawal of money m.
QString book(int account, const QString& step, QList<int>& consumptions)
{
    const QStringList p = step.split(QLatin1Char(' '));
    const QString op = p.at(0);
    const QStringList amounts = p.value(1).split(QLatin1Char('/'));
    const Money a = M(qPrintable(amounts.at(0)));
    const Money b = amounts.size() > 1 ? M(qPrintable(amounts.at(1))) : Money();
    return errorOf([&] {
        if (op == "D")
            dm_DAO->DepositAccount(account, "D", a, Money(), b);
        else if (op == "G")
            dm_DAO->DepositAccount(account, "G", a, Money(), Money());
        else if (op == "C" || op == "Cc")
            consumptions << dm_DAO->ConsumeAccount(account, 3, op == "C" ? Money() : Money::fromInt(-1),
                                                   Money(), a, Money(), "C", false);
        else if (op == "U")
            dm_DAO->CancelConsumption(consumptions.at(p.at(1).toInt() - 1));
        else if (op == "W")
            dm_DAO->WithdrawAccount(account, "W", true, Money(), a);
        else if (op == "Wm")
            dm_DAO->WithdrawAccount(account, "W", false, Money(), a);
        else
            qFatal("unknown step %s", qPrintable(step));
    });
}

// A stored-value account with an opening balance "money/paid".
int accountWithOpening(const QString& opening)
{
    const int acc = newAccount(1);
    const QStringList o = opening.split('/');
    exec("update Member_Account set decStartMoney=?, decStartFundMoney=? where intID=?",
         {o[0].toDouble(), o[1].toDouble(), acc});
    return acc;
}

// A second program on the same database file, booking on a thread of its
// own. Its connection reports the first time it has to wait for the write
// lock; the report (or its end) releases `waiting`.
class SecondProgram
{
public:
    explicit SecondProgram(std::function<int(Tdm_DAO&)> booking) : m_booking(std::move(booking)) {}
    ~SecondProgram()
    {
        if (m_thread)
            m_thread->wait();
    }

    void start()
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    // Waits until the program waits for the write lock or has ended.
    bool waitsOrEnded() { return m_waiting.tryAcquire(1, 30000); }
    void finish() { m_thread->wait(); }
    QString error() const { return m_error; }
    int result() const { return m_result; }

private:
    static int busy(void* arg, int calls)
    {
        auto* self = static_cast<SecondProgram*>(arg);
        if (calls == 0)
            self->m_waiting.release();
        QThread::msleep(2);
        return calls < 10000;
    }

    void run()
    {
        const QString name = QStringLiteral("second_program");
        {
            QSqlDatabase db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), name, 20000);
            const QVariant h = db.driver()->handle();
            sqlite3_busy_handler(*static_cast<sqlite3* const*>(h.constData()), busy, this);
            Tdm_DAO dao;
            dao.BindConnection(db);
            try {
                m_result = m_booking(dao);
            } catch (const std::exception& e) {
                m_error = ErrorText(e);
            }
        }
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        m_waiting.release();
    }

    std::function<int(Tdm_DAO&)> m_booking;
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_waiting;
    QString m_error;
    int m_result = 0;
};

// The invariants of the ledger's rows, checked after a random sequence.
void checkInvariants(const QList<int>& accounts)
{
    for (int account : accounts) {
        // The kept sums and the stored balances are the full recalculation.
        const QString before = snapshot({"Member_Account"});
        dm_DAO->RepairAccount(account);
        QCOMPARE(snapshot({"Member_Account"}), before);
    }

    // Every deposit still standing: its remainders lie between 0 and its
    // amounts, its matches and its remainders add up to exactly its amounts,
    // and once it holds nothing its matches carry exactly its paid part.
    QSqlQuery q(db());
    QVERIFY(q.exec("select d.intID, d.decAccountMoney, d.decSurplus, d.decAccountTime, d.decTimeSurplus,"
                   " d.intAccountTime, d.intTimeSurplus, d.decFundMoney,"
                   " (select sum(cast(round(coalesce(m.decMoney,0)*10000) as integer)) from "
                   "member_accountpaymoneydetails m"
                   "  where m.intPayADID=d.intID),"
                   " (select sum(cast(round(coalesce(m.decTime,0)*10000) as integer)) from "
                   "member_accountpaymoneydetails m"
                   "  where m.intPayADID=d.intID),"
                   " (select sum(coalesce(m.intTime,0)) from member_accountpaymoneydetails m where "
                   "m.intPayADID=d.intID),"
                   " (select sum(cast(round(coalesce(m.decFundMoney,0)*10000) as integer))"
                   "  from member_accountpaymoneydetails m where m.intPayADID=d.intID)"
                   " from Member_AccountDetail d where d.intDataType=1"
                   " and not exists (select 1 from Member_AccountDetail z where z.intRefID=d.intID)"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        const Money amount = Money::fromVariant(q.value(1)), remainder = Money::fromVariant(q.value(2));
        const Money times = Money::fromVariant(q.value(3)), timesLeft = Money::fromVariant(q.value(4));
        const qint64 whole = q.value(5).toLongLong(), wholeLeft = q.value(6).toLongLong();
        const Money fund = Money::fromVariant(q.value(7));
        const Money matched = Money::fromRaw(q.value(8).toLongLong());
        const Money matchedTimes = Money::fromRaw(q.value(9).toLongLong());
        const qint64 matchedWhole = q.value(10).toLongLong();
        const Money matchedPaid = Money::fromRaw(q.value(11).toLongLong());
        const QByteArray where = QByteArray("deposit ") + QByteArray::number(id);
        QVERIFY2(!remainder.isNegative() && remainder <= amount, where);
        QVERIFY2(!timesLeft.isNegative() && timesLeft <= times, where);
        QVERIFY2(wholeLeft >= 0 && wholeLeft <= whole, where);
        QVERIFY2(matched + remainder == amount, where + " money " + matched.toString(4).toLatin1());
        QVERIFY2(matchedTimes + timesLeft == times, where);
        QVERIFY2(matchedWhole + wholeLeft == whole, where);
        QVERIFY2(matchedPaid <= fund, where + " paid " + matchedPaid.toString(4).toLatin1());
        if (remainder.isZero() && timesLeft.isZero() && wholeLeft == 0)
            QVERIFY2(matchedPaid == fund, where + " paid " + matchedPaid.toString(4).toLatin1());
    }

    // Every taking movement still standing carries exactly the money and the
    // paid part of its matches.
    QVERIFY(q.exec("select d.intID, d.decAccountMoney, d.decFundMoney,"
                   " (select sum(cast(round(coalesce(m.decMoney,0)*10000) as integer)) from "
                   "member_accountpaymoneydetails m"
                   "  where m.intADID=d.intID),"
                   " (select sum(cast(round(coalesce(m.decFundMoney,0)*10000) as integer))"
                   "  from member_accountpaymoneydetails m where m.intADID=d.intID)"
                   " from Member_AccountDetail d where d.intDataType in (2, 3, 5)"
                   " and not exists (select 1 from Member_AccountDetail z where z.intRefID=d.intID)"));
    while (q.next()) {
        const QByteArray where = QByteArray("movement ") + q.value(0).toByteArray();
        QVERIFY2(Money::fromVariant(q.value(1)) == Money::fromRaw(q.value(3).toLongLong()), where);
        QVERIFY2(Money::fromVariant(q.value(2)) == Money::fromRaw(q.value(4).toLongLong()), where);
    }

    // A balance is the opening money, plus what the deposits hold, less what
    // the matches without a deposit took: no money sits outside a deposit.
    for (int account : accounts) {
        const Money balance = balanceOf(account);
        const Money held = Money::fromRaw(
            scalar("select coalesce(sum(cast(round(coalesce(decSurplus,0)*10000) as integer)),0)"
                   " from Member_AccountDetail where intAccountID=? and intDataType=1",
                   {account})
                .toLongLong());
        const Money open = moneyAt("select decOpenMoney from Member_Account where intID=?", {account});
        const Money start =
            moneyAt("select coalesce(decStartMoney,0) from Member_Account where intID=?", {account});
        QVERIFY2(balance == start + held - open, QByteArray("account ") + QByteArray::number(account));
    }
}

} // namespace

class tst_dm_DAO_LedgerIntegrity : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void withdrawalTakesNoMoreThanTheAccountHolds_data();
    void withdrawalTakesNoMoreThanTheAccountHolds();
    void openingPaidPartAfterWithdrawals_data();
    void openingPaidPartAfterWithdrawals();
    void timesBoughtInThirdsAddUpExactly_data();
    void timesBoughtInThirdsAddUpExactly();
    void amountsBelowTheCentStayInTheirDeposits();
    void fundModeDepositGivesUpOnlyWhatItHolds();
    void callerUnitRolledBackByTheDatabase();
    void twoProgramsOnOneAccount_data();
    void twoProgramsOnOneAccount();
    void randomSequencesKeepTheInvariants_data();
    void randomSequencesKeepTheInvariants();
    void repairRebuildsTheKeptSums();
    void changedAccountsAreAnnouncedAfterCommit();

private:
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_LedgerIntegrity::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_dm_DAO_LedgerIntegrity::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_LedgerIntegrity::withdrawalTakesNoMoreThanTheAccountHolds_data()
{
    QTest::addColumn<QString>("opening"); // "money/paid"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("balance");

    QTest::newRow("opening 100 (paid 80) and a gift of 1, second 80")
        << "100/80" << QStringList{"G 1", "W 80"} << "W 80" << kWithdrawRefused << "1";
    QTest::newRow("opening 100 (paid 80) and a gift of 1, the gift is no paid money")
        << "100/80" << QStringList{"G 1", "W 80"} << "W 0.01" << kWithdrawRefused << "1";
    QTest::newRow("used deposit, credit left open, first consumption cancelled: 100")
        << "0/0" << QStringList{"D 100/100", "C 100", "Cc 30", "U 1"} << "W 100" << kWithdrawRefused << "70";
    QTest::newRow("used deposit, credit left open, first consumption cancelled: 70")
        << "0/0" << QStringList{"D 100/100", "C 100", "Cc 30", "U 1"} << "W 70" << QString() << "0";
    QTest::newRow("opening partly used by a consumption: its paid part shrinks")
        << "100/80" << QStringList{"Cc 30"} << "W 56.01" << kWithdrawRefused << "70";
    QTest::newRow("opening partly used by a consumption: the rest")
        << "100/80" << QStringList{"Cc 30"} << "W 56" << QString() << "0";
    QTest::newRow("opening withdrawn in plain money, then in fund mode")
        << "100/80" << QStringList{"Wm 100"} << "W 0.01" << kWithdrawRefused << "0";
}

// In every mode a withdrawal gives back no more than the account holds, and
// the paid part it may give back is what the account still holds.
void tst_dm_DAO_LedgerIntegrity::withdrawalTakesNoMoreThanTheAccountHolds()
{
    QFETCH(QString, opening);
    QFETCH(QStringList, steps);
    QFETCH(QString, attempt);
    QFETCH(QString, error);
    QFETCH(QString, balance);

    const int acc = accountWithOpening(opening);
    QList<int> consumptions;
    for (const QString& step : steps)
        QCOMPARE(book(acc, step, consumptions), QString());

    const QString before = snapshot();
    QCOMPARE(book(acc, attempt, consumptions), error);
    if (!error.isEmpty())
        QCOMPARE(snapshot(), before);
    Money paid;
    QCOMPARE(balanceOf(acc, nullptr, &paid), M(qPrintable(balance)));
    QVERIFY(!balanceOf(acc).isNegative());
    // What may still be given back never exceeds the balance (every paid
    // part here was paid for at most its value).
    QVERIFY2(paid <= balanceOf(acc), qPrintable(paid.toString(4)));
    QCOMPARE(moneyAt("select decFundSurplus from Member_Account where intID=?", {acc}), paid);
}

void tst_dm_DAO_LedgerIntegrity::openingPaidPartAfterWithdrawals_data()
{
    QTest::addColumn<QString>("opening"); // "money/paid"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("paid");

    // 30 from the deposit and 40 from the opening, counted fully paid: the
    // opening had paid 40 and gave up 40.
    QTest::newRow("plain from a deposit and the opening")
        << "50/40" << QStringList{"D 30/30", "Wm 70"} << "10"
        << "0";
    QTest::newRow("plain from the opening only") << "50/40" << QStringList{"Wm 20"} << "30"
                                                 << "20";
    QTest::newRow("plain beyond the opening's paid part") << "50/40" << QStringList{"Wm 45"} << "5"
                                                          << "0";
    // 40 of paid money gives up 50 of the opening.
    QTest::newRow("fund from the opening") << "100/80" << QStringList{"W 40"} << "50"
                                           << "40";
    QTest::newRow("plain, then fund") << "100/80" << QStringList{"Wm 30", "W 20"} << "45"
                                      << "30";
    // A consumption's open match takes the opening's paid part in its ratio.
    QTest::newRow("consumption from the opening") << "100/80" << QStringList{"Cc 30"} << "70"
                                                  << "56";
    // A later deposit settles the withdrawal's take: the opening holds its
    // paid part again, the deposit is used up.
    QTest::newRow("plain, then a deposit settles the take")
        << "50/40" << QStringList{"Wm 40", "D 40/40"} << "50"
        << "40";
}

// The paid part an opening balance still holds is what it was less what the
// withdrawals took of it, never below 0 nor above the money left of it; what
// a fund-mode withdrawal may still give back is exactly that.
void tst_dm_DAO_LedgerIntegrity::openingPaidPartAfterWithdrawals()
{
    QFETCH(QString, opening);
    QFETCH(QStringList, steps);
    QFETCH(QString, balance);
    QFETCH(QString, paid);

    const int acc = accountWithOpening(opening);
    QList<int> consumptions;
    for (const QString& step : steps) {
        QCOMPARE(book(acc, step, consumptions), QString());
        checkInvariants({acc});
        Money held;
        const Money money = balanceOf(acc, nullptr, &held);
        QVERIFY2(!held.isNegative() && held <= money, qPrintable(step + ": " + held.toString(4)));
    }
    Money held;
    QCOMPARE(balanceOf(acc, nullptr, &held), M(qPrintable(balance)));
    QCOMPARE(held, M(qPrintable(paid)));
    QCOMPARE(moneyAt("select decFundSurplus from Member_Account where intID=?", {acc}), held);

    // No more paid money goes out in cash than the account holds.
    const QString before = snapshot();
    const Money over = held + M("0.01");
    QCOMPARE(book(acc, "W " + over.toString(), consumptions), kWithdrawRefused);
    QCOMPARE(snapshot(), before);
    if (held > Money()) {
        QCOMPARE(book(acc, "W " + held.toString(), consumptions), QString());
        checkInvariants({acc});
        Money after;
        balanceOf(acc, nullptr, &after);
        QCOMPARE(after, Money());
    }
}

void tst_dm_DAO_LedgerIntegrity::timesBoughtInThirdsAddUpExactly_data()
{
    QTest::addColumn<bool>("lastWithdrawn");
    QTest::newRow("all three used") << false;
    QTest::newRow("the last one withdrawn") << true;
}

// Three times bought for 0.20, taken one at a time: the movements take
// exactly the 0.20 and the paid 0.20 the deposit held.
void tst_dm_DAO_LedgerIntegrity::timesBoughtInThirdsAddUpExactly()
{
    QFETCH(bool, lastWithdrawn);
    const int acc = newAccount(6);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("0.20"), M("3"), M("0.20"));
    QList<int> movements;
    Money equivalents, paidParts;
    for (int i = 0; i < 3; ++i) {
        Money paid, equivalent;
        if (i == 2 && lastWithdrawn)
            movements << dm_DAO->WithdrawAccount(acc, "W", false, M("1"), Money(), &equivalent, &paid);
        else
            movements << dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), Money(), M("1"), "C", false, &paid,
                                                &equivalent);
        equivalents += equivalent;
        paidParts += paid;
    }
    QCOMPARE(equivalents, M("0.20"));
    QCOMPARE(paidParts, M("0.20"));
    Money money;
    for (int id : movements)
        money += detailColumn("decAccountMoney", id);
    QCOMPARE(money, M("0.20"));
    Money times, paid;
    QCOMPARE(balanceOf(acc, &times, &paid), Money());
    QCOMPARE(times, Money());
    QCOMPARE(paid, Money());
    QCOMPARE(detailColumn("decSurplus", dep), Money());
    QCOMPARE(detailColumn("decTimeSurplus", dep), Money());
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {acc}), Money());
}

// Three times bought for 100: the first time used takes 33.3333 of money,
// and the deposit holds 66.6667. A consumption of 33.33 in money takes
// 33.33; the 0.0067 below the cent stays in the deposit that holds it until
// the last times use it up, and the deposit's matches carry exactly its
// money and its paid part.
void tst_dm_DAO_LedgerIntegrity::amountsBelowTheCentStayInTheirDeposits()
{
    const int acc = newAccount(6);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("100"), M("3"), M("100"));
    dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), Money(), M("1"), "C", false);
    QCOMPARE(detailColumn("decSurplus", dep), M("66.6667"));

    const int mov = dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("33.33"), Money(), "C", false);
    QCOMPARE(matchesOf(mov), QStringList{QStringLiteral("%1:33.33:33.33").arg(dep)});
    QCOMPARE(moneyAt("select decMoney from member_accountpaymoneydetails where intADID=?", {mov}),
             M("33.33"));
    QCOMPARE(detailColumn("decSurplus", dep), M("33.3367"));
    QCOMPARE(balanceOf(acc), M("33.3367"));

    // The last two times use the deposit up and take the money it holds.
    Money equivalent;
    dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), Money(), M("2"), "C", false, nullptr, &equivalent);
    QCOMPARE(equivalent, M("33.3367"));
    QCOMPARE(detailColumn("decSurplus", dep), Money());
    QCOMPARE(balanceOf(acc), Money());
    QCOMPARE(moneyAt("select sum(decMoney) from member_accountpaymoneydetails where intPayADID=?", {dep}),
             M("100"));
    QCOMPARE(moneyAt("select sum(decFundMoney) from member_accountpaymoneydetails where intPayADID=?", {dep}),
             M("100"));
    checkInvariants({acc});
}

// A deposit of 120 paid 100 holding 67.45 (56.2083 of paid money) asked for
// 56.21 of paid money gives up its 67.45 and its paid money, nothing more.
void tst_dm_DAO_LedgerIntegrity::fundModeDepositGivesUpOnlyWhatItHolds()
{
    const int acc = newAccount(1);
    const int dep = dm_DAO->DepositAccount(acc, "D", M("120"), Money(), M("100"));
    dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("52.55"), Money(), "C", false);
    QCOMPARE(detailColumn("decSurplus", dep), M("67.45"));

    Money paid;
    const int id = dm_DAO->WithdrawAccount(acc, "W", true, Money(), M("56.21"), nullptr, &paid);
    QCOMPARE(detailColumn("decAccountMoney", id), M("67.45"));
    QCOMPARE(detailColumn("decSurplus", dep), Money());
    QCOMPARE(Tdm_DAO::CompareMoney(paid, M("56.21")), 0);
    QCOMPARE(moneyAt("select sum(decFundMoney) from member_accountpaymoneydetails where intPayADID=?", {dep}),
             M("100"));
    QCOMPARE(balanceOf(acc), Money());
    checkInvariants({acc});
}

// A unit that the database rolled back by itself keeps nothing: the
// bookings that follow refuse instead of committing on their own, and the
// caller's rollback leaves the ledger as it was.
void tst_dm_DAO_LedgerIntegrity::callerUnitRolledBackByTheDatabase()
{
    const int acc = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("50"), Money(), M("50"));
    exec("create trigger rollback_second_consumption before insert on Member_AccountDetail"
         " when new.intDataType=3 and new.vhrOPKey='fail'"
         " begin select raise(rollback, 'disk full'); end");
    const QString before = snapshot();

    dm_DAO->BeginTransaction();
    dm_DAO->DepositAccount(acc, "D2", M("20"), Money(), M("20"));
    QCOMPARE(
        errorOf([&] { dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "fail", false); }),
        QStringLiteral("disk full"));
    QCOMPARE(errorOf([&] { dm_DAO->DepositAccount(acc, "D3", M("30"), Money(), M("30")); }),
             TransactionGuard::LostUnitMessage());
    QCOMPARE(errorOf([&] { dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "C", false); }),
             TransactionGuard::LostUnitMessage());
    QCOMPARE(errorOf([&] { dm_DAO->BeginTransaction(); }), TransactionGuard::LostUnitMessage());
    dm_DAO->RollbackTransaction();
    QCOMPARE(snapshot(), before);

    // A caller that commits is told that nothing was kept.
    dm_DAO->BeginTransaction();
    dm_DAO->DepositAccount(acc, "D2", M("20"), Money(), M("20"));
    QVERIFY(!errorOf([&] {
                 dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "fail", false);
             }).isEmpty());
    QCOMPARE(errorOf([&] { dm_DAO->CommitTransaction(); }), TransactionGuard::LostUnitMessage());
    QCOMPARE(snapshot(), before);
    QVERIFY(dm_DAO->DepositAccount(acc, "D4", M("1"), Money(), M("1")) > 0);
}

void tst_dm_DAO_LedgerIntegrity::twoProgramsOnOneAccount_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("balance");
    QTest::newRow("both consume 80 of 100") << 0 << kOverdrawn << "20";
    QTest::newRow("both withdraw 80 of paid money from 100") << 1 << kWithdrawRefused << "20";
    QTest::newRow("a cancellation waits for the other program") << 2 << QString() << "100";
}

// Two programs book on one account at once: the second waits for the
// first's unit and then sees its booking, so the same money is never spent
// twice, and the wait ends in the booking rather than in a busy error.
void tst_dm_DAO_LedgerIntegrity::twoProgramsOnOneAccount()
{
    QFETCH(int, kind);
    QFETCH(QString, error);
    QFETCH(QString, balance);
    const int acc = newAccount(1);
    const int other = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("100"));
    const int spare = dm_DAO->DepositAccount(other, "D", M("5"), Money(), M("5"));

    const auto booking = [kind, acc, spare](Tdm_DAO& dao) {
        if (kind == 0)
            return dao.ConsumeAccount(acc, 3, Money(), Money(), M("80"), Money(), "C2", false);
        if (kind == 1)
            return dao.WithdrawAccount(acc, "W2", true, Money(), M("80"));
        dao.CancelDeposit(spare);
        return 1;
    };
    SecondProgram second(booking);
    dm_DAO->BeginTransaction();
    if (kind == 2)
        dm_DAO->DepositAccount(other, "D", M("1"), Money(), M("1"));
    else
        booking(*dm_DAO);
    second.start();
    QVERIFY(second.waitsOrEnded());
    dm_DAO->CommitTransaction();
    second.finish();

    QCOMPARE(second.error(), error);
    QCOMPARE(balanceOf(acc), M(qPrintable(balance)));
    Money paid;
    balanceOf(acc, nullptr, &paid);
    QVERIFY(paid <= balanceOf(acc));
    checkInvariants({acc, other});
}

void tst_dm_DAO_LedgerIntegrity::randomSequencesKeepTheInvariants_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 42u, 2024u, 31337u})
        QTest::addRow("seed %u", seed) << seed;
}

// Random bookings, cancellations and withdrawals, alone and in caller units
// that commit or roll back, on accounts of both ledgers with and without
// opening balances and minimum balances: the refusals are the ledger's own
// and the rows keep every invariant.
void tst_dm_DAO_LedgerIntegrity::randomSequencesKeepTheInvariants()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    exec("insert into Member_CardType (intID, vhrCode, decAccountMinimumMoney) values (7, '01', 30)");
    exec("insert into Member_CardInfo (intID, intCardTypeID) values (31, 7)");

    struct Account
    {
        int id;
        int type;
    };
    QList<Account> accounts = {{newAccount(1), 1}, {newAccount(1), 1}, {newAccount(4, 31), 4},
                               {newAccount(6), 6}, {newAccount(2), 2}, {newAccount(3), 3}};
    exec("update Member_Account set decStartMoney=50, decStartFundMoney=40 where intID=?", {accounts[1].id});
    exec("update Member_Account set decStartMoney=20, decStartTime=4, decStartFundMoney=12 where intID=?",
         {accounts[3].id});
    QList<int> ids;
    for (const Account& a : accounts)
        ids << a.id;

    const QStringList refusals = {kOverdrawn,       kOverdrawnTimes, kOverdrawnWhole, kWithdrawRefused,
                                  kConsumptionGone, kDepositGone,    kDepositUsed};
    QHash<int, QList<int>> deposits, consumptions;
    const auto amount = [&](int maxUnits) {
        // Whole cents mostly, now and then four decimals.
        const qint64 cents = rng.bounded(1, maxUnits * 100);
        return rng.bounded(4) == 0 ? Money::fromRaw(cents * 100 + rng.bounded(100))
                                   : Money::fromRaw(cents * 100);
    };
    const auto pick = [&](const QList<int>& list) {
        return list.isEmpty() ? 0 : list.at(rng.bounded(list.size()));
    };

    const auto step = [&] {
        const Account& a = accounts.at(rng.bounded(accounts.size()));
        const bool whole = a.type == 2 || a.type == 3;
        const int op = rng.bounded(10);
        const Money limit = rng.bounded(3) == 0 ? Money::fromInt(-1) : Money::fromInt(rng.bounded(3) * 10);
        const QString error = errorOf([&] {
            if (op <= 2) {
                const Money money = amount(120);
                const Money paid = money.mulRatio(rng.bounded(0, 5), 4);
                if (whole)
                    deposits[a.id] << dm_DAO->DepositAccountWhole(a.id, 0, "D", paid, money);
                else if (a.type == 6)
                    deposits[a.id] << dm_DAO->DepositAccount(a.id, "D", money,
                                                             Money::fromInt(rng.bounded(1, 7)), paid);
                else
                    deposits[a.id] << dm_DAO->DepositAccount(a.id, "D", money, Money(), paid);
            } else if (op <= 5) {
                const bool checkOnly = rng.bounded(8) == 0;
                int id = 0;
                if (whole)
                    id = dm_DAO->ConsumeAccountWhole(a.id, -1, limit, amount(60), 0, "C", checkOnly);
                else if (a.type == 6)
                    id = dm_DAO->ConsumeAccount(a.id, 3, limit, Money::fromInt(rng.bounded(2) - 1), Money(),
                                                Money::fromRaw(rng.bounded(1, 8) * 5000), "C", checkOnly);
                else
                    id = dm_DAO->ConsumeAccount(a.id, 3, limit, Money::fromInt(-1), amount(60), Money(), "C",
                                                checkOnly);
                if (id > 0)
                    consumptions[a.id] << id;
            } else if (op == 6) {
                if (whole)
                    return;
                if (a.type == 6)
                    dm_DAO->WithdrawAccount(a.id, "W", rng.bounded(2) == 0,
                                            Money::fromRaw(rng.bounded(1, 6) * 5000), amount(20));
                else
                    dm_DAO->WithdrawAccount(a.id, "W", rng.bounded(2) == 0, Money(), amount(60));
            } else if (op <= 8) {
                const int id = pick(consumptions.value(a.id));
                if (id == 0)
                    return;
                if (whole)
                    dm_DAO->CancelConsumptionWhole(id);
                else
                    dm_DAO->CancelConsumption(id);
            } else {
                const int id = pick(deposits.value(a.id));
                if (id != 0)
                    dm_DAO->CancelDeposit(id);
            }
        });
        if (!error.isEmpty() && !refusals.contains(error) && error != QStringLiteral("调用参数有误"))
            QFAIL(qPrintable(QStringLiteral("unexpected error: ") + error));
    };

    for (int round = 0; round < 40; ++round) {
        if (rng.bounded(4) == 0) {
            // A caller's unit of a few bookings that commits or rolls back.
            const QString before = snapshot();
            dm_DAO->BeginTransaction();
            for (int i = 0, n = rng.bounded(1, 4); i < n; ++i)
                step();
            if (rng.bounded(2) == 0) {
                dm_DAO->RollbackTransaction();
                QCOMPARE(snapshot(), before);
            } else {
                dm_DAO->CommitTransaction();
            }
        } else {
            for (int i = 0; i < 5; ++i)
                step();
        }
        if (QTest::currentTestFailed())
            return;
    }
    checkInvariants(ids);
}

// The kept sums are rebuilt from the rows by the repair; a movement that
// another part writes with plain SQL (an opening record) counts at once.
void tst_dm_DAO_LedgerIntegrity::repairRebuildsTheKeptSums()
{
    const int acc = newAccount(1);
    dm_DAO->DepositAccount(acc, "D", M("100"), Money(), M("80"));
    dm_DAO->ConsumeAccount(acc, 3, Money::fromInt(-1), Money(), M("130"), Money(), "C", false);
    const QString kept = snapshot({"Member_Account"});
    exec("update Member_Account set decDetailMoney=0, decOpenMoney=5, decMoneySurplus=1, decFundSurplus=9"
         " where intID=?",
         {acc});
    dm_DAO->RepairAccount(acc);
    QCOMPARE(snapshot({"Member_Account"}), kept);
    QCOMPARE(balanceOf(acc), M("-30"));

    exec("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney,"
         " decSurplus, decFundMoney) values (?, 1, 1, 40, 40, 40)",
         {acc});
    QCOMPARE(balanceOf(acc), M("10"));
}

void tst_dm_DAO_LedgerIntegrity::changedAccountsAreAnnouncedAfterCommit()
{
    QSignalSpy spy(dm_DAO, &Tdm_DAO::AccountChanged);
    const auto announced = [&] {
        QList<int> out;
        for (const QList<QVariant>& args : spy)
            out << args.at(0).toInt();
        spy.clear();
        return out;
    };
    const int acc = newAccount(1);
    const int other = newAccount(2);

    dm_DAO->DepositAccount(acc, "D", M("10"), Money(), M("10"));
    QCOMPARE(announced(), QList<int>{acc});

    // Check-only, refused and failed bookings change nothing.
    dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "C", true);
    QVERIFY(!errorOf([&] {
                 dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("50"), Money(), "C", false);
             }).isEmpty());
    exec("create trigger fail_match before insert on member_accountpaymoneydetails"
         " begin select raise(abort, 'forced failure'); end");
    QVERIFY(!errorOf([&] {
                 dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "C", false);
             }).isEmpty());
    exec("drop trigger fail_match");
    QCOMPARE(announced(), QList<int>());

    // A caller's unit announces each account once, after its commit.
    dm_DAO->BeginTransaction();
    dm_DAO->DepositAccount(acc, "D", M("10"), Money(), M("10"));
    dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("5"), Money(), "C", false);
    dm_DAO->DepositAccountWhole(other, 0, "D", M("3"), M("3"));
    QCOMPARE(announced(), QList<int>());
    dm_DAO->CommitTransaction();
    QCOMPARE(announced(), (QList<int>{acc, other}));

    dm_DAO->BeginTransaction();
    dm_DAO->DepositAccount(acc, "D", M("10"), Money(), M("10"));
    dm_DAO->RollbackTransaction();
    QCOMPARE(announced(), QList<int>());
}

KORVANE_TEST_MAIN(tst_dm_DAO_LedgerIntegrity)

} // namespace tst_dm_DAO_LedgerIntegrity_unit
#include "tst_dm_DAO_LedgerIntegrity.moc"
