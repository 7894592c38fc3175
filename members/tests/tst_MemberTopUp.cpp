// Top-ups with their bill, pay line and points as one unit, withdrawal
// records, points and gifts, the card account history, the receipt fields
// and the top-up SMS.
#include "core/PickList.h"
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

namespace tst_MemberTopUp_unit {

namespace {

// last_insert_rowid() belongs to the connection that made the insert, so both calls must run on
// the same one with no other insert in between. The result serves as the intID of the new row.
int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The ids of the rows made by newCard(). account stays 0 for a package card, which gets no account
// there.
struct Card
{
    int member = 0;
    int card = 0;
    int account = 0;
};

// A card of the sale type with its own account holding the opening money.
Card newCard(int saleType, double opening = 0, const QVariant& status = 0, double limit = 0)
{
    Card c;
    // The credit limit and the mobile number sit on the member, not on the card; the credit and
    // SMS tests depend on them.
    c.member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel, decCreditLimitMoney, vhrMobilePhone)"
               " values ('0001', '张三', 0, ?, '13900001111')",
               {limit});
    const int type = insert("insert into Member_CardType (vhrCode, vhrName) values ('01', ?)",
                            {saleType == 2 ? QStringLiteral("次卡") : QStringLiteral("金卡")});
    // Each card starts with 3 times left and a rate of 10 times for 100. A payment of 250
    // therefore buys 25 times and leaves 3 + 25 = 28, the numbers the time card tests expect.
    c.card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType, intStatus,"
               " decTimeMoney, decTimeRate, intTime) values ('C001', ?, ?, ?, ?, 100, 10, 3)",
               {c.member, type, saleType, status});
    // Sale type 1 is a money card, 2 a time card and 3 a package card. An opening amount passed
    // for type 3 is ignored, as there is no account to book it on.
    if (saleType != 3) {
        // The account is made without an intType. accountHistory() relies on that when it sets the
        // type to 1 and later back to null.
        c.account = insert("insert into Member_Account (intMemberCardID) values (?)", {c.card});
        // A zero opening writes no detail, so those tests start with an empty detail table.
        // Otherwise the opening row is the first one, and moneyCardTopUp() skips it with intID >
        // 1.
        if (opening != 0)
            insert(
                "insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney,"
                " vhrOPType) values (?, 1, 1, ?, '账户充值')",
                {c.account, opening});
    }
    return c;
}

// Loads the member's cards into the table TopUpCard() works from; with one card per member, the
// card is row 0. Changes to the card must be stored before this call, and a test that wants the
// balance after a top-up calls it again. The caller owns the table.
std::unique_ptr<QStandardItemModel> cardRow(const Card& c)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    DM_Member->LoadMemberCards(c.member, table.get());
    return table;
}

int count(const char* table)
{
    // A table name cannot be bound as a parameter, so it is put into the SQL text.
    return TestSql::value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

} // namespace

// Most tests make a card with newCard(), load it with cardRow(), call TopUpCard() or a
// MemberController method and then compare the stored rows as text. The rig supplies the card
// terminal, whose answers a test can set and whose requests it can count.
class tst_MemberTopUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moneyCardTopUp();
    void timeCardTopUp();
    void freeTopUpAndPayModeZero();
    void refusedTopUpsLeaveNothing_data();
    void refusedTopUpsLeaveNothing();
    void bankCardSaleVoidedWhenTopUpFails();
    void bankCardRefusalBooksNothing();
    void bonusPoints();
    void receiptFields_data();
    void receiptFields();
    void topUpSms();
    void withdrawalRecords();
    void pointsOperations_data();
    void pointsOperations();
    void clearingPoints();
    void gifts();
    void accountHistory();

private:
    // Made anew for each test and released last in cleanup(), because the modules work on what it
    // sets up.
    std::unique_ptr<PosTestRig> m_rig;
    // Each call of OnBusinessDayRefresh as a pair of group and date, so a test can check both that
    // a refresh came and that a refused top-up caused none.
    QList<std::pair<int, QDateTime>> m_refreshed;
};

void tst_MemberTopUp::init()
{
    // Has to come first: the next lines already use DMSys and the database.
    m_rig = std::make_unique<PosTestRig>();
    // User 5, 李四, is the one expected in the creator and operator columns of the booked rows.
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    // The shop name returns on the receipt as 单位名称 and at the end of the SMS.
    TestSql::exec("insert into UseCompany (vhrName, vhrAddress) values ('丽人美发', '人民路1号')");
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    m_refreshed.clear();
    // The callback holds this test object and writes to m_refreshed; it ends with DM_Member in
    // cleanup().
    DM_Member->OnBusinessDayRefresh = [this](int group, const QDateTime& date) {
        m_refreshed << std::pair(group, date);
    };
}

