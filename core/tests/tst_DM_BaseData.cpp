// The base-data module: finding a product, the item record, code and name
// checks, next item codes, the pick lists and the three settings.
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_DM_BaseData_unit {

using TestSql::exec;

namespace {

// Tells checks() which of the four check methods a table row is meant for.
enum CheckKind
{
    ServiceCode,
    ServiceName,
    ProductCode,
    ProductName
};

// Looks in the first row for the column whose header carries the name under Qt::UserRole. If there
// is none it returns a text and not an empty value, so a misspelt name fails the comparison and
// can't pass for a NULL field.
QVariant field(const QAbstractItemModel* table, const QString& name)
{
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == name)
            return table->data(table->index(0, c));
    return QVariant("no such field");
}

} // namespace

} // namespace tst_DM_BaseData_unit

// The macro specialises a Qt template and has to stand at global scope, which is why the namespace
// is closed above and opened again below. It must come before the enum is used in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(tst_DM_BaseData_unit::CheckKind)

namespace tst_DM_BaseData_unit {

class tst_DM_BaseData : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so every case finds the same items and may change
    // them freely.
    void init();
    void cleanup();

    void findProduct_data();
    void findProduct();
    void emptyTextIsNotLookedUp();
    void checks_data();
    void checks();
    void itemRecord();
    void missingItemGivesZeros();
    void notForSale();
    void nextCodes();
    void nextCodeWithoutRule();
    void categoryLists();
    void itemsOfCategory();
    void settings();

private:
    std::unique_ptr<TestHome> m_home;
    // Declared after the home so that it is destroyed before it, the same order as in cleanup().
    std::unique_ptr<TDM_BaseData> m_module;
};

void tst_DM_BaseData::init()
{
    // The home comes first, then the global module, then the module under test; cleanup() goes the
    // opposite way.
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    m_module = std::make_unique<TDM_BaseData>();
    // Products 7 and 9, product 8 stopped, service 20; product 11 has the
    // bar code "P9" that is product 9's code.
    exec("insert into ProductItem (intID, intDataType, vhrCode, vhrBarCode, vhrShortCode, vhrName, bitIsStop)"
         " values (7, 1, 'P7', '6901', 'XFS', '洗发水', 0),"
         " (8, 1, 'P8', '6902', 'HFS', '护发素', -1),"
         " (9, 1, 'P9', null, 'MS', '摩丝', 0),"
         " (11, 1, 'P11', 'P9', 'JY', '精油', 0),"
         " (12, 1, 'O''Neil', null, null, 'Neil', 0),"
         " (20, 0, 'S20', '7001', 'XJC', '洗剪吹', 0)");
}

void tst_DM_BaseData::cleanup()
{
    m_module.reset();
    delete DMSys;
    // Cleared here so that no pointer to the deleted module is left between two tests.
    DMSys = nullptr;
    m_home.reset();
}

// The bar code is compared before the code: "P9" is the bar code of 11 and the code of 9, and 11
// wins. Stopped products and services count as not found, whichever field matches, and the answer
// is then 0.
void tst_DM_BaseData::findProduct_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::newRow("bar code before another's code") << "P9" << 11;
    QTest::newRow("code") << "P7" << 7;
    QTest::newRow("short code") << "MS" << 9;
    QTest::newRow("name") << "精油" << 11;
    QTest::newRow("stopped product") << "6902" << 0;
    QTest::newRow("stopped by code") << "P8" << 0;
    QTest::newRow("service code") << "S20" << 0;
    QTest::newRow("service bar code") << "7001" << 0;
    // The stored code is O'Neil; the doubled quote in init() is only SQL's way of writing one.
    QTest::newRow("quote in the text") << "O'Neil" << 12;
    // Pasted into the SQL as it stands, this text would turn into a condition that is true for
    // every row. The 0 shows that it is compared as a plain value.
    QTest::newRow("quoted condition") << "x' or '1'='1" << 0;
    QTest::newRow("unknown") << "nothing" << 0;
}

void tst_DM_BaseData::findProduct()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QCOMPARE(m_module->FindProductId(text), id);
}

// With the table renamed a query has to fail, so the 0 for the empty text proves that none was
// sent. The exception for "P7" proves that the renaming really has this effect.
void tst_DM_BaseData::emptyTextIsNotLookedUp()
{
    exec("alter table ProductItem rename to ProductItemGone");
    QCOMPARE(m_module->FindProductId(QString()), 0);
    QVERIFY_THROWS_EXCEPTION(std::exception, m_module->FindProductId("P7"));
}

