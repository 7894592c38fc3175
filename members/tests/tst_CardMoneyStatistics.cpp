// The card money statistics and report lists: deposits and withdrawals by
// pay mode, credit repayments, card type totals and the four lists.
#include "core/StrTools.h"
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

namespace tst_CardMoneyStatistics_unit {

namespace {

// Runs the insert, then asks SQLite for the row id of the last insert on that connection. No other
// insert may come between the two calls, or the wrong id comes back.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The type's code is "0" followed by the show number, so show number 2 gives "02". The show number
// also sets the row order that cardTypeTotals() expects.
int newType(const QString& name, int saleType, int showNo)
{
    return insert(
        "insert into Member_CardType (vhrCode, vhrName, intSaleType, intShowNO) values (?, ?, ?, ?)",
        {QStringLiteral("0%1").arg(showNo), name, saleType, showNo});
}

// Status 0 is a card in use and 1 a stopped one. The times go into intTime, which cardTypeTotals()
// expects to see summed for times cards.
int newCard(const QString& number, int type, int saleType, int status = 0, int times = 0)
{
    return insert("insert into Member_CardInfo (vhrCardNO, intCardTypeID, intSaleType, intStatus, intTime)"
                  " values (?, ?, ?, ?, ?)",
                  {number, type, saleType, status, times});
}

// A deposit detail on the card's own account; returns the detail id.
int deposit(int card, double paid, double credited, const QString& time)
{
    // A card without an account reads as 0 here, so its first deposit creates the account and
    // later ones add details to the same account. The new account names no intType and takes the
    // column's default.
    int account =
        TestSql::value("select intID from Member_Account where intMemberCardID = ?", {card}).toInt();
    if (account == 0)
        account = insert("insert into Member_Account (intMemberCardID) values (?)", {card});
    // The paid sum goes into decFundMoney and the credited sum into decAccountMoney, so a test can
    // tell them apart. Data type 1 with property 1 marks a deposit; the withdrawal in
    // depositsAndWithdrawalsByPayMode() has 2 and -1.
    return insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decFundMoney,"
                  " decAccountMoney, vhrOPType, dtmOPDateTime) values (?, 1, 1, ?, ?, '账户充值', ?)",
                  {account, paid, credited, time});
}

// A pay line can hang on a bill (billId), on an account detail (extraId) or on both; 0 leaves a
// link open. Type 2 is a top-up line and 3 a credit repayment.
void payLine(int billId, int extraId, int payMode, double amount, int type = 2,
             const QString& time = QStringLiteral("2024-03-05 10:00:00"))
{
    insert("insert into Sale_BillPayDetails (intType, intBillID, intExtraID, intPayMode, decPayMoney, "
           "dtmPayTime)"
           " values (?, ?, ?, ?, ?, ?)",
           {type, billId, extraId, payMode, amount, time});
}

// The bill code is built inside the insert from the highest id plus one, padded to six digits. On
// an empty table coalesce turns the null maximum into 0, so the first bill gets "000001", the code
// the withdrawal in lists() refers to.
int bill(int card, const QString& number, int saleType, double paid, double credited, const QString& time,
         int creator = 5)
{
    return insert(
        "insert into SaveMoneyBill (vhrCode, intMemberCardID, vhrMemberCardNO, intSaleType, decFUNDMoney,"
        " decAccountMoney, dtmCreateTime, intCreateManID) values"
        " (printf('%06d', (select coalesce(max(intID), 0) + 1 from SaveMoneyBill)), ?, ?, ?, ?, ?, ?, ?)",
        {card, number, saleType, paid, credited, time, creator});
}

// Calls the model's static method directly, without the controller, and returns all sums in one
// struct so that a test can pick a single field.
TDM_Model_Member::TCardMoneySums sums(const QString& cardNo, const QString& begin, const QString& end)
{
    TDM_Model_Member::TCardMoneySums s;
    TDM_Model_Member::SumDepositsAndWithdrawals(cardNo, begin, end, s);
    return s;
}

// Builds the name=value text that the list methods take as their filter. An empty card number and
// employee 0 leave those two filters open, as lists() shows by getting the bills of both creators.
QString condition(const QString& begin, const QString& end, const QString& cardNo = {}, int empId = 0)
{
    QString text;
    TStrTools::AddNameValue(text, "CardNO", cardNo);
    TStrTools::AddNameValue(text, "BeginDate", begin);
    TStrTools::AddNameValue(text, "EndDate", end);
    TStrTools::AddNameValue(text, "EmpId", QString::number(empId));
    return text;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each data row, so every
// case starts with its own rig and modules and no row sees another's deposits.
class tst_CardMoneyStatistics : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void depositsAndWithdrawalsByPayMode();
    void depositPayLines_data();
    void depositPayLines();
    void packageCardsCountThroughTheirBills();
    void creditRepayments();
    void cardTypeTotals();
    void lists();
    void endDateTakesInItsDay();

private:
    std::unique_ptr<PosTestRig> m_rig;
};

void tst_CardMoneyStatistics::init()
{
    // The rig is built before the modules and released after them in cleanup(), so the modules
    // live wholly within its lifetime.
    m_rig = std::make_unique<PosTestRig>();
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
}

void tst_CardMoneyStatistics::cleanup()
{
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    m_rig.reset();
}

void tst_CardMoneyStatistics::depositsAndWithdrawalsByPayMode()
{
    // The deposit of 100 is paid in two parts: 90 in pay mode 1, expected as cash, and 10 in mode
    // 5, expected as coupon.
    const int type = newType("金卡", 1, 1);
    const int card = newCard("C001", type, 1);
    const int detail = deposit(card, 100, 100, "2024-03-05 10:00:00");
    payLine(0, detail, 1, 90);
    payLine(0, detail, 5, 10);
    // A withdrawal and another card's deposit.
    insert(
        "insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decFundMoney, "
        "decAccountMoney,"
        " dtmOPDateTime) values ((select intID from Member_Account where intMemberCardID = ?), 2, -1, 30, 30,"
        " '2024-03-05 18:00:00')",
        {card});
    deposit(newCard("C002", type, 1), 50, 50, "2024-03-05 12:00:00");

    Money paid, coupon, credit, free, cash, bank, withdrawn;
    // Begin and end are the same date, which must cover that whole day: the deposit at 10:00 and
    // the withdrawal at 18:00 both count.
    MemberController->SumDepositsAndWithdrawals("C001", "2024-03-05", "2024-03-05", paid, coupon, credit,
                                                free, cash, bank, withdrawn);
    QCOMPARE(paid, Money::fromInt(100));
    QCOMPARE(cash, Money::fromInt(90));
    QCOMPARE(coupon, Money::fromInt(10));
    QCOMPARE(bank, Money());
    QCOMPARE(withdrawn, Money::fromInt(30));
    // An empty card number takes in all cards: 100 of C001 and 50 of C002 make 150. The withdrawal
    // of 30 does not lower the paid sum.
    QCOMPARE(sums({}, "2024-03-05", "2024-03-05").paid, Money::fromInt(150));
    QCOMPARE(sums({}, "2024-03-06", "2024-03-07").paid, Money());
    // Invalid dates give zeros.
    QCOMPARE(sums({}, "abc", "2024-03-05").paid, Money());
}

// The pay lines of the deposit details: of each pay mode the first top-up
// line of a detail counts, once; the details' own money counts once
// however many lines they have.
void tst_CardMoneyStatistics::depositPayLines_data()
{
    QTest::addColumn<QString>("lines"); // "mode:amount:type" per line of the first detail
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("expected"); // paid, cash, coupon, bank card, credit, free bill

    // Every row without a card number expects 150 paid, the 100 of C001 and the 50 of C002. C002's
    // line of 50 in mode 7 shows up in none of the five pay mode sums.
    QTest::newRow("one line per mode") << "1:60:2 6:30:2 5:10:2" << "" << "150 60 10 30 0 0";
    // Cash stays 60 and not 75, because the second mode 1 line is passed over. The paid sum comes
    // from the details, so it is 150 although the lines do not add up to it.
    QTest::newRow("second line of a mode ignored") << "1:60:2 1:15:2 10:40:2" << "" << "150 60 0 0 40 0";
    // The mode 8 line of type 3 stands before the one of type 2, yet 5 is expected. The first line
    // is therefore sought among top-up lines only, not among all lines of the mode.
    QTest::newRow("lines not of a top-up ignored") << "1:60:1 8:20:3 8:5:2" << "" << "150 0 0 0 0 5";
    QTest::newRow("no lines") << "" << "" << "150 0 0 0 0 0";
    QTest::newRow("one card's details") << "1:60:2 6:40:2" << "C001" << "100 60 0 40 0 0";
    QTest::newRow("another card's details") << "1:60:2" << "C002" << "50 0 0 0 0 0";
}

void tst_CardMoneyStatistics::depositPayLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, cardNo);
    QFETCH(QString, expected);
    const int type = newType("金卡", 1, 1);
    const int card = newCard("C001", type, 1);
    const int first = deposit(card, 100, 100, "2024-03-05 10:00:00");
    // Skipping empty parts matters for the "no lines" row: a plain split would give one empty
    // string, and f.at(1) would then be out of range.
    for (const QString& line : lines.split(' ', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(':');
        payLine(0, first, f.at(0).toInt(), f.at(1).toDouble(), f.at(2).toInt());
    }
    // Another card's deposit with a line, and a deposit of the day before.
    payLine(0, deposit(newCard("C002", type, 1), 50, 50, "2024-03-05 12:00:00"), 7, 50);
    // This deposit lies one second before the range. If the begin date let it in, the paid sum
    // would be 220 instead of 150 and cash would rise by 70.
    payLine(0, deposit(card, 70, 70, "2024-03-04 23:59:59"), 1, 70);

    const TDM_Model_Member::TCardMoneySums s = sums(cardNo, "2024-03-05", "2024-03-05");
    // The order must match the "expected" column: paid, cash, coupon, bank card, credit, free
    // bill. Comparing one joined string shows all six sums when a row fails.
    const QStringList got = {s.paid.toTrimmedString(2),   s.cash.toTrimmedString(2),
                             s.coupon.toTrimmedString(2), s.bankCard.toTrimmedString(2),
                             s.memberCredit.toTrimmedString(2), s.freeBill.toTrimmedString(2)};
    QCOMPARE(got.join(' '), expected);
}

