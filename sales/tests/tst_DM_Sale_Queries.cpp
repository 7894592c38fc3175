// Read-only questions of the sale bill window.
#include "core/BatchDataSet.h"
#include "members/DM_Member.h"
#include "sales/tests/SaleFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Sale_Queries_unit {

using TestSql::exec;

class tst_DM_Sale_Queries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void billMarks();
    void parentBill();
    void discountSummary_data();
    void discountSummary();
    void payInfo();
    void timeSurplus();
    void cardPassword_data();
    void cardPassword();
    void navigation();
    void entriesTotal();
    void findList();

private:
    std::unique_ptr<SaleFixture> m_f;
};

void tst_DM_Sale_Queries::init()
{
    m_f = std::make_unique<SaleFixture>();
    // Bill 10 is settled and has a trialer, bill 11 is merged into it and backed out, and bill 12
    // has 0 as its parent. The tests below build on these three, and no bill has the id 99.
    exec("insert into Sale_Bill (intID, vhrBillCode, intParentBillID, intIsAccount, intBackOut, intTrialer) "
         "values"
         " (10, '000010', null, 1, 0, 3), (11, '000011', 10, 0, 1, null), (12, '000012', 0, 0, 0, null)");
}

void tst_DM_Sale_Queries::cleanup()
{
    m_f.reset();
}

void tst_DM_Sale_Queries::billMarks()
{
    QCOMPARE(DM_Sale->GetBillSettleInfo(10), 1);
    QCOMPARE(DM_Sale->GetBillSettleInfo(11), 0);
    // A bill that does not exist reads as not settled, so 0 alone does not prove that the bill is
    // there.
    QCOMPARE(DM_Sale->GetBillSettleInfo(99), 0);
    QVERIFY(DM_Sale->IsBillBackedOut(11));
    QVERIFY(!DM_Sale->IsBillBackedOut(10));
    QVERIFY(!DM_Sale->IsBillBackedOut(99));
    QCOMPARE(DM_Sale->GetBillTrialer(10), 3);
    // A null trialer gives 0, the same as a missing bill.
    QCOMPARE(DM_Sale->GetBillTrialer(11), 0);
    QCOMPARE(DM_Sale->GetBillTrialer(99), 0);
}

void tst_DM_Sale_Queries::parentBill()
{
    // The old text shows that the code is always written in these calls: without a parent it must
    // be emptied, or the caller would show the parent of the bill asked about before.
    QString code = "stale";
    QCOMPARE(DM_Sale->GetParentBill(11, code), 10);
    QCOMPARE(code, QString("000010"));
    QCOMPARE(DM_Sale->GetParentBill(10, code), 0);
    QCOMPARE(code, QString());
    code = "stale";
    QCOMPARE(DM_Sale->GetParentBill(0, code), 0);
    QCOMPARE(code, QString());
    exec("drop table Sale_Bill"); // no query for an id that is not above 0
    QCOMPARE(DM_Sale->GetParentBill(-3, code), 0);
}

// Bill 10's own lines make 50 + 30.5 = 80.5, and its merged bill 11 adds 20 to give 100.5. Asked
// for itself, bill 11 counts its own 20 and not its parent's lines.
void tst_DM_Sale_Queries::discountSummary_data()
{
    QTest::addColumn<bool>("withChildren");
    QTest::addColumn<int>("bill");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("total");
    QTest::newRow("bill without lines") << false << 12 << false << 0.0;
    QTest::newRow("own lines") << false << 10 << true << 80.5;
    QTest::newRow("with merged bills") << true << 10 << true << 100.5;
    QTest::newRow("child") << true << 11 << true << 20.0;
}

void tst_DM_Sale_Queries::discountSummary()
{
    QFETCH(bool, withChildren);
    QFETCH(int, bill);
    QFETCH(bool, found);
    QFETCH(double, total);
    exec("insert into Sale_BillEntry (intBillID, decDiscountTotal) values (10, 50), (10, 30.5), (11, 20)");
    // Starting from -1 proves that the sum is set to 0 even when no lines are found and the result
    // is false.
    Money sum = Money::fromInt(-1);
    QCOMPARE(DM_Sale->GetBillDiscountSummary(withChildren, bill, sum), found);
    QCOMPARE(sum, Money::fromDouble(total));
}

