// The entry rules of the classic sale bill: an item filling an entry, the
// amounts following each edit, the discount limits, the stock check, the
// employee lookups and deleting an entry with its serving employees.
#include "core/BatchDataSet.h"
#include "core/Errors.h"
#include "sales/ClassicEntries.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_ClassicEntries_unit {

using namespace AccountTest;

// Drives the static TClassicEntries calls against the bill held by DM_Sale and compares the
// resulting lines, error texts and table counts. QtTest runs init before each test function and
// each data row of cellEdits, so every case starts from a fresh SaleFixture with the same service
// and product. The entry tests then create a bill with newBill or open a stored one, edit cells by
// kind, row and field name, and read the line back. Kind 0 addresses services and kind 1 products.
// The pick list test needs no bill.
class tst_ClassicEntries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void serviceItemFillsEntry();
    void cellEdits_data();
    void cellEdits();
    void productStockIsChecked();
    void employeeBringsHisCommission();
    void deletedEntryTakesItsEmployeesWithTheSave();
    void pickListsLeaveStoppedAndNotForSale();

private:
    // A new classic bill with its empty service and product entries.
    void newBill();
    static QString entry(int kind, int row = 0);

    // Released in cleanup, so the old fixture is destroyed before init constructs the next.
    // Assigning in init alone would build the new one while the old one still existed.
    std::unique_ptr<SaleFixture> m_fx;
    // Item ids, filled again by init for each case.
    int m_service = 0;
    int m_product = 0;
};

void tst_ClassicEntries::init()
{
    m_fx = std::make_unique<SaleFixture>();
    const int unit = SaleTest::baseData("次");
    m_service = SaleTest::item("S01", "剪发", 0, 50, "JF", 0, 0, unit);
    m_product = SaleTest::item("P01", "洗发水", 1, 30, "XFS");
    // Sets the size and commission that the SaleTest::item call above does not pass.
    // serviceItemFillsEntry expects 500ml and type 19 on the product line.
    exec("update ProductItem set vhrSpec = '500ml', intGainType = 19, decGainValue = 10 where intID = ?",
         {m_product});
}

void tst_ClassicEntries::cleanup()
{
    m_fx.reset();
}

// Switches the new mode off in both the data module and the fixture's window before the bill is
// created. Tests call this themselves because some must prepare data first, as cellEdits does with
// the item price.
void tst_ClassicEntries::newBill()
{
    DM_Sale->SetNewMode(false);
    m_fx->window.newMode = false;
    QVERIFY(DM_Sale->NewBill());
}

// Renders one line as text so that a single comparison covers all five figures. Three pieces at 30
// without discount read 3.00|30.00|90.00|1.00|90.00.
QString tst_ClassicEntries::entry(int kind, int row)
{
    TBatchDataSet* e = TClassicEntries::Entries(kind);
    QStringList values;
    for (const char* f : {"decAmount", "decPrice", "decTotal", "decDiscount", "decDiscountTotal"}) {
        // A null shows as "-" and stays distinct from a real zero, which shows as 0.00.
        const QVariant v = e->Value(row, QLatin1String(f));
        values << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2));
    }
    return values.join('|');
}

void tst_ClassicEntries::serviceItemFillsEntry()
{
    newBill();
    TBatchDataSet* e = TClassicEntries::Entries(0);
    // The line takes the buyer's discount with the item.
    m_fx->window.defaultDiscount = 0.8;
    // The discount has to be set before this edit, since picking the item is what copies it: 1 x
    // 50 gives 50, and 50 x 0.8 gives 40.
    TClassicEntries::EditCell(0, 0, QStringLiteral("intItemID"), m_service);
    QCOMPARE(entry(0), QStringLiteral("1.00|50.00|50.00|0.80|40.00"));
    // Back to full price, or the product line below would not come to 30.
    m_fx->window.defaultDiscount = 1;
    QCOMPARE(e->Value(0, QStringLiteral("vhrItemCode")).toString(), QStringLiteral("S01"));
    QCOMPARE(e->Value(0, QStringLiteral("vhrItemName")).toString(), QStringLiteral("剪发"));
    QCOMPARE(e->Value(0, QStringLiteral("vhrUnitName")).toString(), QStringLiteral("次"));
    // A product brings its size, model and commission.
    TClassicEntries::EditCell(1, 0, QStringLiteral("intItemID"), m_product);
    QCOMPARE(entry(1), QStringLiteral("1.00|30.00|30.00|1.00|30.00"));
    QCOMPARE(TClassicEntries::Entries(1)->Value(0, QStringLiteral("vhrSpec")).toString(),
             QStringLiteral("500ml"));
    QCOMPARE(TClassicEntries::Entries(1)->Value(0, QStringLiteral("intGainType")).toInt(), 19);
}

