// Item and employee downloads from the server, the unreferenced-item
// deletion and the comparison rows, against a local fake server.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_DAO.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_StrTools.h"
#include "online/EmployeeDataSync.h"
#include "online/ItemDataSync.h"
#include "online/RecordTable.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/tests/SyncTestSupport.h"
#include "online/vx_XMLTools.h"

#include <QEventLoop>
#include <QSqlQueryModel>
#include <QXmlStreamWriter>
#include <QtTest>

namespace tst_ItemEmployeeSync_unit {

namespace {

using namespace SyncTestSupport;
using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

// The part after the colon gives a field's type, here i for whole numbers and f for decimals;
// names without one carry text. Test rows give their values in exactly this order, so a change
// here shifts the meaning of the rows below. In {72, "02", "护肤品", 4, "", "C2", "G2"} the 4 is
// intParentID, C2 the uGUID and G2 the vhrGlobalCode_2.
const QStringList kCateFields{"intID:i",       "vhrCode", "vhrName",        "intParentID:i",
                              "vhrGlobalCode", "uGUID",   "vhrGlobalCode_2"};
// Some tests change a row by position in this list: index 2 is vhrName, 4 is intDataType and 5 is
// decOutPrice. intProItemType holds the server's intID of a category from the same reply, not a
// local key.
const QStringList kItemFields{"intID:i",       "vhrCode",       "vhrName",        "intProItemType:i",
                              "intDataType:i", "decOutPrice:f", "vhrBarCode",     "vhrUnit",
                              "vhrGlobalCode", "uGUID",         "vhrGlobalCode_2"};

// The other options keep their defaults. headShopMatching relies on that: it never sets CommonOnly
// and still expects commononly=1 in the request.
TItemDataSync::TDownloadOptions headShopSync()
{
    TItemDataSync::TDownloadOptions o;
    o.HeadShop = true;
    return o;
}

} // namespace

// Drives the item and employee sync classes against a fresh fixture for each test. A test seeds
// local rows with SQL, builds the server's reply, runs the sync and compares whole rows read back
// through TestSql, where "-" stands for a column without a value. Item downloads fetch m_reply
// from the fake server, while the employee tests hand their reply text straight to the sync
// object. Since the Q_OBJECT class is declared in a .cpp, the moc include at the end is required.
class tst_ItemEmployeeSync : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownDownloadMatchesByGuid();
    void ownDownloadInsertOnlyLeavesFoundRows();
    void headShopMatching();
    void headShopPriceAndSkippedCategory();
    void unitCodes_data();
    void unitCodes();
    void badRowsWriteNothing_data();
    void badRowsWriteNothing();
    void failureHalfWayKeepsWrittenRows();
    void headShopRowIsStoredWithItsUploadEntry();
    void deleteNonRefKeepsEmployeeCorrespondences();
    void itemComparison();
    void employeeDownload();
    void employeeInsertOnly();
    void employeeComparison();

private:
    // Owned by this class: created in init() and deleted in cleanup(), so it is valid just while a
    // test function runs.
    TFixture* m_fx = nullptr;
    // What the fake server answers to the next request. It outlives the fixture and is not cleared
    // between tests, so a test that downloads has to set it first.
    QString m_reply;
};

// QtTest calls this before every test function and before every data row, so rows written by one
// case are gone for the next.
void tst_ItemEmployeeSync::init()
{
    m_fx = new TFixture;
    // The handler captures this and reads m_reply when a request arrives, not when it is
    // installed. A test can therefore change the answer between two calls without setting a new
    // handler. The request itself is ignored, so each call gets the same reply whatever its name.
    m_fx->Server.setHandler([this](const Request&) { return Response::result(m_reply); });
}

// QtTest runs this after a failed check too, so a test that leaves early through QCOMPARE does not
// leak its fixture.
void tst_ItemEmployeeSync::cleanup()
{
    delete m_fx;
    m_fx = nullptr;
}

