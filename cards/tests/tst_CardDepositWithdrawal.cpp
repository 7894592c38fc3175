// Money on and off member cards: the deposit with its operation record and
// commission, the withdrawal with its record, the appended top-up bill, the
// bill history of a number and the business day's list with the change of a
// top-up's pay mode.
#include "cards/CardBillHistory.h"
#include "cards/CardDayDeposits.h"
#include "cards/CardDepositWithdrawal.h"
#include "cards/dm_AccountMgr.h"
#include "core/TransactionGuard.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_CardDepositWithdrawal_unit {

namespace {

// Runs one insert and returns its row id. SQLite keeps the last row id per connection, so it has
// to be read before another insert runs there.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// A null result reads as 0.0, so a sum over no rows compares equal to zero.
double number(const QString& sql, const QVariantList& values = {})
{
    return TestSql::value(sql, values).toDouble();
}

// The row ids of one card and of the member and card type created along with it.
struct Card
{
    int member = 0;
    int type = 0;
    int card = 0;
};

// A card of the sale type (1 money, 2 times "100 元消费 10 次", 3 package)
// with a money card's opening balance; withdrawal allowed unless said.
Card newCard(int saleType, double opening = 0, int withdrawal = 1, double timeMoney = 100, int status = 0,
             const QString& number = QStringLiteral("C001"))
{
    Card c;
    // The credit limit of 1000 leaves room for the 100 and the 90 that later tests charge to
    // member credit.
    c.member = insert("insert into Member_Info (vhrCode, vhrName, intIsDel, decCreditLimitMoney)"
                      " values ('0001', '张 三', 0, 1000)");
    c.type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal)"
                    " values ('01', '金卡', ?, ?)",
                    {saleType, withdrawal});
    // The time rate is fixed at 10, so with the default time money of 100 each 10 paid buys one
    // time. The card starts with 0 times.
    c.card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType, intStatus,"
               " decTimeMoney, decTimeRate, intTime) values (?, ?, ?, ?, ?, ?, 10, 0)",
               {number, c.member, c.type, saleType, status, timeMoney});
    // The opening balance is booked for money cards only; other sale types ignore it. At 0 no
    // entry is written, so Member_AccountDetail starts with no row for an empty card and with one
    // for an opened card, which the counts in later tests rely on. The opening money counts as
    // fully paid, fund and account money being equal.
    if (saleType == 1) {
        const int account = insert("insert into Member_Account (intMemberCardID) values (?)", {c.card});
        if (opening != 0)
            insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decFundMoney,"
                   " decAccountMoney, vhrOPType) values (?, 1, 1, ?, ?, '账户充值')",
                   {account, opening, opening});
    }
    if (saleType == 2)
        insert("insert into Member_Account (intMemberCardID) values (?)", {c.card});
    return c;
}

// Reads the card into the table form that Deposit and Withdraw take. It is a snapshot: after a
// booking a test has to call this again to see the new balances.
std::unique_ptr<QStandardItemModel> record(const Card& c)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    TCardDepositWithdrawal::LoadCardRecord(c.card, table.get());
    return table;
}

int count(const char* table)
{
    // The table name goes into the SQL as text, because a bound value cannot stand for a name.
    return TestSql::value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

} // namespace

// Covers deposits, withdrawals, appended bills, the bill history and the day list, mostly by
// comparing table contents with the expected rows. Qt Test calls init and cleanup around every
// test slot and around every row of a _data table, so no module object carries over from one case
// to the next.
class tst_CardDepositWithdrawal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moneyCardDepositWithCommission();
    void timeCardDeposit();
    void packageCardGift();
    void refusedDeposits_data();
    void refusedDeposits();
    void depositIsOneUnitWithItsRecords();
    void bankSaleVoidedWhenDepositFails();
    void memberCreditNeedsAdministrator();
    void withdrawals_data();
    void withdrawals();
    void packageWithdrawalLimitedByPaidPart();
    void appendTopUpBill();
    void billHistory();
    void businessDayList();
    void changeOfPayMode();

private:
    std::unique_ptr<PosTestRig> m_rig;
    // The group numbers handed to the business day refresh callback, in the order they came.
    QList<int> m_refreshed;
};