void tst_MemberTopUp::cleanup()
{
    // The modules are deleted before the rig whose database and terminal they use.
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    m_rig.reset();
}

void tst_MemberTopUp::moneyCardTopUp()
{
    const Card c = newCard(1, 100);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    // 200 goes onto the card for 180 paid. Different amounts show which column takes which: the
    // account money is 200, the fund money and the pay line are 180.
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(200), Money::fromInt(180), 1, Money(),
                                 nullptr, bill, message));
    QCOMPARE(message, QString());
    // intID > 1 leaves out the opening row that newCard() booked first.
    QCOMPARE(
        TestSql::rows("select intDataType, vhrOPType, vhrOPKey, intProperty, decFundMoney, decAccountMoney,"
                      " vhrOPMan from Member_AccountDetail where intID > 1"),
        QStringList({QStringLiteral("1|账户充值|000001|1|180|200|李四")}));
    // Both surplus columns hold the balance after the top-up, 100 + 200 = 300; the fund surplus
    // does not go by the 180 paid. The time columns are 0 for a money card, although the card row
    // itself has 3 times.
    QCOMPARE(TestSql::rows(
                 "select vhrCode, vhrMemberCardNO, vhrMemberCardType, vhrMemberName, intSaleType,"
                 " decFUNDMoney, decAccountMoney, intTime, decFundSurplus, decAccountSurplus, intTimeSurplus,"
                 " intCreateManID, vhrCreateMan, dtmCreateTime from SaveMoneyBill where intID = ?",
                 {bill}),
             QStringList(
                 {QStringLiteral("000001|C001|金卡|张三|1|180|200|0|300|300|0|5|李四|2024-03-05 15:00:00")}));
    // The pay line carries the 180 paid and finds its bill through intBillID, so the id returned
    // in bill must be the stored one.
    QCOMPARE(TestSql::rows(
                 "select intType, intBillID, intPayMode, decPayMoney, intExtraID from Sale_BillPayDetails"),
             QStringList({QStringLiteral("2|%1|1|180|2").arg(bill)}));
    // One top-up asks for one refresh, with group 2 and the day of the bill.
    QCOMPARE(m_refreshed.size(), 1);
    QCOMPARE(m_refreshed.first().first, 2);
    QCOMPARE(m_refreshed.first().second.date(), QDate(2024, 3, 5));
    // The next code follows the bill just stored, 000001.
    QCOMPARE(DM_Member->NextTopUpBillCode(), QString("000002"));
}

void tst_MemberTopUp::timeCardTopUp()
{
    const Card c = newCard(2);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(250), Money::fromInt(250), 1, Money(),
                                 nullptr, bill, message));
    // 250 at 10 times for 100 makes 25 times, added to the 3 already on the card.
    QCOMPARE(TestSql::value("select intTime from Member_CardInfo where intID = ?", {c.card}).toInt(), 28);
    // The detail has intProperty 0 where a money card has 1, and the 25 times stand in
    // intAccountTime. The money of 250 is still recorded.
    QCOMPARE(
        TestSql::rows(
            "select intProperty, decFundMoney, decAccountMoney, intAccountTime from Member_AccountDetail"),
        QStringList({"0|250|250|25"}));
    // The bill keeps the times bought and the times left after it, 25 and 28.
    QCOMPARE(TestSql::rows("select intTime, intTimeSurplus, decAccountMoney from SaveMoneyBill"),
             QStringList({"25|28|250"}));
}

void tst_MemberTopUp::freeTopUpAndPayModeZero()
{
    const Card c = newCard(1);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(50), Money(), 1, Money(), nullptr, bill,
                                 message));
    // Nothing was paid, so the top-up succeeds without a pay line.
    QCOMPARE(count("Sale_BillPayDetails"), 0);
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(50), Money::fromInt(50), 0, Money(),
                                 nullptr, bill, message));
    // Pay mode 0 is stored as 1. The single row also confirms that the free top-up before it left
    // none.
    QCOMPARE(TestSql::rows("select intPayMode, decPayMoney from Sale_BillPayDetails"), QStringList({"1|50"}));
}

void tst_MemberTopUp::refusedTopUpsLeaveNothing_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("payMode");
    QTest::addColumn<QString>("breakTable"); // a table that cannot be written
    QTest::addColumn<QString>("message");    // empty: an error is raised
    // Pay mode 10 is credit: 200 against a limit of 100. This refusal comes as an error and not
    // through the message, hence the empty last column.
    QTest::newRow("credit beyond the limit") << 1 << QVariant(0) << 100.0 << 10 << ""
                                             << "";
    // The limit of 1000 would cover the 200, so the stopped status is the only ground for refusal.
    QTest::newRow("credit on a stopped card")
        << 1 << QVariant(1) << 1000.0 << 10 << "" << QStringLiteral("会员卡被禁用");
    // This row and the next break one insert each, so that the booking fails at two different
    // steps and has to be undone from either.
    QTest::newRow("pay line fails") << 1 << QVariant(0) << 0.0 << 1 << "Sale_BillPayDetails"
                                    << "";
    QTest::newRow("bill fails") << 1 << QVariant(0) << 0.0 << 1 << "SaveMoneyBill"
                                << "";
    // The test sets decTimeMoney to 0, which leaves no rate to work out the times with. The
    // refusal comes as a message.
    QTest::newRow("time card without a rate")
        << 2 << QVariant(0) << 0.0 << 1 << "" << QStringLiteral("次卡比的金额为0");
}