void tst_CardMoneyStatistics::packageCardsCountThroughTheirBills()
{
    const int type = newType("套餐", 3, 1);
    const int card = newCard("P001", type, 3);
    // The package deposit's detail sits on a package account (not type 1).
    const int account = insert("insert into Member_Account (intMemberCardID, intType) values (?, 4)", {card});
    // The same 200 is recorded twice, as a detail on the package account and as a bill. The
    // expected paid sum is 200, so only one of the two may count; adding both would give 400.
    const int detail = insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty,"
                              " decFundMoney, decAccountMoney, dtmOPDateTime) values (?, 1, 1, 200, 200,"
                              " '2024-03-05 10:00:00')",
                              {account});
    const int b = bill(card, "P001", 3, 200, 200, "2024-03-05 10:00:00");
    // The line carries both links, the bill and the detail, and its 200 in mode 6 must still reach
    // the bank card sum just once.
    payLine(b, detail, 6, 200);
    // The withdrawal of a package card is a row in Card_WithdrawalRecords, where the money card
    // test above uses an account detail with property -1.
    insert("insert into Card_WithdrawalRecords (intCardID, vhrCardNO, intSaleType, decMoney, dtmTime)"
           " values (?, 'P001', 3, 40, '2024-03-05 11:00:00')",
           {card});
    const TDM_Model_Member::TCardMoneySums s = sums("P001", "2024-03-05", "2024-03-05");
    QCOMPARE(s.paid, Money::fromInt(200));
    QCOMPARE(s.bankCard, Money::fromInt(200));
    QCOMPARE(s.withdrawn, Money::fromInt(40));
}

