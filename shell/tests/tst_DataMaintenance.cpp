// The database initialisation, the shop information and the data
// truncation: their data steps and their windows.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/TransactionGuard.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "sales/DM_Sale.h"
#include "shell/ClearData.h"
#include "shell/InitDataBase.h"
#include "shell/ui/frmClearData.h"
#include "shell/ui/frmCompanyEdit.h"
#include "shell/ui/frmInitDataBase.h"
#include "stock/DM_Material.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace tst_DataMaintenance_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Checks that initialising, editing and truncating shop data change exactly the rows they should,
// on a temporary SQLite database. The helpers insert sale bills, products and audited stock bills,
// and take text snapshots of whole tables for comparison before and after. A test either calls the
// data step directly or clicks through the window, whose questions are answered from a list that
// has to be scripted before the click. Failures are provoked with a folder in the way of the
// backup or a trigger that aborts a delete, and the tables must then equal the earlier snapshot.
// The pinned time returned here fixes the backup names and the default cut-off.
QDateTime testNow()
{
    return QDateTime(QDate(2025, 6, 10), QTime(9, 30, 0));
}

// The tables the initialisation must never touch.
QStringList keptTables()
{
    QStringList all;
    // The "--" after each table marks its end, so a row that left one table cannot be made up for
    // by an equal row in the next. Ordering by intID keeps the snapshots comparable.
    for (const char* sql :
         {"select * from BasicData_SysUser order by intID",
          "select * from BasicData_UserPurview order by intID",
          "select * from BasicData_SystemProfile order by intID", "select * from UseCompany order by intID"})
        all << rows(sql) << "--";
    return all;
}

// The rows the truncation touches, to compare before and after.
QStringList truncatedTables()
{
    QStringList all;
    // The account tables are included too, so a truncation that wrote opening balances but was
    // then undone only in part would still show.
    for (const char* sql :
         {"select * from Sale_Bill order by intID", "select * from Sale_BillEntry order by intID",
          "select * from Sale_EntryEmployee order by intID",
          "select * from Sale_BillPayDetails order by intID", "select * from Sale_BillAccount order by intID",
          "select * from Material_Bill order by intID", "select * from Material_BillEntry order by intID",
          "select * from Material_ProductOutEntry order by intID",
          "select * from Material_BillAccount order by intID", "select * from ProductAccount order by intID"})
        all << rows(sql) << "--";
    return all;
}

// Builds a complete sale: the bill, one entry, one employee on the entry and three pay lines. The
// IDs are read back with max(intID) directly after each insert, which holds as long as nothing
// else inserts in between. The add code is the bill code with an "A" in front, so "000009" gives
// "A000009".
int addSaleBill(const QString& code, const QString& fillDate)
{
    exec("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, dtmCreateTime, intBackOut)"
         " values (?, ?, ?, ?, 0)",
         {code, "A" + code, fillDate, fillDate});
    const int bill = value("select max(intID) from Sale_Bill").toInt();
    exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType, decAmount) values (?, 1, 1, 1)",
         {bill});
    const int entry = value("select max(intID) from Sale_BillEntry").toInt();
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID) values (?, 3)", {entry});
    // One pay line of each type, because truncation removes type 1 with the bill and leaves types
    // 2 and 3.
    for (int type : {1, 2, 3})
        exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (?, ?, 1, "
             "10)",
             {type, bill});
    return bill;
}

int addProduct(const QString& code)
{
    exec("insert into ProductItem (vhrCode, vhrName, intDataType) values (?, ?, 1)", {code, "产品" + code});
    return value("select max(intID) from ProductItem").toInt();
}

