// The entry grid's model of a stock bill (filling entries by bill type,
// the recalculations, typed codes) and the bill store (checks, save and
// delete as one unit, navigation, finding by code).
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "stock/MaterialBillEntries.h"
#include "stock/MaterialBillStore.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_MaterialBillEntries_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// A product with base unit 瓶 and purchase unit 箱 of the rate, its stock,
// retail price and bar code.
int addBoxedProduct(const QString& code, double rate, double stock, double retail,
                    const QString& barcode = {})
{
    // Reading max(intID) straight after each insert gives the id of the row just written, so
    // nothing else may insert into BaseData between the two statements. A second call adds another
    // 瓶/箱 pair instead of reusing the first.
    exec("insert into BaseData (intType, vhrName) values (1, '瓶')");
    const int unit = value("select max(intID) from BaseData").toInt();
    exec("insert into BaseData (intType, vhrName) values (1, '箱')");
    const int box = value("select max(intID) from BaseData").toInt();
    // The cost is fixed at 4, which is where the price 4 in the fillByBillType rows comes from.
    // The name is 产品 plus the code, so P01 becomes 产品P01, the text validation() looks for. A
    // missing bar code is stored as NULL, not as an empty string.
    exec("insert into ProductItem (vhrCode, vhrName, intDataType, intUnit, intUnitUp, decUnitChangeRate,"
         " decTotalAmount, decOutPrice, vhrBarCode, decCost) values (?, ?, 1, ?, ?, ?, ?, ?, ?, 4)",
         {code, QStringLiteral("产品") + code, unit, box, rate, stock, retail,
          barcode.isEmpty() ? QVariant() : QVariant(barcode)});
    return value("select max(intID) from ProductItem").toInt();
}

// Renders a cell so that an empty one ("null") can be told from a stored 0. Ten significant digits
// drop trailing zeros, so 10.0 reads "10", and binary noise in the last digits of a double does
// not upset the comparison.
QString cell(const TMaterialBillEntryModel& m, int row, const char* field)
{
    const QVariant v = m.Value(row, QString::fromLatin1(field));
    return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 10);
}

// Writes the period as the current one (intIsThis 1). With posted left at 0 a bill dated in it can
// be saved; validation() passes 1 to get the refusal.
void openPeriod(int year, int month, int posted = 0)
{
    exec("insert into Material_AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost,"
         " intIsThis) values (?, ?, ?, ?, 1)",
         {year, month, QStringLiteral("%1-%2-1").arg(year).arg(month), posted});
}

// The date comes from the fixture's clock, so the period a test opens has to be the month of that
// clock. The tests here open 2025/3, and the saved bill is expected to carry 2025|3.
TMaterialBillHead newHead(int type)
{
    TMaterialBillHead head;
    head.BillType = type;
    head.BillDate = StockFixture::clock();
    return head;
}

} // namespace

// A slot with a _data partner runs once per data row, and QtTest calls init() and cleanup() around
// each of those runs, so no row sees what an earlier one wrote.
class tst_MaterialBillEntries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recalculations_data();
    void recalculations();
    void countedAmounts_data();
    void countedAmounts();
    void fillByBillType_data();
    void fillByBillType();
    void notForSaleKeepsTheEntry();
    void typedCodes();
    void saveWritesLotsInOneUnit_data();
    void saveWritesLotsInOneUnit();
    void failedEntryBatchWritesNothing();
    void changedOnAnotherWorkstation_data();
    void changedOnAnotherWorkstation();
    void validation();
    void deleteAndNavigation();

private:
    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

// The fixture is made before the messenger and the global DM_BaseData, and cleanup() takes them
// down in the reverse order, so the later objects do not outlive the fixture.
void tst_MaterialBillEntries::init()
{
    m_f = std::make_unique<StockFixture>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
}

void tst_MaterialBillEntries::cleanup()
{
    // DM_BaseData is a raw global that init() allocated, so it is deleted by hand while the
    // fixture still exists. Setting it to null keeps a dangling pointer from reaching the next
    // test.
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_messenger.reset();
    m_f.reset();
}

