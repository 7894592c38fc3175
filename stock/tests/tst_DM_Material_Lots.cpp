// The stock engine: audit with its stock test, first-in-first-out lots and
// pending parts, back-out, cost and totals, lot rebuilds.
#include "stock/tests/StockFixture.h"

#include "core/Errors.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Material_Lots_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// "decStock" of an entry.
QString stockOf(int entry)
{
    // The %g format drops trailing zeros, so amounts compare as "0" or "-3". An unknown entry
    // gives an empty string.
    return rows("select printf('%g', decStock) from Material_BillEntry where intID = ?", {entry}).value(0);
}

// The lot-use records of an out-entry as "lot:amount", oldest first.
QStringList usesOf(int outEntry)
{
    // A lot of 0 stands for a pending part, issued without stock to cover it. The order is that of
    // the records' keys, so a record that is changed in place keeps its position.
    return rows("select intOutBillEntryID || ':' || printf('%g', decOutAmount) from Material_ProductOutEntry"
                " where intBillEntryID = ? order by intID",
                {outEntry});
}

// Returns the bill's key, or 0 when AuditBill declines, so the call can stand inside QVERIFY. A
// refusal for short stock or a bad quantity is thrown instead and passes through.
int auditedBill(int type, const QList<StockLine>& lines, const QString& opKey = {})
{
    const int bill = StockFixture::addBill(type, lines, StockFixture::day(), opKey);
    if (!DM_Material->AuditBill(bill))
        return 0;
    return bill;
}

} // namespace

class tst_DM_Material_Lots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_f.reset(); }

    void issueTakesOldestLots();
    // Qt Test runs a function with the suffix _data first and then calls the test of the same name
    // once for each row it added.
    void stockCheckSumsLines_data();
    void stockCheckSumsLines();
    void pendingServedByNextPurchase_data();
    void pendingServedByNextPurchase();
    void splitBesideEqualPendingRecord();
    void outEntryInBaseUnits();
    void auditOnlyOnce();
    void failedAuditLeavesNothing();
    void quantityNotAboveZeroRefused_data();
    void quantityNotAboveZeroRefused();
    void voidPurchase();
    void voidSale();
    void backOutBillsOfSale();
    void requestsAfterCommit();
    void costAndTotals_data();
    void costAndTotals();
    void openingBalance();
    void rebuildProductLots();
    void rebuildFailureReported();
    void conversionRunsOnce();

private:
    // The fixture is replaced in init and dropped in cleanup, so m_p and the bill keys hold for
    // one test function, or one data row.
    std::unique_ptr<StockFixture> m_f;
    int m_p = 0;
    QStringList m_requests;
};

// Both refresh callbacks just note the request as text. No day summary is calculated in these
// tests unless a test puts in a callback of its own.
void tst_DM_Material_Lots::init()
{
    m_f = std::make_unique<StockFixture>();
    m_p = StockFixture::addProduct("P01", "洗发水");
    m_requests.clear();
    DM_Material->StartMaterialDayRefresh = [this](const QStringList& materials, const QDate& date) {
        m_requests << "day " + materials.join(',') + " " + date.toString(Qt::ISODate);
    };
    DM_Material->StartBusinessDayRefresh = [this](int group, const QDate& date) {
        m_requests << QString("business %1 %2").arg(group).arg(date.toString(Qt::ISODate));
    };
}

void tst_DM_Material_Lots::issueTakesOldestLots()
{
    // Lot B's bill carries an earlier date but a later key: keys decide.
    const int a = auditedBill(TDM_Material::BuyIn, {{m_p, 3, 10.00}});
    const int bBill =
        StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 4, 12.00}}, StockFixture::day().addDays(-3));
    QVERIFY(DM_Material->AuditBill(bBill));
    // A lot of an unaudited bill is never used.
    StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 9, 1.00}});
    // The issue's price of 0 does not matter for what it takes: 5 pieces are 3 from lot A, then 2
    // from lot B.
    const int issue = auditedBill(TDM_Material::UseOut, {{m_p, 5, 0}});
    QVERIFY(issue);
    const int lotA = StockFixture::entryOf(a);
    const int lotB = StockFixture::entryOf(bBill);
    QCOMPARE(usesOf(StockFixture::entryOf(issue)),
             (QStringList{QString("%1:3").arg(lotA), QString("%1:2").arg(lotB)}));
    QCOMPARE(stockOf(lotA), QString("0"));
    QCOMPARE(stockOf(lotB), QString("2"));
    // An out-entry's decStock shows what is still uncovered, as a negative number. Here 0 means
    // that the lots covered it in full.
    QCOMPARE(stockOf(StockFixture::entryOf(issue)), QString("0"));
    // What is left is 2 of lot B at 12.00. Had the unaudited 9 at 1.00 counted, amount and cost
    // would both differ.
    QCOMPARE(StockFixture::productFigures(m_p), QString("2|12.00|24.00"));
    QCOMPARE(
        rows("select intIsAudit, intAuditManID, vhrAuditMan from Material_Bill where intID = ?", {issue}),
        QStringList{"1|7|库管员"});
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::stockCheckSumsLines_data()
{
    QTest::addColumn<bool>("outOfZero");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    QTest::newRow("on, requisition") << true << int(TDM_Material::UseOut) << true;
    QTest::newRow("on, sale") << true << int(TDM_Material::SaleOut) << true;
    // An in-type adds stock, so it passes with the setting on, although its lines add up to the
    // same 7.
    QTest::newRow("on, in-type") << true << int(TDM_Material::BuyerBackIn) << false;
    QTest::newRow("off") << false << int(TDM_Material::UseOut) << false;
}

