// Charging a sale to a money card or an old time card, and taking the
// charge back.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_MemberSaleCharges_unit {

using namespace AccountTest;

namespace {

// Inserts card row '0001' directly, so no card module check runs on it. The number is fixed, so a
// test that needs a second card from here must renumber the first.
int newCard(int saleType, const QVariant& status = 0, int times = 0, const QString& reason = QString())
{
    // An empty reason is stored as null and not as an empty text, so a card made without a reason
    // has none in the database either.
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intStatus, intTime, vhrStatusReason)"
                  " values (?, '0001', ?, ?, ?)",
                  {saleType, status, times, reason.isEmpty() ? QVariant() : QVariant(reason)});
}

// A money card of a card type with a minimum balance, holding `balance`
// with `credit` allowed below 0.
int moneyCard(const char* balance, const char* credit, const char* minimum)
{
    // The minimum balance belongs to the card type while the credit belongs to the card, so both
    // rows are needed, and the type comes first because the card refers to its id.
    const int type =
        insert("insert into Member_CardType (vhrName, decAccountMinimumMoney) values ('金卡', ?)",
               {M(minimum).toVariant()});
    const int card = insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intStatus, intCardTypeID,"
                            " decCredit) values (1, '0002', 0, ?, ?)",
                            {type, M(credit).toVariant()});
    // The opening balance is booked through the DAO as a deposit. It is done before a test counts
    // detail rows, so that the count afterwards shows only what the charge added.
    dm_DAO->DepositToCardMoney(card, "K0", M(balance), M(balance));
    return card;
}

// The balance as the member-card query reads it.
Money balance(int card)
{
    // Wraps the member-card query as a subselect and filters on its intID, so the tests check the
    // figure that query works out and not just a stored column.
    return moneyAt("select Balance from (" + TDM_Member::GetMemberCardSql() + ") q where q.intID=?", {card});
}

int timesLeft(int card)
{
    return scalar("select intTime from Member_CardInfo where intID=?", {card}).toInt();
}

} // namespace

// QtTest runs init and cleanup around each test function and around each row of a _data function,
// so no row sees the cards or charges of another. As the class is defined in a .cpp file with
// Q_OBJECT, the moc output must be included after it at the end.
class tst_DM_MemberSaleCharges : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moneyCardDebitOncePerPayment();
    void unusableCardsAreNotCharged_data();
    void unusableCardsAreNotCharged();
    void balanceIsCheckedWhenCharged_data();
    void balanceIsCheckedWhenCharged();
    void reversalByBillCodeStaysOnTheCard();
    void timeCardTimes();
    void timesOfAnUnusableCard_data();
    void timesOfAnUnusableCard();

private:
    // Owned by the test: created anew in init and deleted in cleanup after the objects that were
    // created on top of it.
    TestHome* m_home = nullptr;
};

void tst_DM_MemberSaleCharges::init()
{
    // A fixed local time makes the booking time predictable: the debit test expects exactly
    // 2025-03-05 10:00:00 in dtmOPDateTime.
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); });
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The second value is the user's name, which the debit test finds again as vhrOPMan of the
    // booked row.
    DMSys->SetCurrentUser({QStringLiteral("5"), QStringLiteral("收银员"), QStringLiteral("3"), QString()});
    dm_DAO = new Tdm_DAO;
    // The DAO works on the connection of DMSys, so DMSys must exist before this call.
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
}

// Deletes in the reverse order of init, since the DAO is bound to the connection of DMSys. The
// globals are set back to null so that no pointer to a deleted object stays behind.
void tst_DM_MemberSaleCharges::cleanup()
{
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
    // An empty function takes the fixed clock away again, so the time set in init does not reach
    // tests that run later in the same process.
    TRunDateTime::SetLocalClock({});
}

