// Stock periods and bill codes, and the stock bills written for the sale,
// allots, stock taking and data clearing.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/testsupport/ScriptedMessenger.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>

namespace tst_DM_Material_Bills_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// One line of a sale for addSale(). The product id decides which branch writes it: 0 gives a
// service entry (type 1), any other id gives a product entry (type 2).
struct SaleLine
{
    int product = 0; // 0: a service line
    // Not used for service lines; addSale() writes those with an amount of 1.
    double amount = 0;
    // Money for the whole line, not per unit: 2 units with 35.00 here come out as a price of 17.50
    // in saleOutBills().
    double discountTotal = 0;
};

// A sale bill with its lines as the front desk saves it.
int addSale(const QString& code, const QString& guid, const QList<SaleLine>& lines)
{
    exec("insert into Sale_Bill (vhrBillCode, uGUID, intBuyerID, vhrBuyerCode, vhrBuyerName, intBackOut,"
         " dtmFillDate) values (?, ?, 5, 'M005', '王芳', 0, '2025-03-05 09:30:00')",
         {code, guid});
    // The highest id is the sale just inserted; the entries below need it as their intBillID.
    const int sale = value("select max(intID) from Sale_Bill").toInt();
    for (const SaleLine& l : lines) {
        if (l.product == 0) {
            exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemCode, vhrItemName,"
                 " decAmount, decDiscountTotal) values (?, 900, 1, 'S01', '剪发', 1, ?)",
                 {sale, l.discountTotal});
            continue;
        }
        // Code and name are copied from ProductItem, so the product must exist beforehand: for an
        // unknown id the select yields no row and the sale silently lacks that line. The employee
        // 李娜 and the unit 瓶 are fixed here and turn up again in the expected stock bills.
        exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemCode, vhrItemName,"
             " vhrItemType, vhrUnitName, decAmount, decDiscountTotal, intEmployeeID, vhrEmployeeCode,"
             " vhrEmployeeName) select ?, intID, 2, vhrCode, vhrName, '洗护', '瓶', ?, ?, 3, 'E03', '李娜'"
             " from ProductItem where intID = ?",
             {sale, l.amount, l.discountTotal, l.product});
    }
    return sale;
}

// "type|code|opKey|guid|audited|voided" of the stock bills, by key.
QStringList stockBills()
{
    // In SQL, joining text with a null gives null, so each column that may be null is wrapped in
    // coalesce; without it one missing key or GUID would blank the whole row.
    return rows("select intBillType || '|' || vhrBillCode || '|' || coalesce(vhrOPKey, '') || '|' ||"
                " coalesce(uSaleBillGUID, '') || '|' || intIsAudit || '|' || coalesce(intBackOut, 0)"
                " from Material_Bill order by intID");
}

// Changes the bill code rule in place. It is an update only, so the settings row must already
// exist; nextBillCode() deletes that row at its end to test the case without a rule.
void setCodeRule(const QString& lengths)
{
    exec("update BasicData_SystemProfile set vhrValue = '无', vhrValue1 = '1', vhrExplanation = ?"
         " where vhrCategory = 'USERSET' and vhrKey = '库房单据号'",
         {lengths});
}

} // namespace

// Every test starts from a new fixture holding two products without stock and writes its own
// bills. Most tests then compare product figures as "stock|cost|money", or take a snapshot()
// before an operation that must fail and compare it afterwards.
class tst_DM_Material_Bills : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openNextPeriod_data();
    void openNextPeriod();
    void nextBillCode();
    void liveCodesAreUnique();
    void saleOutBills();
    void saleOutResettleAndNoProducts();
    void saleOutFailureWritesNothing_data();
    void saleOutFailureWritesNothing();
    void allotIn();
    void allotInKeepsLotMoney_data();
    void allotInKeepsLotMoney();
    void allotRefusedAndRollback();
    void takeStockResults();
    void deleteBillsUpTo();
    void deleteBillsUpToAllOrNothing();

