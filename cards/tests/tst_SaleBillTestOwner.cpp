// The sale bill's card handlers that the frame tests use: they answer as the
// sale bill does, over the real member module, account manager and ledger.
#include "cards/AccountRecords.h"
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/SaleBillTestOwner.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_SaleBillTestOwner_unit {

using namespace AccountTest;

namespace {

// Creates a card type, then a member, then the card, since the card row needs both ids. Sale type
// 3 is the package card, whose type keeps a minimum of 20; others keep 0. Each card starts with a
// credit of 15, 6 times and a points rate of 10, figures that the tests below rely on.
int newCard(int saleType, const QString& cardNo, int status = 0)
{
    const int type = insert("insert into Member_CardType (vhrName, decJFRate, decAccountMinimumMoney)"
                            " values ('金卡', 10, ?)",
                            {saleType == 3 ? 20 : 0});
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
    return insert(
        "insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intCardTypeID, intStatus,"
        " decCredit, intTime) values (?, ?, ?, ?, ?, 15, 6)",
        {saleType, cardNo, member, type, status});
}

// Reads one named field from an argument record in text form, the shape in which the handlers
// return summaries and payment lines.
QString value(const QString& text, const char* name)
{
    return TArgRecord(text).Value(QLatin1String(name));
}

} // namespace

class tst_SaleBillTestOwner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cardSummaries();
    void packageCardPaymentsAndTheirUndo();
    void awardedPoints_data();
    void awardedPoints();

private:
    // Created in init() and deleted in cleanup(), after everything else there.
    TestHome* m_home = nullptr;
};

// The order matters: the data access object is bound to the connection owned by DMSys, so DMSys
// must exist first. cleanup() deletes in the reverse order, so nothing outlives what it was built
// on.
void tst_SaleBillTestOwner::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    dm_AccountMgr = new Tdm_AccountMgr;
}

void tst_SaleBillTestOwner::cleanup()
{
    delete dm_AccountMgr;
    delete DM_Member;
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// Compares the summaries of a money card and a package card, then looks cards up by number.
void tst_SaleBillTestOwner::cardSummaries()
{
    const int money = newCard(1, "0001");
    dm_DAO->DepositToCardMoney(money, "K0", M("80"), M("80"));
    const int package = newCard(3, "0002");
    TCardDepositLine stored;
    // Item -1 with no times makes this a stored-money line, in contrast to a line for a particular
    // item.
    stored.Set(-1, Money(), M("50"), M("50"));
    dm_AccountMgr->DepositToCardAccounts(package, "K0", {stored.Text()});
    newCard(1, "0003", 1);

    TSaleBillTestOwner owner;
    owner.SetCard(money);
    const QString m = owner.GetPaymentCardSummary(money);
    QCOMPARE(value(m, "sCardNo"), QStringLiteral("0001"));
    QCOMPARE(value(m, "sMemberName"), QStringLiteral("张三"));
    QCOMPARE(value(m, "bIsMoneyCard"), QStringLiteral("True"));
    QCOMPARE(value(m, "bTimeCard"), QStringLiteral("False"));
    QCOMPARE(value(m, "fValidSurplusMoney"), QStringLiteral("80"));
    QCOMPARE(value(m, "fValidCreditMoney"), QStringLiteral("15"));
    QCOMPARE(value(m, "nVaildSurplusTime"), QStringLiteral("6"));
    // An unknown card id gives an empty summary, not an error.
    QCOMPARE(owner.GetPaymentCardSummary(9999), QString());

    // A package bill answers with the account manager's summary.
    owner.SetCard(package);
    QCOMPARE(value(owner.GetPaymentCardSummary(package), "fTotalAccountSurplus"), QStringLiteral("50"));

    QCOMPARE(owner.FindActiveCardIDByNumber("0001"), money);
    // Card 0003 exists but has status 1, so the search for active cards answers 0. A number
    // containing a quote likewise matches nothing and raises no SQL error.
    QCOMPARE(owner.FindActiveCardIDByNumber("0003"), 0);
    QCOMPARE(owner.FindActiveCardIDByNumber("0'1"), 0);

    // Money cards are charged by the member module; a test that clears the
    // handler is told.
    owner.ChargeCardForSale = nullptr;
    QVERIFY(errorOf([&] {
                owner.SetCard(money);
                owner.PayFromStoredValue(false, money, nullptr, M("10"));
            }).contains("ChargeCardForSale"));
}

// Pays from a package card once with stored money and once with times, undoes both, and expects
// the card to end as it began.
void tst_SaleBillTestOwner::packageCardPaymentsAndTheirUndo()
{
    const int card = newCard(3, "0002");
    TCardDepositLine stored, times;
    stored.Set(-1, Money(), M("100"), M("100"));
    // Five times of item 7, with 100 and 50 as the two money figures. The balance of 200 below is
    // the stored 100 plus this line's 100, while the 50 sets what a used time costs in funds.
    times.Set(7, M("5"), M("100"), M("50"));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text(), times.Text()});
    const QString account = scalar("select intAccountID from Card_AccountSet where intItemID=7").toString();

    TSaleBillTestOwner owner;
    owner.SetCard(card);
    QCOMPARE(owner.shownBalance, M("200"));
    QVERIFY(owner.GetCardTimeItems(card));

    // The card type keeps 20 on the card: 180 of the 200 may be spent.
    QCOMPARE(errorOf([&] { owner.PayFromStoredValue(false, card, nullptr, M("180.01")); }),
             QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额"));
    Money real;
    // The return value identifies the booking for the later undo, and the amount actually taken
    // comes back through the pointer.
    const int detail = owner.PayFromStoredValue(false, card, &real, M("30"));
    QVERIFY(detail > 0);
    QCOMPARE(real, M("30"));

    QStringList lines = {TArgRecord(QString("id=3;accountid=%1;time=2").arg(account)).Text()};
    // The call writes its results back into the line. Two of five times use 2/5 of the 50, so
    // FundMoney is 20, and DetailID names the account movement.
    owner.PayWithTimeItems(false, card, lines, owner.billCode);
    QCOMPARE(value(lines[0], "FundMoney"), QStringLiteral("20"));
    const int consumption = value(lines[0], "DetailID").toInt();
    // The undo of a times payment is given the payment detail, 12, and not the account movement.
    // This row links the two and must exist before the cancellation.
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (12, ?)",
         {consumption});

    // The stored-money undo takes the account movement itself, whereas the times undo takes
    // payment detail 12 with the 2 times and 40, which is 2/5 of the line's 100.
    owner.CancelPaymentBooking(2, detail, 0, M("30"));
    owner.CancelPaymentBooking(7, 12, 2, M("40"));
    // The card is set again before the shown balance is compared, so the figure reflects the state
    // after both undos.
    owner.SetCard(card);
    QCOMPARE(owner.shownBalance, M("200"));
    QCOMPARE(moneyAt("select decTimeSurplus from Member_Account where intID=?", {account}), M("5"));
}