// The shop's own download pairs rows by uGUID: C1 finds category 501 and I1 finds item 601, which
// are updated in place, while C2 and I2 become new rows 502 and 602. Server keys are translated on
// the way, so item 82 with category 72 ends up with intProItemType 502.
void tst_ItemEmployeeSync::ownDownloadMatchesByGuid()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
                  " (501, 3, '01', '旧分类', 'C1')");
    // decCost is not among the downloaded fields. It is seeded to show that an update leaves
    // columns the server does not send alone.
    TestSql::exec(
        "insert into ProductItem (intID, vhrCode, vhrName, intDataType, decOutPrice, vhrBarCode, uGUID,"
        " decCost) values (601, '0001', '旧项目', 0, 10, 'B0', 'I1', 3.5)");
    m_reply = ReplyXml(
        RecordSetXml("ItemCategorySet", kCateFields,
                     {{71, "01", "洗发", 3, "", "C1", ""}, {72, "02", "护肤品", 4, "", "C2", "G2"}}) +
        RecordSetXml("ItemSet", kItemFields,
                     {{81, "0001", "洗吹", 71, 0, 30.0, "B1", "次", "", "I1", ""},
                      {82, "0002", "面霜", 72, 1, 88.5, "B2", "瓶", "", "I2", "G9"}}));
    TItemDataSync sync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    sync.DownloadItems(TItemDataSync::TDownloadOptions());

    const Request& r = m_fx->Server.requests.last();
    QCOMPARE(r.param("sCallName"), QStringLiteral("Shop_DownloadShopItems"));
    // The shop's own download sends no arguments; the head shop variant sends commononly.
    QCOMPARE(r.param("sArgs"), QString());
    // The stored vhrGlobalCode comes from the reply's vhrGlobalCode_2: G2 arrives in that field
    // for category 72 while its vhrGlobalCode is empty. An empty text is read back as no value.
    QCOMPARE(TestSql::rows("select intID, vhrCode, vhrName, intParentID, intType, vhrGlobalCode, uGUID"
                           " from BaseData where intParentID in (3,4) order by vhrCode"),
             QStringList({"501|01|洗发|3|2|-|C1", "502|02|护肤品|4|2|G2|C2"}));
    // Units arrive as names and are stored as keys of BaseData rows, hence the join to get the
    // name back. Item 601 keeps its cost of 3.5, and the new item has none.
    QCOMPARE(
        TestSql::rows("select a.intID, a.vhrName, a.intProItemType, a.decOutPrice, a.vhrBarCode, u.vhrName,"
                      " a.vhrGlobalCode, a.uGUID, a.decCost from ProductItem a left join BaseData u"
                      " on a.intUnit=u.intID order by a.vhrCode"),
        QStringList({"601|洗吹|501|30|B1|次|-|I1|3.5", "602|面霜|502|88.5|B2|瓶|G9|I2|-"}));
    // Table 46 stands for items and 47 for categories. Updated and inserted rows alike get a
    // correspondence from the local key to the server's, for example 601 to 81.
    QCOMPARE(TestSql::rows("select intTableID, intLocalKey, intGlobalKey, uGUID from Sys_GlobalKeyCorrRecords"
                           " order by intTableID, intGlobalKey"),
             QStringList({"46|601|81|I1", "46|602|82|I2", "47|501|71|C1", "47|502|72|C2"}));
}

// With InsertOnly a row found by uGUID is left entirely alone: no new name or price, and no
// correspondence either. Just item 82, which has no local match, is written.
void tst_ItemEmployeeSync::ownDownloadInsertOnlyLeavesFoundRows()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
                  " (501, 3, '01', '旧分类', 'C1')");
    TestSql::exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, decOutPrice, uGUID)"
                  " values (601, '0001', '旧项目', 0, 10, 'I1')");
    m_reply = ReplyXml(RecordSetXml("ItemCategorySet", kCateFields, {{71, "01", "洗发", 3, "", "C1", ""}}) +
                       RecordSetXml("ItemSet", kItemFields,
                                    {{81, "0001", "洗吹", 71, 0, 30.0, "", "", "", "I1", ""},
                                     {82, "0002", "剪发", 71, 0, 20.0, "", "", "", "I2", ""}}));
    TItemDataSync::TDownloadOptions o;
    o.InsertOnly = true;
    TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(o);
    QCOMPARE(TestSql::rows("select vhrName from BaseData where intParentID in (3,4)"), QStringList{"旧分类"});
    // The new item's category was skipped: it gets none.
    QCOMPARE(
        TestSql::rows("select intID, vhrName, decOutPrice, intProItemType from ProductItem order by intID"),
        QStringList({"601|旧项目|10|-", "602|剪发|20|-"}));
    // Neither the skipped category 71 nor the skipped item 81 leaves a correspondence, so this
    // single row belongs to the inserted item.
    QCOMPARE(TestSql::rows("select intTableID, intGlobalKey from Sys_GlobalKeyCorrRecords"),
             QStringList{"46|82"});
}