private:
    std::unique_ptr<StockFixture> m_f;
    // Collects the messages shown to the user; the allot tests read the list to tell a reported
    // failure from a silent one.
    std::unique_ptr<ScriptedMessenger> m_messenger;
    // Ids of products P01 and P02, set anew by init() for each test.
    int m_p = 0;
    int m_q = 0;
};

void tst_DM_Material_Bills::init()
{
    m_f = std::make_unique<StockFixture>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    m_p = StockFixture::addProduct("P01", "洗发水");
    m_q = StockFixture::addProduct("P02", "护发素");
}

// Takes things down in the reverse order of init(). Qt Test also calls this after a failed test,
// so the global DM_BaseData is deleted and cleared before the next init() assigns it.
void tst_DM_Material_Bills::cleanup()
{
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_messenger.reset();
    m_f.reset();
}

void tst_DM_Material_Bills::openNextPeriod_data()
{
    QTest::addColumn<int>("lastYear"); // 0: no period yet
    QTest::addColumn<int>("lastMonth");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("current");

    QStringList year2024;
    QStringList year2011;
    // Months are not padded ("2024/1"), because the query joins the plain integers with a slash.
    for (int m = 1; m <= 12; ++m) {
        year2024 << QString("2024/%1").arg(m);
        year2011 << QString("2011/%1").arg(m);
    }
    // The clock is set to 10 May 2024: all twelve months are created, yet May becomes the current
    // one, not January.
    QTest::newRow("empty table: the clock's year") << 0 << 0 << year2024 << "2024/5";
    // The year comes from the last period, not from the clock: 2010/12 is followed by 2011
    // although the clock says 2024.
    QTest::newRow("after December: the next year") << 2010 << 12 << year2011 << "2011/1";
    QTest::newRow("after June: the rest of the year")
        << 2024 << 6 << QStringList{"2024/7", "2024/8", "2024/9", "2024/10", "2024/11", "2024/12"}
        << "2024/7";
}

void tst_DM_Material_Bills::openNextPeriod()
{
    QFETCH(int, lastYear);
    QFETCH(int, lastMonth);
    QFETCH(QStringList, created);
    QFETCH(QString, current);
    // A fixed clock keeps the empty-table row from depending on the day the test runs.
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2024, 5, 10), QTime(8, 0)); });
    int lastId = 0;
    if (lastYear > 0) {
        // The existing period is entered as the current one (intIsThis = 1), so the later check
        // also proves that OpenNextPeriod() takes the flag away from it.
        exec("insert into Material_AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost,"
             " intIsThis) values (?, ?, '', 0, 1)",
             {lastYear, lastMonth});
        // Separates the period entered here from those OpenNextPeriod() adds. It stays 0 for an
        // empty table, so every row then counts as created.
        lastId = value("select max(intID) from Material_AccountMonth").toInt();
    }
    QCOMPARE(DM_Material->HasCurrentPeriod(), lastYear > 0);

    QVERIFY(DM_Material->OpenNextPeriod());
    QCOMPARE(rows("select intAccountYear || '/' || intAccountPeriod from Material_AccountMonth"
                  " where intID > ? order by intID",
                  {lastId}),
             created);
    // Comparing with a list of one catches both a missing flag and a second period still marked as
    // current.
    QCOMPARE(rows("select intAccountYear || '/' || intAccountPeriod from Material_AccountMonth"
                  " where intIsThis = 1"),
             QStringList{current});
    QVERIFY(DM_Material->HasCurrentPeriod());
    // Splits the first created period back into numbers: "2024/7" gives 2024-07-01, which must be
    // stored with the time 00:00:00.
    const QDate firstDay(created.first().section('/', 0, 0).toInt(), created.first().section('/', 1).toInt(),
                         1);
    QCOMPARE(value("select dtmBeginDate from Material_AccountMonth where intID > ? order by intID", {lastId})
                 .toString(),
             firstDay.toString("yyyy-MM-dd") + " 00:00:00");
}

