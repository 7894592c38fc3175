// The item and employee synchronisation windows and their comparisons,
// against a local fake server.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_DAO.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "online/RecordTable.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/tests/SyncTestSupport.h"
#include "online/ui/OnlineSyncWindows.h"
#include "online/ui/SyncWindowParts.h"
#include "online/ui/fm_EmployeeDataSync.h"
#include "online/ui/fm_ItemDataSync.h"
#include "online/vx_XMLTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QXmlStreamWriter>
#include <QtTest>

namespace tst_SyncWindows_unit {

namespace {

using namespace SyncTestSupport;
using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

// Writes a PNG of the widget into the directory named by KORVANE_SCREENSHOTS. With the variable
// unset or empty it returns before touching the widget, so an ordinary run neither resizes nor
// grabs anything.
void shotSyncWindow(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // expandedTo takes the larger width and height of the two sizes, so the window can grow to its
    // size hint but never shrinks below its current size.
    w->resize(w->sizeHint().expandedTo(w->size()));
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Column lists for the record sets in the scripted replies. The cells of a row are matched to
// these names by position, so {71, "01", "染发", 3, "C1"} gives intID 71, code 01, parent 3 and
// uGUID C1. Names ending in ":i" are the ones that take number cells; reordering a list means
// reordering every row built with it.
const QStringList kCateSyncWindow{"intID:i", "vhrCode", "vhrName", "intParentID:i", "uGUID"};
// intProItemType holds the intID of a row in the category set of the same reply, not a local key:
// item 81 names category 71.
const QStringList kItemSyncWindow{"intID:i",       "vhrCode", "vhrName",       "intProItemType:i",
                                  "intDataType:i", "vhrUnit", "vhrGlobalCode", "uGUID"};
const QStringList kJobSyncWindow{"intID:i", "vhrCode", "vhrName", "intParentID:i", "uGUID"};
// intJobID refers to the intID of a row in the job set sent alongside, as employee 41 does with
// job 31.
const QStringList kEmplSyncWindow{"intID:i", "vhrCode", "vhrName", "intJobID:i", "intDeptID:i", "uGUID"};

} // namespace

// Each slot gets its own fixture from init() and drives a window either through its buttons, found
// by object name, or by calling its methods directly. Renaming a widget therefore breaks these
// tests at run time, not at compile time. The class is declared in a .cpp file, which is why the
// moc output is included at the end, outside the namespace.
class tst_SyncWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemWindowDownloadsAndDeletes();
    void itemComparisonWindow();
    void deletingServerOnlyItemsWithNoneSendsAnEmptySet();
    void employeeWindowDownloadsAndCompares();
    void unreachableServerAndRegistration();

private:
    QStringList callNames() const;