void tst_DM_Sale_Queries::payInfo()
{
    // The rows of mode 2 add up to 60 + 10 = 70, with 130 left after the second. Mode 4 carries
    // the 2 times paid and the 5 left. The last row has type 2, and its large values would spoil
    // the sums if it were counted.
    exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decMoneyCardSurplus,"
         " intPayTime, intTimeCardSurplus, decRealMoney, decAddCent, intCardID) values"
         " (1, 10, 2, 60, 140, null, null, null, 6, 7),"
         " (1, 10, 2, 10, 130, null, null, null, 2.8, 7),"
         " (1, 10, 4, 0, null, 2, 5, null, null, 8),"
         " (1, 10, 7, 45, null, null, null, 40, null, 9),"
         " (1, 10, 1, 20, null, null, null, null, null, null),"
         " (2, 10, 2, 999, 1, null, null, null, 99, 50)");
    const TDM_Sale::TBillPayInfo info = DM_Sale->GetBillPayInfo(10);
    QCOMPARE(info.cardPaid, Money::fromInt(70));
    QCOMPARE(info.balance, Money::fromInt(130));
    QCOMPARE(info.timesPaid, 2);
    QCOMPARE(info.timesLeft, 5);
    // Mode 7 has 45 paid but 40 in decRealMoney, and it is the 40 that counts as received.
    QCOMPARE(info.countedReceived, Money::fromInt(40));
    // Points are added over the type 1 rows: 6 + 2.8 = 8.8. The 99 of the type 2 row stays out.
    QCOMPARE(info.points, 8.8);
    // The type 1 rows name the cards 7, 8 and 9. The answer is the card of the mode 7 row, and
    // card 50 of the type 2 row is ignored.
    QCOMPARE(DM_Sale->GetBillCardID(10), 9);
    QCOMPARE(DM_Sale->GetBillCardID(12), 0);
    const TDM_Sale::TBillPayInfo none = DM_Sale->GetBillPayInfo(12);
    QCOMPARE(none.cardPaid, Money());
    QCOMPARE(none.timesLeft, 0);
}

void tst_DM_Sale_Queries::timeSurplus()
{
    exec("insert into Sale_BillEntry (intID, intBillID, vhrItemName) values (30, 10, '烫发'), (31, 10, "
         "'护理'),"
         " (32, 10, '染发')");
    exec("insert into Sale_BillPayDetails (intID, intType, intBillID, intPayMode, intCardID) values"
         " (40, 1, 10, 7, 9), (41, 2, 10, 7, 9)");
    // Only the first of these may be listed: the second has nothing left, the third is null, and
    // the fourth hangs on the type 2 payment.
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intSaleEntryID, decTimeSurplus) values"
         " (40, 30, 3), (40, 31, 0), (40, 32, null), (41, 30, 8)");
    exec("insert into ProductItem (intID, intDataType, vhrName) values (70, 0, '烫发'), (71, 0, '洗头')");
    exec("insert into Member_Account (intID, decTimeSurplus) values (80, 4), (81, 2.5)");
    // Card 9 paid bill 10. Its two rows of category 3 count, while its row of category 1 and the
    // row of card 8 must not show up.
    exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID) values"
         " (9, 3, 80, 70), (9, 3, 81, 71), (9, 1, 80, -1), (8, 3, 81, 71)");
    // The function adds to the caller's list and does not empty it, so an existing entry has to
    // stay in front.
    QStringList list{"kept"};
    DM_Sale->ListCardTimeSurplus(10, 1, list);
    QCOMPARE(list, (QStringList{"kept", "烫发 剩余次数:3"}));
    list.clear();
    // Kind 1 lists what was left when the bill was paid, 3 for 烫发. Kind 2 reads the card's
    // accounts as they are now, 4 and 2.5, whether or not the item is on the bill.
    DM_Sale->ListCardTimeSurplus(10, 2, list);
    QCOMPARE(list, (QStringList{"烫发 剩余次数:4", "洗头 剩余次数:2.5"}));
    list.clear();
    DM_Sale->ListCardTimeSurplus(10, 3, list);
    QVERIFY(list.isEmpty());
}