void tst_DM_Material_Bills::nextBillCode()
{
    // A length of 4 makes the number after 0007 come out as 0008, with its leading zeros.
    setCodeRule("4");
    StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 1, 1}});
    // No where clause is needed as this is the only bill so far.
    exec("update Material_Bill set vhrBillCode = '0007'");
    QCOMPARE(DM_Material->NextBillCode(), QString("0008"));
    // A code typed by hand that is not a number does not stop the numbering
    // (it used to make every new bill "000001").
    StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 1, 1}});
    exec("update Material_Bill set vhrBillCode = 'IN1' where vhrBillCode <> '0007'");
    QCOMPARE(DM_Material->NextBillCode(), QString("0008"));

    // After a clearing that removed every bill, the begin code counts; the
    // bills count again as soon as one exists.
    exec("delete from Material_Bill");
    DM_Material->SetBillCodeStart("0120", QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    // Repeated on purpose: setting the start again must replace the record, so the count below
    // stays at 1.
    DM_Material->SetBillCodeStart("0120", QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    QCOMPARE(value("select count(*) from Material_BillAccount").toInt(), 1);
    QDateTime begin;
    QString beginCode;
    DM_Material->GetBillCodeStart(begin, beginCode);
    QCOMPARE(beginCode, QString("0120"));
    QCOMPARE(begin, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    // The begin code counts as already used, so numbering goes on at 0121 and not at 0120.
    QCOMPARE(DM_Material->NextBillCode(), QString("0121"));
    StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 1, 1}});
    exec("update Material_Bill set vhrBillCode = '0003'");
    // The existing bill wins even though it is lower than the begin code: 0003 leads to 0004, not
    // to 0121.
    QCOMPARE(DM_Material->NextBillCode(), QString("0004"));

    exec("delete from BasicData_SystemProfile where vhrCategory = 'USERSET' and vhrKey = '库房单据号'");
    // Without a rule the result is the text "-1", which a caller has to tell apart from a real
    // code.
    QCOMPARE(DM_Material->NextBillCode(), QString("-1"));
}

void tst_DM_Material_Bills::liveCodesAreUnique()
{
    const int first = StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 1, 1}});
    exec("update Material_Bill set vhrBillCode = '000005' where intID = ?", {first});
    const int second = StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 1, 1}});
    // A second live bill cannot take the code.
    {
        // Uses a query of its own because the refusal is the expected result and is read from what
        // exec() returns.
        QSqlQuery q(DMSys->Connection());
        q.prepare("update Material_Bill set vhrBillCode = '000005' where intID = ?");
        q.addBindValue(second);
        QVERIFY(!q.exec());
    }
    // A backed-out bill keeps its code beside a live one.
    exec("update Material_Bill set intBackOut = 1 where intID = ?", {first});
    // The same update that was refused above now passes, since the first holder of the code is
    // voided. Both rows then carry 000005.
    exec("update Material_Bill set vhrBillCode = '000005' where intID = ?", {second});
    QCOMPARE(value("select count(*) from Material_Bill where vhrBillCode = '000005'").toInt(), 2);
}