// Writes an unaudited stock bill with one entry and has DM_Material audit it. It returns the
// bill's ID, or 0 if the audit is refused, so callers wrap the call in QVERIFY. The entry's
// direction comes from StockDirection, and decStock starts at the full amount for incoming types
// and at 0 for outgoing ones.
int addStockBill(int type, int product, double amount, double price, const QString& date, const QString& code)
{
    exec("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intIsAudit, intBackOut)"
         " values (?, ?, ?, 0, 0)",
         {type, code, date});
    const int bill = value("select max(intID) from Material_Bill").toInt();
    exec("insert into Material_BillEntry (intBillID, intMaterialID, decAmount, intProperty, decPrice, "
         "decTotal,"
         " decUnitChangeRate, decStock) values (?, ?, ?, ?, ?, ?, 1, ?)",
         {bill, product, amount, TDM_Material::StockDirection(type), price, amount * price,
          TDM_Material::IsInType(type) ? amount : 0.0});
    if (!DM_Material->AuditBill(bill))
        return 0;
    return bill;
}

} // namespace

class tst_DataMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initCategories();
    void initStatementsKeepOthers_data();
    void initStatementsKeepOthers();
    void initWindowNothingTicked();
    void initWindowBackupAndFailure();
    void companyEdit();
    void truncate();
    void truncateWithoutOldSales();
    void truncateWindowFailures();
    void clearingHandlesNoEventsInItsUnit_data();
    void clearingHandlesNoEventsInItsUnit();

private:
    std::unique_ptr<TestHome> m_home;
    // Answers the windows' questions from the scripted list and records the texts shown, so no
    // test waits for a person.
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_DataMaintenance::init()
{
    // Set before anything is constructed, so that no object picks up the real time.
    TRunDateTime::SetLocalClock([] { return testNow(); });
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // An empty function here keeps a call to it from ending the test program.
    DMSys->TerminateApplication = [] {};
    DMSys->SetCurrentUser({QStringLiteral("11"), QStringLiteral("管理员"), QStringLiteral("1"), QString()});
    DM_Sale = new TDM_Sale;
    DM_Material = new TDM_Material;
    m_msg = std::make_unique<ScriptedMessenger>();
    // One shop row for every test; companyEdit deletes it again to begin with none.
    exec("insert into UseCompany (vhrCode, vhrName) values ('01', '丽人坊')");
}

void tst_DataMaintenance::cleanup()
{
    // Releases in the reverse order of init: the modules before DMSys, and the home with its
    // database last.
    m_msg.reset();
    delete DM_Material;
    delete DM_Sale;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
    // The clock is static and would outlive this test; an empty function takes the pinned one
    // away.
    TRunDateTime::SetLocalClock({});
}

void tst_DataMaintenance::initCategories()
{
    QList<int> order;
    for (const TInitDataBase::TCategory& c : TInitDataBase::Categories())
        order << c.Tag;
    // Categories run in this order, which is not the order of their tags.
    QCOMPARE(order, QList<int>({1, 2, 9, 7, 4, 3, 5, 10, 11, 6, 8, 12, 13, 14}));
    // A ticked set is put into the same order however it was collected: 14, 3, 1, 7, 9 becomes 1,
    // 9, 7, 3, 14, because 9 and 7 stand before 3 in the list above.
    QCOMPARE(TInitDataBase::InRunOrder({14, 3, 1, 7, 9}), QList<int>({1, 9, 7, 3, 14}));

    TfrmInitDataBase window;
    // Tags 1 to 4 start ticked and the others do not.
    for (int tag : order)
        QCOMPARE(window.CategoryBox(tag)->isChecked(), tag <= 4);
    QCOMPARE(window.CategoryBox(7)->text(), QString("产品信息"));
    // With one default box cleared, the click has to tick both this box and those that were never
    // ticked; merely inverting the boxes would fail.
    window.CategoryBox(2)->setChecked(false);
    window.SelectAllClick();
    for (int tag : order)
        QVERIFY(window.CategoryBox(tag)->isChecked());
}