// Item id 0 stands for an item not yet saved. An item may keep its own code, but not take one used
// by another of the same kind, even a stopped one such as P8. Products and services are checked
// apart, so "S20" is free for a product.
void tst_DM_BaseData::checks_data()
{
    QTest::addColumn<CheckKind>("kind");
    QTest::addColumn<int>("itemId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    QTest::newRow("own product code") << ProductCode << 7 << "P7" << true << "";
    QTest::newRow("another product's code")
        << ProductCode << 7 << "P9" << false << "产品编号已经存在,不能重复";
    QTest::newRow("new product, used code")
        << ProductCode << 0 << "P8" << false << "产品编号已经存在,不能重复";
    QTest::newRow("empty product code") << ProductCode << 7 << "" << false << "产品编号不能为空";
    // Spaces alone count as empty and give the same message as no text.
    QTest::newRow("blank product code") << ProductCode << 7 << "  " << false << "产品编号不能为空";
    QTest::newRow("service code on products") << ProductCode << 0 << "S20" << true << "";
    QTest::newRow("quote in a code") << ProductCode << 0 << "O'Neil" << false << "产品编号已经存在,不能重复";
    QTest::newRow("product name used")
        << ProductName << 0 << "摩丝" << false << "产品项目名称已经存在,不能重复";
    QTest::newRow("empty product name") << ProductName << 9 << "" << false << "产品名称不能为空";
    QTest::newRow("own service code") << ServiceCode << 20 << "S20" << true << "";
    QTest::newRow("service code used")
        << ServiceCode << 0 << "S20" << false << "服务项目编号已经存在,不能重复";
    QTest::newRow("product code on services") << ServiceCode << 0 << "P7" << true << "";
    QTest::newRow("empty service code") << ServiceCode << 0 << "" << false << "服务项目编号不能为空";
    QTest::newRow("service name used")
        << ServiceName << 21 << "洗剪吹" << false << "服务项目名称已经存在,不能重复";
    QTest::newRow("empty service name") << ServiceName << 20 << "" << false << "服务项目名称不能为空";
    QTest::newRow("free service name") << ServiceName << 0 << "烫发" << true << "";
}

void tst_DM_BaseData::checks()
{
    QFETCH(CheckKind, kind);
    QFETCH(int, itemId);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // Starts with a text that no check produces, so a successful check has to clear the message
    // and can't just leave it untouched.
    QString answer = "stale";
    bool result = false;
    switch (kind) {
    case ServiceCode:
        result = m_module->CheckServiceItemCode(itemId, text, answer);
        break;
    case ServiceName:
        result = m_module->CheckServiceItemName(itemId, text, answer);
        break;
    case ProductCode:
        result = m_module->CheckProductCode(itemId, text, answer);
        break;
    case ProductName:
        result = m_module->CheckProductName(itemId, text, answer);
        break;
    }
    QCOMPARE(result, ok);
    QCOMPARE(answer, message);
}

// The names in the record aren't stored with the item. Type and unit names come from BaseData, and
// producer and supplier names from Material_Company, found by the ids set on product 7.
void tst_DM_BaseData::itemRecord()
{
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (40, 4, '00401', '洗护'),"
         " (50, 0, '005', '单位'), (51, 50, '00501', '瓶'), (52, 50, '00502', '箱')");
    exec("insert into Material_Company (intID, vhrName) values (1, '美华生产'), (2, '丽人供应')");
    exec("update ProductItem set vhrSpec = '500ml', vhrModel = 'M1', intProItemType = 40, intUnit = 51,"
         " decOutPrice = 38.5, decLowerLimit = 2, decUpperLimit = 50, intProducerID = 1, intProviderID = 2,"
         " vhrProducingArea = '广州', intGainType = 19, decGainValue = 5, vhrRemark = '常用', decCost = 10,"
         " bitCostPercent = 1, intGainType_A = 20, decGainValue_A = 3, decGainRate = 20, decTotalAmount = 12,"
         " decCostPrice = 21.25, decTotalMoney = 255, intUnitUp = 52, decUnitChangeRate = 24,"
         " uGUID = 'ABCDEF0123456789', vhrGlobalCode = 'G7', intNotSell = 1 where intID = 7");

    // CreateItemInfoTable hands over a new table that the caller must delete, hence the
    // unique_ptr.
    std::unique_ptr<QStandardItemModel> record(TDM_BaseData::CreateItemInfoTable());
    QCOMPARE(record->columnCount(), 38);
    m_module->LoadItemInfo(7, record.get());
    QCOMPARE(record->rowCount(), 1);
    const QList<QPair<QString, QVariant>> expected = {
        {"intID", 7},
        {"vhrCode", "P7"},
        {"vhrName", "洗发水"},
        {"vhrShortCode", "XFS"},
        {"vhrSpec", "500ml"},
        {"vhrModel", "M1"},
        {"intProItemType", 40},
        {"vhrProItemType", "洗护"},
        {"intUnit", 51},
        {"vhrUnit", "瓶"},
        {"decOutPrice", 38.5},
        {"decLowerLimit", 2},
        {"decUpperLimit", 50},
        {"intProducerID", 1},
        {"vhrProducerName", "美华生产"},
        {"intProviderID", 2},
        {"vhrProviderName", "丽人供应"},
        {"vhrProducingArea", "广州"},
        {"intGainType", 19},
        {"decGainValue", 5},
        {"vhrRemark", "常用"},
        {"intDataType", 1},
        {"bitIsStop", 0},
        {"decCost", 10},
        {"bitCostPercent", 1},
        {"intGainType_A", 20},
        {"decGainValue_A", 3},
        {"decGainRate", 20},
        {"decTotalAmount", 12},
        {"decCostPrice", 21.25},
        {"decTotalMoney", 255},
        {"intUnitUp", 52},
        {"vhrUnitUp", "箱"},
        {"decUnitChangeRate", 24},
        {"uGUID", "ABCDEF0123456789"},
        {"vhrGlobalCode", "G7"},
        {"intNotSell", 1},
    };
    // The record has 38 columns and the list compares 37 of them by name. A change to the columns
    // means changing both numbers and the list.
    QCOMPARE(expected.size(), 37);
    // Values are compared as text, because the database may return another numeric type than the
    // literal in the list.
    for (const auto& [name, value] : expected)
        QVERIFY2(field(record.get(), name).toString() == value.toString(),
                 qPrintable(name + ": " + field(record.get(), name).toString()));

    // Loading another item replaces the row; a missing item leaves none.
    m_module->LoadItemInfo(9, record.get());
    QCOMPARE(record->rowCount(), 1);
    QCOMPARE(field(record.get(), "vhrCode").toString(), QString("P9"));
    // Product 9 has no unit, so the name must be null; a leftover from product 7 would read "瓶".
    QVERIFY(field(record.get(), "vhrUnit").isNull());
    m_module->LoadItemInfo(999, record.get());
    QCOMPARE(record->rowCount(), 0);

    // All three start at -1, so an output that GetItemStock failed to set would be noticed.
    double amount = -1;
    Money value = Money::fromInt(-1);
    Money cost = Money::fromInt(-1);
    m_module->GetItemStock(7, amount, value, cost);
    QCOMPARE(amount, 12.0);
    QCOMPARE(value, Money::fromInt(255));
    QCOMPARE(cost, Money::fromDouble(21.25));
    QCOMPARE(m_module->GetItemCostPrice(7), Money::fromDouble(21.25));
}

