// Stock taking: saving take-stock bills, the line test of setting 413, the
// audit into stock-gain and stock-loss bills and its back-out.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material_TakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Material_TakeStock_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// The message of the refusal the call raises; empty when it raises none.
template <typename F> QString refusalOfTakeStock(F&& call)
{
    // Only EKorvaneError counts as a refusal. A database error of another kind passes through and
    // fails the test, so it cannot be mistaken for a refusal or for success.
    try {
        call();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

// "type|audited|voided|code:amount,..." of the stock bills a count wrote.
QStringList resultBillsOf(int takeStockId)
{
    // One text is built per result bill, in the order the bills were written. A null void mark is
    // read as 0, and %g prints 2.0 as 2. The inner join means a bill without lines would not
    // appear in the list.
    return rows("select a.intBillType || '|' || a.intIsAudit || '|' || coalesce(a.intBackOut, 0) || '|' ||"
                " group_concat(b.vhrMaterialCode || ':' || printf('%g', b.decAmount)) from Material_Bill a"
                " join Material_BillEntry b on a.intID = b.intBillID where a.intTakeStockID = ?"
                " group by a.intID order by a.intID",
                {takeStockId});
}

} // namespace

// Follows a stock count from saving through audit to back-out and checks the bills, lines and
// product figures it leaves. saveCount stores a count whose book amounts come from the current
// stock; AuditBill then turns the differences into a gain bill of type 3 and a loss bill of type
// 4, and BackOutBill voids those again. Refusals are read as messages through refusalOfTakeStock,
// and tests of failing writes compare the data before and after. The tests share two products that
// init stocks through an audited purchase, so their figures start at 10 pieces at 8.00 and 5
// pieces at 2.00.
class tst_DM_Material_TakeStock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void zeroDifferenceLines_data();
    void zeroDifferenceLines();
    void auditAndBackOut();
    void backOutOnlyToday();
    void auditFailureWritesNothing();
    void backOutFailureWritesNothing();
    void changedOnAnotherWorkstation_data();
    void changedOnAnotherWorkstation();
    void saveLoadAndDelete();
    void repeatedProductRefused();
    void entryOfProductAndDifference();
    void movingAndFinding();

private:
    // A take-stock bill saved as the window saves it: one line per
    // (product, counted) pair, the book amount taken from the product now.
    int saveCount(const QList<std::pair<int, QVariant>>& lines, const QDate& date = StockFixture::day());

    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    // Ids of the two stocked products, P01 and P02, set anew by init before a test runs.
    int m_p = 0;
    int m_q = 0;
};

void tst_DM_Material_TakeStock::init()
{
    // The fixture is built first and released last, because the modules and rows below are set up
    // on top of it.
    m_f = std::make_unique<StockFixture>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    DM_Employee = new TDM_Employee;
    DM_Material_TakeStock = new TDM_Material_TakeStock;
    DM_Material_TakeStock->LoadSettings();
    // Codes 01 and 02 are looked up again by the saving test, which expects the names to be copied
    // into the bill.
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values ('01', '小王', 0, 1),"
         " ('02', '小李', 0, 1)");
    m_p = StockFixture::addProduct("P01", "洗发水");
    m_q = StockFixture::addProduct("P02", "护发素");
    // Stock is brought in by a real audited purchase, so quantity, cost price and stock value
    // agree from the start: 10 at 8.00 gives 80.00 and 5 at 2.00 gives 10.00.
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}, {m_q, 5, 2.00}})));
}

void tst_DM_Material_TakeStock::cleanup()
{
    // These modules are held by plain global pointers and created in init, so they must be deleted
    // here, in reverse order and while the fixture still exists.
    delete DM_Material_TakeStock;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_messenger.reset();
    m_f.reset();
}

