// Settling a bill books every payment line on the card side and stores it;
// backing it out undoes and deletes them; a failure leaves nothing booked,
// not even on the bank terminal.
#include "cards/AccountRecords.h"
#include "core/TransactionGuard.h"
#include "sales/BillMultiPay.h"
#include "sales/tests/PaymentRig.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_BillMultiPayCommit_unit {

using namespace AccountTest;

namespace {

enum Mode
{
    Cash = 1,
    StoredValue = 2,
    Points = 3,
    OldTimeCard = 4,
    BankCard = 6,
    Counted = 7,
    Credit = 10
};

// Rows of a query, fields joined by '|' (null as '-').
QStringList rows(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("rows: %s", qPrintable(sql));
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

// The bill's payment lines.
QStringList payLines(const QString& fields, int billId = 100)
{
    return rows(
        QStringLiteral("select %1 from Sale_BillPayDetails where intBillID=? order by intID").arg(fields),
        {billId});
}

Money cardBalance(int card)
{
    return moneyAt("select Balance from (" + TDM_Member::GetMemberCardSql() + ") q where q.intID=?", {card});
}

// Saves the payments in a transaction of the test's own: rolled back when
// the commit raises. Returns the error text, empty on success.
QString saveInUnit(TBillMultiPay& pay, const QString& code = QStringLiteral("B100"), bool undoOnly = false)
{
    TransactionGuard unit(db());
    try {
        pay.SaveBillPayments(100, code, undoOnly);
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    unit.commit();
    return QString();
}

// Settles as the sale bill does: the bank-card lines' sales on the terminal
// before the unit, voided when the unit rolls back.
QString settle(TBillMultiPay& pay, const QString& code = QStringLiteral("B100"), bool undoOnly = false)
{
    if (!undoOnly) {
        try {
            pay.RunTerminalSales(code);
        } catch (const std::exception& e) {
            return ErrorText(e);
        }
    }
    TransactionGuard unit(db());
    pay.VoidTerminalSalesOnRollback(code);
    try {
        pay.SaveBillPayments(100, code, undoOnly);
    } catch (const std::exception& e) {
        pay.ForgetTerminalSales();
        return ErrorText(e);
    }
    unit.commit();
    pay.ForgetTerminalSales();
    return QString();
}

// A new bill of `money` with the card bound by its kind and `mode` chosen.
void newBill(TBillMultiPay& pay, const char* money, int kind = 0, int card = 0)
{
    pay.LoadBill(0);
    if (kind == 1)
        pay.BindMoneyCard(card);
    else if (kind == 3)
        pay.BindPackageCard(card);
    pay.SetBillTotals(0, M(money), M(money), 1);
}

// A payment on the sale bill's card handlers, the card on the bill.
struct WiredPayment
{
    explicit WiredPayment(int card)
    {
        owner.billCode = "B100";
        owner.SetCard(card);
        PaymentRig::Wire(pay.Model(), owner);
    }
    TSaleBillTestOwner owner;
    TBillMultiPay pay;
};

} // namespace

class tst_BillMultiPayCommit : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_rig = std::make_unique<PaymentRig>(); }
    void cleanup() { m_rig.reset(); }

    void moneyCardSettledAndBackedOut();
    void packageCardLinesAndTimeItems();
    void memberCreditLineKeepsTheMoneyCharged();
    void keptBalancesAreTheAccountsAfterPaying_data();
    void keptBalancesAreTheAccountsAfterPaying();
    void failureUndoesTheCardSide();
    void bankSaleVoidedWhenALaterLineFails();
    void storedBankSalesVoidedOnce();
    void bankLineNeedsItsSaleBeforeTheUnit_data();
    void bankLineNeedsItsSaleBeforeTheUnit();
    void oldTimeCardWithoutEnoughTimes();
    void incompletePaymentKeepsNoLines();

private:
    std::unique_ptr<PaymentRig> m_rig;
};

