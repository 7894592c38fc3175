// The rules of the bill commands: deleting, backing out (with merged bills,
// payments and stock in one transaction), moving, finding by code and
// renumbering the bill codes.
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "members/DM_Member.h"
#include "sales/SaleBillCommands.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_SaleBillCommands_unit {

using namespace AccountTest;

namespace {

// Inserts a bill that is neither settled nor void and returns its intID. A parent of 0 is stored
// as NULL, so the bill counts as not merged; any other value makes it a merged bill of that
// parent. The default date, 2025-03-05, is the day the back-out tests take as today.
int bill(const QString& code, const QString& fillDate = QStringLiteral("2025-03-05 00:00:00"), int parent = 0)
{
    return insert(
        "insert into Sale_Bill (vhrBillCode, dtmFillDate, intParentBillID, intIsAccount, intBackOut)"
        " values (?, ?, ?, 0, 0)",
        {code, fillDate, parent ? QVariant(parent) : QVariant()});
}

// Joins code and void flag of all bills in id order, such as "P1:1 C1:1", so that one comparison
// covers a parent together with its merged bills.
QString billStates()
{
    return SaleFixture::rows("select vhrBillCode || ':' || intBackOut from Sale_Bill order by intID")
        .join(' ');
}

// Reads the balance through the SQL of the member module instead of adding up ledger rows here.
// That SQL is wrapped as the subquery q, which lets the card id be bound outside it.
Money cardBalance(int card)
{
    return moneyAt("select Balance from (" + TDM_Member::GetMemberCardSql() + ") q where q.intID=?", {card});
}

} // namespace

// QtTest runs init() and cleanup() around each data row, not just around each function, so no row
// sees the bills, hooks or modules of the row before it. A function ending in _data supplies the
// rows of the one it is named after.
class tst_SaleBillCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deleteRefusals_data();
    void deleteRefusals();
    void deleteAsksTurnoverRebuildBeforeLinesGo();
    void deleteWritesAllOrNothing_data();
    void deleteWritesAllOrNothing();
    void backOutRefusals_data();
    void backOutRefusals();
    void backOutTakesMergedBillsAndRefundsTheCard();
    void failedStockReversalRefundsNothing();
    void paymentsWithoutReversalAreRefused();
    void changedOnAnotherWorkstation_data();
    void changedOnAnotherWorkstation();
    void movesWrapAround();
    void findByCodeBindsTheCode();
    void renumberingInIdOrder();
    void renumberingRefusedWhileCodesAreKeys_data();
    void renumberingRefusedWhileCodesAreKeys();
    void renumberingWaitsOutsideItsUnit_data();
    void renumberingWaitsOutsideItsUnit();

private:
    // Made first in init() and reset last in cleanup(), so it outlives dm_DAO and DM_Member, which
    // are set up after it.
    std::unique_ptr<SaleFixture> m_fx;
};

// The order matters: the fixture comes first, then dm_DAO is bound to the connection of DMSys, and
// DM_Member is created once dm_DAO is ready.
void tst_SaleBillCommands::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
}

void tst_SaleBillCommands::cleanup()
{
    // The hook outlives the test that set it, while the lambdas stored in it capture locals of
    // that test by reference. Left in place, a later back-out would call into variables that are
    // gone.
    TSaleBillCommands::ReversePayments() = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    m_fx.reset();
}

void tst_SaleBillCommands::deleteRefusals_data()
{
    // The text is the SET clause applied to bill B2 before the check; an empty one leaves the bill
    // open.
    QTest::addColumn<QString>("update");
    // An empty refusal means that the bill may be deleted.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("open") << QString() << QString();
    QTest::newRow("void") << "intBackOut = 1"
                          << "不能删除,单据已作废.";
    QTest::newRow("settled") << "intIsAccount = 1"
                             << "不能删除,单据已结算.";
    QTest::newRow("audited") << "intTrialer = 3"
                             << "不能删除,单据已审核.";
    // Parent 1 is P1, because deleteRefusals() inserts P1 as the first bill of a fresh fixture.
    // The refusal names the parent by its code, not by its id, so changing the insert order there
    // breaks this row.
    QTest::newRow("merged") << "intParentBillID = 1"
                            << "不能删除,当前单据已经被【P1】单据合单了";
}