// Follows one card through charge, repeat, second payment, reversal and new charge. The balance
// runs 200, 140, 140, 130, 190, 130.
void tst_DM_MemberSaleCharges::moneyCardDebitOncePerPayment()
{
    const int card = newCard(1);
    dm_DAO->DepositToCardMoney(card, "K0", M("200"), M("200"));
    // The spy is attached after the deposit, so the single signal counted below can only come from
    // the charge.
    QSignalSpy changed(dm_DAO, &Tdm_DAO::AccountChanged);

    Money charged;
    // A money card is charged by amount, with 0 times. The result is the id of the booked detail
    // row, which the later reversal needs to name this one debit.
    const int detail = DM_Member->ChargeCardForSale(card, M("60"), 0, "B100", &charged);
    QVERIFY(detail > 0);
    QCOMPARE(charged, M("60"));
    QCOMPARE(balance(card), M("140"));
    QCOMPARE(changed.count(), 1);
    // The columns are joined into one text so that a single comparison covers them; in SQL a null
    // in one column would make the whole text null and fail it. The amount is stored as a positive
    // 60, and intProperty -1 marks it as a debit.
    QCOMPARE(scalar("select intDataType || '|' || vhrOPType || '|' || intProperty || '|' || decAccountMoney"
                    " || '|' || vhrOPKey || '|' || vhrOPMan || '|' || dtmOPDateTime"
                    " from Member_AccountDetail where intID=?",
                    {detail})
                 .toString(),
             QStringLiteral("3|前台收银|-1|60|B100|收银员|2025-03-05 10:00:00"));
    // The stored balance of the account follows.
    QCOMPARE(moneyAt("select a.decMoneySurplus from Member_Account a inner join Member_AccountDetail d"
                     " on d.intAccountID=a.intID where d.intID=?",
                     {detail}),
             M("140"));

    // The same payment again books nothing.
    QCOMPARE(DM_Member->ChargeCardForSale(card, M("60"), 0, "B100", &charged), 0);
    // The result 0 above means that no new row was booked: card, bill B100 and amount 60 match a
    // debit that still stands, so the balance stays at 140.
    QCOMPARE(balance(card), M("140"));
    // Another amount of the same bill is another payment.
    const int second = DM_Member->ChargeCardForSale(card, M("10"), 0, "B100", &charged);
    QVERIFY(second > detail);
    QCOMPARE(balance(card), M("130"));

    // A reversed debit no longer blocks the payment: it books again.
    QCOMPARE(DM_Member->ReverseCardCharge(2, card, 0, "B100", detail), detail);
    // The reversed debit stays in the table with intProperty 0, which takes it out of the balance:
    // 130 + 60 = 190.
    QCOMPARE(scalar("select intProperty from Member_AccountDetail where intID=?", {detail}).toInt(), 0);
    QCOMPARE(balance(card), M("190"));
    // The id is above both earlier ones, so this is a fresh row and not the reversed one set back
    // to -1.
    QVERIFY(DM_Member->ChargeCardForSale(card, M("60"), 0, "B100", &charged) > second);
    QCOMPARE(balance(card), M("130"));
}

// Each row gives the kind of card, its state, the number of detail rows the charge should book (0
// or 1) and the error text, which is empty where no error is expected.
void tst_DM_MemberSaleCharges::unusableCardsAreNotCharged_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("refusal");

    // A null status counts as usable, just like 0.
    QTest::newRow("money card without status") << 1 << QVariant() << "" << 1 << "";
    // The reason alone does not block a card. With status 0 the card is charged even though a
    // reason is stored.
    QTest::newRow("exchanged money card") << 1 << QVariant(0) << "换卡" << 1 << "";
    QTest::newRow("lost money card") << 1 << QVariant(1) << "挂失" << 0 << "会员卡【0001】已挂失,不能扣款";
    QTest::newRow("returned money card")
        << 1 << QVariant(1) << "退卡" << 0 << "会员卡【0001】已退卡,不能扣款";
    // Status 1 without a reason falls back to the wording for a stopped card.
    QTest::newRow("stopped money card") << 1 << QVariant(1) << "" << 0 << "会员卡【0001】已停用,不能扣款";
    QTest::newRow("lost time card") << 2 << QVariant(1) << "挂失" << 0 << "会员卡【0001】已挂失,不能扣款";
    // Neither charged nor refused: the call returns 0 without an error.
    QTest::newRow("package card") << 3 << QVariant(0) << "" << 0 << "";
    // Sale type 0 stands for a card that is not inserted at all; the test then uses an id that no
    // row has.
    QTest::newRow("card not found") << 0 << QVariant(0) << "" << 0 << "没有找到会员卡,不能扣款";
}

// A card that cannot be charged is refused with its state, never answered
// with a charge that books nothing; package cards are not this module's.
void tst_DM_MemberSaleCharges::unusableCardsAreNotCharged()
{
    QFETCH(int, saleType);
    QFETCH(QVariant, status);
    QFETCH(QString, reason);
    QFETCH(int, result);
    QFETCH(QString, refusal);
    // The database is new for each row, so id 999 cannot exist. The 5 times matter only for the
    // time card, which must still have them after the refusal.
    const int card = saleType ? newCard(saleType, status, 5, reason) : 999;
    if (saleType == 1)
        dm_DAO->DepositToCardMoney(card, "K0", M("100"), M("100"));
    // Counted after the deposit, so the difference further down is the work of the charge alone.
    const int before = countOf("Member_AccountDetail");
    Money charged;
    int detail = 0;
    // If the call ends in an error, the assignment inside the lambda never happens and detail
    // keeps its 0. A time card is asked for 1 time, the others for 0 times and the amount of 25.
    const QString error = errorOf(
        [&] { detail = DM_Member->ChargeCardForSale(card, M("25"), saleType == 2 ? 1 : 0, "B7", &charged); });
    QCOMPARE(error, refusal);
    // The id of a booked row is not known beforehand, so a positive id is reduced to 1. Other
    // values are compared as they are: a -1 would fail here and not pass as 0.
    QCOMPARE(detail > 0 ? 1 : detail, result);
    // The amount is handed back in each row, refused cards and the missing card included, so a
    // caller cannot tell from it whether something was booked.
    QCOMPARE(charged, M("25"));
    QCOMPARE(countOf("Member_AccountDetail") - before, result);
    if (saleType == 2)
        QCOMPARE(timesLeft(card), 5);
}

