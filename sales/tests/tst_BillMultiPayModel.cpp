// Paying a sale bill in several pay modes: automatic amounts, the checks of
// every typed amount, the duplicate checks, the offered modes and when the
// payment is complete.
#include "cards/AccountRecords.h"
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/SaleBillTestOwner.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"
#include "sales/BillMultiPayModel.h"
#include "sales/SaleEntryRecords.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_BillMultiPayModel_unit {

using namespace AccountTest;

namespace {

// Pay mode ids as the model's SetPayMode takes them and as OfferedPayModes().ids() lists them. The
// numbers are part of the contract, since offeredModes_data spells them out as plain integers.
// Mode 6 is in the model's list as well but no test in this unit chooses it, so it has no name
// here.
enum Mode
{
    Cash = 1,
    StoredValue = 2,
    Points = 3,
    OldTimeCard = 4,
    Coupon = 5,
    Counted = 7,
    Free = 8,
    Credit = 10
};

// Builds the text record that OnGetCardSummary answers with. `balance` fills both
// fValidSurplusMoney and fTotalAccountSurplus, so one summary serves a money card and a package
// card alike. The fields are found by their key text, so the spelling of each key has to stay as
// it is.
QString cardSummary(const char* balance, const char* credit = "0", const char* points = "0", int times = 0)
{
    TArgRecord s;
    s.SetValue(QStringLiteral("sMemberName"), QStringLiteral("张三"));
    s.SetValue(QStringLiteral("sCardNo"), QStringLiteral("0001"));
    s.SetMoney(QStringLiteral("fValidSurplusMoney"), M(balance));
    s.SetMoney(QStringLiteral("fValidCreditMoney"), M(credit));
    s.SetMoney(QStringLiteral("fCentSurplus"), M(points));
    s.SetMoney(QStringLiteral("fTotalAccountSurplus"), M(balance));
    s.SetInt(QStringLiteral("nVaildSurplusTime"), times);
    return s.Text();
}

// A bill of `money` with one entry, every card answering with `summary`.
void startBill(TBillMultiPayModel& m, const char* money, const QString& summary = QString())
{
    // Reset takes the money owed, the number of entries and the money before discount; a fourth
    // argument, used by the old time card tests, is the times owed. Here nothing is discounted, so
    // both amounts are the same.
    m.Reset(M(money), 1, M(money));
    // Without a summary no handler is installed, which suits the bills that bind no card.
    if (!summary.isEmpty())
        m.OnGetCardSummary = [summary](int) { return summary; };
}

// Builds the answer to OnGetMemberCreditInfo. A negative surplus is credit already used: "-450"
// with a limit of "500" leaves 50 to charge. With `canUse` false the text in `cause` is what the
// cashier gets to see as the error.
QString creditInfo(const char* surplus, const char* limit, bool canUse = true,
                   const QString& cause = QString())
{
    TArgRecord r;
    r.SetValue(QStringLiteral("AccountSurplus"), QLatin1String(surplus));
    r.SetValue(QStringLiteral("LimitMoney"), QLatin1String(limit));
    r.SetFlag(QStringLiteral("CanUsed"), canUse);
    r.SetValue(QStringLiteral("Cause"), cause);
    r.SetValue(QStringLiteral("MemberName"), QStringLiteral("王五"));
    return r.Text();
}

// Returns the new member's id. A null `limit` is stored as NULL and means that no limit applies,
// which is different from a limit of 0. The members made here share one code, so tell them apart
// by the returned id.
int creditMember(const QVariant& limit)
{
    return insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney) values ('M9', '李四', ?)",
                  {limit});
}

} // namespace

// Each test runs on data modules of its own: QtTest calls init() before and cleanup() after every
// test function and every data row. Most tests feed the model through its On... handlers with
// prepared text; the stored-value and member credit tests also use real database rows.
class tst_BillMultiPayModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cashGivesChange();
    void typedAmountsAreCents_data();
    void typedAmountsAreCents();
    void storedValueOfARealCard();
    void storedValueAvailable_data();
    void storedValueAvailable();
    void pointsValue_data();
    void pointsValue();
    void freeOfChargeClearsTheRest();
    void coupon_data();
    void coupon();
    void memberCredit();
    void refusals();
    void oldTimeCard();
    void offeredModes_data();
    void offeredModes();
    void completeness();
    void timePayableEntriesAndDeletedCountedLine();
    void lineLeavingTimesPaysInMoney_data();
    void lineLeavingTimesPaysInMoney();

private:
    // Owned by the fixture: created first in init() and deleted last in cleanup(), so that it
    // outlives the data modules.
    TestHome* m_home = nullptr;
};

// The order matters: dm_DAO is bound to the connection that DMSys owns up, so DMSys has to exist
// before it. cleanup() takes everything down in the opposite order.
void tst_BillMultiPayModel::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    dm_AccountMgr = new Tdm_AccountMgr;
}