void tst_MemberTopUp::refusedTopUpsLeaveNothing()
{
    QFETCH(int, saleType);
    QFETCH(QVariant, status);
    QFETCH(double, limit);
    QFETCH(int, payMode);
    QFETCH(QString, breakTable);
    QFETCH(QString, message);
    const Card c = newCard(saleType, 100, status, limit);
    // Done before cardRow(), so that the loaded row already has the zero rate.
    if (saleType == 2)
        TestSql::exec("update Member_CardInfo set decTimeMoney = 0");
    auto table = cardRow(c);
    // The trigger makes each insert into the chosen table fail with an error, in the manner of a
    // full disk. Whatever the top-up wrote before that point must be gone afterwards.
    if (!breakTable.isEmpty())
        TestSql::exec(QStringLiteral("create trigger TR_Break before insert on %1 begin"
                                     " select raise(abort, 'disk full'); end")
                          .arg(breakTable));
    const int detailsBefore = count("Member_AccountDetail");
    // Starts at -1 so that the 0 expected below can only come from TopUpCard(), which has to reset
    // it even when it raises an error.
    int bill = -1;
    QString out;
    // Stays false when the call throws, because the assignment is then never reached.
    bool booked = false;
    const QString error = ErrorOf([&] {
        booked = DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(200), Money::fromInt(200), payMode,
                                      Money(), nullptr, bill, out);
    });
    QVERIFY(!booked);
    QCOMPARE(bill, 0);
    // A refusal comes in one of two ways: an error is raised, or the call returns false with a
    // message. An empty message column selects the first.
    if (message.isEmpty())
        QVERIFY2(!error.isEmpty(), qPrintable(out));
    else
        QCOMPARE(out, message);
    // The opening detail was there before, so the count is compared with its earlier value and not
    // with 0.
    QCOMPARE(count("Member_AccountDetail"), detailsBefore);
    QCOMPARE(count("SaveMoneyBill"), 0);
    QCOMPARE(count("Sale_BillPayDetails"), 0);
    // The 3 times given by newCard() must be untouched, which matters for the time card row.
    QCOMPARE(TestSql::value("select intTime from Member_CardInfo").toInt(), 3);
    QVERIFY(m_refreshed.isEmpty());
    // A transaction left open would take in whatever is written next, so the failed top-up must
    // have closed its own.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection()));
}

void tst_MemberTopUp::bankCardSaleVoidedWhenTopUpFails()
{
    const Card c = newCard(1, 30);
    auto table = cardRow(c);
    // Signing in is itself a request to the terminal. It is made before the wait view is replaced,
    // so it counts in Requests() but not in unitOpen.
    m_rig->pos->SignIn();
    // Every exchange with the terminal happens while no unit is open.
    QList<bool> unitOpen;
    // The wait view is created once for each exchange, which makes it the place to note whether a
    // transaction is open at that moment.
    m_rig->pos->CreateWaitView = [this, &unitOpen] {
        unitOpen << TransactionGuard::isOpen(DMSys->Connection());
        return std::make_unique<RecordingPosWait>(&m_rig->log);
    };
    // Lets the sale on the terminal go through and then breaks the booking at the pay line, so
    // money already taken has to be given back.
    TestSql::exec("create trigger TR_Break before insert on Sale_BillPayDetails begin"
                  " select raise(abort, 'disk full'); end");
    int bill = 0;
    QString message;
    QVERIFY(!ErrorOf([&] {
                 DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(80), Money::fromInt(80), 6, Money(),
                                      nullptr, bill, message);
             }).isEmpty());
    const QList<QByteArray> requests = m_rig->terminal->Requests();
    // Sign-in, sale and void. The first two characters of a request hold its code, which the next
    // two checks compare.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(QString::fromLatin1(requests.at(1).left(2)), Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::Sale));
    QCOMPARE(QString::fromLatin1(requests.at(2).left(2)),
             Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid));
    // One entry for the sale and one for the void, both outside a transaction.
    QCOMPARE(unitOpen, QList<bool>({false, false}));
    // The terminal's records of the sale and of its void outlive the
    // rolled-back top-up; the card keeps its balance.
    QCOMPARE(TestSql::rows("select intTransType, vhrBillCode, decMoney from Dev_PosMachineOperateRecord"
                           " order by intID"),
             QStringList({"1|000001|80", "2|000001|80"}));
    QCOMPARE(count("SaveMoneyBill"), 0);
    // The one detail left is the opening 30.
    QCOMPARE(count("Member_AccountDetail"), 1);
    // Loads the card again, because the earlier table was filled before the top-up. The temporary
    // table lives until the end of the statement, long enough for the value to be read.
    QCOMPARE(MemoryTable::Value(cardRow(c).get(), 0, QStringLiteral("Balance")).toDouble(), 30.0);
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection()));

    // Kept: the pay line carries the terminal's record.
    TestSql::exec("drop trigger TR_Break");
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(80), Money::fromInt(80), 6, Money(),
                                 nullptr, bill, message));
    // The three requests from before and one new sale. The terminal stays signed in and this time
    // no void follows.
    QCOMPARE(m_rig->terminal->Calls(), 4);
    QCOMPARE(unitOpen, QList<bool>({false, false, false}));
    // The join goes through intPosOperateID, so a row appears only if the pay line points to a
    // stored terminal record. Type 1 is the sale, type 2 the void. The bill code is 000001 again,
    // as the rolled-back bill did not use it up.
    QCOMPARE(TestSql::rows("select p.intPayMode, r.intTransType, r.vhrBillCode from Sale_BillPayDetails p"
                           " join Dev_PosMachineOperateRecord r on r.intID = p.intPosOperateID"),
             QStringList({"6|1|000001"}));
    // 30 from the opening plus the 80 that now stay booked.
    QCOMPARE(MemoryTable::Value(cardRow(c).get(), 0, QStringLiteral("Balance")).toDouble(), 110.0);
}