void tst_DataMaintenance::initStatementsKeepOthers_data()
{
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<QStringList>("expected");
    // Products with prices, default operations and keys; a service with the
    // same; a stock bill; fingerprints of a user (1), an employee (2) and a
    // customer (3).
    QTest::newRow("products only") << QList<int>{7}
                                   << QStringList{"items S01", "prices 1",      "operations 1",
                                                  "keys 1",    "stock bills 1", "fingerprints 1,2,3"};
    // Removes the fingerprints of types 2 and 3 and nothing else counted here; both items and the
    // stock bill stay.
    QTest::newRow("employees and members")
        << QList<int>{3, 12} << QStringList{"items P01,S01", "prices 2",      "operations 2",
                                            "keys 2",        "stock bills 1", "fingerprints 1"};
    // Even with every category run, the user's fingerprint remains, in line with the user tables
    // that are compared separately. The blank after "items" is what joining an empty list leaves.
    QTest::newRow("everything") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}
                                << QStringList{"items ", "prices 0",      "operations 0",
                                               "keys 0", "stock bills 0", "fingerprints 1"};
}

void tst_DataMaintenance::initStatementsKeepOthers()
{
    QFETCH(QList<int>, tags);
    QFETCH(QStringList, expected);
    // Product and service share one table and differ in intDataType, 1 and 0. The rows that hang
    // on them carry only the item's ID, so clearing products must look up the type to spare the
    // service's prices, operations and keys.
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType) values (501, 'P01', '洗发水', 1),"
         " (502, 'S01', '剪发', 0)");
    exec("insert into Item_PriceSet (intItemID, decPrice) values (501, 30), (502, 50)");
    exec("insert into Item_DefaultOperate (intItemID, intOperateKindID) values (501, 1), (502, 1)");
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey) values (46, 501, 9),"
         " (46, 502, 8)");
    exec("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate) values (1, '000001',"
         " '2025-01-01 00:00:00')");
    exec("insert into EnrollData (intEnrollID, intType) values (1, 1), (2, 2), (3, 3)");
    // Taken after the inserts and directly before the run, so any difference comes from the run.
    const QStringList kept = keptTables();

    TInitDataBase::Run(tags);
    const QStringList actual{"items " + rows("select vhrCode from ProductItem order by vhrCode").join(','),
                             "prices " + value("select count(*) from Item_PriceSet").toString(),
                             "operations " + value("select count(*) from Item_DefaultOperate").toString(),
                             "keys " + value("select count(*) from Sys_GlobalKeyCorrRecords").toString(),
                             "stock bills " + value("select count(*) from Material_Bill").toString(),
                             "fingerprints " +
                                 rows("select intType from EnrollData order by intType").join(',')};
    QCOMPARE(actual, expected);
    QCOMPARE(keptTables(), kept);
}

void tst_DataMaintenance::initWindowNothingTicked()
{
    // Gives the run something it could wrongly delete; on empty tables the final comparison would
    // prove nothing.
    addSaleBill("000001", "2025-06-01 10:00:00");
    const QStringList before = truncatedTables();
    TfrmInitDataBase window;
    for (const TInitDataBase::TCategory& c : TInitDataBase::Categories())
        window.CategoryBox(c.Tag)->setChecked(false);
    // Declines the backup, which still leads on to stage 2.
    m_msg->scriptAnswers({IMessenger::No});
    window.NextClick();
    QCOMPARE(window.Stage(), 2);
    // The window is never shown, so isVisible would be false for any child. Only isHidden tells
    // whether the group was hidden explicitly.
    QVERIFY(window.grpCategories->isHidden());
    QCOMPARE(window.btnNext->text(), QString("开始初始化"));
    QVERIFY(window.btnNext->isEnabled());

    // Acknowledges the success message, which appears even when no category was ticked.
    m_msg->scriptAnswers({IMessenger::Ok});
    window.NextClick();
    QCOMPARE(window.Stage(), 3);
    QCOMPARE(m_msg->messages, QStringList{"数据初始化成功!"});
    QCOMPARE(window.lblResult->text(), QString("数据初始化成功!"));
    QCOMPARE(truncatedTables(), before);
}