void tst_DM_Material_Lots::stockCheckSumsLines()
{
    QFETCH(bool, outOfZero);
    QFETCH(int, type);
    QFETCH(bool, refused);
    // True switches the stock test on. With false an issue may go beyond the stock and leaves a
    // pending part.
    DM_Material->SetIsMaterialOutOfZero(outOfZero);
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 6, 10.00}}));
    // Each line alone fits the stock of 6; together they do not.
    const int bill = StockFixture::addBill(type, {{m_p, 3, 15.00}, {m_p, 4, 15.00}});
    // Taken after the bill is added and before the audit, so the comparison below covers what the
    // refused audit might have written.
    const QStringList before = snapshot();
    if (refused) {
        // Caught by hand instead of with the macro because the message, which names the product,
        // is checked as well.
        try {
            DM_Material->AuditBill(bill);
            QFAIL("the audit was not refused");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QString("P01洗发水 库存量不足"));
        }
        QCOMPARE(snapshot(), before);
        QVERIFY(!DM_Material->IsBillAudited(bill));
        // The limit itself is allowed: 6 of 6 pass and 7 do not. A product key of 0 is not tested
        // against stock and passes.
        QVERIFY(DM_Material->HasEnoughStock(TDM_Material::UseOut, m_p, 6));
        QVERIFY(!DM_Material->HasEnoughStock(TDM_Material::UseOut, m_p, 7));
        QVERIFY(DM_Material->HasEnoughStock(TDM_Material::UseOut, 0, 7));
    } else {
        QVERIFY(DM_Material->AuditBill(bill));
        QVERIFY(DM_Material->IsBillAudited(bill));
        verifyInvariants(m_p);
    }
}

void tst_DM_Material_Lots::pendingServedByNextPurchase_data()
{
    QTest::addColumn<double>("bought");
    QTest::addColumn<QString>("outStock");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<int>("pendingRecords");
    QTest::addColumn<QString>("figures");
    // Of the 5 bought, 3 go to the pending part, and 2 stay in the new lot at 11.00, worth 22.00.
    QTest::newRow("purchase covers it") << 5.0 << "0"
                                        << "2" << 0 << "2|11.00|22.00";
    // The 2 bought are used up at once and 1 stays pending. It is valued at the sale's 15.00, not
    // at a purchase price.
    QTest::newRow("purchase too small") << 2.0 << "-1"
                                        << "0" << 1 << "-1|15.00|-15.00";
}

