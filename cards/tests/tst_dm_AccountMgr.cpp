// The card account manager over the real ledger: single bookings, the batch
// booking and undoing of a bill's card payment lines, counted payments, the
// time items of the bill's card, top-up pay-mode changes and the records.
#include "cards/AccountRecords.h"
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_AccountMgr_unit {

using namespace AccountTest;

namespace {

// The refusal texts are compared in full, so they must match the manager's messages character for
// character. This one is expected when a stored-value payment asks for more than the card can
// cover.
const QString kInsufficientMoney = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
// Expected for point deductions and for charges to a member's credit, which are refused with a
// shorter text than stored-value payments.
const QString kInsufficientWhole = QStringLiteral("账户余额不足或透支额度不足");
// Expected when a counted payment asks for more times than the item's account holds.
const QString kInsufficientTimes = QStringLiteral("账户次数不足或透支额度不足");

// Without an argument the credit limit is stored as NULL. Code and name are the same for each
// member, so tests tell members apart by the returned row id alone.
int newMember(const QVariant& creditLimit = QVariant())
{
    return insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney) values ('M1', '张三', ?)",
                  {creditLimit});
}

// The returned row id is what the manager takes as the card. The member defaults to 0, but a card
// built on newMember() has a real owner.
int newCard(int saleType, const QString& cardNo, int member = 0)
{
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID) values (?, ?, ?)",
                  {saleType, cardNo, member});
}

// An argument text from name/value pairs, in order.
QString text(std::initializer_list<std::pair<const char*, QString>> fields)
{
    // The record codes the values when it writes its text, so a whole record can be nested as a
    // value of another one. Each level of nesting codes the text once more, which batchStops
    // relies on for its placeholders.
    TArgRecord r;
    for (const auto& [name, value] : fields)
        r.SetValue(QLatin1String(name), value);
    return r.Text();
}

// Builds one deposit line: the money credited, the part of it really paid, and optionally the
// number of times. Left out, the times stay an empty text, which the deposit record reads as 0.
QString deposit(int item, const QString& money, const QString& fund, const QString& times = QString())
{
    return text(
        {{"ItemID", QString::number(item)}, {"Money", money}, {"FundMoney", fund}, {"FundTime", times}});
}

// Reads one value back out of an argument text. The tests use it to look at results that the
// manager wrote into the caller's lines.
QString field(const QString& line, const char* name)
{
    return TArgRecord(line).Value(QLatin1String(name));
}

// Every table a card booking may touch.
QString ledgerState()
{
    // Comparing two of these snapshots proves that a refused or check-only call left no trace. A
    // table missing from the list would let a stray booking pass unseen, so a table newly written
    // by card bookings belongs here too.
    return snapshot({"Member_Account", "Member_AccountDetail", "member_accountpaymoneydetails",
                     "Card_AccountSet", "Member_CardInfo", "Member_Info", "Sale_BillPayDetails"});
}

} // namespace

// Qt calls init before and cleanup after each test function and each data row, so no test may
// count on cards or balances left by another. A slot ending in _data supplies the rows for the
// slot of the same name.
class tst_dm_AccountMgr : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void payFromCardMoney();
    void checkOnlyBatchBooksNothing();
    void batchBooksAndCancelTakesBack();
    void batchStops_data();
    void batchStops();
    void batchInsideCallersTransaction();
    void countedPaymentBooksTimes();
    void batchCancelGivesBackWhatTheCommitTook();
    void timeItemPaymentCancelIsOneUnit();
    void timeItemsOfTheBillsCard();
    void topUpPayModeChange();
    void depositErrorReachesCaller();
    void flags_data();
    void flags();
    void recordTexts();

private:
    // A package card holding 100 of stored value, 80 of it paid.
    int packageCard();
    // Goes from the card to its money account and then to that account's surplus, so the check
    // reads the ledger through the DAO and not through the manager under test.
    Money balanceOf(int card) { return dm_DAO->GetAccountMoneySurplus(dm_DAO->GetCardMoneyAccountID(card)); }
    Money pointsOf(int card) { return dm_DAO->GetCardPointsSurplus(card); }

    TestHome* m_home = nullptr;
};

// The order matters: the DAO is bound to the connection that DMSys owns, so DMSys must exist
// first, and the manager comes last because it works through these globals.
void tst_dm_AccountMgr::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    dm_AccountMgr = new Tdm_AccountMgr;
}