// Without a minimum a charge may use balance plus credit: 100 + 50 allows 150 but not 150.01. With
// a minimum the credit no longer helps: 100 - 80 leaves exactly the 20 required, while 80.01 would
// leave 19.99.
void tst_DM_MemberSaleCharges::balanceIsCheckedWhenCharged_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal");
    // The two refusals have different texts, so the rows also show which of the two limits stopped
    // the charge.
    const QString overdrawn = QStringLiteral("账户余额不足或透支额度不足");
    const QString belowMinimum = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
    QTest::newRow("the whole balance") << "100"
                                       << "0"
                                       << "0"
                                       << "100"
                                       << "";
    QTest::newRow("a cent more") << "100"
                                 << "0"
                                 << "0"
                                 << "100.01" << overdrawn;
    QTest::newRow("within the credit") << "100"
                                       << "50"
                                       << "0"
                                       << "150"
                                       << "";
    QTest::newRow("beyond the credit") << "100"
                                       << "50"
                                       << "0"
                                       << "150.01" << overdrawn;
    QTest::newRow("down to the minimum") << "100"
                                         << "50"
                                         << "20"
                                         << "80"
                                         << "";
    QTest::newRow("below the minimum, credit or not") << "100"
                                                      << "50"
                                                      << "20"
                                                      << "80.01" << belowMinimum;
}

// The charge tests the balance as it is when it books, not as a bill saw it.
void tst_DM_MemberSaleCharges::balanceIsCheckedWhenCharged()
{
    QFETCH(QString, held);
    QFETCH(QString, credit);
    QFETCH(QString, minimum);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    // The pointers from qPrintable live until the end of the full expression, so they may be used
    // directly as arguments but must not be stored in variables first.
    const int card = moneyCard(qPrintable(held), qPrintable(credit), qPrintable(minimum));
    const int before = countOf("Member_AccountDetail");
    Money charged;
    int detail = 0;
    QCOMPARE(errorOf([&] {
                 detail = DM_Member->ChargeCardForSale(card, M(qPrintable(amount)), 0, "B8", &charged);
             }),
             refusal);
    QCOMPARE(detail > 0, refusal.isEmpty());
    QCOMPARE(countOf("Member_AccountDetail") - before, refusal.isEmpty() ? 1 : 0);
    // A refused charge must leave the balance exactly as it was; an accepted one lowers it by the
    // full amount, below 0 where credit allows: 100 - 150 = -50.
    QCOMPARE(balance(card),
             refusal.isEmpty() ? M(qPrintable(held)) - M(qPrintable(amount)) : M(qPrintable(held)));
}

void tst_DM_MemberSaleCharges::reversalByBillCodeStaysOnTheCard()
{
    const int card = newCard(1);
    // Two live cards never share a number.
    exec("update Member_CardInfo set vhrCardNO = '0009' where intID = ?", {card});
    const int other = newCard(1);
    // The deposit uses the bill's key B9 on purpose. A reversal that looked only at the key would
    // take the deposit back as well.
    dm_DAO->DepositToCardMoney(card, "B9", M("100"), M("100"));
    dm_DAO->DepositToCardMoney(other, "K1", M("10"), M("10"));
    Money charged;
    // Two different amounts on one bill count as two payments, so both are booked and the card
    // falls from 100 to 50. The third charge puts the same bill code on the other card.
    DM_Member->ChargeCardForSale(card, M("30"), 0, "B9", &charged);
    DM_Member->ChargeCardForSale(card, M("20"), 0, "B9", &charged);
    DM_Member->ChargeCardForSale(other, M("5"), 0, "B9", &charged);

    // Without a detail id: every sale debit of that bill on that card, and
    // nothing else under the same key.
    QCOMPARE(DM_Member->ReverseCardCharge(2, card, 0, "B9", 0), 0);
    // 50 + 30 + 20 brings back the 100. Had the deposit been reversed too, the balance would be 0.
    QCOMPARE(balance(card), M("100"));
    // 10 - 5 = 5: the debit of the same bill on the other card still stands.
    QCOMPARE(balance(other), M("5"));
    // Exactly two rows are marked as reversed, the 30 and the 20.
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where intProperty=0").toInt(), 2);
}