void tst_MemberTopUp::bankCardRefusalBooksNothing()
{
    const Card c = newCard(1, 30);
    auto table = cardRow(c);
    m_rig->pos->SignIn();
    QList<bool> unitOpen;
    m_rig->pos->CreateWaitView = [this, &unitOpen] {
        unitOpen << TransactionGuard::isOpen(DMSys->Connection());
        return std::make_unique<RecordingPosWait>(&m_rig->log);
    };
    // Set after the sign-in, so that the sale is what gets refused.
    m_rig->terminal->SetAnswer(PosTestRig::Refuse(QStringLiteral("51"), QStringLiteral("余额不足")));
    int bill = 0;
    QString message;
    const QString error = ErrorOf([&] {
        DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(80), Money::fromInt(80), 6, Money(), nullptr,
                             bill, message);
    });
    // The caller sees a general error text, not the 余额不足 that the terminal answered.
    QCOMPARE(error, QStringLiteral("Pos机消费失败"));
    // One exchange only: a refused sale took no money, so there is nothing to void.
    QCOMPARE(unitOpen, QList<bool>({false}));
    QCOMPARE(m_rig->terminal->Requests().size(), 2); // sign-in and the refused sale, no void
    // Counts cannot be negative, so the sum is 0 only when all three tables are empty. Unlike the
    // voided sale above, a refused one leaves no terminal record.
    QCOMPARE(count("Dev_PosMachineOperateRecord") + count("SaveMoneyBill") + count("Sale_BillPayDetails"), 0);
    // Again only the opening detail.
    QCOMPARE(count("Member_AccountDetail"), 1);
    QCOMPARE(bill, 0);
}

void tst_MemberTopUp::bonusPoints()
{
    const Card c = newCard(1);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    // The amount after the pay mode, 15 here, is the points given with the top-up; the other tests
    // pass an empty one.
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(100), Money::fromInt(100), 1,
                                 Money::fromInt(15), nullptr, bill, message));
    // The gift of points is booked as an operation of kind 1. The card had no points, so the
    // points after it are the same 15.
    QCOMPARE(TestSql::rows("select intOpMode, vhrOpModeName, decOpCent, decCentSurplus, vhrMemberCardNO"
                           " from CentOperateDetail"),
             QStringList({QStringLiteral("1|赠送积分|15|15|C001")}));
}

void tst_MemberTopUp::receiptFields_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("payMode");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("values");
    // The printed label can differ from the field asked for: with pay mode 6 the field 实收金额 prints
    // as 结算金额, while the cash row keeps its own label. The balance is 100 + 200 = 300.
    QTest::newRow("bank card") << 1 << 6 << QStringList({"结算方式", "实收金额", "充值金额", "卡余额"})
                               << QStringList({"结算方式:银行卡", "结算金额:¥180.00", "充值金额:¥200.00",
                                               "余额:¥300.00"});
    QTest::newRow("cash") << 1 << 1 << QStringList({"实收金额", "单据号", "充值时间", "会员卡号", "卡类型"})
                          << QStringList({"实收金额:¥180.00", "单据号:000001", "充值时间:24-03-05 15:00:00",
                                          "会员卡号:C001", "卡类型:金卡"});
    // The same two fields print times instead of money. The 25 comes from the 250 paid at 10 for
    // 100; the 200 credited would give 20.
    QTest::newRow("time card") << 2 << 1 << QStringList({"充值金额", "卡余额"})
                               << QStringList({"充值次数:25", "剩余次数:28"});
    // The balance of a package card stays empty on the top-up receipt, while the withdrawal
    // receipt does show one.
    QTest::newRow("package card") << 3 << 1 << QStringList({"充值金额", "卡余额"})
                                  << QStringList({"充值金额:¥200.00", ""});
}

