// The rows of the stock report lists and the texts of the stock alert.
#include "stock/tests/StockFixture.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/ParallelRead.h"
#include "core/testsupport/TestRegistry.h"
#include "online/RecordTable.h"
#include "stock/MaterialReports.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace tst_MaterialReports_unit {

using TestSql::exec;

// The rows of a report as "a|b|c" over the fields asked for; empty values
// stay empty, numbers are written with up to four decimals.
QStringList reportRows(const TMaterialReports::TSql& sql, const QStringList& fields)
{
    // Fields are read by name from the statement's result, so a test can ask for some of the
    // columns, in an order of its own.
    QSqlQuery q(DMSys->Connection());
    if (!q.prepare(sql.Text)) {
        // qFail only records the failure and comes back, so the function has to leave by itself.
        // The empty list then fails the caller's comparison as well, with the database's message
        // already logged.
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
        return {};
    }
    // Each pair is a placeholder name and its value. They are bound by name after prepare and
    // before exec, so the order of the pairs doesn't matter.
    for (const auto& p : sql.Params)
        q.bindValue(p.first, p.second);
    if (!q.exec()) {
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
        return {};
    }
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (const QString& f : fields) {
            const QVariant v = q.value(f);
            if (v.isNull())
                row << QString();
            else if (v.typeId() == QMetaType::Double)
                row << QString::number(v.toDouble(), 'g', 10);
            else
                row << v.toString();
        }
        // An empty cell keeps its separators, so "A1||||" is a code followed by four empty
        // figures.
        out << row.join('|');
    }
    return out;
}

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data, if there is one. init and cleanup run around every single row, so no test sees
// the bills or products of another.
class tst_MaterialReports : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<StockFixture>(); }
    void cleanup()
    {
        // A failed QCOMPARE leaves its test at once, so the limit of 4 or 1 parts set by some
        // tests is put back here and not at their end. Otherwise it would carry over into the
        // tests that follow.
        ParallelRead::SetMaxPartsForTesting(0);
        m_f.reset();
    }

    void statisticsOfAMonthWithoutMovements();
    void statisticsBalanceInBaseUnits();
    void statisticsCondition();
    void statisticsOfYearsReadInParts();
    void productTotalsCostOfIssuedLines_data();
    void productTotalsCostOfIssuedLines();
    void productTotalsCostPerBaseUnit_data();
    void productTotalsCostPerBaseUnit();
    void productTotalsDatesAndVoidMark();
    void productTotalsOddLines();
    void productTotalsReadInParts_data();
    void productTotalsReadInParts();
    void stockListShowsActiveProducts();
    void readListGivesTheQuerysCells();
    void alertListsProductsUnderTheirLimit();
    void alertTexts();

private:
    // Owned here and made anew for each test. The static StockFixture helpers and DMSys are used
    // while it exists.
    std::unique_ptr<StockFixture> m_f;
};

void tst_MaterialReports::statisticsOfAMonthWithoutMovements()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    StockFixture::addProduct("B1", "护发素");
    // C1 is stopped below and must be missing from both lists, while B1, which has no bill at all,
    // must still be listed.
    const int stopped = StockFixture::addProduct("C1", "停用品");
    exec("update ProductItem set bitIsStop = 1 where intID = ?", {stopped});
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 4, 2}}, QDate(2025, 1, 10))));
    // The figures are empty, not 0, where no line counts. In February A1 reads "4|||4": 4 opening
    // from the January bill, nothing in, nothing out, 4 closing.
    const QStringList fields = {"intYear",     "intMonth",     "vhrCode",     "decLastAmount",
                                "decInAmount", "decOutAmount", "decEndAmount"};
    // Before any bill: every active product, empty figures.
    QCOMPARE(reportRows(TMaterialReports::StockStatistics(DMSys->Connection(), 2024, 12), fields),
             QStringList({"2024|12|A1||||", "2024|12|B1||||"}));
    // A later month: what came before is the opening and the closing stock.
    QCOMPARE(reportRows(TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 2), fields),
             QStringList({"2025|2|A1|4|||4", "2025|2|B1||||"}));
}