// Head shop rows are paired by global code first; their uGUIDs S1 to S3, T1 and T2 match nothing
// local. Categories can also pair by name under the same root, while items do so just when
// MatchByName is set. The test runs the same reply with that option off and then on.
void tst_ItemEmployeeSync::headShopMatching()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, vhrGlobalCode, uGUID) values"
                  " (501, 3, '01', '染发', 'GC1', 'L1'), (502, 3, '02', '烫发', null, 'L2'),"
                  " (503, 4, '03', '洗护', null, 'L3')");
    TestSql::exec(
        "insert into ProductItem (intID, vhrCode, vhrName, intDataType, decOutPrice, vhrGlobalCode, uGUID)"
        " values (601, '0001', '全头染', 0, 100, 'GI1', 'P1'), (602, '0002', '短发烫', 0, 80, null, 'P2')");
    // Each row covers one case. Category 71 meets 501 through GC1 despite its other name, 72 meets
    // 502 by name, and 73 has the name of 503 but root 3 instead of 4. Item 81 meets 601 through
    // GI1, and item 82 shares just its name with 602.
    m_reply = ReplyXml(RecordSetXml("ItemCategorySet", kCateFields,
                                    {{71, "11", "染发(总店)", 3, "GC1", "S1", "GC1"},
                                     {72, "12", "烫发", 3, "", "S2", ""},
                                     {73, "13", "洗护", 3, "", "S3", ""}}) +
                       RecordSetXml("ItemSet", kItemFields,
                                    {{81, "1001", "全头染(总店)", 71, 0, 120.0, "", "", "GI1", "T1", "GI1"},
                                     {82, "1002", "短发烫", 72, 0, 90.0, "", "", "", "T2", ""}}));
    TItemDataSync::TDownloadOptions o = headShopSync();
    o.MatchByName = false;
    TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(o);
    QCOMPARE(m_fx->Server.requests.last().param("sCallName"), QStringLiteral("Shop_DownloadHeadShopItems"));
    QCOMPARE(m_fx->Server.requests.last().param("sArgs"), QStringLiteral("commononly=1"));
    // By global code; by name under the same root; a name under another
    // root does not count.
    const QStringList cats = TestSql::rows("select intID, vhrCode, vhrName, intParentID from BaseData"
                                           " where intParentID in (3,4) order by intID");
    // Found categories take over the server's code and name: 501 goes from 01 to 11. Category 503
    // stays as it was, because the row of the same name belongs to the other root.
    QCOMPARE(cats.mid(0, 3), QStringList({"501|11|染发(总店)|3", "502|12|烫发|3", "503|03|洗护|4"}));
    // The count has to be checked before cats.at(3) is read: QCOMPARE leaves the function on a
    // mismatch, and at() must not be called past the end.
    QCOMPARE(cats.size(), 4);
    QVERIFY2(cats.at(3).endsWith(QStringLiteral("|13|洗护|3")), qPrintable(cats.join(" ")));
    // A category inserted from the head shop gets a uGUID of its own, 32 upper-case hex digits,
    // and not the S3 of the reply.
    const QString newGuid = TestSql::value("select uGUID from BaseData where vhrCode='13'").toString();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(newGuid).hasMatch());
    // Without the name option the item of the same name is not taken.
    QCOMPARE(TestSql::rows("select intID, vhrName, intProItemType from ProductItem order by intID").mid(0, 2),
             QStringList({"601|全头染(总店)|501", "602|短发烫|-"}));
    QCOMPARE(TestSql::value("select count(*) from ProductItem where vhrName='短发烫'").toInt(), 2);
    // The inserted item is the one above 602. Its category 72 was paired with 502 by name, and
    // that local key is what the item must carry.
    QCOMPARE(TestSql::value("select intProItemType from ProductItem where intID>602").toInt(), 502);
    // Head shop keys are not this shop's server keys, so this download records no correspondences,
    // unlike the shop's own.
    QCOMPARE(TestSql::value("select count(*) from Sys_GlobalKeyCorrRecords").toInt(), 0);

    // With the name option it is.
    TestSql::exec("delete from ProductItem where intID>602");
    // The inserted copy was deleted first so that 602 is the one item left with that name. It now
    // takes the price 90 and no third row appears.
    o.MatchByName = true;
    TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(o);
    QCOMPARE(TestSql::rows("select intID, decOutPrice from ProductItem order by intID"),
             QStringList({"601|120", "602|90"}));
}

