// Account services: credit, points and stored-value accounts of members and
// cards, the credit position and the card summary, credit charges and
// repayments, points, payments from stored value.
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_DAO_Accounts_unit {

using namespace AccountTest;

namespace {

// Credit and points accounts answer with this message, and payments from stored value with the
// longer one below. The tests compare whole texts, so the two must be kept apart.
const QString kInsufficientWhole = QStringLiteral("账户余额不足或透支额度不足");
const QString kInsufficientMoney = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
const QString kNoMoneyAccount = QStringLiteral("该卡没有卡金账户");

// A member; an empty limit text leaves the credit limit empty.
int newMember(const QString& code, const QString& name, const QString& limit = QString())
{
    return insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney) values (?, ?, ?)",
                  {code, name, limit.isEmpty() ? QVariant() : QVariant(limit.toDouble())});
}

// Makes a card and returns its id. The tests use sale type 1 for a money card, 2 for a times card
// and 3 for a package card. The default credit leaves the column empty, and member 0 means that
// the card has no owner.
int newCard(int saleType, const QString& cardNo, int member = 0, const QVariant& credit = QVariant(),
            int cardType = 0)
{
    return insert(
        "insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, decCredit, intCardTypeID)"
        " values (?, ?, ?, ?, ?)",
        {saleType, cardNo, member, credit, cardType});
}

// Reads one named value from the text that the info and summary calls return. Names are found
// without regard to case: the credit text starts with "accountid=", yet it is asked for as
// AccountID.
QString value(const QString& text, const char* name)
{
    return Tvx_StrTools::GetEncodedParamValue(text, QLatin1String(name));
}

int accountCount()
{
    return countOf("Member_Account");
}

} // namespace

class tst_dm_DAO_Accounts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstCreditInfoCreatesAndLinksTheAccount();
    void creditLimit_data();
    void creditLimit();
    void creditChargeAndCancel();
    void repayBillCodes_data();
    void repayBillCodes();
    void repaymentBooksDepositAndPayLine();
    void repaymentWithGivenDetailBooksNoSecondDeposit();
    void repaymentPosLink_data();
    void repaymentPosLink();
    void repaymentFailureKeepsNothing();
    void pointsAccount();
    void balancesKeepTheLedgersDecimals();
    void payFromCardMoneyWithinCredit_data();
    void payFromCardMoneyWithinCredit();
    void cardMoneyAccountIsFoundOrCreated();
    void cardSummary_data();
    void cardSummary();
    void packageCardSummary();

private:
    TestHome* m_home = nullptr;
};

// The module is bound to the main connection, so bookings made by dm_DAO and the rows written by
// the tests are in the same session.
void tst_dm_DAO_Accounts::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_dm_DAO_Accounts::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_Accounts::firstCreditInfoCreatesAndLinksTheAccount()
{
    const int member = newMember("M001", "张三", "500");
    QCOMPARE(accountCount(), 0);
    // A call that looks like a plain read books an account when the member has none, which is why
    // the count goes from 0 to 1.
    const QString info = dm_DAO->GetMemberCreditInfo(member);
    QCOMPARE(accountCount(), 1);
    const int account = value(info, "AccountID").toInt();
    QVERIFY(account > 0);
    // The account id in the text must be the one linked in the member row; otherwise the next call
    // would not find the account and would create another.
    QCOMPARE(scalar("select intMemberCreditAccountID from Member_Info where intID=?", {member}).toInt(),
             account);
    QCOMPARE(scalar("select intType from Member_Account where intID=?", {account}).toInt(), 2);
    QCOMPARE(scalar("select vhrMemberCardNO from Member_Account where intID=?", {account}).toString(),
             QStringLiteral("MemberCredit"));
    QCOMPARE(value(info, "accountsurplus"), QStringLiteral("0"));
    QCOMPARE(value(info, "MemberCode"), QStringLiteral("M001"));
    QCOMPARE(value(info, "MemberName"), QStringLiteral("张三"));
    QCOMPARE(value(info, "LimitMoney"), QStringLiteral("500"));
    QCOMPARE(value(info, "CanUsed"), QStringLiteral("-1"));
    QVERIFY(info.startsWith(QStringLiteral("accountid=")));

    // The next call finds the same account; a member without a limit has
    // "-1".
    QCOMPARE(value(dm_DAO->GetMemberCreditInfo(member), "AccountID").toInt(), account);
    QCOMPARE(accountCount(), 1);
    // An empty limit is reported as -1, which keeps it apart from a real limit of 0.
    const int unlimited = newMember("M002", "李四");
    QCOMPARE(value(dm_DAO->GetMemberCreditInfo(unlimited), "LimitMoney"), QStringLiteral("-1"));
}