void tst_BillMultiPayCommit::moneyCardSettledAndBackedOut()
{
    const int card = PaymentRig::NewCard(1, "0001");
    dm_DAO->DepositToCardMoney(card, "K0", M("200"), M("200"));
    TSaleBillTestOwner owner;
    owner.billCode = "B100";
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    newBill(pay, "100", 1, card);
    pay.SelectPayMode(StoredValue);
    m.SetCashMoney(0, M("60"));
    m.SetPayMode(m.AppendLine(), Cash);
    m.SetCashMoney(1, M("50"));
    QVERIFY(pay.IsPayComplete());
    QCOMPARE(settle(pay), QString());

    QCOMPARE(payLines("intType, intPayMode, decPayMoney, decCashMoney, intCardID, decRealMoney,"
                      " decAccountMoney, decMoneyCardSurplus, decExchangeRate, dtmPayTime"),
             QStringList({QString("1|2|60|-|%1|60|60|140|100|2025-03-05 10:00:00").arg(card),
                          "1|1|40|50|-|40|40|-|100|2025-03-05 10:00:00"}));
    QCOMPARE(cardBalance(card), M("140"));
    const int debit = scalar("select intCardDetailID from Sale_BillPayDetails where intPayMode=2").toInt();
    QCOMPARE(scalar("select intDataType || '|' || vhrOPType || '|' || intProperty || '|' || decAccountMoney"
                    " || '|' || vhrOPKey from Member_AccountDetail where intID=?",
                    {debit})
                 .toString(),
             QStringLiteral("3|前台收银|-1|60|B100"));

    // Backing out: the window shows the saved bill, both lines are undone
    // and deleted.
    TBillMultiPay saved;
    PaymentRig::Wire(saved.Model(), owner);
    saved.LoadBill(100);
    QVERIFY(saved.IsReadOnly());
    owner.calls.clear();
    QCOMPARE(settle(saved, "B100", true), QString());
    QCOMPARE(owner.calls, QStringList({QString("cancel 2:%1").arg(debit), "cancel 1:0"}));
    QCOMPARE(payLines("intID"), QStringList());
    QCOMPARE(scalar("select intProperty from Member_AccountDetail where intID=?", {debit}).toInt(), 0);
    QCOMPARE(cardBalance(card), M("200"));
}

void tst_BillMultiPayCommit::packageCardLinesAndTimeItems()
{
    const int card = PaymentRig::NewCard(3, "0002");
    TCardDepositLine stored, times;
    stored.Set(TCardDepositLine::StoredValueItem, Money(), M("120"), M("120"));
    times.Set(7, M("16"), M("80"), M("80"));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text(), times.Text()});
    const int itemAccount = scalar("select intAccountID from Card_AccountSet where intItemID=7").toInt();

    TSaleBillTestOwner owner;
    owner.billCode = "B100";
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    // The item entry frame: entry -1 is saved as entry 501.
    m.OnGetSaleEntryID = [](int entry) { return entry < 0 ? 501 : entry; };
    int entryChanges = 0;
    m.OnTimeItemPaymentsChanged = [&] { ++entryChanges; };

    newBill(pay, "75", 3, card);
    m.SetPayMode(0, Counted);
    TTimePayableEntry entry;
    entry.intItemID = 7;
    entry.intItemDetailID = -1;
    entry.intAccountID = itemAccount;
    entry.decPayMoney = M("45");
    entry.decAmount = 9;
    entry.decCardPayItemSurplus = 7;
    pay.ApplyCountedSettlement(0, {entry});
    QCOMPARE(m.Line(0).PayMoney(), M("45"));
    m.SetPayMode(m.AppendLine(), StoredValue);
    QCOMPARE(m.Line(1).PayMoney(), M("30"));
    QVERIFY(pay.IsPayComplete());
    entryChanges = 0;
    QCOMPARE(settle(pay), QString());

    QCOMPARE(payLines("intPayMode, decPayMoney, decPayTime, intCardID, decRealMoney, decAccountMoney,"
                      " decBandCardSurplus, decMoneyCardSurplus"),
             QStringList(
                 {QString("7|45|9|%1|45|45|125|90").arg(card), QString("2|30|-|%1|30|30|125|90").arg(card)}));
    QCOMPARE(entryChanges, 1);
    // The stored value is taken first-in from the deposit.
    const int debit = scalar("select intCardDetailID from Sale_BillPayDetails where intPayMode=2").toInt();
    QCOMPARE(
        moneyAt("select sum(decMoney) from member_accountpaymoneydetails where intADID=? and intPayADID>0",
                {debit}),
        M("30"));
    // The counted line's link to the saved entry and its consumption.
    const int counted = scalar("select intID from Sale_BillPayDetails where intPayMode=7").toInt();
    QCOMPARE(
        rows("select intSaleEntryID, decPayMoney, decTime, decFundMoney, decAccountMoney, decTimeSurplus,"
             " intAccountDetailID > 0 from Sale_PayItemTimeDetails where intPayDetailID=?",
             {counted}),
        QStringList({"501|45|9|45|45|7|1"}));
    QCOMPARE(m.PaidEntries().first().intItemDetailID, 501);
    QCOMPARE(cardBalance(card), M("125"));

    // Backing out gives the times and the money back, by the line's own id.
    TBillMultiPay saved;
    PaymentRig::Wire(saved.Model(), owner);
    saved.LoadBill(100);
    owner.calls.clear();
    QCOMPARE(settle(saved, "B100", true), QString());
    QCOMPARE(owner.calls.first(), QString("cancel 7:%1").arg(counted));
    QCOMPARE(countOf("Sale_PayItemTimeDetails"), 0);
    QCOMPARE(cardBalance(card), M("200"));
}

