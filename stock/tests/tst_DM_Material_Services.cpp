// The stock module's services: bill template variables, business figures,
// the count of products under their limit and the unit price lookups.
#include "stock/tests/StockFixture.h"

#include "core/testsupport/TestRegistry.h"
#include "core/vx_StrTools.h"
#include "sales/DMBillPrint.h"
#include "stock/MaterialFindQueries.h"

#include <QTextDocument>

#include <QtTest>

namespace tst_DM_Material_Services_unit {

using TestSql::exec;
using TestSql::rows;

// Checks the stock module's lookups, sums and print handlers against rows written to the test
// database. A test adds products and bills through StockFixture, moves them on with AuditBill or
// BackOutBill, and compares what the module then answers as text or a count. The print tests need
// OpenPrintBill first, because the value handlers answer for the bill that is open until the end
// handler closes it. The expected figures are small enough to work out by hand from the bill
// lines, which are written as product, quantity, price and an optional rate.
class tst_DM_Material_Services : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The company row is replaced after the fixture is built and before GetShopName is called,
        // so the call meets the shop name and phone that the template tests expect.
        m_f = std::make_unique<StockFixture>();
        exec("delete from UseCompany");
        exec("insert into UseCompany (vhrName, vhrLinkTel) values ('雅丝美发', '0571-8888')");
        DMSys->GetShopName();
    }
    // Dropping the fixture here matters: make_unique in init builds the new object before the
    // assignment frees the old one, so without this two fixtures would exist at once.
    void cleanup() { m_f.reset(); }

    // Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per
    // row, with init and cleanup around the row. A row therefore starts from its own fixture and
    // sees no products of the row before.
    void itemCostPrice_data();
    void itemCostPrice();
    void lastBuyInPriceTakesInBillsOnly();
    void lastBuyInPriceOfPurchasesAndAllots_data();
    void lastBuyInPriceOfPurchasesAndAllots();
    void stockCostPriceRounds();
    void belowLimit_data();
    void belowLimit();
    void templateVariables_data();
    void templateVariables();
    void printBillClosesAtDocumentEnd();
    void billTemplatesPrintTheBill_data();
    void billTemplatesPrintTheBill();
    void sumBillTypeCountsAuditedBillsOfTheDays();
    void billSearchListsValidBills();

private:
    std::unique_ptr<StockFixture> m_f;
};

void tst_DM_Material_Services::itemCostPrice_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("retail");
    QTest::addColumn<QString>("price");
    // With the percent flag set, the cost is a percentage of the retail price: 40 percent of 25.00
    // is 10.00.
    QTest::newRow("percent of retail") << 40.0 << 1 << 25.0 << "10.00";
    // 33 percent of 9.99 is 3.2967, which has to come out as 3.30.
    QTest::newRow("percent rounds to cents") << 33.0 << 1 << 9.99 << "3.30";
    // With the flag at 0 the cost is already money, and the retail price of 25.00 plays no part.
    QTest::newRow("plain cost") << 40.0 << 0 << 25.0 << "40.00";
}

void tst_DM_Material_Services::itemCostPrice()
{
    QFETCH(double, cost);
    QFETCH(int, percent);
    QFETCH(double, retail);
    QFETCH(QString, price);
    const int p = StockFixture::addProduct("P1", "洗发水");
    exec("update ProductItem set decCost = ?, bitCostPercent = ?, decOutPrice = ? where intID = ?",
         {cost, percent, retail, p});
    QCOMPARE(TDM_Material::GetItemCostPrice(p).toString(), price);
    // Only one product was added, so this id has no row; the lookup answers zero money for it and
    // raises nothing.
    QCOMPARE(TDM_Material::GetItemCostPrice(p + 100).toString(), QString("0.00"));
}