void tst_dm_DAO_Accounts::creditLimit_data()
{
    QTest::addColumn<QString>("limit"); // empty: no limit
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("accepted");
    // With 450 owed of 500, exactly 50 is left. The limit itself may be reached, but one cent more
    // is refused.
    QTest::newRow("limit 500 at -450: 50") << "500"
                                           << "450"
                                           << "50" << true;
    QTest::newRow("limit 500 at -450: 50.01") << "500"
                                              << "450"
                                              << "50.01" << false;
    QTest::newRow("no limit: any amount") << QString() << "450"
                                          << "1000000" << true;
    // A limit of 0 is not the same as no limit: here even 0.01 is refused, while the empty limit
    // accepts a million.
    QTest::newRow("limit 0: nothing on credit") << "0"
                                                << "0"
                                                << "0.01" << false;
}

void tst_dm_DAO_Accounts::creditLimit()
{
    QFETCH(QString, limit);
    QFETCH(QString, owed);
    QFETCH(QString, amount);
    QFETCH(bool, accepted);
    const int member = newMember("M001", "张三", limit);
    // The starting debt is built by a real charge. The limit is lifted for it and then set to the
    // value under test, so that preparing the case cannot be refused by the limit.
    if (M(qPrintable(owed)) > Money()) {
        exec("update Member_Info set decCreditLimitMoney=null where intID=?", {member});
        dm_DAO->ChargeMemberCredit(member, "S0", M(qPrintable(owed)), false);
        exec("update Member_Info set decCreditLimitMoney=? where intID=?",
             {limit.isEmpty() ? QVariant() : QVariant(limit.toDouble()), member});
    }
    // The account is created before the snapshot is taken. Otherwise its creation by the first
    // charge would look like a change made by a check-only or refused call.
    dm_DAO->EnsureMemberCreditAccount(member);
    const QString before = snapshot();

    // The check-only call answers like the booking and keeps nothing.
    const QString checked =
        errorOf([&] { QCOMPARE(dm_DAO->ChargeMemberCredit(member, "S1", M(qPrintable(amount)), true), 0); });
    QCOMPARE(snapshot(), before);
    // Starts at 9 so that the zero expected below proves that the call has written it.
    Money paid = M("9");
    const QString error =
        errorOf([&] { dm_DAO->ChargeMemberCredit(member, "S1", M(qPrintable(amount)), false, &paid); });
    // A check that answered differently from the booking would let a caller start a sale that then
    // fails, so both messages have to be equal.
    QCOMPARE(checked, error);
    if (accepted) {
        QCOMPARE(error, QString());
        QCOMPARE(paid, Money());
        Money surplus;
        QVERIFY(Money::parse(value(dm_DAO->GetMemberCreditInfo(member), "AccountSurplus"), &surplus));
        // A debt is a negative surplus: 450 owed and 50 more give -500, which is the whole limit.
        QCOMPARE(surplus, -(M(qPrintable(owed)) + M(qPrintable(amount))));
    } else {
        QCOMPARE(error, kInsufficientWhole);
        QCOMPARE(snapshot(), before);
    }
}