void tst_DM_Material_Bills::saleOutBills()
{
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}, {m_q, 5, 20}})));
    // Gives the purchase a known code, so the sale-out bills must continue with 000101.
    exec("update Material_Bill set vhrBillCode = '000100'");
    // Four lines lead to three stock bills: the service line is left out, and the two lines of P01
    // are not merged but get a bill each.
    const int sale =
        addSale("000012", "{G-1}", {{m_p, 2, 35.00}, {0, 1, 50}, {m_q, 1, 30.00}, {m_p, 3, 10.00}});

    QVERIFY(DM_Material->PostSaleOutBill(sale));
    const QStringList bills = stockBills();
    QCOMPARE(bills.size(), 4); // the purchase and three sale-out bills
    QSet<QString> codes;
    for (const QString& b : bills.mid(1)) {
        QCOMPARE(b.section('|', 0, 0), QString("2"));
        // Everything after the code: the sale's bill code as operation key, its GUID, audited, not
        // voided.
        QCOMPARE(b.section('|', 2), QString("000012|{G-1}|1|0"));
        codes << b.section('|', 1, 1);
    }
    // Compared as a set: the codes must be distinct and without a gap, whichever line got which.
    QCOMPARE(codes, QSet<QString>({"000101", "000102", "000103"}));
    // The price is the line total divided by the amount: 35.00 / 2 = 17.50 and 10.00 / 3 = 3.33.
    // The total is kept as entered, 10.00, and not worked out again from the rounded price, which
    // would give 9.99.
    QCOMPARE(
        rows("select printf('%s|%g|%.2f|%.2f|%d|%s', e.vhrMaterialCode, e.decAmount, e.decPrice,"
             " e.decTotal, e.intProperty, e.vhrUnitName) from Material_Bill a"
             " join Material_BillEntry e on e.intBillID = a.intID where a.intBillType = 2 order by a.intID"),
        QStringList({"P01|2|17.50|35.00|-1|瓶", "P02|1|30.00|30.00|-1|瓶", "P01|3|3.33|10.00|-1|瓶"}));
    // The bill date is not the sale's fill time, which addSale() sets to 09:30.
    QCOMPARE(rows("select vhrCustomOwnerName || '|' || vhrCustomEmployeeName || '|' || vhrCreateMan || '|' ||"
                  " vhrOPType || '|' || intAccountYear || '/' || intAccountPeriod || '|' || dtmBillDate"
                  " from Material_Bill where intBillType = 2 limit 1"),
             QStringList{"王芳|李娜|库管员|前台销售|2025/3|2025-03-05 10:00:00"});
    // Stock leaves at cost, not at the sale price: P01 has 10 - 2 - 3 = 5 left at 8.00 = 40.00,
    // P02 has 5 - 1 = 4 left at 20.00 = 80.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("5|8.00|40.00"));
    QCOMPARE(StockFixture::productFigures(m_q), QString("4|20.00|80.00"));
    verifyInvariants(m_p);
}

void tst_DM_Material_Bills::saleOutResettleAndNoProducts()
{
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}})));
    // The lines take 2 + 1 + 4 = 7 of the 10 units, leaving 3 worth 24.00.
    const int sale = addSale("000013", "{G-2}", {{m_p, 2, 20}, {m_p, 1, 10}, {m_p, 4, 40}});
    QVERIFY(DM_Material->PostSaleOutBill(sale, "{G-2}"));
    QCOMPARE(StockFixture::productFigures(m_p), QString("3|8.00|24.00"));

    // Settling again voids the first three and writes three new ones; the
    // stock is taken once.
    QVERIFY(DM_Material->PostSaleOutBill(sale, "{G-2}"));
    QCOMPARE(rows("select intBackOut from Material_Bill where intBillType = 2 order by intID"),
             QStringList({"1", "1", "1", "0", "0", "0"}));
    // The voided set gave its 7 units back: 3 + 7 - 7 = 3. Without the void the stock would be -4.
    QCOMPARE(StockFixture::productFigures(m_p), QString("3|8.00|24.00"));
    verifyInvariants(m_p);

    // Voiding the sale voids the second set.
    QVERIFY(DM_Material->BackOutBillsOfSale("{G-2}", "000013"));
    // Only the live set is given back: 3 + 7 = 10. Returning the set voided earlier once more
    // would give 17.
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));

    // A sale of services only writes nothing.
    const int services = addSale("000014", "{G-3}", {{0, 1, 50}});
    const QStringList before = stockBills();
    // Having nothing to write counts as success, not as a failure.
    QVERIFY(DM_Material->PostSaleOutBill(services));
    QCOMPARE(stockBills(), before);
}

void tst_DM_Material_Bills::saleOutFailureWritesNothing_data()
{
    QTest::addColumn<double>("secondAmount");
    QTest::addColumn<bool>("stockTestOn");
    QTest::addColumn<QString>("message");
    QTest::newRow("line without quantity") << 0.0 << false << "P01洗发水 数量应该大于0";
    QTest::newRow("line of -2") << -2.0 << false << "P01洗发水 数量应该大于0";
    // The 9 units alone would fit into the 10 bought. The shortage arises because settling again
    // needs the first line's 2 as well, 11 in all.
    QTest::newRow("shortage") << 9.0 << true << "P01洗发水 库存量不足";
}