// Checks how the overwrite options treat found and new items, then runs the same sync object again
// with InsertOnly. Pairing is by global code throughout, as the reply's uGUIDs are empty.
void tst_ItemEmployeeSync::headShopPriceAndSkippedCategory()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, vhrGlobalCode) values"
                  " (501, 4, '01', '产品', 'GC1')");
    TestSql::exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, decOutPrice, vhrBarCode,"
                  " intProItemType, vhrGlobalCode) values (601, '0001', '洗发水', 1, 45, 'OLD', 501, 'GI1')");
    m_reply = ReplyXml(
        RecordSetXml("ItemCategorySet", kCateFields, {{71, "11", "产品(总店)", 4, "GC1", "", "GC1"}}) +
        RecordSetXml("ItemSet", kItemFields,
                     {{81, "1001", "洗发水", 71, 1, 50.0, "NEW", "", "GI1", "", "GI1"},
                      {82, "1002", "护发素", 71, 1, 60.0, "B2", "", "GI2", "", "GI2"}}));
    TItemDataSync::TDownloadOptions o = headShopSync();
    o.CommonOnly = false;
    // This protects the price of a found item alone. 601 stays at 45 although the server sends 50,
    // while its bar code changes from OLD to NEW; the new item has no price to keep and takes 60.
    o.OverwritePrice = false;
    o.OverwriteBarCode = true;
    o.InsertOnly = false;
    TItemDataSync sync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    sync.DownloadItems(o);
    QCOMPARE(m_fx->Server.requests.last().param("sArgs"), QStringLiteral("commononly=0"));
    QCOMPARE(TestSql::rows(
                 "select vhrName, decOutPrice, vhrBarCode, intProItemType from ProductItem order by intID"),
             QStringList({"洗发水|45|NEW|501", "护发素|60|B2|501"}));

    // Insert only: the category is found and skipped, so a new item gets
    // no category; the found item keeps everything.
    TestSql::exec("delete from ProductItem where intID<>601");
    // Item 83 is new and refers to category 71, which the first download had paired with 501. The
    // expected empty category also shows that this pairing is not carried over from the previous
    // call on the same object.
    m_reply =
        ReplyXml(RecordSetXml("ItemCategorySet", kCateFields, {{71, "11", "改名", 4, "GC1", "", "GC1"}}) +
                 RecordSetXml("ItemSet", kItemFields,
                              {{81, "1001", "改名", 71, 1, 1.0, "X", "", "GI1", "", "GI1"},
                               {83, "1003", "发膜", 71, 1, 70.0, "B3", "", "GI3", "", "GI3"}}));
    o.InsertOnly = true;
    sync.DownloadItems(o);
    QCOMPARE(TestSql::value("select vhrName from BaseData where intID=501").toString(),
             QStringLiteral("产品(总店)"));
    QCOMPARE(TestSql::rows(
                 "select vhrName, decOutPrice, vhrBarCode, intProItemType from ProductItem order by intID"),
             QStringList({"洗发水|45|NEW|501", "发膜|70|B3|-"}));
}

// QtTest pairs this with unitCodes() by name and runs that function once per row. The second row
// checks the carry: after 00609 comes 00610, still with five digits.
void tst_ItemEmployeeSync::unitCodes_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty table") << QStringList() << QStringList({"00601", "00602"});
    QTest::newRow("after 00609") << QStringList({"00608", "00609"}) << QStringList({"00610", "00611"});
}

// Unit rows live in BaseData under parent 6. The test calls the two steps directly, without a
// download: LoadLastUnitCode() must come first, because new codes continue from the highest one it
// finds.
void tst_ItemEmployeeSync::unitCodes()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    for (const QString& code : existing)
        TestSql::exec("insert into BaseData (intParentID, vhrCode, vhrName) values (6, ?, ?)",
                      {code, QStringLiteral("u") + code});
    TItemDataSync sync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    sync.LoadLastUnitCode();
    // An empty unit name means no unit: the result is 0 and no code is used up, as the next new
    // unit still gets the first expected code.
    QCOMPARE(sync.GetUnitID(QString()), 0);
    const int box = sync.GetUnitID(QStringLiteral("盒"));
    const int bottle = sync.GetUnitID(QStringLiteral("瓶"));
    // A name asked for again returns the key it got before instead of adding a second row.
    QCOMPARE(sync.GetUnitID(QStringLiteral("盒")), box);
    QCOMPARE(TestSql::value("select vhrCode from BaseData where intID=?", {box}).toString(), expected.at(0));
    QCOMPARE(TestSql::value("select vhrCode from BaseData where intID=?", {bottle}).toString(),
             expected.at(1));
}

// Each row breaks one rule and names the words that must appear in the error. The parent column is
// the root given to the category in the reply: 3 is accepted, whereas 6, the root of the units, is
// not.
void tst_ItemEmployeeSync::badRowsWriteNothing_data()
{
    QTest::addColumn<QVariantList>("item");
    QTest::addColumn<int>("parent");
    QTest::addColumn<QString>("words");
    const QVariantList good{81, "1", "好", 0, 0, 1.0, "", "", "", "I1", ""};
    QVariantList negative = good;
    negative[5] = -1.0;
    QVariantList longName = good;
    // One character over the limit of 50. The character is not ASCII, so the length has to be
    // counted in characters: in UTF-8 this text takes 153 bytes.
    longName[2] = QString(51, QChar(0x540D));
    QVariantList badKind = good;
    badKind[4] = 7;
    QTest::newRow("negative price") << negative << 3 << "销售价格不能为负数";
    QTest::newRow("name too long") << longName << 3 << "vhrName 超过 50 个字符";
    QTest::newRow("unknown data type") << badKind << 3 << "intDataType 无效";
    // Here the item is fine and the category is refused.
    QTest::newRow("category under an unknown root") << good << 6 << "intParentID 无效";
}