void tst_dm_DAO_Accounts::creditChargeAndCancel()
{
    const int member = newMember("M001", "张三", "1000");
    const int account = dm_DAO->EnsureMemberCreditAccount(member);
    // The result is the id of the ledger row, which is what CancelMemberCreditCharge needs. The
    // bill code S001 is kept in that row as its key.
    const int charge = dm_DAO->ChargeMemberCredit(member, "S001", M("120.5"), false);
    QCOMPARE(scalar("select vhrOPKey from Member_AccountDetail where intID=?", {charge}).toString(),
             QStringLiteral("S001"));
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(account), M("-120.5"));
    QCOMPARE(value(dm_DAO->GetMemberCreditInfo(member), "AccountSurplus"), QStringLiteral("-120.5"));
    dm_DAO->CancelMemberCreditCharge(charge);
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(account), Money());
    // A second cancellation of the same charge is refused; otherwise the member would be credited
    // twice.
    QCOMPARE(errorOf([&] { dm_DAO->CancelMemberCreditCharge(charge); }),
             QStringLiteral("消费明细不存在或已取消"));
}

void tst_dm_DAO_Accounts::repayBillCodes_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("next"); // empty: refused
    QTest::newRow("no repayment") << QStringList{} << "000001";
    QTest::newRow("after 000041") << QStringList{"000040", "000041"} << "000042";
    QTest::newRow("highest is not a number") << QStringList{"A12"} << "000001";
    // A code that is not a number is ignored even though it sorts above the digits as text, so
    // 000041 still counts as the highest.
    QTest::newRow("codes that are not numbers are passed over") << QStringList{"000041", "A12"} << "000042";
    // As numbers 10 is above 9, so the next is 11. The result has six digits even if the stored
    // codes are shorter.
    QTest::newRow("compared as numbers") << QStringList{"9", "10"} << "000011";
    // After 999999 there is no six-digit number left, and an error is raised instead of a longer
    // or repeated code.
    QTest::newRow("six digits used up") << QStringList{"999999"} << QString();
}

void tst_dm_DAO_Accounts::repayBillCodes()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    for (const QString& c : codes)
        exec("insert into Member_CreditAccountBackMoneyRecords (vhrBillCode) values (?)", {c});
    QString got;
    const QString error = errorOf([&] { got = dm_DAO->NextCreditRepayBillCode(); });
    if (next.isEmpty()) {
        QCOMPARE(error, QStringLiteral("编码已用完(6位),不能再生成新的编码"));
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(got, next);
    }
}

void tst_dm_DAO_Accounts::repaymentBooksDepositAndPayLine()
{
    const int member = newMember("M001", "张三", "1000");
    dm_DAO->ChargeMemberCredit(member, "S001", M("100"), false);
    const QDateTime billDate(QDate(2024, 3, 5), QTime(10, 30, 0));
    // The two zeros at the end mean that no ledger row was booked beforehand and that there is no
    // POS operation. The method therefore books the deposit itself.
    dm_DAO->AddCreditRepayment(member, "000001", billDate, M("60"), 1, 0, 0);

    QSqlQuery r(db());
    r.exec("select intID, vhrBillCode, dtmBillDate, uGUID from Member_CreditAccountBackMoneyRecords");
    QVERIFY(r.next());
    const int record = r.value(0).toInt();
    QCOMPARE(r.value(1).toString(), QStringLiteral("000001"));
    QCOMPARE(r.value(2).toString(), QStringLiteral("2024-03-05 10:30:00"));
    const QString guid = r.value(3).toString();
    // The length of 38 is 32 hexadecimal digits, four hyphens and the two braces.
    QCOMPARE(guid.size(), 38);
    QVERIFY(guid.startsWith('{') && guid.endsWith('}'));

    const int account = dm_DAO->EnsureMemberCreditAccount(member);
    // Data type 1 picks out the deposit; the charge made at the start is in the same account and
    // must not be found here.
    const int deposit =
        scalar("select intID from Member_AccountDetail where intAccountID=? and intDataType=1", {account})
            .toInt();
    QVERIFY(deposit > 0);
    QCOMPARE(scalar("select vhrOPKey from Member_AccountDetail where intID=?", {deposit}).toString(),
             QStringLiteral("000001"));
    QCOMPARE(moneyAt("select decFundMoney from Member_AccountDetail where intID=?", {deposit}), M("60"));
    // The charge of 100 and the repayment of 60 leave a debt of 40.
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(account), M("-40"));

    QSqlQuery p(db());
    p.exec("select intType, intBillID, intPayMode, decPayMoney, intCardID, intExtraID, intPosOperateID,"
           " dtmPayTime from Sale_BillPayDetails");
    QVERIFY(p.next());
    // A repayment is marked by type 3, and for it intBillID holds the id of the repayment record,
    // not that of a sale.
    QCOMPARE(p.value(0).toInt(), 3);
    QCOMPARE(p.value(1).toInt(), record);
    QCOMPARE(p.value(2).toInt(), 1);
    QCOMPARE(Money::fromVariant(p.value(3)), M("60"));
    // For a repayment line the card column carries the member's id.
    QCOMPARE(p.value(4).toInt(), member);
    // The line points to the deposit in the ledger, which ties the payment to the booking it
    // caused.
    QCOMPARE(p.value(5).toInt(), deposit);
    QVERIFY(p.isNull(6));
    // The payment time is text of 19 characters, the length of the bill date format checked above.
    QCOMPARE(p.value(7).toString().size(), 19);
    QVERIFY(!p.next());
}