void tst_CardMoneyStatistics::creditRepayments()
{
    // The test inserts no bills for these lines, so repayments are summed from the pay lines
    // alone, by type, mode and time.
    payLine(1, 0, 1, 30, 3, "2024-03-05 09:00:00");
    payLine(2, 0, 6, 20, 3, "2024-03-05 23:59:00");
    // Midnight of the next day is the first moment outside the range, so the free sum stays zero,
    // while the line at 23:59 above still counts.
    payLine(3, 0, 8, 5, 3, "2024-03-06 00:00:00");
    payLine(4, 0, 1, 70, 2, "2024-03-05 09:00:00"); // a top-up line
    Money cash, bank, free;
    MemberController->SumCreditRepayments(QDate(2024, 3, 5), QDate(2024, 3, 5), cash, bank, free);
    QCOMPARE(cash, Money::fromInt(30));
    QCOMPARE(bank, Money::fromInt(20));
    QCOMPARE(free, Money());
}

void tst_CardMoneyStatistics::cardTypeTotals()
{
    // The show numbers run against the order of creation: the times type has 1 and the money type
    // 2, so the result must be sorted by show number to put the times type in row 0.
    const int money = newType("金卡", 1, 2);
    const int times = newType("次卡", 2, 1);
    newType("空卡", 1, 3);
    const int a = newCard("C001", money, 1);
    deposit(a, 80, 100, "2024-03-05 10:00:00");
    deposit(newCard("C002", money, 1, 1), 50, 50, "2024-03-05 10:00:00"); // stopped: not counted
    newCard("T001", times, 2, 0, 7);
    newCard("T002", times, 2, 0, 3);
    // The table gets its columns from the model's own field list, so the names looked up below are
    // the ones LoadCardTypeTotals() fills.
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::CardTypeTotalFields()));
    MemberController->LoadCardTypeTotals(table.get());
    QCOMPARE(table->rowCount(), 3);
    auto v = [&](int row, const char* field) { return MemoryTable::Value(table.get(), row, field); };
    QCOMPARE(v(0, "vhrName").toString(), QStringLiteral("次卡"));
    QCOMPARE(v(0, "intCardCount").toInt(), 2);
    QCOMPARE(v(0, "decTimeSurplus").toInt(), 10);
    QCOMPARE(v(1, "intCardCount").toInt(), 1);
    // The surplus is the credited 100 and decFUNDMoney the paid 80. Had the stopped card C002 been
    // counted, they would be 150 and 130.
    QCOMPARE(v(1, "decSurplus").toDouble(), 100.0);
    QCOMPARE(v(1, "decFUNDMoney").toDouble(), 80.0);
    // A type without cards keeps its row, but its totals are null and not 0.
    QVERIFY(v(2, "intCardCount").isNull());
    QVERIFY(v(2, "decSurplus").isNull());
}