void tst_DM_Sale_Queries::cardPassword_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right") << "5"
                           << "8888" << true;
    QTest::newRow("wrong") << "5"
                           << "8889" << false;
    QTest::newRow("empty typed") << "5"
                                 << "" << false;
    // A null status is treated like 0. Card 6 has status 1 and is refused although its password is
    // right.
    QTest::newRow("card in use, status empty") << "7"
                                               << "1234" << true;
    QTest::newRow("card not usable") << "6"
                                     << "8888" << false;
    // An empty password passes only where the card has none stored. For card 5 the same input is
    // refused.
    QTest::newRow("card without password") << "8"
                                           << "" << true;
    QTest::newRow("no such card") << "99"
                                  << "8888" << false;
    // The id arrives as text and must be refused as a whole. Taking the leading 5, or using the
    // text as SQL, would reach card 5, whose password is the one given here.
    QTest::newRow("not an id") << "5 or 1=1"
                               << "8888" << false;
}

void tst_DM_Sale_Queries::cardPassword()
{
    QFETCH(QString, cardId);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    TDM_Member member;
    DM_Member = &member;
    // Passwords are stored in the form that CardSecretStoredForm makes, so the check has to
    // compare in that form and not with the typed text.
    exec("insert into Member_CardInfo (intID, vhrPassWord, intStatus) values (5, ?, 0), (6, ?, 1), (7, ?, "
         "null), (8, '', 0)",
         {TDM_Member::CardSecretStoredForm("8888"), TDM_Member::CardSecretStoredForm("8888"),
          TDM_Member::CardSecretStoredForm("1234")});
    QCOMPARE(DM_Sale->CheckCardPassword(cardId, password), ok);
}

void tst_DM_Sale_Queries::navigation()
{
    // The ids are now 3, 10, 11, 12 and 20. The gaps show that the next bill is looked up by order
    // and not by adding 1, and 0 marks either end.
    exec("insert into Sale_Bill (intID) values (3), (20)");
    QCOMPARE(DM_Sale->GetFirstBillID(), 3);
    QCOMPARE(DM_Sale->GetLastBillID(), 20);
    QCOMPARE(DM_Sale->GetNextBillID(3), 10);
    QCOMPARE(DM_Sale->GetNextBillID(12), 20);
    QCOMPARE(DM_Sale->GetNextBillID(20), 0);
    QCOMPARE(DM_Sale->GetPriorBillID(10), 3);
    QCOMPARE(DM_Sale->GetPriorBillID(3), 0);
}

void tst_DM_Sale_Queries::entriesTotal()
{
    // Bill 11 is merged into bill 10: its line is paid with it; bill 12's
    // is not.
    exec("insert into Sale_BillEntry (intBillID, intItemType, decAmount) values (10, 1, 2), (10, 1, 1.5),"
         " (10, 2, 3), (11, 1, 4), (12, 1, 100)");
    QVERIFY(DM_Sale->OpenBillEntries(10));
    // Bill 10's lines give 2 + 1.5 + 3 = 6.5, and the merged bill's line adds 4.
    QCOMPARE(DM_Sale->GetEntriesTotal(), 10.5);
    const int row = DM_Sale->ProductEntries()->Append();
    DM_Sale->ProductEntries()->SetValue(row, "decAmount", 1);
    // The appended line is not saved, yet it counts, so the total follows the open datasets and
    // not only the table.
    QCOMPARE(DM_Sale->GetEntriesTotal(), 11.5);
    m_f->window.newMode = true;
    // New mode gives 0 even though the entry datasets are still open with lines in them.
    QCOMPARE(DM_Sale->GetEntriesTotal(), 0.0);
}

void tst_DM_Sale_Queries::findList()
{
    const QList<TDM_Sale::TFindColumn> columns = TDM_Sale::SaleBillFindColumns();
    QCOMPARE(columns.size(), 14);
    // The list's select is wrapped as a subquery and filtered from outside, so it has to stay
    // valid in that position and expose intID.
    TDAOQuery q(DMSys->Connection(),
                "select * from (" + TDM_Sale::SaleBillFindSql() + ") a where intID = 10");
    q.open();
    QVERIFY(q.next());
    for (const TDM_Sale::TFindColumn& c : columns)
        q.value(c.field); // every column is in the list's select
    QCOMPARE(q.value("vhrBillCode").toString(), QString("000010"));
}

KORVANE_TEST_MAIN(tst_DM_Sale_Queries)

} // namespace tst_DM_Sale_Queries_unit
#include "tst_DM_Sale_Queries.moc"