void tst_DM_Material_Bills::saleOutFailureWritesNothing()
{
    QFETCH(double, secondAmount);
    QFETCH(bool, stockTestOn);
    QFETCH(QString, message);
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}})));
    const int sale = addSale("000015", "{G-4}", {{m_p, 2, 20}});
    QVERIFY(DM_Material->PostSaleOutBill(sale));
    // Set after the first settlement, so the switch only bears on the second one.
    DM_Material->SetIsMaterialOutOfZero(stockTestOn);

    // The cashier changes the sale and settles again: the failure leaves
    // the first settlement's bills and the stock as they were.
    exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemCode, vhrItemName, decAmount,"
         " decDiscountTotal) values (?, ?, 2, 'P01', '洗发水', ?, 0)",
         {sale, m_p, secondAmount});
    // Taken after the new sale line is in, so any difference later comes from PostSaleOutBill()
    // alone.
    const QStringList before = snapshot();
    try {
        DM_Material->PostSaleOutBill(sale);
        // Reached only if nothing was thrown; QFAIL then ends the test.
        QFAIL("no error");
    } catch (const EKorvaneError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // The failed call must also leave the first settlement's bill live: voiding it without a
    // replacement would put 2 sold units back into stock.
    QCOMPARE(snapshot(), before);
}

void tst_DM_Material_Bills::allotIn()
{
    TDM_Material::TAllotRow row;
    row.ItemId = m_p;
    row.Amount = 2;
    row.TotalMoney = Money::fromInt(30);
    row.Unit = "箱";
    // A box holds 10 pieces: Amount and price are per box, while stock is counted in pieces, so 2
    // boxes raise the stock by 20.
    row.UnitChangeRate = 10;
    // The apostrophe in the key checks that it reaches the database and the later lookups
    // unharmed. The empty annex code shows up as 无 in the remark.
    QVERIFY(DM_Material->PostAllotInBill("x'y", "", {row}));
    QCOMPARE(rows("select intBillType || '|' || vhrOPKey || '|' || intIsAudit || '|' || vhrCustomOwnerName"
                  " || '|' || vhrCustomEmployeeName || '|' || vhrRemark from Material_Bill"),
             QStringList{"8|x'y|1|连锁仓库|库管员|从[连锁仓库][调进]的货品到[本仓库],[附加号:无]"});
    // No price was given in the row, so it is derived from the money: 30.00 / 2 boxes = 15.00 per
    // box.
    QCOMPARE(rows("select printf('%s|%s|%g|%.2f|%.2f|%g|%g', vhrMaterialCode, vhrMaterialName, decAmount,"
                  " decPrice, decTotal, decUnitChangeRate, decStock) from Material_BillEntry"),
             QStringList{"P01|洗发水|2|15.00|30.00|10|20"});
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {m_p}).toDouble(), 20.0);

    QCOMPARE(DM_Material->ListAllotBillIds("x'y").size(), 1);
    QVERIFY(DM_Material->BackOutAllotBills("x'y", "  "));
    // The second argument of BackOutAllotBills() is the text to report on failure; after a success
    // nothing may be shown.
    QCOMPARE(m_messenger->messages, QStringList());
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {m_p}).toDouble(), 0.0);
}

void tst_DM_Material_Bills::allotInKeepsLotMoney_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("money");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("figures"); // stock|cost|money of the product
    // 10.00 / 3 is shown as a cost of 3.33, but the money must stay 10.00 and not become 3 x 3.33
    // = 9.99.
    QTest::newRow("3 units for 10.00") << 3.0 << "10.00" << 1.0 << "3|3.33|10.00";
    QTest::newRow("7 units for 1.00") << 7.0 << "1.00" << 1.0 << "7|0.14|1.00";
    // 3 boxes of 4 make 12 pieces, so the cost per piece is 10.00 / 12 = 0.83, while the money
    // stays 10.00.
    QTest::newRow("3 boxes of 4 for 10.00") << 3.0 << "10.00" << 4.0 << "12|0.83|10.00";
}