// Tears down in the reverse order of init, so nothing outlives the object it depends on. Qt runs
// this even when a check has failed and left the test early.
void tst_dm_AccountMgr::cleanup()
{
    delete dm_AccountMgr;
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// The ratio of 80 paid to 100 credited gives the figures used in the tests: a payment of 60 has a
// paid part of 60 * 80 / 100 = 48.
int tst_dm_AccountMgr::packageCard()
{
    const int card = newCard(3, "P001", newMember());
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(-1, "100", "80")});
    return card;
}

void tst_dm_AccountMgr::payFromCardMoney()
{
    const int card = packageCard();
    // The card has had one deposit so far, so the highest detail id is that deposit. It is kept to
    // check later which deposit the payment was matched against.
    const int depositId = scalar("select max(intID) from Member_AccountDetail").toInt();

    // Check-only computes the paid part and leaves nothing.
    QString before = ledgerState();
    Money paid;
    // With the check-only flag set the returned detail id is 0, since no detail row exists, yet
    // the paid part is still handed back through the pointer.
    QCOMPARE(dm_AccountMgr->PayFromCardMoney(card, "B001", true, M("60"), &paid), 0);
    QCOMPARE(paid, M("48"));
    QCOMPARE(ledgerState(), before);
    QCOMPARE(balanceOf(card), M("100"));

    // More than balance and credit cover: refused, nothing booked.
    QCOMPARE(errorOf([&] { dm_AccountMgr->PayFromCardMoney(card, "B001", false, M("120")); }),
             kInsufficientMoney);
    QCOMPARE(ledgerState(), before);

    // The real booking must give the same paid part as the check-only call before it, and this
    // time it returns the id of a detail row.
    const int detail = dm_AccountMgr->PayFromCardMoney(card, "B001", false, M("60"), &paid);
    QVERIFY(detail > 0);
    QCOMPARE(paid, M("48"));
    QCOMPARE(balanceOf(card), M("40"));
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where intDataType=3").toInt(), 1);
    QCOMPARE(scalar("select vhrOPKey from Member_AccountDetail where intID=?", {detail}).toString(),
             QStringLiteral("B001"));
    // The payment is matched against the deposit it consumes, as deposit id, amount and paid part.
    // The two amounts are what an undo has to put back on that deposit.
    QCOMPARE(matchesOf(detail), QStringList{QString("%1:60.00:48.00").arg(depositId)});

    dm_AccountMgr->CancelCardMoneyPayment(detail);
    QCOMPARE(balanceOf(card), M("100"));
}

// Runs a batch in check-only mode: the lines get their computed results, the detail ids stay 0 and
// the ledger does not change. The line list is passed by reference and filled in place.
void tst_dm_AccountMgr::checkOnlyBatchBooksNothing()
{
    const int card = packageCard();
    const QString c = QString::number(card);
    QStringList lines = {
        text({{"Mode", "1"},
              {"PayMode", "3"},
              {"CardID", c},
              {"ID", "1"},
              {"CentDesc", "10"},
              {"PayMoney", "1"}}),
        text({{"Mode", "2"}, {"PayMode", "3"}, {"CardID", c}, {"ID", "1"}, {"PayMoney", "50"}}),
        text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "2"}, {"PayMoney", "60"}}),
    };
    const QString before = ledgerState();
    // The card holds no points, yet the check accepts the deduction of 10. A real booking of such
    // a line is refused, as batchStops shows, so a passed check does not promise that the commit
    // will succeed.
    const Tdm_AccountMgr::TBatchResult r = dm_AccountMgr->CommitBillPayments(true, "B001", lines, 0.5, false);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(field(lines[0], "DetailID"), QStringLiteral("0"));
    QCOMPARE(field(lines[0], "RealMoney"), QStringLiteral("1"));
    // With the last argument false the points base is the line's own PayMoney: 50 * 0.5 = 25.
    // Payment 1 with its amount of 1 plays no part, although both lines carry ID 1.
    QCOMPARE(field(lines[1], "AddCent"), QStringLiteral("25"));
    QCOMPARE(field(lines[1], "AddCentDetailID"), QStringLiteral("0"));
    // The stored-value payment tells what it would take.
    QCOMPARE(field(lines[2], "DetailID"), QStringLiteral("0"));
    QCOMPARE(field(lines[2], "RealMoney"), QStringLiteral("48"));
    QCOMPARE(ledgerState(), before);
}