// Runs after a failed test too, so the next one starts fresh. dm_DAO goes before the DMSys whose
// connection it was bound to, and each global is set to null so that no pointer to a deleted
// module stays behind.
void tst_BillMultiPayModel::cleanup()
{
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

// A cash line keeps two amounts: what was handed over and what it pays, the latter capped at the
// unpaid rest. 150 handed over for 100 pays 100 and gives 50 back.
void tst_BillMultiPayModel::cashGivesChange()
{
    TBillMultiPayModel m;
    startBill(m, "100");
    QCOMPARE(m.LineCount(), 1);
    QVERIFY(!m.IsPayComplete());
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("150"));
    QCOMPARE(m.Line(0).PayMoney(), M("100"));
    QCOMPARE(*m.Line(0).decCashMoney, M("150"));
    QCOMPARE(m.Line(0).CashBackMoney(), M("50"));
    QCOMPARE(m.NonPayMoney(), Money());
    QCOMPARE(m.Totals().decPayedMoney, M("100"));
    QCOMPARE(m.Totals().decRealMoney, M("100"));
    QVERIFY(m.Line(0).bitPayComplete);
    QVERIFY(m.IsPayComplete());
    QCOMPARE(m.PayModeName(Cash), QStringLiteral("现金"));

    // Less than owed: no change, the rest stays unpaid.
    m.SetCashMoney(0, M("30"));
    // The new 30 replaces the 150 typed before and is not added to it: 100 - 30 leaves 70 unpaid.
    QCOMPARE(m.Line(0).CashBackMoney(), Money());
    QCOMPARE(m.NonPayMoney(), M("70"));
    QVERIFY(!m.IsPayComplete());
}

// The bill in this test is 50. A row with an empty `change` expects a refusal, and its `cash` and
// `pay` are not looked at.
void tst_BillMultiPayModel::typedAmountsAreCents_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cash");   // kept as typed money
    QTest::addColumn<QString>("pay");    // what the line pays
    QTest::addColumn<QString>("change"); // empty: refused
    QTest::newRow("cash, half a cent up") << int(Cash) << "33.335"
                                          << "33.34"
                                          << "33.34"
                                          << "0";
    // Rounding comes before the cap: 50.005 becomes 50.01, the line pays the 50 owed and the
    // remaining 0.01 is change.
    QTest::newRow("cash above the bill") << int(Cash) << "50.005"
                                         << "50.01"
                                         << "50"
                                         << "0.01";
    // Guards against rounding in two steps: going through 33.335 first would end at 33.34 instead
    // of 33.33.
    QTest::newRow("cash below half a cent") << int(Cash) << "33.3349"
                                            << "33.33"
                                            << "33.33"
                                            << "0";
    QTest::newRow("stored value") << int(StoredValue) << "33.335"
                                  << "33.34"
                                  << "33.34"
                                  << "0";
    QTest::newRow("stored value, below half a cent") << int(StoredValue) << "12.344"
                                                     << "12.34"
                                                     << "12.34"
                                                     << "0";
    // 0.004 rounds to 0, so it meets the same refusal as a typed zero although the cashier entered
    // something above it.
    QTest::newRow("less than half a cent is nothing") << int(Cash) << "0.004"
                                                      << ""
                                                      << ""
                                                      << "";
}

// Money typed at the desk is rounded to cents (half away from zero) before
// any rule sees it, so a line never pays or gives back part of a cent.
void tst_BillMultiPayModel::typedAmountsAreCents()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, cash);
    QFETCH(QString, pay);
    QFETCH(QString, change);
    TBillMultiPayModel m;
    startBill(m, "50", cardSummary("200"));
    // The card has to be bound before the mode is chosen, because SetPayMode is what puts the
    // bill's card on the line. Its balance of 200 is well above the bill, so the card's limit
    // plays no part in these rows.
    if (mode == StoredValue)
        m.BindMoneyCard(5);
    m.SetPayMode(0, mode);
    const Money amount = M(typed.toLatin1().constData());
    if (change.isEmpty()) {
        QCOMPARE(errorOf([&] { m.SetCashMoney(0, amount); }), QStringLiteral("输入金额不能小于等于零"));
        return;
    }
    m.SetCashMoney(0, amount);
    QCOMPARE(*m.Line(0).decCashMoney, M(cash.toLatin1().constData()));
    QCOMPARE(m.Line(0).PayMoney(), M(pay.toLatin1().constData()));
    QCOMPARE(m.Line(0).CashBackMoney(), M(change.toLatin1().constData()));
    // The rounded amount is what counts against the bill: 33.335 typed leaves 50 - 33.34 = 16.66
    // unpaid.
    QCOMPARE(m.NonPayMoney(), M("50") - M(pay.toLatin1().constData()));
}

