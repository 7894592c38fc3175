// What the sale bill asks of its payment: loading a new or a saved bill,
// totals and card binding with their resets, the default pay mode, and the
// questions before settling.
#include "cards/AccountRecords.h"
#include "sales/BillMultiPay.h"
#include "sales/tests/PaymentRig.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_BillMultiPay_unit {

using namespace AccountTest;

namespace {

// The values are those stored in intPayMode, so they must match the database. A line for which no
// mode has been picked has 0, which the tests compare directly.
enum Mode
{
    Cash = 1,
    StoredValue = 2,
    Points = 3,
    OldTimeCard = 4,
    BankCard = 6,
    Counted = 7,
    Free = 8,
    Credit = 10
};

// One payable entry of the item entry frame for an item.
QString entryOf(int itemId, int entryId)
{
    // The item id is what a card's item is matched against, while the entry id tells the bill's
    // lines apart; new entries in these tests have negative ones.
    TArgRecord r;
    r.SetInt(QStringLiteral("intItemID"), itemId);
    r.SetInt(QStringLiteral("intItemDetailID"), entryId);
    r.SetMoney(QStringLiteral("decPayMoney"), M("30"));
    r.SetValue(QStringLiteral("decAmount"), QStringLiteral("1"));
    return r.Text();
}

// Adds a payment line to bill 100, the saved bill that savedBillLoadsReadOnly loads. Arguments
// left out are null QVariants and are stored as NULL, so a line without times differs from one
// with 0 times.
void savedLine(int mode, const char* money, const QVariant& card, const QVariant& times = QVariant(),
               const QVariant& surplus = QVariant())
{
    exec(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intCardID, decPayTime,"
        " decMoneyCardSurplus, decRealMoney) values (1, 100, ?, ?, ?, ?, ?, ?)",
        {mode, QString::fromLatin1(money), card, times, surplus, QString::fromLatin1(money)});
}

} // namespace

class tst_BillMultiPay : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_rig = std::make_unique<PaymentRig>(); }
    void cleanup() { m_rig.reset(); }

    void emptyStoredValueCardFallsBackToCash();
    void totalsKeepOrResetTheLines();
    void defaultModeOfAPackageCard_data();
    void defaultModeOfAPackageCard();
    void pickingAModeStartsAgain();
    void savedBillLoadsReadOnly();
    void questionsBeforeSettling();

private:
    std::unique_ptr<PaymentRig> m_rig;
};

void tst_BillMultiPay::emptyStoredValueCardFallsBackToCash()
{
    // No deposit follows, so the card has nothing to pay with.
    const int card = PaymentRig::NewCard(1, "0001");
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    // The model gets its callbacks to the owner before LoadBill, because loading and picking modes
    // may already use them.
    PaymentRig::Wire(pay.Model(), owner);
    pay.LoadBill(0);
    pay.BindMoneyCard(card);
    pay.SetBillTotals(0, M("100"), M("100"), 1);
    // Stored value is asked for, but with an empty card the line becomes Cash. No amount is filled
    // in, so the whole 100 stays open for the cashier to enter.
    pay.SelectPayMode(StoredValue);

    const TBillMultiPayModel& m = pay.Model();
    QCOMPARE(m.LineCount(), 1);
    QCOMPARE(m.Line(0).intPayMode, int(Cash));
    // The amount is unset, which is not the same as a payment of 0.
    QVERIFY(!m.Line(0).decPayMoney);
    QCOMPARE(m.NonPayMoney(), M("100"));
    QCOMPARE(pay.SelectedPayMode(), int(Cash));
}