// Books a stored-value payment, a credit charge and two points lines in one batch, then undoes
// them all from the result lines. Both directions are checked against the card balance, the points
// and the member's credit.
void tst_dm_AccountMgr::batchBooksAndCancelTakesBack()
{
    const int card = packageCard();
    const QString c = QString::number(card);
    // A second member, separate from the card's owner. The line with PayMode 10 carries this
    // member's id in CardID, not a card id.
    const int member = newMember(500);
    QStringList lines = {
        text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "1"}, {"PayMoney", "60"}}),
        text({{"Mode", "1"},
              {"PayMode", "10"},
              {"CardID", QString::number(member)},
              {"ID", "2"},
              {"PayMoney", "30"}}),
        // Earned by payment 1: its RealMoney (48) is the base with the flag.
        text({{"Mode", "2"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "1"}, {"PayMoney", "60"}}),
        // Points not above 0 book nothing.
        text({{"Mode", "2"}, {"PayMode", "1"}, {"CardID", c}, {"ID", "7"}, {"RealMoney", "0"}}),
    };
    // The last argument now makes the real money of the matching payment the base for points.
    // Lines are matched by ID, so payment 1 must have its RealMoney before the points line is
    // worked out.
    const Tdm_AccountMgr::TBatchResult r = dm_AccountMgr->CommitBillPayments(false, "B002", lines, 0.5, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(field(lines[0], "DetailID").toInt() > 0);
    QCOMPARE(field(lines[0], "RealMoney"), QStringLiteral("48"));
    QCOMPARE(balanceOf(card), M("40"));
    QVERIFY(field(lines[1], "DetailID").toInt() > 0);
    // The base is 48, the paid part of payment 1, and not the 60 on the line: 48 * 0.5 = 24. Using
    // PayMoney would have given 30.
    QCOMPARE(field(lines[2], "AddCent"), QStringLiteral("24"));
    QVERIFY(field(lines[2], "AddCentDetailID").toInt() > 0);
    QCOMPARE(field(lines[3], "AddCentDetailID"), QStringLiteral("0"));
    QCOMPARE(pointsOf(card), M("24"));
    // A charge to the member's credit drives that account below zero: from 0 to -30, within the
    // limit of 500.
    QCOMPARE(Money::fromVariant(scalar(
                 "select decMoneySurplus from Member_Account where intType=2 and intMemberID=?", {member})),
             M("-30"));

    // The undo takes the details the caller stored with the payments.
    QStringList undo;
    for (const QString& line : lines) {
        TArgRecord u(line);
        // The undo record names the payment's booking CardDetailID, while the commit returned it
        // as DetailID. The value is copied under the second name and the rest of the line stays as
        // it was.
        u.SetValue("CardDetailID", u.Value("DetailID"));
        undo << u.Text();
    }
    const Tdm_AccountMgr::TBatchResult back = dm_AccountMgr->CancelBillPayments(undo);
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(balanceOf(card), M("100"));
    QCOMPARE(pointsOf(card), M("0"));
    QCOMPARE(Money::fromVariant(scalar(
                 "select decMoneySurplus from Member_Account where intType=2 and intMemberID=?", {member})),
             M("0"));
    // The points booking is undone by a further detail row that refers to it, and the original row
    // stays. Exactly one such row means the points were taken back once.
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where intRefID=?",
                    {field(lines[2], "AddCentDetailID").toInt()})
                 .toInt(),
             1);
}

