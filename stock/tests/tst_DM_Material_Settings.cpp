// Stock directions of the bill types and the Material settings.
#include "stock/tests/StockFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Material_Settings_unit {

using TestSql::exec;
using TestSql::rows;

// Checks which way a bill type moves the stock and how the Material settings are loaded, kept in
// memory and stored. The direction tests compare StockDirection with fixed numbers and with the
// types found in a new database. The settings tests work on rows of BasicData_SystemProfile: they
// delete rows, call setters and getters, and call LoadSettings to see what a module takes from the
// table.
class tst_DM_Material_Settings : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<StockFixture>(); }
    void cleanup() { m_f.reset(); }

    void direction_data();
    void direction();
    void billTypesShipped();
    void defaultsWithoutRows();
    void settersWriteAndKeep_data();
    void settersWriteAndKeep();

private:
    std::unique_ptr<StockFixture> m_f;
};

void tst_DM_Material_Settings::direction_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("direction");
    // These types bring goods in and answer 1, those in the next loop take goods out and answer
    // -1. Together they cover 1 to 9, the ids of the shipped types.
    for (int t : {1, 3, 5, 8})
        QTest::addRow("in %d", t) << t << 1;
    for (int t : {2, 4, 6, 7, 9})
        QTest::addRow("out %d", t) << t << -1;
    // A type outside the known range is treated as outgoing; it gives neither zero nor an error.
    QTest::newRow("unknown 0") << 0 << -1;
}

void tst_DM_Material_Settings::direction()
{
    QFETCH(int, type);
    QFETCH(int, direction);
    QCOMPARE(TDM_Material::StockDirection(type), direction);
}

void tst_DM_Material_Settings::billTypesShipped()
{
    // The shipped types carry the direction the module gives them.
    const QStringList types =
        rows("select intID, intProperty, vhrName from Material_ManageType order by intID");
    // The size is tested first, so the loop below cannot pass by running over an empty list.
    QCOMPARE(types.size(), 9);
    for (const QString& row : types) {
        // A row arrives as its columns joined with '|', so f[0] is the type id and f[1] the stored
        // direction.
        const QStringList f = row.split('|');
        QCOMPARE(f[1].toInt(), TDM_Material::StockDirection(f[0].toInt()));
    }
    QCOMPARE(types.first(), QString("1|1|采购入库"));
    QCOMPARE(types.at(6), QString("7|-1|领用出库"));
}

void tst_DM_Material_Settings::defaultsWithoutRows()
{
    // The new database seeds the defaults; without any row the same apply.
    DM_Material->LoadSettings();
    QCOMPARE(DM_Material->GetMaterialUsePriceCalcMode(), 1);
    QVERIFY(DM_Material->GetMaterialBillIntellisense());
    exec("delete from BasicData_SystemProfile where intID between 401 and 416");
    // Values other than the defaults are put into memory, so the last LoadSettings must really set
    // the defaults again. If it merely skipped missing rows, mode 3 and the false flag would
    // survive.
    DM_Material->SetMaterialUsePriceCalcMode(3);
    DM_Material->SetMaterialBillIntellisense(false);
    // A second delete is needed because the setters append their rows when these are missing;
    // without it LoadSettings would read back 3 and false.
    exec("delete from BasicData_SystemProfile where intID between 401 and 416");
    DM_Material->LoadSettings();
    QCOMPARE(DM_Material->GetMaterialUsePriceCalcMode(), 1);
    QVERIFY(DM_Material->GetMaterialBillIntellisense());
    QVERIFY(!DM_Material->GetIsMaterialOutOfZero());
    QCOMPARE(DM_Material->GetBillDefaultRemark(), QString());
    QCOMPARE(DM_Material->GetSaleOutPrintFMTNO(), 0);
    QVERIFY(!DM_Material->GetUploadProductStock());
}

void tst_DM_Material_Settings::settersWriteAndKeep_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    // This column is the text expected in the table: a true flag is stored as 1 and a number as
    // its digits.
    QTest::addColumn<QString>("stored");
    QTest::newRow("401 flag") << 401 << "IsMaterialOutOfZero"
                              << "1";
    QTest::newRow("403 integer") << 403 << "SaleOutPrintFMTNO"
                                 << "3";
    QTest::newRow("407 text") << 407 << "AmtAlertSMSTel"
                              << "13800138000";
    QTest::newRow("414 text") << 414 << "BillDefaultRemark"
                              << "月初盘点";
    QTest::newRow("416 flag") << 416 << "MaterialBillDateIsReadOnly"
                              << "1";
}

void tst_DM_Material_Settings::settersWriteAndKeep()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    // The row is appended when missing, with category and key.
    exec("delete from BasicData_SystemProfile where intID = ?", {id});
    TDM_Material& m = *DM_Material;
    // The cases for flags and for the number pass fixed values that must match the row's stored
    // text, such as 3 for setting 403. A new data row needs a case here, or no setter is called
    // and the table check fails.
    switch (id) {
    case 401:
        m.SetIsMaterialOutOfZero(true);
        QVERIFY(m.GetIsMaterialOutOfZero());
        break;
    case 403:
        m.SetSaleOutPrintFMTNO(3);
        QCOMPARE(m.GetSaleOutPrintFMTNO(), 3);
        break;
    case 407:
        m.SetAmtAlertSMSTel(stored);
        QCOMPARE(m.GetAmtAlertSMSTel(), stored);
        break;
    case 414:
        m.SetBillDefaultRemark(stored);
        QCOMPARE(m.GetBillDefaultRemark(), stored);
        break;
    case 416:
        m.SetMaterialBillDateIsReadOnly(true);
        QVERIFY(m.GetMaterialBillDateIsReadOnly());
        break;
    }
    // The list holds exactly one row, so a setter that appended a duplicate would fail here as
    // well as one with a wrong key.
    QCOMPARE(rows("select vhrCategory, vhrKey, vhrValue from BasicData_SystemProfile where intID = ?", {id}),
             QStringList{"Material|" + key + "|" + stored});
    // A fresh module reads what was written.
    TDM_Material other;
    other.LoadSettings();
    // Only the setting under test may differ from its default. With id 403, for instance, the
    // format number is 3 while both flags stay false and the remark stays empty, which shows up a
    // setter that writes into another setting's row.
    QCOMPARE(other.GetIsMaterialOutOfZero(), id == 401);
    QCOMPARE(other.GetSaleOutPrintFMTNO(), id == 403 ? 3 : 0);
    QCOMPARE(other.GetMaterialBillDateIsReadOnly(), id == 416);
    QCOMPARE(other.GetBillDefaultRemark(), id == 414 ? stored : QString());
}

KORVANE_TEST_MAIN(tst_DM_Material_Settings)

} // namespace tst_DM_Material_Settings_unit
#include "tst_DM_Material_Settings.moc"