void tst_BillMultiPayCommit::memberCreditLineKeepsTheMoneyCharged()
{
    const int card = PaymentRig::NewCard(1, "0001", 10);
    const int member = insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney)"
                              " values ('M9', '李四', 500)");
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    newBill(pay, "100", 1, card);
    pay.PickPayMode(Cash);
    m.SetCashMoney(0, M("40"));
    const int line = m.AppendLine();
    m.SetPayMode(line, Credit);
    m.SetCreditMember(line, member);
    QCOMPARE(m.Line(line).PayMoney(), M("60"));
    QVERIFY(pay.NeedsCreditAuthorisation());
    QCOMPARE(settle(pay), QString());

    // The charged money counts as received, so it earns points as cash does.
    QCOMPARE(payLines("intPayMode, decPayMoney, intCardID, decRealMoney, decAccountMoney, decAddCent,"
                      " intAddCentDetailID > 0, intCardDetailID > 0, decMoneyCardSurplus"),
             QStringList({"1|40|-|40|40|4|1|-|-", QString("10|60|%1|60|60|6|1|1|-60").arg(member)}));
}

// A line keeps the balance its account holds after the bill's bookings,
// whatever moved the account after the payment read it: a top-up at the
// desk, another desk charging the card.
void tst_BillMultiPayCommit::keptBalancesAreTheAccountsAfterPaying_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");     // the account: 1 money card, 2 old time card, 3 package card, 0 credit
    QTest::addColumn<double>("moved"); // what came onto it (below 0: what was taken) meanwhile
    QTest::addColumn<QString>("kept"); // money|package total|points|times
    QTest::newRow("money card topped up") << int(StoredValue) << 1 << 100.0 << "450|-|-|-";
    QTest::newRow("money card charged at another desk") << int(StoredValue) << 1 << -30.0 << "320|-|-|-";
    QTest::newRow("package card topped up") << int(StoredValue) << 3 << 50.0 << "120|200|-|-";
    QTest::newRow("points given meanwhile") << int(Points) << 1 << 100.0 << "-|-|550|-";
    QTest::newRow("times used at another desk") << int(OldTimeCard) << 2 << -2.0 << "-|-|-|7";
    QTest::newRow("credit charged at another desk") << int(Credit) << 0 << -40.0 << "-100|-|-|-";
}