int tst_DM_Material_TakeStock::saveCount(const QList<std::pair<int, QVariant>>& lines, const QDate& date)
{
    TTakeStockBill bill;
    bill.BillDate = date;
    for (const auto& [product, counted] : lines) {
        TTakeStockEntry e;
        // This fills in the book amount as it stands now, so stock moved before the call changes
        // the difference that is saved. A product that cannot be counted ends the helper with 0
        // instead of a bill id.
        if (!TDM_Material_TakeStock::EntryOfProduct(product, e))
            return 0;
        // The count is a QVariant, which lets a line stay uncounted (null) as something other than
        // counted as zero.
        e.TrueAmt = counted;
        bill.Entries << e;
    }
    return DM_Material_TakeStock->SaveBill(bill);
}

void tst_DM_Material_TakeStock::zeroDifferenceLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("linesAfter");
    QTest::addColumn<QStringList>("stockBills");
    // The modes differ only in what happens to P02, whose count equals its book amount: mode 0
    // refuses the whole audit, mode 1 removes the line and mode 2 keeps it. In modes 1 and 2 the
    // only stock bill is the loss of P01, 10 - 8 = 2.
    QTest::newRow("0 refuses") << 0 << "差异数量不能为0" << QStringList{"P01", "P02"} << QStringList();
    QTest::newRow("1 drops the line") << 1 << "" << QStringList{"P01"} << QStringList{"4|1|0|P01:2"};
    QTest::newRow("2 keeps the line") << 2 << "" << QStringList{"P01", "P02"} << QStringList{"4|1|0|P01:2"};
}

void tst_DM_Material_TakeStock::zeroDifferenceLines()
{
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    DM_Material_TakeStock->SetAmountDiffNotValueMode(mode);
    QCOMPARE(value("select vhrValue from BasicData_SystemProfile where intID = 413").toString(),
             QString::number(mode));
    // P01 is counted at 8 against 10, P02 at 5 against 5, so exactly one line has no difference.
    const int t = saveCount({{m_p, 8.0}, {m_q, 5.0}});

    // The test before the audit question changes nothing, whatever the mode.
    if (refusal.isEmpty()) {
        QVERIFY(DM_Material_TakeStock->CheckEntries(t));
        QCOMPARE(DM_Material_TakeStock->ZeroDiffEntryIds(t).size(), 1);
    } else {
        QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->CheckEntries(t); }), refusal);
    }
    // Even in the mode that drops zero lines, CheckEntries leaves both in place; the dropping
    // belongs to the audit.
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry where intBillID = ?", {t}).toInt(), 2);

    const QStringList before = snapshot();
    // The QVERIFY sits inside the lambda, so AuditBill must also return true when it raises no
    // refusal.
    QCOMPARE(refusalOfTakeStock([&] { QVERIFY(DM_Material_TakeStock->AuditBill(t)); }), refusal);
    QTEST(rows("select vhrMaterialCode from Material_TakeStock_BillEntry where intBillID = ? order by intID",
               {t}),
          "linesAfter");
    QTEST(resultBillsOf(t), "stockBills");
    QCOMPARE(DM_Material_TakeStock->IsAudited(t), refusal.isEmpty());
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(), before);
    else
        QCOMPARE(StockFixture::productFigures(m_p), QString("8|8.00|64.00"));
    // P02 keeps its figures in all three modes, as a zero difference moves no stock.
    QCOMPARE(StockFixture::productFigures(m_q), QString("5|2.00|10.00"));

    // A bill without lines is never audited.
    const int empty = saveCount({});
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->AuditBill(empty); }),
             QString("没有库存盘点明细"));
    QVERIFY(!DM_Material_TakeStock->IsAudited(empty));
}