// Uses a card from the database, read through the sale bill's test owner. The card holds 30 and
// may go 50 into credit, so it can pay 80 of the 100 owed.
void tst_BillMultiPayModel::storedValueOfARealCard()
{
    // The rate of 10 gives one point for every 10 paid, so the 80 paid below earns 8 points.
    const int type = insert("insert into Member_CardType (vhrName, decJFRate) values ('金卡', 10)");
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
    const int card = insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intCardTypeID,"
                            " intStatus, decCredit) values (1, '0001', ?, ?, 0, 50)",
                            {member, type});
    dm_DAO->DepositToCardMoney(card, "K0", M("30"), M("30"));

    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPayModel m;
    m.OnGetCardSummary = [&](int id) { return owner.GetPaymentCardSummary(id); };
    // Keeps the checkOnly flag of every award call, so that the test can tell a preview from a
    // booking.
    QList<bool> checkOnlyFlags;
    m.OnAwardPoints = [&](bool checkOnly, int mode, Money* points, Money real, Money pay, int id) {
        checkOnlyFlags << checkOnly;
        return owner.AwardPaymentPoints(checkOnly, mode, points, real, pay, id);
    };
    m.Reset(M("100"), 1, M("100"));
    m.BindMoneyCard(card);
    // Counted after the deposit, so that the deposit's own row does not hide or imitate a booking
    // made by the payment.
    const int pointsRows = countOf("Member_AccountDetail");

    m.SetPayMode(0, StoredValue);
    // A reference into the model's lines. It is read just until AppendLine is called further down,
    // since adding a line may move the lines in memory; keep it that way when adding checks.
    const TPayLine& l = m.Line(0);
    QCOMPARE(l.intMoneyCardID, card);
    QCOMPARE(l.vhrCardCode, QStringLiteral("0001"));
    QCOMPARE(l.vhrMemberName, QStringLiteral("张三"));
    QCOMPARE(l.PayMoney(), M("80"));
    QCOMPARE(*l.decCashMoney, M("80"));
    // Of the 80 paid, 30 is the money on the card; the other 50 comes out of its credit and is not
    // part of this total.
    QCOMPARE(m.Totals().decBandCardMoney, M("30"));
    // Points of the line are only previewed: nothing is booked.
    QCOMPARE(l.decAddCent, M("8"));
    QCOMPARE(m.Totals().decAddCent, M("8"));
    QCOMPARE(countOf("Member_AccountDetail"), pointsRows);
    // Needed beside the next check: an empty list contains no `false` either, so that check alone
    // would pass if points were not asked for at all.
    QVERIFY(!checkOnlyFlags.isEmpty());
    QVERIFY(!checkOnlyFlags.contains(false));

    // 90 is less than the 100 owed but more than the 80 the card can give, so it is the card's
    // check that refuses. A refusal leaves both the typed amount and the paid amount as they were.
    QCOMPARE(errorOf([&] { m.SetCashMoney(0, M("90")); }), QStringLiteral("卡内余额不足或信用额的不足"));
    QCOMPARE(*l.decCashMoney, M("80"));
    QCOMPARE(l.PayMoney(), M("80"));
    // The card would stand at 30 - 80 = -50, which uses up its credit of 50 exactly.
    QCOMPARE(m.AfterPayCardSurplusMoney(0), M("-50"));
    QCOMPARE(m.AfterPayCardCreditSurplus(0), Money());

    // The same card cannot pay a second stored-value line.
    const int second = m.AppendLine();
    // Choosing the mode raises no error when the bill's card is already taken; the line simply
    // stays without a card. Naming the card explicitly is what raises the error.
    m.SetPayMode(second, StoredValue);
    QCOMPARE(m.Line(second).intMoneyCardID, 0);
    QCOMPARE(errorOf([&] { m.SetMoneyCard(second, card); }), QStringLiteral("该卡之前已被用于该方式的支付"));

    // A card that cannot be found.
    m.OnGetCardSummary = [](int) { return QString(); };
    // An empty summary is how the handler reports an unknown card.
    QCOMPARE(errorOf([&] { m.SetMoneyCard(second, 9999); }), QStringLiteral("未取到指定储值卡信息"));
}

// The credit is 50 and the bill 100 in every row. `automatic` is the amount the line fills in by
// itself; an empty `refused` skips the check for an amount too high.
void tst_BillMultiPayModel::storedValueAvailable_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("package");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QString>("refused"); // an amount just above what is available

    QTest::newRow("balance and credit") << "30" << false << "80"
                                        << "80.01";
    // On a money card a balance below zero counts as nothing, so the whole 50 of credit stays
    // available.
    QTest::newRow("negative balance: the credit alone") << "-20" << false << "50"
                                                        << "50.01";
    // On a package card the debt is taken off the credit: -20 + 50 = 30. This is the one
    // difference between the two kinds of card in this table.
    QTest::newRow("package: balance plus credit") << "-20" << true << "30"
                                                  << "30.01";
    // The card could give 550, so the bill is what limits the line, and there is no amount the
    // card itself would refuse first.
    QTest::newRow("enough: the unpaid rest") << "500" << false << "100"
                                             << "";
}

// Card 5 exists in no table: the handler answers the same summary for any id.
void tst_BillMultiPayModel::storedValueAvailable()
{
    QFETCH(QString, balance);
    QFETCH(bool, package);
    QFETCH(QString, automatic);
    QFETCH(QString, refused);

    TBillMultiPayModel m;
    startBill(m, "100", cardSummary(balance.toLatin1().constData(), "50"));
    if (package)
        m.BindAvailableCard(5);
    else
        m.BindMoneyCard(5);
    m.SetPayMode(0, StoredValue);
    QCOMPARE(m.Line(0).PayMoney(), M(automatic.toLatin1().constData()));
    QCOMPARE(m.Line(0).intAvailableCardID, package ? 5 : 0);
    // Each refused amount is below the 100 owed, so the message has to come from the card's check
    // and not from the bill's.
    if (!refused.isEmpty())
        QCOMPARE(errorOf([&] { m.SetCashMoney(0, M(refused.toLatin1().constData())); }),
                 QStringLiteral("卡内余额不足或信用额的不足"));
    QCOMPARE(m.Line(0).PayMoney(), M(automatic.toLatin1().constData()));
}

// Points are worth points * rate, cut off to whole cents and capped at the unpaid rest of 100.
void tst_BillMultiPayModel::pointsValue_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("value");

    QTest::newRow("whole cents") << "1234" << 0.01 << "12.34";
    // 1235.7 * 0.01 = 12.357, which is cut to 12.35; rounding would give 12.36 and ask for more
    // points than the card has.
    QTest::newRow("truncated, not rounded") << "1235.7" << 0.01 << "12.35";
    QTest::newRow("rate 1") << "20.999" << 1.0 << "20.99";
    // 50000 points are worth 500, of which the bill of 100 takes 100.
    QTest::newRow("more than the bill: the unpaid rest") << "50000" << 0.01 << "100";
}