void tst_dm_DAO_Accounts::repaymentWithGivenDetailBooksNoSecondDeposit()
{
    const int member = newMember("M001", "张三", "1000");
    const int account = dm_DAO->EnsureMemberCreditAccount(member);
    // Here the deposit is booked by the caller first, and its id is passed on to
    // AddCreditRepayment.
    const int booked = dm_DAO->DepositAccountWhole(account, 0, "000007", M("80"), M("80"));
    const int before = countOf("Member_AccountDetail");
    dm_DAO->AddCreditRepayment(member, "000007", DMSys->GetNow(), M("80"), 1, booked, 0);
    QCOMPARE(countOf("Member_AccountDetail"), before);
    QCOMPARE(scalar("select intExtraID from Sale_BillPayDetails").toInt(), booked);
    // The surplus is 80, not 160: with a ledger row given, the repayment only links to it.
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(account), M("80"));
}

void tst_dm_DAO_Accounts::repaymentPosLink_data()
{
    QTest::addColumn<int>("payMode");
    QTest::addColumn<int>("posId");
    QTest::addColumn<QVariant>("stored");
    // The POS operation is stored for a bank card (pay mode 6) with an id other than 0. With id 0,
    // or with cash, the column stays empty.
    QTest::newRow("bank card, POS 0") << 6 << 0 << QVariant();
    QTest::newRow("bank card, POS 17") << 6 << 17 << QVariant(17);
    QTest::newRow("cash, POS 17") << 1 << 17 << QVariant();
}