void tst_SaleBillCommands::deleteRefusals()
{
    QFETCH(QString, update);
    QFETCH(QString, refusal);
    bill("P1");
    const int id = bill("B2");
    if (!update.isEmpty())
        exec("update Sale_Bill set " + update + " where intID = ?", {id});
    QCOMPARE(TSaleBillCommands::DeleteRefusal(id), refusal);
}

void tst_SaleBillCommands::deleteAsksTurnoverRebuildBeforeLinesGo()
{
    const int item = SaleTest::item("001", "剪发", 0, 50);
    const int id = bill("B1");
    const int entry = SaleTest::entry(id, item, 1, 1, 50, 1);
    insert("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID) values (?, ?, 1)",
           {id, entry});
    // Starts at -1 to tell a hook that was not called (-1) from one called after the lines had
    // gone (0).
    int linesAtRequest = -1;
    // Counts the stored lines at the moment the rebuild is requested. The rebuild needs the lines
    // to know whose turnover to work out, so a request made after their delete would come too
    // late.
    DM_Sale->RecalcBillTurnover = [&](int billId, int) {
        linesAtRequest = scalar("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt();
    };
    QVERIFY(DM_Sale->OpenBill(id));
    QString message;
    QVERIFY2(TSaleBillCommands::DeleteBill(id, message), qPrintable(message));
    // The one line of the bill was still stored at the request, and the counts below show that it
    // went afterwards, together with its employee row.
    QCOMPARE(linesAtRequest, 1);
    QCOMPARE(countOf("Sale_Bill"), 0);
    QCOMPARE(countOf("Sale_BillEntry"), 0);
    QCOMPARE(countOf("Sale_EntryEmployee"), 0);
}

void tst_SaleBillCommands::deleteWritesAllOrNothing_data()
{
    // Each statement has one placeholder for the bill's id. The test tells a trigger from a change
    // by the word "create" at the start.
    QTest::addColumn<QString>("change"); // by another workstation, or a trigger
    QTest::addColumn<QString>("message");
    QTest::newRow("settled there since it was shown")
        << "update Sale_Bill set intIsAccount = 1 where intID = ?"
        << "不能删除,单据已结算.";
    QTest::newRow("audited there since it was shown") << "update Sale_Bill set intTrialer = 7 where intID = ?"
                                                      << "不能删除,单据已审核.";
    QTest::newRow("deleted there since it was shown") << "delete from Sale_Bill where intID = ?"
                                                      << "没有找到相关数据";
    // The trigger fires on the delete of the bill's row alone, so the updates and line deletes
    // before it go through first. That makes the failure come late in the unit, where a missing
    // rollback would show.
    QTest::newRow("the bill's row cannot go")
        << "create trigger keep_bill before delete on Sale_Bill when old.intID = ?"
           " begin select raise(abort, 'locked'); end"
        << "单据删除失败！";
}

// The delete of a bill is one unit: when it is refused inside the unit (the
// bill changed on another workstation since the cashier was asked) or a step
// fails after the back out, the bill is neither backed out nor deleted and
// stays shown.
void tst_SaleBillCommands::deleteWritesAllOrNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const int item = SaleTest::item("001", "剪发", 0, 50);
    const int id = bill("B1");
    SaleTest::entry(id, item, 1, 1, 50, 1);
    QVERIFY(DM_Sale->OpenBill(id));
    // The check passes before the change is made, so the refusal expected below has to come from
    // DeleteBill() looking at the bill again.
    QCOMPARE(TSaleBillCommands::DeleteRefusal(id), QString());
    // SQLite takes no bound parameters inside a trigger body, so the id is written into the text.
    // The other changes go through OtherProgram, as from another workstation.
    if (change.startsWith("create"))
        exec(QString(change).replace("?", QString::number(id)));
    else
        OtherProgram().exec(change, {id});
    // Taken after the change, so the comparison below isolates what DeleteBill() wrote. In the
    // "deleted there" row this list is empty and has to stay empty.
    const QStringList before = SaleFixture::rows("select * from Sale_Bill");
    m_fx->messenger.clear();

    QString shown;
    QVERIFY(!TSaleBillCommands::DeleteBill(id, shown));
    QCOMPARE(shown, message);
    QCOMPARE(SaleFixture::rows("select * from Sale_Bill"), before);
    // Holds for the "deleted there" row too: that statement removes the bill's row and leaves its
    // line, which the refused delete must not touch.
    QCOMPARE(scalar("select count(*) from Sale_BillEntry where intBillID = ?", {id}).toInt(), 1);
    // The dataset in memory still holds the bill, so the window keeps showing it after the
    // refusal.
    QCOMPARE(DM_Sale->Bill()->RowCount(), 1);
}