void tst_DataMaintenance::initWindowBackupAndFailure()
{
    addSaleBill("000001", "2025-06-01 10:00:00");
    exec("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate) values (1, '000001',"
         " '2025-01-01 00:00:00')");
    // The copy's temporary name is taken by a folder: the copy fails.
    const QString target = TInitDataBase::BackupFileName(testNow());
    // The name follows from the pinned time, 2025-06-10 09:30, with a blank between date and time.
    QVERIFY(target.endsWith("Init20250610 0930.mdbbak"));
    QVERIFY(QDir().mkpath(target + ".new"));

    TfrmInitDataBase window;
    // Backup: yes; going on without one: no.
    m_msg->scriptAnswers({IMessenger::Yes, IMessenger::No});
    window.NextClick();
    // Refusing to go on without a copy keeps the window in stage 1, so the next click offers the
    // backup again. The title has already changed, but the result label must not name a backup
    // file.
    QCOMPARE(window.Stage(), 1);
    QCOMPARE(window.lblTitle->text(), QString("数据备份"));
    QVERIFY(!window.lblResult->text().contains("备份到"));
    QCOMPARE(m_msg->questions.size(), 2);
    QVERIFY(m_msg->questions.at(1).startsWith("数据备份失败!"));

    // With the folder gone the copy succeeds.
    QVERIFY(QDir(target + ".new").removeRecursively());
    // Drops the recorded questions and messages, so later checks see only what follows.
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Yes});
    window.NextClick();
    QCOMPARE(window.Stage(), 2);
    QCOMPARE(window.lblTitle->text(), QString("数据备份成功"));
    QCOMPARE(window.lblResult->text(), "备份到：" + target);
    QVERIFY(QFileInfo(target).isFile());

    // A statement of the second category fails: the first one's deletes
    // are taken back too and the window stays ready.
    exec("create trigger keep_stock before delete on Material_Bill begin select raise(abort, '磁盘已满'); "
         "end");
    // Taken while both the sale bill and the stock bill exist. The sale bill is what shows that
    // the deletes made before the failing one were undone.
    const QStringList before = truncatedTables();
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Ok});
    window.NextClick();
    // Staying in stage 2 lets the same button retry without a second backup.
    QCOMPARE(window.Stage(), 2);
    QVERIFY(window.btnNext->isEnabled());
    QCOMPARE(m_msg->messages.size(), 1);
    // The trigger's own text has to reach the user inside the message.
    QVERIFY(m_msg->messages.first().contains("磁盘已满"));
    QCOMPARE(truncatedTables(), before);

    // With the obstacle removed, the same window completes on the next click. Only an Ok is
    // scripted, as the backup question belongs to the first stage. The default ticks cover both
    // sales and stock, so both tables end empty.
    exec("drop trigger keep_stock");
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Ok});
    window.NextClick();
    QCOMPARE(window.Stage(), 3);
    QCOMPARE(value("select count(*) from Sale_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 0);
}

void tst_DataMaintenance::companyEdit()
{
    // The window has to open on a table without any row and show empty fields.
    exec("delete from UseCompany");
    TfrmCompanyEdit window;
    QVERIFY(window.edtName->text().isEmpty());
    QVERIFY(window.edtCode->isHidden());

    // Blanks alone count as no name: the save is refused with a message and no row is written.
    window.edtName->setText("   ");
    QVERIFY(!window.SaveClick());
    QCOMPARE(m_msg->messages, QStringList{"名称不能为空！"});
    QCOMPARE(value("select count(*) from UseCompany").toInt(), 0);

    window.edtName->setText("雅丝美发");
    window.edtLinkTel->setText("0571-8888");
    QVERIFY(window.SaveClick());
    QCOMPARE(rows("select vhrName || '|' || vhrLinkTel from UseCompany"), QStringList{"雅丝美发|0571-8888"});
    // Saving also renews the name held by DMSys; the test reloads nothing itself.
    QCOMPARE(DMSys->ShopName(), QString("雅丝美发"));

    // A second save edits the same row.
    window.edtName->setText("雅丝美发沙龙");
    QVERIFY(window.SaveClick());
    // The expected list has a single element, so a save that added a second row would fail here.
    QCOMPARE(rows("select vhrName from UseCompany"), QStringList{"雅丝美发沙龙"});
    QCOMPARE(DMSys->ShopName(), QString("雅丝美发沙龙"));
    TfrmCompanyEdit again;
    QCOMPARE(again.edtName->text(), QString("雅丝美发沙龙"));
}

void tst_DataMaintenance::truncate()
{
    // The default lies one year back at the same time of day: 2025-06-10 09:30 gives 2024-06-10
    // 09:30:00.
    const QDateTime cut = TClearData::DefaultCutOff(testNow());
    QCOMPARE(cut, QDateTime(QDate(2024, 6, 10), QTime(9, 30, 0)));
    QVERIFY(TClearData::DefaultBackupFileName(testNow()).endsWith("DataBack/Cut_20250610_0930.mdbbak"));

    // Three bills lie before, exactly at and one second after the cut-off. The first two go and
    // the third stays, so the limit itself belongs to the removed part.
    const int older = addSaleBill("000007", "2024-05-01 10:00:00");
    const int atCut = addSaleBill("000008", "2024-06-10 09:30:00");
    const int later = addSaleBill("000009", "2024-06-10 09:30:01");
    Q_UNUSED(older);

    const int p = addProduct("P01");
    const int q = addProduct("P02");
    // Has an opening balance but no bills, so its account row must come through unchanged in every
    // column.
    const int untouched = addProduct("P03");
    exec("insert into ProductAccount (intProductID, decAmount, decMoney) values (?, 3, 30)", {untouched});
    QVERIFY(addStockBill(1, p, 10, 8.0, "2024-05-01 10:00:00", "000001"));
    // Lies exactly at the cut-off and is removed, just like the sale bill with that time.
    QVERIFY(addStockBill(7, p, 2, 0, "2024-06-10 09:30:00", "000002"));
    QVERIFY(addStockBill(1, q, 4, 5.0, "2024-06-01 10:00:00", "000003"));
    // Dated after the cut-off, so the bill stays, yet its 5 already lowers the opening amount of
    // P01: 10 - 2 - 5 = 3, worth 3 * 8.00 = 24.00.
    const int saleOut = addStockBill(2, p, 5, 0, "2025-01-01 10:00:00", "000004");
    QVERIFY(saleOut);
    // P02 opens with the earlier receipt alone, 4 at 5.00 = 20.00. This later one stays as a bill
    // and brings the total to 4 + 1 = 5.
    const int laterStock = addStockBill(1, q, 1, 6.0, "2024-07-01 10:00:00", "000005");
    QVERIFY(laterStock);
    const QString untouchedAccount =
        rows("select * from ProductAccount where intProductID = ?", {untouched}).join(';');

    QStringList texts;
    // The callback gets the bar, the position, the maximum and the text. Bar 0 counts five sale
    // steps and bar 1 four stock steps; the closing text repeats 4/4. The comparison fixes the
    // order too: opening data is written before the rows it is drawn from are deleted.
    TClearData::Truncate(cut, [&texts](int bar, int position, int maximum, const QString& text) {
        texts << QString("%1 %2/%3 %4").arg(bar).arg(position).arg(maximum).arg(text);
    });
    QCOMPARE(texts, QStringList({"0 1/5 前台收银 生成单据期初数据!", "0 2/5 前台收银 截断支付数据!",
                                 "0 3/5 前台收银 截断服务员工数据!", "0 4/5 前台收银 截断明细数据!",
                                 "0 5/5 前台收银 截断单据数据!", "1 1/4 进销存 生成产品期初数据!",
                                 "1 2/4 进销存 生成产品期初数据!", "1 3/4 进销存 生成单据期初数据!",
                                 "1 4/4 进销存 截断数据!", "1 4/4 数据截断完成!"}));

    // Sales: the bill at the cut-off goes with its entries, employees and
    // sale pay lines; pay lines of types 2 and 3 stay.
    QCOMPARE(rows("select intID from Sale_Bill"), QStringList{QString::number(later)});
    QCOMPARE(value("select count(*) from Sale_BillEntry").toInt(), 1);
    QCOMPARE(value("select count(*) from Sale_EntryEmployee").toInt(), 1);
    // These two pay lines remain although the bill they point to is gone.
    QCOMPARE(rows("select intType from Sale_BillPayDetails where intBillID = ? order by intType", {atCut}),
             QStringList({"2", "3"}));
    // The two codes come from different bills: 000008 is the highest bill code removed, while
    // A000009 belongs to the bill that stays. The time is the cut-off itself.
    QCOMPARE(
        rows(
            "select vhrBeginBillCode || '|' || vhrBeginAddCode || '|' || dtmBeginTime from Sale_BillAccount"),
        QStringList{"000008|A000009|2024-06-10 09:30:00"});

    // Stock: opening balances at the cut-off, the code start, the bills.
    QCOMPARE(rows("select printf('%s|%g|%.2f|%.2f|%s', b.vhrCode, a.decBeginAmount, a.decBeginCostPrice,"
                  " a.decBeginMoney, a.dtmBeginTime) from ProductAccount a join ProductItem b"
                  " on a.intProductID = b.intID where b.intID in (?, ?) order by b.vhrCode",
                  {p, q}),
             QStringList({"P01|3|8.00|24.00|2024-06-10 09:30:00", "P02|4|5.00|20.00|2024-06-10 09:30:00"}));
    QCOMPARE(rows("select * from ProductAccount where intProductID = ?", {untouched}).join(';'),
             untouchedAccount);
    // The code start is the highest one removed, 000003, although bill 000002 carries the later
    // date.
    QCOMPARE(rows("select vhrBeginBillCode || '|' || dtmBeginTime from Material_BillAccount"),
             QStringList{"000003|2024-06-10 09:30:00"});
    QCOMPARE(rows("select intID from Material_Bill order by intID"),
             QStringList({QString::number(saleOut), QString::number(laterStock)}));
    // The stock after is what it was before.
    DM_Material->RecalcProducts({p, q});
    // Recalculated from the opening rows and the bills that stay. P01 remains at 3, so the later
    // outgoing 5 is not taken off a second time.
    QCOMPARE(rows("select printf('%s|%g', vhrCode, decTotalAmount) from ProductItem where intID in (?, ?)"
                  " order by vhrCode",
                  {p, q}),
             QStringList({"P01|3", "P02|5"}));
}

void tst_DataMaintenance::truncateWithoutOldSales()
{
    exec("insert into Sale_BillAccount (vhrBeginBillCode, vhrBeginAddCode, dtmBeginTime)"
         " values ('000100', 'A1', '2023-01-01 00:00:00')");
    // One second after the cut-off, so there is no sale to remove. The existing code start must
    // then stay as it was, neither blanked nor moved on to this bill. The progress callback may be
    // left out, as the next call does.
    addSaleBill("000101", "2024-06-10 09:30:01");
    TClearData::Truncate(TClearData::DefaultCutOff(testNow()));
    QCOMPARE(rows("select vhrBeginBillCode || '|' || vhrBeginAddCode from Sale_BillAccount"),
             QStringList{"000100|A1"});
    QCOMPARE(value("select count(*) from Sale_Bill").toInt(), 1);
}

void tst_DataMaintenance::truncateWindowFailures()
{
    addSaleBill("000007", "2024-05-01 10:00:00");
    const int p = addProduct("P01");
    QVERIFY(addStockBill(1, p, 10, 8.0, "2024-05-01 10:00:00", "000001"));
    // Covers a sale and a stock bill, both old enough to be truncated by the default cut-off.
    const QStringList before = truncatedTables();

    TfrmClearData window;
    QCOMPARE(window.dtCutOff->dateTime(), QDateTime(QDate(2024, 6, 10), QTime(9, 30, 0)));
    QVERIFY(window.edtBackupFile->isReadOnly());
    QVERIFY(window.grpProgress->isHidden());

    // Cancel at the question: nothing happens.
    m_msg->scriptAnswers({IMessenger::Cancel});
    QVERIFY(!window.OKClick());
    QCOMPARE(m_msg->messages, QStringList());

    // The copy fails: nothing is removed.
    const QString taken = m_home->path() + "/taken.mdbbak";
    // A folder under the copy's temporary name makes the backup fail, as in the initialisation
    // test.
    QVERIFY(QDir().mkpath(taken + ".new"));
    window.edtBackupFile->setText(taken);
    m_msg->scriptAnswers({IMessenger::Ok});
    QVERIFY(!window.OKClick());
    QCOMPARE(m_msg->messages, QStringList{"数据备份失败!"});
    QCOMPARE(truncatedTables(), before);
    QVERIFY(window.btnOK->isEnabled());

    // An error midway leaves every table as it was; the window is usable.
    const QString good = m_home->path() + "/DataBack/cut.mdbbak";
    window.edtBackupFile->setText(good);
    exec("create trigger keep_stock before delete on Material_Bill begin select raise(abort, '磁盘已满'); "
         "end");
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Ok});
    QVERIFY(!window.OKClick());
    // The backup was finished before the truncation began and is kept when the truncation fails.
    QVERIFY(QFileInfo(good).isFile());
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->messages.first().contains("磁盘已满"));
    // The sale steps run before the stock steps, so their deletes had been done when the trigger
    // fired and must have been rolled back with the rest.
    QCOMPARE(truncatedTables(), before);
    QVERIFY(window.btnOK->isEnabled());
    QVERIFY(window.dtCutOff->isEnabled());
    // The progress group is hidden again, as it was when the window opened.
    QVERIFY(window.grpProgress->isHidden());

    exec("drop trigger keep_stock");
    m_msg->clear();
    // The backup file of the failed attempt still exists under the name in the edit, and the
    // repeated run has to cope with that.
    m_msg->scriptAnswers({IMessenger::Ok});
    QVERIFY(window.OKClick());
    QCOMPARE(m_msg->messages, QStringList{"数据截断完成!"});
    QCOMPARE(value("select count(*) from Sale_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 0);
}

void tst_DataMaintenance::clearingHandlesNoEventsInItsUnit_data()
{
    QTest::addColumn<bool>("truncation");
    QTest::newRow("initialisation window") << false;
    QTest::newRow("truncation window") << true;
}

// A timer of the program (the clock, the upload, the reminders) ticks while
// the data is cleared: it runs only while no unit is open, so nothing it
// does waits on or writes into the clearing's unit. The window's texts are
// shown before and after the unit.
void tst_DataMaintenance::clearingHandlesNoEventsInItsUnit()
{
    QFETCH(bool, truncation);
    // Older than the default cut-off of 2024-06-10, so both windows delete it and the final count
    // holds for either.
    addSaleBill("000001", "2024-05-01 10:00:00");
    int ticksInUnit = 0;
    int ticks = 0;
    QTimer timer;
    // An interval of 0 fires whenever the event loop gets a turn, so even a brief handling of
    // events inside the unit would be counted.
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        if (TransactionGuard::isOpen(DMSys->Connection()))
            ++ticksInUnit;
    });
    timer.start();
    if (truncation) {
        TfrmClearData window;
        window.edtBackupFile->setText(m_home->path() + "/DataBack/cut.mdbbak");
        m_msg->scriptAnswers({IMessenger::Ok});
        QVERIFY(window.OKClick());
        QCOMPARE(window.lblStatus->text(), QString("数据截断完成!"));
    } else {
        TfrmInitDataBase window;
        // The first click declines the backup and the second runs the clearing, each with its own
        // scripted answer.
        m_msg->scriptAnswers({IMessenger::No});
        window.NextClick();
        m_msg->scriptAnswers({IMessenger::Ok});
        window.NextClick();
        QCOMPARE(window.Stage(), 3);
    }
    timer.stop();
    QCOMPARE(ticksInUnit, 0);
    // Without this check a window that handled no events at all would pass, since the count inside
    // the unit would be 0 for want of any ticks.
    QVERIFY(ticks > 0);
    QCOMPARE(value("select count(*) from Sale_Bill").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_DataMaintenance)

} // namespace tst_DataMaintenance_unit
#include "tst_DataMaintenance.moc"