// Dividing the money by the amount must not lose cents. The last check multiplies back from the
// stored price to four decimals, so a price rounded to 3.33 would give 9.9900 for 3 units instead
// of 10.0000.
void tst_DM_Material_Bills::allotInKeepsLotMoney()
{
    QFETCH(double, amount);
    QFETCH(QString, money);
    QFETCH(double, rate);
    QFETCH(QString, figures);
    TDM_Material::TAllotRow row;
    row.ItemId = m_p;
    row.Amount = amount;
    // The money is carried as text and parsed, so the same string can also form the expected
    // result below.
    QVERIFY(Money::parse(money, &row.TotalMoney));
    row.UnitChangeRate = rate;
    QVERIFY(DM_Material->PostAllotInBill("D-1", "", {row}));
    QCOMPARE(StockFixture::productFigures(m_p), figures);
    // The lot is worth the money allotted.
    QCOMPARE(value("select printf('%.4f', decStock * decPrice / decUnitChangeRate) from Material_BillEntry")
                 .toString(),
             money + "00");
}

void tst_DM_Material_Bills::allotRefusedAndRollback()
{
    // A row with neither quantity nor price is refused: nothing is written.
    TDM_Material::TAllotRow good;
    good.ItemId = m_q;
    good.Amount = 1;
    good.TotalMoney = Money::fromInt(5);
    TDM_Material::TAllotRow empty;
    empty.ItemId = m_p;
    empty.TotalMoney = Money::fromInt(30);
    const QStringList before = snapshot();
    // The valid row comes first, so refusing the second one must also leave no trace of the first.
    // The refusal is a return value of false, not an exception.
    QVERIFY(!DM_Material->PostAllotInBill("A-1", "7", {good, empty}));
    QCOMPARE(snapshot(), before);
    // A priced row of -2 is refused as well.
    TDM_Material::TAllotRow negative = good;
    negative.Amount = -2;
    negative.Price = Money::fromInt(5);
    QVERIFY(!DM_Material->PostAllotInBill("A-1", "7", {good, negative}));
    QCOMPARE(snapshot(), before);

    // An allot out with an annex code.
    QVERIFY(DM_Material->WriteAllotBill(TDM_Material::AllotOut, "A-2", {good}, "7") > 0);
    // The remark turns round with the direction, from this store to the chain, and carries the
    // annex code 7.
    QCOMPARE(value("select vhrRemark from Material_Bill where vhrOPKey = 'A-2'").toString(),
             QString("从[本仓库][调出]的货品给[连锁仓库],[附加号:7]"));

    // No bill carries this key, so there is nothing to void; that counts as a failure.
    QVERIFY(!DM_Material->BackOutAllotBills("A-404", "调拨确认失败"));
    // An exact comparison of the whole list also shows that the two refused allots above reported
    // nothing through the messenger.
    QCOMPARE(m_messenger->messages, QStringList{"调拨确认失败"});
}