void tst_SaleBillCommands::backOutRefusals_data()
{
    // The refusal by date needs both this flag and a date before the business day: with the flag
    // off, yesterday's bill passes.
    QTest::addColumn<bool>("onlyToday");
    QTest::addColumn<QString>("fillDate");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("refusal");
    const QString today = QStringLiteral("2025-03-05 00:00:00");
    const QString yesterday = QStringLiteral("2025-03-04 00:00:00");
    QTest::newRow("today, 926 on") << true << today << QString() << QString();
    QTest::newRow("yesterday, 926 on") << true << yesterday << QString() << "作废失败,只能作废当天的单据.";
    QTest::newRow("yesterday, 926 off") << false << yesterday << QString() << QString();
    QTest::newRow("void") << false << today << "intBackOut = 1"
                          << "单据已作废.";
    QTest::newRow("audited") << false << today << "intTrialer = 2"
                             << "作废失败,单据已审核.";
    // As in the delete rows, parent 1 is P1, which is inserted before B2.
    QTest::newRow("merged") << false << today << "intParentBillID = 1"
                            << "作废失败,当前单据已经被【P1】单据合单了";
}

void tst_SaleBillCommands::backOutRefusals()
{
    QFETCH(bool, onlyToday);
    QFETCH(QString, fillDate);
    QFETCH(QString, update);
    QFETCH(QString, refusal);
    DMSys->SetIsOnlyBackOutTodayBill(onlyToday);
    bill("P1");
    const int id = bill("B2", fillDate);
    if (!update.isEmpty())
        exec("update Sale_Bill set " + update + " where intID = ?", {id});
    // The business date is handed in by the caller. The rows count on the fixture's date being
    // 2025-03-05: with any other, "today" would be refused while the flag is on.
    QCOMPARE(TSaleBillCommands::BackOutRefusal(id, DMSys->GetBusinessDate()), refusal);
}

// A parent with two merged bills, paid 88 from a money card.
void tst_SaleBillCommands::backOutTakesMergedBillsAndRefundsTheCard()
{
    const int card =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intStatus) values (1, '0001', 0)");
    // The card starts with 200, so the later figures follow: 200 - 88 = 112 after the payment and
    // 112 + 88 = 200 after the refund.
    dm_DAO->DepositToCardMoney(card, "K0", M("200"), M("200"));
    const int parent = bill("P1");
    bill("C1", "2025-03-05 00:00:00", parent);
    bill("C2", "2025-03-05 00:00:00", parent);
    // There is no where clause: the parent and both merged bills become settled, as after a real
    // payment.
    exec("update Sale_Bill set intIsAccount = 1");
    Money charged;
    // Returns the id of the ledger row for the charge. The payment row below and the reversal in
    // the hook both refer to the charge by this id.
    const int detail = DM_Member->ChargeCardForSale(card, M("88"), 0, "P1", &charged);
    insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intCardID,"
           " intCardDetailID) values (1, ?, 2, 88, ?, ?)",
           {parent, card, detail});
    QCOMPARE(cardBalance(card), M("112"));
    QStringList reversed;
    // Takes the place of the payment module: it records the code it was called with, reverses the
    // charge and removes the payment rows of the bill.
    TSaleBillCommands::ReversePayments() = [&](int billId, const QString& code) {
        reversed << code;
        DM_Member->ReverseCardCharge(2, card, 0, code, detail);
        exec("delete from Sale_BillPayDetails where intBillID = ?", {billId});
    };

    QString message;
    QVERIFY2(TSaleBillCommands::BackOutBill(parent, message), qPrintable(message));
    QCOMPARE(billStates(), QStringLiteral("P1:1 C1:1 C2:1"));
    // One call, for the parent, which holds the payment. A further call for C1 or C2 would
    // lengthen this list.
    QCOMPARE(reversed, QStringList{"P1"});
    QCOMPARE(cardBalance(card), M("200"));
}