void tst_BillMultiPayModel::pointsValue()
{
    QFETCH(QString, points);
    QFETCH(double, rate);
    QFETCH(QString, value);

    TBillMultiPayModel m;
    m.pointsRate = rate;
    startBill(m, "100", cardSummary("0", "0", points.toLatin1().constData()));
    m.BindMoneyCard(5);
    m.SetPayMode(0, Points);
    QCOMPARE(m.Line(0).PayMoney(), M(value.toLatin1().constData()));
    QCOMPARE(m.Line(0).decRealMoney, M(value.toLatin1().constData()));
    // A points line counts in full as real money but carries no account money.
    QCOMPARE(m.Line(0).decAccountMoney, Money());
    // Points deducted are money / rate, not rounded.
    QCOMPARE(m.CentDesc(0), M(value.toLatin1().constData()).toDouble() / rate);
    // Points too small to make a cent stay on the card: of 1235.7 points, 12.35 / 0.01 = 1235 are
    // taken and 0.7 is left.
    QCOMPARE(m.AfterPayCentSurplus(0), M(points.toLatin1().constData()).toDouble() - m.CentDesc(0));
    const Money above = M(value.toLatin1().constData()) + M("0.01");
    // The wording is left open because the cause differs by row: in the last one the points would
    // cover 100.01, but the bill does not owe it.
    QVERIFY(!errorOf([&] { m.SetCashMoney(0, above); }).isEmpty());
    QCOMPARE(m.Line(0).PayMoney(), M(value.toLatin1().constData()));
}

// A free-of-charge line has to cover the whole unpaid rest. It fills in 100 - 40 = 60 by itself.
void tst_BillMultiPayModel::freeOfChargeClearsTheRest()
{
    TBillMultiPayModel m;
    startBill(m, "100");
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("40"));
    const int free = m.AppendLine();
    // intIndex counts from 1 while AppendLine returns a position counted from 0, so the second
    // line has position 1 and index 2.
    QCOMPARE(m.Line(free).intIndex, 2);
    m.SetPayMode(free, Free);
    QCOMPARE(m.Line(free).PayMoney(), M("60"));
    QCOMPARE(m.LineMaximum(free), M("60"));
    QVERIFY(m.IsPayComplete());
    // FirstPayMoney is the share of the first line, OtherPayMoney that of the lines after it.
    QCOMPARE(*m.FirstPayMoney(), M("40"));
    QCOMPARE(m.OtherPayMoney(), M("60"));

    QCOMPARE(errorOf([&] { m.SetCashMoney(free, M("50")); }),
             QStringLiteral("使用“免单”方式结算时需要将未结金额一次结清"));
    // Here a refusal clears the line, unlike in the other modes, which keep the amount they had.
    // The 60 is owed again until the cashier types the full rest.
    QCOMPARE(*m.Line(free).decCashMoney, Money());
    QCOMPARE(m.Line(free).PayMoney(), Money());
    QCOMPARE(m.NonPayMoney(), M("60"));
    QVERIFY(!m.IsPayComplete());
    m.SetCashMoney(free, M("60"));
    QVERIFY(m.IsPayComplete());
}

// With conversion a coupon is worth its face value scaled by the bill's discount, 160 / 200: a
// face of 50 pays 50 * 0.8 = 40. Without it the coupon pays its face value.
void tst_BillMultiPayModel::coupon_data()
{
    QTest::addColumn<bool>("conversion");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("worth"); // empty: refused
    QTest::newRow("converted") << true << "50"
                               << "40";
    QTest::newRow("face value") << false << "50"
                                << "50";
    // 250 is above the 200 before discount, and its converted worth of 200 is above the 160 owed
    // as well.
    QTest::newRow("worth above the bill") << true << "250"
                                          << "";
    // 10.01 * 0.8 = 8.008, which is rounded to 8.01, so a coupon does not pay part of a cent
    // either.
    QTest::newRow("converted to cents") << true << "10.01"
                                        << "8.01";
}

void tst_BillMultiPayModel::coupon()
{
    QFETCH(bool, conversion);
    QFETCH(QString, face);
    QFETCH(QString, worth);

    TBillMultiPayModel m;
    m.couponConversion = conversion;
    // 160 owed out of 200 before discount; the ratio of the two is what the conversion uses.
    m.Reset(M("160"), 1, M("200"));
    m.SetPayMode(0, Coupon);
    if (worth.isEmpty()) {
        QCOMPARE(errorOf([&] { m.SetCashMoney(0, M(face.toLatin1().constData())); }),
                 QStringLiteral("优惠券金额不得大于优惠前的金额"));
        // After the refusal the typed amount is set to 0 and is not left empty, so it can be read
        // without a check.
        QCOMPARE(*m.Line(0).decCashMoney, Money());
        QCOMPARE(m.Line(0).PayMoney(), Money());
        return;
    }
    m.SetCashMoney(0, M(face.toLatin1().constData()));
    QCOMPARE(*m.Line(0).decCashMoney, M(face.toLatin1().constData()));
    QCOMPARE(m.Line(0).PayMoney(), M(worth.toLatin1().constData()));
}

