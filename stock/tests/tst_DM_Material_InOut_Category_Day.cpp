// The daily material summary: the day's sums per bill type, totals, the
// sale-out cost over all lots used, and rebuild requests handed to a worker.
#include "stock/tests/StockFixture.h"

#include "core/DBHelper.h"

#include "core/testsupport/TestRegistry.h"
#include <QThread>
#include <QtTest>

namespace tst_DM_Material_InOut_Category_Day_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes the audit columns directly instead of calling AuditBill, so no lots are booked and no
// product figures move. A test that needs those puts them in by hand.
void markAudited(int bill)
{
    exec("update Material_Bill set intIsAudit = 1, intAuditManID = 7, vhrAuditMan = '库管员' where intID = ?",
         {bill});
}

// Joins the result rows with '/', so a second row for the same product shows up in the compared
// text instead of going unnoticed. Without a row the result is empty.
QString dayRow(int product, const QString& columns)
{
    const QStringList r =
        rows("select " + columns + " from Material_InOut_Category_Day where intMaterialID = ?", {product});
    return r.join(QLatin1Char('/'));
}

} // namespace

class tst_DM_Material_InOut_Category_Day : public QObject
{
    Q_OBJECT
private slots:
    // Each test function gets a fixture of its own, so bills and summary rows of one test do not
    // reach the next.
    void init() { m_f = std::make_unique<StockFixture>(); }
    void cleanup() { m_f.reset(); }

    void purchaseAndRequisition();
    void onlyUnauditedOrVoided();
    void saleOutCostOverAllLots();
    void requestsHandedToWorker();
    void localeDoesNotDuplicate();

private:
    std::unique_ptr<StockFixture> m_f;
};

void tst_DM_Material_InOut_Category_Day::purchaseAndRequisition()
{
    const int p = StockFixture::addProduct("P01", "洗发水");
    // markAudited moves no stock, so the product's figures are set here. The summary should carry
    // them over as decStock 7, decCostPrice 2 and decStockMoney 14.
    exec("update ProductItem set decTotalAmount = 7, decCostPrice = 2, decTotalMoney = 14 where intID = ?",
         {p});
    const int buy = StockFixture::addBill(TDM_Material::BuyIn, {{p, 10, 2.00}});
    const int use = StockFixture::addBill(TDM_Material::UseOut, {{p, 3, 2.00}});
    // A bill of another day does not count.
    markAudited(StockFixture::addBill(TDM_Material::BuyIn, {{p, 50, 1.00}}, StockFixture::day().addDays(1)));
    markAudited(buy);
    markAudited(use);

    // The requisition's key is passed, yet the purchase is expected in the row too: the rebuild
    // sums the product's whole day, not the one bill. With true the row is there when the call
    // returns.
    DM_Material->RebuildBillDaySummary(use, true);
    const QString columns =
        "substr(dtmDate, 1, 10), decBuyInAmount, decBuyInMoney, decUseOutAmount, decUseOutMoney,"
        " decTotalInAmount, decTotalOutAmount, decTotalAmount, decTotalMoney, decStock,"
        " decCostPrice, decStockMoney, decSaleOutAmount, intUpload";
    // decTotalAmount and decTotalMoney add both directions instead of netting them: 10 + 3 = 13
    // and 20 + 6 = 26. The net stock is the separate 7.
    const QString expected = "2025-03-05|10|20|3|6|10|3|13|26|7|2|14|0|0";
    QCOMPARE(dayRow(p, columns), expected);

    // A second rebuild updates the row in place.
    exec("update ProductItem set decTotalAmount = 8 where intID = ?", {p});
    DM_Material->RebuildBillDaySummary(buy, true);
    // Just the stock differs. The stock money stays 14, since it is taken from decTotalMoney and
    // not worked out again as 8 x 2.
    QCOMPARE(dayRow(p, columns), QString(expected).replace("|13|26|7|", "|13|26|8|"));
}

void tst_DM_Material_InOut_Category_Day::onlyUnauditedOrVoided()
{
    const int p = StockFixture::addProduct("P02", "护发素");
    const int unaudited = StockFixture::addBill(TDM_Material::BuyIn, {{p, 4, 5.00}});
    const int voided = StockFixture::addBill(TDM_Material::BuyIn, {{p, 6, 5.00}});
    markAudited(voided);
    exec("update Material_Bill set intBackOut = 1 where intID = ?", {voided});
    // An empty void flag does not count in the daily sums either.
    const int emptyFlag = StockFixture::addBill(TDM_Material::BuyIn, {{p, 8, 5.00}});
    markAudited(emptyFlag);
    exec("update Material_Bill set intBackOut = null where intID = ?", {emptyFlag});

    DM_Material->RebuildBillDaySummary(unaudited, true);
    DM_Material->RebuildBillDaySummary(voided, true);
    // With no bill that counts, the rebuild writes no row at all, not even one of zeros.
    QCOMPARE(value("select count(*) from Material_InOut_Category_Day").toInt(), 0);

    // An existing row of that day stays as it was.
    exec("insert into Material_InOut_Category_Day (dtmDate, intMaterialID, decBuyInAmount, intUpload)"
         " values ('2025-03-05 00:00:00', ?, 99, 1)",
         {p});
    DM_Material->RebuildBillDaySummary(voided, true);
    // The 99 and the upload flag survive: a rebuild that finds nothing to sum neither clears nor
    // deletes the row it finds.
    QCOMPARE(dayRow(p, "decBuyInAmount, intUpload"), QString("99|1"));
}