void tst_CardDepositWithdrawal::init()
{
    // The rig is created before DMSys is used and before the member modules are made; cleanup
    // destroys everything in the opposite order.
    m_rig = std::make_unique<PosTestRig>();
    // The name given here is expected as vhrCreateMan in the withdrawal record.
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    dm_AccountMgr = new Tdm_AccountMgr;
    m_refreshed.clear();
    // Replaces the refresh by a note of the group, so that withdrawals can check that exactly one
    // refresh was asked for.
    DM_Member->OnBusinessDayRefresh = [this](int group, const QDateTime&) { m_refreshed << group; };
}

void tst_CardDepositWithdrawal::cleanup()
{
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    m_rig.reset();
}

// Pays 100 for 120 on an empty money card. The bill keeps both amounts, the operation record and
// the commission go by the 100 paid, and the card's balance grows by the 120 credited.
void tst_CardDepositWithdrawal::moneyCardDepositWithCommission()
{
    const Card c = newCard(1);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    // Deposit runs this callback with the id of the operation record it has written; the gain row
    // below is expected under that same id.
    desk.EmitGains = [&desk](int operateId) {
        // No fixed amount, a rate of 5 and employee 7: 100 paid times 5 / 100 gives the gain of 5
        // expected below.
        desk.AddTopUpGain(operateId, 1, Money(), 5, 7);
        desk.AddTopUpGain(operateId, 2, Money(), 0, 0); // a row without employee earns nothing
    };
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QVERIFY2(desk.Deposit(card.get(), 0, {"C001", "100", "120", "", 1}, result, message),
             qPrintable(message));
    QCOMPARE(message, QStringLiteral("会员【张 三】的【C001】号卡,本次成功存款【¥120.00】元"));
    QCOMPARE(TestSql::rows("select decFUNDMoney, decAccountMoney from SaveMoneyBill"),
             QStringList{"100|120"});
    QCOMPARE(
        TestSql::rows("select intType, intCardID, vhrCardNo, vhrCardType, decMoney from Card_OperateRecords"),
        QStringList{QStringLiteral("2|%1|C001|金卡|100").arg(c.card)});
    QCOMPARE(TestSql::rows("select intCORID, intGainType, intEmployeeID, decAmount, decGainMoney"
                           " from Member_CardOperateGainDetails"),
             QStringList{QStringLiteral("%1|2|7|100|5").arg(result.operateRecordId)});
    // intProperty carries the sign of an entry, so the sum is the balance of the card: 0 before,
    // 120 after.
    QCOMPARE(number("select sum(intProperty * decAccountMoney) from Member_AccountDetail"), 120.0);
    // Outside a deposit no commission is written.
    desk.AddTopUpGain(result.operateRecordId, 1, Money::fromInt(3), 0, 7);
    QCOMPARE(count("Member_CardOperateGainDetails"), 1);
}

void tst_CardDepositWithdrawal::timeCardDeposit()
{
    const Card c = newCard(2);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    // The fourth field asks for 1 point as a gift, which a time card refuses even though its
    // amounts are acceptable. The count after it shows that the refusal came without leaving a
    // bill.
    QVERIFY(!desk.Deposit(card.get(), 0, {"C001", "55", "55", "1", 1}, result, message));
    QCOMPARE(message, QStringLiteral("次卡不能送积分"));
    QCOMPARE(count("SaveMoneyBill"), 0);

    // The credited amount follows the money paid; the times are truncated.
    QVERIFY2(desk.Deposit(card.get(), 0, {"C001", "55", "80", "", 1}, result, message), qPrintable(message));
    // 80 was entered as credited, yet 55 counts. The times are 55 / 100 x 10 = 5.5, cut to 5 and
    // not rounded to 6.
    QCOMPARE(result.credited, Money::fromInt(55));
    QCOMPARE(result.times, 5);
    QCOMPARE(TestSql::rows("select decFUNDMoney, decAccountMoney, intTime from SaveMoneyBill"),
             QStringList{"55|55|5"});
    // The times bought are also added to the card, which started with 0.
    QCOMPARE(TestSql::value("select intTime from Member_CardInfo").toInt(), 5);
}