void tst_MemberTopUp::receiptFields()
{
    QFETCH(int, saleType);
    QFETCH(int, payMode);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, values);
    const Card c = newCard(saleType, 100);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    // A time card pays 250 so that the times differ from what the credited 200 would buy; the
    // other cards pay 180.
    const Money paid = Money::fromInt(saleType == 2 ? 250 : 180);
    // Needed for the row with pay mode 6, which goes to the terminal; the other rows do not depend
    // on it.
    m_rig->pos->SignIn();
    QVERIFY2(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(200), paid, payMode, Money(), nullptr,
                                  bill, message),
             qPrintable(message));
    // A starting text that no field would give shows whether the call left the value alone.
    QVariant value = "untouched";
    DM_Member->GetTopUpPrintField(fields.first(), value);
    QCOMPARE(value.toString(), QString("untouched")); // no bill open yet
    DM_Member->OpenTopUpPrintBill(bill);
    // The value is emptied for each field, so the text of the field before cannot pass for the
    // next one.
    for (int i = 0; i < fields.size(); ++i) {
        value = QVariant();
        DM_Member->GetTopUpPrintField(fields.at(i), value);
        QCOMPARE(value.toString(), values.at(i));
    }
    // An unknown field leaves the value as it was, even with a bill open.
    value = "untouched";
    DM_Member->GetTopUpPrintField("其他", value);
    QCOMPARE(value.toString(), QString("untouched"));
    // The shop name comes from the UseCompany row that init() stored, not from the bill.
    DM_Member->GetTopUpPrintField("单位名称", value);
    QCOMPARE(value.toString(), QStringLiteral("丽人美发"));
    // From here on the bill fields leave the value alone again, as they did before the bill was
    // opened.
    DM_Member->CloseTopUpPrintBill();
    value = "untouched";
    DM_Member->GetTopUpPrintField("单据号", value);
    QCOMPARE(value.toString(), QString("untouched"));
}

void tst_MemberTopUp::topUpSms()
{
    // The remaining-times sentence without a money balance, the balance
    // sentence with one; a shop name already in the text is not added.
    const QDateTime time(QDate(2024, 3, 5), QTime(9, 5));
    // The amount has a thousands separator and two decimals, while date and time have no leading
    // zeros: 9:05 on 5 March reads 24-3-5 9:5. The shop name follows after a blank.
    QCOMPARE(TMemberController::TopUpSmsText(Money::fromInt(1250), time, Money(), 28, QStringLiteral("丽人")),
             QStringLiteral("尊敬的客户,本次成功充值1,250.00元, 本次充值时间是:24-3-5 9:5,"
                            "截止本次充值时间,你的剩余次数为28次. 丽人"));
    // The name 客户 already occurs in the greeting 尊敬的客户, so nothing is added at the end.
    QCOMPARE(TMemberController::TopUpSmsText(Money::fromInt(100), time, Money::fromInt(300), 0,
                                             QStringLiteral("客户")),
             QStringLiteral("尊敬的客户,本次成功充值100.00元, 本次充值时间是:24-3-5 9:5,"
                            "截止本次充值时间,你的余额为300.00元."));

    const Card c = newCard(2);
    auto table = cardRow(c);
    int bill = 0;
    QString message;
    // A time card has no money balance, so the SMS for this bill must use the sentence with the
    // times left, 3 + 25 = 28.
    QVERIFY(DM_Member->TopUpCard(table.get(), 0, 0, Money::fromInt(250), Money::fromInt(250), 1, Money(),
                                 nullptr, bill, message));
    QStringList sentTo;
    QString sentText;
    // Stands in for the step where the text is edited, and keeps the number and text it is handed.
    // With 0 returned, SendTopUpSms() gives false, although both were already filled in.
    DMSys->EditSmsContent = [&](const QString&, QStringList& numbers, QString& content) {
        sentTo = numbers;
        sentText = content;
        return 0;
    };
    QString result;
    QVERIFY(!MemberController->SendTopUpSms(bill, true, result));
    QCOMPARE(sentTo, QStringList({"13900001111"}));
    QVERIFY(sentText.contains(QStringLiteral("你的剩余次数为28次.")));
    QVERIFY(sentText.endsWith(QStringLiteral(" 丽人美发")));
    // A bill id that does not exist gives false as well, with no error raised.
    QVERIFY(!MemberController->SendTopUpSms(bill + 100, true, result));
}