// Follows a credit line from choosing the member to the limits. The amount is capped by the unpaid
// rest and, if the member has a limit, by what is left of it.
void tst_BillMultiPayModel::memberCredit()
{
    const int member = creditMember(500);
    const int noLimit = creditMember(QVariant());
    TSaleBillTestOwner owner;
    TBillMultiPayModel m;
    m.OnGetMemberCreditInfo = [&](int id, QString& text) { owner.GetMemberCreditInfo(id, text); };
    startBill(m, "100");
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("20"));
    const int credit = m.AppendLine();
    m.SetPayMode(credit, Credit);
    // The mark is set by the mode itself, before any member is chosen.
    QCOMPARE(m.Line(credit).intShouldCheckAuthor, 1);
    m.SetCreditMember(credit, member);
    QCOMPARE(m.Line(credit).vhrMemberName, QStringLiteral("李四"));
    // Choosing the member fills in the rest: 100 - 20 in cash = 80, well inside the limit of 500.
    QCOMPARE(m.Line(credit).PayMoney(), M("80"));
    QCOMPARE(*m.Line(credit).decMemberCreditAccountLimit, M("500"));
    QCOMPARE(m.AfterPayMCASurplus(credit), M("-80"));
    QVERIFY(m.IsPayComplete());

    // Credit never collects more than the bill owes; the whole rest is fine.
    QCOMPARE(errorOf([&] { m.SetCashMoney(credit, M("120")); }), QStringLiteral("支付金额应该小于未结金额"));
    QCOMPARE(m.Line(credit).PayMoney(), M("80"));
    QCOMPARE(*m.Line(credit).decCashMoney, M("80"));
    m.SetCashMoney(credit, M("50"));
    QCOMPARE(m.NonPayMoney(), M("30"));
    // 80 is accepted although 30 shows as unpaid, because the line's own 50 is given back to the
    // rest before the new amount is checked.
    m.SetCashMoney(credit, M("80"));
    QCOMPARE(m.NonPayMoney(), Money());

    // One credit line per member.
    const int second = m.AppendLine();
    m.SetPayMode(second, Credit);
    QCOMPARE(errorOf([&] { m.SetCreditMember(second, member); }),
             QStringLiteral("该会员在本次支付中已挂账，不能进行第二次挂帐"));
    // The refused member is not left on the line, so the same line can take another one next.
    QCOMPARE(m.Line(second).intCreditMemberID, 0);
    // Without a limit nothing caps the amount but the bill.
    m.SetCreditMember(second, noLimit);
    QVERIFY(!m.Line(second).decMemberCreditAccountLimit);
    // The first two lines already pay 20 + 80, so nothing is left for this one to fill in.
    QCOMPARE(m.Line(second).PayMoney(), Money());
    m.DeleteLine(second);

    // A limit smaller than the amount, a used-up limit, no answer, a refusal.
    m.OnGetMemberCreditInfo = [](int, QString& text) { text = creditInfo("-450", "500"); };
    m.Reset(M("100"), 1, M("100"));
    m.SetPayMode(0, Credit);
    m.SetCreditMember(0, 77);
    // The member has used 450 of 500, so the line fills in 50 and not the 100 owed.
    QCOMPARE(m.Line(0).PayMoney(), M("50"));
    // 60 is within the bill but above the 50 of credit left, so the message is about the limit.
    // The line keeps its 50.
    QCOMPARE(errorOf([&] { m.SetCashMoney(0, M("60")); }), QStringLiteral("该会员挂账额度不足"));
    QCOMPARE(m.Line(0).PayMoney(), M("50"));

    // Three answers that refuse a member outright: the limit used up, an empty answer, and a
    // member barred from credit, whose own cause text becomes the error.
    const struct
    {
        QString answer;
        const char* message;
    } refused[] = {
        {creditInfo("-500", "500"), "选择的会员挂帐额度已满，请选择其他会员"},
        {QString(), "未取到会员挂帐账户的信息"},
        {creditInfo("0", "-1", false, QStringLiteral("该会员已停用")), "该会员已停用"},
    };
    for (const auto& c : refused) {
        // The handler refers to `c`, which lives for one round of the loop. It is replaced in each
        // round and cleared right after the loop, before a member is chosen again.
        m.OnGetMemberCreditInfo = [&](int, QString& text) { text = c.answer; };
        m.Reset(M("100"), 1, M("100"));
        m.SetPayMode(0, Credit);
        QCOMPARE(errorOf([&] { m.SetCreditMember(0, 77); }), QString::fromUtf8(c.message));
        QCOMPARE(m.Line(0).intCreditMemberID, 0);
    }
    m.OnGetMemberCreditInfo = nullptr;
    // A missing handler is treated like an empty answer: the member is refused and not accepted
    // without a limit.
    QCOMPARE(errorOf([&] { m.SetCreditMember(0, 77); }), QStringLiteral("未取到会员挂帐账户的信息"));
}