    // Owned by this object: created in init() and deleted in cleanup(), so it is valid only while
    // a test runs.
    TFixture* m_fx = nullptr;
    // The lookup is case sensitive, so a key must be spelled just as the window sends it:
    // "Shop_DownloadShopItems" but "shop_downloadshopitemdata".
    QHash<QString, QString> m_replies; // call name -> reply
};

void tst_SyncWindows::init()
{
    // This setting is shared by the whole process and outlives the fixture. Zero spares each test
    // the minimum wait; cleanup() puts back 3.
    SyncWindowParts::MinimumWaitSeconds() = 0;
    m_fx = new TFixture;
    // The handler captures this and reads m_replies at the time of each request, so a test can add
    // or replace a reply halfway through. A call with no entry gets a reply with an empty body,
    // which the windows take as success; the delete calls below rely on that.
    m_fx->Server.setHandler([this](const Request& r) {
        return Response::result(m_replies.value(r.param("sCallName"), ReplyXml(QString())));
    });
    m_replies.clear();
}

// QtTest runs this after every test, failed ones included. The windows are locals of the test
// functions and are already destroyed here, so none of them outlives the link and uploads it was
// given from the fixture.
void tst_SyncWindows::cleanup()
{
    delete m_fx;
    m_fx = nullptr;
    SyncWindowParts::MinimumWaitSeconds() = 3;
}

// Lists the remote calls received since init(), in order of arrival, as "name|arguments". A call
// without arguments ends in a bare bar, as in "Shop_DeleteAllNonRefItems|". Requests for other
// operations are left out.
QStringList tst_SyncWindows::callNames() const
{
    QStringList out;
    for (const Request& r : m_fx->Server.requests)
        if (r.Operation == QLatin1String("CommonRemoteCall"))
            out << r.param("sCallName") + QLatin1Char('|') + r.param("sArgs");
    return out;
}

void tst_SyncWindows::itemWindowDownloadsAndDeletes()
{
    Tfm_ItemDataSync window(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    QCOMPARE(window.windowTitle(), QStringLiteral("客户端与服务端(服务与产品)项目同步"));
    // These are the states the window opens with; the head shop download starts out restricted to
    // common items.
    for (const char* marked : {"chkAsync", "chkSkipStopped", "chkMatchByName", "chkOverwritePrice",
                               "chkOverwriteBarCode", "rbHeadCommon"})
        QVERIFY2(window.findChild<QAbstractButton*>(QString::fromLatin1(marked))->isChecked(), marked);
    for (const char* unmarked : {"chkOwnInsertOnly", "chkHeadInsertOnly", "rbHeadAll"})
        QVERIFY2(!window.findChild<QAbstractButton*>(QString::fromLatin1(unmarked))->isChecked(), unmarked);
    window.show();
    shotSyncWindow(&window, QStringLiteral("ItemDataSync"));

    m_replies.insert(
        QStringLiteral("Shop_DownloadHeadShopItems"),
        ReplyXml(
            RecordSetXml("ItemCategorySet", kCateSyncWindow, {{71, "01", "染发", 3, "C1"}}) +
            RecordSetXml("ItemSet", kItemSyncWindow, {{81, "0001", "全头染", 71, 0, "次", "G1", "I1"}})));
    ScriptedMessenger messenger;
    // Leaving the default rbHeadCommon is what makes the call below carry commononly=0.
    window.findChild<QRadioButton*>(QStringLiteral("rbHeadAll"))->setChecked(true);
    window.findChild<QPushButton*>(QStringLiteral("btnDownloadHead"))->click();
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("从服务端下载总店项目数据完成")});
    QCOMPARE(callNames().last(), QStringLiteral("Shop_DownloadHeadShopItems|commononly=0"));
    // Both joins are inner joins, so the row appears only if the item's category and unit were
    // turned into local BaseData keys. The server's category 71 has to become the local row named
    // 染发, and the unit text 次 has to become the row with code 00601.
    QCOMPARE(TestSql::rows("select a.vhrName, c.vhrName, u.vhrCode from ProductItem a join BaseData c on"
                           " a.intProItemType=c.intID join BaseData u on a.intUnit=u.intID"),
             QStringList{"全头染|染发|00601"});
    // The button must be usable again once the download has ended.
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("btnDownloadHead"))->isEnabled());

    // A refusal shows the download failure with the server's cause.
    messenger.clear();
    m_replies.insert(QStringLiteral("Shop_DownloadShopItems"),
                     QStringLiteral("<Result Succeed=\"False\" Cause=\"未找到本店\"/>"));
    window.findChild<QPushButton*>(QStringLiteral("btnDownloadOwn"))->click();
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("从服务端下载数据失败：未找到本店")});

    // Deleting the unreferenced items keeps the employees' correspondences.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (46, 1, 11, 'a'), (63, 3, 13, 'c')");
    // Clearing drops the earlier download messages, so the exact comparison below sees only what
    // the deletion reports.
    messenger.clear();
    // The answer has to be queued before the click, because the question is asked while click() is
    // still running.
    messenger.scriptAnswers({IMessenger::Yes});
    window.findChild<QPushButton*>(QStringLiteral("btnDeleteNonRef"))->click();
    QCOMPARE(messenger.questions, QStringList{QStringLiteral("确定删除本店在服务端的全部未引用项目吗 ?")});
    QCOMPARE(messenger.messages,
             QStringList{QStringLiteral("从服务端删除本店未被引用的全部项目(或项目分类)完成")});
    QCOMPARE(callNames().last(), QStringLiteral("Shop_DeleteAllNonRefItems|"));
    // Only the row of table 46, the one used for items, is removed; the row of table 63 stays.
    QCOMPARE(TestSql::rows("select intTableID from Sys_GlobalKeyCorrRecords"), QStringList{"63"});

    // Read only: the writing commands stay off.
    window.SetReadOnly(true);
    // Comparing stays available in read-only mode, while downloading, which writes local records,
    // does not.
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("btnDownloadOwn"))->isEnabled());
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("btnCompare"))->isEnabled());
}