void tst_MemberTopUp::withdrawalRecords()
{
    QCOMPARE(DM_Member->NextWithdrawalBillCode(), QString("000001"));
    // The record is passed as name=value pairs, and intMemberCardID ends up in the column
    // intCardID. An empty amount is stored as 0 and an unreadable time as the current one. No
    // intID is given, so a new row is made.
    const int id = DM_Member->SaveWithdrawalRecord(
        "vhrBillCode=000001;intMemberCardID=7;decMoney=;dtmTime=abc;vhrCardNO=C001;intSaleType=3;"
        "decAccountSurplus=55.5;");
    QCOMPARE(TestSql::rows("select vhrBillCode, intCardID, decMoney, dtmTime, intSaleType, intCreateManID,"
                           " vhrCreateMan from Card_WithdrawalRecords"),
             QStringList({QStringLiteral("000001|7|0|2024-03-05 15:00:00|3|5|李四")}));
    QCOMPARE(DM_Member->NextWithdrawalBillCode(), QString("000002"));

    // A second user, so that the check below can tell the creator from the one who edits.
    DMSys->SetCurrentUser({"9", QStringLiteral("王五"), "3", QString()});
    // With an intID in the text the existing row is changed and its own id comes back.
    QCOMPARE(DM_Member->SaveWithdrawalRecord(QStringLiteral("intID=%1;vhrBillCode=000001;decMoney=20;"
                                                            "dtmTime=2024-03-04 10:00:00;vhrCardNO=C001;"
                                                            "intSaleType=3;decAccountSurplus=55.5;")
                                                 .arg(id)),
             id);
    // Amount and time are the new ones, but the creator is still 李四 and not 王五.
    QCOMPARE(TestSql::rows("select decMoney, dtmTime, vhrCreateMan from Card_WithdrawalRecords"),
             QStringList({QStringLiteral("20|2024-03-04 10:00:00|李四")}));

    // The receipt of a withdrawal from a package card shows its balance.
    QVariant value;
    // The record must be opened before its fields can be read, just like a top-up bill.
    DM_Member->OpenWithdrawalPrintRecord(id);
    DM_Member->GetWithdrawalPrintField("卡余额", value);
    QCOMPARE(value.toString(), QStringLiteral("余额:¥55.50"));
    DM_Member->GetWithdrawalPrintField("取款金额", value);
    QCOMPARE(value.toString(), QStringLiteral("取款金额:¥20.00"));
    DM_Member->CloseWithdrawalPrintRecord();

    // A money card without an account gets one of type 1 for its first debit.
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intSaleType) values ('M9', 1)", {});
    // Filled in beforehand to show that a successful call clears the message.
    QString message = "old";
    const int detail = MemberController->AddWithdrawalDetail(card, "000002", message, Money::fromInt(30));
    QCOMPARE(message, QString());
    // The amount is stored as a positive 30 in both money columns; intProperty -1 is what makes it
    // a debit. The join proves that the detail hangs on the newly made account.
    QCOMPARE(TestSql::rows(
                 "select a.intType, d.intDataType, d.vhrOPType, d.vhrOPKey, d.intProperty, d.decFundMoney,"
                 " d.decAccountMoney from Member_AccountDetail d inner join Member_Account a"
                 " on a.intID = d.intAccountID where d.intID = ?",
                 {detail}),
             QStringList({QStringLiteral("1|2|账户取款|000002|-1|30|30")}));
}

void tst_MemberTopUp::pointsOperations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("details"); // intProperty|decAccountMoney|vhrOPKey, new ones
    // The sign of a correction moves into intProperty and the amount is stored positive: -20
    // becomes -1 and 20.
    QTest::newRow("correction down") << 3 << -20 << "" << QStringList({QStringLiteral("-1|20|修改积分")});
    QTest::newRow("correction up") << 3 << 20 << "" << QStringList({"1|20|-"});
    // Kind 2 takes points away although it is given a positive number.
    QTest::newRow("gift exchange") << 2 << 20 << "" << QStringList({QStringLiteral("-1|20|积分换礼品")});
    // Giving 0 points is no error, but it books nothing.
    QTest::newRow("given 0") << 1 << 0 << "" << QStringList();
    QTest::newRow("unknown kind") << 8 << 20 << QStringLiteral("积分操作方式未定义") << QStringList();
}