void tst_DM_Material_InOut_Category_Day::saleOutCostOverAllLots()
{
    // Lots A 3 @ 10.00 and B 4 @ 12.00 (B bought in boxes of 2 at 24.00);
    // a sale of 5 took 3 from A and 2 from B; another sale of 2 @ 15.00 is
    // still pending.
    const int p = StockFixture::addProduct("P03", "精油");
    const int a = StockFixture::addBill(TDM_Material::BuyIn, {{p, 3, 10.00}});
    const int b = StockFixture::addBill(TDM_Material::BuyIn, {{p, 2, 24.00, 2}});
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{p, 5, 20.00}});
    const int pending = StockFixture::addBill(TDM_Material::SaleOut, {{p, 2, 15.00}});
    // The audit flag alone books no lot use, so the records that the cost is worked out from are
    // inserted by hand below.
    for (int bill : {a, b, sale, pending})
        markAudited(bill);
    const int out = StockFixture::entryOf(sale);
    // The first two records split the sale of 5 over both lots. The third has 0 in place of a lot,
    // which marks the pending part of the other sale.
    exec(
        "insert into Material_ProductOutEntry (intProductID, intBillEntryID, intOutBillEntryID, decOutAmount)"
        " values (?, ?, ?, 3), (?, ?, ?, 2), (?, ?, 0, 2)",
        {p, out, StockFixture::entryOf(a), p, out, StockFixture::entryOf(b), p,
         StockFixture::entryOf(pending)});

    // Amount 5 + 2 = 7, total 5 x 20 + 2 x 15 = 130, cost 3 x 10 + 2 x 12 = 54, profit 130 - 54 =
    // 76. The pending 2 count in the amount and total but add no cost.
    QCOMPARE(TDM_Material::GetSaleOutCost(DMSys->Connection(), p, StockFixture::day(), StockFixture::day()),
             QString("decAmount=7.0000,decTotal=130.0000,decCost=54.0000,decProfit=76.0000"));
    DM_Material->RebuildBillDaySummary(sale, true);
    QCOMPARE(
        dayRow(p, "decSaleOutAmount, decSaleOutMoney, decSaleOutCost, decSaleOutProfit, decTotalOutAmount"),
        QString("7|130|54|76|7"));
}

void tst_DM_Material_InOut_Category_Day::requestsHandedToWorker()
{
    // The start-up hands each request to the module and a worker takes it on
    // a connection of its own, as the background thread does; the second
    // request arrives while the first worker runs.
    const int p = StockFixture::addProduct("P04", "发蜡");
    const QDate d1 = StockFixture::day();
    const QDate d2 = d1.addDays(1);
    const int b1 = StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 3.00}}, d1);
    const int b2 = StockFixture::addBill(TDM_Material::BuyIn, {{p, 2, 3.00}}, d2);
    markAudited(b1);
    markAudited(b2);

    QList<QThread*> workers;
    int n = 0;
    DM_Material->StartMaterialDayRefresh = [&](const QStringList& materials, const QDate& date) {
        // The request is queued before the thread is created, so the worker is sure to start after
        // it is there.
        DM_Material_InOut_Category_Day->QueueRequest(materials.join(','), date);
        // Qt looks connections up by name, so two workers running at once need different names.
        const QString name = QString("worker%1").arg(++n);
        QThread* t = QThread::create([name] {
            {
                // A QSqlDatabase belongs to the thread that opened it, so it is opened in here.
                // The inner block destroys the handle before removeDatabase, which otherwise warns
                // that the connection is still in use.
                QSqlDatabase db =
                    TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), name, 5000, false);
                // Longer than the 10 ms wait between the two requests, so that the second one
                // comes in while this worker is still busy.
                QThread::msleep(30);
                DM_Material_InOut_Category_Day->RebuildQueued(db);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        workers << t;
        t->start();
    };
    DM_Material->RebuildBillDaySummary(b1, false);
    QTest::qWait(10);
    DM_Material->RebuildBillDaySummary(b2, false);
    // The rows are read after both threads have ended. The time limit turns a hung worker into a
    // failed test.
    for (QThread* t : workers) {
        QVERIFY(t->wait(10000));
        delete t;
    }
    // Both days must have their row, whichever worker wrote it: the second request may not push
    // out the first.
    QCOMPARE(rows("select substr(dtmDate, 1, 10), decBuyInAmount from Material_InOut_Category_Day"
                  " order by dtmDate"),
             (QStringList{"2025-03-05|1", "2025-03-06|2"}));
}

void tst_DM_Material_InOut_Category_Day::localeDoesNotDuplicate()
{
    const int p = StockFixture::addProduct("P05", "染膏");
    const int bill = StockFixture::addBill(TDM_Material::BuyIn, {{p, 5, 8.00}});
    markAudited(bill);
    // A default-constructed QLocale copies the current default, which is put back below because
    // the setting holds for the whole process.
    const QLocale before;
    DM_Material->RebuildBillDaySummary(bill, true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DM_Material->RebuildBillDaySummary(bill, true);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DM_Material->RebuildBillDaySummary(bill, true);
    QLocale::setDefault(before);
    // Date text that followed the locale would miss the existing row and add another, and dayRow
    // would then return two rows joined by '/'.
    QCOMPARE(dayRow(p, "substr(dtmDate, 1, 10), decBuyInAmount, decBuyInMoney"), QString("2025-03-05|5|40"));
}

KORVANE_TEST_MAIN(tst_DM_Material_InOut_Category_Day)

} // namespace tst_DM_Material_InOut_Category_Day_unit
#include "tst_DM_Material_InOut_Category_Day.moc"