// An unknown item isn't an error. The outputs must be overwritten with zero and not left at the -1
// they hold before the call.
void tst_DM_BaseData::missingItemGivesZeros()
{
    double amount = -1;
    Money value = Money::fromInt(-1);
    Money cost = Money::fromInt(-1);
    m_module->GetItemStock(999, amount, value, cost);
    QCOMPARE(amount, 0.0);
    QCOMPARE(value, Money());
    QCOMPARE(cost, Money());
    QCOMPARE(m_module->GetItemCostPrice(999), Money());
}

// Only the value 1 bars an item from sale. A 2, an empty field and an item that doesn't exist all
// count as for sale.
void tst_DM_BaseData::notForSale()
{
    exec("update ProductItem set intNotSell = 1 where intID = 7");
    exec("update ProductItem set intNotSell = 2 where intID = 9");
    QVERIFY(m_module->IsItemNotForSale(7));
    QVERIFY(!m_module->IsItemNotForSale(9));
    QVERIFY(!m_module->IsItemNotForSale(11)); // empty
    QVERIFY(!m_module->IsItemNotForSale(999));
}

// The highest code is found by number, not by text: as text "9" would come after "10" and the next
// code would be 10 again. Here 10 gives "0011", and for services 0099 gives "0100", each filled up
// with zeros to four digits. Codes such as "A99" don't count.
void tst_DM_BaseData::nextCodes()
{
    // Products coded 9 and 10 (and codes that are no numbers); services up
    // to 0099. The rules have one segment of four digits.
    exec("insert into ProductItem (intDataType, vhrCode) values (1, '9'), (1, '10'), (1, 'A99'), (1, ''),"
         " (1, '5x'), (0, '0099')");
    QCOMPARE(m_module->NextProductCode(), QString("0011"));
    QCOMPARE(m_module->NextServiceItemCode(), QString("0100"));
    // Without any product the count begins at 1.
    exec("delete from ProductItem");
    QCOMPARE(m_module->NextProductCode(), QString("0001"));
}

