// The item catalogue's data side: codes, uniqueness, steps, the list's
// conditions and the maintenance commands.
#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "sales/ProductItemCatalogue.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQueryModel>
#include <QtTest>
#include <memory>

namespace tst_ProductItemCatalogue_unit {

// Drives TProductItemCatalogue against a fresh test database for every test function. Rows are
// prepared either through the catalogue's own NewItem and SaveItem or directly by SQL through
// item(), and the outcome is read back by SQL, so a wrong write cannot hide behind a matching
// wrong read. Refusals are compared as message texts through error().
class tst_ProductItemCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newItemsAndUniqueness();
    void steps_data();
    void steps();
    void stepCodes();
    void listConditions_data();
    void listConditions();
    void recalcCodesIsOneUnit();
    void rights();

private:
    int item(const QString& code, const QString& name, int type = 0, int stopped = 0, const QString& bar = {},
             const QString& shortCode = {}, int category = 0);
    QString error(const std::function<void()>& f);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TProductItemCatalogue> m_cat;
};

void tst_ProductItemCatalogue::init()
{
    m_home = std::make_unique<TestHome>();
    // DMSys comes first because the DAO and the catalogue both take its connection; cleanup undoes
    // this in reverse, so that nothing outlives the connection it uses.
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_BaseData = new TDM_BaseData;
    m_cat = std::make_unique<TProductItemCatalogue>(DMSys->Connection());
}

void tst_ProductItemCatalogue::cleanup()
{
    m_cat.reset();
    delete DM_BaseData;
    DM_BaseData = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Inserts the row directly and so skips the checks and conversions of SaveItem; codes and bar
// codes are stored exactly as given. The highest id is taken as that of the new row, which holds
// because nothing else inserts in between.
int tst_ProductItemCatalogue::item(const QString& code, const QString& name, int type, int stopped,
                                   const QString& bar, const QString& shortCode, int category)
{
    TestSql::exec(
        "insert into ProductItem (vhrCode, vhrName, intDataType, bitIsStop, vhrBarCode, vhrShortCode, "
        "intProItemType) values (?, ?, ?, ?, ?, ?, ?)",
        {code, name, type, stopped, bar, shortCode, category});
    return TestSql::value("select max(intID) from ProductItem").toInt();
}

// Turns a refusal into a comparable text: an empty result means that f ran through without an
// EKorvaneError. Exceptions of other types are not caught here and fail the test.
QString tst_ProductItemCatalogue::error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

void tst_ProductItemCatalogue::newItemsAndUniqueness()
{
    QVariantMap first = m_cat->NewItem(TProductItemCatalogue::Service, 0);
    const QString firstCode = first.value("vhrCode").toString();
    QVERIFY(!firstCode.isEmpty());
    QCOMPARE(first.value("intProItemType").toInt(), 0);
    first.insert("vhrName", "洗剪吹");
    first.insert("vhrShortCode", GetPinyinInitials("洗剪吹"));
    // Given in lower case on purpose: it is expected back as AB12, so saving converts the bar code
    // to upper case.
    first.insert("vhrBarCode", "ab12");
    const int id = m_cat->SaveItem(first, {});
    QVERIFY(id > 0);
    const QVariantMap stored = m_cat->LoadItem(id);
    QCOMPARE(stored.value("vhrShortCode").toString(), QString("XJC"));
    QCOMPARE(stored.value("vhrBarCode").toString(), QString("AB12"));
    QCOMPARE(stored.value("intDataType").toInt(), 0);
    // Asked again after the save, the proposed code must sort after the stored one as text, since
    // the codes are strings.
    QVERIFY(m_cat->NewItem(TProductItemCatalogue::Service, 0).value("vhrCode").toString() > firstCode);

    QVariantMap twin = m_cat->NewItem(TProductItemCatalogue::Service, 0);
    twin.insert("vhrCode", firstCode);
    twin.insert("vhrName", "另一个");
    // The twin has a different name, so the refusal can only come from the repeated code.
    QCOMPARE(error([&] { m_cat->SaveItem(twin, {}); }), QString("服务项目编号已经存在,不能重复"));
    QVariantMap product = m_cat->NewItem(TProductItemCatalogue::Product, 0);
    product.insert("vhrCode", firstCode);
    product.insert("vhrName", "洗剪吹");
    QVERIFY(m_cat->SaveItem(product, {}) > 0); // another data type may use both
    // Id 0 belongs to no item, and loading it must raise an error instead of returning an empty
    // map.
    QCOMPARE(error([&] { m_cat->LoadItem(0); }), QString("编辑时，未找到相应的数据对象！"));
}

// An empty refusal marks a row that must be saved. 0 and 100 are both still accepted, 100.01 and
// -1 are not, and an empty rate is refused rather than read as 0.
void tst_ProductItemCatalogue::steps_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("zero") << "0"
                          << "洗"
                          << "";
    QTest::newRow("hundred") << "100"
                             << "洗"
                             << "";
    QTest::newRow("empty rate") << ""
                                << "洗"
                                << "比例必须在0～100之间";
    QTest::newRow("above") << "100.01"
                           << "洗"
                           << "比例必须在0～100之间";
    QTest::newRow("below") << "-1"
                           << "洗"
                           << "比例必须在0～100之间";
    // The name is a single blank, so it must count as empty although the string has a character.
    QTest::newRow("no name") << "50"
                             << " "
                             << "名称不能为空";
}