// Reply rows are checked before the first write. That shows in the cases with a bad item: their
// category is valid and comes first, yet it must not be stored either.
void tst_ItemEmployeeSync::badRowsWriteNothing()
{
    QFETCH(QVariantList, item);
    QFETCH(int, parent);
    QFETCH(QString, words);
    m_reply =
        ReplyXml(RecordSetXml("ItemCategorySet", kCateFields, {{71, "01", "分类", parent, "", "C1", ""}}) +
                 RecordSetXml("ItemSet", kItemFields, {item}));
    // Stays empty when nothing is thrown, so a download that wrongly succeeds fails the prefix
    // check below.
    QString error;
    try {
        TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads)
            .DownloadItems(TItemDataSync::TDownloadOptions());
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    QVERIFY2(error.startsWith(QStringLiteral("从服务端下载数据失败：")) && error.contains(words),
             qPrintable(error));
    QCOMPARE(TestSql::value("select count(*) from BaseData where intParentID in (3,4)").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 0);
}

// Once writing has begun there is no rollback of the whole download: the category and the first
// item stay when the second item fails. This differs from a row refused by the checks, which stops
// everything beforehand.
void tst_ItemEmployeeSync::failureHalfWayKeepsWrittenRows()
{
    // A unit code that is no number stops the download at the first item
    // that needs a new unit.
    TestSql::exec("insert into BaseData (intParentID, vhrCode, vhrName) values (6, 'AB', '个')");
    // Item 甲 uses the unit 个, which exists, so no new code is needed. Item 乙 needs 盒, and no next
    // code can be made from 'AB'.
    m_reply = ReplyXml(RecordSetXml("ItemCategorySet", kCateFields, {{71, "01", "分类", 3, "", "C1", ""}}) +
                       RecordSetXml("ItemSet", kItemFields,
                                    {{81, "1", "甲", 71, 0, 1.0, "", "个", "", "I1", ""},
                                     {82, "2", "乙", 71, 0, 1.0, "", "盒", "", "I2", ""}}));
    QString error;
    try {
        TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads)
            .DownloadItems(TItemDataSync::TDownloadOptions());
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    // The cause comes from below and its wording is left open; the check just asks that some text
    // follows the prefix.
    QVERIFY2(error.startsWith(QStringLiteral("从服务端下载数据失败：")) &&
                 error.size() > QStringLiteral("从服务端下载数据失败：").size(),
             qPrintable(error));
    QCOMPARE(TestSql::rows("select vhrName from BaseData where intParentID=3"), QStringList{"分类"});
    QCOMPARE(TestSql::rows("select vhrName from ProductItem"), QStringList{"甲"});
    // Still just the seeded 个: the unit 盒 was not stored.
    QCOMPARE(TestSql::value("select count(*) from BaseData where intParentID=6").toInt(), 1);

    // The server's refusal comes with its cause.
    m_reply = ReplyXml(QString(), false, QStringLiteral("本店未注册"));
    try {
        TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(headShopSync());
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("从服务端下载数据失败：本店未注册"));
}

// A head shop's row is passed on to the server as the shop's own: it is
// written together with its upload entry, or not at all.
void tst_ItemEmployeeSync::headShopRowIsStoredWithItsUploadEntry()
{
    // Uploading has to be on, as the test depends on queue entries being written with the rows.
    m_fx->Uploads->SetUploadEnabled(true);
    // Lets the queue refuse item entries while category entries pass. This makes the failure fall
    // between the two kinds of row within one download.
    TestSql::exec("create trigger items_refused before insert on sys_UploadRecordsQueue"
                  " when new.vhrTable = 'productitem' begin select raise(abort, '磁盘已满'); end");
    m_reply = ReplyXml(
        RecordSetXml("ItemCategorySet", kCateFields, {{71, "11", "洗护", 4, "", "S1", ""}}) +
        RecordSetXml("ItemSet", kItemFields, {{81, "1001", "发膜", 71, 1, 70.0, "B3", "", "", "T1", ""}}));
    QString error;
    try {
        TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(headShopSync());
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    // Three parts are expected: the download prefix, the text for a failed queue write and the
    // database's own message raised by the trigger.
    QVERIFY2(error.startsWith(QStringLiteral("从服务端下载数据失败：")) &&
                 error.contains(Tdm_UploadRecords::QueueFailedText()) &&
                 error.contains(QStringLiteral("磁盘已满")),
             qPrintable(error));
    const int category = TestSql::value("select intID from BaseData where vhrName = '洗护'").toInt();
    QVERIFY(category > 0);
    // The category was finished before the item failed, so it stays together with its entry. The
    // item's row was undone along with its refused entry, which the count of 0 below confirms.
    QCOMPARE(TestSql::rows("select vhrTable, intKeyID from sys_UploadRecordsQueue"),
             QStringList{QStringLiteral("item_category|%1").arg(category)});
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 0);

    // With the trigger gone the same download is repeated. The category is now found by name under
    // root 4, keeps its key and still has a single queue entry; the item is stored and gets its
    // own entry after it.
    TestSql::exec("drop trigger items_refused");
    TItemDataSync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads).DownloadItems(headShopSync());
    const int item = TestSql::value("select intID from ProductItem where vhrName = '发膜'").toInt();
    QVERIFY(item > 0);
    QCOMPARE(TestSql::rows("select vhrTable, intKeyID from sys_UploadRecordsQueue order by intID"),
             QStringList({QStringLiteral("item_category|%1").arg(category),
                          QStringLiteral("productitem|%1").arg(item)}));
}