void tst_MaterialReports::statisticsBalanceInBaseUnits()
{
    // The stock lines give product, amount, price and, if present, the unit rate. The purchase of
    // 28 February is the opening stock, and the bills of 1 and 31 March check that both ends of
    // the month belong to it.
    const int a = StockFixture::addProduct("A1", "洗发水");
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 10, 2}}, QDate(2025, 2, 28))));
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{a, 1, 24, 6}}, QDate(2025, 3, 1))));
    // An issue of 2 at a unit rate of 2 takes 4 base units.
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::UseOut, {{a, 2, 3, 2}}, QDate(2025, 3, 31))));
    // Unaudited and next-month bills count nowhere in March.
    StockFixture::addBill(TDM_Material::UseOut, {{a, 1, 3}}, QDate(2025, 3, 10));
    // This bill is audited, so only its date keeps it out of March. The one before it has a March
    // date and is kept out only by not being audited.
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::UseOut, {{a, 1, 3}}, QDate(2025, 4, 1))));
    const QStringList rows = reportRows(TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 3),
                                        {"decLastAmount", "decInAmount", "decOutAmount", "decEndAmount"});
    // Opening 10, in 1 x 6 = 6, out 2 x 2 = 4, closing 10 + 6 - 4 = 12. Leaving out the unit rates
    // would give 10|1|2|9.
    QCOMPARE(rows, QStringList{"10|6|4|12"});
}

void tst_MaterialReports::statisticsCondition()
{
    StockFixture::addProduct("A1", "洗发水");
    StockFixture::addProduct("B1", "护发素");
    // A condition of the builder: its value is bound, never SQL text.
    const auto sql = TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 3, "\"vhrName\" = :qv1",
                                                       {{":qv1", QStringLiteral("护发素' or '1'='1")}});
    // No product has this whole text as its name, so nothing is listed. Pasted between quotes into
    // the statement, the same text would make the condition true for every product.
    QCOMPARE(reportRows(sql, {"vhrCode"}), QStringList());
    // The same condition with a plain name finds B1, which shows that the empty list above comes
    // from the value and not from a condition that never matches.
    const auto named = TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 3, "\"vhrName\" = :qv1",
                                                         {{":qv1", "护发素"}});
    QCOMPARE(reportRows(named, {"vhrCode"}), QStringList{"B1"});
}

void tst_MaterialReports::statisticsOfYearsReadInParts()
{
    // A: whole amounts; B: amounts with decimals, bought by the box of 4;
    // C: bought on the first day and on a bill without a date; D: no lines.
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素");
    const int c = StockFixture::addProduct("C1", "发蜡");
    StockFixture::addProduct("D1", "精油");
    // Sets the audit mark by an update instead of calling AuditBill, which is enough for the
    // statistics to count the lines. The bill's id is returned so that a caller can go on to
    // change its date or mark it void.
    const auto audited = [](int type, const QList<StockLine>& lines, const QDate& date) {
        const int bill = StockFixture::addBill(type, lines, date);
        exec("update Material_Bill set intIsAudit = 1 where intID = ?", {bill});
        return bill;
    };
    // The years up to December 2025 in four parts; lines on the first and
    // the last day of each (the last part's last day is in the month).
    ParallelRead::SetMaxPartsForTesting(4);
    // The split is taken here to learn the borders of the parts, as a line on a border is the one
    // that could be dropped or counted twice. The size is checked because the figures below rest
    // on the loop running four times.
    const QList<ParallelRead::Part> parts = ParallelRead::Split(QDate(2016, 1, 4), QDate(2025, 12, 31));
    QCOMPARE(parts.size(), 4);
    audited(TDM_Material::BuyIn, {{a, 100, 1}, {c, 3, 1}}, parts.first().first);
    for (const ParallelRead::Part& p : parts) {
        audited(TDM_Material::BuyIn, {{a, 5, 1}, {b, 1.25, 8, 4}}, p.first);
        audited(TDM_Material::UseOut, {{a, 2, 1}, {b, 0.5, 1}}, p.last);
    }
    audited(TDM_Material::UseOut, {{a, 1, 1}}, QDate(2025, 12, 1));
    audited(TDM_Material::BuyIn, {{b, 0.1, 1}}, QDate(2025, 12, 31));
    // A bill with an empty date belongs to the opening stock. C1 therefore opens with 3 + 7 = 10.
    exec("update Material_Bill set dtmBillDate = '' where intID = ?",
         {audited(TDM_Material::BuyIn, {{c, 7, 1}}, QDate(2020, 1, 1))});
    // Counted nowhere: not audited, voided, after the month.
    StockFixture::addBill(TDM_Material::BuyIn, {{a, 1000, 1}}, QDate(2020, 6, 1));
    // The bill is audited first, so the void mark alone keeps it out. The amount of 1000 would
    // stand out in any figure it slipped into.
    exec("update Material_Bill set intBackOut = 1 where intID = ?",
         {audited(TDM_Material::BuyIn, {{a, 1000, 1}}, QDate(2021, 6, 1))});
    audited(TDM_Material::BuyIn, {{a, 1000, 1}}, QDate(2026, 1, 1));

    const QStringList fields = {"vhrCode", "decLastAmount", "decInAmount", "decOutAmount", "decEndAmount"};
    const QStringList inParts =
        reportRows(TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 12), fields);
    // The statement is built again after the limit changes, so the second reading is made with one
    // part over the same stored lines.
    ParallelRead::SetMaxPartsForTesting(1);
    const QStringList inOne =
        reportRows(TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 12), fields);
    // Comparing the two readings shows a fault of the split even if the expected figures below
    // were changed along with the data.
    QCOMPARE(inParts, inOne);
    // A1 opens with 100 + 4 x 5 - 3 x 2 = 114; December takes 2 + 1 = 3 and leaves 111. B1 opens
    // with 4 x 1.25 x 4 - 3 x 0.5 = 18.5, then 0.1 comes in, 0.5 goes out and 18.1 is left. The
    // fourth issue of each falls on 31 December and so counts in the month.
    QCOMPARE(inParts, QStringList({"A1|114||3|111", "B1|18.5|0.1|0.5|18.1", "C1|10|||10", "D1||||"}));
}