void tst_MemberTopUp::pointsOperations()
{
    QFETCH(int, kind);
    QFETCH(int, points);
    QFETCH(QString, error);
    QFETCH(QStringList, details);
    const Card c = newCard(1);
    // Gives the card 50 points first, so there is a balance to correct or exchange.
    MemberController->ApplyPointsOperation(1, c.card, "C001", "张三", "金卡", Money::fromInt(50), Money());
    // Remembers the last detail so far, so that only those of the tested operation are compared.
    const int firstDetail = TestSql::value("select max(intID) from Member_AccountDetail").toInt();
    int id = -1;
    QCOMPARE(ErrorOf([&] {
                 id = MemberController->ApplyPointsOperation(kind, c.card, "C001", "张三", "金卡",
                                                             Money::fromInt(points), Money::fromInt(50));
             }),
             error);
    QCOMPARE(TestSql::rows(
                 "select intProperty, decAccountMoney, vhrOPKey from Member_AccountDetail where intID > ?",
                 {firstDetail}),
             details);
    // Covers both the 0 points and the unknown kind. In the second case the call throws and id
    // keeps its -1. The one operation counted is the opening gift of 50.
    if (details.isEmpty()) {
        QVERIFY(id <= 0);
        QCOMPARE(count("CentOperateDetail"), 1);
        return;
    }
    // The operation list shows it, with the points after it.
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::PointsOperationFields()));
    // The filter by mode hides the opening gift, which is of kind 1, so exactly one row is left
    // for the kinds 2 and 3.
    MemberController->LoadPointsOperations(QStringLiteral("CardNO=C001;OperateMode=%1;").arg(kind),
                                           table.get());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(MemoryTable::Value(table.get(), 0, "intADID").toInt(), id);
    // The direction is read from the expected detail: one starting with "-" gives 50 - 20 = 30,
    // the other 50 + 20 = 70.
    QCOMPARE(MemoryTable::Value(table.get(), 0, "decCentSurplus").toInt(),
             50 + (details.first().startsWith("-") ? -20 : 20));
    // A card number of nothing but blanks counts as empty and is refused.
    QCOMPARE(ErrorOf([&] { MemberController->LoadPointsOperations("CardNO= ;", table.get()); }),
             QStringLiteral("卡号不能为空"));
}

void tst_MemberTopUp::clearingPoints()
{
    const Card c = newCard(1);
    MemberController->ApplyPointsOperation(1, c.card, "C001", "张三", "金卡", Money::fromInt(50), Money());
    MemberController->ApplyPointsOperation(2, c.card, "C001", "张三", "金卡", Money::fromInt(20), Money());
    // A package card's second money account (type 5) is no points account.
    const int second = insert("insert into Member_Account (intType, decMoneySurplus) values (5, 40)", {});
    // Gives the type 5 account a detail of its own, so that wrongly clearing it would show in the
    // count below.
    insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney)"
           " values (?, 1, 1, 40)",
           {second});
    MemberController->ClearAllPointsAccounts();
    // Clearing removes the details of the type 3 account but keeps the account itself. The type 5
    // account keeps its detail and its 40.
    QCOMPARE(TestSql::rows("select a.intType, count(d.intID), a.decMoneySurplus from Member_Account a"
                           " left join Member_AccountDetail d on d.intAccountID = a.intID"
                           " where a.intType in (3, 5) group by a.intID order by a.intType"),
             QStringList({"3|0|-", "5|1|40"}));
    QCOMPARE(count("member_accountpaymoneydetails"), 0);
    // Points can be booked again after the clearing, which also gives the clearing of a single
    // card something to remove.
    MemberController->ApplyPointsOperation(1, c.card, "C001", "张三", "金卡", Money::fromInt(5), Money());
    MemberController->ClearCardPointsAccount(c.card);
    QCOMPARE(TestSql::value("select count(*) from Member_AccountDetail d inner join Member_Account a"
                            " on a.intID = d.intAccountID where a.intType = 3")
                 .toInt(),
             0);
}