// When the server has deleted its unreferenced items, the local correspondences of items (46) and
// categories (47) are dropped. Those of employees (63) and jobs (64) sit in the same table and
// must survive.
void tst_ItemEmployeeSync::deleteNonRefKeepsEmployeeCorrespondences()
{
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (46, 1, 11, 'a'), (47, 2, 12, 'b'), (63, 3, 13, 'c'), (64, 4, 14, 'd')");
    m_reply = ReplyXml(QString());
    TItemDataSync sync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    sync.DeleteNonRefItems();
    QCOMPARE(m_fx->Server.requests.last().param("sCallName"), QStringLiteral("Shop_DeleteAllNonRefItems"));
    QCOMPARE(TestSql::rows("select intTableID from Sys_GlobalKeyCorrRecords order by intTableID"),
             QStringList({"63", "64"}));

    // A refusal changes nothing here.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (46, 1, 11, 'a')");
    m_reply = ReplyXml(QString(), false, QStringLiteral("有引用"));
    QString error;
    try {
        sync.DeleteNonRefItems();
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("服务端执行调用失败：有引用"));
    // The rows 63 and 64 plus the item row just added back: the local delete must wait for the
    // server's consent.
    QCOMPARE(TestSql::value("select count(*) from Sys_GlobalKeyCorrRecords").toInt(), 3);
}