void tst_MaterialReports::productTotalsCostOfIssuedLines_data()
{
    QTest::addColumn<int>("type");
    // The row holds the figures in the order the test asks for them. For all types: out 4 + 3 = 7
    // for 20 + 9.5 = 29.5, cost 4 x 2 + 3 x 7.5 = 30.5, and the last two are in minus out, 10 - 7
    // = 3 and 20 - 29.5 = -9.5.
    QTest::addColumn<QString>("row");
    // Purchase 10 at 2, sale-out 4 at 5 drawn from that lot (cost 2), and a
    // requisition of 3 that found no lot (costed at the product's 7.5 with
    // no type chosen, at 0 with its type chosen).
    QTest::newRow("all types") << 0 << "所有|10|20|7|29.5|30.5|3|-9.5";
    // With one outgoing type chosen nothing comes in, so the two balances are the outgoing figures
    // with a minus sign. The cost is 4 x 2 = 8, from the purchase price and not the selling price
    // of 5.
    QTest::newRow("sale-out") << 2 << "销售出库单|0|0|4|20|8|-4|-20";
    QTest::newRow("requisition") << 7 << "领用出库单|0|0|3|9.5|0|-3|-9.5";
}

void tst_MaterialReports::productTotalsCostOfIssuedLines()
{
    QFETCH(int, type);
    QFETCH(QString, row);
    const int a = StockFixture::addProduct("A1", "洗发水");
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 10, 2}})));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::SaleOut, {{a, 4, 5}})));
    const int use = StockFixture::addBill(TDM_Material::UseOut, {{a, 3, 9.5 / 3}});
    QVERIFY(DM_Material->AuditBill(use));
    // 9.5 / 3 has no exact value, so the line's total is written outright and the expected 9.5
    // doesn't depend on rounding.
    exec("update Material_BillEntry set decTotal = 9.5 where intBillID = ?", {use});
    // Must come after the audit, which writes the lot records. Without one the issued line has no
    // lot price, and the report has to cost it in another way.
    exec("delete from Material_ProductOutEntry where intBillEntryID = ?", {StockFixture::entryOf(use)});
    exec("update ProductItem set decCostPrice = 7.5 where intID = ?", {a});
    QStringList names, ids;
    TMaterialReports::ListBillTypes(names, ids);
    QCOMPARE(names.size(), 9);
    // ListBillTypes fills two lists in step, so the position of an id gives its name. With type 0
    // the name passed is empty, and the report's row still has to read 所有.
    const QString typeName = type > 0 ? names.at(ids.indexOf(QString::number(type))) : QString();
    const QStringList rows =
        reportRows(TMaterialReports::ProductTotals(DMSys->Connection(), type, typeName, StockFixture::day(),
                                                   StockFixture::day()),
                   {"vhrBillType", "decInAmount", "decInTotal", "decOutAmount", "decOutTotal", "decOutCost",
                    "decAmount", "decTotal"});
    QCOMPARE(rows, QStringList{row});
}