void tst_DM_Material_TakeStock::auditAndBackOut()
{
    // P01 is 2 short and P02 is 2.5 over, so this one count needs both a loss bill and a gain
    // bill.
    const int t = saveCount({{m_p, 8.0}, {m_q, 7.5}});
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->BackOutBill(t); }), QString("单据未审核"));

    QVERIFY(DM_Material_TakeStock->AuditBill(t));
    // The gain bill is written before the loss bill. Both carry positive amounts; the type alone
    // says which way the stock moves.
    QCOMPARE(resultBillsOf(t), QStringList({"3|1|0|P02:2.5", "4|1|0|P01:2"}));
    QCOMPARE(StockFixture::productFigures(m_p), QString("8|8.00|64.00"));
    // The gain comes in at the current cost, so the price stays at 2.00 and the value becomes 7.5
    // x 2.00 = 15.00.
    QCOMPARE(StockFixture::productFigures(m_q), QString("7.5|2.00|15.00"));
    QCOMPARE(rows("select printf('%d|%s|%s', intAuditManID, vhrAuditMan, dtmAuditTime)"
                  " from Material_TakeStock_Bill where intID = ?",
                  {t}),
             QStringList{"7|库管员|2025-03-05 10:00:00"});
    // Lambdas have distinct types, so they are wrapped in std::function to fit one list. After the
    // audit, auditing again, editing and deleting are refused with the same message.
    for (const auto& check : {std::function<void()>([&] { DM_Material_TakeStock->AuditBill(t); }),
                              std::function<void()>([&] { DM_Material_TakeStock->CheckCanEdit(t); }),
                              std::function<void()>([&] { DM_Material_TakeStock->DeleteBill(t); })})
        QCOMPARE(refusalOfTakeStock(check), QString("单据已审核"));
    TTakeStockBill bill;
    QVERIFY(DM_Material_TakeStock->LoadBill(t, bill));
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->SaveBill(bill); }), QString("单据已审核"));

    QVERIFY(DM_Material_TakeStock->BackOutBill(t));
    // Backing out keeps the result bills and marks them voided; their lines still show what had
    // been booked.
    QCOMPARE(resultBillsOf(t), QStringList({"3|1|1|P02:2.5", "4|1|1|P01:2"}));
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
    QCOMPARE(StockFixture::productFigures(m_q), QString("5|2.00|10.00"));
    verifyInvariants(m_p);
    verifyInvariants(m_q);
    QVERIFY(DM_Material_TakeStock->IsBackedOut(t));
    QCOMPARE(rows("select printf('%d|%s', intBackOutManID, vhrBackOutMan) from Material_TakeStock_Bill"
                  " where intID = ?",
                  {t}),
             QStringList{"7|库管员"});
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->BackOutBill(t); }), QString("单据已经作废"));
    // An id without a bill gives a plain false, unlike the refusals above, which raise.
    QVERIFY(!DM_Material_TakeStock->AuditBill(t + 100));
}

void tst_DM_Material_TakeStock::backOutOnlyToday()
{
    // Both counts are audited at the same moment and differ only in their bill date, so it is the
    // bill date that the rule for today's bills looks at, not the time of the audit.
    const int yesterday = saveCount({{m_p, 8.0}}, StockFixture::day().addDays(-1));
    const int today = saveCount({{m_q, 4.0}});
    QVERIFY(DM_Material_TakeStock->AuditBill(yesterday));
    QVERIFY(DM_Material_TakeStock->AuditBill(today));
    DMSys->SetIsOnlyBackOutTodayBill(true);
    const QStringList before = snapshot();
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->BackOutBill(yesterday); }),
             QString("只能作废当天的单据"));
    QCOMPARE(snapshot(), before);
    QVERIFY(!DM_Material_TakeStock->IsBackedOut(yesterday));
    QVERIFY(DM_Material_TakeStock->BackOutBill(today));
    // The same count can be voided once the setting is off, which shows that the refusal left it
    // fully usable.
    DMSys->SetIsOnlyBackOutTodayBill(false);
    QVERIFY(DM_Material_TakeStock->BackOutBill(yesterday));
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
}