// Products and services each have a rule of their own. Without its rule the product code is the
// text "-1", while the service code still works; "S20" is no number, so it begins at "0001".
void tst_DM_BaseData::nextCodeWithoutRule()
{
    exec("delete from BasicData_SystemProfile where vhrCategory = 'USERSET' and vhrKey = '产品项目编码'");
    QCOMPARE(m_module->NextProductCode(), QString("-1"));
    QCOMPARE(m_module->NextServiceItemCode(), QString("0001"));
}

void tst_DM_BaseData::categoryLists()
{
    // Service categories under root 3, product categories under root 4.
    exec("insert into BaseData (intID, intParentID, intType, vhrCode, vhrName) values"
         " (3, 0, 1, '003', '服务项目分类'), (4, 0, 1, '004', '产品项目分类')");
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, intShowNO, bitIsStoped) values"
         " (30, 3, '00302', '染发', 1, 0), (31, 3, '00301', '烫发', 1, 0), (32, 3, '00303', '剪发', 0, 0),"
         " (33, 3, '00304', '停用', 0, -1), (40, 4, '00401', '洗护', 0, 0)");
    // Both lists start with an entry because the call must add to what is there and not clear it.
    // The two lists run in step: a name and its id share one position.
    QStringList names{"kept"};
    QStringList ids{"0"};
    m_module->ListItemCategories(0, names, ids);
    // Sorted by intShowNO and then by code: 32 has 0 and comes first, then 31 with code 00301 and
    // 30 with 00302. The stopped category 33 is left out.
    QCOMPARE(names, (QStringList{"kept", "剪发", "烫发", "染发"}));
    QCOMPARE(ids, (QStringList{"0", "32", "31", "30"}));

    names.clear();
    ids.clear();
    m_module->ListItemCategories(1, names, ids);
    QCOMPARE(names, QStringList{"洗护"});
    QCOMPARE(ids, QStringList{"40"});

    // Kind 2 is neither services nor products, so nothing is added and the lists keep the previous
    // result.
    m_module->ListItemCategories(2, names, ids);
    QCOMPARE(names, QStringList{"洗护"});
    QCOMPARE(ids, QStringList{"40"});
}

void tst_DM_BaseData::itemsOfCategory()
{
    // Sets the category on every row, so the service 20 belongs to it as well and is expected in
    // the list.
    exec("update ProductItem set intProItemType = 40");
    // Gives the text order O'Neil, P1, P7, P9, S20, which is the order of ids expected below.
    exec("update ProductItem set vhrCode = 'P1' where intID = 11");
    QStringList names;
    QStringList ids;
    m_module->ListItemsOfCategory(40, names, ids);
    // By code (text order), stopped product 8 left out.
    QCOMPARE(ids, (QStringList{"12", "11", "7", "9", "20"}));
    QCOMPARE(names.first(), QString("Neil"));
    names.clear();
    ids.clear();
    m_module->ListItemsOfCategory(41, names, ids);
    // A category without items gives empty lists and no error.
    QVERIFY(ids.isEmpty());
}

void tst_DM_BaseData::settings()
{
    // The setting starts off, so the true values after the setter can only come from the call.
    QVERIFY(!m_module->GetItemInfoShowMore());
    m_module->SetItemInfoShowMore(true);
    QCOMPARE(
        TestSql::value("select vhrCategory || '|' || vhrKey || '|' || vhrValue from BasicData_SystemProfile"
                       " where intID = 703")
            .toString(),
        QString("BaseData|ItemInfoShowMore|1"));
    QVERIFY(m_module->GetItemInfoShowMore());
    QVERIFY(m_module->ItemInfoShowMore());

    m_module->SetDefaultCateUpdateItem(true);
    m_module->SetCMPSCardTypePrice(false);
    // Off is stored as "0" in its row, so it can be told from a setting that was never written.
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID = 702").toString(),
             QString("0"));
    QCOMPARE(TestSql::value("select vhrKey from BasicData_SystemProfile where intID = 701").toString(),
             QString("DefaultCateUpdateItem"));

    // Another module loads what is stored.
    exec("update BasicData_SystemProfile set vhrValue = '0' where intID = 703");
    // A second module has its own kept values, so what it reports after LoadSettings comes from
    // the table. Setting 703 was changed by SQL behind the first module, and the second must see
    // the 0.
    TDM_BaseData other;
    other.LoadSettings();
    QVERIFY(other.DefaultCateUpdateItem());
    QVERIFY(!other.CMPSCardTypePrice());
    QVERIFY(!other.ItemInfoShowMore());
}

KORVANE_TEST_MAIN(tst_DM_BaseData)

} // namespace tst_DM_BaseData_unit
#include "tst_DM_BaseData.moc"