void tst_DM_Material_Services::lastBuyInPriceTakesInBillsOnly()
{
    const int p = StockFixture::addProduct("P1", "洗发水", 12);
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("0.00"));
    // One unit is bought at 24 with rate 12, so the price to propose later is 24 / 12 = 2.00 and
    // not the 24 on the line.
    const int buy = StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 24, 12}});
    // An unaudited purchase proposes nothing yet.
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("0.00"));
    QVERIFY(DM_Material->AuditBill(buy));
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("2.00"));
    // A newer sale at retail price is no purchase price.
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{p, 2, 35}});
    QVERIFY(DM_Material->AuditBill(sale));
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("2.00"));
    // A newer purchase at rate 1 answers its price; a voided one does not.
    const int second = StockFixture::addBill(TDM_Material::BuyIn, {{p, 3, 2.5, 1}});
    QVERIFY(DM_Material->AuditBill(second));
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("2.50"));
    // Voiding the newest purchase must bring back the one before it, so the answer has to follow
    // the valid bills and cannot be a figure stored once at audit.
    QVERIFY(DM_Material->BackOutBill(second));
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), QString("2.00"));
}

void tst_DM_Material_Services::lastBuyInPriceOfPurchasesAndAllots_data()
{
    // A purchase at 2.00, then a newer audited in-bill of the type at 35.00.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("price");
    QTest::newRow("purchase") << int(TDM_Material::BuyIn) << "35.00";
    QTest::newRow("allot in") << int(TDM_Material::AllotIn) << "35.00";
    // A customer return and a stock gain also raise the stock, yet they leave the answer at 2.00.
    // The lookup therefore chooses by bill type, and testing for the incoming direction alone
    // would be too wide.
    QTest::newRow("customer return at retail price") << int(TDM_Material::BuyerBackIn) << "2.00";
    QTest::newRow("stock gain") << int(TDM_Material::CheckIn) << "2.00";
}

void tst_DM_Material_Services::lastBuyInPriceOfPurchasesAndAllots()
{
    QFETCH(int, type);
    QFETCH(QString, price);
    const int p = StockFixture::addProduct("P1", "洗发水");
    // Both bills are audited in the order they are added, so the bill of the tested type is the
    // newer one and would win if its type counted.
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 2}})));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(type, {{p, 1, 35}})));
    QCOMPARE(TDM_Material::GetLastBuyInPrice(p).toString(), price);
}

void tst_DM_Material_Services::stockCostPriceRounds()
{
    const int p = StockFixture::addProduct("P1", "洗发水");
    // The price is written straight to the product row because a third decimal is needed: 2.345
    // must be rounded up to 2.35, not cut to 2.34.
    exec("update ProductItem set decCostPrice = 2.345 where intID = ?", {p});
    QCOMPARE(TDM_Material::GetStockCostPrice(p).toString(), QString("2.35"));
}

void tst_DM_Material_Services::belowLimit_data()
{
    // Stock and limit are QVariant columns so that a row can pass an empty QVariant, which is
    // bound as SQL null.
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<QVariant>("limit");
    QTest::addColumn<int>("stopped");
    QTest::addColumn<int>("counted");
    QTest::newRow("3 under 5") << QVariant(3.0) << QVariant(5.0) << 0 << 1;
    // The comparison is strict: a product standing exactly at its limit is not counted.
    QTest::newRow("5 at 5") << QVariant(5.0) << QVariant(5.0) << 0 << 0;
    QTest::newRow("no limit") << QVariant(0.0) << QVariant() << 0 << 0;
    QTest::newRow("stopped") << QVariant(3.0) << QVariant(5.0) << 1 << 0;
    // A null stock counts as zero here, so 0 under 5 is counted, while a null limit in the row
    // above means there is nothing to fall below.
    QTest::newRow("never stocked, limit 5") << QVariant() << QVariant(5.0) << 0 << 1;
}

void tst_DM_Material_Services::belowLimit()
{
    QFETCH(QVariant, stock);
    QFETCH(QVariant, limit);
    QFETCH(int, stopped);
    QFETCH(int, counted);
    // The count starts at zero, so what is counted below can only come from the two products added
    // here.
    QCOMPARE(TDM_Material::CountProductsBelowLimit(), 0);
    const int p = StockFixture::addProduct("P1", "洗发水");
    // This item gets stock 0 and limit 5, figures that would be counted for a product. If the type
    // were not tested, the results would be one too high.
    const int service = StockFixture::addProduct("S1", "剪发");
    exec("update ProductItem set decTotalAmount = ?, decLowerLimit = ?, bitIsStop = ? where intID = ?",
         {stock, limit, stopped, p});
    // Service items are never stock.
    exec("update ProductItem set intDataType = 0, decTotalAmount = 0, decLowerLimit = 5 where intID = ?",
         {service});
    QCOMPARE(TDM_Material::CountProductsBelowLimit(), counted);
    // The overload that takes a connection must agree with the one that finds its own.
    QCOMPARE(TDM_Material::CountProductsBelowLimit(DMSys->Connection()), counted);
}