void tst_DM_Material_TakeStock::auditFailureWritesNothing()
{
    // In this mode the audit may also delete P02's zero line, so a failed audit has to bring back
    // the count's own lines as well as the stock side.
    DM_Material_TakeStock->SetAmountDiffNotValueMode(TDM_Material_TakeStock::DeleteZeroDiff);
    const int t = saveCount({{m_p, 8.0}, {m_q, 5.0}});
    // The trigger aborts the insert of a result line, so the audit fails in the middle of its
    // writing and not at a check made beforehand.
    exec("create trigger fail_result_lines before insert on Material_BillEntry"
         " begin select raise(abort, 'disk full'); end");
    const QStringList before = snapshot();
    const QStringList lines = rows("select * from Material_TakeStock_BillEntry order by intID");
    // The error comes from the database and is no refusal, so any std::exception is accepted here.
    QVERIFY_THROWS_EXCEPTION(std::exception, DM_Material_TakeStock->AuditBill(t));
    QCOMPARE(snapshot(), before);
    QVERIFY(!DM_Material_TakeStock->IsAudited(t));
    QCOMPARE(rows("select * from Material_TakeStock_BillEntry order by intID"), lines);
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));

    exec("drop trigger fail_result_lines");
    // The same count must still go through after the failure: no half-set audit mark or leftover
    // bill may stand in the way.
    QVERIFY(DM_Material_TakeStock->AuditBill(t));
    QCOMPARE(StockFixture::productFigures(m_p), QString("8|8.00|64.00"));
}

void tst_DM_Material_TakeStock::backOutFailureWritesNothing()
{
    // P01 is 2 short and P02 is 1 over, which again gives a gain and a loss bill.
    const int t = saveCount({{m_p, 8.0}, {m_q, 6.0}});
    QVERIFY(DM_Material_TakeStock->AuditBill(t));
    // The second result bill cannot be voided.
    exec("create trigger fail_void before update of intBackOut on Material_Bill when new.intBillType = 4"
         " begin select raise(abort, 'locked'); end");
    const QStringList before = snapshot();
    QVERIFY_THROWS_EXCEPTION(std::exception, DM_Material_TakeStock->BackOutBill(t));
    QCOMPARE(snapshot(), before);
    QVERIFY(!DM_Material_TakeStock->IsBackedOut(t));

    // A result bill voided on its own meanwhile is left as it is.
    exec("drop trigger fail_void");
    // The gain bill is voided through the stock module alone, which takes P02 from 6 back to 5. If
    // the count's back-out voided it again, P02 would fall to 4.
    QVERIFY(DM_Material->BackOutBill(value("select intID from Material_Bill where intTakeStockID = ?"
                                           " and intBillType = 3",
                                           {t})
                                         .toInt()));
    QVERIFY(DM_Material_TakeStock->BackOutBill(t));
    QCOMPARE(resultBillsOf(t), QStringList({"3|1|1|P02:1", "4|1|1|P01:2"}));
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
    QCOMPARE(StockFixture::productFigures(m_q), QString("5|2.00|10.00"));
}

void tst_DM_Material_TakeStock::changedOnAnotherWorkstation_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("refusal");
    // The auditor's id alone is enough for a count to be treated as audited; the voided variant
    // also sets the id of the person who backed it out.
    const QString audited = "update Material_TakeStock_Bill set intAuditManID = 9 where intID = ?";
    const QString voided =
        "update Material_TakeStock_Bill set intAuditManID = 9, intBackOutManID = 9 where intID = ?";
    QTest::newRow("audited there: save") << audited << "save"
                                         << "单据已审核";
    QTest::newRow("audited there: audit") << audited << "audit"
                                          << "单据已审核";
    QTest::newRow("audited there: delete") << audited << "delete"
                                           << "单据已审核";
    QTest::newRow("voided there: back out") << voided << "backOut"
                                            << "单据已经作废";
}