void tst_CardMoneyStatistics::lists()
{
    const int type = newType("金卡", 1, 1);
    const int card = newCard("C001", type, 1);
    // Paid 90 and credited 100 differ on purpose, so the checks below can tell the two columns
    // apart. The pay line of this bill is linked by the bill id only.
    const int b = bill(card, "C001", 1, 90, 100, "2024-03-05 10:00:00");
    payLine(b, 0, 1, 90);
    bill(card, "C001", 1, 20, 20, "2024-03-06 10:00:00", 6);
    // The member name holds a comma and quotes, the characters that could break a name=value text,
    // and must come back unchanged through GetNameValue().
    insert("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, vhrCardNO, vhrMemberName, decMoney, "
           "dtmTime,"
           " intCreateManID) values ('000001', ?, 'C001', 'Anna Lee, \"A\"', 12.5, '2024-03-05 16:30:15', 5)",
           {card});

    QStringList list;
    MemberController->ListTopUpBills(condition("2024-03-05 00:00:00", "2024-03-06 23:59:59"), list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(TStrTools::GetNameValue(list.first(), "现金收入"), QStringLiteral("90"));
    QCOMPARE(TStrTools::GetNameValue(list.first(), "充值金额"), QStringLiteral("100"));
    // The second bill has no pay line, so its cash income reads "0" and not an empty text.
    QCOMPARE(TStrTools::GetNameValue(list.last(), "现金收入"), QStringLiteral("0"));
    // Card C001 alone would give two bills; employee 6 leaves only the second. The size of 1 also
    // shows that a call replaces the list's former content instead of adding to it.
    MemberController->ListTopUpBills(condition("2024-03-05 00:00:00", "2024-03-06 23:59:59", "C001", 6),
                                     list);
    QCOMPARE(list.size(), 1);
    MemberController->ListTopUpBills(condition("2024-03-05 00:00:00", "2024-03-06 23:59:59", "C999"), list);
    QCOMPARE(list.size(), 0);

    // The bills fall on two days, so there is one entry per day in date order, and the received
    // money of the first is the paid 90, not the credited 100.
    MemberController->ListTopUpTotalsByDate(condition("2024-03-01", "2024-03-31"), list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(TStrTools::GetNameValue(list.first(), "日期"), QStringLiteral("2024-03-05"));
    QCOMPARE(TStrTools::GetNameValue(list.first(), "实收金额"), QStringLiteral("90"));

    MemberController->ListWithdrawals(condition("2024-03-05", "2024-03-05"), list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(TStrTools::GetNameValue(list.first(), "vhrMemberName"), QStringLiteral("Anna Lee, \"A\""));
    QCOMPARE(TStrTools::GetNameValue(list.first(), "dtmTime"), QStringLiteral("2024-03-05 16:30:15"));
    QCOMPARE(TStrTools::GetNameValue(list.first(), "decMoney"), QStringLiteral("12.5"));
    MemberController->ListWithdrawalTotalsByDate(condition("2024-03-05", "2024-03-05"), list);
    QCOMPARE(list, QStringList{QStringLiteral("日期=2024-03-05,取款金额=12.5")});

    // Invalid dates give nothing.
    MemberController->ListWithdrawals(condition("", "2024-03-05"), list);
    // The list still held one entry from the call before, so an invalid begin date must clear it
    // as well as add nothing.
    QVERIFY(list.isEmpty());
}

void tst_CardMoneyStatistics::endDateTakesInItsDay()
{
    const int type = newType("金卡", 1, 1);
    const int card = newCard("C001", type, 1);
    bill(card, "C001", 1, 20, 20, "2024-03-05 21:00:00");
    deposit(card, 20, 20, "2024-03-05 21:00:00");
    QStringList list;
    // An end date without a time reaches to the end of that day, so the bill and the deposit at
    // 21:00 are both inside.
    MemberController->ListTopUpBills(condition("2024-03-01", "2024-03-05"), list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(sums("C001", "2024-03-01", "2024-03-05").paid, Money::fromInt(20));
    // A time in the end date bounds it there.
    MemberController->ListTopUpBills(condition("2024-03-01", "2024-03-05 20:00:00"), list);
    // With 20:00:00 given, the range closes an hour before the bill of 21:00.
    QCOMPARE(list.size(), 0);
}

KORVANE_TEST_MAIN(tst_CardMoneyStatistics)

} // namespace tst_CardMoneyStatistics_unit
#include "tst_CardMoneyStatistics.moc"