void tst_DM_Material_Lots::pendingServedByNextPurchase()
{
    QFETCH(double, bought);
    QFETCH(QString, outStock);
    QFETCH(QString, lot);
    QFETCH(int, pendingRecords);
    QFETCH(QString, figures);
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 3, 10.00}}));
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 4, 12.00}}));
    // The lots hold 3 + 4 = 7, so a sale of 10 leaves 3 uncovered. The stock test is not switched
    // on here, so the audit goes through.
    const int issue = auditedBill(TDM_Material::SaleOut, {{m_p, 10, 15.00}});
    const int out = StockFixture::entryOf(issue);
    QCOMPARE(stockOf(out), QString("-3"));
    QCOMPARE(
        value(
            "select count(*) from Material_ProductOutEntry where intOutBillEntryID = 0 and decOutAmount = 3")
            .toInt(),
        1);
    // Without open lots the figures come from the pending part: -3 at its sale price of 15.00
    // gives -45.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("-3|15.00|-45.00"));
    verifyInvariants(m_p);

    const int buy = auditedBill(TDM_Material::BuyIn, {{m_p, bought, 11.00}});
    const int newLot = StockFixture::entryOf(buy);
    QCOMPARE(stockOf(out), outStock);
    QCOMPARE(stockOf(newLot), lot);
    // A purchase that is too small must split the record of 3 into a bound 2 and a pending 1, so
    // one record is still open. A full cover leaves none.
    QCOMPARE(value("select count(*) from Material_ProductOutEntry where intOutBillEntryID = 0").toInt(),
             pendingRecords);
    // The new lot gives no more than was pending: 3 out of the purchase of 5, or the whole
    // purchase of 2.
    QVERIFY(usesOf(out).contains(QString("%1:%2").arg(newLot).arg(qMin(bought, 3.0))));
    QCOMPARE(StockFixture::productFigures(m_p), figures);
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::splitBesideEqualPendingRecord()
{
    // An issue of 3 took 2 from lot A and 1 from lot B; voiding both
    // purchases leaves pending records of 2 and 1. A purchase of 1 splits
    // the record of 2 into a bound 1 and a new pending 1, although a pending
    // record of 1 exists already.
    const int a = auditedBill(TDM_Material::BuyIn, {{m_p, 2, 10.00}});
    const int b = auditedBill(TDM_Material::BuyIn, {{m_p, 1, 10.00}});
    const int issue = auditedBill(TDM_Material::UseOut, {{m_p, 3, 10.00}});
    // Voiding a purchase whose goods are already issued does not undo the issue. Its use record
    // stays and loses its lot.
    QVERIFY(DM_Material->BackOutBill(a));
    QVERIFY(DM_Material->BackOutBill(b));
    const int out = StockFixture::entryOf(issue);
    // Both records now have lot 0 but keep their amounts and their order. They are not merged into
    // one record of 3.
    QCOMPARE(usesOf(out), (QStringList{"0:2", "0:1"}));
    const int c = auditedBill(TDM_Material::BuyIn, {{m_p, 1, 10.00}});
    // The first record was cut from 2 to 1 and bound in place, and the rest was added at the end.
    // Two equal pending records of one entry are therefore valid, and amount and entry do not
    // identify a record.
    QCOMPARE(usesOf(out), (QStringList{QString("%1:1").arg(StockFixture::entryOf(c)), "0:1", "0:1"}));
    // Of the 3 issued, 1 is covered by the new purchase, so the old pending 1 and the split-off 1
    // remain.
    QCOMPARE(stockOf(out), QString("-2"));
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::outEntryInBaseUnits()
{
    // Bought 3 boxes of 12 at 24.00 a box: a lot of 36 at 2.00 each.
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 3, 24.00, 12}}));
    // Stock is kept in base units: 3 x 12 = 36 pieces at 24.00 / 12 = 2.00, worth 72.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("36|2.00|72.00"));
    // Returning 2 boxes takes 24 pieces, and the stock test counts 24.
    DM_Material->SetIsMaterialOutOfZero(true);
    // 4 boxes are 48 pieces and exceed the 36 in stock. A test on the entered quantity would
    // compare 4 with 36 and let the bill through.
    const int tooMany = StockFixture::addBill(TDM_Material::CompanyBackOut, {{m_p, 4, 24.00, 12}});
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, DM_Material->AuditBill(tooMany));
    const int back = auditedBill(TDM_Material::CompanyBackOut, {{m_p, 2, 24.00, 12}});
    QVERIFY(back);
    // The part after the colon is the amount, in pieces and not in boxes. The lot's key is of no
    // interest here.
    QCOMPARE(usesOf(StockFixture::entryOf(back)).value(0).section(':', 1), QString("24"));
    // 36 - 24 = 12 pieces are left at the unchanged unit cost of 2.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("12|2.00|24.00"));
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::auditOnlyOnce()
{
    const int buy = auditedBill(TDM_Material::BuyIn, {{m_p, 5, 10.00}});
    const int issue = auditedBill(TDM_Material::UseOut, {{m_p, 2, 10.00}});
    const QStringList before = snapshot();
    // A bill that is already audited gives false, not an exception, whichever direction it has. An
    // unknown key is treated the same way.
    QVERIFY(!DM_Material->AuditBill(buy));
    QVERIFY(!DM_Material->AuditBill(issue));
    QVERIFY(!DM_Material->AuditBill(999));
    // A voided bill is not booked either.
    const int voided = StockFixture::addBill(TDM_Material::UseOut, {{m_p, 1, 10.00}});
    // The flag is set directly because BackOutBill is not what is tested: the bill is voided
    // without ever having been audited.
    exec("update Material_Bill set intBackOut = 1 where intID = ?", {voided});
    const QStringList withVoided = snapshot();
    QVERIFY(!DM_Material->AuditBill(voided));
    QCOMPARE(snapshot(), withVoided);
    // The entries and the bill are taken out again so that the state can be compared with the
    // first snapshot, which was made before this bill existed.
    exec("delete from Material_BillEntry where intBillID = ?", {voided});
    exec("delete from Material_Bill where intID = ?", {voided});
    QCOMPARE(snapshot(), before);
    QVERIFY(!DM_Material->IsBillAudited(999));
    QVERIFY(!DM_Material->IsBillBackedOut(999));
}