// A gift on a package card: the paid field stays empty and 200 is credited. Such a deposit is
// accepted, but it has to show up as unpaid in each place that keeps paid money.
void tst_CardDepositWithdrawal::packageCardGift()
{
    const Card c = newCard(3);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    desk.EmitGains = [&desk](int operateId) {
        // One gain by rate and one of a fixed amount, to show how each behaves when no money is
        // paid.
        desk.AddTopUpGain(operateId, 1, Money(), 10, 7);
        desk.AddTopUpGain(operateId, 2, Money::fromInt(8), 0, 8);
    };
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QVERIFY2(desk.Deposit(card.get(), 0, {"C001", "", "200", "", 1}, result, message), qPrintable(message));
    // The stored value grows by the gift, none of it paid.
    QCOMPARE(number("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"), 200.0);
    // Without the coalesce a card with no entries would give null here; fund money of 0 tells the
    // gift from money that can be withdrawn.
    QCOMPARE(number("select coalesce(sum(d.intProperty * d.decFundMoney), 0) from Member_AccountDetail d"),
             0.0);
    QCOMPARE(TestSql::rows("select decFUNDMoney, decAccountMoney from SaveMoneyBill"), QStringList{"0|200"});
    // Nothing was paid, so there is no pay line either.
    QCOMPARE(count("Sale_BillPayDetails"), 0);
    QCOMPARE(number("select decMoney from Card_OperateRecords"), 0.0);
    // A rate of 10 on 0 paid earns employee 7 nothing, while the fixed 8 of employee 8 does not
    // depend on the money paid.
    QCOMPARE(
        TestSql::rows("select intEmployeeID, decGainMoney, decGainValue from Member_CardOperateGainDetails"
                      " order by intEmployeeID"),
        QStringList({"7|0|-", "8|8|8"}));
}

void tst_CardDepositWithdrawal::refusedDeposits_data()
{
    // The first three columns shape the card through newCard, the next two are the paid and
    // credited fields as typed, and the last is the refusal expected.
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("timeMoney");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("credited");
    QTest::addColumn<QString>("message");
    QTest::newRow("stopped card") << 1 << 1 << 100.0 << "100"
                                  << "100"
                                  << "会员卡已经禁用";
    QTest::newRow("nothing paid") << 1 << 0 << 100.0 << ""
                                  << "100"
                                  << "请输入存款实收金额";
    QTest::newRow("paid not a number") << 1 << 0 << 100.0 << "abc"
                                       << "100"
                                       << "请输入存款实收金额";
    // Both amounts are 0 here and the message is about the paid money, so that is what gets
    // reported first.
    QTest::newRow("paid zero") << 2 << 0 << 100.0 << "0"
                               << "0"
                               << "请输入存款实收金额";
    QTest::newRow("nothing credited") << 1 << 0 << 100.0 << "100"
                                      << ""
                                      << "请输入充值金额";
    // A package card may leave the paid field empty, as packageCardGift shows, so this row is
    // refused for the credited 0 alone.
    QTest::newRow("credited zero") << 3 << 0 << 100.0 << ""
                                   << "0"
                                   << "卡充值金额必须大于0";
    // The times are worked out as paid money over time money, times the rate; a time money of 0
    // allows no such count.
    QTest::newRow("time card without money part") << 2 << 0 << 0.0 << "50"
                                                  << "50"
                                                  << "次卡比的金额为0";
}

void tst_CardDepositWithdrawal::refusedDeposits()
{
    QFETCH(int, saleType);
    QFETCH(int, status);
    QFETCH(double, timeMoney);
    QFETCH(QString, paid);
    QFETCH(QString, credited);
    QFETCH(QString, message);
    // The opening balance must be 0 here: an opening entry would make the count of
    // Member_AccountDetail below 1 even after a proper refusal.
    const Card c = newCard(saleType, 0, 1, timeMoney, status);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString got;
    QVERIFY(!desk.Deposit(card.get(), 0, {"C001", paid, credited, "", 1}, result, got));
    QCOMPARE(got, message);
    // Counts cannot be negative, so a sum of 0 proves all three tables empty in one comparison.
    QCOMPARE(count("SaveMoneyBill") + count("Member_AccountDetail") + count("Card_OperateRecords"), 0);
}

void tst_CardDepositWithdrawal::depositIsOneUnitWithItsRecords()
{
    const Card c = newCard(1, 10);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    // Makes the commission step fail inside Deposit. The error has to reach the caller with its
    // text unchanged and take the bill, the operation record and the pay line with it.
    desk.EmitGains = [](int) { throw EKorvaneError(QStringLiteral("提成写入失败")); };
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QCOMPARE(ErrorOf([&] {
                 desk.Deposit(card.get(), 0, {"C001", "100", "100", "", 6}, result, message);
             }),
             QStringLiteral("提成写入失败"));
    QCOMPARE(count("SaveMoneyBill") + count("Card_OperateRecords") + count("Sale_BillPayDetails"), 0);
    // The one entry left is the opening balance of 10 from newCard.
    QCOMPARE(count("Member_AccountDetail"), 1);
}