void tst_DM_Material_Services::templateVariables_data()
{
    QTest::addColumn<bool>("saleOut");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("sale-out unit") << true << "单位名称" << "雅丝美发(销售出库单)";
    QTest::newRow("purchase unit") << false << "单位名称" << "雅丝美发(采购入库单)";
    QTest::newRow("money sum") << true << "金额合计" << "15.50";
    QTest::newRow("quantity sum") << false << "数量合计" << "3";
    // The expected text comes from the same function the module may use, so this row alone could
    // not notice wrong capitals; the fixed text at the end of the test pins them.
    QTest::newRow("capitals") << false << "大写金额合计" << TDMSys::MoneyToChineseCapital(15.5);
    QTest::newRow("phone") << true << "联系电话" << "联系电话:0571-8888";
    QTest::newRow("unknown keeps its value") << true << "制单人" << "模板值";
}

void tst_DM_Material_Services::templateVariables()
{
    QFETCH(bool, saleOut);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const int p = StockFixture::addProduct("P1", "洗发水");
    // The lines give 1 x 10 + 2 x 2.75 = 15.50 and a quantity of 3. The same purchase bill serves
    // both handlers, so the title in the unit name follows the handler that is called, not the
    // type of the bill.
    const int bill = StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 10}, {p, 2, 2.75}});
    DM_Material->OpenPrintBill(bill);
    // The variable starts with a text of its own, so the row with an unknown name can show that
    // the handler leaves it untouched.
    QString v = QStringLiteral("模板值");
    if (saleOut)
        DM_Material->OnSaleOutPrintGetValue(name, v);
    else
        DM_Material->OnBuyInPrintGetValue(name, v);
    QCOMPARE(v, value);
    QVERIFY(TDMSys::MoneyToChineseCapital(15.5).startsWith(QStringLiteral("壹拾伍元伍角")));
}

void tst_DM_Material_Services::printBillClosesAtDocumentEnd()
{
    const int p = StockFixture::addProduct("P1", "洗发水");
    const int bill = StockFixture::addBill(TDM_Material::SaleOut, {{p, 1, 10}});
    DM_Material->OpenPrintBill(bill);
    QVERIFY(DM_Material->IsPrintBillOpen());
    // The end handler closes the bill, and a sum asked for afterwards is 0.00 rather than the
    // 10.00 of the bill just printed.
    DM_Material->OnSaleOutPrintEnd();
    QVERIFY(!DM_Material->IsPrintBillOpen());
    QString v;
    DM_Material->OnSaleOutPrintGetValue(QStringLiteral("金额合计"), v);
    QCOMPARE(v, QString("0.00"));
}

void tst_DM_Material_Services::billTemplatesPrintTheBill_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("unit");
    QTest::newRow("sale-out A4") << "frxrprt_SaleOut_A4" << "雅丝美发(销售出库单)";
    QTest::newRow("purchase A4") << "frxrprt_BuyIn_A4" << "雅丝美发(采购入库单)";
}

void tst_DM_Material_Services::billTemplatesPrintTheBill()
{
    QFETCH(QString, templateName);
    QFETCH(QString, unit);
    // The printer asks the module as the start-up wires them.
    TDMBillPrint printer;
    // The printer reaches the module only through these four callbacks: the value callbacks fill
    // the template variables and the end callbacks close the bill.
    printer.OnSaleOutGetValue = [](const QString& n, QString& v) { DM_Material->OnSaleOutPrintGetValue(n, v); };
    printer.OnSaleOutEndDoc = [] { DM_Material->OnSaleOutPrintEnd(); };
    printer.OnBuyInGetValue = [](const QString& n, QString& v) { DM_Material->OnBuyInPrintGetValue(n, v); };
    printer.OnBuyInEndDoc = [] { DM_Material->OnBuyInPrintEnd(); };
    const int p = StockFixture::addProduct("P1", "洗发水");
    // Both templates print this one sale bill, so the heading must come from the template's own
    // handler. The sums are again 3 and 10 + 5.50 = 15.50.
    const int bill = StockFixture::addBill(TDM_Material::SaleOut, {{p, 1, 10}, {p, 2, 2.75}});
    // The bill has to be open before rendering starts, because the value callbacks read from the
    // open bill while the template is filled.
    DM_Material->OpenPrintBill(bill);
    QTextDocument doc;
    // Going through QTextDocument leaves plain text, so the checks below depend on wording and
    // line breaks and not on the HTML tags.
    doc.setHtml(printer.RenderMaterialBill(bill, templateName).html);
    const QString text = doc.toPlainText();
    QVERIFY2(text.startsWith(unit + "\n"), qPrintable(text));
    QVERIFY2(text.contains("数量合计:3  金额合计:15.50"), qPrintable(text));
    QVERIFY2(text.contains("大写金额合计:" + TDMSys::MoneyToChineseCapital(15.5)), qPrintable(text));
    QVERIFY2(text.contains("\n联系电话:0571-8888"), qPrintable(text));
    // Nothing in this test closes the bill itself; it is closed because rendering called the end
    // callback.
    QVERIFY(!DM_Material->IsPrintBillOpen());
}