void tst_BillMultiPayCommit::keptBalancesAreTheAccountsAfterPaying()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(double, moved);
    QFETCH(QString, kept);
    const Money amount = Money::fromDouble(std::abs(moved));
    const int card = PaymentRig::NewCard(kind == 0 ? 1 : kind, "0001", 0, 0, 10);
    const int member = insert("insert into Member_Info (vhrCode, vhrName, decCreditLimitMoney)"
                              " values ('M9', '李四', 500)");
    TCardDepositLine stored;
    stored.Set(TCardDepositLine::StoredValueItem, Money(), M("120"), M("120"));
    if (kind == 1) {
        dm_DAO->DepositToCardMoney(card, "K0", M("400"), M("400"));
        dm_DAO->AddCardPoints(card, "K0", M("500"));
    } else if (kind == 3) {
        TCardDepositLine times;
        times.Set(7, M("16"), M("80"), M("80"));
        dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text(), times.Text()});
    }
    // The payment reads the card as the bill puts it on.
    WiredPayment wired(card);
    TBillMultiPay& pay = wired.pay;
    pay.LoadBill(0);
    if (kind == 2) {
        pay.BindTimeCard(card);
        pay.SetOldTimeCardTimes(1);
    } else {
        newBill(pay, mode == Credit ? "60" : "50", kind, kind > 0 ? card : 0);
    }
    pay.SelectPayMode(mode);
    if (mode == Credit)
        pay.Model().SetCreditMember(0, member);
    QVERIFY(pay.IsPayComplete());

    // The account moves after the payment read it.
    if (kind == 1 && mode == StoredValue && moved > 0)
        dm_DAO->DepositToCardMoney(card, "K1", amount, amount);
    else if (kind == 1 && mode == StoredValue)
        dm_DAO->ChargeCardMoneyForSale(card, amount, "Y1", QStringLiteral("收银员乙"));
    else if (kind == 3) {
        stored.Set(TCardDepositLine::StoredValueItem, Money(), amount, amount);
        dm_AccountMgr->DepositToCardAccounts(card, "K1", {stored.Text()});
    } else if (mode == Points)
        dm_DAO->AddCardPoints(card, "K1", amount);
    else if (mode == OldTimeCard)
        DM_Member->ChargeCardForSale(card, Money(), int(amount.toDouble()), "Y1", nullptr);
    else
        dm_DAO->ChargeMemberCredit(member, "Y1", amount, false);

    QCOMPARE(settle(pay), QString());
    QCOMPARE(payLines("decMoneyCardSurplus, decBandCardSurplus, decCardCentSurplus, intTimeCardSurplus"),
             QStringList(kept));
}

void tst_BillMultiPayCommit::failureUndoesTheCardSide()
{
    const int card = PaymentRig::NewCard(1, "0001", 10);
    dm_AccountMgr->AddCardPoints(card, "K0", false, M("500"));
    m_rig->SignInTerminal(false);
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    newBill(pay, "100", 1, card);
    pay.PickPayMode(Points);
    m.SetCashMoney(0, M("30"));
    m.SetPayMode(m.AppendLine(), Cash);
    m.SetCashMoney(1, M("20"));
    m.SetPayMode(m.AppendLine(), BankCard);
    m.SetCashMoney(2, M("50"));
    QVERIFY(pay.IsPayComplete());
    owner.calls.clear();

    const QString error = saveInUnit(pay);
    QVERIFY2(error.startsWith(QStringLiteral("结算失败: Pos设备尚未签到")), qPrintable(error));
    // The points taken and the points the cash line earned are given back.
    const QStringList calls = owner.calls;
    QCOMPARE(calls.size(), 6);
    QVERIFY(calls.at(3).startsWith(QStringLiteral("cancel 3:")));
    QVERIFY(calls.at(5).startsWith(QStringLiteral("cancel award:")));
    QCOMPARE(calls.at(3).section(':', 1), calls.at(0).section(':', 1));
    // After the rollback the bill has no line and the card its points.
    QCOMPARE(payLines("intID"), QStringList());
    QCOMPARE(moneyAt("select JF from (" + TDM_Member::GetMemberCardSql() + ") q where q.intID=?", {card}),
             M("500"));
}