// Each row is a batch that must fail at a known line. The line column is the zero-based position
// in the given list, and in most rows a payment that could be booked comes first, so the rollback
// has something to take back.
void tst_dm_AccountMgr::batchStops_data()
{
    QTest::addColumn<QStringList>("lines"); // "$c" stands for the card, "$m" for a member
    QTest::addColumn<bool>("pointsBase");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    const QString pay60 =
        text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", "$c"}, {"ID", "1"}, {"PayMoney", "60"}});
    const QString points =
        text({{"Mode", "2"}, {"PayMode", "2"}, {"CardID", "$c"}, {"ID", "1"}, {"PayMoney", "60"}});
    // The first payment leaves 100 - 60 = 40, which does not cover 50. The points line between the
    // two payments counts as a position, so the expected index is 2 and not 1.
    QTest::newRow("second payment exceeds the balance") << QStringList{pay60, points,
                                                                       text({{"Mode", "1"},
                                                                             {"PayMode", "2"},
                                                                             {"CardID", "$c"},
                                                                             {"ID", "2"},
                                                                             {"PayMoney", "50"}})}
                                                        << false << 2 << kInsufficientMoney;
    QTest::newRow("card id not an integer")
        << QStringList{pay60, text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", "x"}, {"ID", "2"}})} << false
        << 1 << "'x' 不是有效的整数";
    // A missing field reads as an empty text, which is why the message quotes '' as the bad
    // integer.
    QTest::newRow("mode missing") << QStringList{pay60,
                                                 text({{"PayMode", "2"}, {"CardID", "$c"}, {"ID", "2"}})}
                                  << false << 1 << "'' 不是有效的整数";
    QTest::newRow("pay mode not an integer")
        << QStringList{pay60, text({{"Mode", "1"}, {"PayMode", "2.5"}, {"CardID", "$c"}, {"ID", "2"}})}
        << false << 1 << "'2.5' 不是有效的整数";
    // The points line stands first but the batch stops at index 1, so the reported position
    // follows the given list, whatever the kind of line.
    QTest::newRow("payment without id stops among the points")
        << QStringList{points, text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", "$c"}, {"PayMoney", "10"}})}
        << false << 1 << "'' 不是有效的整数";
    // With the points base flag set, a points line needs a payment of the same ID or a RealMoney
    // of its own. ID 9 matches no payment and the line has no RealMoney, so the empty text fails
    // as a number.
    QTest::newRow("points base without payment and without real money")
        << QStringList{pay60, text({{"Mode", "2"}, {"PayMode", "2"}, {"CardID", "$c"}, {"ID", "9"}})} << true
        << 1 << "'' 不是有效的数值";
    // The card was never given points and pay60 earns none, so a deduction of 5 is already too
    // much.
    QTest::newRow("points deducted beyond the balance") << QStringList{pay60, text({{"Mode", "1"},
                                                                                    {"PayMode", "3"},
                                                                                    {"CardID", "$c"},
                                                                                    {"ID", "2"},
                                                                                    {"CentDesc", "5"},
                                                                                    {"PayMoney", "5"}})}
                                                        << false << 1 << kInsufficientWhole;
    // The test gives this member a credit limit of 500, so a charge of 600 from a balance of 0 is
    // over it.
    QTest::newRow("member credit beyond the limit") << QStringList{pay60, text({{"Mode", "1"},
                                                                                {"PayMode", "10"},
                                                                                {"CardID", "$m"},
                                                                                {"ID", "2"},
                                                                                {"PayMoney", "600"}})}
                                                    << false << 1 << kInsufficientWhole;
    // The account holds 5 times and the line asks for 6. The time line is a record inside the
    // payment record, so its placeholder is coded twice.
    QTest::newRow("too few times") << QStringList{pay60, text({{"Mode", "1"},
                                                               {"PayMode", "7"},
                                                               {"CardID", "$c"},
                                                               {"ID", "2"},
                                                               {"PayTimeSet",
                                                                text({{"AccountID", "$t"}, {"Time", "6"}})}})}
                                   << false << 1 << kInsufficientTimes;
}

void tst_dm_AccountMgr::batchStops()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, pointsBase);
    QFETCH(int, line);
    QFETCH(QString, message);

    const int card = packageCard();
    // Adds a time item next to the stored value, so that the row about times has an account to
    // draw on. It is done before the snapshot and so belongs to the expected state.
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(7, "100", "100", "5")});
    const int timeAccount = scalar("select intAccountID from Card_AccountSet where intItemID=7").toInt();
    const int member = newMember(500);
    for (QString& l : lines) {
        // The placeholders sit URL-coded inside the texts ("$" is %24).
        l.replace("%24c", QString::number(card));
        l.replace("%24m", QString::number(member));
        // One level deeper, the percent sign of %24 is itself coded as %25, which makes the
        // placeholder %2524t. The two replacements above cannot match that text by mistake.
        l.replace("%2524t", QString::number(timeAccount));
    }
    // Copied after the placeholders are filled in, since the final check compares the lines with
    // what the manager really received.
    const QStringList given = lines;
    const QString before = ledgerState();
    const Tdm_AccountMgr::TBatchResult r =
        dm_AccountMgr->CommitBillPayments(false, "B003", lines, 1, pointsBase);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QCOMPARE(r.line, line);
    // Nothing of the batch stays, and no line carries results.
    QCOMPARE(ledgerState(), before);
    QCOMPARE(lines, given);
}

// A batch may run inside a transaction that the caller has opened. It must undo its own work on
// failure, leave the caller's work alone, and leave the final commit or rollback to the caller.
void tst_dm_AccountMgr::batchInsideCallersTransaction()
{
    const int card = packageCard();
    const QString c = QString::number(card);
    const QStringList good = {
        text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "1"}, {"PayMoney", "30"}})};
    QStringList bad = good;
    // After the caller's own 10 and the first line's 30, only 60 are left, so this payment of 90
    // fails after the first line has been booked. The balance must then return to 90, not to 100
    // and not to 60.
    bad << text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "2"}, {"PayMoney", "90"}});

    {
        // The caller's own booking survives a failed batch; the batch does
        // not end the caller's unit.
        TransactionGuard caller(db());
        dm_AccountMgr->PayFromCardMoney(card, "OWN", false, M("10"));
        QVERIFY(!dm_AccountMgr->CommitBillPayments(false, "B004", bad, 1, false).ok);
        QCOMPARE(balanceOf(card), M("90"));
        // The guard must still be open here. Had the failed batch ended the transaction, the
        // commit below would no longer cover the caller's own booking.
        QVERIFY(TransactionGuard::isOpen(db().connectionName()));
        caller.commit();
    }
    QCOMPARE(balanceOf(card), M("90"));

    {
        // A batch inside a unit the caller then abandons leaves nothing.
        TransactionGuard caller(db());
        QStringList lines = good;
        // The batch succeeds and the balance of 60 is visible inside the unit. The guard then
        // leaves its scope without a commit, which rolls everything back to 90.
        QVERIFY(dm_AccountMgr->CommitBillPayments(false, "B005", lines, 1, false).ok);
        QCOMPARE(balanceOf(card), M("60"));
    }
    QCOMPARE(balanceOf(card), M("90"));
}