void tst_DM_Material_Lots::failedAuditLeavesNothing()
{
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 3, 10.00}}));
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 4, 12.00}}));
    const int issue = StockFixture::addBill(TDM_Material::UseOut, {{m_p, 5, 10.00}});
    // The first lot's remainder is written, then writing its record fails.
    exec("create trigger fail_use before insert on Material_ProductOutEntry"
         " begin select raise(abort, 'disk full'); end");
    const QStringList before = snapshot();
    // The two purchases have left requests behind. Without this the check for no request after the
    // failure could not hold.
    m_requests.clear();
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, DM_Material->AuditBill(issue));
    // The lot's remainder, written before the failing insert, must be rolled back with the rest,
    // or stock would be gone without a use record.
    QCOMPARE(snapshot(), before);
    QVERIFY(m_requests.isEmpty());
    // With the trigger gone the same bill can be audited, so the failed attempt left no flag on it
    // that would block a retry.
    exec("drop trigger fail_use");
    QVERIFY(DM_Material->AuditBill(issue));
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::quantityNotAboveZeroRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("amounts");
    QTest::newRow("sale-out of -2") << int(TDM_Material::SaleOut) << QList<double>{-2};
    QTest::newRow("purchase of 0") << int(TDM_Material::BuyIn) << QList<double>{0};
    // One bad line refuses the whole bill. The two lines add up to 0, but each line is judged by
    // itself.
    QTest::newRow("requisition with one line of -1") << int(TDM_Material::UseOut) << QList<double>{1, -1};
    // 0.00004 is above zero as entered, so this row fails if the quantity is compared before it is
    // rounded.
    QTest::newRow("loss that rounds to 0") << int(TDM_Material::CheckOut) << QList<double>{0.00004};
}

void tst_DM_Material_Lots::quantityNotAboveZeroRefused()
{
    QFETCH(int, type);
    QFETCH(QList<double>, amounts);
    // The day's summary is rebuilt at once here, to see that it does not
    // move.
    DM_Material->StartMaterialDayRefresh = [](const QStringList& materials, const QDate& date) {
        // Works at once on the calling thread, so the summary can be read right after each audit.
        TDM_Material_InOut_Category_Day::RebuildNow(materials, date);
    };
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}}));
    QVERIFY(auditedBill(TDM_Material::SaleOut, {{m_p, 3, 15.00}}));
    const QString summarySql("select * from Material_InOut_Category_Day order by intID");
    const QStringList summary = rows(summarySql);
    // Two audits on the same day for one product share a single row, which the second audit
    // updated.
    QCOMPARE(summary.size(), 1);

    QList<StockLine> lines;
    for (double amount : amounts)
        lines.append({m_p, amount, 15.00});
    const int bill = StockFixture::addBill(type, lines);
    const QStringList before = snapshot();
    try {
        DM_Material->AuditBill(bill);
        QFAIL("audited");
    } catch (const EKorvaneError& e) {
        // The text names the product by code and name, so the user can find the line in a longer
        // bill.
        QCOMPARE(QString::fromUtf8(e.what()), QString("P01洗发水 数量应该大于0"));
    }
    QCOMPARE(snapshot(), before);
    QVERIFY(!DM_Material->IsBillAudited(bill));
    // The refused audit asked for no rebuild, or at least none that changed a column of the row.
    QCOMPARE(rows(summarySql), summary);
    // Nor does a rebuild of the day count the refused bill.
    TDM_Material_InOut_Category_Day::RebuildNow({QString::number(m_p)}, StockFixture::day());
    QCOMPARE(rows(summarySql).size(), 1);
    // Just the good bills count: 3 sold, and 10 - 3 = 7 in stock.
    QCOMPARE(rows("select printf('%g|%g', decSaleOutAmount, decStock) from Material_InOut_Category_Day"),
             QStringList{"3|7"});
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::voidPurchase()
{
    const int buy = auditedBill(TDM_Material::BuyIn, {{m_p, 10, 10.00}});
    const int sale = auditedBill(TDM_Material::SaleOut, {{m_p, 4, 15.00}});
    QCOMPARE(StockFixture::productFigures(m_p), QString("6|10.00|60.00"));
    // The purchase can be voided although 4 of its 10 are sold. The sale stays valid and turns
    // into a pending part.
    QVERIFY(DM_Material->BackOutBill(buy));
    const int out = StockFixture::entryOf(sale);
    QCOMPARE(usesOf(out), QStringList{"0:4"});
    QCOMPARE(stockOf(out), QString("-4"));
    // The voided lot ends at 0 and not at the 6 that were left in it, so later issues find nothing
    // to take there.
    QCOMPARE(stockOf(StockFixture::entryOf(buy)), QString("0"));
    // No lot is open any more, so the 4 sold pieces are valued at their sale price: -4 x 15.00 =
    // -60.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("-4|15.00|-60.00"));
    QCOMPARE(rows("select intBackOut, vhrBackOutMan from Material_Bill where intID = ?", {buy}),
             QStringList{"1|库管员"});
    QVERIFY(DM_Material->IsBillBackedOut(buy));
    verifyInvariants(m_p);

    const QStringList before = snapshot();
    // Voiding twice must not take the lot away twice. A second call and an unknown key both give
    // false and write nothing.
    QVERIFY(!DM_Material->BackOutBill(buy));
    QVERIFY(!DM_Material->BackOutBill(999));
    QCOMPARE(snapshot(), before);
}