void tst_ProductItemCatalogue::steps()
{
    QFETCH(QString, rate);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QVariantMap item = m_cat->NewItem(TProductItemCatalogue::Service, 0);
    item.insert("vhrName", "烫发");
    // The first step is valid in every row and only the second varies. A refusal therefore also
    // shows that a good step ahead of a bad one is not written on its own.
    const TProductItemCatalogue::Steps steps = {{0, "1", "吹", "30", false}, {0, "7", name, rate, true}};
    QCOMPARE(error([&] { m_cat->SaveItem(item, steps); }), refusal);
    if (!refusal.isEmpty()) {
        // Neither the item nor its steps are written.
        QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 0);
        QCOMPARE(TestSql::value("select count(*) from SvrItemOperate").toInt(), 0);
        return;
    }
    // The id comes from the item map, because the lambda above drops what SaveItem returns.
    const int id = item.value("intID").toInt();
    // Step codes are stored with two digits, so 1 and 7 come back as 01 and 07; the last column is
    // the flag, false for the first step and true for the second.
    QCOMPARE(TestSql::rows("select vhrCode, vhrName, decRate, bitBeforeCostGain from SvrItemOperate "
                           "where intItemID=? order by vhrCode",
                           {id}),
             QStringList({"01|吹|30|0", "07|洗|" + rate + "|1"}));
    // Loaded, one removed, saved again.
    TProductItemCatalogue::Steps loaded = m_cat->LoadSteps(id);
    QCOMPARE(loaded.size(), 2);
    loaded.removeFirst();
    // Saving replaces the stored list: step 01 is no longer in it and must disappear from the
    // table, while 07 stays and is not doubled.
    m_cat->SaveItem(item, loaded);
    QCOMPARE(TestSql::rows("select vhrCode from SvrItemOperate"), QStringList({"07"}));
}

// The next code is the given number plus one, padded to two digits, so 3 gives 04. A typed code is
// trimmed and padded the same way, and one of three characters does not fit and gives an empty
// string.
void tst_ProductItemCatalogue::stepCodes()
{
    QCOMPARE(TProductItemCatalogue::NextStepCode(0), QString("01"));
    QCOMPARE(TProductItemCatalogue::NextStepCode(3), QString("04"));
    QCOMPARE(TProductItemCatalogue::StoredStepCode(" 7 "), QString("07"));
    QCOMPARE(TProductItemCatalogue::StoredStepCode("12"), QString("12"));
    QCOMPARE(TProductItemCatalogue::StoredStepCode("123"), QString());
}

void tst_ProductItemCatalogue::listConditions_data()
{
    QTest::addColumn<int>("kind"); // 0 category 1, 1 quick search, 2 none
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QStringList>("codes");
    // Ascending text order, which puts digits before letters; the test compares the list in order,
    // not just its content.
    const QStringList active = {"012", "100", "200", "400", "A12B"};
    QTest::newRow("all active") << 2 << "" << false << active;
    QTest::newRow("only stopped") << 2 << "" << true << QStringList({"300"});
    QTest::newRow("category") << 0 << "" << false << QStringList({"100"});
    // 012 and A12B match by code, 100 by its name and 200 by its bar code. 400 stays out because
    // its bar code X12Y only contains the key, and 300 because it is stopped.
    QTest::newRow("key 12") << 1 << "12" << false << QStringList({"012", "100", "200", "A12B"});
    QTest::newRow("bar code equality") << 1 << "X12" << false << QStringList();
    // A key of blanks only sets no condition and lists every active item, unlike a key that
    // matches nothing.
    QTest::newRow("empty key") << 1 << "  " << false << active;
    QTest::newRow("injection") << 1 << "'; delete from ProductItem; --" << false << QStringList();
    QTest::newRow("percent is no wildcard") << 1 << "%" << false << QStringList();
    // Taken as a wildcard, the underscore would match 012 and 100, which both have a character
    // after a 1.
    QTest::newRow("underscore is no wildcard") << 1 << "1_" << false << QStringList();
}

