// The day the upload switch is on: every change the program queues for the
// server is in the queue (a changed item and its category, a top-up's changed
// pay mode, an audited sale bill, the product stock), and each queued record
// goes to the server as its document. With the switch off nothing is queued.
// A change whose queue entry cannot be written is not stored either, and the
// window says so.
#include "cards/ui/fm_CardSufficientWithdrawalDetails.h"
#include "cards/ui/fm_ChangeSufficientPayMode.h"
#include "core/DMSys.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "online/WebServices.h"
#include "online/dm_UploadRecords.h"
#include "sales/ui/fm_BillTrialSheet.h"
#include "sales/ui/frmProductItemEdit.h"
#include "sales/ui/frmProductItemList.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/dmSystemWin.h"
#include "stock/ui/frmExpenseBill.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace tst_UploadMode_unit {

namespace {

// last_insert_rowid belongs to the SQLite connection and names its latest insert, so the key must
// be read right after the insert and over the same connection.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Keys of the rows the tests change or look for in the queue. payLine is the key of the payment
// row, not of the top-up bill it belongs to, because the queue records that row. Zero means that
// the shop was not opened.
struct Shop
{
    int category = 0, product = 0, payLine = 0, saleBill = 0;
};

// A product of a category the server does not know, a top-up of today paid
// in cash and a settled sale bill of today.
Shop openShop()
{
    // Parents are inserted before the rows that refer to their keys. DMSys must exist already,
    // since the business date decides what counts as today in the windows' day lists.
    Shop s;
    const QString today = DMSys->GetBusinessDate().toString("yyyy-MM-dd") + " 00:00:00";
    s.category =
        insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
               " values (4, 2, '00401', '洗护用品', 1, 0)");
    // No uGUID is set, so the test can later tell that queuing the item gave it one.
    s.product = insert("insert into ProductItem (vhrCode, vhrName, intDataType, decOutPrice, bitIsStop,"
                       " intProItemType, decTotalAmount, decTotalMoney) values ('P01', '洗发水', 1, 50, 0, ?,"
                       " 12, 360)",
                       {s.category});
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '王五', 0)");
    const int type =
        insert("insert into Member_CardType (vhrCode, vhrName, intSaleType) values ('01', '金卡', 1)");
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                            " intStatus) values ('C001', ?, ?, 1, 0)",
                            {member, type});
    // The marker {A1} is looked for later in the document sent for the payment row.
    const int topUp = insert("insert into SaveMoneyBill (vhrCode, uGUID, intMemberCardID, vhrMemberCardNO,"
                             " decFUNDMoney, decAccountMoney, dtmCreateTime, dtmBillDate) values ('000001',"
                             " '{A1}', ?, 'C001', 90, 100, ?, ?)",
                             {card, today, today});
    // intType 2 ties this row to a top-up. Pay mode 1 is cash; the tests change it to bank card,
    // stored as 6.
    s.payLine = insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney)"
                       " values (2, ?, 1, 90)",
                       {topUp});
    // Settled but without an intTrialer, so it still waits for its audit. {S1} is the marker
    // looked for in its upload document.
    s.saleBill =
        insert("insert into Sale_Bill (vhrBillCode, uGUID, intBuyerType, intBuyerSex, intAccountManID,"
               " dtmFillDate, dtmAccountTime, intIsAccount, intBackOut) values ('0001', '{S1}', 1, 1, 5,"
               " ?, ?, 1, 0)",
               {today, today});
    insert("insert into Sale_BillEntry (intBillID, intItemID, intItemType, decAmount, decPrice, decTotal)"
           " values (?, ?, 1, 1, 50, 50)",
           {s.saleBill, s.product});
    return s;
}

// The program started on a fresh folder, the operator signed in with the
// write right on the windows the changes are made in, and the shop opened.
struct ProgramDay
{
    // If the start fails, the constructor returns early with started false and the shop keys at 0,
    // so a test checks started before using anything else.
    ProgramDay()
    {
        if (startUp.Start() != TAppStartUp::Result::Started)
            return;
        started = true;
        // ID 5 has to match the rights inserted below; it is also the value later expected in
        // intTrialer after the audit.
        DMSys->SetCurrentUser({"5", "tester", "3", QString()});
        // Includes 318, 429 and 609, which the tests open by number through OpenWindow. The rights
        // are stored as -1, which counts as set just like 1.
        for (int id : {104, 318, 402, 429, 601, 609})
            TestSql::exec(
                "INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse)"
                " VALUES (?, 5, -1, -1, 0)",
                {id});
        shop = openShop();
    }