void tst_MemberTopUp::gifts()
{
    const int kept = insert("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values"
                            " ('毛巾', 1, 100, 5)",
                            {});
    const int removed = insert("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values"
                               " ('梳子', 1, 50, 2)",
                               {});
    // Makes one of the two gifts used, which decides below between withdrawing and deleting it.
    insert("insert into CentConvertGift (intGiftID) values (?)", {kept});
    QVERIFY(MemberController->IsGiftUsedInConversion(kept));
    QVERIFY(!MemberController->IsGiftUsedInConversion(removed));
    Money points, stock;
    // Taking 7 from a stock of 5 leaves -2: the stock is not held at zero.
    MemberController->DecreaseGiftStock(kept, Money::fromInt(7));
    MemberController->GetGiftPointsAndStock(kept, points, stock);
    QCOMPARE(points, Money::fromInt(100));
    QCOMPARE(stock, Money::fromInt(-2));
    QStringList names, ids;
    MemberController->FillGiftLists(names, ids);
    // The gift stored second comes first, so the list is not in the order of storing.
    QCOMPARE(names, QStringList({QStringLiteral("梳子"), QStringLiteral("毛巾")}));

    // Both calls return true but do different things: the used gift stays with intStatus 0, while
    // the unused one loses its row.
    QVERIFY(MemberController->DeleteGift(kept));
    QVERIFY(MemberController->DeleteGift(removed));
    QVERIFY(!MemberController->DeleteGift(kept)); // withdrawn: no offered gift any more
    QCOMPARE(TestSql::rows("select intID, intStatus from Gift"),
             QStringList({QStringLiteral("%1|0").arg(kept)}));
    // Emptied here, so the check below does not depend on FillGiftLists() clearing the lists it is
    // given.
    names.clear();
    ids.clear();
    MemberController->FillGiftLists(names, ids);
    QVERIFY(names.isEmpty());
    // Set to something other than the price of 100, so the unchanged 1 shows that a withdrawn gift
    // gives no values.
    points = Money::fromInt(1);
    MemberController->GetGiftPointsAndStock(kept, points, stock);
    QCOMPARE(points, Money::fromInt(1));
}

void tst_MemberTopUp::accountHistory()
{
    const Card c = newCard(1, 100);
    // S1 takes 30 off the account. S2 has intProperty 0, which marks a voided entry.
    insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney, "
           "vhrOPType,"
           " vhrOPKey) values (?, 3, -1, 30, '前台收银', 'S1'), (?, 3, 0, 10, '前台收银', 'S2')",
           {c.account, c.account});
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::AccountHistoryFields()));
    int kind = -1;
    TPickList accounts;
    // With account 0 the call chooses the account itself. It fills the kind and the list of
    // accounts besides the history.
    MemberController->LoadCardAccountHistory(c.card, 0, table.get(), kind, accounts);
    QCOMPARE(kind, 1);
    QCOMPARE(accounts.texts(), QStringList({QStringLiteral("卡金账户")}));
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(MemoryTable::Value(table.get(), r, "vhrOperateCategory").toString(),
                         MemoryTable::Value(table.get(), r, "decInMoney").toString(),
                         MemoryTable::Value(table.get(), r, "decOutMoney").toString(),
                         MemoryTable::Value(table.get(), r, "decSurplus").toString());
    // The running surplus goes 100, then 100 - 30 = 70. The voided entry shows its 10 as both in
    // and out, so the surplus stays at 70.
    QCOMPARE(rows, QStringList({QStringLiteral("账户充值|100||100"), QStringLiteral("前台收银||30|70"),
                                QStringLiteral("(作废)前台收银|10|10|70")}));

    // A stored-value account made with type 1 is a money account too; a
    // plain time card has no account history.
    TestSql::exec("update Member_Account set intType = 1 where intID = ?", {c.account});
    MemberController->LoadCardAccountHistory(c.card, c.account, table.get(), kind, accounts);
    QCOMPARE(kind, 1);
    // Still three rows although the table was filled before, so loading replaces the old rows.
    QCOMPARE(table->rowCount(), 3);
    // Puts the account back as newCard() made it, so that the sale type set next is the only thing
    // that differs from the first call.
    TestSql::exec("update Member_Account set intType = null where intID = ?", {c.account});
    TestSql::exec("update Member_CardInfo set intSaleType = 2");
    QCOMPARE(ErrorOf([&] {
                 MemberController->LoadCardAccountHistory(c.card, c.account, table.get(), kind, accounts);
             }),
             QStringLiteral("次卡没有账户明细"));

    // A package card lists its stored value first, then its items by name.
    const int item = insert("insert into ProductItem (vhrName) values ('洗发')", {});
    const int package = insert("insert into Member_CardInfo (vhrCardNO, intSaleType) values ('P1', 3)", {});
    const int itemAccount = insert("insert into Member_Account (intType) values (6)", {});
    const int moneyAccount = insert("insert into Member_Account (intType) values (4)", {});
    // The item account is stored before the money account, so the order expected below cannot come
    // from the order of storing.
    TestSql::exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID) values"
                  " (?, 3, ?, ?), (?, 1, ?, null)",
                  {package, itemAccount, item, package, moneyAccount});
    MemberController->LoadCardAccountHistory(package, 0, table.get(), kind, accounts);
    QCOMPARE(accounts.texts(), QStringList({QStringLiteral("卡金账户"), QStringLiteral("洗发")}));
    // The ids must stand in the same order as the texts, because the chosen entry is turned into
    // an account through its position.
    QCOMPARE(accounts.idAt(0), moneyAccount);
    // With account 0 the kind is that of the first entry, the money account.
    QCOMPARE(kind, 1);
}

KORVANE_TEST_MAIN(tst_MemberTopUp)

} // namespace tst_MemberTopUp_unit
#include "tst_MemberTopUp.moc"