void tst_DM_Material_Services::sumBillTypeCountsAuditedBillsOfTheDays()
{
    const QDate d = StockFixture::day();
    const int p = StockFixture::addProduct("P1", "洗发水");
    // The module answers with an encoded parameter string; this joins its quantity and money as
    // "quantity/money". When no bill matches, both parts are empty and the result is "/", not
    // "0/0".
    auto sums = [&](const QDate& first, const QDate& last) {
        const QString t = TDM_Material::SumBillTypeForDays(TDM_Material::BuyerBackIn, first, last);
        return Tvx_StrTools::GetEncodedParamValue(t, "decAmount") + "/" +
               Tvx_StrTools::GetEncodedParamValue(t, "decTotal");
    };
    QCOMPARE(sums(d, d), QString("/"));
    const int audited = StockFixture::addBill(TDM_Material::BuyerBackIn, {{p, 2, 8}});
    QVERIFY(DM_Material->AuditBill(audited));
    // Entered, not audited; another day; another type; voided.
    StockFixture::addBill(TDM_Material::BuyerBackIn, {{p, 5, 8}});
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyerBackIn, {{p, 1, 8}}, d.addDays(1))));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{p, 4, 8}})));
    const int voided = StockFixture::addBill(TDM_Material::BuyerBackIn, {{p, 7, 8}});
    QVERIFY(DM_Material->AuditBill(voided));
    QVERIFY(DM_Material->BackOutBill(voided));
    // Only the first return is left for this day: 2 x 8 = 16.
    QCOMPARE(sums(d, d), QString("2/16"));
    // Both ends of the period count, so the next day's return adds 1 and 8 to give 3/24.
    QCOMPARE(sums(d, d.addDays(1)), QString("3/24"));
    QCOMPARE(sums(d.addDays(-3), d.addDays(-1)), QString("/"));
    // The same on the caller's connection.
    const QString t = TDM_Material::SumBillTypeForDays(DMSys->Connection(), TDM_Material::BuyerBackIn, d, d);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(t, "decTotal"), QString("16"));
}

void tst_DM_Material_Services::billSearchListsValidBills()
{
    const int p = StockFixture::addProduct("P1", "洗发水");
    const int kept = StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 10}});
    const int voided = StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 10}});
    // Neither bill was audited, so this shows that an entered bill can be voided directly and that
    // the search still lists the entered one.
    QVERIFY(DM_Material->BackOutBill(voided));
    // The search statement is used as a subquery, so it must stay a single select that offers
    // intID and can stand inside brackets.
    QCOMPARE(rows("select intID from (" + TMaterialFindQueries::BillSql() + ") z"), QStringList{QString::number(kept)});
    const TQueryFieldList fields = TMaterialFindQueries::BillFields();
    // The fields are checked by position, so inserting or moving a column in BillFields shifts
    // these checks too. The first column is hidden.
    QCOMPARE(fields.at(0).Visible, false);
    QCOMPARE(fields.at(3).DisplayFormat, QString("yyyy年MM月dd日"));
    QCOMPARE(fields.last().Label, QString("审核人"));
}

KORVANE_TEST_MAIN(tst_DM_Material_Services)

} // namespace tst_DM_Material_Services_unit
#include "tst_DM_Material_Services.moc"