void tst_DM_MemberSaleCharges::timeCardTimes()
{
    const int card = newCard(2, 0, 3);
    Money charged;
    // Too few times: nothing is taken and the caller is told.
    QCOMPARE(errorOf([&] { DM_Member->ChargeCardForSale(card, Money(), 5, "B1", &charged); }),
             QStringLiteral("次卡剩余次数不足: 剩余3次, 需要5次"));
    QCOMPARE(timesLeft(card), 3);
    // A time card is answered with -1 and not with a detail id, and the caller passes that -1 on
    // when it reverses the charge.
    QCOMPARE(DM_Member->ChargeCardForSale(card, Money(), 2, "B1", &charged), -1);
    QCOMPARE(timesLeft(card), 1);
    // Times are kept only in the card row. No account detail is booked for them, so a reversal has
    // to be told the number of times to give back.
    QCOMPARE(countOf("Member_AccountDetail"), 0);

    // Given back to the usable card.
    DM_Member->ReverseCardCharge(4, card, 2, "B1", -1);
    QCOMPARE(timesLeft(card), 3);
    // A stopped card takes nothing back, and says so.
    exec("update Member_CardInfo set intStatus=1 where intID=?", {card});
    QCOMPARE(errorOf([&] { DM_Member->ReverseCardCharge(4, card, 2, "B1", -1); }),
             QStringLiteral("会员卡【0001】已停用,不能退回2次"));
    // The refused return changed nothing: the count is still 3 and not 5.
    QCOMPARE(timesLeft(card), 3);
    QCOMPARE(errorOf([&] { DM_Member->ChargeCardForSale(card, Money(), 1, "B1", &charged); }),
             QStringLiteral("会员卡【0001】已停用,不能扣款"));
    QCOMPARE(timesLeft(card), 3);
}

// In each row 2 times are charged while the card is usable and given back after it was stopped.
// Only the exchanged cards have somewhere to put them.
void tst_DM_MemberSaleCharges::timesOfAnUnusableCard_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("exchanged"); // for another card row, still usable
    QTest::addColumn<QString>("refusal");
    QTest::newRow("lost") << "挂失" << false << "会员卡【0001】已挂失,不能退回2次";
    QTest::newRow("returned") << "退卡" << false << "会员卡【0001】已退卡,不能退回2次";
    QTest::newRow("exchanged for another card") << "换卡" << true << "";
    // The stored reason still says lost, but a successor exists, so the times go there and no
    // refusal is raised.
    QTest::newRow("lost, then exchanged") << "挂失" << true << "";
}

void tst_DM_MemberSaleCharges::timesOfAnUnusableCard()
{
    QFETCH(QString, reason);
    QFETCH(bool, exchanged);
    QFETCH(QString, refusal);
    const int card = newCard(2, 0, 5);
    Money charged;
    QCOMPARE(DM_Member->ChargeCardForSale(card, Money(), 2, "B1", &charged), -1);
    // The card is stopped only after the charge, because a stopped card would have refused it. At
    // this point 5 - 2 = 3 times are left.
    exec("update Member_CardInfo set intStatus=1, vhrStatusReason=? where intID=?", {reason, card});
    int successor = 0;
    if (exchanged) {
        // The successor starts with 3 times, the same number the old card still had.
        successor = insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intStatus, intTime)"
                           " values (2, '0002', 0, 3)");
        // This row ties the old card's id and number to the new number 0002. Without it nothing
        // would connect the two cards and the return could not reach the successor.
        insert("insert into Member_CardManage (intMemberCardID, vhrMemberCardNO, vhrNewCardNO, intDateType)"
               " values (?, '0001', '0002', 1)",
               {card});
    }
    const QString error = errorOf([&] { DM_Member->ReverseCardCharge(4, card, 2, "B1", -1); });
    QCOMPARE(error, refusal);
    // The old card keeps what it had; the times are nowhere or with the
    // card that holds its balance now.
    QCOMPARE(timesLeft(card), 3);
    // The 2 returned times are added to the successor: 3 + 2 = 5. If there is no successor, the id
    // stayed 0 and there is nothing to read.
    if (successor)
        QCOMPARE(timesLeft(successor), 5);
}

KORVANE_TEST_MAIN(tst_DM_MemberSaleCharges)

} // namespace tst_DM_MemberSaleCharges_unit
#include "tst_DM_MemberSaleCharges.moc"