// Pays with times of two items at different prices, checks the money worth of each time line and
// the sum on the payment, and then undoes the payment through its stored links.
void tst_dm_AccountMgr::countedPaymentBooksTimes()
{
    const int card = newCard(3, "P002", newMember());
    dm_AccountMgr->DepositToCardAccounts(card, "K0",
                                         {deposit(7, "100", "100", "5"), deposit(9, "30", "15", "3")});
    const QString item7 = scalar("select intAccountID from Card_AccountSet where intItemID=7").toString();
    const QString item9 = scalar("select intAccountID from Card_AccountSet where intItemID=9").toString();

    // The payment side's kind and extra fields arrive as they are; the
    // manager books each line as a consumption of its Time.
    const QStringList timeLines = {
        text({{"ID", "5"}, {"AccountID", item7}, {"OperateKind", "3"}, {"Time", "2"}}),
        text({{"ID", "6"}, {"AccountID", item9}, {"Time", "1"}})};
    TCardPaymentLine payment(
        text({{"Mode", "1"}, {"PayMode", "7"}, {"CardID", QString::number(card)}, {"ID", "1"}}));
    // The time lines are packed into the single PayTimeSet value of the payment, and the booked
    // lines come back the same way, so results are read by unpacking it again.
    payment.SetPayTimeSet(timeLines);
    QStringList lines = {payment.Text()};
    const Tdm_AccountMgr::TBatchResult r = dm_AccountMgr->CommitBillPayments(false, "B006", lines, 1, false);
    QVERIFY2(r.ok, qPrintable(r.message));

    const QStringList booked = TCardPaymentLine(lines[0]).PayTimeSet();
    QCOMPARE(booked.size(), 2);
    // The incoming kind was 3 and the manager replaced it with 1. In the same way the Time of 2
    // comes back as the line's Money, while the ID passes through untouched.
    QCOMPARE(field(booked[0], "OperateKind"), QStringLiteral("1"));
    QCOMPARE(field(booked[0], "Money"), QStringLiteral("2"));
    QCOMPARE(field(booked[0], "ID"), QStringLiteral("5"));
    // Item 7 was sold at 100 for 5 times and fully paid, so one time is worth 20 and two are worth
    // 40, both as account money and as paid money.
    QCOMPARE(field(booked[0], "FundMoney"), QStringLiteral("40"));
    QCOMPARE(field(booked[0], "AccountMoney"), QStringLiteral("40"));
    // Item 9 was sold at 30 for 3 times with only 15 paid: one time takes 10 of account money, of
    // which 5 is paid money.
    QCOMPARE(field(booked[1], "FundMoney"), QStringLiteral("5"));
    QCOMPARE(field(booked[1], "AccountMoney"), QStringLiteral("10"));
    QVERIFY(field(booked[0], "DetailID").toInt() > 0);
    // The payment's real money is the sum of the paid parts of its time lines: 40 + 5 = 45.
    QCOMPARE(field(lines[0], "RealMoney"), QStringLiteral("45"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {item7}), M("3"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {item9}), M("2"));

    // The undo finds the consumptions through the stored payment line.
    for (const QString& l : booked)
        exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (77, ?)",
             {field(l, "DetailID").toInt()});
    TArgRecord undo(lines[0]);
    // PayDetailID ties the undo to the link rows inserted above, through which the two
    // consumptions are found.
    undo.SetValue("PayDetailID", "77");
    QVERIFY(dm_AccountMgr->CancelBillPayments({undo.Text()}).ok);
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {item7}), M("5"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {item9}), M("3"));
    // The undo gives the times back but does not delete the link rows, so both are still there.
    QCOMPARE(countOf("Sale_PayItemTimeDetails"), 2);
}