void tst_MaterialReports::productTotalsCostPerBaseUnit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("total");
    // X: a box of 12 bought at 120.00 and returned to the supplier; Y: a box
    // of 7 bought at 7.00, one piece sold; Z: a box of 3 bought at 10.00
    // (3.33 and a third a piece), two pieces sold. Lines are counted in
    // pieces, each at its lot's price per piece.
    QTest::newRow("all types") << 0 << QStringList{"X|12|120", "Y|1|1", "Z|2|6.666666667"} << "127.67";
    // The box goes back as 12 pieces at 120 / 12 = 10 each, so the cost is 120. Taking the box
    // price for each piece would give 1,440.
    QTest::newRow("return to supplier") << 6 << QStringList{"X|12|120"} << "120.00";
    // Y costs 7 / 7 = 1 and Z costs 2 x 10 / 3 = 6.666666667, the ten significant digits
    // reportRows writes. X has no sale-out line and isn't listed.
    QTest::newRow("sale-out") << 2 << QStringList{"Y|1|1", "Z|2|6.666666667"} << "7.67";
}

void tst_MaterialReports::productTotalsCostPerBaseUnit()
{
    QFETCH(int, type);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    const int x = StockFixture::addProduct("X", "精油", 12);
    const int y = StockFixture::addProduct("Y", "发蜡", 7);
    const int z = StockFixture::addProduct("Z", "发胶", 3);
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{x, 1, 120, 12}})));
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{y, 1, 7, 7}, {z, 1, 10, 3}})));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::CompanyBackOut, {{x, 1, 120, 12}})));
    // These lines carry no unit rate, so their amounts are pieces: 1 of Y and 2 of Z, out of boxes
    // of 7 and 3.
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::SaleOut, {{y, 1, 3}, {z, 2, 5}})));
    const TMaterialReports::TSql sql = TMaterialReports::ProductTotals(
        DMSys->Connection(), type, QStringLiteral("类型"), StockFixture::day(), StockFixture::day());
    QCOMPARE(reportRows(sql, {"vhrCode", "decOutAmount", "decOutCost"}), rows);
    // The costs are also added up as money, which is written with two decimals: 1 + 6.666666667
    // reads "7.67", and with X's 120 it reads "127.67".
    Money sum;
    for (const QString& cost : reportRows(sql, {"decOutCost"}))
        sum += Money::fromDouble(cost.toDouble());
    QCOMPARE(sum.toString(), total);
}

void tst_MaterialReports::productTotalsDatesAndVoidMark()
{
    // The three bills bring in 1, 2 and 4, so each possible sum tells which of them were counted.
    // From 2 to 4 March only the second counts, giving 2; with an invalid first day the first
    // joins it, giving 3, although the last day is valid.
    const int a = StockFixture::addProduct("A1", "洗发水");
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 1, 2}}, QDate(2025, 3, 1))));
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 2, 2}}, QDate(2025, 3, 4))));
    const int unmarked = StockFixture::addBill(TDM_Material::BuyIn, {{a, 4, 2}}, QDate(2025, 3, 4));
    QVERIFY(DM_Material->AuditBill(unmarked));
    // A void mark of null is not the same as 0: this bill is audited and within the dates, yet its
    // 4 must not show up in either sum.
    exec("update Material_Bill set intBackOut = null where intID = ?", {unmarked});
    const QStringList f = {"decInAmount"};
    QCOMPARE(reportRows(TMaterialReports::ProductTotals(DMSys->Connection(), 0, {}, QDate(2025, 3, 2),
                                                        QDate(2025, 3, 4)),
                        f),
             QStringList{"2"});
    // Without valid dates every day counts.
    QCOMPARE(reportRows(
                 TMaterialReports::ProductTotals(DMSys->Connection(), 0, {}, QDate(), QDate(2025, 3, 4)), f),
             QStringList{"3"});
    // The caption takes the type's name and both dates as ready texts and puts them in unchanged.
    QCOMPARE(TMaterialReports::ProductTotalsCaption("所有", "2025-03-02", "2025-03-04"),
             QString("单据类型是所有 单据日期是从2025-03-02到2025-03-04"));
}