void tst_SaleBillCommands::failedStockReversalRefundsNothing()
{
    const int parent = bill("P1");
    bill("C1", "2025-03-05 00:00:00", parent);
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (1, ?, 1, 88)",
        {parent});
    // Counts the calls of the payment hook. It must stay 0, because a refund given before the
    // stock failed would leave the customer paid back for a bill that still stands.
    int reversals = 0;
    TSaleBillCommands::ReversePayments() = [&](int, const QString&) { ++reversals; };
    // The parent's stock goes back; a merged bill's cannot.
    DM_Sale->BackOutStockBillsOfSale = [](const QString&, const QString& code) {
        // Writes a real row for each code before answering. P1 succeeds and leaves its row, then
        // C1 returns false, so the empty table checked below proves that P1's stock entry was
        // rolled back as well.
        exec("insert into Material_Bill (intBillType, vhrOPKey) values (9, ?)", {code});
        return code != QLatin1String("C1");
    };

    QString message;
    QVERIFY(!TSaleBillCommands::BackOutBill(parent, message));
    QVERIFY(!message.isEmpty());
    QVERIFY(m_fx->messenger.messages.contains(QStringLiteral("产品作废失败！")));
    QCOMPARE(reversals, 0);
    // Neither the parent nor the merged bill is void: a failure at one bill undoes the whole
    // group.
    QCOMPARE(billStates(), QStringLiteral("P1:0 C1:0"));
    QCOMPARE(countOf("Material_Bill"), 0);
    QCOMPARE(countOf("Sale_BillPayDetails"), 1);
}

void tst_SaleBillCommands::paymentsWithoutReversalAreRefused()
{
    // No ReversePayments hook is set in this test. B1 has a payment that nobody could give back
    // and must be refused, while B2 has none and can be backed out without the hook.
    const int id = bill("B1");
    const int open = bill("B2");
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (1, ?, 1, 88)",
        {id});
    QString message;
    QVERIFY(!TSaleBillCommands::BackOutBill(id, message));
    QVERIFY(!message.isEmpty());
    QVERIFY2(TSaleBillCommands::BackOutBill(open, message), qPrintable(message));
    QCOMPARE(billStates(), QStringLiteral("B1:0 B2:1"));
}

void tst_SaleBillCommands::changedOnAnotherWorkstation_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("backed out there") << "update Sale_Bill set intBackOut = 1 where intID = ?"
                                      << "单据已作废.";
    QTest::newRow("audited there") << "update Sale_Bill set intTrialer = 7 where intID = ?"
                                   << "作废失败,单据已审核.";
}