void tst_SyncWindows::itemComparisonWindow()
{
    // Parent 3 groups the service categories and parent 4 the product ones; the category box
    // checked below depends on this split.
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (501, 3, '01', '染发'),"
                  " (502, 3, '02', '烫发'), (503, 4, '03', '洗护品')");
    TestSql::exec(
        "insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType, vhrGlobalCode,"
        " uGUID) values (601, '0001', '全头染', 0, 501, 'G1', 'A'), (602, '0002', '短发烫', 0, 502,"
        " null, 'B'), (603, '0003', '局部染', 0, 501, null, 'C')");
    // Both local items are recorded against server item 12, although the server's item with uGUID
    // B is 13. Item 603 gets no record at all. This gives one sound pair, one wrong one and one
    // missing one.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
                  " (46, 601, 12, 'A'), (46, 602, 12, 'B')");
    m_replies.insert(QStringLiteral("shop_downloadshopitemdata"),
                     ReplyXml(RecordSetXml("ItemCateSet", kCateSyncWindow, {{71, "01", "染发", 3, "X"}}) +
                              RecordSetXml("ItemSet", kItemSyncWindow,
                                           {{12, "0001", "全头染", 71, 0, "", "G1", "A"},
                                            {13, "0002", "短发烫", 71, 0, "", "", "B"},
                                            {14, "0009", "挑染", 71, 0, "", "", "D"}})));
    Tfm_ItemDataSync window(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    QStringList seen;
    QStringList categories;
    // The dialog is modal, so the click below does not return until it closes. The checks are
    // therefore registered first and run while it is open; what they collect is compared
    // afterwards.
    auto check = whenModal<Tfm_ClientSvrItemCompare>([&](Tfm_ClientSvrItemCompare* d) {
        auto* grid = d->findChild<QTableView*>(QStringLiteral("grdCompare"));
        QSqlQueryModel* rows = d->Rows();
        // Column 2 is the name, column 8 the mark for a two-way match and column 11 the recorded
        // server key, or 0 without a record. 短发烫 shows 12 but no mark, since its record points to
        // the wrong server item; 挑染 exists only on the server.
        for (int r = 0; r < rows->rowCount(); ++r)
            seen << QStringLiteral("%1 %2 %3")
                        .arg(rows->index(r, 2).data().toString(), rows->index(r, 8).data().toString(),
                             rows->index(r, 11).data().toString());
        auto* box = d->findChild<QComboBox*>(QStringLiteral("cboCategory"));
        for (int i = 0; i < box->count(); ++i)
            categories << box->itemText(i);
        QCOMPARE(rows->headerData(8, Qt::Horizontal).toString(), QStringLiteral("两方对应"));
        QVERIFY(grid->isColumnHidden(9));
        shotSyncWindow(d, QStringLiteral("ClientSvrItemCompare"));
        // Of the four rows, filter 6 leaves only 短发烫, the one with a recorded key but no match
        // mark. The model is read straight after the change, so the filter has to apply at once.
        d->findChild<QComboBox*>(QStringLiteral("cboExistence"))->setCurrentIndex(6);
        seen << QStringLiteral("filter 6: ") + rows->index(0, 2).data().toString() +
                    QStringLiteral(" rows ") + QString::number(rows->rowCount());
        // Switching to products refills the category box from parent 4. Entry 1 is read because
        // entry 0 is the "全部" choice.
        d->findChild<QRadioButton*>(QStringLiteral("rbProducts"))->setChecked(true);
        seen << QStringLiteral("products: ") +
                    d->findChild<QComboBox*>(QStringLiteral("cboCategory"))->itemText(1);
        // Closes the dialog so that the click on btnCompare can return.
        d->reject();
    });
    ScriptedMessenger messenger;
    window.findChild<QPushButton*>(QStringLiteral("btnCompare"))->click();
    QCOMPARE(seen, QStringList({"全头染 √ 12", "短发烫  12", "局部染  0", "挑染  0",
                                "filter 6: 短发烫 rows 1", "products: 03.洗护品"}));
    QCOMPARE(categories, QStringList({"全部", "01.染发", "02.烫发"}));
    QVERIFY(messenger.messages.isEmpty());
}