void tst_MaterialReports::productTotalsOddLines()
{
    // A: two lots (1 at 2, 5 at 9), a sale-out of 3 drawn from both and
    // costed at the first lot's price, and a line of neither direction;
    // B: bought, then the product was deleted.
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素");
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 1, 2}})));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 5, 9}, {b, 2, 4}})));
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{a, 3, 5}});
    QVERIFY(DM_Material->AuditBill(sale));
    // Two lot records behind one line are the point of this test: a report that counted the line
    // once for each of them would show 6 issued instead of 3. The check makes sure the audit
    // really drew from both lots.
    QCOMPARE(TestSql::value("select count(*) from Material_ProductOutEntry where intBillEntryID = ?",
                            {StockFixture::entryOf(sale)})
                 .toInt(),
             2);
    const int odd = StockFixture::addBill(TDM_Material::UseOut, {{a, 1, 3}});
    QVERIFY(DM_Material->AuditBill(odd));
    // Changed only after the audit, so that the bill is a regular audited one except for its
    // direction. Its amount of 1 must appear neither as incoming nor as outgoing.
    exec("update Material_BillEntry set intProperty = 0 where intBillID = ?", {odd});
    // B1's purchase line stays stored, but without the product there is no row for it, in either
    // of the two reports below.
    exec("delete from ProductItem where intID = ?", {b});
    const QStringList fields = {"vhrCode",     "decInAmount", "decInTotal", "decOutAmount",
                                "decOutTotal", "decOutCost",  "decAmount",  "decTotal"};
    for (int type : {0, 2}) {
        const QStringList rows =
            reportRows(TMaterialReports::ProductTotals(DMSys->Connection(), type, "类型", StockFixture::day(),
                                                       StockFixture::day()),
                       fields);
        // In 1 + 5 = 6 for 1 x 2 + 5 x 9 = 47, out 3 for 3 x 5 = 15, cost 3 x 2 = 6, balances 3
        // and 32. Costing each piece by its own lot would give 2 + 2 x 9 = 20.
        QCOMPARE(rows, type == 0 ? QStringList{"A1|6|47|3|15|6|3|32"} : QStringList{"A1|0|0|3|15|6|-3|-15"});
    }
}

void tst_MaterialReports::productTotalsReadInParts_data()
{
    QTest::addColumn<int>("type");
    // Each cell is the value's type and the value, from decInAmount on. A1 takes in 100 + 4 x 5 =
    // 120 and gives out 4 x 2 = 8 for 24. B1 takes in 4 x 1.25 x 4 = 20, a double because of its
    // decimals, for 4 x 8 = 40, and gives out 4 x 0.5 = 2 at a cost of 2 x 2 = 4. C1's issue costs
    // 3 x 2.5 = 7.5.
    QTest::addColumn<QStringList>("rows");
    // A: whole amounts, every lot at 1; B: amounts with decimals, boxes of
    // 4 bought at 8 (2 a piece); C: only in the last part, an issue without
    // lot records (the product's 2.5 with no type chosen); D: only in the
    // first part; E: no lines.
    QTest::newRow("all types") << 0
                               << QStringList{
                                      "A1|qlonglong:120|qlonglong:120|qlonglong:8|qlonglong:24|"
                                      "qlonglong:8|qlonglong:112|qlonglong:96",
                                      "B1|double:20|qlonglong:40|double:2|double:6|double:4|double:18|"
                                      "double:34",
                                      "C1|qlonglong:4|qlonglong:6|qlonglong:3|qlonglong:6|double:7.5|"
                                      "qlonglong:1|qlonglong:0",
                                      "D1|qlonglong:3|qlonglong:3|qlonglong:0|qlonglong:0|"
                                      "qlonglong:0|qlonglong:3|qlonglong:3"};
    // Only A1 and B1 have sale-out lines, so C1 and D1 are left out altogether, not shown with
    // zeros.
    QTest::newRow("sale-out") << 2
                              << QStringList{
                                     "A1|qlonglong:0|qlonglong:0|qlonglong:8|qlonglong:24|qlonglong:8|"
                                     "qlonglong:-8|qlonglong:-24",
                                     "B1|qlonglong:0|qlonglong:0|double:2|double:6|double:4|double:-2|"
                                     "double:-6"};
}