// The first five columns seed an entry and name the edited cell, typed is the edit itself. Columns
// left null show which of the three values the model has to derive.
void tst_MaterialBillEntries::recalculations_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("money");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("expected"); // amount|price|money after the edit

    using M = TMaterialBillEntryModel;
    const QVariant null;
    // 2 x 1.2345 is 2.469, stored as 2.47. The price keeps its four typed decimals; the rounding
    // applies to the derived money.
    QTest::newRow("price to money, 2 decimals")
        << 1 << QVariant(2.0) << null << null << int(M::ColPrice) << QVariant("1.2345") << "2|1.2345|2.47";
    // 0.125 lies exactly between 0.12 and 0.13 and is also exact in binary, so it shows the tie
    // rule: the even digit wins and the money is 0.12.
    QTest::newRow("money half to even")
        << 1 << QVariant(1.0) << null << null << int(M::ColPrice) << QVariant("0.125") << "1|0.125|0.12";
    // 10 / 3 gives the price 3.333. The money stays at the typed 10 and is not worked out again
    // from the rounded price, which would make it 9.999.
    QTest::newRow("money to price, 3 decimals")
        << 1 << QVariant(3.0) << null << null << int(M::ColTotal) << QVariant("10") << "3|3.333|10";
    QTest::newRow("clearing the price clears the money")
        << 1 << QVariant(3.0) << QVariant(2.0) << QVariant(6.0) << int(M::ColPrice) << QVariant("")
        << "3|null|null";
    QTest::newRow("clearing the money clears the price")
        << 1 << QVariant(3.0) << QVariant(2.0) << QVariant(6.0) << int(M::ColTotal) << QVariant("")
        << "3|null|null";
    // Unlike the two clearings above, an empty amount does not spread to the other cells: price 2
    // and money 6 survive it.
    QTest::newRow("clearing the amount keeps price and money")
        << 1 << QVariant(3.0) << QVariant(2.0) << QVariant(6.0) << int(M::ColAmount) << QVariant("")
        << "null|2|6";
    // With an amount of 0 there is no price to divide out, so the typed 12 replaces the 9 and the
    // price stays null.
    QTest::newRow("amount 0 derives nothing")
        << 1 << QVariant(0.0) << null << QVariant(9.0) << int(M::ColTotal) << QVariant("12") << "0|null|12";
    QTest::newRow("amount with price gives money") << 1 << QVariant(1.0) << QVariant(2.5) << QVariant(2.5)
                                                   << int(M::ColAmount) << QVariant("4") << "4|2.5|10";
    // No price is known, so the money 10 is held and the price follows from it: 10 / 4 = 2.5.
    QTest::newRow("amount without price gives price")
        << 1 << QVariant(1.0) << null << QVariant(10.0) << int(M::ColAmount) << QVariant("4") << "4|2.5|10";
    // Same seed and same edit as the row before, but on bill type 2. The money is worked out from
    // the price here, so a null price wipes the 10 instead of becoming 2.5.
    QTest::newRow("sale-out money always follows the price")
        << 2 << QVariant(1.0) << null << QVariant(10.0) << int(M::ColAmount) << QVariant("4")
        << "4|null|null";
}

// SetValue seeds the cells and setData plays the user's edit. The rows rely on SetValue deriving
// nothing: had seeding 1|null|10 filled in the price 10, typing the amount 4 would give money 40
// instead of the expected 10.
void tst_MaterialBillEntries::recalculations()
{
    QFETCH(int, type);
    QFETCH(QVariant, amount);
    QFETCH(QVariant, price);
    QFETCH(QVariant, money);
    QFETCH(int, column);
    QFETCH(QVariant, typed);
    QFETCH(QString, expected);

    TMaterialBillEntryModel m(type);
    const int row = m.AddEntry();
    m.SetValue(row, "decAmount", amount);
    m.SetValue(row, "decPrice", price);
    m.SetValue(row, "decTotal", money);
    QVERIFY(m.setData(m.index(row, column), typed));
    QCOMPARE(cell(m, row, "decAmount") + "|" + cell(m, row, "decPrice") + "|" + cell(m, row, "decTotal"),
             expected);
}