void tst_BillMultiPayCommit::bankSaleVoidedWhenALaterLineFails()
{
    // The card type keeps 40 on the card: only 10 of the 50 may be spent.
    const int card = PaymentRig::NewCard(1, "0001", 0, 40);
    dm_DAO->DepositToCardMoney(card, "K0", M("50"), M("50"));
    m_rig->SignInTerminal();
    const QString sale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::Sale);
    const QString voidSale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid);
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    newBill(pay, "100", 1, card);
    pay.PickPayMode(BankCard);
    m.SetCashMoney(0, M("70"));
    m.SetPayMode(m.AppendLine(), StoredValue);
    QCOMPARE(m.Line(1).PayMoney(), M("30"));
    const int before = m_rig->TerminalRequests().size();
    QCOMPARE(settle(pay), QStringLiteral("结算失败: 账户余额不足或透支额度不足或消费后余额小于账户最低限额"));
    QCOMPARE(m_rig->TerminalRequests().mid(before), QStringList({sale, voidSale}));
    QCOMPARE(payLines("intID"), QStringList());

    // A bank line that was settled is voided before the bill is backed out,
    // outside the unit; undoing the lines asks the terminal nothing.
    newBill(pay, "100", 1, card);
    pay.PickPayMode(BankCard);
    m.SetCashMoney(0, M("100"));
    QCOMPARE(settle(pay), QString());
    QCOMPARE(payLines("intPayMode, decRealMoney, intPosOperateID > 0"), QStringList({"6|100|1"}));
    const TBillMultiPay::TTerminalVoids voids = TBillMultiPay::VoidStoredTerminalSales(100, "B100");
    QCOMPARE(voids.voided, QList<Money>{M("100")});
    QCOMPARE(voids.refusal, QString());
    QCOMPARE(m_rig->TerminalRequests().last(), voidSale);
    // The terminal's records show it voided: it is not voided twice.
    const int requests = m_rig->TerminalRequests().size();
    QCOMPARE(TBillMultiPay::VoidStoredTerminalSales(100, "B100").voided, QList<Money>());
    TBillMultiPay saved;
    PaymentRig::Wire(saved.Model(), owner);
    saved.LoadBill(100);
    QCOMPARE(settle(saved, "B100", true), QString());
    QCOMPARE(m_rig->TerminalRequests().size(), requests);
    QCOMPARE(payLines("intID"), QStringList());
}

// Two bank-card lines of a stored bill: the terminal voids the first and
// refuses the second, and says why. Asked again, it is asked for the second
// only; then for nothing.
void tst_BillMultiPayCommit::storedBankSalesVoidedOnce()
{
    m_rig->SignInTerminal();
    const QString voidSale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid);
    TSaleBillTestOwner owner;
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    newBill(pay, "100");
    pay.PickPayMode(BankCard);
    m.SetCashMoney(0, M("60"));
    m.SetPayMode(m.AppendLine(), BankCard);
    m.SetCashMoney(1, M("40"));
    QVERIFY(pay.IsPayComplete());
    QCOMPARE(settle(pay), QString());

    m_rig->terminal->QueueAnswer(TSimPosAnswer());
    m_rig->QueueRefusal();
    int before = m_rig->TerminalRequests().size();
    TBillMultiPay::TTerminalVoids voids = TBillMultiPay::VoidStoredTerminalSales(100, "B100");
    QCOMPARE(voids.voided, QList<Money>{M("60")});
    QCOMPARE(voids.refusal, QStringLiteral("Pos机撤销消费失败(银行卡消费40.00元)：余额不足"));
    QCOMPARE(m_rig->TerminalRequests().mid(before), QStringList({voidSale, voidSale}));

    before = m_rig->TerminalRequests().size();
    voids = TBillMultiPay::VoidStoredTerminalSales(100, "B100");
    QCOMPARE(voids.voided, QList<Money>{M("40")});
    QCOMPARE(voids.refusal, QString());
    QCOMPARE(m_rig->TerminalRequests().mid(before), QStringList{voidSale});

    before = m_rig->TerminalRequests().size();
    voids = TBillMultiPay::VoidStoredTerminalSales(100, "B100");
    QCOMPARE(voids.voided, QList<Money>());
    QCOMPARE(m_rig->TerminalRequests().size(), before);
    QCOMPARE(rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             QStringList({"1|60", "1|40", "2|60", "2|40"}));
}

void tst_BillMultiPayCommit::bankLineNeedsItsSaleBeforeTheUnit_data()
{
    QTest::addColumn<bool>("terminalInUse");
    QTest::addColumn<bool>("saleBeforeUnit");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("requests");
    QTest::newRow("terminal in use, no sale made before the unit")
        << true << false << QStringLiteral("结算失败: 银行卡收款50.00元尚未在Pos机上消费,请重新结算.") << 0;
    QTest::newRow("terminal in use, sale made before the unit") << true << true << QString() << 1;
    QTest::newRow("no terminal: the line is taken as keyed") << false << false << QString() << 0;
}