void tst_dm_DAO_Accounts::repaymentPosLink()
{
    QFETCH(int, payMode);
    QFETCH(int, posId);
    QFETCH(QVariant, stored);
    const int member = newMember("M001", "张三");
    dm_DAO->AddCreditRepayment(member, "000001", DMSys->GetNow(), M("10"), payMode, 0, posId);
    const QVariant got = scalar("select intPosOperateID from Sale_BillPayDetails");
    // Null is compared separately because an empty value turns into 0 with toInt and could not be
    // told from a stored 0.
    QCOMPARE(got.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(got.toInt(), stored.toInt());
    QCOMPARE(scalar("select intPayMode from Sale_BillPayDetails").toInt(), payMode);
}

// The record, the deposit and the payment line stand or fall together.
void tst_dm_DAO_Accounts::repaymentFailureKeepsNothing()
{
    const int member = newMember("M001", "张三");
    dm_DAO->EnsureMemberCreditAccount(member);
    // The trigger breaks the insert of the payment line. That line holds the ids of the record and
    // of the deposit, so both have been written by then and must be taken back.
    exec("create trigger fail_pay_line before insert on Sale_BillPayDetails"
         " begin select raise(abort, 'forced failure'); end");
    const QString before =
        snapshot({"Member_Account", "Member_AccountDetail", "Member_CreditAccountBackMoneyRecords"});
    QCOMPARE(
        errorOf([&] { dm_DAO->AddCreditRepayment(member, "000001", DMSys->GetNow(), M("10"), 1, 0, 0); }),
        QStringLiteral("forced failure"));
    QCOMPARE(snapshot({"Member_Account", "Member_AccountDetail", "Member_CreditAccountBackMoneyRecords"}),
             before);
    // The failed call must also close its transaction, or later work on this connection would run
    // inside it and remain uncommitted.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

void tst_dm_DAO_Accounts::pointsAccount()
{
    const int card = newCard(1, "C001");
    // The card has no points account yet; the first booking creates it and links it in the card
    // row.
    const int add = dm_DAO->AddCardPoints(card, "消费送积分", M("100"));
    const int account = scalar("select intCentAccountID from Member_CardInfo where intID=?", {card}).toInt();
    QVERIFY(account > 0);
    QCOMPARE(dm_DAO->EnsureCardPointsAccount(card), account);
    QCOMPARE(scalar("select vhrMemberCardNO from Member_Account where intID=?", {account}).toString(),
             QStringLiteral("CardCentAccount"));
    QCOMPARE(scalar("select intAccountID from Member_AccountDetail where intID=?", {add}).toInt(), account);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), M("100"));

    // No overdraft of points.
    const QString before = snapshot();
    // The balance is 100, so 100.01 is refused and 100 would be the most that can be taken. The
    // snapshot shows that the refusal leaves no trace in the ledger.
    QCOMPARE(errorOf([&] { dm_DAO->DeductCardPoints(card, "积分兑换", M("100.01")); }), kInsufficientWhole);
    QCOMPARE(snapshot(), before);
    const int deduct = dm_DAO->DeductCardPoints(card, "积分兑换", M("30"));
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), M("70"));
    // Cancelling the deduction brings the 30 points back, from 70 to 100. After that the deposit
    // itself can be cancelled, which leaves 0.
    dm_DAO->CancelPointsDeduction(deduct);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), M("100"));
    dm_DAO->CancelPointsDeposit(add);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), Money());

    // A card without a points account gets one when its balance is asked.
    const int other = newCard(1, "C002");
    QCOMPARE(dm_DAO->GetCardPointsSurplus(other), Money());
    QVERIFY(scalar("select intCentAccountID from Member_CardInfo where intID=?", {other}).toInt() > 0);
}

// Balances are read, and kept in the account row, at the ledger's four
// decimals: points below the cent are worth what they are.
void tst_dm_DAO_Accounts::balancesKeepTheLedgersDecimals()
{
    const int card = newCard(1, "C003");
    dm_DAO->AddCardPoints(card, "消费送积分", M("857.1429"));
    const int account = scalar("select intCentAccountID from Member_CardInfo where intID=?", {card}).toInt();
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), M("857.1429"));
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(account), M("857.1429"));
    QCOMPARE(moneyAt("select decMoneySurplus from Member_Account where intID=?", {account}), M("857.1429"));
    // At 0.07 a point they pay 60.00.
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card).mul(0.07).truncated2(), M("60"));
    // Paying with all of them takes all of them: points are not cents.
    dm_DAO->DeductCardPoints(card, "积分兑换", M("857.1429"));
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card), Money());

    const int member = newMember("M009", "李四", "500");
    const int credit = dm_DAO->EnsureMemberCreditAccount(member);
    // A charge is money asked for: it is booked in cents.
    dm_DAO->ChargeMemberCredit(member, "B1", M("10.0049"), false);
    // 10.0049 is booked as 10.00, so the debt is exactly 10; the four decimals kept for points do
    // not apply to a charge.
    QCOMPARE(dm_DAO->GetAccountMoneySurplus(credit), M("-10"));
}

void tst_dm_DAO_Accounts::payFromCardMoneyWithinCredit_data()
{
    QTest::addColumn<int>("saleType");
    QTest::newRow("money card") << 1;
    // A package card's stored value is an account of its own; the card's
    // credit applies to it just the same.
    QTest::newRow("package card") << 3;
}