void tst_BillMultiPay::totalsKeepOrResetTheLines()
{
    const int card = PaymentRig::NewCard(1, "0001");
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    pay.LoadBill(0);
    pay.SetBillTotals(0, M("120"), M("100"), 2);
    pay.PickPayMode(Cash);
    // Paying 40 of the 100 leaves a mark on the line, so the checks below can tell a kept line
    // from one started again.
    m.SetCashMoney(0, M("40"));

    // Same receivable, quantity and items: the lines stay, a new total
    // before discount alone is not taken.
    pay.SetBillTotals(0, M("130"), M("100"), 2);
    // The call with 130 in place of 120 changed nothing else, so it is ignored as a whole: the 40
    // stays and the total before discount is still 120.
    QCOMPARE(m.Line(0).PayMoney(), M("40"));
    QCOMPARE(m.Totals().decBeforePreferentMoney, M("120"));

    // A card bound where none was: the same call starts the lines again.
    pay.BindMoneyCard(card);
    // Binding does not touch the lines itself; it raises this flag, and the next SetBillTotals
    // acts on it and lowers it again. That is why the bill can bind first and pass its totals
    // afterwards.
    QVERIFY(pay.ForceReset());
    pay.SetBillTotals(0, M("120"), M("100"), 2);
    QVERIFY(!pay.ForceReset());
    QCOMPARE(m.LineCount(), 1);
    // The line started again has no mode, and the 40 is gone from it, so all 100 are open.
    QCOMPARE(m.Line(0).intPayMode, 0);
    QCOMPARE(m.NonPayMoney(), M("100"));

    // Binding the same card again changes nothing; a changed receivable resets.
    pay.PickPayMode(Cash);
    m.SetCashMoney(0, M("40"));
    pay.BindMoneyCard(card);
    pay.SetBillTotals(0, M("120"), M("100"), 2);
    QCOMPARE(m.Line(0).PayMoney(), M("40"));
    // The receivable goes from 100 to 90 and the flag is down, so the new amount alone drops the
    // 40.
    pay.SetBillTotals(0, M("120"), M("90"), 2);
    QVERIFY(!m.Line(0).decPayMoney);
    QCOMPARE(m.NonPayMoney(), M("90"));

    // Times on an old time card make a bill without money to collect.
    pay.BindTimeCard(PaymentRig::NewCard(2, "0003", 0, 0, 9));
    pay.SetOldTimeCardTimes(3);
    // With three times to collect, the money to collect is nought, and the old time card becomes
    // the one mode offered.
    QCOMPARE(m.Totals().decShouldPayMoney, Money());
    QCOMPARE(m.Totals().intShouldPayTime_Old, 3);
    QCOMPARE(m.OfferedPayModes().texts(), QStringList({"次卡"}));
}

void tst_BillMultiPay::defaultModeOfAPackageCard_data()
{
    QTest::addColumn<int>("entryItem");
    QTest::addColumn<bool>("payable");
    QTest::newRow("an entry the card's item covers") << 7 << true;
    QTest::newRow("no common item") << 8 << false;
}

void tst_BillMultiPay::defaultModeOfAPackageCard()
{
    QFETCH(int, entryItem);
    QFETCH(bool, payable);
    const int card = PaymentRig::NewCard(3, "0002");
    // The package card gets two accounts: 100 of stored value, and one for item 7. Both are
    // needed, as the two rows end in different modes.
    TCardDepositLine stored, times;
    stored.Set(TCardDepositLine::StoredValueItem, Money(), M("100"), M("100"));
    times.Set(7, M("5"), M("100"), M("100"));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text(), times.Text()});
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    // The owner offers two entries. Item 9 is on no account of the card, so the result depends on
    // the second: item 7 is covered, item 8 is not.
    m.OnGetTimeCardPayItems = [&] {
        return std::optional<QStringList>({entryOf(9, -2), entryOf(entryItem, -1)});
    };

    pay.LoadBill(0);
    QVERIFY(!pay.HasTimeCardPayableItems()); // no package card bound yet
    pay.BindPackageCard(card);
    pay.SetBillTotals(0, M("60"), M("60"), 2);
    QCOMPARE(pay.HasTimeCardPayableItems(), payable);
    // The sale bill's choice of the default mode.
    pay.SelectPayMode(pay.HasTimeCardPayableItems() ? Counted : StoredValue);
    // With item 8 nothing can be paid by times, so stored value is chosen, and its 100 covers the
    // 60 in full.
    QCOMPARE(m.Line(0).intPayMode, payable ? int(Counted) : int(StoredValue));
    QCOMPARE(pay.GetBoundCardKind(), 3);
    if (!payable)
        QCOMPARE(m.Line(0).PayMoney(), M("60"));
}