    // Members are built in this order and destroyed in reverse: the folder and the messenger are
    // there before the program starts and go away after it.
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    bool started = false;
    Shop shop;
};

// A shop's expense bill of today with one line, audited or not.
int addExpenseBill(bool audited)
{
    // A null QVariant of string type is stored as SQL NULL, the unaudited state; the stored query
    // later shows it as '-'. An audited bill gets a fixed past time.
    const int bill =
        insert("insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType, intIsDel,"
               " dtmAuditTime, uGUID) values ('000001', ?, 1, 0, ?, '{E1}')",
               {DMSys->GetNow().toString("yyyy-MM-dd 09:00:00"),
                audited ? QVariant("2020-01-01 10:00:00") : QVariant(QMetaType(QMetaType::QString))});
    insert("insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney, intProperty)"
           " values (?, '房租', 50, 1)",
           {bill});
    return bill;
}

// One change made in its window, as the operator makes it.
void makeChange(const QString& change, const Shop& shop, int expenseBill, ScriptedMessenger& msg)
{
    QString message;
    // Covers questions for which no answer was scripted.
    msg.setDefaultAnswer(IMessenger::Yes);
    if (change == QLatin1String("expense audit") || change == QLatin1String("expense void")) {
        // The prompt is shared by all expense bill windows, so the current one is kept, replaced
        // by one that accepts at once, and put back below.
        const auto prompt = TfrmExpenseBill::PasswordPrompt();
        TfrmExpenseBill::PasswordPrompt() = [](QWidget*, const TfrmExpenseBill::TPasswordChecker&) {
            return true;
        };
        TfrmExpenseBill w(expenseBill, 1, false);
        w.show();
        if (change == QLatin1String("expense audit"))
            w.Audit();
        else
            w.Void();
        TfrmExpenseBill::PasswordPrompt() = prompt;
    } else if (change == QLatin1String("item stop")) {
        TfrmProductItemList list(1, TfrmProductItemList::Browse);
        list.show();
        // The shop has a single product, so it is in row 0.
        list.Grid()->selectRow(0);
        msg.scriptAnswers({IMessenger::Ok});
        list.StopOrStart();
    } else if (change == QLatin1String("item price")) {
        TfrmProductItemEdit edit("产品", TfrmProductItemEdit::EditState, shop.product, 1, 0);
        // Goes from 50 to 58, so decOutPrice differs between the before and after reading.
        edit.PriceBox()->setText("58");
        edit.Save(true);
    } else if (change == QLatin1String("top-up pay mode")) {
        // Two nested windows: the day list opens first, and its button opens this dialog inside
        // the click. Both handlers must be ready before OpenWindow blocks.
        auto changeMode = whenModal<Tfm_ChangeSufficientPayMode>([](Tfm_ChangeSufficientPayMode* dialog) {
            dialog->ComboBox_PayMode_New->setCurrentIndex(1);
            dialog->Btn_OK->click();
        });
        auto dayList =
            whenModal<Tfm_CardSufficientWithdrawalDetails>([](Tfm_CardSufficientWithdrawalDetails* w) {
                // The list has to be loaded first so that there is a top-up whose pay mode can be
                // changed.
                w->Btn_GetData->click();
                w->Btn_ChangePayMode->click();
                w->accept();
            });
        QVERIFY2(dmSystemWin->OpenWindow(318, message), qPrintable(message));
    } else if (change == QLatin1String("sale audit")) {
        auto audit = whenModal<Tfm_BillTrialSheet>([&shop](Tfm_BillTrialSheet* w) {
            // The audit box acts on the selected bill, so the selection comes first.
            w->SelectBill(shop.saleBill);
            w->AuditBox()->click();
            w->accept();
        });
        QVERIFY2(dmSystemWin->OpenWindow(609, message), qPrintable(message));
    } else {
        // A misspelt change name in the data table fails here rather than passing as a change that
        // did nothing.
        QFAIL(qPrintable("unknown change " + change));
    }
}

} // namespace