// With both sets empty there is nothing to delete, yet the window still sends the delete call,
// with an empty itemidset, and reports completion.
void tst_SyncWindows::deletingServerOnlyItemsWithNoneSendsAnEmptySet()
{
    m_replies.insert(QStringLiteral("shop_downloadshopitemdata"),
                     ReplyXml(RecordSetXml("ItemCateSet", kCateSyncWindow, {}) +
                              RecordSetXml("ItemSet", kItemSyncWindow, {})));
    Tfm_ItemDataSync window(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    ScriptedMessenger messenger;
    messenger.scriptAnswers({IMessenger::Yes});
    window.findChild<QPushButton*>(QStringLiteral("btnDeleteServerOnly"))->click();
    QCOMPARE(messenger.questions,
             QStringList{QStringLiteral("确定删除在服务端有在本地找不到对应的服务端项目吗 ?")});
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("项目删除完成")});
    // The order matters: the server's items are fetched first, and the list of keys to delete is
    // worked out from them.
    QCOMPARE(callNames(),
             QStringList({"shop_downloadshopitemdata|", "shop_deletespecifyitemset|itemidset="}));

    // The server's refusal of the deletion is shown with its cause.
    m_replies.insert(QStringLiteral("shop_deletespecifyitemset"),
                     QStringLiteral("<Result Succeed=\"False\" Cause=\"项目已被引用\"/>"));
    messenger.clear();
    messenger.scriptAnswers({IMessenger::Yes});
    // Calls the method directly instead of through the button; it still asks, hence the queued
    // answer. The cause is shown without the prefix that a failed download puts before it.
    window.DeleteServerOnlyItems();
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("项目已被引用")});
}