void tst_dm_DAO_Accounts::payFromCardMoneyWithinCredit()
{
    QFETCH(int, saleType);
    const int card = newCard(saleType, "C001", 0, 100.0);
    // A package card gets its stored-value account explicitly, as category 1, while a money card
    // has its account found or created. GetCardMoneyAccountID must find either one.
    const int account =
        saleType == 3 ? dm_DAO->NewCardAccount(card, 1, 0) : dm_DAO->EnsureCardMoneyAccount(card);
    QCOMPARE(dm_DAO->GetCardMoneyAccountID(card), account);
    // The deposit gives 30 to spend, of which 15 was really paid in. Together with the card's
    // credit of 100, the card can pay up to 130.
    dm_DAO->DepositAccount(account, "D", M("30"), Money(), M("15"));

    // 130.01 is one cent above balance and credit together, and the refusal must leave the tables
    // as they were.
    const QString before = snapshot();
    QCOMPARE(errorOf([&] { dm_DAO->PayFromCardMoney(card, "S1", M("130.01"), Money(), false); }),
             kInsufficientMoney);
    QCOMPARE(snapshot(), before);
    Money paid, equivalent = M("1");
    // The check-only call returns 0 for the amount at the very limit and books nothing, so the
    // same payment can still be made below.
    QCOMPARE(dm_DAO->PayFromCardMoney(card, "S1", M("130"), Money(), true, &paid), 0);
    QCOMPARE(snapshot(), before);
    const int id = dm_DAO->PayFromCardMoney(card, "S1", M("130"), Money(), false, &paid, &equivalent);
    QVERIFY(id > 0);
    // The payment uses up the whole deposit, so its full paid value of 15 is reported. The 100
    // taken on credit adds nothing to it.
    QCOMPARE(paid, M("15"));
    QCOMPARE(equivalent, Money());
    Money balance;
    dm_DAO->GetAccountSurplus(account, &balance, nullptr, nullptr, nullptr);
    QCOMPARE(balance, M("-100"));
    // The cancellation takes the id returned by the payment and restores the balance from -100 to
    // 30.
    dm_DAO->CancelCardMoneyPayment(id);
    dm_DAO->GetAccountSurplus(account, &balance, nullptr, nullptr, nullptr);
    QCOMPARE(balance, M("30"));

    // A card without stored value cannot pay from it.
    const int timesCard = newCard(2, "C002");
    // The payment does not create a missing stored-value account, unlike the points calls, but
    // reports that there is none.
    QCOMPARE(errorOf([&] { dm_DAO->PayFromCardMoney(timesCard, "S2", M("1"), Money(), false); }),
             kNoMoneyAccount);
}

void tst_dm_DAO_Accounts::cardMoneyAccountIsFoundOrCreated()
{
    const int card = newCard(1, "C001");
    const int account = dm_DAO->EnsureCardMoneyAccount(card);
    QCOMPARE(scalar("select intType from Member_Account where intID=?", {account}).toInt(), 1);
    QCOMPARE(scalar("select intMemberCardID from Member_Account where intID=?", {account}).toInt(), card);
    // Repeated calls have to return the same account. The final count of one shows that neither
    // the second call nor the lookup has added another.
    QCOMPARE(dm_DAO->EnsureCardMoneyAccount(card), account);
    QCOMPARE(dm_DAO->GetCardMoneyAccountID(card), account);
    QCOMPARE(accountCount(), 1);
}

void tst_dm_DAO_Accounts::cardSummary_data()
{
    QTest::addColumn<QString>("balance"); // empty: no stored-value account
    QTest::addColumn<QString>("validCredit");
    // Only a negative balance uses up credit: -20 leaves 80 of 100, while a balance of 30 leaves
    // the credit at 100 and does not raise it.
    QTest::newRow("balance -20, credit 100") << "-20"
                                             << "80";
    QTest::newRow("balance 30, credit 100") << "30"
                                            << "100";
    QTest::newRow("no stored-value account") << QString() << "100";
}