// FillComparison() writes one row per local item and one per server item without a local partner.
// The later steps, OpenComparison() and ServerOnlyKeys(), work on that table, so it has to be
// filled first.
void tst_ItemEmployeeSync::itemComparison()
{
    TestSql::exec(
        "insert into BaseData (intID, intParentID, vhrCode, vhrName) values (501, 3, '01', '染发')");
    TestSql::exec(
        "insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType, vhrGlobalCode,"
        " uGUID) values (601, '0001', '甲', 0, 501, 'G1', 'A'), (602, '0002', '乙', 0, 501, null, 'B'),"
        " (603, '0003', '丙', 0, 501, null, 'C')");
    // Both items are recorded with server key 12, but the reply has uGUID B under key 13. The
    // entry for 602 therefore disagrees with the server.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (46, 601, 12, 'A'), (46, 602, 12, 'B')");
    // The blanks around A are deliberate: the row must still be paired with item 601.
    const QString reply =
        ReplyXml(RecordSetXml("ItemCateSet", kCateFields, {{71, "01", "服务端分类", 3, "", "X", ""}}) +
                 RecordSetXml("ItemSet", kItemFields,
                              {{12, "0001", "甲", 71, 0, 1.0, "", "", "G1", " A ", ""},
                               {13, "0002", "乙", 71, 0, 1.0, "", "", "", "B", ""},
                               {14, "0009", "丁", 71, 0, 1.0, "", "", "", "D", ""}}));
    TItemDataSync sync(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    sync.FillComparison(reply);
    // intGlobalID is the key from the reply and intGlobalID2 the recorded one. intHasCorr is 1
    // when they agree (12 and 12), 2 when they differ (13 and 12) and 0 without a record. The
    // category name is the local one if there is a local item; for 丁 it comes from the server, and
    // no local category key is set.
    QCOMPARE(
        TestSql::rows("select intLocalID, intGlobalID, intGlobalID2, intHasCorr, vhrCateName, intItemCate"
                      " from CltSvrCompare_Item order by intID"),
        QStringList(
            {"601|12|12|1|染发|501", "602|13|12|2|染发|501", "603|0|0|0|染发|501", "0|14|0|0|服务端分类|-"}));

    QSqlQueryModel model;
    // Opens the list with a filter and renders each row as number, name and common mark. Column 0
    // numbers the shown rows from 1, so a lone hit is always row 1 and the number is no key.
    auto shown = [&](TItemDataSync::TCompareFilter f) {
        sync.OpenComparison(&model, f);
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << QStringLiteral("%1:%2:%3")
                       .arg(model.index(r, 0).data().toString(), model.index(r, 2).data().toString(),
                            model.index(r, 8).data().toString());
        return out;
    };
    TItemDataSync::TCompareFilter f;
    QCOMPARE(shown(f), QStringList({"1:甲:√", "2:乙:", "3:丙:", "4:丁:"}));
    // Existence 6 picks the row whose recorded key differs from the server's, and 5 the row that
    // exists on the server alone.
    f.Existence = 6;
    QCOMPARE(shown(f), QStringList({"1:乙:"}));
    f.Existence = 5;
    QCOMPARE(shown(f), QStringList({"1:丁:"}));
    // f is reused, so each criterion is reset before the next is tried; otherwise the filters
    // would add up.
    f.Existence = 0;
    // Common 1 keeps the rows marked √, here 甲 with G1 on both sides, and 2 keeps the other three.
    f.Common = 1;
    QCOMPARE(shown(f), QStringList({"1:甲:√"}));
    f.Common = 2;
    QCOMPARE(shown(f).size(), 3);
    f.Common = 0;
    f.Category = 501;
    // 丁 drops out, since a server-only row has no local category key.
    QCOMPARE(shown(f).size(), 3);
    f.Category = 0;
    f.Products = true;
    // The items here all have intDataType 0, so the product filter leaves nothing.
    QVERIFY(shown(f).isEmpty());

    // The keys are read from the comparison table, not from the reply: once the row without a
    // local item is deleted, the result is empty.
    QCOMPARE(sync.ServerOnlyKeys(), QStringLiteral("14"));
    TestSql::exec("delete from CltSvrCompare_Item where intLocalID=0");
    QCOMPARE(sync.ServerOnlyKeys(), QString());
    // The argument name is sent even for an empty list. With several keys the comma is
    // percent-encoded, so 14,15 becomes 14%2C15.
    QCOMPARE(TItemDataSync::DeleteServerOnlyArgs(QString()), QStringLiteral("itemidset="));
    QCOMPARE(TItemDataSync::DeleteServerOnlyArgs(QStringLiteral("14,15")),
             QStringLiteral("itemidset=14%2C15"));

    // A refusal in the reply is raised with its cause.
    QString error;
    try {
        sync.FillComparison(ReplyXml(QString(), false, QStringLiteral("拒绝")));
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    // The server's words arrive without a prefix here, unlike in DownloadItems() and
    // DeleteNonRefItems().
    QCOMPARE(error, QStringLiteral("拒绝"));
}

namespace {
const QStringList kJobFields{"intID:i", "vhrCode", "vhrName", "intParentID:i", "bitIsStoped:i", "uGUID"};
// The d marks a date and time; tests pass an empty QVariant for an employee without a birthday.
// intJobID refers to the server's intID in the job set of the same reply.
const QStringList kEmplFields{"intID:i",       "vhrCode",      "vhrName",    "intJobID:i", "intDeptID:i",
                              "dtmBirthday:d", "decBasePay:f", "bitIsDel:i", "uGUID"};
} // namespace

// Jobs are applied before employees, because an employee's server job key is translated through
// them: job 31 finds 701 by uGUID J1, so new employee 42 gets intJobID 701. The department key is
// stored as sent.
void tst_ItemEmployeeSync::employeeDownload()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
                  " (701, 2, '01', '发型师', 'J1'), (702, 2, '02', '助理', 'JX')");
    TestSql::exec("insert into Employee (intID, vhrCode, vhrName, intJobID, uGUID) values"
                  " (801, '001', '张三', 702, 'E1')");
    // Employee 41 names job 99, which the job set lacks, and 42 is flagged as deleted. The first
    // must keep job 702, and the second must be stored all the same, with its flag.
    const QString reply =
        ReplyXml(RecordSetXml("JobSet", kJobFields, {{31, "01", "首席发型师", 2, 1, "J1"}}) +
                 RecordSetXml("EmployeeSet", kEmplFields,
                              {{41, "001", "张三丰", 99, 5, QDateTime(QDate(1990, 5, 6), QTime(0, 0)), 3000.0,
                                0, "E1"},
                               {42, "002", "李四", 31, 7, QVariant(), 2000.0, 1, "E2"}}));
    TEmployeeDataSync sync(DMSys->Connection(), m_fx->Uploads);
    sync.ApplyDownload(reply, false);
    QCOMPARE(
        TestSql::rows("select intID, vhrName, bitIsStoped from BaseData where intParentID=2 order by intID"),
        QStringList({"701|首席发型师|1", "702|助理|0"}));
    // Server job 99 has no correspondence: the local job stays.
    QCOMPARE(
        TestSql::rows("select intID, vhrName, intJobID, intDeptID, dtmBirthday, decBasePay, bitIsDel, uGUID"
                      " from Employee order by intID"),
        QStringList({"801|张三丰|702|5|1990-05-06 00:00:00|3000|0|E1", "802|李四|701|7|-|2000|1|E2"}));
    // Table 63 stands for employees and 64 for jobs. Job 702 was not in the reply, so it is left
    // unchanged and gets no entry.
    QCOMPARE(TestSql::rows("select intTableID, intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"
                           " order by intTableID, intGlobalKey"),
             QStringList({"63|801|41", "63|802|42", "64|701|31"}));
}