void tst_CardDepositWithdrawal::bankSaleVoidedWhenDepositFails()
{
    const Card c = newCard(1, 10);
    auto card = record(c);
    // The terminal must be signed in for this case, since the test follows the bank sale through
    // the requests the terminal received.
    m_rig->pos->SignIn();
    TCardDepositWithdrawal desk;
    // Fails inside the unit, after the terminal approved the sale.
    desk.EmitGains = [](int) { throw EKorvaneError(QStringLiteral("提成写入失败")); };
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QCOMPARE(ErrorOf([&] {
                 desk.Deposit(card.get(), 0, {"C001", "100", "100", "", 6}, result, message);
             }),
             QStringLiteral("提成写入失败"));
    // The last of the three requests has to be the void of the sale; the sign-in and the sale
    // itself come before it.
    const QList<QByteArray> requests = m_rig->terminal->Requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(QString::fromLatin1(requests.at(2).left(2)),
             Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid));
    // The terminal's records stay; nothing of the deposit does.
    QCOMPARE(TestSql::rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             QStringList({"1|100", "2|100"}));
    QCOMPARE(count("SaveMoneyBill") + count("Card_OperateRecords") + count("Sale_BillPayDetails"), 0);
    QCOMPARE(count("Member_AccountDetail"), 1);
    // A transaction left open by the failed deposit would take in whatever is booked next on this
    // connection.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection()));
}

void tst_CardDepositWithdrawal::memberCreditNeedsAdministrator()
{
    // Switches on the check of member credit; the refusal and the questions below depend on it.
    DM_Member->SetNeedVerifyMemberCredit(true);
    const Card c = newCard(1);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    QStringList asked;
    bool answer = false;
    // Notes each question and answers with the current value of answer. The capture by reference
    // lets the test turn refusal into consent later without setting the callback again.
    desk.AdminCheck = [&](const QString& caption) {
        asked << caption;
        return answer;
    };
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    // Pay mode 10 is member credit. The refused check stops the deposit before a bill is written.
    QVERIFY(!desk.Deposit(card.get(), 0, {"C001", "100", "100", "", 10}, result, message));
    QCOMPARE(message, QStringLiteral("验证失败"));
    QCOMPARE(count("SaveMoneyBill"), 0);
    // Cash asks nothing; credit with the password is booked.
    QVERIFY(desk.Deposit(card.get(), 0, {"C001", "100", "100", "", 1}, result, message));
    answer = true;
    QVERIFY2(desk.Deposit(card.get(), 0, {"C001", "100", "100", "", 10}, result, message),
             qPrintable(message));
    // Three deposits were tried after the callback was set, but only the two in mode 10 asked.
    QCOMPARE(asked, QStringList({"验证会员挂账", "验证会员挂账"}));
}

void tst_CardDepositWithdrawal::withdrawals_data()
{
    // The card is opened with 50. The column booked holds the amount expected in the ledger, and 0
    // marks a refusal, from which the test derives the return value and the number of records.
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("withdrawal");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("booked");
    // One cent above the balance is refused, while in the next row 50.004 becomes 50.00 and
    // passes. Together they show that the amount is rounded to cents before it is compared with
    // the 50 available.
    QTest::newRow("more than withdrawable") << 1 << 1 << "50.01"
                                            << "可取金额不足" << 0.0;
    QTest::newRow("rounded to the withdrawable") << 1 << 1 << "50.004"
                                                 << "操作成功" << 50.0;
    QTest::newRow("all of it") << 1 << 1 << "50"
                               << "操作成功" << 50.0;
    QTest::newRow("type without withdrawal") << 1 << 0 << "10"
                                             << "该卡类型不能取款" << 0.0;
    QTest::newRow("time card") << 2 << 1 << "10"
                               << "会员卡为次卡,不能取款" << 0.0;
    QTest::newRow("nothing") << 1 << 1 << ""
                             << "取款金额必须大于零" << 0.0;
    // Rounding comes before this check as well: 0.004 becomes 0.00 and is refused like an empty
    // field.
    QTest::newRow("below a cent") << 1 << 1 << "0.004"
                                  << "取款金额必须大于零" << 0.0;
}