void tst_SyncWindows::employeeWindowDownloadsAndCompares()
{
    // Job J1 and employee E1 exist on both sides with the same code, name and uGUID but different
    // keys: 701 and 801 here, 31 and 41 on the server.
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
                  " (701, 2, '01', '发型师', 'J1')");
    TestSql::exec("insert into Employee (intID, vhrCode, vhrName, intJobID, uGUID) values"
                  " (801, '001', '张三', 701, 'E1')");
    m_replies.insert(
        QStringLiteral("shop_downloadshopemployeedata"),
        ReplyXml(RecordSetXml("JobSet", kJobSyncWindow, {{31, "01", "发型师", 2, "J1"}}) +
                 RecordSetXml("EmployeeSet", kEmplSyncWindow,
                              {{41, "001", "张三", 31, 3, "E1"}, {42, "002", "李四", 31, 4, "E2"}})));
    Tfm_EmployeeDataSync window(DMSys->Connection(), &m_fx->Link, m_fx->Uploads);
    QCOMPARE(window.windowTitle(), QStringLiteral("客户端与服务端员工数据同步"));
    window.show();
    shotSyncWindow(&window, QStringLiteral("EmployeeDataSync"));
    ScriptedMessenger messenger;
    messenger.scriptAnswers({IMessenger::Yes});
    window.findChild<QPushButton*>(QStringLiteral("btnDownload"))->click();
    QCOMPARE(messenger.questions, QStringList{QStringLiteral("确定从服务端下载本店已上传的员工数据吗 ?")});
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("从服务端下载员工数据完成")});
    // The known employee keeps key 801 and takes over department 3 from the server; 李四 is added as
    // 802. Server job 31 is stored as local job 701 for both, while the department numbers are
    // stored as sent.
    QCOMPARE(TestSql::rows("select intID, vhrName, intJobID, intDeptID from Employee order by intID"),
             QStringList({"801|张三|701|3", "802|李四|701|4"}));

    // Deleting the unreferenced employees keeps the local correspondences.
    messenger.clear();
    messenger.scriptAnswers({IMessenger::Yes});
    window.findChild<QPushButton*>(QStringLiteral("btnDeleteNonRef"))->click();
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("从服务端删除员工完成")});
    // Three is one job plus two employees, all recorded by the download above.
    QCOMPARE(
        TestSql::value("select count(*) from Sys_GlobalKeyCorrRecords where intTableID in (63,64)").toInt(),
        3);

    // The comparison: the server also has an employee this shop lacks.
    m_replies.insert(QStringLiteral("shop_downloadshopemployeedata"),
                     ReplyXml(RecordSetXml("JobSet", kJobSyncWindow, {{31, "01", "发型师", 2, "J1"}}) +
                              RecordSetXml("EmployeeSet", kEmplSyncWindow,
                                           {{41, "001", "张三", 31, 3, "E1"},
                                            {42, "002", "李四", 31, 4, "E2"},
                                            {43, "009", "王五", 31, 4, "E9"}})));
    QStringList seen;
    auto check = whenModal<Tfm_ClientSvrEmployeeCompare>([&](Tfm_ClientSvrEmployeeCompare* d) {
        // Columns 2, 3 and 7 hold the name, the job name and the match mark. 王五 has no local
        // counterpart, so the mark is empty.
        QSqlQueryModel* rows = d->Rows();
        for (int r = 0; r < rows->rowCount(); ++r)
            seen << QStringLiteral("%1 %2 %3")
                        .arg(rows->index(r, 2).data().toString(), rows->index(r, 3).data().toString(),
                             rows->index(r, 7).data().toString());
        shotSyncWindow(d, QStringLiteral("ClientSvrEmployeeCompare"));
        d->reject();
    });
    messenger.clear();
    window.findChild<QPushButton*>(QStringLiteral("btnCompare"))->click();
    QCOMPARE(seen, QStringList({"张三 发型师 √", "李四 发型师 √", "王五 发型师 "}));

    messenger.scriptAnswers({IMessenger::Yes});
    window.findChild<QPushButton*>(QStringLiteral("btnDeleteServerOnly"))->click();
    QCOMPARE(messenger.messages, QStringList{QStringLiteral("员工信息删除完成")});
    // Only 43 is sent, as 41 and 42 have local counterparts.
    QCOMPARE(callNames().last(), QStringLiteral("shop_deletespecifyEmployeeset|employeeidset=43"));
}

void tst_SyncWindows::unreachableServerAndRegistration()
{
    // The program's link: no server can be reached, every call fails at
    // once and nothing is written.
    Tdm_RemoteSvr offline;
    Tfm_ItemDataSync items(DMSys->Connection(), &offline, m_fx->Uploads);
    Tfm_EmployeeDataSync employees(DMSys->Connection(), &offline, m_fx->Uploads);
    ScriptedMessenger messenger;
    items.DownloadOwnItems();
    items.Compare();
    // Only the employee download asks for confirmation first; the two item calls above need no
    // answer.
    messenger.scriptAnswers({IMessenger::Yes});
    employees.DownloadEmployees();
    // One message for each call, in call order. Only the item download puts its own failure text
    // before the cause.
    QCOMPARE(messenger.messages,
             QStringList({QStringLiteral("从服务端下载数据失败：当前主服务器无法访问，请稍后再试"),
                          QStringLiteral("当前主服务器无法访问，请稍后再试"),
                          QStringLiteral("当前主服务器无法访问，请稍后再试")}));
    // The windows use the offline link, so the fixture's running server must not have seen a
    // single request.
    QVERIFY(m_fx->Server.requests.isEmpty());

    QList<int> ids;
    // Only the window numbers and their order are checked; the openers are ignored, so no window
    // is created here.
    RegisterOnlineSyncWindows([&](int id, TWindowOpener) { ids.append(id); });
    QCOMPARE(ids, QList<int>({714, 715}));
}

KORVANE_TEST_MAIN(tst_SyncWindows)

} // namespace tst_SyncWindows_unit
#include "tst_SyncWindows.moc"