void tst_dm_DAO_Accounts::cardSummary()
{
    QFETCH(QString, balance);
    QFETCH(QString, validCredit);
    const int member = newMember("M001", "张三");
    const int type = insert("insert into Member_CardType (vhrCode, vhrName) values ('01', '金卡')");
    const int card = newCard(1, "C001", member, 100.0, type);
    if (!balance.isEmpty()) {
        const int account = dm_DAO->EnsureCardMoneyAccount(card);
        // The balance is set in the account row without any ledger rows, so the summary has to
        // take it from that row.
        exec("update Member_Account set decMoneySurplus=? where intID=?", {balance.toDouble(), account});
    }
    const QString text = dm_DAO->GetCardAccountSummary(card);
    QCOMPARE(value(text, "nCardID").toInt(), card);
    // Yes and no are given as -1 and 0 in this text; packageCardSummary expects 0 for the same
    // value.
    QCOMPARE(value(text, "bIsMoneyCard"), QStringLiteral("-1"));
    QCOMPARE(value(text, "nMemberID").toInt(), member);
    QCOMPARE(value(text, "sMemberName"), QStringLiteral("张三"));
    QCOMPARE(value(text, "sCardNo"), QStringLiteral("C001"));
    QCOMPARE(value(text, "sCardTypeName"), QStringLiteral("金卡"));
    // A card without a stored-value account shows 0 and raises no error.
    const QString expectedBalance = balance.isEmpty() ? QStringLiteral("0") : balance;
    QCOMPARE(value(text, "fSurplusMoney"), expectedBalance);
    QCOMPARE(value(text, "fValidSurplusMoney"), expectedBalance);
    QCOMPARE(value(text, "fValidCreditMoney"), validCredit);
    QCOMPARE(value(text, "fCentSurplus"), QStringLiteral("0"));
    QCOMPARE(value(text, "fTotalFundSurplus"), QStringLiteral("0"));
    QCOMPARE(value(text, "fTotalAccountSurplus"), QStringLiteral("0"));
    // The summary creates the missing points account.
    QVERIFY(scalar("select intCentAccountID from Member_CardInfo where intID=?", {card}).toInt() > 0);
}

void tst_dm_DAO_Accounts::packageCardSummary()
{
    // The card has no credit set, and the summary reports that as a valid credit of 0.
    const int card = newCard(3, "P001", 0, QVariant());
    const int stored = dm_DAO->NewCardAccount(card, 1, -1);
    const int second = dm_DAO->NewCardAccount(card, 2, -2);
    const int item = dm_DAO->NewCardAccount(card, 3, 41);
    // Categories 1 and 3 are added up: 500.5 + 120 = 620.5 for the accounts and 400 + 90.25 =
    // 490.25 for the funds. The 70 in category 2 appears in neither total.
    exec("update Member_Account set decMoneySurplus=500.5, decFundSurplus=400 where intID=?", {stored});
    exec("update Member_Account set decMoneySurplus=70, decFundSurplus=70 where intID=?", {second});
    exec("update Member_Account set decMoneySurplus=120, decFundSurplus=90.25 where intID=?", {item});
    const QString text = dm_DAO->GetCardAccountSummary(card);
    QCOMPARE(value(text, "bIsMoneyCard"), QStringLiteral("0"));
    QCOMPARE(value(text, "fSurplusMoney"), QStringLiteral("500.5"));
    QCOMPARE(value(text, "fValidCreditMoney"), QStringLiteral("0"));
    // Categories 1 and 3 only.
    QCOMPARE(value(text, "fTotalAccountSurplus"), QStringLiteral("620.5"));
    QCOMPARE(value(text, "fTotalFundSurplus"), QStringLiteral("490.25"));
    // An id that belongs to no card gives an empty text, which callers can tell from a summary
    // full of zeros.
    QCOMPARE(dm_DAO->GetCardAccountSummary(card + 100), QString());
}

KORVANE_TEST_MAIN(tst_dm_DAO_Accounts)

} // namespace tst_dm_DAO_Accounts_unit
#include "tst_dm_DAO_Accounts.moc"