// The lines the commit gives back are all the cancel needs: every account
// (stored value, times, points, credit, paid parts) returns to the last unit.
void tst_dm_AccountMgr::batchCancelGivesBackWhatTheCommitTook()
{
    // The amounts in this test are chosen not to divide evenly, so that any rounding difference
    // between booking and undo shows up in the comparison at the end.
    const int member = newMember(500);
    const int card = newCard(3, "P004", member);
    // Paid 100 of 300: every paid share is a third.
    dm_AccountMgr->DepositToCardAccounts(card, "K0",
                                         {deposit(-1, "100", "33.3333"), deposit(7, "100", "33.3333", "3"),
                                          deposit(9, "100", "33.3334", "7")});
    dm_AccountMgr->AddCardPoints(card, "K0", false, M("857.1429"));
    // Creates the credit account before the first snapshot. A row added later by the charge itself
    // would make the two lists differ in length even if every amount had been given back.
    dm_DAO->EnsureMemberCreditAccount(member);
    const QString c = QString::number(card);
    const QString item7 = scalar("select intAccountID from Card_AccountSet where intItemID=7").toString();
    const QString item9 = scalar("select intAccountID from Card_AccountSet where intItemID=9").toString();
    // Lists one text per account in id order: money, times and paid part, then the whole surplus
    // with its paid part. Raw values are used so that formatting cannot hide a small difference.
    const auto balances = [&] {
        QStringList out;
        QSqlQuery q(db());
        q.exec(QStringLiteral("select intID from Member_Account order by intID"));
        while (q.next()) {
            Money money, times, paid, wholePaid;
            dm_DAO->GetAccountSurplus(q.value(0).toInt(), &money, &times, &paid, nullptr);
            const Money whole = dm_DAO->GetAccountMoneySurplus(q.value(0).toInt(), &wholePaid);
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(money.raw())
                       .arg(times.raw())
                       .arg(paid.raw())
                       .arg(whole.raw())
                       .arg(wholePaid.raw());
        }
        return out;
    };
    const QStringList before = balances();

    TCardPaymentLine counted(text({{"Mode", "1"}, {"PayMode", "7"}, {"CardID", c}, {"ID", "1"}}));
    counted.SetPayTimeSet({text({{"ID", "5"}, {"AccountID", item7}, {"Time", "1"}}),
                           text({{"ID", "6"}, {"AccountID", item9}, {"Time", "2"}})});
    // PayMode 10 takes a member id in CardID when it pays (Mode 1), but a card id on the points
    // line (Mode 2), because the points go to a card.
    QStringList lines = {
        counted.Text(),
        text({{"Mode", "1"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "2"}, {"PayMoney", "33.33"}}),
        text({{"Mode", "1"},
              {"PayMode", "3"},
              {"CardID", c},
              {"ID", "3"},
              {"CentDesc", "857.1429"},
              {"PayMoney", "60"}}),
        text({{"Mode", "1"},
              {"PayMode", "10"},
              {"CardID", QString::number(member)},
              {"ID", "4"},
              {"PayMoney", "33.37"}}),
        text({{"Mode", "2"}, {"PayMode", "2"}, {"CardID", c}, {"ID", "2"}, {"PayMoney", "33.33"}}),
        text({{"Mode", "2"}, {"PayMode", "10"}, {"CardID", c}, {"ID", "4"}, {"PayMoney", "33.37"}}),
    };
    const Tdm_AccountMgr::TBatchResult r =
        dm_AccountMgr->CommitBillPayments(false, "B008", lines, 0.07, false);
    QVERIFY2(r.ok, qPrintable(r.message));
    // Makes sure the batch really moved something. Otherwise the final comparison would also pass
    // if neither call did anything.
    QVERIFY(balances() != before);
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {item7}), M("2"));
    // The deduction uses up all 857.1429 points. What remains is earned in this batch: 33.33 *
    // 0.07 = 2.3331 and 33.37 * 0.07 = 2.3359, together 4.669.
    QCOMPARE(pointsOf(card), M("4.669"));

    // The lines go in just as the commit returned them, without CardDetailID or PayDetailID, so
    // the undo has to work from the detail ids inside the lines.
    const Tdm_AccountMgr::TBatchResult back = dm_AccountMgr->CancelBillPayments(lines);
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(balances(), before);
}