void tst_DM_Material_Lots::voidSale()
{
    const int a = auditedBill(TDM_Material::BuyIn, {{m_p, 10, 10.00}});
    const int b = auditedBill(TDM_Material::BuyIn, {{m_p, 10, 12.00}});
    // The sale took 4 from lot A; a requisition then emptied lot A and took
    // 2 from B.
    const int sale = auditedBill(TDM_Material::SaleOut, {{m_p, 4, 15.00}});
    // Lot A has 10 - 4 = 6 left, so the 8 take those 6 and then 2 from lot B.
    QVERIFY(auditedBill(TDM_Material::UseOut, {{m_p, 8, 0}}));
    QCOMPARE(stockOf(StockFixture::entryOf(a)), QString("0"));
    QVERIFY(DM_Material->BackOutBill(sale));
    // The 4 go back into lot A, not into the open lot B.
    QCOMPARE(stockOf(StockFixture::entryOf(a)), QString("4"));
    QCOMPARE(stockOf(StockFixture::entryOf(b)), QString("8"));
    // The sale's use records are removed once their amounts are back in the lot. Had they stayed,
    // the 4 would count as used.
    QCOMPARE(usesOf(StockFixture::entryOf(sale)), QStringList());
    // 4 x 10.00 + 8 x 12.00 = 136.00 for 12 pieces, and 136 / 12 = 11.333 is rounded to 11.33.
    QCOMPARE(StockFixture::productFigures(m_p), QString("12|11.33|136.00"));
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::backOutBillsOfSale()
{
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 10, 10.00}}));
    // The first settlement's bill was voided when the sale was settled again.
    const int first = auditedBill(TDM_Material::SaleOut, {{m_p, 1, 15.00}}, "000012");
    // This bill is voided before the call below, so the call has to pass over it and must not fail
    // on it.
    QVERIFY(DM_Material->BackOutBill(first));
    const int second = auditedBill(TDM_Material::SaleOut, {{m_p, 2, 15.00}}, "000012");
    const int third = auditedBill(TDM_Material::SaleOut, {{m_p, 3, 15.00}}, "000012");
    const int other = auditedBill(TDM_Material::SaleOut, {{m_p, 1, 15.00}}, "000013");
    // Another sale that carries the same code, told apart by its GUID, and
    // a requisition whose key reads like the code.
    const int twin = auditedBill(TDM_Material::SaleOut, {{m_p, 1, 15.00}}, "000012");
    // Once a bill has a GUID, a search by code alone no longer finds it, even though its code
    // matches.
    TestSql::exec("update Material_Bill set uSaleBillGUID = '{TWIN}' where intID = ?", {twin});
    const int allot = auditedBill(TDM_Material::UseOut, {{m_p, 1, 0}}, "000012");
    QVERIFY(allot > 0);
    // No GUID is given, so the code decides. It matches sale-out bills without a GUID, which
    // leaves out the twin and the requisition.
    QVERIFY(DM_Material->BackOutBillsOfSale(QString(), "000012"));
    for (int bill : {first, second, third})
        QVERIFY(DM_Material->IsBillBackedOut(bill));
    for (int bill : {other, twin, allot})
        QVERIFY(!DM_Material->IsBillBackedOut(bill));
    // The other sale, the twin and the requisition keep 1 piece each: 10 - 3 = 7 at 10.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("7|10.00|70.00"));
    // A sale without any stock bill is no error, so the result is still true.
    QVERIFY(DM_Material->BackOutBillsOfSale(QString(), "无此单"));
    // By its GUID the twin alone goes back; the code plays no part then.
    QVERIFY(DM_Material->BackOutBillsOfSale("{TWIN}", "000013"));
    QVERIFY(DM_Material->IsBillBackedOut(twin));
    // This bill carries the code 000013 that was passed along. That it stays shows that the code
    // is not used as a second condition.
    QVERIFY(!DM_Material->IsBillBackedOut(other));
    QVERIFY(!DM_Material->IsBillBackedOut(allot));
    QCOMPARE(StockFixture::productFigures(m_p), QString("8|10.00|80.00"));
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::requestsAfterCommit()
{
    // The buyer's return asks for two refreshes, the day's summary and then the business one. The
    // purchase asks just for the first.
    const int ret = auditedBill(TDM_Material::BuyerBackIn, {{m_p, 1, 20.00}});
    const int buy = auditedBill(TDM_Material::BuyIn, {{m_p, 2, 10.00}, {m_p, 1, 10.00}});
    // The product's key comes once per line, so a bill with two lines of one product sends it
    // twice. A receiver has to cope with the repeats.
    QCOMPARE(m_requests, (QStringList{QString("day %1 2025-03-05").arg(m_p), "business 5 2025-03-05",
                                      QString("day %1,%1 2025-03-05").arg(m_p)}));
    m_requests.clear();
    // A back-out asks for the day's summary too.
    QVERIFY(DM_Material->BackOutBill(ret));
    QVERIFY(DM_Material->BackOutBill(buy));
    // Voiding sends the same requests as auditing did, in the same order, because the day's sums
    // change again.
    QCOMPARE(m_requests, (QStringList{QString("day %1 2025-03-05").arg(m_p), "business 5 2025-03-05",
                                      QString("day %1,%1 2025-03-05").arg(m_p)}));
}