void tst_DM_Material_Bills::takeStockResults()
{
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}, {m_q, 4, 2.50}})));
    // A third product that is counted without a difference and must get no result line.
    const int r = StockFixture::addProduct("P03", "发蜡");
    // Writes a stock-taking with one line per pair of product and difference, in the given order,
    // and returns its id. The same product may occur more than once.
    auto takeStock = [](const QList<std::pair<int, double>>& diffs) {
        // Take-stock codes are unique among live bills.
        exec(
            "insert into Material_TakeStock_Bill (vhrBillCode, dtmBillDate, intAccountYear, intAccountPeriod,"
            " vhrInventorycheckerName, vhrOperatorName, vhrCreateMan, intEditManID, vhrRemark)"
            " values ('T' || (select count(*) + 1 from Material_TakeStock_Bill), '2025-03-04 18:00:00', "
            "2025, 3,"
            " '张敏', '赵强', '库管员', 0, '月末盘点')");
        const int bill = value("select max(intID) from Material_TakeStock_Bill").toInt();
        for (const auto& [product, diff] : diffs)
            exec("insert into Material_TakeStock_BillEntry (intBillID, intMaterialID, vhrMaterialCode,"
                 " vhrMaterialName, decAmountDiff) select ?, intID, vhrCode, vhrName, ? from ProductItem"
                 " where intID = ?",
                 {bill, diff, product});
        return bill;
    };

    // The second line of P01 is merged into one result line of +2.
    const int t = takeStock({{m_p, 3}, {m_q, -1}, {r, 0}, {m_p, -1}});
    DM_Material->WriteTakeStockBills(t, true);
    // Gains go to a bill of type 3, losses to one of type 4 with a positive amount. Both are
    // priced at the product's cost, 8.00 and 2.50. The gain opens a lot with 2 in decStock, the
    // loss has nothing pending.
    QCOMPARE(rows("select printf('%d|%d|%s|%g|%.2f|%.2f|%g|%s|%s|%s', a.intBillType, a.intIsAudit,"
                  " b.vhrMaterialCode, b.decAmount, b.decPrice, b.decTotal, b.decStock, a.dtmBillDate,"
                  " a.vhrCustomOwnerName, a.vhrRemark) from Material_Bill a join Material_BillEntry b"
                  " on a.intID = b.intBillID where a.intTakeStockID = ? order by a.intID",
                  {t}),
             QStringList({"3|1|P01|2|8.00|16.00|2|2025-03-04 18:00:00|张敏|月末盘点",
                          "4|1|P02|1|2.50|2.50|0|2025-03-04 18:00:00|张敏|月末盘点"}));
    // P01: 10 + 2 = 12 at 8.00 = 96.00. P02: 4 - 1 = 3 at 2.50 = 7.50.
    QCOMPARE(StockFixture::productFigures(m_p), QString("12|8.00|96.00"));
    QCOMPARE(StockFixture::productFigures(m_q), QString("3|2.50|7.50"));

    const int gainsOnly = takeStock({{m_q, 2}});
    // With false the bill is written but not audited, and without losses there is no bill of type
    // 4.
    DM_Material->WriteTakeStockBills(gainsOnly, false);
    QCOMPARE(rows("select intBillType || '|' || intIsAudit from Material_Bill where intTakeStockID = ?",
                  {gainsOnly}),
             QStringList{"3|0"});
}