void tst_CardDepositWithdrawal::withdrawals()
{
    QFETCH(int, saleType);
    QFETCH(int, withdrawal);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(double, booked);
    const Card c = newCard(saleType, 50, withdrawal);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    int recordId = 0;
    QString got;
    QCOMPARE(desk.Withdraw(card.get(), 0, "C001", amount, recordId, got), booked > 0);
    QCOMPARE(got, message);
    QCOMPARE(count("Card_WithdrawalRecords"), booked > 0 ? 1 : 0);
    if (booked > 0) {
        // Data type 2 picks out the withdrawal; the opening entry that newCard wrote has type 1.
        QCOMPARE(number("select decAccountMoney from Member_AccountDetail where intDataType = 2"), booked);
        // Both accepted rows take the whole 50, so the paid and the total surplus are each 0 in
        // the record.
        QCOMPARE(
            TestSql::rows("select vhrBillCode, intCardID, decMoney, vhrCardNO, vhrCardType, vhrMemberName,"
                          " intSaleType, decFundSurplus, decAccountSurplus, vhrCreateMan"
                          " from Card_WithdrawalRecords"),
            QStringList{QStringLiteral("000001|%1|50|C001|金卡|张 三|1|0|0|李四").arg(c.card)});
        // Comparing the whole list also catches a second, unwanted refresh.
        QCOMPARE(m_refreshed, QList<int>{2});
    }
}

void tst_CardDepositWithdrawal::packageWithdrawalLimitedByPaidPart()
{
    const Card c = newCard(3);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    // 100 paid for 150: only the paid part can be taken off again.
    QVERIFY(desk.Deposit(card.get(), 0, {"C001", "100", "150", "", 1}, result, message));
    // The first snapshot was taken before the deposit and knows nothing of the 100 paid, so the
    // card is read again before the limit is tested.
    card = record(c);
    QCOMPARE(MemoryTable::Value(card.get(), 0, "FundSurplus2").toDouble(), 100.0);
    int recordId = 0;
    // 100.01 lies within the 150 credited and only exceeds the 100 paid, so a limit taken from the
    // full balance would let it through.
    QVERIFY(!desk.Withdraw(card.get(), 0, "C001", "100.01", recordId, message));
    QCOMPARE(message, QStringLiteral("可取金额不足"));
    QVERIFY2(desk.Withdraw(card.get(), 0, "C001", "100", recordId, message), qPrintable(message));
    card = record(c);
    // After the 100 are taken the paid part is used up, so the rest of the gift gives no further
    // right to a withdrawal.
    QCOMPARE(MemoryTable::Value(card.get(), 0, "FundSurplus2").toDouble(), 0.0);
}

void tst_CardDepositWithdrawal::appendTopUpBill()
{
    const Card c = newCard(2);
    auto card = record(c);
    TCardDepositWithdrawal::TAppendInput in;
    // 30 paid on a time card at 10 times per 100 gives 30 / 100 x 10 = 3, the intTime expected in
    // the bill. The remaining times are not worked out but taken from timeSurplus.
    in.paid = in.credited = Money::fromInt(30);
    in.timeSurplus = 3;
    in.depositDetailId = 77;
    int billId = 0;
    QString message;
    // The missing record is reported although the bill time is unset too, so the card is checked
    // before the time.
    QVERIFY(!TCardDepositWithdrawal::AppendTopUpBill(nullptr, 0, in, billId, message));
    QCOMPARE(message, QStringLiteral("没有会员卡信息"));
    // billTime has not been set yet, and a default QDateTime is invalid.
    QVERIFY(!TCardDepositWithdrawal::AppendTopUpBill(card.get(), 0, in, billId, message));
    QCOMPARE(message, QStringLiteral("单据时间不正确，请输入"));
    in.billTime = QDateTime(QDate(2024, 3, 1), QTime(9, 30));
    QVERIFY(TCardDepositWithdrawal::AppendTopUpBill(card.get(), 0, in, billId, message));
    QCOMPARE(message, QStringLiteral("操作成功"));
    // A bill and its pay line, nothing on the card.
    QCOMPARE(TestSql::rows("select vhrCode, intTime, intTimeSurplus, dtmCreateTime from SaveMoneyBill"),
             QStringList{"000001|3|3|2024-03-01 09:30:00"});
    // The deposit detail id 77 given in the input comes back as intExtraID of the pay line.
    QCOMPARE(TestSql::rows("select intPayMode, decPayMoney, intExtraID from Sale_BillPayDetails"),
             QStringList{"1|30|77"});
    QCOMPARE(count("Member_AccountDetail"), 0);
    // The bill speaks of 3 times, yet the card keeps 0: appending records a top-up without
    // carrying it out.
    QCOMPARE(TestSql::value("select intTime from Member_CardInfo").toInt(), 0);
}