void tst_BillMultiPayModel::refusals()
{
    TBillMultiPayModel m;
    startBill(m, "100", cardSummary("500"));
    m.BindAvailableCard(5);

    // Counted settlement must come first.
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("10"));
    const int counted = m.AppendLine();
    QCOMPARE(errorOf([&] { m.SetPayMode(counted, Counted); }), QStringLiteral("次卡必须最先进行结算"));
    // The cash line has already paid 10, so the counted settlement comes too late; the line keeps
    // having no mode.
    QCOMPARE(m.Line(counted).intPayMode, 0);

    // Amounts not above 0, for every money mode.
    for (int mode : {Cash, StoredValue, Coupon, Free}) {
        // One line goes through the modes in turn. Some of them fill in the rest of 90 by
        // themselves, so the amount to compare with is read anew after each change.
        m.SetPayMode(counted, mode);
        const Money before = m.Line(counted).PayMoney();
        QCOMPARE(errorOf([&] { m.SetCashMoney(counted, M("-5")); }),
                 QStringLiteral("输入金额不能小于等于零"));
        QCOMPARE(errorOf([&] { m.SetCashMoney(counted, Money()); }),
                 QStringLiteral("输入金额不能小于等于零"));
        // Holds for the free-of-charge mode too: zero and negative amounts are turned down before
        // the rule that clears a line paying too little.
        QCOMPARE(m.Line(counted).PayMoney(), before);
    }

    // Above the unpaid rest (an equal amount is fine).
    m.SetPayMode(counted, StoredValue);
    // The card holds 500, so the refusal comes from the unpaid rest of 100 - 10 = 90.
    QCOMPARE(errorOf([&] { m.SetCashMoney(counted, M("90.01")); }),
             QStringLiteral("支付金额应该小于未结金额"));
    m.SetCashMoney(counted, M("90"));
    QVERIFY(m.IsPayComplete());

    // A package card pays at most one line of each mode.
    const int third = m.AppendLine();
    m.SetPayMode(third, StoredValue);
    QCOMPARE(m.Line(third).intAvailableCardID, 0);
    QCOMPARE(errorOf([&] { m.SetAvailableCard(third, 5); }), QStringLiteral("该卡之前已被用于该方式的支付"));

    // Cards a line no longer uses are dropped when it posts.
    m.SetPayMode(counted, Cash);
    QCOMPARE(m.Line(counted).intMoneyCardID, 0);
    // The same call was refused a few steps above. It works now because the other line went over
    // to cash and gave the card up.
    m.SetAvailableCard(third, 5);
    QCOMPARE(m.Line(third).intAvailableCardID, 5);

    // Nothing changes while read-only or before a bill is loaded.
    m.readOnly = true;
    // While read-only the calls are ignored without an error, so a caller cannot tell from them
    // that nothing was changed.
    m.SetPayMode(third, Cash);
    m.SetCashMoney(third, M("1"));
    QCOMPARE(m.Line(third).intPayMode, int(StoredValue));
    TBillMultiPayModel idle;
    idle.AppendLine();
    // A line can be added before Reset, but its amount stays empty.
    idle.SetCashMoney(0, M("5"));
    QVERIFY(!idle.Line(0).decCashMoney);
}

// An old time card settles times, not money: the bill owes 0 in money and 3 times. The times are
// settled in one go or not at all.
void tst_BillMultiPayModel::oldTimeCard()
{
    TBillMultiPayModel m;
    m.Reset(Money(), 1, Money(), 3);
    m.OnGetCardSummary = [](int) { return cardSummary("0", "0", "0", 5); };
    m.BindTimeCard(9);
    // With no money owed the money modes drop out, and the times owed bring in the old time card.
    QCOMPARE(m.OfferedPayModes().ids(), QList<int>{OldTimeCard});
    QVERIFY(!m.IsPayComplete());

    m.SetPayMode(0, OldTimeCard);
    QCOMPARE(m.Line(0).intTimeCardID, 9);
    QCOMPARE(*m.Line(0).intPayTime, 3);
    QCOMPARE(m.Line(0).intInputPayTime, 3);
    // 5 times on the card less the 3 paid.
    QCOMPARE(m.AfterPayTimeCardSurplusTime(0), 2);
    QCOMPARE(m.NonPayTimeOld(), 0);
    QVERIFY(m.IsPayComplete());

    // The order of the model's checks shows here: 0 and 6 differ from the 3 owed just as 2 does,
    // yet each gets a message of its own. A value not above 0 and one beyond the card's 5 are
    // therefore caught before the comparison with what is owed.
    const struct
    {
        int times;
        const char* message;
    } refused[] = {
        {2, "结算次数应该等于未结次数"},
        {6, "结算次数超出卡内余额"},
        {0, "结算次数数值有误"},
    };
    for (const auto& c : refused) {
        QCOMPARE(errorOf([&] { m.SetInputPayTime(0, c.times); }), QString::fromUtf8(c.message));
        QCOMPARE(*m.Line(0).intPayTime, 3);
    }
    m.SetInputPayTime(0, 3);
    QVERIFY(m.IsPayComplete());

    // A card with too few times is not filled in.
    m.OnGetCardSummary = [](int) { return cardSummary("0", "0", "0", 2); };
    m.Reset(Money(), 1, Money(), 3);
    m.BindTimeCard(9);
    m.SetPayMode(0, OldTimeCard);
    // 2 times on the card cannot cover 3, and no partial payment is filled in: the field stays
    // empty, which is not the same as 0.
    QVERIFY(!m.Line(0).intPayTime);
    QVERIFY(!m.IsPayComplete());

    // No times to settle.
    m.Reset(M("100"), 1, M("100"));
    QCOMPARE(errorOf([&] { m.SetPayMode(0, OldTimeCard); }), QStringLiteral("无未结算的次数"));
    // An old time card bound without times to settle is never complete.
    m.BindTimeCard(9);
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("100"));
    QVERIFY(!m.IsPayComplete());
}

// Which modes a bill offers follows from three things: money owed brings the money modes, old
// times owed bring mode 4, and a package card brings mode 7. Without money, mode 7 also needs
// entries that can be paid by time items alone.
void tst_BillMultiPayModel::offeredModes_data()
{
    QTest::addColumn<QString>("money");
    QTest::addColumn<int>("timesOld");
    QTest::addColumn<bool>("package");
    QTest::addColumn<int>("timeOnlyEntries");
    QTest::addColumn<QList<int>>("offered");

    QTest::newRow("money, no package") << "100" << 0 << false << 0 << QList<int>{1, 2, 3, 5, 6, 8, 10};
    // Mode 7 stands right after 2 because the offered modes keep the order of the model's full
    // list, not that of their numbers.
    QTest::newRow("money, package") << "100" << 0 << true << 0 << QList<int>{1, 2, 7, 3, 5, 6, 8, 10};
    QTest::newRow("money and old times") << "100" << 2 << false << 0 << QList<int>{1, 2, 3, 4, 5, 6, 8, 10};
    QTest::newRow("no money, time-only entries") << "0" << 0 << true << 1 << QList<int>{7};
    QTest::newRow("no money, no time-only entries") << "0" << 0 << true << 0 << QList<int>{};
    // Time-only entries do not help without a package card to pay them, so nothing is offered.
    QTest::newRow("no money, no package") << "0" << 0 << false << 2 << QList<int>{};
}