// The test sets the book amount to 10, so a gain bill (3) yields 13 - 10 = 3 and a loss bill (4)
// yields 10 - 6 = 4.
void tst_MaterialBillEntries::countedAmounts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("amount"); // "refused" when the count is on the wrong side

    QTest::newRow("gain") << 3 << "13"
                          << "3";
    QTest::newRow("loss is book minus count") << 4 << "6"
                                              << "4";
    // No difference leaves a null amount, not 0.
    QTest::newRow("equal count clears the amount") << 4 << "10"
                                                   << "null";
    QTest::newRow("count below book on a gain bill") << 3 << "8"
                                                     << "refused";
    QTest::newRow("count above book on a loss bill") << 4 << "12"
                                                     << "refused";
    // 11.5 is above the book amount, the right side for a gain bill, so the fraction is the sole
    // reason for this refusal.
    QTest::newRow("counts are whole numbers") << 3 << "11.5"
                                              << "refused";
}

void tst_MaterialBillEntries::countedAmounts()
{
    QFETCH(int, type);
    QFETCH(QString, counted);
    QFETCH(QString, amount);

    TMaterialBillEntryModel m(type);
    const int row = m.AddEntry();
    m.SetValue(row, "decAccountAmt", 10.0);
    // 7 is not the expected result of any row. It shows both that a refused count leaves the old
    // amount alone and that an equal count really clears it.
    m.SetValue(row, "decAmount", 7.0);
    QSignalSpy refused(&m, &TMaterialBillEntryModel::Refused);
    const bool stored = m.setData(m.index(row, TMaterialBillEntryModel::ColTrueAmt), counted);
    // Return value and signal have to agree: a stored count raises no Refused, a rejected one
    // raises it.
    QCOMPARE(stored, refused.isEmpty());
    if (stored) {
        QCOMPARE(cell(m, row, "decAmount"), amount);
        QCOMPARE(m.Value(row, "decTrueAmt").toString(), counted);
    } else {
        // Fails when a count was rejected although its data row expected an amount, because the
        // column then holds a number or "null" instead of the word.
        QCOMPARE(QStringLiteral("refused"), amount);
        QCOMPARE(cell(m, row, "decAmount"), QStringLiteral("7"));
        QVERIFY(m.Value(row, "decTrueAmt").isNull());
    }
}

// All rows fill from the same product: 瓶 as base unit, 箱 of 12 as purchase unit, stock 30, retail
// price 2.5 and cost 4. The setting column turns on the one option that belongs to the row's bill
// type.
void tst_MaterialBillEntries::fillByBillType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("expected"); // unit|rate|amount|price|money|book

    QTest::newRow("purchase takes the purchase unit") << 1 << false << "箱|12|1|null|null|null";
    // The item cost 4 is taken over as it stands, without multiplying it by the rate 12, although
    // the entry is in 箱. With amount 1 the money is 4 as well.
    QTest::newRow("purchase price from item cost") << 1 << true << "箱|12|1|4|4|null";
    QTest::newRow("return to supplier takes the purchase unit") << 6 << false << "箱|12|1|null|null|null";
    QTest::newRow("sale-out base unit and retail price") << 2 << false << "瓶|1|1|2.5|2.5|null";
    // The whole stock of 30 becomes the amount, and the money follows as 30 x 2.5 = 75.
    QTest::newRow("sale-out whole stock") << 2 << true << "瓶|1|30|2.5|75|null";
    // The book amount is the product's stock of 30. The other rows leave that cell null.
    QTest::newRow("stock loss reads the book amount") << 4 << false << "瓶|1|1|null|null|30";
    QTest::newRow("requisition item cost by mode 3") << 7 << true << "瓶|1|1|4|4|null";
}

void tst_MaterialBillEntries::fillByBillType()
{
    QFETCH(int, type);
    QFETCH(bool, setting);
    QFETCH(QString, expected);

    const int p = addBoxedProduct("P01", 12, 30, 2.5);
    // Each option is set explicitly in every run, on for its own bill type and off (mode 1 for the
    // requisition) otherwise, so a row depends on no default.
    DM_Material->SetBuyInPriceFromCost(setting && type == 1);
    DM_Material->SetOutAmountFromStock(setting && type == 2);
    DM_Material->SetMaterialUsePriceCalcMode(setting && type == 7 ? 3 : 1);
    TMaterialBillEntryModel m(type);
    const int row = m.AddEntry();
    m.FillEntryFromProduct(row, p);
    QCOMPARE(m.Value(row, "intMaterialID").toInt(), p);
    QCOMPARE(m.Value(row, "vhrMaterialCode").toString(), QStringLiteral("P01"));
    QCOMPARE(m.Value(row, "vhrUnitName").toString() + "|" + cell(m, row, "decUnitChangeRate") + "|" +
                 cell(m, row, "decAmount") + "|" + cell(m, row, "decPrice") + "|" + cell(m, row, "decTotal") +
                 "|" + cell(m, row, "decAccountAmt"),
             expected);
}