// The window holds a count that another workstation audits or voids: what
// this one then writes is refused inside its unit, nothing written.
void tst_DM_Material_TakeStock::changedOnAnotherWorkstation()
{
    QFETCH(QString, change);
    QFETCH(QString, op);
    QFETCH(QString, refusal);
    const int t = saveCount({{m_p, 8.0}, {m_q, 7.5}});
    TTakeStockBill bill;
    // The bill is loaded before the other program's change, so the copy in memory still looks
    // unaudited. A check on that copy alone would let the save through.
    QVERIFY(DM_Material_TakeStock->LoadBill(t, bill));
    // The count is changed from 8 to 9, so a save that slipped through would show up in the line
    // comparison below.
    bill.Entries[0].TrueAmt = 9.0;
    OtherProgram other;
    other.exec(change, {t});
    // The rows are read after the other program's change, so a difference found later can only
    // come from the call under test.
    const QStringList before = rows("select * from Material_TakeStock_BillEntry");
    QCOMPARE(refusalOfTakeStock([&] {
                 if (op == "save")
                     DM_Material_TakeStock->SaveBill(bill);
                 else if (op == "audit")
                     DM_Material_TakeStock->AuditBill(t);
                 else if (op == "delete")
                     DM_Material_TakeStock->DeleteBill(t);
                 else
                     DM_Material_TakeStock->BackOutBill(t);
             }),
             refusal);
    QCOMPARE(rows("select * from Material_TakeStock_BillEntry"), before);
    // The audit mark was written directly to the table, so no result bills exist beforehand and a
    // refused call must not create one. This holds for the back-out row too.
    QVERIFY(resultBillsOf(t).isEmpty());
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
}

void tst_DM_Material_TakeStock::saveLoadAndDelete()
{
    const int wang = value("select intID from Employee where vhrCode = '01'").toInt();
    const int li = value("select intID from Employee where vhrCode = '02'").toInt();
    TTakeStockBill bill;
    // The date lies in February while the clock stands in March. The expected account period is 2,
    // so it follows the bill date and not the day of entry.
    bill.BillDate = QDate(2025, 2, 27);
    bill.CheckerId = wang;
    bill.OperatorId = wang;
    bill.Remark = QStringLiteral("月末盘点");
    TTakeStockEntry e;
    QVERIFY(TDM_Material_TakeStock::EntryOfProduct(m_p, e));
    e.TrueAmt = 9.0;
    // The untouched line has no product and is skipped when saving; the check further down finds a
    // single stored line.
    bill.Entries << e << TTakeStockEntry(); // an untouched trailing line
    const int t = DM_Material_TakeStock->SaveBill(bill);
    QVERIFY(t > 0);
    // SaveBill takes the bill by reference and writes the number it assigned back into it.
    QCOMPARE(bill.BillCode, QString("000001"));
    // The bill was given only employee ids; their codes and names are looked up and stored as text
    // beside it.
    QCOMPARE(
        rows("select printf('%s|%d|%d|%s|%s|%s|%s|%d|%s|%s', vhrBillCode, intAccountYear,"
             " intAccountPeriod, vhrInventorycheckerCode, vhrInventorycheckerName, vhrOperatorCode,"
             " vhrOperatorName, intCreateManID, vhrCreateMan, dtmCreateDT) from Material_TakeStock_Bill"),
        QStringList{"000001|2025|2|01|小王|01|小王|7|库管员|2025-03-05 10:00:00"});
    // The difference is counted minus book: 9 - 10 = -1.
    QCOMPARE(rows("select printf('%s|%g|%g|%g', vhrMaterialCode, decAccountAmt, decTrueAmt, decAmountDiff)"
                  " from Material_TakeStock_BillEntry"),
             QStringList{"P01|10|9|-1"});

    // An edit: another operator, a second line, the first one counted
    // afresh; then the first one removed.
    TTakeStockBill loaded;
    QVERIFY(DM_Material_TakeStock->LoadBill(t, loaded));
    loaded.OperatorId = li;
    // Clearing a count must store null for both the count and the difference. A stored 0 would
    // mean that nothing was found on the shelf.
    loaded.Entries[0].TrueAmt = QVariant();
    TTakeStockEntry q;
    QVERIFY(TDM_Material_TakeStock::EntryOfProduct(m_q, q));
    q.TrueAmt = 6.0;
    loaded.Entries << q;
    // Getting the same id back shows that the existing bill was updated and no second one added.
    QCOMPARE(DM_Material_TakeStock->SaveBill(loaded), t);
    QCOMPARE(rows("select printf('%s|%s|%d|%s', vhrOperatorCode, vhrOperatorName, intEditManID, vhrEditMan)"
                  " from Material_TakeStock_Bill"),
             QStringList{"02|小李|7|库管员"});
    QCOMPARE(rows("select printf('%s|%s|%s', vhrMaterialCode, coalesce(decTrueAmt, '-'),"
                  " coalesce(decAmountDiff, '-')) from Material_TakeStock_BillEntry order by intID"),
             QStringList({"P01|-|-", "P02|6|1"}));
    // Saving makes the stored lines match the list, so a line taken out of the list is deleted
    // from the table.
    loaded.Entries.removeFirst();
    DM_Material_TakeStock->SaveBill(loaded);
    QCOMPARE(rows("select vhrMaterialCode from Material_TakeStock_BillEntry"), QStringList{"P02"});

    // The next bill takes the next code; deleting takes the lines along.
    TTakeStockBill next;
    // A bill without lines can be saved; only its audit is refused.
    const int u = DM_Material_TakeStock->SaveBill(next);
    QCOMPARE(next.BillCode, QString("000002"));
    DM_Material_TakeStock->DeleteBill(t);
    QCOMPARE(rows("select intID from Material_TakeStock_Bill"), QStringList{QString::number(u)});
    // The remaining bill never had lines, so zero here means the lines of the deleted bill went
    // with it.
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry").toInt(), 0);
    // The bill in memory still carries its old id. Saving it is refused and does not bring the
    // deleted bill back as a new one.
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->SaveBill(loaded); }),
             QString("单据已被其他工作站删除"));
    QVERIFY(!DM_Material_TakeStock->LoadBill(t, loaded));
}