void tst_DM_Material_Bills::deleteBillsUpTo()
{
    // A purchase before the cut whose lot a later sale drew on.
    const QDate cut(2025, 1, 31);
    const int old = StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}}, cut.addDays(-10));
    QVERIFY(DM_Material->AuditBill(old));
    const int used = StockFixture::addBill(TDM_Material::UseOut, {{m_p, 2, 0}}, cut.addDays(-5));
    QVERIFY(DM_Material->AuditBill(used));
    const int later = StockFixture::addBill(TDM_Material::SaleOut, {{m_p, 4, 0}});
    QVERIFY(DM_Material->AuditBill(later));
    const int fresh = StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 5, 10.00}});
    QVERIFY(DM_Material->AuditBill(fresh));
    // Dated on the very second of the cut-off, so its removal proves that the limit is inclusive.
    exec("insert into Material_TakeStock_Bill (vhrBillCode, dtmBillDate) values ('T0', ?)",
         {cut.toString("yyyy-MM-dd") + " 23:59:59"});
    exec("insert into Material_TakeStock_BillEntry (intBillID, intMaterialID) values (?, ?)",
         {value("select max(intID) from Material_TakeStock_Bill"), m_p});
    // 4 left of the first lot at 8.00 (10 - 2 - 4) and 5 at 10.00 make 82.00, and 82.00 / 9 =
    // 9.11.
    QCOMPARE(StockFixture::productFigures(m_p), QString("9|9.11|82.00"));

    // As the data clearing does it: opening balance at the cut-off, then
    // the bills go.
    const TDM_Material::TStockValue atCut = DM_Material->CalcProductStockAt(m_p, cut);
    // Not the 8 units that were on hand that day: the 4 that the later sale drew from the old lot
    // are already off. Opening with 8 would count them twice, as that sale stays.
    QCOMPARE(atCut.Amount, 4.0);
    // The balance has to be worked out and stored while the old bills still exist; once they are
    // gone the amount and cost cannot be taken from them.
    DM_Material->SetProductOpeningBalance(m_p, atCut.Amount, atCut.CostPrice, atCut.StockMoney,
                                          QDateTime(cut, QTime(23, 59, 59)));
    QVERIFY(DM_Material->DeleteBillsUpTo(QDateTime(cut, QTime(23, 59, 59))));
    DM_Material->RecalcProducts({m_p});
    QCOMPARE(rows("select intID from Material_Bill order by intID"),
             QStringList({QString::number(later), QString::number(fresh)}));
    QCOMPARE(value("select count(*) from Material_TakeStock_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry").toInt(), 0);
    // No lot-use record points at a removed entry.
    QCOMPARE(rows("select intID from Material_ProductOutEntry r where intOutBillEntryID > 0 and not exists"
                  " (select 1 from Material_BillEntry b where b.intID = r.intOutBillEntryID)"),
             QStringList());
    // An intOutBillEntryID of -1 stands for the opening balance. The sale's draw is moved there
    // with its amount and price kept, instead of pointing at the deleted purchase.
    QCOMPARE(rows("select printf('%d:%g@%.2f', intOutBillEntryID, decOutAmount, decOutPrice)"
                  " from Material_ProductOutEntry where intBillEntryID = ?",
                  {StockFixture::entryOf(later)}),
             QStringList{"-1:4@8.00"});
    // The figures it had before the clearing: 4 @ 8.00 and 5 @ 10.00.
    QCOMPARE(StockFixture::productFigures(m_p), QString("9|9.11|82.00"));
    verifyInvariants(m_p);
    // The sale-out is still costed at what it left at.
    QVERIFY(TDM_Material::GetSaleOutCost(DMSys->Connection(), m_p, StockFixture::day(), StockFixture::day())
                .contains("decCost=32.0000"));

    // A rebuild of the lots keeps what was drawn on the opening balance;
    // a sale after the clearing takes from it first.
    const int again = StockFixture::addBill(TDM_Material::SaleOut, {{m_p, 1, 0}});
    QVERIFY(DM_Material->AuditBill(again));
    QVERIFY(DM_Material->RebuildProductLots(m_p));
    // 4 from the opening balance and 5 from the later purchase, less the 1 just sold, make 8.
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {m_p}).toDouble(), 8.0);
    verifyInvariants(m_p);

    // Voiding the later sale gives its units back to the opening balance:
    // the stock is what it would have been without the cut.
    QVERIFY(DM_Material->BackOutBill(later));
    // The opening balance held 4, the new sale took 1 and the voided sale returns 4: 7 at 8.00 =
    // 56.00.
    QCOMPARE(value("select printf('%g|%.2f', decBeginAmount, decBeginMoney) from ProductAccount"
                   " where intProductID = ?",
                   {m_p})
                 .toString(),
             QString("7|56.00"));
    // 7 on the opening balance and the 5 of the later purchase.
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {m_p}).toDouble(), 12.0);
    verifyInvariants(m_p);
}

void tst_DM_Material_Bills::deleteBillsUpToAllOrNothing()
{
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}}, QDate(2024, 6, 1))));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::SaleOut, {{m_p, 3, 0}})));
    // The trigger below fires per deleted row, so a stock-taking before the cut-off is needed for
    // the deletion to fail at all.
    exec("insert into Material_TakeStock_Bill (vhrBillCode, dtmBillDate) values ('T0', '2024-06-02 "
         "00:00:00')");
    // Makes the database refuse one part of the clearing, so that whatever else the call had
    // already changed must be rolled back.
    exec("create trigger fail_take_stock before delete on Material_TakeStock_Bill"
         " begin select raise(abort, 'disk full'); end");
    const QStringList before = snapshot();
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DM_Material->DeleteBillsUpTo(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))));
    QCOMPARE(snapshot(), before);
    // The row that could not be deleted is still there, which ties the failure to the trigger's
    // table.
    QCOMPARE(value("select count(*) from Material_TakeStock_Bill").toInt(), 1);
}

KORVANE_TEST_MAIN(tst_DM_Material_Bills)

} // namespace tst_DM_Material_Bills_unit
#include "tst_DM_Material_Bills.moc"