void tst_BillMultiPayModel::offeredModes()
{
    QFETCH(QString, money);
    QFETCH(int, timesOld);
    QFETCH(bool, package);
    QFETCH(int, timeOnlyEntries);
    QFETCH(QList<int>, offered);

    TBillMultiPayModel m;
    // The full list does not depend on a bill, so it can be read before Reset. The extra
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(m.PayModes().ids(), (QList<int>{1, 2, 7, 3, 4, 5, 6, 8, 10}));
    m.Reset(M(money.toLatin1().constData()), 1, M(money.toLatin1().constData()), timesOld);
    if (package)
        m.BindAvailableCard(5);
    m.SetShouldItemTimePayItems(timeOnlyEntries);
    QCOMPARE(m.OfferedPayModes().ids(), offered);
}

// Having no unpaid money is not enough for a complete payment: the bill also needs entries, and
// each entry that only time items can pay must have been paid that way.
void tst_BillMultiPayModel::completeness()
{
    TBillMultiPayModel m;
    // No entries and no old time card: never complete, even with nothing owed.
    m.Reset(Money(), 0, Money());
    QVERIFY(!m.IsPayComplete());
    m.Reset(M("50"), 0, M("50"));
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("50"));
    // The 50 is paid in full, but a bill with 0 entries still does not count as complete.
    QVERIFY(!m.IsPayComplete());

    // A package-card bill with two entries only time items can pay.
    m.Reset(Money(), 2, Money());
    m.BindAvailableCard(5);
    m.SetShouldItemTimePayItems(2);
    m.SetPayMode(0, Counted);
    TPaidEntry paid;
    // A paid entry is tied to its payment line by the line's intID and to the sale entry by
    // intItemDetailID. Negative entry ids stand for entries not saved yet.
    paid.intPayDetailID = m.Line(0).intID;
    paid.intItemDetailID = -1;
    paid.decPayTime = 1;
    m.AddPaidEntry(paid);
    QCOMPARE(m.NonPayMoney(), Money());
    // No money is owed, but one of the two time-only entries is still open.
    QVERIFY(!m.IsPayComplete());
    paid.intItemDetailID = -2;
    m.AddPaidEntry(paid);
    // The test does not set this field: the model marks the entry itself, as it was paid in times
    // with no money.
    QCOMPARE(m.PaidEntries().at(1).intItemTimePayOnly, 1);
    QVERIFY(m.IsPayComplete());

    // An entry paid with money by a time item does not count as time-only.
    m.Reset(M("30"), 1, M("30"));
    m.BindAvailableCard(5);
    m.SetShouldItemTimePayItems(1);
    paid.decPayMoney = M("30");
    m.AddPaidEntry(paid);
    QCOMPARE(m.Totals().decItemTimePayMoney, M("30"));
    m.SetPayMode(0, Cash);
    m.SetCashMoney(0, M("30"));
    // The bill requires one time-only entry. The paid one carries 30 in money, so it does not
    // count and the requirement stays open.
    QVERIFY(!m.IsPayComplete());
}

void tst_BillMultiPayModel::timePayableEntriesAndDeletedCountedLine()
{
    TSaleEntry a;
    a.intTempID = -1;
    a.intItemID = 7;
    a.vhrItemName = QStringLiteral("剪发");
    a.decAmount = 2;
    a.decDiscountTotal = M("80");
    // The copy still has the temporary id -1 of the first entry but gets a saved id, 41. The
    // checks below show that the saved id wins when there is one and the temporary id is used
    // otherwise.
    TSaleEntry b = a;
    b.intID = 41;
    b.intItemID = 8;
    b.vhrItemName = QStringLiteral("洗发");
    const QStringList lines{TEntryPayLine::FromEntry(a).Text(), TEntryPayLine::FromEntry(b).Text()};

    TBillMultiPayModel m;
    m.OnGetTimeCardPayItems = [&]() { return std::optional<QStringList>(lines); };
    int changes = 0;
    m.OnTimeItemPaymentsChanged = [&] { ++changes; };
    m.Reset(M("160"), 4, M("160"));
    m.BindAvailableCard(5);
    m.LoadTimePayableEntries();
    QCOMPARE(m.TimePayableEntries().size(), 2);
    const TTimePayableEntry& e = m.TimePayableEntries().at(0);
    QCOMPARE(e.intItemDetailID, -1);
    QCOMPARE(e.intItemID, 7);
    QCOMPARE(e.vhrItemName, QStringLiteral("剪发"));
    QCOMPARE(e.decAmount, 2.0);
    // 80 is the discounted total for the amount of 2, not the price of one.
    QCOMPARE(e.decPayMoney, M("80"));
    QVERIFY(e.bitShouldPay);
    QVERIFY(!e.bitPayed());
    QCOMPARE(m.TimePayableEntries().at(1).intItemDetailID, 41);

    // A counted-settlement line paying the first entry, then deleted.
    m.SetPayMode(0, Counted);
    m.SetTimeCard(0, 5);
    QCOMPARE(m.LineRefs().at(0).intCardID, 5);
    TPaidEntry paid;
    paid.intPayDetailID = m.Line(0).intID;
    paid.intItemDetailID = -1;
    paid.decPayMoney = M("80");
    m.AddPaidEntry(paid);
    QCOMPARE(m.Totals().decItemTimePayMoney, M("80"));
    // The entry counts as paid because a paid entry with the same id, -1, now exists; no separate
    // call marks it.
    QVERIFY(m.TimePayableEntries().at(0).bitPayed());
    m.DeleteLine(0);
    // Deleting the line takes its paid entries with it, so the sale entry can be paid again. If
    // they stayed, the 80 would still count as settled with no line behind it.
    QVERIFY(!m.TimePayableEntries().at(0).bitPayed());
    QCOMPARE(m.LineCount(), 0);
    QVERIFY(m.LineRefs().isEmpty());
    QVERIFY(m.PaidEntries().isEmpty());
    QCOMPARE(m.Totals().decItemTimePayMoney, Money());
    // Loading the entries, adding the paid one and deleting the line raise the event once in all.
    QCOMPARE(changes, 1);

    // Without the event nothing is payable.
    m.OnGetTimeCardPayItems = nullptr;
    m.LoadTimePayableEntries();
    // The list loaded earlier is emptied and not kept.
    QVERIFY(m.TimePayableEntries().isEmpty());
}