// The cashier confirmed the back-out of a bill that another workstation
// backs out or audits first: the card is not refunded (again), nothing
// changes.
void tst_SaleBillCommands::changedOnAnotherWorkstation()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const int id = bill("B1");
    exec("update Sale_Bill set intIsAccount = 1");
    insert(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (1, ?, 2, 88)",
        {id});
    // Would become 1 if the back-out trusted the earlier check and gave the money back for a bill
    // that is already void or audited.
    int reversals = 0;
    TSaleBillCommands::ReversePayments() = [&](int, const QString&) { ++reversals; };
    // Passes, as when the cashier is asked. The change comes after it, so BackOutBill() has to
    // check again by itself.
    QCOMPARE(TSaleBillCommands::BackOutRefusal(id, QDate(2025, 3, 5)), QString());
    OtherProgram other;
    other.exec(change, {id});
    const QStringList before = SaleFixture::rows("select * from Sale_Bill");

    QString shown;
    QVERIFY(!TSaleBillCommands::BackOutBill(id, shown));
    QCOMPARE(shown, message);
    QCOMPARE(reversals, 0);
    QCOMPARE(SaleFixture::rows("select * from Sale_Bill"), before);
    QCOMPARE(countOf("Sale_BillPayDetails"), 1);
}

void tst_SaleBillCommands::movesWrapAround()
{
    const int a = bill("A");
    const int b = bill("B");
    const int c = bill("C");
    // The three ids rise in insert order, so the step after the last bill leads to the first, and
    // the step before the first leads to the last.
    QCOMPARE(TSaleBillCommands::NextBillID(c, false), a);
    QCOMPARE(TSaleBillCommands::PriorBillID(a, false), c);
    QCOMPARE(TSaleBillCommands::NextBillID(a, false), b);
    QCOMPARE(TSaleBillCommands::PriorBillID(c, false), b);
    // From a new bill or no bill: the first and the last.
    QCOMPARE(TSaleBillCommands::NextBillID(b, true), a);
    // Id 0 stands for no bill, and going back from there gives the last one. In the line above,
    // the flag overrides the position: b would otherwise lead to c.
    QCOMPARE(TSaleBillCommands::PriorBillID(0, false), c);
}

void tst_SaleBillCommands::findByCodeBindsTheCode()
{
    bill("000001");
    const int second = bill("000002");
    QCOMPARE(TSaleBillCommands::FindBillByCode(QStringLiteral("000002")), second);
    QCOMPARE(TSaleBillCommands::FindBillByCode(QStringLiteral("000009")), 0);
    // Put into the SQL as text, this code would close the string and match all bills. Bound as a
    // value it is an ordinary code that no bill has, so the result is 0.
    QCOMPARE(TSaleBillCommands::FindBillByCode(QStringLiteral("x' or '1'='1")), 0);
    // A code that is not found is reported by the result 0 alone; showing a message is left to the
    // caller.
    QVERIFY(m_fx->messenger.messages.isEmpty());
}

void tst_SaleBillCommands::renumberingInIdOrder()
{
    // Insert order (12, 5, 9), code order (9, 5, 12) and id order (5, 9, 12) all differ, so the
    // result below can come from id order alone.
    for (const auto& [id, code] : {std::pair{12, "Z9"}, std::pair{5, "Q7"}, std::pair{9, "A1"}})
        insert("insert into Sale_Bill (intID, vhrBillCode) values (?, ?)", {id, QString::fromLatin1(code)});
    // Sets a different numbering rule first, so that the comparison at the end shows the
    // renumbering rewriting this row to suit the new codes.
    exec("update BasicData_SystemProfile set vhrValue = 'YYMMDD', vhrValue1 = '2', vhrExplanation = '2-3'"
         " where intID = 10");
    bool told = false;
    QString message;
    QVERIFY2(TSaleBillCommands::RenumberBillCodes(message, [&] { told = true; }), qPrintable(message));
    QVERIFY(told);
    QCOMPARE(SaleFixture::rows("select intID, vhrBillCode from Sale_Bill order by intID"),
             (QStringList{"5|000001", "9|000002", "12|000003"}));
    QCOMPARE(SaleFixture::rows("select vhrCategory, vhrKey, vhrValue, vhrValue1, vhrExplanation, bitReadOnly,"
                               " bitIsSystem from BasicData_SystemProfile where intID = 10"),
             QStringList{"USERSET|前台收银单据号|无|1|6|0|0"});
}