// Points are the money paid divided by the card type's rate of 10: 50 gives 5.00, and 12.34 gives
// 1.234, kept as 1.23. The last column says whether they must also be entered on the card, which
// is separate from whether any are computed.
void tst_SaleBillTestOwner::awardedPoints_data()
{
    QTest::addColumn<bool>("checkOnly");
    QTest::addColumn<int>("payMode");
    QTest::addColumn<QString>("realMoney");
    QTest::addColumn<QString>("points");
    QTest::addColumn<bool>("booked");
    QTest::newRow("cash") << false << 1 << "50"
                          << "5.00" << true;
    QTest::newRow("member credit") << false << 10 << "12.34"
                                   << "1.23" << true;
    QTest::newRow("check-only computes only") << true << 2 << "50"
                                              << "5.00" << false;
    QTest::newRow("points pay no points") << false << 3 << "50"
                                          << "0.00" << false;
    QTest::newRow("nothing paid") << false << 6 << "0"
                                  << "0.00" << false;
}

void tst_SaleBillTestOwner::awardedPoints()
{
    QFETCH(bool, checkOnly);
    QFETCH(int, payMode);
    QFETCH(QString, realMoney);
    QFETCH(QString, points);
    QFETCH(bool, booked);
    const int card = newCard(1, "0001");
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    Money earned;
    const int detail = owner.AwardPaymentPoints(checkOnly, payMode, &earned,
                                                M(realMoney.toLatin1().constData()), Money(), card);
    QCOMPARE(earned.toString(), points);
    // A positive id stands for a booking; a check-only call or zero points must not return one.
    QCOMPARE(detail > 0, booked);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card).toString(), booked ? points : QStringLiteral("0.00"));
    // The cancellation runs for rows without a booking too. In the check-only row earned is 5.00
    // but nothing was entered, so the surplus must stay at 0.00 and not drop to -5.00.
    owner.CancelAwardedPoints(detail, earned);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card).toString(), QStringLiteral("0.00"));
}

KORVANE_TEST_MAIN(tst_SaleBillTestOwner)

} // namespace tst_SaleBillTestOwner_unit
#include "tst_SaleBillTestOwner.moc"