void tst_DM_Material_Lots::costAndTotals_data()
{
    QTest::addColumn<QString>("figures");
    // The two texts differ in order: figures is amount, cost, money, while account is amount,
    // money, cost. The account's %g format also drops trailing zeros and shows more decimals, as
    // in 6.6667.
    QTest::addColumn<QString>("account");
    // Open lots 3 @ 10.00 and 3 @ 12.00, a pending part of 3 (sold at
    // 15.00) left when lot A's purchase was voided: they cancel out.
    QTest::newRow("cancelling") << "0|0.00|0.00"
                                << "0|0|0";
    // Only a pending part: the cost stays positive.
    QTest::newRow("pending only") << "-3|15.00|-45.00"
                                  << "-3|-45|15";
    // 1 @ 10.00 and 2 @ 10.01: 30.02 / 3 = 10.00666 rounds to 10.01.
    QTest::newRow("rounded") << "3|10.01|30.02"
                             << "3|30.02|10.01";
    // 1 @ 10.00 and 1 @ 10.01: 10.005 is an exact half and goes to even.
    QTest::newRow("half to even") << "2|10.00|20.01"
                                  << "2|20.01|10";
    // A box of 3 bought at 10.00, one piece sold: 2 pieces left at a third
    // of the box's price each.
    QTest::newRow("part of a box") << "2|3.33|6.67"
                                   << "2|6.6667|3.33";
}