void tst_BillMultiPay::pickingAModeStartsAgain()
{
    TSaleBillTestOwner owner;
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    pay.LoadBill(0);
    pay.SetBillTotals(0, M("100"), M("100"), 1);
    // Builds three lines, 40 in cash, 20 by bank card and a free one, so that there is something
    // for the next pick to clear away.
    pay.PickPayMode(Cash);
    m.SetCashMoney(0, M("40"));
    m.SetPayMode(m.AppendLine(), BankCard);
    m.SetCashMoney(1, M("20"));
    m.SetPayMode(m.AppendLine(), Free);
    QCOMPARE(m.LineCount(), 3);

    // PickPayMode works on the whole payment, not on one line: the 40 and 20 are dropped and the
    // single line left carries the full 100.
    pay.PickPayMode(Free);
    QCOMPARE(m.LineCount(), 1);
    QCOMPARE(m.Line(0).intPayMode, int(Free));
    QCOMPARE(m.Line(0).PayMoney(), M("100"));
    QVERIFY(pay.IsPayComplete());

    // A refused mode leaves the line without one and is told.
    QCOMPARE(errorOf([&] { pay.PickPayMode(OldTimeCard); }), QString());
    // No old time card is bound, so the mode is not on offer. The earlier free payment is not
    // restored; the line stands without a mode.
    QCOMPARE(pay.SelectedPayMode(), 0); // not offered: no selection
    QCOMPARE(m.Line(0).intPayMode, 0);
}

void tst_BillMultiPay::savedBillLoadsReadOnly()
{
    const int card = PaymentRig::NewCard(3, "0002");
    // Two lines of the same mode and card and one other, 30 + 45 + 25 = 100. The first two are
    // there to be joined on loading.
    savedLine(Counted, "30", card, 2, 150);
    savedLine(Counted, "45", card, 3, 150);
    savedLine(Cash, "25", QVariant());
    // The three lines were inserted one after the other, so their ids are taken to be first, first
    // + 1 and first + 2.
    const int first = scalar("select min(intID) from Sale_BillPayDetails").toInt();
    const int second = first + 1;
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intSaleEntryID, decPayMoney, decTime)"
         " values (?, 501, 30, 2), (?, 502, 45, 3)",
         {first, second});
    // Turns the line of 25 into a stored-value payment that recorded a card balance of 260.
    exec("update Sale_BillPayDetails set intPayMode=2, intCardID=?, decBandCardSurplus=260 where intID=?",
         {card, first + 2});
    // The same bill id under another intType. If loading went by the id alone, the 999 would show
    // up in the totals.
    exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (2, 100, 1, "
         "999)");

    TBillMultiPay pay;
    QList<int> notified;
    // Set before LoadBill, because the notification is sent during loading.
    pay.Model().OnTimeItemPaymentsChanged = [&] { notified << pay.Model().PaidEntries().size(); };
    pay.LoadBill(100);
    const TBillMultiPayModel& m = pay.Model();
    QVERIFY(pay.IsReadOnly());
    // The two counted lines are shown as one: 30 + 45 gives 75 and 2 + 3 gives 5 times. It carries
    // the id of the second line, and the paid entries of both have to point to that id.
    QCOMPARE(m.LineCount(), 2);
    QCOMPARE(m.Line(0).intID, second);
    QCOMPARE(m.Line(0).PayMoney(), M("75"));
    QCOMPARE(*m.Line(0).decPayTime, 5.0);
    QCOMPARE(m.Line(1).intIndex, 2);
    QCOMPARE(m.Totals().decShouldPayMoney, M("100"));
    QCOMPARE(m.Totals().decPayedMoney, M("100"));
    // One notification with both entries in place, not one for each saved line.
    QCOMPARE(notified, QList<int>({2}));
    QVERIFY(pay.IsEntryPaidByTimeItem(501));
    QVERIFY(!pay.IsEntryPaidByTimeItem(503));
    // Both entries belong to the one line now.
    for (const TPaidEntry& p : m.PaidEntries())
        QCOMPARE(p.intPayDetailID, second);

    // Binding shows the balances the saved lines kept.
    pay.BindPackageCard(card);
    // 260 was written to the saved line and to no card account, so the figure shows what the bill
    // recorded and not the card's balance today.
    QCOMPARE(m.Totals().decBandCardMoney, M("260"));
    // A saved bill is not edited.
    pay.SetBillTotals(0, M("1"), M("1"), 1);
    pay.PickPayMode(Cash);
    QCOMPARE(m.LineCount(), 2);
    QCOMPARE(m.Totals().decShouldPayMoney, M("100"));
}