void tst_MaterialReports::productTotalsReadInParts()
{
    QFETCH(int, type);
    QFETCH(QStringList, rows);
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素", 4);
    const int c = StockFixture::addProduct("C1", "发蜡");
    const int d = StockFixture::addProduct("D1", "精油");
    StockFixture::addProduct("E1", "发胶");
    // This goes through AuditBill because the costs need the lot records it writes. The failure is
    // reported by qFail, since QVERIFY leaves with a bare return, which a function that gives back
    // an id can't use.
    const auto audited = [](int billType, const QList<StockLine>& lines, const QDate& date) {
        const int bill = StockFixture::addBill(billType, lines, date);
        if (!DM_Material->AuditBill(bill))
            QTest::qFail("the bill was not audited", __FILE__, __LINE__);
        return bill;
    };
    // Ten years in four parts; lines on the first and the last day of each.
    ParallelRead::SetMaxPartsForTesting(4);
    // The same two dates go to Split here and to the report below, so the bills made from the
    // parts lie at the very ends of the range.
    const QDate first(2016, 1, 4), last(2025, 12, 31);
    const QList<ParallelRead::Part> parts = ParallelRead::Split(first, last);
    QCOMPARE(parts.size(), 4);
    // All purchases of A1, even those that mustn't be counted, are priced at 1. Its cost is
    // therefore 8 whichever lots the sales draw from.
    audited(TDM_Material::BuyIn, {{a, 100, 1}, {d, 3, 1}}, first);
    for (const ParallelRead::Part& p : parts) {
        audited(TDM_Material::BuyIn, {{a, 5, 1}, {b, 1.25, 8, 4}}, p.first);
        audited(TDM_Material::SaleOut, {{a, 2, 3}, {b, 0.5, 3}}, p.last);
    }
    audited(TDM_Material::BuyIn, {{c, 4, 1.5}}, parts.last().first);
    const int use = audited(TDM_Material::UseOut, {{c, 3, 2}}, parts.last().last);
    // As the lot record goes only after the audit, C1 is left with an issue costed at the
    // product's own price, set in the next statement.
    exec("delete from Material_ProductOutEntry where intBillEntryID = ?", {StockFixture::entryOf(use)});
    exec("update ProductItem set decCostPrice = 2.5 where intID = ?", {c});
    // Counted nowhere: before the first day, after the last, not audited,
    // voided.
    audited(TDM_Material::BuyIn, {{a, 1000, 1}}, first.addDays(-1));
    // One day past the range, as the bill before it lies one day ahead of it, so a border that is
    // off by a single day adds 1000 to A1.
    audited(TDM_Material::BuyIn, {{a, 1000, 1}}, last.addDays(1));
    StockFixture::addBill(TDM_Material::BuyIn, {{a, 1000, 1}}, QDate(2020, 6, 1));
    exec("update Material_Bill set intBackOut = 1 where intID = ?",
         {audited(TDM_Material::BuyIn, {{a, 1000, 1}}, QDate(2021, 6, 1))});

    // Every figure with its type: a sum of whole values stays whole.
    const auto typedRows = [&] {
        // The statement is built inside the lambda, so each call makes it under the part limit in
        // force at that moment.
        const TMaterialReports::TSql sql =
            TMaterialReports::ProductTotals(DMSys->Connection(), type, "类型", first, last);
        QSqlQuery q(DMSys->Connection());
        // An error is returned as the only row, so the failed comparison prints the database's
        // message.
        if (!q.prepare(sql.Text))
            return QStringList{q.lastError().text()};
        for (const auto& p : sql.Params)
            q.bindValue(p.first, p.second);
        if (!q.exec())
            return QStringList{q.lastError().text()};
        QStringList out;
        while (q.next()) {
            QStringList cells{q.value("vhrCode").toString()};
            // Takes every column from decInAmount to the last one, so a figure added at the end of
            // the report changes the rows expected above.
            for (int f = q.record().indexOf("decInAmount"); f < q.record().count(); ++f)
                cells << QString::fromLatin1(q.value(f).typeName()) + QLatin1Char(':') +
                             QString::number(q.value(f).toDouble(), 'g', 12);
            out << cells.join('|');
        }
        return out;
    };
    // Values and types must both agree between four parts and one: adding up partial sums could
    // turn a whole number into a double without changing its value.
    const QStringList inParts = typedRows();
    ParallelRead::SetMaxPartsForTesting(1);
    const QStringList inOne = typedRows();
    QCOMPARE(inParts, inOne);
    QCOMPARE(inParts, rows);
}