void tst_MaterialBillEntries::notForSaleKeepsTheEntry()
{
    const int p = addBoxedProduct("P01", 12, 30, 2.5);
    exec("update ProductItem set intNotSell = 1 where intID = ?", {p});
    // The flag matters for the sale-out (2), which refuses the product, while a purchase (1) of
    // the same product goes through with no error.
    for (const int type : {2, 1}) {
        TMaterialBillEntryModel m(type);
        const int row = m.AddEntry();
        QString error;
        try {
            m.FillEntryFromProduct(row, p);
        } catch (const EKorvaneError& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, type == 2 ? QStringLiteral("该产品禁止外卖") : QString());
        // A null id reads as 0 here. The refusal therefore has to come before the product is
        // written into the entry, otherwise a half-filled row would remain.
        QCOMPARE(m.Value(row, "intMaterialID").toInt(), type == 2 ? 0 : p);
    }
}

void tst_MaterialBillEntries::typedCodes()
{
    const int p = addBoxedProduct("P01", 1, 5, 3, "6901234");
    TMaterialBillEntryModel m(1);
    m.AddEntry();
    // The text typed into the code column is the bar code, not the product code. The model finds
    // the product by it and puts the real code P01 into the cell. Filling the last row also
    // appends an empty one, hence two rows.
    QVERIFY(m.setData(m.index(0, TMaterialBillEntryModel::ColCode), "6901234"));
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.Value(0, "vhrMaterialCode").toString(), QStringLiteral("P01"));
    QCOMPARE(m.Value(0, "intMaterialID").toInt(), p);
    QVERIFY(m.Value(1, "intMaterialID").isNull());

    // An unknown code removes the row being typed; the cursor gets a fresh one.
    QVERIFY(m.setData(m.index(1, TMaterialBillEntryModel::ColCode), "NOPE"));
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.Value(0, "intMaterialID").toInt(), p);
    QVERIFY(m.Value(1, "vhrMaterialCode").toString().isEmpty());
    // Neither the bar code nor the unknown code may bring up a message to the user.
    QCOMPARE(m_messenger->count(), 0);
}

void tst_MaterialBillEntries::saveWritesLotsInOneUnit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected"); // amount|rate|stock|property

    // Two 箱 of 12 are stored as a stock of 24 in base units. The other types were filled with the
    // base unit and rate 1, so their stock equals the amount.
    QTest::newRow("purchase: amount x rate") << 1 << "2|12|24|1";
    QTest::newRow("stock gain: the amount") << 3 << "2|1|2|1";
    QTest::newRow("customer return: the amount") << 5 << "2|1|2|1";
    // A sale-out is saved with stock 0 and property -1, where the incoming types have their stock
    // and 1 at once.
    QTest::newRow("sale-out: left to the audit") << 2 << "2|1|0|-1";
}

void tst_MaterialBillEntries::saveWritesLotsInOneUnit()
{
    QFETCH(int, type);
    QFETCH(QString, expected);

    openPeriod(2025, 3);
    const int p = addBoxedProduct("P01", 12, 30, 2.5);
    TMaterialBillHead head = newHead(type);
    TMaterialBillEntryModel m(type);
    m.FillEntryFromProduct(m.AddEntry(), p);
    // Replaces the amount 1 that filling the entry put there, so that amount and rate can be told
    // apart in the stored values.
    m.SetValue(0, "decAmount", 2.0);
    m.AddEntry(); // the empty row the cursor waits on
    const TMaterialBillStore::TCheck check = TMaterialBillStore::ValidateBill(head, m);
    QVERIFY2(check.Ok, qPrintable(check.Message));
    const int id = TMaterialBillStore::SaveBill(head, m);
    QVERIFY(id > 0);
    QCOMPARE(head.Id, id);
    // In SQL a NULL in a || chain makes the whole string NULL, so this also proves that none of
    // the seven columns was left unset. Year and period are those of the bill date.
    QCOMPARE(
        rows("select intBillType || '|' || intAccountYear || '|' || intAccountPeriod || '|' || vhrCreateMan"
             " || '|' || vhrOPType || '|' || intIsAudit || '|' || intBackOut from Material_Bill"),
        QStringList{QStringLiteral("%1|2025|3|库管员|库房管理|0|0").arg(type)});
    QCOMPARE(rows("select printf('%g|%g|%g|%d', decAmount, decUnitChangeRate, decStock, intProperty)"
                  " from Material_BillEntry where intBillID = ?",
                  {id}),
             QStringList{expected});
    // There were two rows before the check and the save. The empty cursor row is gone afterwards
    // and was not written as an entry.
    QCOMPARE(m.rowCount(), 1);
    if (type == 1) {
        QVERIFY(DM_Material->AuditBill(id));
        // The stock after the audit is 24, the lot of this bill alone, not 30 + 24: the 30 was
        // written straight into ProductItem with no bill entry behind it.
        QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), 24.0);
    }
}