// As with items, found rows are skipped whole. Job 31 is skipped and so offers no local key, which
// leaves the new employee without a job although 701 exists; the department 9 is still taken over.
void tst_ItemEmployeeSync::employeeInsertOnly()
{
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
                  " (701, 2, '01', '发型师', 'J1')");
    TestSql::exec("insert into Employee (intID, vhrCode, vhrName, intJobID, intDeptID, uGUID) values"
                  " (801, '001', '张三', 701, 1, 'E1')");
    const QString reply = ReplyXml(RecordSetXml("JobSet", kJobFields, {{31, "01", "改名", 2, 0, "J1"}}) +
                                   RecordSetXml("EmployeeSet", kEmplFields,
                                                {{41, "001", "改名", 31, 9, QVariant(), 1.0, 0, "E1"},
                                                 {42, "002", "王五", 31, 9, QVariant(), 1.0, 0, "E2"}}));
    TEmployeeDataSync(DMSys->Connection(), m_fx->Uploads).ApplyDownload(reply, true);
    QCOMPARE(TestSql::rows("select vhrName from BaseData where intParentID=2"), QStringList{"发型师"});
    QCOMPARE(TestSql::rows("select intID, vhrName, intJobID, intDeptID from Employee order by intID"),
             QStringList({"801|张三|701|1", "802|王五|-|9"}));
    QCOMPARE(TestSql::rows("select intTableID, intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"),
             QStringList{"63|802|42"});

    // A bad row stops the download before anything is written.
    QString error;
    try {
        TEmployeeDataSync(DMSys->Connection(), m_fx->Uploads)
            .ApplyDownload(ReplyXml(RecordSetXml("JobSet", kJobFields, {}) +
                                    RecordSetXml("EmployeeSet", kEmplFields,
                                                 {{43, "003", "赵六", 0, 0, QVariant(), -5.0, 0, "E3"}})),
                           false);
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("基本工资不能为负数")), qPrintable(error));
    // The two employees from the first part; the refused row 43 was not added.
    QCOMPARE(TestSql::value("select count(*) from Employee").toInt(), 2);
}

// The employee counterpart of itemComparison(), with the same meaning of the three key columns:
// 802 is recorded under 12 while the reply has it under 13, hence intHasCorr 2.
void tst_ItemEmployeeSync::employeeComparison()
{
    TestSql::exec(
        "insert into BaseData (intID, intParentID, vhrCode, vhrName) values (701, 2, '01', '发型师')");
    TestSql::exec("insert into Employee (intID, vhrCode, vhrName, intJobID, bitIsDel, uGUID) values"
                  " (801, '001', '张三', 701, 0, 'E1'), (802, '002', '李四', 701, 1, 'E2')");
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (63, 801, 12, 'E1'), (63, 802, 12, 'E2')");
    const QString reply =
        ReplyXml(RecordSetXml("JobSet", kJobFields, {{31, "01", "服务端工种", 2, 0, "J1"}}) +
                 RecordSetXml("EmployeeSet", kEmplFields,
                              {{12, "001", "张三", 31, 0, QVariant(), 0.0, 0, "E1"},
                               {13, "002", "李四", 31, 0, QVariant(), 0.0, 0, "E2"},
                               {14, "009", "钱七", 31, 0, QVariant(), 0.0, 1, "E9"}}));
    TEmployeeDataSync sync(DMSys->Connection(), m_fx->Uploads);
    sync.FillComparison(reply);
    // Job name and bitIsStop come from the local employee where there is one: 802 shows 1 although
    // the server sends 0. Only the server-only row takes the server's job name and its flag of 1.
    QCOMPARE(TestSql::rows("select intLocalID, intGlobalID, intGlobalID2, intHasCorr, vhrJobName, bitIsStop"
                           " from CltSvrCompare_Employee order by intID"),
             QStringList({"801|12|12|1|发型师|0", "802|13|12|2|发型师|1", "0|14|0|0|服务端工种|1"}));
    QSqlQueryModel model;
    sync.OpenComparison(&model, 6);
    // The row count is checked first, so that the name below is read from a row that exists.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("李四"));
    sync.OpenComparison(&model, 0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 7).data().toString(), QStringLiteral("√"));
    QCOMPARE(sync.ServerOnlyKeys(), QStringLiteral("14"));
    QCOMPARE(TEmployeeDataSync::DeleteServerOnlyArgs(QStringLiteral("14")),
             QStringLiteral("employeeidset=14"));
}

KORVANE_TEST_MAIN(tst_ItemEmployeeSync)

} // namespace tst_ItemEmployeeSync_unit
#include "tst_ItemEmployeeSync.moc"