void tst_DM_Material_TakeStock::repeatedProductRefused()
{
    TTakeStockBill bill;
    TTakeStockEntry e;
    QVERIFY(TDM_Material_TakeStock::EntryOfProduct(m_p, e));
    e.TrueAmt = 8.0;
    bill.Entries << e << e;
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->SaveBill(bill); }),
             QString("产品 P01 洗发水 在盘点明细中重复"));
    // The repeat is refused without leaving a bill header behind.
    QCOMPARE(value("select count(*) from Material_TakeStock_Bill").toInt(), 0);
    QCOMPARE(TDM_Material_TakeStock::RowOfProduct(bill.Entries, m_p), 0);
    // The optional last argument names a row to pass over, so a line can look for another line
    // with its product without finding itself. Passing over row 0 finds row 1; without it the
    // answer is 0, and -1 means no such line.
    QCOMPARE(TDM_Material_TakeStock::RowOfProduct(bill.Entries, m_p, 0), 1);
    QCOMPARE(TDM_Material_TakeStock::RowOfProduct(bill.Entries, m_q), -1);

    // A bill written twice with one product elsewhere is not booked twice.
    bill.Entries.removeLast();
    const int t = DM_Material_TakeStock->SaveBill(bill);
    // The second line is inserted directly because SaveBill would refuse it. This makes the audit
    // run its own test for repeats; booking both lines would take the difference off the stock
    // twice.
    exec("insert into Material_TakeStock_BillEntry (intBillID, intMaterialID, vhrMaterialCode,"
         " vhrMaterialName, decAccountAmt, decTrueAmt, decAmountDiff) values (?, ?, 'P01', '洗发水', 10, 9, "
         "-1)",
         {t, m_p});
    QCOMPARE(refusalOfTakeStock([&] { DM_Material_TakeStock->AuditBill(t); }),
             QString("产品 P01 洗发水 在盘点明细中重复"));
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
}