void tst_ClassicEntries::cellEdits_data()
{
    QTest::addColumn<double>("price"); // the entry's price before the edit (amount 1)
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Empty when the edit must be accepted, otherwise the exact error text.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("after"); // amount|price|total|discount|after discount
    // The discount is worked back from the typed money: 45 / 50 = 0.90.
    QTest::newRow("money after discount 45 of 50") << 50.0 << "decDiscountTotal"
                                                   << "45" << QString() << "1.00|50.00|50.00|0.90|45.00";
    // A total of 0 gives no ratio to work back from, so the discount stays 1 and the typed 45 is
    // kept.
    QTest::newRow("money after discount on total 0") << 0.0 << "decDiscountTotal"
                                                     << "45" << QString() << "1.00|0.00|0.00|1.00|45.00";
    // 60 / 50 would be a discount of 1.2, so the edit is refused and the line stands at discount 1
    // and 50.00.
    QTest::newRow("money after discount 60 of 50") << 50.0 << "decDiscountTotal"
                                                   << "60"
                                                   << "折扣不能大于1！主请重新输入"
                                                   << "1.00|50.00|50.00|1.00|50.00";
    QTest::newRow("discount 1.2") << 50.0 << "decDiscount"
                                  << "1.2"
                                  << "折扣不能大于1！主请重新输入"
                                  << "1.00|50.00|50.00|1.00|50.00";
    QTest::newRow("discount 0.5") << 50.0 << "decDiscount"
                                  << "0.5" << QString() << "1.00|50.00|50.00|0.50|25.00";
    QTest::newRow("amount 3") << 50.0 << "decAmount"
                              << "3" << QString() << "3.00|50.00|150.00|1.00|150.00";
    // A blank amount counts as 0, not as null, and the totals follow it to 0.00.
    QTest::newRow("amount blank") << 50.0 << "decAmount"
                                  << "" << QString() << "0.00|50.00|0.00|1.00|0.00";
    QTest::newRow("price 80") << 50.0 << "decPrice"
                              << "80" << QString() << "1.00|80.00|80.00|1.00|80.00";
}