// The data row's name selects the steps, since the rows need different bills. Renaming a row
// without its branch here sends it to the last branch.
void tst_DM_Material_Lots::costAndTotals()
{
    QFETCH(QString, figures);
    QFETCH(QString, account);
    const QString row = QTest::currentDataTag();
    if (row == "cancelling") {
        const int a = auditedBill(TDM_Material::BuyIn, {{m_p, 3, 10.00}});
        QVERIFY(auditedBill(TDM_Material::SaleOut, {{m_p, 3, 15.00}}));
        QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 3, 12.00}}));
        // Now 3 bought stand against 3 sold. With an amount of 0 there is nothing to divide by,
        // and cost and money are expected as 0.
        QVERIFY(DM_Material->BackOutBill(a));
    } else if (row == "pending only") {
        QVERIFY(auditedBill(TDM_Material::SaleOut, {{m_p, 3, 15.00}}));
    } else if (row == "part of a box") {
        QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 1, 10.00, 3}}));
        // The sale's 5.00 does not enter. The money is 2 x 10.00 / 3 = 6.6667, worked out from the
        // box price; from the rounded cost it would be 2 x 3.33 = 6.66.
        QVERIFY(auditedBill(TDM_Material::SaleOut, {{m_p, 1, 5.00}}));
    } else if (row == "rounded") {
        QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 1, 10.00}, {m_p, 2, 10.01}}));
    } else {
        // Serves the row "half to even", and any row that has no branch of its own: 20.01 / 2 =
        // 10.005 becomes 10.00.
        QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 1, 10.00}, {m_p, 1, 10.01}}));
    }
    QCOMPARE(StockFixture::productFigures(m_p), figures);
    // The account row must follow the product's figures in each case, as both are kept for the
    // same stock.
    QCOMPARE(rows("select printf('%g|%g|%g', decAmount, decMoney, decCostPrice) from ProductAccount"
                  " where intProductID = ?",
                  {m_p}),
             QStringList{account});
    verifyInvariants(m_p);
}

void tst_DM_Material_Lots::openingBalance()
{
    const QDateTime cut(QDate(2025, 3, 1), QTime(0, 0));
    // The arguments are amount, cost and money, in that order, followed by the time from which the
    // balance holds. A result above 0 means that a row was written.
    QVERIFY(DM_Material->SetProductOpeningBalance(m_p, 5, Money::fromInt(11), Money::fromInt(55), cut) > 0);
    QCOMPARE(rows("select printf('%g|%g|%g', decBeginAmount, decBeginMoney, decBeginCostPrice), dtmBeginTime"
                  " from ProductAccount where intProductID = ?",
                  {m_p}),
             QStringList{"5|55|11|2025-03-01 00:00:00"});
    QCOMPARE(DM_Material->GetOpeningAmount(m_p), 5.0);
    // The opening balance counts as a lot: (55.00 + 24.00) / 7.
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 2, 12.00}}));
    // 79 / 7 = 11.2857 is rounded to 11.29, while the money stays at the exact sum of 79.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("7|11.29|79.00"));
    verifyInvariants(m_p);
    // The stock at a date counts the bills dated up to it.
    const TDM_Material::TStockValue atCut = DM_Material->CalcProductStockAt(m_p, QDate(2025, 3, 1));
    // The purchase is dated 5 March and so is left out on 1 March. The opening balance counts
    // already on the day of its own cut.
    QCOMPARE(atCut.Amount, 5.0);
    const TDM_Material::TStockValue atDay = DM_Material->CalcProductStockAt(m_p, StockFixture::day());
    QCOMPARE(atDay.Amount, 7.0);
    QCOMPARE(atDay.StockMoney, Money::fromInt(79));
    // With two account rows neither writer changes anything.
    exec("insert into ProductAccount (intProductID, decBeginAmount) values (?, 1)", {m_p});
    QCOMPARE(DM_Material->SetProductOpeningBalance(m_p, 9, Money(), Money(), cut), 0);
}