// The terminal is never asked inside the payments' unit: a bank-card line
// whose sale was not made before the unit opened is refused, and the card
// side booked before it in the same unit is taken back.
void tst_BillMultiPayCommit::bankLineNeedsItsSaleBeforeTheUnit()
{
    QFETCH(bool, terminalInUse);
    QFETCH(bool, saleBeforeUnit);
    QFETCH(QString, error);
    QFETCH(int, requests);
    const int card = PaymentRig::NewCard(1, "0001");
    dm_DAO->DepositToCardMoney(card, "K0", M("100"), M("100"));
    if (terminalInUse)
        m_rig->SignInTerminal();
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    newBill(pay, "80", 1, card);
    pay.PickPayMode(StoredValue);
    m.SetCashMoney(0, M("30"));
    m.SetPayMode(m.AppendLine(), BankCard);
    m.SetCashMoney(1, M("50"));
    QVERIFY(pay.IsPayComplete());

    const int before = m_rig->TerminalRequests().size();
    QCOMPARE(saleBeforeUnit ? settle(pay) : saveInUnit(pay), error);
    QCOMPARE(m_rig->TerminalRequests().size() - before, requests);
    QCOMPARE(payLines("intPayMode").size(), error.isEmpty() ? 2 : 0);
    QCOMPARE(cardBalance(card), error.isEmpty() ? M("70") : M("100"));
}

void tst_BillMultiPayCommit::oldTimeCardWithoutEnoughTimes()
{
    const int card = PaymentRig::NewCard(2, "0003", 0, 0, 6);
    TSaleBillTestOwner owner;
    owner.SetCard(card);
    owner.receivable = M("88");
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);

    pay.LoadBill(0);
    pay.BindTimeCard(card);
    pay.SetOldTimeCardTimes(5);
    pay.SelectPayMode(OldTimeCard);
    QCOMPARE(m.Line(0).intPayTime.value_or(0), 5);
    QVERIFY(pay.IsPayComplete());

    // Another desk used the card meanwhile: 3 times are left.
    exec("update Member_CardInfo set intTime=3 where intID=?", {card});
    QCOMPARE(settle(pay), QStringLiteral("结算失败: 次卡剩余次数不足: 剩余3次, 需要5次"));
    QCOMPARE(scalar("select intTime from Member_CardInfo where intID=?", {card}).toInt(), 3);
    QCOMPARE(payLines("intID"), QStringList());

    exec("update Member_CardInfo set intTime=6 where intID=?", {card});
    QCOMPARE(settle(pay), QString());
    QCOMPARE(payLines("intPayMode, intPayTime, decPayTime, intCardID, intTimeCardSurplus, intCardDetailID,"
                      " decRealMoney"),
             QStringList({QString("4|5|5|%1|1|-1|88").arg(card)}));
    QCOMPARE(scalar("select intTime from Member_CardInfo where intID=?", {card}).toInt(), 1);
}

void tst_BillMultiPayCommit::incompletePaymentKeepsNoLines()
{
    TSaleBillTestOwner owner;
    TBillMultiPay pay;
    TBillMultiPayModel& m = pay.Model();
    PaymentRig::Wire(m, owner);
    newBill(pay, "100");
    pay.SelectPayMode(Cash);
    m.SetCashMoney(0, M("100"));
    QCOMPARE(settle(pay), QString());
    QCOMPARE(payLines("intPayMode").size(), 1);

    // Saving again with less than the bill: the old line goes, none is written.
    m.SetCashMoney(0, M("30"));
    QVERIFY(!pay.IsPayComplete());
    owner.calls.clear();
    QCOMPARE(settle(pay), QString());
    QCOMPARE(owner.calls, QStringList({"cancel 1:0"}));
    QCOMPARE(payLines("intID"), QStringList());
}

KORVANE_TEST_MAIN(tst_BillMultiPayCommit)

} // namespace tst_BillMultiPayCommit_unit
#include "tst_BillMultiPayCommit.moc"