// A payment linked to two consumptions is undone completely or not at all. One of them is taken
// back beforehand to make the joint undo fail halfway.
void tst_dm_AccountMgr::timeItemPaymentCancelIsOneUnit()
{
    const int card = newCard(3, "P003", newMember());
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(7, "100", "100", "5")});
    const int account = scalar("select intAccountID from Card_AccountSet where intItemID=7").toInt();
    QStringList ops = {text({{"AccountID", QString::number(account)}, {"OperateKind", "1"}, {"Money", "1"}}),
                       text({{"AccountID", QString::number(account)}, {"OperateKind", "1"}, {"Money", "2"}})};
    dm_AccountMgr->ApplyAccountOperations(card, "B007", false, ops);
    const int first = field(ops[0], "DetailID").toInt();
    const int second = field(ops[1], "DetailID").toInt();
    // The consumptions of 1 and 2 leave 5 - 3 = 2 times, and taking the first one back makes it 3.
    dm_DAO->CancelConsumption(first);
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {account}), M("3"));
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (5, ?), (5, ?)",
         {first, second});

    // The first consumption is taken back already: the payment's undo fails
    // as a whole and says so.
    QVERIFY(!errorOf([] { dm_AccountMgr->CancelTimeItemPayment(5); }).isEmpty());
    // Still 3: if the second consumption had been given back in spite of the error, the account
    // would show 5.
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {account}), M("3"));
    dm_AccountMgr->CancelTimeItemPayment(6); // no links: nothing to do
}

// Follows the manager's list of time items through its states: nothing loaded, loaded for a card,
// cleared, and replaced by loading a card that has no time items.
void tst_dm_AccountMgr::timeItemsOfTheBillsCard()
{
    const int card = newCard(3, "P004", newMember());
    dm_AccountMgr->DepositToCardAccounts(card, "K0",
                                         {deposit(7, "50", "50", "5"), deposit(9, "30", "30", "3")});
    const int plain = packageCard();

    QVERIFY(!dm_AccountMgr->IsTimeCardPayItem(7));
    // The copy is an optional, so before any load the caller gets no list at all, which is
    // different from an empty one.
    QVERIFY(!dm_AccountMgr->CopyTimeCardPayItems(card));
    dm_AccountMgr->LoadTimeCardPayItems(card);
    QVERIFY(dm_AccountMgr->IsTimeCardPayItem(7));
    QVERIFY(dm_AccountMgr->IsTimeCardPayItem(9));
    QVERIFY(!dm_AccountMgr->IsTimeCardPayItem(8));

    // Called with 0, the method returns the list that is loaded at the moment. Each entry has the
    // item id as its object and the account record as its text.
    std::optional<TStringObjectList> copy = dm_AccountMgr->CopyTimeCardPayItems(0);
    // A failed check returns from the test here, so the lines below may use the optional's value
    // without testing it again.
    QVERIFY(copy);
    QCOMPARE(copy->size(), 2);
    QCOMPARE(copy->at(0).object, qintptr(7));
    QCOMPARE(TTimeItemAccountLine(copy->at(1).text).SurplusTime(), M("3"));
    (*copy)[0].object = 8; // the caller's copy
    QVERIFY(!dm_AccountMgr->IsTimeCardPayItem(8));

    dm_AccountMgr->ClearCardCache();
    QVERIFY(!dm_AccountMgr->IsTimeCardPayItem(7));
    QVERIFY(!dm_AccountMgr->CopyTimeCardPayItems(card));

    // A card without time items leaves nothing loaded.
    dm_AccountMgr->LoadTimeCardPayItems(card);
    dm_AccountMgr->LoadTimeCardPayItems(plain);
    QVERIFY(!dm_AccountMgr->IsTimeCardPayItem(7));
    QVERIFY(!dm_AccountMgr->CopyTimeCardPayItems(plain));
}