void tst_MaterialReports::stockListShowsActiveProducts()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素");
    // The product stores the id of its unit and the list must show the unit's name. max(intID)
    // picks the row just inserted.
    exec("insert into BaseData (vhrName) values ('瓶')");
    exec("update ProductItem set intUnit = (select max(intID) from BaseData), decTotalAmount = 3 where intID "
         "= ?",
         {a});
    // B1 is stopped and has to disappear from the list, although it is otherwise an ordinary
    // product.
    exec("update ProductItem set bitIsStop = 1 where intID = ?", {b});
    QCOMPARE(reportRows(TMaterialReports::StockList(), {"vhrCode", "vhrUnit", "decTotalAmount"}),
             QStringList{"A1|瓶|3"});
}

// The lists read whole hold what a query of the same statement gives: its
// columns with the type codes the condition dialog reads off a query, and
// every cell null or not, of the same type and value.
void tst_MaterialReports::readListGivesTheQuerysCells()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素", 12);
    StockFixture::addProduct("C1", "发蜡");
    exec("insert into BaseData (vhrName) values ('瓶')");
    // Only A1 gets a unit, so the stock list has both a filled and a null unit to compare, and 2.5
    // gives it an amount with decimals.
    exec("update ProductItem set intUnit = (select max(intID) from BaseData), decTotalAmount = 2.5"
         " where intID = ?",
         {a});
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 1, 2}, {b, 1, 120, 12}})));
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::SaleOut, {{a, 1, 5}})));
    // The statements differ in their columns, in having bound values of a condition and in having
    // rows at all, so that ReadList is held against a plain query in each of these cases.
    const QList<TMaterialReports::TSql> lists = {
        TMaterialReports::ProductTotals(DMSys->Connection(), 0, {}, StockFixture::day(), StockFixture::day()),
        TMaterialReports::ProductTotals(DMSys->Connection(), 2, "销售出库", StockFixture::day(),
                                        StockFixture::day()),
        TMaterialReports::StockStatistics(DMSys->Connection(), 2025, 3),
        TMaterialReports::StockList("\"vhrCode\" <> :qv1", {{":qv1", "C1"}}),
        // No row: the columns all the same.
        TMaterialReports::ProductTotals(DMSys->Connection(), 0, {}, QDate(2024, 1, 1), QDate(2024, 1, 1))};
    for (int n = 0; n < 2; ++n) { // the second time through kept statements
        for (const TMaterialReports::TSql& sql : lists) {
            const std::unique_ptr<TRecordTable> table = TMaterialReports::ReadList(DMSys->Connection(), sql);
            QSqlQuery q(DMSys->Connection());
            QVERIFY(q.prepare(sql.Text));
            for (const auto& p : sql.Params)
                q.bindValue(p.first, p.second);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            const QSqlRecord columns = q.record();
            // Checked before the loop, which uses one index for the columns of both sides.
            QCOMPARE(table->columnCount(), columns.count());
            for (int c = 0; c < columns.count(); ++c) {
                QCOMPARE(DataSetFields::fieldName(table.get(), c), columns.fieldName(c));
                QCOMPARE(DataSetFields::schemaTypeCode(table.get(), c),
                         DataSetFields::schemaTypeCode(columns.field(c)));
            }
            // Declared outside the loop because the number of rows read is needed after it.
            int row = 0;
            for (; q.next(); ++row) {
                // Stops the test when the table has fewer rows than the query, before a cell that
                // isn't there is read.
                QVERIFY(row < table->rowCount());
                for (int c = 0; c < columns.count(); ++c) {
                    const QVariant want = q.value(c);
                    const QVariant got = table->data(table->index(row, c), Qt::EditRole);
                    // Names the failing cell by the start of its statement, its row and its
                    // column, since the same checks run for every cell of every list.
                    const QByteArray where = sql.Text.left(30).toUtf8() + " row " + QByteArray::number(row) +
                                             " " + columns.fieldName(c).toUtf8();
                    QVERIFY2(got.isNull() == want.isNull(), where.constData());
                    if (!want.isNull()) {
                        // The type is compared on its own because QVariant's == converts between
                        // numbers: a whole 2 and a double 2.0 would pass as equal.
                        QVERIFY2(got.typeId() == want.typeId(), where.constData());
                        QVERIFY2(got == want, where.constData());
                    }
                }
            }
            // Catches rows the table has beyond those of the query. For the list without rows the
            // loop above never runs, and this requires a row count of 0.
            QCOMPARE(table->rowCount(), row);
        }
    }
    // A1 and B1 have lines on that day and C1 has none, so two rows are expected. This also makes
    // sure the comparison above had rows to work on.
    QCOMPARE(TMaterialReports::ReadList(DMSys->Connection(), lists.at(0))->rowCount(), 2);
    // A statement that does not run raises the database's message.
    QVERIFY_THROWS_EXCEPTION(
        EKorvaneError, TMaterialReports::ReadList(DMSys->Connection(), {"select nothing from nowhere", {}}));
}