void tst_MaterialBillEntries::failedEntryBatchWritesNothing()
{
    openPeriod(2025, 3);
    const int p = addBoxedProduct("P01", 1, 30, 2.5);
    const int q = addBoxedProduct("P02", 1, 30, 2.5);
    // The trigger lets P01 pass and aborts on P02, so the failure strikes at the second entry, not
    // at the start. The id is joined into the text because SQLite accepts no bound parameters
    // inside a trigger.
    exec("create trigger boom before insert on Material_BillEntry when new.intMaterialID = " +
         QString::number(q) + " begin select raise(abort, 'entry refused'); end");
    TMaterialBillHead head = newHead(1);
    TMaterialBillEntryModel m(1);
    m.FillEntryFromProduct(m.AddEntry(), p);
    m.FillEntryFromProduct(m.AddEntry(), q);
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TMaterialBillStore::SaveBill(head, m));
    // Both tables must be empty: neither the head nor the good entry for P01 may outlive the
    // failure of the other one.
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Material_BillEntry").toInt(), 0);
    // The edits stay for another try.
    QCOMPARE(head.Id, 0);
    // The model keeps both entries and head.Id is still 0, so a repeated save would again create a
    // new bill.
    QCOMPARE(m.rowCount(), 2);
}

// The statement's placeholder receives the id of the bill saved by this workstation.
void tst_MaterialBillEntries::changedOnAnotherWorkstation_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("audited there") << "update Material_Bill set intIsAudit = 1 where intID = ?";
    QTest::newRow("voided there") << "update Material_Bill set intBackOut = 1 where intID = ?";
}

// The bill passed its checks; another workstation audits or voids it before
// this one writes: the save and the delete write nothing.
void tst_MaterialBillEntries::changedOnAnotherWorkstation()
{
    QFETCH(QString, change);
    openPeriod(2025, 3);
    const int p = addBoxedProduct("P01", 1, 30, 2.5);
    TMaterialBillHead head = newHead(1);
    TMaterialBillEntryModel m(1);
    m.FillEntryFromProduct(m.AddEntry(), p);
    m.SetValue(0, "decAmount", 2.0);
    const int id = TMaterialBillStore::SaveBill(head, m);
    m.SetValue(0, "decAmount", 5.0);
    // The check still passes with the new amount 5. The refusal below therefore has to come from
    // the save itself, which must look at the bill's state again when it writes.
    QVERIFY(TMaterialBillStore::ValidateBill(head, m).Ok);
    // Taken after the first save, so it holds the amount 2; the 5 exists in the model alone.
    const QStringList before = rows("select decAmount, decStock from Material_BillEntry");

    OtherProgram other;
    other.exec(change, {id});
    QString refusal;
    try {
        TMaterialBillStore::SaveBill(head, m);
    } catch (const EKorvaneError& e) {
        refusal = ErrorText(e);
    }
    QCOMPARE(refusal, QString("单据已审核或已作废,不能保存！"));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TMaterialBillStore::DeleteBill(id));
    QCOMPARE(rows("select decAmount, decStock from Material_BillEntry"), before);
    // The refused save must not leave its editor's name on the head either, which would show that
    // the head was updated before the refusal.
    QCOMPARE(value("select vhrEditMan from Material_Bill").toString(), QString());
}