// The first test follows the normal path from window to queue to server, the second the path on
// which the queue refuses. Both build their own ProgramDay, so queue entries do not carry over.
class tst_UploadMode : public QObject
{
    Q_OBJECT
private slots:
    void changesOfTheDayAreQueuedAndSent_data();
    void changesOfTheDayAreQueuedAndSent();
    void changeIsStoredOnlyWithItsQueueEntry_data();
    void changeIsStoredOnlyWithItsQueueEntry();
};

void tst_UploadMode::changesOfTheDayAreQueuedAndSent_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("upload switch on") << true;
    QTest::newRow("upload switch off") << false;
}

// Makes all changes of a day in their windows, compares the queue as a whole, and then sends every
// entry to a local SOAP server. The order of the changes fixes the order of the expected entries.
void tst_UploadMode::changesOfTheDayAreQueuedAndSent()
{
    QFETCH(bool, switchOn);
    ProgramDay day;
    QVERIFY(day.started);
    ScriptedMessenger& msg = day.msg;
    const Shop& shop = day.shop;
    // Set only after the shop rows are in place and before the first change, so both rows of the
    // table start from the same data.
    dm_UploadRecords->SetUploadEnabled(switchOn);

    // The product is stopped in the item list and its price changed in the
    // item editor.
    {
        TfrmProductItemList list(1, TfrmProductItemList::Browse);
        list.show();
        list.Grid()->selectRow(0);
        msg.scriptAnswers({IMessenger::Ok});
        list.StopOrStart();
        QCOMPARE(TestSql::value("select bitIsStop from ProductItem").toInt(), 1);
    }
    {
        TfrmProductItemEdit edit("产品", TfrmProductItemEdit::EditState, shop.product, 1, 0);
        // This second save of the same product must not add a second queue entry.
        QVERIFY(edit.Save(true));
    }

    // 318: the top-up's pay mode goes from cash to bank card.
    msg.scriptAnswers({IMessenger::Yes});
    auto changeMode = whenModal<Tfm_ChangeSufficientPayMode>([](Tfm_ChangeSufficientPayMode* dialog) {
        dialog->ComboBox_PayMode_New->setCurrentIndex(1);
        dialog->Btn_OK->click();
    });
    auto dayList = whenModal<Tfm_CardSufficientWithdrawalDetails>([](Tfm_CardSufficientWithdrawalDetails* w) {
        w->Btn_GetData->click();
        w->Btn_ChangePayMode->click();
        w->accept();
    });
    QString message;
    QVERIFY2(dmSystemWin->OpenWindow(318, message), qPrintable(message));
    // Read before the queue is looked at, to show that the change itself is stored whether or not
    // the switch is on.
    QCOMPARE(TestSql::value("select intPayMode from Sale_BillPayDetails where intType = 2").toInt(), 6);

    // 609: the sale bill is audited.
    auto audit = whenModal<Tfm_BillTrialSheet>([&shop](Tfm_BillTrialSheet* w) {
        w->SelectBill(shop.saleBill);
        w->AuditBox()->click();
        w->accept();
    });
    QVERIFY2(dmSystemWin->OpenWindow(609, message), qPrintable(message));
    QCOMPARE(TestSql::value("select intTrialer from Sale_Bill").toInt(), 5);

    // 429: the stock of every product the server knows.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID)"
                  " values (46, ?, 501, (select uGUID from ProductItem where intID = ?))",
                  {shop.product, shop.product});
    // Undoes the stop made at the start, so the product is in use again when its stock is
    // uploaded.
    TestSql::exec("update ProductItem set bitIsStop = 0");
    // Drops what the earlier windows said, so the exact lists below hold the stock upload alone.
    msg.clear();
    msg.scriptAnswers({IMessenger::Ok});
    const bool stockOpened = dmSystemWin->OpenWindow(429, message);
    // With the switch off the stock window refuses to open and gives its reason. The empty queue
    // also covers the four changes made before it, and the sending part is skipped.
    if (!switchOn) {
        QVERIFY(!stockOpened);
        QCOMPARE(message, QStringLiteral("没有在系统运行参数中设置"));
        QCOMPARE(TestSql::value("select count(*) from sys_UploadRecordsQueue").toInt(), 0);
        QCOMPARE(dm_UploadRecords->GetPendingCount(), 0);
        return;
    }
    QVERIFY2(stockOpened, qPrintable(message));
    QCOMPARE(msg.questions, QStringList{"确定要上传本地所有库存吗?"});
    QCOMPARE(msg.messages, QStringList{"所有库存上传完成"});

    // Everything is queued once: the item's category, not known to the
    // server, with it; the item's second change finds it pending already.
    const QStringList expected = {QString("item_category|%1|1|1").arg(shop.category),
                                  QString("productitem|%1|1|1").arg(shop.product),
                                  QString("savemoneybill_paydetails|%1|1|0").arg(shop.payLine),
                                  QString("sale_bill|%1|1|0").arg(shop.saleBill),
                                  QString("product_shopstock|%1|1|0").arg(shop.product)};
    QCOMPARE(TestSql::rows("select vhrTable, intKeyID, intAction, bitUpdateLocalGlobalCorr"
                           " from sys_UploadRecordsQueue order by intID"),
             expected);
    // Both rows were inserted without a uGUID, so a value here was assigned while they were
    // queued.
    QVERIFY(!TestSql::value("select uGUID from ProductItem").toString().isEmpty());
    QVERIFY(
        !TestSql::value("select uGUID from BaseData where intID = ?", {shop.category}).toString().isEmpty());

    // Each entry goes to the server as the document of its record.
    FakeSoapServer server;
    // Only the product gets a real key back, 501, the same one as in its mapping row; the other
    // tables get 0.
    server.setHandler([](const FakeSoapServer::Request& r) {
        return FakeSoapServer::Response::result(r.param("sTableName") == "productitem" ? "501" : "0");
    });
    TSoapEndpoint endpoint = TOnlineServices::Endpoint(server.url(TWSBasicSoap::ServiceFile()));
    endpoint.Namespace = server.nameSpace();
    // Replaces the sender with one that calls the local server. It holds endpoint by reference, so
    // endpoint must live as long as entries are sent. An exception from the call becomes false
    // plus its text, which is how this sender reports failure.
    dm_UploadRecords->SetSender([&endpoint](const QString& table, int action, QString& error, int& globalKey,
                                            const QDomDocument& doc) {
        try {
            globalKey = TWSBasicSoap(endpoint)
                            .Call("TableRecordsUpload2",
                                  {TSoapParam::Integer("nShopID", 0), TSoapParam::Text("sTableName", table),
                                   TSoapParam::Integer("nAction", action),
                                   TSoapParam::Text("sRecordContent", doc.toString(-1))})
                            .toInt();
            return true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    });
    // The list is read in full before sending, as the entries leave the pending count while the
    // loop runs. The coalesce turns a missing GUID into an empty text.
    const QStringList queued =
        TestSql::rows("select intID, vhrTable, coalesce(vhrGUID, ''), intAction, intKeyID"
                      " from sys_UploadRecordsQueue order by intID");
    for (const QString& entry : queued) {
        // split keeps empty parts, so the positions hold even without a GUID: 0 is the entry, 1
        // the table, 2 the GUID, 3 the action, 4 the record key.
        const QStringList f = entry.split('|');
        int globalKey = 0;
        QVERIFY2(dm_UploadRecords->UploadEntry(f[0].toInt(), f[1], globalKey, false, f[2], f[3].toInt(),
                                               f[4].toInt()),
                 qPrintable(entry));
    }
    QCOMPARE(dm_UploadRecords->GetPendingCount(), 0);
    // Five entries, five requests: nothing is sent twice or merged.
    QCOMPARE(server.requests.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const FakeSoapServer::Request& r = server.requests[i];
        QVERIFY(r.ActionMatches);
        QCOMPARE(r.param("sTableName"), expected[i].section('|', 0, 0));
        QDomDocument doc;
        QVERIFY(doc.setContent(r.param("sRecordContent")));
        QCOMPARE(doc.documentElement().tagName(), QString("UploadRecord"));
        // A root without children would still parse, so at least one element inside it is
        // required.
        QVERIFY2(!doc.documentElement().firstChildElement().isNull(), qPrintable(r.param("sRecordContent")));
    }
    // Requests 2 and 3 are the payment row and the sale bill. The markers show that the documents
    // carry the GUIDs of the right bills, for the payment row that of its top-up.
    QVERIFY(server.requests[2].param("sRecordContent").contains("{A1}"));
    QVERIFY(server.requests[3].param("sRecordContent").contains("{S1}"));
}