void tst_CardDepositWithdrawal::billHistory()
{
    const Card c = newCard(1, 0, 1, 100, 0, "OLD1");
    auto card = record(c);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    QVERIFY(desk.Deposit(card.get(), 0, {"OLD1", "100", "100", "", 6}, result, message));
    card = record(c);
    int recordId = 0;
    QVERIFY(desk.Withdraw(card.get(), 0, "OLD1", "20", recordId, message));
    // A top-up without pay line, then the card is exchanged to a new number.
    insert("insert into SaveMoneyBill (vhrCode, intMemberCardID, decFUNDMoney, decAccountMoney)"
           " values ('000009', ?, 0, 10)",
           {c.card});
    // No condition is needed, as newCard made the only card of this test.
    TestSql::exec("update Member_CardInfo set vhrCardNO = 'NEW1'");

    std::unique_ptr<QStandardItemModel> cards(MemoryTable::Create(TCardBillHistory::CardFields()));
    // Cards are looked up by their present number, so the old one finds nothing after the
    // exchange.
    TCardBillHistory::LoadCards("OLD1", cards.get());
    QCOMPARE(cards->rowCount(), 0);
    TCardBillHistory::LoadCards("NEW1", cards.get());
    QCOMPARE(cards->rowCount(), 1);
    QCOMPARE(MemoryTable::Value(cards.get(), 0, "MemberName").toString(), QStringLiteral("张 三"));

    std::unique_ptr<QStandardItemModel> bills(MemoryTable::Create(TCardBillHistory::TopUpBillFields()));
    TCardBillHistory::LoadTopUpBills(c.card, bills.get());
    // The deposit made above and the bill inserted by hand. Both are found through the card id, so
    // the new number does not hide them.
    QCOMPARE(bills->rowCount(), 2);
    QCOMPARE(MemoryTable::Value(bills.get(), 0, "vhrPayMode").toString(), QStringLiteral("银行卡"));
    // The bill inserted by hand has no pay line; it stays in the list with an empty pay mode.
    QCOMPARE(MemoryTable::Value(bills.get(), 1, "vhrPayMode").toString(), QString());
    // The table still holds two rows at this point, so this also shows that a load clears old rows
    // when it finds nothing for the card.
    TCardBillHistory::LoadTopUpBills(0, bills.get());
    QCOMPARE(bills->rowCount(), 0);

    std::unique_ptr<QStandardItemModel> records(MemoryTable::Create(TCardBillHistory::WithdrawalFields()));
    TCardBillHistory::LoadWithdrawals(c.card, records.get());
    QCOMPARE(records->rowCount(), 1);
    // 100 deposited less 20 withdrawn leaves 80.
    QCOMPARE(MemoryTable::Value(records.get(), 0, "decAccountSurplus").toDouble(), 80.0);
}