// Changes a top-up bill from pay mode 1 to mode 10 and back, then tries a charge that the member's
// credit limit does not allow.
void tst_dm_AccountMgr::topUpPayModeChange()
{
    const int member = newMember(150);
    const int line1 = insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney)"
                             " values (2, 41, 1, 100)");
    // Has the same bill id and pay mode as the first line but intType 1. It must stay as it is,
    // which shows that the change picks its rows by type as well as by bill.
    const int saleLine =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney)"
               " values (1, 41, 1, 100)");
    auto modeOf = [](int line) {
        // Joins pay mode and card detail into one text, such as 1/- when no detail is linked.
        // Without the coalesce, a NULL detail would make the whole expression NULL.
        return scalar("select intPayMode || '/' || coalesce(intCardDetailID, '-') from Sale_BillPayDetails"
                      " where intID=?",
                      {line})
            .toString();
    };
    auto surplus = [&] {
        return Money::fromVariant(
            scalar("select decMoneySurplus from Member_Account where intType=2 and intMemberID=?", {member}));
    };

    // Moving to mode 10 charges the 100 to the member's credit and stores the new detail id on the
    // bill line. The limit of 150 leaves room for it.
    dm_AccountMgr->ChangeTopUpPayMode(41, 1, "C0041", member, 0, M("100"), 10);
    QCOMPARE(surplus(), M("-100"));
    const int detail =
        scalar("select intCardDetailID from Sale_BillPayDetails where intID=?", {line1}).toInt();
    QVERIFY(detail > 0);
    QCOMPARE(modeOf(line1), QString("10/%1").arg(detail));
    QCOMPARE(modeOf(saleLine), QStringLiteral("1/-"));

    // Moving back needs the detail id of the charge, so that this booking can be undone. The
    // credit returns to 0 and the link on the bill line is cleared.
    dm_AccountMgr->ChangeTopUpPayMode(41, 10, "C0041", member, detail, M("100"), 1);
    QCOMPARE(surplus(), M("0"));
    QCOMPARE(modeOf(line1), QStringLiteral("1/-"));

    // A charge beyond the limit changes nothing.
    const QString before = ledgerState();
    // 200 is over the limit of 150. The snapshot covers both the ledger and the bill's pay lines,
    // so neither may have been changed before the refusal.
    QCOMPARE(errorOf([&] { dm_AccountMgr->ChangeTopUpPayMode(41, 1, "C0041", member, 0, M("200"), 10); }),
             kInsufficientWhole);
    QCOMPARE(ledgerState(), before);
}

// An error raised by the database during a deposit must reach the caller with its text, and
// account rows prepared before the failing insert must not remain.
void tst_dm_AccountMgr::depositErrorReachesCaller()
{
    const int card = newCard(3, "P005", newMember());
    // The trigger rejects each new detail row, which forces a failure in the middle of the deposit
    // without changing the manager.
    exec("create trigger refuse_deposit before insert on Member_AccountDetail"
         " begin select raise(abort, '存款被拒绝'); end");
    const QString before = ledgerState();
    QVERIFY(errorOf([&] {
                dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(-1, "100", "100")});
            }).contains(QStringLiteral("存款被拒绝")));
    QCOMPARE(ledgerState(), before);
}

// The spellings a boolean field may have: an integer is true unless it is 0, the words are
// accepted too, and an empty field counts as false.
void tst_dm_AccountMgr::flags_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("expected");
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("other integer") << "2" << true;
    QTest::newRow("empty") << "" << false;
}

void tst_dm_AccountMgr::flags()
{
    QFETCH(QString, flag);
    QFETCH(bool, expected);
    QCOMPARE(TCardAccountSummary(text({{"bIsMoneyCard", flag}})).IsMoneyCard(), expected);
}

void tst_dm_AccountMgr::recordTexts()
{
    // Several lines travel inside one value, whatever breaks they use.
    TCardPaymentLine line(text({{"PayTimeSet", "a=1\r\nb=2\nc=3\r\n"}, {"Extra", "x y;z"}}));
    // Both kinds of line break split the value, and the break at the end does not add an empty
    // line.
    QCOMPARE(line.PayTimeSet(), (QStringList{"a=1", "b=2", "c=3"}));
    line.SetPayTimeSet({"a=1", "b=2"});
    QCOMPARE(TCardPaymentLine(line.Text()).PayTimeSet(), (QStringList{"a=1", "b=2"}));
    // The field was written as Extra and is read as extra, so names are matched without regard to
    // case. The value also shows that a space and a semicolon survive the coding.
    QCOMPARE(line.Value("extra"), QStringLiteral("x y;z"));

    // Empty deposit amounts are 0; amounts are written shortest.
    TCardDepositLine d(text({{"ItemID", "-1"}, {"Money", "12.50"}}));
    // FundTime was never given, and a missing amount reads as 0 without raising an error.
    QCOMPARE(d.FundTime(), Money());
    QCOMPARE(d.Amount(), M("12.5"));
    QVERIFY(d.BooksAnything());
    // The item id alone is not a booking: with all three amounts at 0 the line has nothing to
    // book, even though the item is 9.
    d.Set(9, Money(), Money(), Money());
    QVERIFY(!d.BooksAnything());
    QCOMPARE(TArgRecord::MoneyText(M("-0.25")), QStringLiteral("-0.25"));
    QCOMPARE(TArgRecord::MoneyText(M("150")), QStringLiteral("150"));
    // Amounts may arrive in exponent form and must still be read exactly: 1E-4 is 0.0001.
    QCOMPARE(TArgRecord(text({{"Mode", "1E-4"}})).MoneyValue("Mode"), M("0.0001"));
}

KORVANE_TEST_MAIN(tst_dm_AccountMgr)

} // namespace tst_dm_AccountMgr_unit
#include "tst_dm_AccountMgr.moc"