void tst_SaleBillCommands::renumberingRefusedWhileCodesAreKeys_data()
{
    QTest::addColumn<QString>("reference");
    // Each row stores the code Q7 in another table that refers to bills by code. Renumbering bill
    // 5 would leave that record pointing at no bill, or later at a wrong one.
    QTest::newRow("card ledger") << "insert into Member_AccountDetail (vhrOPKey) values ('Q7')";
    QTest::newRow("points") << "insert into CentOperateDetail (vhrBillCode) values ('Q7')";
    QTest::newRow("stock bill") << "insert into Material_Bill (intBillType, vhrOPKey) values (2, 'Q7')";
}

void tst_SaleBillCommands::renumberingRefusedWhileCodesAreKeys()
{
    QFETCH(QString, reference);
    insert("insert into Sale_Bill (intID, vhrBillCode) values (5, 'Q7')");
    exec(reference);
    QString message;
    // Called without the wait callback, which is optional.
    QVERIFY(!TSaleBillCommands::RenumberBillCodes(message));
    QVERIFY(!message.isEmpty());
    QCOMPARE(SaleFixture::rows("select vhrBillCode from Sale_Bill"), QStringList{"Q7"});
}

void tst_SaleBillCommands::renumberingWaitsOutsideItsUnit_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The codes expected afterwards in id order: new ones when nothing was keyed, the old ones
    // when the renumbering was refused.
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("nothing keyed meanwhile") << QString() << QStringList{"000001", "000002"};
    QTest::newRow("card payment settled meanwhile")
        << "insert into Member_AccountDetail (vhrOPKey) values ('Q7')" << QStringList{"Q7", "A1"};
    QTest::newRow("points booked meanwhile")
        << "insert into CentOperateDetail (vhrBillCode) values ('A1')" << QStringList{"Q7", "A1"};
}

// The wait shows before the renumbering's unit opens: another workstation
// can still write while it shows, and what it keyed by a bill code then is
// seen inside the unit, which refuses; no record is left with a code that
// another bill takes.
void tst_SaleBillCommands::renumberingWaitsOutsideItsUnit()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, codes);
    insert("insert into Sale_Bill (intID, vhrBillCode) values (5, 'Q7')");
    insert("insert into Sale_Bill (intID, vhrBillCode) values (9, 'A1')");
    OtherProgram other;
    // Starts as true, so the check below also fails when the callback is not called at all.
    bool unitOpenAtWait = true;
    QString message;
    // The callback runs while the wait shows. It notes whether a unit is open and then writes
    // through the second program, which an open unit could block.
    const bool ok = TSaleBillCommands::RenumberBillCodes(message, [&] {
        unitOpenAtWait = TransactionGuard::isOpen(DMSys->Connection());
        if (!meanwhile.isEmpty())
            other.exec(meanwhile);
    });
    QVERIFY(!unitOpenAtWait);
    // Any write made meanwhile has to turn the renumbering into a refusal with a message; without
    // one it succeeds and the message stays empty.
    QCOMPARE(ok, meanwhile.isEmpty());
    QCOMPARE(message.isEmpty(), meanwhile.isEmpty());
    QCOMPARE(SaleFixture::rows("select vhrBillCode from Sale_Bill order by intID"), codes);
    // Every key still names a bill.
    QCOMPARE(SaleFixture::rows("select count(*) from Member_AccountDetail d where not exists"
                               " (select 1 from Sale_Bill b where b.vhrBillCode = d.vhrOPKey)"),
             QStringList{"0"});
    // Counts point records whose code names no bill. In the last row A1 must still be the code of
    // bill 9.
    QCOMPARE(SaleFixture::rows("select count(*) from CentOperateDetail d where not exists"
                               " (select 1 from Sale_Bill b where b.vhrBillCode = d.vhrBillCode)"),
             QStringList{"0"});
}

KORVANE_TEST_MAIN(tst_SaleBillCommands)

} // namespace tst_SaleBillCommands_unit
#include "tst_SaleBillCommands.moc"