void tst_CardDepositWithdrawal::businessDayList()
{
    const Card c = newCard(1);
    // Created today, dated yesterday by its bill date.
    insert(
        "insert into SaveMoneyBill (vhrCode, intMemberCardID, vhrMemberCardNO, decFUNDMoney, decAccountMoney,"
        " dtmCreateTime, dtmBillDate) values ('000001', ?, 'C001', 90, 100, '2024-03-05 10:00:00',"
        " '2024-03-04 23:00:00')",
        {c.card});
    // This bill has no bill date, so its creation time puts it on the 5th.
    insert(
        "insert into SaveMoneyBill (vhrCode, intMemberCardID, vhrMemberCardNO, decFUNDMoney, decAccountMoney,"
        " dtmCreateTime) values ('000002', ?, 'C001', 50, 50, '2024-03-05 09:00:00')",
        {c.card});
    insert("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, vhrCardNO, decMoney, dtmTime)"
           " values ('000001', ?, 'C001', 20, '2024-03-05 11:00:00')",
           {c.card});
    // Midnight of the 6th lies just past the end of the 5th, and the row count for that day shows
    // that it is left out.
    insert("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, decMoney, dtmTime)"
           " values ('000002', ?, 5, '2024-03-06 00:00:00')",
           {c.card});

    std::unique_ptr<QStandardItemModel> rows(MemoryTable::Create(TCardDayDeposits::Fields()));
    // Only the first bill is found: its bill date of the 4th counts, not its creation on the 5th.
    TCardDayDeposits::Load(DMSys->Connection(), QDate(2024, 3, 4), rows.get());
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(MemoryTable::Value(rows.get(), 0, "vhrBillCode").toString(), QStringLiteral("000001"));
    TCardDayDeposits::Load(DMSys->Connection(), QDate(2024, 3, 5), rows.get());
    // The second bill of 09:00 and the withdrawal of 11:00. The first bill is absent, so it is not
    // listed on both days.
    QCOMPARE(rows->rowCount(), 2);
    // Newest first.
    QCOMPARE(MemoryTable::Value(rows.get(), 0, "intType").toInt(), 2);
    QCOMPARE(MemoryTable::Value(rows.get(), 0, "decOutMoney").toDouble(), 20.0);
    QCOMPARE(MemoryTable::Value(rows.get(), 1, "decInFundMoney").toDouble(), 50.0);
    // Row 0 is the withdrawal, which has no pay mode that could be changed.
    QCOMPARE(ErrorOf([&] { TCardDayDeposits::ChangePayMode(MemoryTable::Row(rows.get(), 0), 1); }),
             QStringLiteral("当前记录不是存款记录"));
}

void tst_CardDepositWithdrawal::changeOfPayMode()
{
    const Card c = newCard(1);
    auto card = record(c);
    TCardDepositWithdrawal desk;
    TCardDepositWithdrawal::TDepositResult result;
    QString message;
    // Paid 90 and credited 100 on purpose, so that the charge below shows which of the two amounts
    // is used.
    QVERIFY(desk.Deposit(card.get(), 0, {"C001", "90", "100", "", 1}, result, message));
    std::unique_ptr<QStandardItemModel> rows(MemoryTable::Create(TCardDayDeposits::Fields()));
    // Reads the day's list again and returns its single row. With no row or more than one it
    // returns an empty map, so that the comparisons after it fail and no row is picked at random.
    auto load = [&]() -> QVariantMap {
        TCardDayDeposits::Load(DMSys->Connection(), PosTestRig::Now().date(), rows.get());
        if (rows->rowCount() != 1)
            return {};
        return MemoryTable::Row(rows.get(), 0);
    };
    // The balance of accounts with intType 2, where the member credit is booked; the stored value
    // of the card stays out of the sum. Money owed makes it negative, and without entries it is 0.
    const QString credit =
        "select coalesce(sum(d.intProperty * d.decAccountMoney), 0) from Member_AccountDetail d"
        " join Member_Account a on a.intID = d.intAccountID where a.intType = 2";
    TCardDayDeposits::ChangePayMode(load(), 10);
    // The money paid is charged, not the amount credited.
    QCOMPARE(number(credit), -90.0);
    // Loaded again because the change wrote a new pay mode and charge detail; the earlier row
    // still shows the old ones.
    QVariantMap row = load();
    QCOMPARE(row.value("intPayMode").toInt(), 10);
    // The change back cancels the charge by this id, so it must have been stored with the pay
    // line.
    QVERIFY(row.value("intCardDetailID").toInt() > 0);
    QCOMPARE(TCardDayDeposits::ChangedDay(row), PosTestRig::Now().date());
    // Leaving member credit takes the charge of 90 back, so the balance returns from -90 to 0.
    TCardDayDeposits::ChangePayMode(row, 1);
    QCOMPARE(number(credit), 0.0);
    QCOMPARE(load().value("intPayMode").toInt(), 1);

    // A top-up without pay line has no pay mode to change.
    TestSql::exec("delete from Sale_BillPayDetails");
    // The bill is still in the list after its pay line is gone, so the refusal comes from the
    // missing pay line and not from a missing row.
    QCOMPARE(ErrorOf([&] { TCardDayDeposits::ChangePayMode(load(), 10); }),
             QStringLiteral("该存款没有结算记录,不能修改结算方式"));
}

KORVANE_TEST_MAIN(tst_CardDepositWithdrawal)

} // namespace tst_CardDepositWithdrawal_unit
#include "tst_CardDepositWithdrawal.moc"