void tst_BillMultiPayModel::lineLeavingTimesPaysInMoney_data()
{
    // The mode the line paid in first: an old time card's times, or a
    // counted settlement of the bill's cut by a package card's item.
    QTest::addColumn<int>("firstMode");
    QTest::newRow("次卡 line, then cash") << int(OldTimeCard);
    QTest::newRow("计次 line, then cash") << int(Counted);
}

// A bill of one cut for 50: the line first pays it in times, then the
// cashier picks cash for that line (the dialog of several lines). Nothing of
// the times stays on the line and no entry is left paid by an item: a
// package card's bill is then paid with the 50 in cash; an old time card's
// bill owes its time still (it owes no money), so it is not complete, never
// settled for nothing.
void tst_BillMultiPayModel::lineLeavingTimesPaysInMoney()
{
    QFETCH(int, firstMode);
    TSaleEntry cut;
    cut.intID = 41;
    cut.intItemID = 7;
    cut.vhrItemName = QStringLiteral("剪发");
    cut.decAmount = 1;
    cut.decDiscountTotal = M("50");
    TBillMultiPayModel m;
    m.OnGetTimeCardPayItems = [&]() {
        return std::optional<QStringList>(QStringList{TEntryPayLine::FromEntry(cut).Text()});
    };
    // 5 times on the card are enough for the one time owed, so the old time card line fills itself
    // in.
    m.OnGetCardSummary = [](int) { return cardSummary("0", "0", "0", 5); };
    // An old time card's bill owes times, not money.
    if (firstMode == OldTimeCard)
        m.Reset(Money(), 1, M("50"), 1);
    else
        m.Reset(M("50"), 1, M("50"));
    if (firstMode == OldTimeCard) {
        m.BindTimeCard(9);
        m.SetPayMode(0, OldTimeCard);
        QCOMPARE(m.Line(0).intPayTime.value_or(0), 1);
    } else {
        m.BindAvailableCard(5);
        // The entries are loaded before the settlement so that there is an entry 41 for it to
        // match and mark as paid.
        m.LoadTimePayableEntries();
        m.SetPayMode(0, Counted);
        m.SetTimeCard(0, 5);
        TPaidEntry paid;
        paid.intPayDetailID = m.Line(0).intID;
        paid.intItemDetailID = 41;
        paid.decPayMoney = M("50");
        paid.decPayTime = 1;
        m.SetCountedSettlement(0, {paid});
        QVERIFY(m.TimePayableEntries().at(0).bitPayed());
    }
    // Both kinds start from a complete payment, so whatever is open further down comes from
    // changing the mode.
    QVERIFY(m.IsPayComplete());

    m.SetPayMode(0, Cash);
    // Cash fills in nothing by itself: the line pays 0 until an amount is typed. The times given
    // up must not leave an amount behind.
    QCOMPARE(m.Line(0).PayMoney(), Money());
    m.SetCashMoney(0, M("50"));
    const TPayLine& line = m.Line(0);
    // Empty and 0 are both accepted here, as either means that the line pays no times.
    QCOMPARE(line.intPayTime.value_or(0), 0);
    QCOMPARE(line.decPayTime.value_or(0), 0.0);
    QCOMPARE(line.intTimeCardID, 0);
    QVERIFY(m.PaidEntries().isEmpty());
    if (firstMode == OldTimeCard) {
        // The one time that the line had paid is owed again, and cash cannot settle it.
        QCOMPARE(m.NonPayTimeOld(), 1);
        QVERIFY(!m.IsPayComplete());
        return;
    }
    QVERIFY(!m.TimePayableEntries().at(0).bitPayed());
    QCOMPARE(line.PayMoney(), M("50"));
    // The 50 is owed in full again, so the cash covers it exactly. Were the item's 50 still
    // counted as paid, there would be nothing left for the cash to pay.
    QCOMPARE(line.CashBackMoney(), Money());
    QCOMPARE(m.NonPayMoney(), Money());
    QVERIFY(m.IsPayComplete());
}

KORVANE_TEST_MAIN(tst_BillMultiPayModel)

} // namespace tst_BillMultiPayModel_unit
#include "tst_BillMultiPayModel.moc"