void tst_BillMultiPay::questionsBeforeSettling()
{
    const int money = PaymentRig::NewCard(1, "0001");
    dm_DAO->DepositToCardMoney(money, "K0", M("200"), M("200"));
    const int times = PaymentRig::NewCard(2, "0003", 0, 0, 6);
    const int member = insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney)"
                              " values ('M9', '李四', 500)");
    TSaleBillTestOwner owner;
    // One object serves all three payments in turn; LoadBill(0) starts each as a new bill.
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    // A bound money card paying stored value.
    owner.SetCard(money);
    pay.LoadBill(0);
    pay.BindMoneyCard(money);
    pay.SetBillTotals(0, M("100"), M("100"), 1);
    // A card counts as used once the payment is complete and draws on it; being bound is not
    // enough.
    QVERIFY(!pay.IsBoundCardUsed()); // not complete yet
    // The deposit of 200 covers the 100, so picking the mode completes the payment at once.
    pay.SelectPayMode(StoredValue);
    QCOMPARE(pay.GetBoundCardKind(), 1);
    QVERIFY(pay.IsBoundCardUsed());
    QVERIFY(!pay.NeedsCreditAuthorisation());
    // Paid in cash instead: the card is bound but not used.
    pay.PickPayMode(Cash);
    // Complete as well, but none of it comes from the card, so it is the mode of the line that
    // decides.
    m.SetCashMoney(0, M("100"));
    QVERIFY(!pay.IsBoundCardUsed());

    // A bound old time card.
    owner.SetCard(times);
    pay.LoadBill(0);
    pay.BindTimeCard(times);
    pay.SetOldTimeCardTimes(2);
    pay.SelectPayMode(OldTimeCard);
    QCOMPARE(pay.GetBoundCardKind(), 2);
    // The bill asks for times and no money, and the two times on the line complete it.
    QVERIFY(pay.IsPayComplete());
    QVERIFY(pay.IsBoundCardUsed());

    // A member-credit line without a card.
    owner.SetCard(0);
    pay.LoadBill(0);
    // Binding card 0 takes the earlier card away, so the kind below is 0.
    pay.BindMoneyCard(0);
    pay.SetBillTotals(0, M("100"), M("100"), 1);
    pay.PickPayMode(Credit);
    // The member's credit limit of 500 is above the 100 owed, so the line can carry the full
    // amount.
    m.SetCreditMember(0, member);
    QCOMPARE(pay.GetBoundCardKind(), 0);
    QVERIFY(pay.IsPayComplete());
    QVERIFY(!pay.IsBoundCardUsed());
    // A credit line is what calls for authorisation here; the stored-value payment above did not.
    QVERIFY(pay.NeedsCreditAuthorisation());
    QCOMPARE(pay.GetShouldPayMoney(), M("100"));
}

KORVANE_TEST_MAIN(tst_BillMultiPay)

} // namespace tst_BillMultiPay_unit
#include "tst_BillMultiPay.moc"