// The second column is a query that is run before and after the change; comparing its rows tells
// whether anything was stored.
void tst_UploadMode::changeIsStoredOnlyWithItsQueueEntry_data()
{
    // The change, and what it stores.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stored");
    QTest::newRow("店内收支 审核") << "expense audit"
                                   << "select coalesce(dtmAuditTime, '-') from Expense_Bill";
    QTest::newRow("店内收支 作废") << "expense void"
                                   << "select coalesce(dtmBackOutTime, '-') from Expense_Bill";
    // The uGUID is read along with the stop mark, because an identifier assigned for a queue entry
    // that failed must be taken back too.
    QTest::newRow("项目 停用") << "item stop"
                               << "select bitIsStop, coalesce(uGUID, '-') from ProductItem";
    QTest::newRow("项目 修改") << "item price"
                               << "select decOutPrice, coalesce(uGUID, '-') from ProductItem";
    QTest::newRow("充值结算方式") << "top-up pay mode"
                                  << "select intPayMode from Sale_BillPayDetails where intType = 2";
    QTest::newRow("收银单 审核") << "sale audit"
                                 << "select coalesce(intTrialer, 0) from Sale_Bill";
}

// With the switch on, a queue that refuses its entry takes the change back:
// nothing is stored, the operator is told, and the same change goes through
// once the queue takes entries again.
void tst_UploadMode::changeIsStoredOnlyWithItsQueueEntry()
{
    QFETCH(QString, change);
    QFETCH(QString, stored);
    ProgramDay day;
    QVERIFY(day.started);
    ScriptedMessenger& msg = day.msg;
    const Shop& shop = day.shop;
    // The bill is added for every change, but only the void needs it audited beforehand.
    const int expenseBill = addExpenseBill(change == QLatin1String("expense void"));
    dm_UploadRecords->SetUploadEnabled(true);
    const QStringList before = TestSql::rows(stored);

    // SQLite's raise(abort) undoes the failing insert alone and leaves an open transaction as it
    // is. The change made before it disappears only if the program rolls it back, which is what
    // the comparison below checks.
    TestSql::exec("create trigger queue_refuses before insert on sys_UploadRecordsQueue"
                  " begin select raise(abort, '磁盘已满'); end");
    makeChange(change, shop, expenseBill, msg);
    QCOMPARE(TestSql::rows(stored), before);
    QCOMPARE(TestSql::value("select count(*) from sys_UploadRecordsQueue").toInt(), 0);
    // The text is joined because a window may show more than one message. It must hold both the
    // general notice and the database's own reason.
    const QString told = msg.messages.join('\n');
    QVERIFY2(told.contains(Tdm_UploadRecords::QueueFailedText()) && told.contains("磁盘已满"),
             qPrintable(told));

    TestSql::exec("drop trigger queue_refuses");
    // Without this the failure notice of the first attempt would still be found by the last check.
    msg.clear();
    makeChange(change, shop, expenseBill, msg);
    QVERIFY(TestSql::rows(stored) != before);
    // More than zero rather than one, since an item also queues its category.
    QVERIFY(TestSql::value("select count(*) from sys_UploadRecordsQueue").toInt() > 0);
    QVERIFY2(!msg.messages.join('\n').contains(Tdm_UploadRecords::QueueFailedText()),
             qPrintable(msg.messages.join('\n')));
}

KORVANE_TEST_MAIN(tst_UploadMode)

} // namespace tst_UploadMode_unit
#include "tst_UploadMode.moc"