void tst_MaterialBillEntries::validation()
{
    const int p = addBoxedProduct("P01", 1, 3, 2.5);
    TMaterialBillEntryModel m(2);
    // The entry asks for 5 with 3 in stock, a shortage that becomes the reported error once the
    // period is open and the stock option is on.
    m.FillEntryFromProduct(m.AddEntry(), p);
    m.SetValue(0, "decAmount", 5.0);

    openPeriod(2025, 3, 1); // posted
    TMaterialBillHead head = newHead(2);
    TMaterialBillStore::TCheck check = TMaterialBillStore::ValidateBill(head, m);
    QCOMPARE(check.Message, QStringLiteral("单据日期所在的会计期间已经结转或不存在！"));
    // Entry rows count from 0, so -2 says that the complaint is about the bill and not about an
    // entry.
    QCOMPARE(check.Row, -2);

    exec("update Material_AccountMonth set intIsPost = 0");
    DM_Material->SetIsMaterialOutOfZero(true);
    check = TMaterialBillStore::ValidateBill(head, m);
    // The message joins code and name, so P01 appears twice: once as the code and once inside the
    // name 产品P01.
    QCOMPARE(check.Message, QStringLiteral("P01产品P01 库存量不足"));
    QCOMPARE(check.Row, 0);
    // ValidateBill changes the model: it takes the product out of the entry that is short. Callers
    // cannot treat it as a read-only check.
    QVERIFY(m.Value(0, "intMaterialID").isNull()); // typed again by the user

    // The entry now has a code but still no product id, so it is reported as incomplete instead of
    // passing as an empty row.
    m.SetValue(0, "vhrMaterialCode", QStringLiteral("X"));
    check = TMaterialBillStore::ValidateBill(head, m);
    QCOMPARE(check.Message, QStringLiteral("产品名称不能为空，请输入！"));
}

void tst_MaterialBillEntries::deleteAndNavigation()
{
    // With no bills of the type, both directions answer 0 instead of an id.
    QCOMPARE(TMaterialBillStore::PriorBillId(8, 0), 0);
    QCOMPARE(TMaterialBillStore::NextBillId(8, 0), 0);
    const int p = StockFixture::addProduct("P01", "洗发水");
    const int a = StockFixture::addBill(1, {{p, 1, 2}});
    // A bill of another type sits between a and b, so stepping from a to b shows that navigation
    // stays within one type.
    StockFixture::addBill(2, {{p, 1, 2}});
    const int b = StockFixture::addBill(1, {{p, 2, 2}});
    const int c = StockFixture::addBill(1, {{p, 3, 2}});
    // Navigation is a ring: before the first bill comes the last (a to c), after the last comes
    // the first (c to a). Starting from id 0, where no bill is open, stepping back also lands on
    // the last one.
    QCOMPARE(TMaterialBillStore::PriorBillId(1, a), c);
    QCOMPARE(TMaterialBillStore::NextBillId(1, c), a);
    QCOMPARE(TMaterialBillStore::NextBillId(1, a), b);
    QCOMPARE(TMaterialBillStore::PriorBillId(1, 0), c);

    const QString code = value("select vhrBillCode from Material_Bill where intID = ?", {b}).toString();
    QCOMPARE(TMaterialBillStore::FindBillByCode(1, code), b);
    // The code exists but belongs to a bill of type 1, so a search among type 2 finds nothing and
    // returns 0.
    QCOMPARE(TMaterialBillStore::FindBillByCode(2, code), 0);
    // A quote in the typed code is plain text to compare with: the search neither fails on it nor
    // matches every bill.
    QCOMPARE(TMaterialBillStore::FindBillByCode(1, "a'b"), 0);
    QCOMPARE(TMaterialBillStore::FindBillByCode(1, "x' or '1'='1"), 0);

    TMaterialBillStore::DeleteBill(b);
    QCOMPARE(value("select count(*) from Material_Bill where intID = ?", {b}).toInt(), 0);
    QCOMPARE(value("select count(*) from Material_BillEntry where intBillID = ?", {b}).toInt(), 0);

    // An audited bill is not deleted, and its entries stay with it.
    QVERIFY(DM_Material->AuditBill(c));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TMaterialBillStore::DeleteBill(c));
    QCOMPARE(value("select count(*) from Material_BillEntry where intBillID = ?", {c}).toInt(), 1);
}

KORVANE_TEST_MAIN(tst_MaterialBillEntries)

} // namespace tst_MaterialBillEntries_unit
#include "tst_MaterialBillEntries.moc"