void tst_ProductItemCatalogue::listConditions()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(bool, stopped);
    QFETCH(QStringList, codes);
    item("012", "剪发", 0);                   // code contains 12
    item("100", "烫发12号", 0, 0, {}, {}, 7); // name contains 12
    item("200", "染发", 0, 0, "12", "RF");    // bar code equals 12
    item("A12B", "护理", 0);                  // code contains 12
    item("300", "停用12", 0, 1);              // stopped
    item("012", "产品12", 1);                 // another data type
    item("400", "洗发", 0, 0, "X12Y", "XF");  // bar code only contains 12
    // Kind 0 asks for category 7, which only item 100 carries; a default Condition leaves just the
    // data type and the stopped flag to filter by.
    const TProductItemCatalogue::Condition condition = kind == 0 ? TProductItemCatalogue::CategoryCondition(7)
                                                       : kind == 1
                                                           ? TProductItemCatalogue::QuickSearchCondition(key)
                                                           : TProductItemCatalogue::Condition();
    QSqlQueryModel model;
    m_cat->LoadList(&model, TProductItemCatalogue::Service, stopped, condition);
    QStringList got;
    for (int r = 0; r < model.rowCount(); ++r)
        got << model.index(r, model.record().indexOf("vhrCode")).data().toString();
    QCOMPARE(got, codes);
    // All seven rows must still be there, which for the injection row shows that the key was not
    // run as SQL.
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 7);
}

// The old codes run against the id order, 0007 before 0003, so the result shows that renumbering
// follows the ids here and not the old codes. Item b is stopped and is renumbered all the same.
void tst_ProductItemCatalogue::recalcCodesIsOneUnit()
{
    const int a = item("0007", "甲", 0);
    const int b = item("0003", "乙", 0, 1);
    item("0009", "产品", 1);
    // A failure on the second renumbered item takes every change back.
    TestSql::exec(QString("create trigger Boom before update of vhrCode on ProductItem when new.intID=%1 and "
                          "new.vhrCode<>' ' begin select raise(abort, 'injected'); end")
                      .arg(b));
    // The trigger lets a single blank through as a code and aborts on any other new code for item
    // b. By then other codes may already have been changed, and the comparison below requires the
    // old values of all three rows.
    QVERIFY(!error([&] { m_cat->RecalcCodes(TProductItemCatalogue::Service); }).isEmpty());
    QCOMPARE(TestSql::rows("select vhrCode from ProductItem order by intID"),
             QStringList({"0007", "0003", "0009"}));
    TestSql::exec("drop trigger Boom");
    m_cat->RecalcCodes(TProductItemCatalogue::Service);
    const QStringList codes = TestSql::rows("select vhrCode from ProductItem order by intID");
    // The product keeps its code, since only the requested data type is renumbered.
    QCOMPARE(codes.at(2), QString("0009"));
    QVERIFY(codes.at(0) != codes.at(1));
    QVERIFY(codes.at(0) < codes.at(1));
    // The name is changed behind the catalogue's back, so the short code can only become XJC
    // through the recalculation.
    TestSql::exec("update ProductItem set vhrName='洗剪吹' where intID=?", {a});
    m_cat->RecalcShortCodes(TProductItemCatalogue::Service);
    QCOMPARE(TestSql::value("select vhrShortCode from ProductItem where intID=?", {a}).toString(),
             QString("XJC"));
}

void tst_ProductItemCatalogue::rights()
{
    // User 5 may read but not write under purview 104 and may do both under 402, where -1 is the
    // set flag. The service check must be refused and the product check must pass, so the read
    // flag alone is not enough for writing.
    TestSql::addUserRow(5, "收银员");
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
                  "values (104, 5, -1, 0, 0), (402, 5, -1, -1, 0)");
    TCurrentUser u;
    u.UserID = "5";
    DMSys->SetCurrentUser(u);
    QCOMPARE(error([] { TProductItemCatalogue::CheckWriteRight(TProductItemCatalogue::Service); }),
             QString("没有操作权限"));
    QCOMPARE(error([] { TProductItemCatalogue::CheckWriteRight(TProductItemCatalogue::Product); }),
             QString());
}

KORVANE_TEST_MAIN(tst_ProductItemCatalogue)

} // namespace tst_ProductItemCatalogue_unit
#include "tst_ProductItemCatalogue.moc"