void tst_DM_Material_Lots::rebuildProductLots()
{
    // A purchase of 2 boxes of 12, an allot-in of 2 x 6, a stock gain of 1,
    // an audited issue of 30, an unaudited issue (not booked) and a voided
    // purchase.
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 2, 24.00, 12}}));
    // 2 packs of 6 at 6.00 a pack: 12 pieces at 1.00 each, the second lot in order.
    const int allot = StockFixture::addBill(TDM_Material::AllotIn, {{m_p, 2, 6.00, 6}});
    exec("update Material_BillEntry set decStock = 12 where intBillID = ?", {allot});
    QVERIFY(DM_Material->AuditBill(allot));
    QVERIFY(auditedBill(TDM_Material::CheckIn, {{m_p, 1, 2.00}}));
    // 30 pieces take the 24 of the first lot and 6 of the allot-in, so 6 of that lot and the gain
    // of 1 stay open.
    QVERIFY(auditedBill(TDM_Material::UseOut, {{m_p, 30, 0}}));
    // If the rebuild booked this unaudited issue as well, the stock would end at 3 instead of 7.
    StockFixture::addBill(TDM_Material::UseOut, {{m_p, 4, 0}});
    const int voided = auditedBill(TDM_Material::BuyIn, {{m_p, 5, 3.00}});
    QVERIFY(DM_Material->BackOutBill(voided));
    // The use records are listed without their own keys, as a rebuild may write them anew. Entry,
    // lot and amount are what has to match.
    auto lots = [] {
        return rows("select intID, printf('%g', decStock) from Material_BillEntry order by intID") +
               rows("select intBillEntryID, intOutBillEntryID, decOutAmount from Material_ProductOutEntry"
                    " order by intBillEntryID, intOutBillEntryID");
    };
    const QStringList good = lots();
    // 6 x 1.00 + 1 x 2.00 = 8.00 for 7 pieces, and 8 / 7 = 1.1428 is rounded to 1.14.
    QCOMPARE(StockFixture::productFigures(m_p), QString("7|1.14|8.00"));

    // Damage the lots and the figures, then rebuild.
    exec("update Material_BillEntry set decStock = 99 where intBillID <> ?", {voided});
    // With the use records gone as well, the rebuild cannot repair them one by one. It has to
    // issue the goods again from the bills.
    exec("delete from Material_ProductOutEntry");
    exec("update ProductItem set decTotalAmount = 0, decCostPrice = 0, decTotalMoney = 0");
    QVERIFY(DM_Material->RebuildProductLots(m_p));
    // The same lots must come out as from the audits, so the rebuild has to use them in the same
    // order.
    QCOMPARE(lots(), good);
    QCOMPARE(StockFixture::productFigures(m_p), QString("7|1.14|8.00"));
    verifyInvariants(m_p);
    QVERIFY(!DM_Material->RebuildProductLots(0));
}

void tst_DM_Material_Lots::rebuildFailureReported()
{
    QVERIFY(auditedBill(TDM_Material::BuyIn, {{m_p, 3, 10.00}}));
    QVERIFY(auditedBill(TDM_Material::UseOut, {{m_p, 2, 0}}));
    exec("create trigger fail_use before insert on Material_ProductOutEntry"
         " begin select raise(abort, 'disk full'); end");
    const QStringList before = snapshot();
    // Here the failed insert comes back as false, whereas AuditBill throws in the same situation.
    // Callers must look at the result.
    QVERIFY(!DM_Material->RebuildProductLots(m_p));
    // The rebuild clears or rewrites lots before it books the uses again, so a failure halfway
    // must bring back the old state in full.
    QCOMPARE(snapshot(), before);
}

void tst_DM_Material_Lots::conversionRunsOnce()
{
    // Old data: bills never audited, no lots booked.
    const int buy = StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 2, 24.00, 12}});
    // The bills are left unaudited, and the empty decStock below stands for entries that were
    // never booked as lots.
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{m_p, 5, 3.00}});
    exec("update Material_BillEntry set decStock = null");
    // This profile value tells whether the conversion is still due. It is set back here so that
    // the call below has work to do.
    exec("update BasicData_SystemProfile set vhrValue = '2009-03-15' where intID = 402");
    DM_Material->ConvertStockData();
    // The conversion audits both bills itself and enters its own user, key 11, not the 7 that an
    // ordinary audit leaves in these tests.
    QCOMPARE(rows("select intIsAudit, intAuditManID, vhrAuditMan from Material_Bill order by intID"),
             (QStringList{"1|11|管理员", "1|11|管理员"}));
    // 2 boxes of 12 are 24 pieces, less the 5 sold. The sale is bound to the lot, so the purchase
    // was booked first.
    QCOMPARE(stockOf(StockFixture::entryOf(buy)), QString("19"));
    QCOMPARE(usesOf(StockFixture::entryOf(sale)),
             QStringList{QString("%1:5").arg(StockFixture::entryOf(buy))});
    QCOMPARE(StockFixture::productFigures(m_p), QString("19|2.00|38.00"));
    // The marker moves on one day as the sign that the conversion is done.
    QCOMPARE(value("select vhrValue from BasicData_SystemProfile where intID = 402").toString(),
             QString("2009-03-16"));
    verifyInvariants(m_p);

    // Another locale reads the marker the same: nothing runs again.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A value that no booking would give. If the conversion ran again, it would put the lot back
    // to 19.
    exec("update Material_BillEntry set decStock = 1 where intID = ?", {StockFixture::entryOf(buy)});
    // Building a second module is enough for this test: the marker is read while the US locale is
    // the default, before the old one is put back.
    TDM_Material other;
    QLocale::setDefault(before);
    QCOMPARE(stockOf(StockFixture::entryOf(buy)), QString("1"));
}

KORVANE_TEST_MAIN(tst_DM_Material_Lots)

} // namespace tst_DM_Material_Lots_unit
#include "tst_DM_Material_Lots.moc"