void tst_DM_Material_TakeStock::entryOfProductAndDifference()
{
    exec("update ProductItem set vhrSpec = '500ml', vhrModel = 'A1' where intID = ?", {m_p});
    TTakeStockEntry e;
    // The id is set beforehand to show that choosing a product fills in the product's fields but
    // keeps the line's own id, so an edited line stays the same row.
    e.Id = 42;
    QVERIFY(TDM_Material_TakeStock::EntryOfProduct(m_p, e));
    QCOMPARE(e.Id, 42);
    QCOMPARE(QStringList({e.MaterialCode, e.MaterialName, e.Size, e.Model}),
             QStringList({"P01", "洗发水", "500ml", "A1"}));
    QCOMPARE(e.AccountAmt.toDouble(), 10.0);
    // The count stays empty until someone enters it, while the book amount is already filled from
    // the stock of 10.
    QVERIFY(e.TrueAmt.isNull());
    QVERIFY(!TDM_Material_TakeStock::EntryOfProduct(0, e));
    exec("insert into ProductItem (vhrCode, vhrName, intDataType) values ('S01', '剪发', 0)");
    // A service item exists in the product table but cannot be counted, so it is turned down just
    // like id 0.
    QVERIFY(!TDM_Material_TakeStock::EntryOfProduct(value("select max(intID) from ProductItem").toInt(), e));

    // No count, given as null or as empty text, gives no difference. A count equal to the book
    // amount gives a real 0, and the zero-line test depends on telling these two apart.
    QVERIFY(TDM_Material_TakeStock::Difference(QVariant(), 10.0).isNull());
    QVERIFY(TDM_Material_TakeStock::Difference(QString(""), 10.0).isNull());
    QCOMPARE(TDM_Material_TakeStock::Difference(10.0, 10.0).toDouble(), 0.0);
    // In binary, 0.3 - 0.1 is slightly under 0.2; QCOMPARE allows for that, since it compares
    // doubles with a small tolerance.
    QCOMPARE(TDM_Material_TakeStock::Difference(0.3, 0.1).toDouble(), 0.2);
    QCOMPARE(TDM_Material_TakeStock::Difference(8.0, 10.0).toDouble(), -2.0);
}

void tst_DM_Material_TakeStock::movingAndFinding()
{
    // Without bills, 0 stands for no bill, the same answer NextBillId gives after the last one.
    QCOMPARE(DM_Material_TakeStock->FirstBillId(), 0);
    QCOMPARE(DM_Material_TakeStock->LastBillId(), 0);
    const int a = saveCount({{m_p, 8.0}});
    // This code holds a quote, doubled here for SQL, and a percent sign, the two characters that
    // would upset a search pasted together as text or done with like.
    exec("insert into Material_TakeStock_Bill (vhrBillCode, dtmBillDate) values ('T''1%', '2025-03-05 "
         "00:00:00')");
    const int b = value("select max(intID) from Material_TakeStock_Bill").toInt();
    const int c = saveCount({{m_q, 8.0}});
    QVERIFY(DM_Material_TakeStock->AuditBill(c));
    // A voided count is still found when moving through the bills: it stays the last one below.
    QVERIFY(DM_Material_TakeStock->BackOutBill(c));
    QCOMPARE(DM_Material_TakeStock->FirstBillId(), a);
    QCOMPARE(DM_Material_TakeStock->LastBillId(), c);
    QCOMPARE(DM_Material_TakeStock->NextBillId(a), b);
    QCOMPARE(DM_Material_TakeStock->PriorBillId(c), b);
    QCOMPARE(DM_Material_TakeStock->NextBillId(c), 0);
    QCOMPARE(DM_Material_TakeStock->FindBillIdByCode(QStringLiteral("T'1%")), b);
    // The percent sign is matched as a plain character. As a wildcard it would have found the bill
    // whose code starts with T.
    QCOMPARE(DM_Material_TakeStock->FindBillIdByCode(QStringLiteral("T%")), 0);
    QCOMPARE(DM_Material_TakeStock->FindBillIdByCode(QStringLiteral("' or 1=1 --")), 0);
    // Typed codes are not counted by the numbering.
    QCOMPARE(DM_Material_TakeStock->NextBillCode(), QString("000003"));
}

KORVANE_TEST_MAIN(tst_DM_Material_TakeStock)

} // namespace tst_DM_Material_TakeStock_unit
#include "tst_DM_Material_TakeStock.moc"