void tst_MaterialReports::alertListsProductsUnderTheirLimit()
{
    const struct
    {
        const char* code;
        // Kept as QVariant so that a limit can be missing: QVariant() is stored as null.
        QVariant stock, limit;
    } products[] = {{"C1", 3.0, 5.0}, {"A1", 5.0, 5.0}, {"B1", 1.0, QVariant()}, {"D1", 0.5, 1.0}};
    for (const auto& p : products) {
        const int id = StockFixture::addProduct(p.code, QString::fromLatin1(p.code));
        exec("update ProductItem set decTotalAmount = ?, decLowerLimit = ? where intID = ?",
             {p.stock, p.limit, id});
    }
    // The stock has to be below the limit, not at it: A1 with 5 of 5 is left out, and so is B1,
    // which has no limit. C1 with 3 of 5 and D1 with 0.5 of 1 remain.
    QCOMPARE(reportRows(TMaterialReports::StockAlert(), {"vhrCode", "decTotalAmount", "decLowerLimit"}),
             QStringList({"C1|3|5", "D1|0.5|1"}));
    // The condition narrows the alert and doesn't replace it: C1 is under its limit too but is
    // filtered out by its code.
    QCOMPARE(reportRows(TMaterialReports::StockAlert("\"vhrCode\" = :qv1", {{":qv1", "D1"}}), {"vhrCode"}),
             QStringList{"D1"});
}

void tst_MaterialReports::alertTexts()
{
    QCOMPARE(TMaterialReports::AlertProductText("A", 3, 5), QString("[A,库存量=3.00,下限=5.00]"));
    // Figures have two decimals and a comma between the thousands, so 1234.5 is written 1,234.50.
    QCOMPARE(TMaterialReports::AlertProductText("B", 1234.5, 2000),
             QString("[B,库存量=1,234.50,下限=2,000.00]"));
    QCOMPARE(TMaterialReports::AlertOneText("[A,库存量=3.00,下限=5.00]", "雅丝"),
             QString("[A,库存量=3.00,下限=5.00].雅丝"));
    // The text for several products starts with their number and joins their texts with
    // semicolons, and the name closes it after a full stop.
    QCOMPARE(TMaterialReports::AlertAllText({"[A]", "[B]", "[C]"}, "雅丝"),
             QString("库存报警:3个.[A];[B];[C].雅丝"));
    // With no products the result is an empty text, not a message about 0 products.
    QCOMPARE(TMaterialReports::AlertAllText({}, "雅丝"), QString());
}

KORVANE_TEST_MAIN(tst_MaterialReports)

} // namespace tst_MaterialReports_unit
#include "tst_MaterialReports.moc"