void tst_ClassicEntries::cellEdits()
{
    QFETCH(double, price);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    QFETCH(QString, after);
    // The price must be in the catalogue before the item is picked, because the entry takes it
    // from there.
    exec("update ProductItem set decOutPrice = ? where intID = ?", {price, m_service});
    newBill();
    // Kept outside the try, so a failure while picking the item is not mistaken for the refusal
    // under test.
    TClassicEntries::EditCell(0, 0, QStringLiteral("intItemID"), m_service);
    QString error;
    try {
        TClassicEntries::EditCell(0, 0, field, value);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    QCOMPARE(error, refusal);
    // Checked after refusals too: a rejected edit must leave the line with consistent figures.
    QCOMPARE(entry(0), after);
}

void tst_ClassicEntries::productStockIsChecked()
{
    newBill();
    QList<double> asked;
    // Replaces the stock lookup with one that grants up to 3 pieces and logs each question as
    // three consecutive numbers in one flat list.
    DM_Sale->HasEnoughStock = [&](int billType, int itemId, double amount) {
        asked << billType << itemId << amount;
        return amount <= 3;
    };
    TClassicEntries::EditCell(1, 0, QStringLiteral("intItemID"), m_product);
    QString error;
    try {
        TClassicEntries::EditCell(1, 0, QStringLiteral("decAmount"), 5);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    QCOMPARE(error, QStringLiteral("P01洗发水 库存量不足"));
    QCOMPARE(entry(1), QStringLiteral("1.00|30.00|30.00|1.00|30.00"));
    // The last three numbers are the latest question: bill type 2, the product and the wanted
    // amount 5. Earlier questions are left open.
    QCOMPARE(asked.mid(asked.size() - 3), (QList<double>{2, double(m_product), 5}));
    // Exactly at the limit of 3, so it is accepted.
    TClassicEntries::EditCell(1, 0, QStringLiteral("decAmount"), 3);
    QCOMPARE(entry(1), QStringLiteral("3.00|30.00|90.00|1.00|90.00"));
    // Services are never checked.
    asked.clear();
    TClassicEntries::EditCell(0, 0, QStringLiteral("intItemID"), m_service);
    // 9 is above the limit and would be refused if the lookup were asked.
    TClassicEntries::EditCell(0, 0, QStringLiteral("decAmount"), 9);
    QVERIFY(asked.isEmpty());
}

void tst_ClassicEntries::employeeBringsHisCommission()
{
    const int employee = SaleTest::employee("E01", "小王");
    const int other = SaleTest::employee("E02", "小李");
    // A competing row for the same employee and item, tied to operation 3. If it were picked, 99
    // would show up instead of the 8 from the row without an operation.
    insert("insert into GainItem (intEmployeeID, intItemID, intItemOperateID, intGainType, decGainValue)"
           " values (?, ?, 3, 20, 99)",
           {employee, m_service});
    insert("insert into GainItem (intEmployeeID, intItemID, intGainType, decGainValue) values (?, ?, 20, 8)",
           {employee, m_service});
    newBill();
    TBatchDataSet* e = TClassicEntries::Entries(0);
    TClassicEntries::EditCell(0, 0, QStringLiteral("intItemID"), m_service);
    TClassicEntries::EditCell(0, 0, QStringLiteral("intEmployeeID"), employee);
    const auto employeeOf = [e] {
        QStringList v;
        for (const char* f :
             {"intEmployeeID", "vhrEmployeeCode", "vhrEmployeeName", "intGainType", "decGainValue"})
            v << e->Value(0, QLatin1String(f)).toString();
        return v.join('|');
    };
    QCOMPARE(employeeOf(), QStringLiteral("%1|E01|小王|20|8").arg(employee));
    // Without a row of his own the item's parameters stay.
    TClassicEntries::EditCell(0, 0, QStringLiteral("intEmployeeID"), other);
    // Only the id, code and name change; the 20 and 8 already on the line remain.
    QCOMPARE(employeeOf(), QStringLiteral("%1|E02|小李|20|8").arg(other));
}

void tst_ClassicEntries::deletedEntryTakesItsEmployeesWithTheSave()
{
    const int billId = SaleTest::bill("B1");
    const int kept = SaleTest::entry(billId, m_service, 1, 1, 50, 1);
    const int gone = SaleTest::entry(billId, m_service, 1, 1, 50, 1);
    for (int entryId : {kept, gone})
        insert(
            "insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID) values (?, ?, 1)",
            {billId, entryId});
    DM_Sale->SetNewMode(false);
    QVERIFY(DM_Sale->OpenBill(billId));
    QVERIFY(DM_Sale->OpenBillEntries(billId));
    // Row 1 is the second stored line, the one called gone.
    TClassicEntries::DeleteEntry(0, 1);
    QCOMPARE(TClassicEntries::Entries(0)->RowCount(), 1);
    // Nothing is written before the save: a bill left unsaved keeps the
    // line and its serving employees.
    QCOMPARE(countOf("Sale_EntryEmployee"), 2);
    QCOMPARE(countOf("Sale_BillEntry"), 2);
    // A new, unsaved entry goes without touching the table.
    const int row = TClassicEntries::AppendEntry(0);
    TClassicEntries::DeleteEntry(0, row);
    QCOMPARE(countOf("Sale_EntryEmployee"), 2);
    // The save takes the line and its employees with it.
    QVERIFY(DM_Sale->SaveBill(true));
    QCOMPARE(SaleFixture::rows("select intID from Sale_BillEntry"), QStringList{QString::number(kept)});
    // The condition travels inside the table name argument, limiting the count to the deleted
    // line's employees.
    QCOMPARE(countOf("Sale_EntryEmployee where intSaleEntryID = " + QString::number(gone)), 0);
}

void tst_ClassicEntries::pickListsLeaveStoppedAndNotForSale()
{
    // The sixth argument marks an item as stopped, the seventh as not for sale.
    SaleTest::item("S00", "停用", 0, 10, QString(), 1);
    SaleTest::item("P00", "不卖", 1, 10, QString(), 0, 1);
    const int serviceNotSold = SaleTest::item("S02", "烫发", 0, 10, QString(), 0, 1);
    const auto texts = [](int kind) {
        QStringList out;
        for (const auto& [id, text] : TClassicEntries::PickList(kind))
            out << text;
        return out;
    };
    // The not-for-sale mark hides products only: S02 carries it and is still listed, while P00 is
    // missing below. The stopped S00 is left out.
    QCOMPARE(texts(0), (QStringList{"S01_剪发", "S02_烫发"}));
    QCOMPARE(texts(1), QStringList{"P01_洗发水"});
    QVERIFY(serviceNotSold > 0);
}

KORVANE_TEST_MAIN(tst_ClassicEntries)

} // namespace tst_ClassicEntries_unit
#include "tst_ClassicEntries.moc"
