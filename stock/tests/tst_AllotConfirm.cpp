// Confirming the allots of the chain's warehouse against a local server:
// what is loaded, what is booked, what the server is told and what is
// undone when it refuses.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "stock/AllotConfirm.h"
#include "stock/tests/AllotFakeServer.h"
#include "stock/ui/AllotWindows.h"
#include "stock/ui/frmAllotConfirm.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace tst_AllotConfirm_unit {

namespace {

// Call names under which the fake server keeps its answers and the arguments it received; answer
// and argsOf must use the same ones.
const QString kLoadCall = QStringLiteral("Store_GetShopAllotProductOperateSet");
const QString kConfirmCall = QStringLiteral("Store_ProductAllotShopConfirm");

// One line of an allot as the server sends it. All fields are text, so a test can send an amount
// of 0 or -3 as it stands. Record is the intID of the allot the line belongs to, and Money is the
// total of the line, not its unit price.
struct AllotLineSpec
{
    QString Id;
    QString ServerItem;
    QString Amount;
    QString Money;
    QString Record;
};

// Two allots: 11 (two lines) and 12 (one line), unless other lines are
// given for 11.
QString allotReply(const QList<AllotLineSpec>& firstLines = {})
{
    const QString records = AllotFakeServer::recordSet(
        {"intID", "vhrBillCode", "vhrAnnexCode", "dtmBillDate", "intProductCount", "decTotalMoney"},
        {{"11", "DB-0011", "FJ-1", "2025-03-04 09:30:00", "2", "80"},
         {"12", "DB-0012", "", "2025-03-05 08:00:00", "1", "24.5"}});
    // An empty list stands for the two usual lines of allot 11, so a reply in which 11 has no
    // lines can't be made this way.
    QList<AllotLineSpec> lines = firstLines;
    if (lines.isEmpty())
        lines = {{"101", "501", "2", "30", "11"}, {"102", "502", "5", "50", "11"}};
    // The line of allot 12 is added in either case, so replacing the lines of 11 leaves 12
    // complete.
    lines.append({"103", "501", "1", "24.5", "12"});
    QList<QStringList> rows;
    for (const AllotLineSpec& l : lines)
        rows.append(
            {l.Id, l.ServerItem, l.Amount, QStringLiteral("瓶"), l.Money, l.Record, QStringLiteral("1")});
    // intWHOptID ties each line to its allot: 101 and 102 carry 11, 103 carries 12.
    const QString lineSet = AllotFakeServer::recordSet(
        {"intID", "intItemID", "decAmount", "vhrUnit", "decMoney", "intWHOptID", "decUnitChangeRate"}, rows);
    return AllotFakeServer::result(true, QString(),
                                   QStringLiteral("<AllotOperateSet>") + records +
                                       QStringLiteral("</AllotOperateSet><AllotProductSet>") + lineSet +
                                       QStringLiteral("</AllotProductSet>"));
}

// Reads the displayed text of every row through the model, so rows scrolled out of view count too.
QStringList allotGridColumn(QTableView* grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out.append(grid->model()->index(r, column).data().toString());
    return out;
}

// Bills, their audit and back-out marks and the stock of the products.
QStringList allotStockState()
{
    // Gives one text per bill and one per product, so an added bill shows as well as a changed
    // mark or amount. A product without a total reads as 0.
    return TestSql::rows(QStringLiteral("select intBillType || '|' || vhrOPKey || '|' || intIsAudit || '|' ||"
                                        " intBackOut from Material_Bill order by intID")) +
           TestSql::rows(QStringLiteral("select intID || ':' || printf('%g', coalesce(decTotalAmount, 0))"
                                        " from ProductItem order by intID"));
}

} // namespace

// QtTest runs init and cleanup around every test function and every data row, so each case starts
// with its own fixture, server and products. The tests go through the window or straight through
// TAllotConfirm, with callbacks that either book in the real stock module or merely note that they
// were called.
class tst_AllotConfirm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoAllotsAreConfirmedOneByOne();
    void answeringNoChangesNothing();
    void serverRefusalVoidsTheBooking();
    void allotBookedOnceOnly_data();
    void allotBookedOnceOnly();
    void linesThatCannotBeBookedPostNothing_data();
    void linesThatCannotBeBookedPostNothing();
    void failedLoadsLeaveTheListsEmpty_data();
    void failedLoadsLeaveTheListsEmpty();
    void dispatcherOpensTheWindows();

private:
    std::unique_ptr<AllotFixture> m_fx;
    std::unique_ptr<AllotFakeServer> m_server;
    // Local ids of the products that stand for the server's items 501 and 502.
    int m_p1 = 0;
    int m_p2 = 0;
};

// The fixture comes first because the products are written through it. The answers set at the end
// are those of the good case: two allots load and each confirmation is accepted. A test that needs
// another outcome replaces the answer before it loads or confirms.
void tst_AllotConfirm::init()
{
    m_fx = std::make_unique<AllotFixture>();
    m_server = std::make_unique<AllotFakeServer>();
    const int cate = AllotFixture::addBaseData(4, "01", "洗护用品");
    m_p1 = AllotFixture::addServerProduct("P01", "洗发水", 501, cate);
    m_p2 = AllotFixture::addServerProduct("P02", "护发素", 502, cate);
    m_server->answer(kLoadCall, allotReply());
    m_server->answer(kConfirmCall, AllotFakeServer::result(true));
}

// Takes down in the reverse order of init, the server before the fixture.
void tst_AllotConfirm::cleanup()
{
    m_server.reset();
    m_fx.reset();
}

void tst_AllotConfirm::twoAllotsAreConfirmedOneByOne()
{
    // The first callback books the allot and the second undoes the booking if the server refuses;
    // both work on the real stock module here.
    TfrmAllotConfirm window(
        &m_server->link, QSqlDatabase(),
        [](const QString& code, const QString& annex, const QList<TDM_Material::TAllotRow>& rows) {
            return DM_Material->PostAllotInBill(code, annex, rows);
        },
        [](const QString& code, const QString& error) {
            return DM_Material->BackOutAllotBills(code, error);
        });
    // The reply carries item numbers but no names, so the names and categories in the line grid
    // have to come from the local products opened here.
    window.Data().OpenProducts();
    QVERIFY(!window.ConfirmButton()->isEnabled());
    window.LoadAllots();
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QCOMPARE(allotGridColumn(window.RecordGrid(), 0), QStringList({"DB-0011", "DB-0012"}));
    // The time of day is left out of the column: 2025-03-04 09:30:00 shows as 2025-03-04.
    QCOMPARE(allotGridColumn(window.RecordGrid(), 2), QStringList({"2025-03-04", "2025-03-05"}));
    QCOMPARE(allotGridColumn(window.RecordGrid(), 4), QStringList({"80", "24.5"}));
    QCOMPARE(allotGridColumn(window.LineGrid(), 0), QStringList({"洗护用品", "洗护用品"}));
    QCOMPARE(allotGridColumn(window.LineGrid(), 1), QStringList({"洗发水", "护发素"}));
    // The price is worked out from the line's total: 30 / 2 = 15 and 50 / 5 = 10.
    QCOMPARE(allotGridColumn(window.LineGrid(), 4), QStringList({"15", "10"}));
    QVERIFY(window.ConfirmButton()->isEnabled());
    window.show();
    shotAllot(&window, QStringLiteral("AllotConfirm"));

    // The lines follow the current record.
    window.RecordGrid()->setCurrentIndex(window.RecordGrid()->model()->index(1, 0));
    QCOMPARE(allotGridColumn(window.LineGrid(), 1), QStringList({"洗发水"}));
    // ConfirmCurrent acts on the current record, so the first one is selected again to have 11
    // confirmed before 12.
    window.RecordGrid()->setCurrentIndex(window.RecordGrid()->model()->index(0, 0));

    // The answer must be queued before the call, because the question is asked inside
    // ConfirmCurrent.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.ConfirmCurrent();
    QCOMPARE(m_fx->messenger.questions, QStringList{"确认当前从连锁仓库调拨产品在本店上帐吗 ?"});
    QCOMPARE(m_fx->messenger.messages, QStringList{"当前连锁仓库调拨确认操作完成"});
    // Type 8 is the booked allot. Its key is the allot's bill code, it is audited at once and it
    // is not backed out.
    QCOMPARE(TestSql::rows("select intBillType || '|' || vhrOPKey || '|' || intIsAudit || '|' || intBackOut"
                           " from Material_Bill"),
             QStringList{"8|DB-0011|1|0"});
    QCOMPARE(
        TestSql::rows("select intMaterialID || '|' || printf('%g|%.2f|%.2f', decAmount, decPrice, decTotal)"
                      " from Material_BillEntry order by intID"),
        QStringList(
            {QStringLiteral("%1|2|15.00|30.00").arg(m_p1), QStringLiteral("%1|5|10.00|50.00").arg(m_p2)}));
    // Only the first part of the figures, the stock, is compared; the 2 units of the line have
    // arrived, which shows that the booking took effect.
    QCOMPARE(StockFixture::productFigures(m_p1).section('|', 0, 0), QStringLiteral("2"));
    const QStringList confirms = m_server->argsOf(kConfirmCall);
    QCOMPARE(confirms.size(), 1);
    // The server is told the record's id, 11, whereas the local bill is keyed by the code DB-0011.
    QCOMPARE(AllotFakeServer::arg(confirms.first(), "WHOptID"), QStringLiteral("11"));
    // The confirmed record leaves the list and the remaining one becomes current without a click,
    // so its single line of amount 1 is shown.
    QCOMPARE(allotGridColumn(window.RecordGrid(), 0), QStringList{"DB-0012"});
    QCOMPARE(allotGridColumn(window.LineGrid(), 2), QStringList{"1"});
    QVERIFY(window.ConfirmButton()->isEnabled());

    // Drops the first round's messages, so that the next comparison sees just those of the second
    // confirmation.
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.ConfirmCurrent();
    QCOMPARE(m_fx->messenger.messages, QStringList{"当前连锁仓库调拨确认操作完成"});
    QCOMPARE(
        TestSql::value("select count(*) from Material_Bill where intBillType = 8 and intIsAudit = 1").toInt(),
        2);
    // With the last allot gone, the grids, the button and the data behind them must all agree that
    // nothing is left to confirm.
    QCOMPARE(window.RecordGrid()->model()->rowCount(), 0);
    QCOMPARE(window.LineGrid()->model()->rowCount(), 0);
    QVERIFY(!window.ConfirmButton()->isEnabled());
    QVERIFY(!window.Data().CanConfirm());
}

void tst_AllotConfirm::answeringNoChangesNothing()
{
    bool posted = false;
    // The booking callback is a stub whose assignment both sets the flag and returns true, so any
    // call to it would be noticed.
    TfrmAllotConfirm window(
        &m_server->link, QSqlDatabase(),
        [&](const QString&, const QString&, const QList<TDM_Material::TAllotRow>&) { return posted = true; },
        [](const QString&, const QString&) { return true; });
    window.Data().OpenProducts();
    window.LoadAllots();
    // Taken after loading, so that the comparison covers the confirmation alone.
    const QStringList before = allotStockState();
    m_fx->messenger.scriptAnswers({IMessenger::No});
    window.ConfirmCurrent();
    QVERIFY(!posted);
    QCOMPARE(allotStockState(), before);
    // Refusing the question must stop everything that follows it: no booking, no call to the
    // server, no message, and both records stay listed.
    QVERIFY(m_server->argsOf(kConfirmCall).isEmpty());
    QCOMPARE(window.RecordGrid()->model()->rowCount(), 2);
    QCOMPARE(m_fx->messenger.messages, QStringList());
}

void tst_AllotConfirm::serverRefusalVoidsTheBooking()
{
    // Replaces the accepting answer of init. The booking is made before the server is asked, so a
    // refusal finds a bill that has to be undone.
    m_server->answer(kConfirmCall,
                     AllotFakeServer::result(false, QStringLiteral("调拨记录已被其他门店确认")));
    TfrmAllotConfirm window(
        &m_server->link, QSqlDatabase(),
        [](const QString& code, const QString& annex, const QList<TDM_Material::TAllotRow>& rows) {
            return DM_Material->PostAllotInBill(code, annex, rows);
        },
        [](const QString& code, const QString& error) {
            return DM_Material->BackOutAllotBills(code, error);
        });
    window.Data().OpenProducts();
    window.LoadAllots();
    // Holds stock, cost and money, so the rollback has to restore all three and not just the
    // amount.
    const QString stockBefore = StockFixture::productFigures(m_p1);
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.ConfirmCurrent();
    QCOMPARE(m_fx->messenger.messages, QStringList{"调拨记录已被其他门店确认"});
    // The rollback keeps the bill and marks it as backed out; the row isn't deleted.
    QCOMPARE(TestSql::rows("select intBillType || '|' || vhrOPKey || '|' || intBackOut from Material_Bill"),
             QStringList{"8|DB-0011|1"});
    QCOMPARE(StockFixture::productFigures(m_p1), stockBefore);
    QCOMPARE(m_server->argsOf(kConfirmCall).size(), 1);
    // The record stays listed.
    QCOMPARE(allotGridColumn(window.RecordGrid(), 0), QStringList({"DB-0011", "DB-0012"}));

    // Without a rollback the error is shown and the booking stays.
    TAllotConfirm data(
        &m_server->link, QSqlDatabase(),
        [](const QString& code, const QString& annex, const QList<TDM_Material::TAllotRow>& rows) {
            return DM_Material->PostAllotInBill(code, annex, rows);
        },
        {});
    // This object loads for itself and gets both allots again. 12 is used because it has no
    // earlier booking, unlike 11.
    data.OpenProducts();
    data.Load();
    QString error;
    // Without the window the refusal arrives as an exception. If none came, error would stay empty
    // and the comparison below would fail.
    try {
        data.Confirm(12);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    QCOMPARE(error, QStringLiteral("调拨记录已被其他门店确认"));
    QCOMPARE(TestSql::value("select intBackOut from Material_Bill where vhrOPKey = 'DB-0012'").toInt(), 0);
}

// Just a first booking that is audited and not backed out blocks a second one. In the other two
// rows the old bill stays as it is and a new valid one is added after it, which is why they expect
// two bills.
void tst_AllotConfirm::allotBookedOnceOnly_data()
{
    // What became of the first booking of DB-0011, whose confirmation the
    // server refused with no rollback to undo it.
    QTest::addColumn<QString>("firstBooking");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("bills");
    QTest::newRow("kept") << "kept"
                          << "调拨记录DB-0011已经在本店上帐，不能重复上帐" << QStringList{"8|DB-0011|1|0"};
    QTest::newRow("voided") << "voided"
                            << "当前连锁仓库调拨确认操作完成"
                            << QStringList{"8|DB-0011|1|1", "8|DB-0011|1|0"};
    QTest::newRow("not audited") << "not audited"
                                 << "当前连锁仓库调拨确认操作完成"
                                 << QStringList{"8|DB-0011|0|0", "8|DB-0011|1|0"};
}

void tst_AllotConfirm::allotBookedOnceOnly()
{
    QFETCH(QString, firstBooking);
    QFETCH(QString, message);
    QFETCH(QStringList, bills);
    const auto post = [](const QString& code, const QString& annex,
                         const QList<TDM_Material::TAllotRow>& rows) {
        return DM_Material->PostAllotInBill(code, annex, rows);
    };
    // The refusal leaves the first bill in place, audited and valid, because no rollback is
    // passed. The branches below then turn it into the state named by the row.
    m_server->answer(kConfirmCall, AllotFakeServer::result(false, QStringLiteral("服务器忙")));
    TAllotConfirm first(&m_server->link, QSqlDatabase(), post, {});
    first.OpenProducts();
    first.Load();
    QVERIFY_THROWS_EXCEPTION(std::exception, first.Confirm(11));
    if (firstBooking == QLatin1String("voided"))
        QVERIFY(DM_Material->BackOutAllotBills(QStringLiteral("DB-0011"), QString()));
    else if (firstBooking == QLatin1String("not audited"))
        TestSql::exec("update Material_Bill set intIsAudit = 0 where vhrOPKey = 'DB-0011'");
    // Read after the state was set up, so it holds the figures just before the second attempt.
    const QString stock = StockFixture::productFigures(m_p1);

    // The record is listed again and confirmed once more.
    m_server->answer(kConfirmCall, AllotFakeServer::result(true));
    // The rollback must not run in any row: the second attempt either stops before the server is
    // asked or is accepted by it.
    bool rolledBack = false;
    TfrmAllotConfirm window(&m_server->link, QSqlDatabase(), post,
                            [&](const QString&, const QString&) { return rolledBack = true; });
    window.Data().OpenProducts();
    window.LoadAllots();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.ConfirmCurrent();
    QCOMPARE(m_fx->messenger.messages, QStringList{message});
    QVERIFY(!rolledBack);
    QCOMPARE(TestSql::rows("select intBillType || '|' || vhrOPKey || '|' || intIsAudit || '|' || intBackOut"
                           " from Material_Bill order by intID"),
             bills);
    // The single call is that of the first attempt, so the repeated one was stopped locally. The
    // allot also stays in the list instead of counting as done.
    if (firstBooking == QLatin1String("kept")) {
        QCOMPARE(StockFixture::productFigures(m_p1), stock);
        QCOMPARE(m_server->argsOf(kConfirmCall).size(), 1);
        QCOMPARE(window.RecordGrid()->model()->rowCount(), 2);
    }
}

// The faulty line is the second of allot 11 and the first one is good, so the rows also show that
// an allot is booked whole or not at all.
void tst_AllotConfirm::linesThatCannotBeBookedPostNothing_data()
{
    QTest::addColumn<QString>("serverItem");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // 777 belongs to neither local product, as these stand for 501 and 502. The message therefore
    // gives the server's number, there being no name to show.
    QTest::newRow("no local product")
        << "777"
        << "2"
        << "调拨记录第2行的产品（服务端产品编号777）在本店没有对应的产品，不能上帐";
    QTest::newRow("amount 0") << "502"
                              << "0"
                              << "调拨记录第2行的产品[护发素]数量必须大于0，不能上帐";
    // Zero and negative amounts get the same message, since the amount has to be greater than 0.
    QTest::newRow("negative amount") << "502"
                                     << "-3"
                                     << "调拨记录第2行的产品[护发素]数量必须大于0，不能上帐";
}

void tst_AllotConfirm::linesThatCannotBeBookedPostNothing()
{
    QFETCH(QString, serverItem);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    m_server->answer(kLoadCall,
                     allotReply({{"101", "501", "2", "30", "11"}, {"102", serverItem, amount, "50", "11"}}));
    // The callback still passes the rows on to the stock module, so a booking made by mistake
    // would show in the flag and in the stock state.
    bool posted = false;
    TfrmAllotConfirm window(
        &m_server->link, QSqlDatabase(),
        [&](const QString& code, const QString& annex, const QList<TDM_Material::TAllotRow>& rows) {
            posted = true;
            return DM_Material->PostAllotInBill(code, annex, rows);
        },
        [](const QString& code, const QString& error) {
            return DM_Material->BackOutAllotBills(code, error);
        });
    window.Data().OpenProducts();
    window.LoadAllots();
    // An unknown product doesn't fail the load. Its line is kept in its place, and the allot is
    // refused only when it is confirmed.
    if (serverItem == QLatin1String("777")) {
        // Listed with product id 0 and no names.
        QCOMPARE(window.Data().LinesOf(11).at(1).ItemId, 0);
        QCOMPARE(allotGridColumn(window.LineGrid(), 1), QStringList({"洗发水", ""}));
    }
    const QStringList before = allotStockState();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.ConfirmCurrent();
    QCOMPARE(m_fx->messenger.messages, QStringList{message});
    // The lines are checked before the booking callback is reached, so there is nothing to roll
    // back and the server hears nothing.
    QVERIFY(!posted);
    QCOMPARE(allotStockState(), before);
    QVERIFY(m_server->argsOf(kConfirmCall).isEmpty());
    QCOMPARE(window.RecordGrid()->model()->rowCount(), 2);
}

// Covers a refusal by the server, replies that can't be read and a server out of reach.
void tst_AllotConfirm::failedLoadsLeaveTheListsEmpty_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("message"); // "*": any text
    QTest::newRow("refused") << AllotFakeServer::result(false, QStringLiteral("门店没有调拨权限")) << true
                             << "门店没有调拨权限";
    QTest::newRow("not xml") << "<Result Succeed=\"True\"><a></Result>" << true << "*";
    QTest::newRow("no result flag") << "<Result/>" << true << "*";
    // The reply is well-formed and reports success, so the failure has to come from reading the
    // record itself.
    QTest::newRow("entry garbage")
        << AllotFakeServer::result(true, {},
                                   "<AllotOperateSet><RecordSet><Fields><Field Index=\"0\" Name=\"intID\"/>"
                                   "</Fields><Records><Record>x,1,1;</Record></Records></RecordSet>"
                                   "</AllotOperateSet>")
        << true << "*";
    // The reply would load two allots, so the message can come from the missing link alone.
    QTest::newRow("server unreachable") << allotReply() << false << "当前主服务器无法访问，请稍后再试";
}

void tst_AllotConfirm::failedLoadsLeaveTheListsEmpty()
{
    QFETCH(QString, reply);
    QFETCH(bool, reachable);
    QFETCH(QString, message);
    m_server->answer(kLoadCall, reply);
    // A default link state leaves the client without a server it can reach.
    if (!reachable)
        m_server->link.SetLink(Tdm_RemoteSvr::TLinkState());
    TfrmAllotConfirm window(
        &m_server->link, QSqlDatabase(),
        [](const QString&, const QString&, const QList<TDM_Material::TAllotRow>&) { return true; }, {});
    window.Data().OpenProducts();
    window.LoadAllots();
    // Each failure is reported exactly once, whatever its cause.
    QCOMPARE(m_fx->messenger.messages.size(), 1);
    if (message == QLatin1String("*"))
        QVERIFY(!m_fx->messenger.messages.first().isEmpty());
    else
        QCOMPARE(m_fx->messenger.messages.first(), message);
    QCOMPARE(window.RecordGrid()->model()->rowCount(), 0);
    QCOMPARE(window.LineGrid()->model()->rowCount(), 0);
    QVERIFY(!window.ConfirmButton()->isEnabled());
    // The data behind the grids must be empty too, or a record that isn't shown could still be
    // confirmed.
    QVERIFY(window.Data().Records().isEmpty());
}

void tst_AllotConfirm::dispatcherOpensTheWindows()
{
    QHash<int, TWindowOpener> openers;
    // The registration hands over each window id with its opener; they are collected here in place
    // of the program's dispatcher. Both ids are checked, but only 430 is opened.
    RegisterAllotWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QCOMPARE(QList<int>(openers.keyBegin(), openers.keyEnd()).size(), 2);
    QVERIFY(openers.contains(430));
    QVERIFY(openers.contains(432));

    // 430 with the program's link: the allots arrive once it is up and are
    // booked through the stock module.
    dm_RemoteSvr = &m_server->link;
    // Stays -1 if the callback below never runs, which the comparison after closing would show.
    int rows = -1;
    // Has to be set up before the opener is called, because the opener doesn't return while the
    // modal window is open. The callback works the window and closes it.
    auto timer = whenModal<TfrmAllotConfirm>([&](TfrmAllotConfirm* w) {
        // The rows may arrive some time after the window appears, so this waits for them instead
        // of comparing once.
        QTRY_COMPARE(w->RecordGrid()->model()->rowCount(), 2);
        rows = w->RecordGrid()->model()->rowCount();
        m_fx->messenger.scriptAnswers({IMessenger::Yes});
        w->ConfirmButton()->click();
        w->close();
    });
    TWindowRequest request{430, 1, {}};
    QVERIFY(openers.value(430)(request));
    // The global pointer refers to a link owned by this test's server, so it is cleared as soon as
    // the window is closed.
    dm_RemoteSvr = nullptr;
    QCOMPARE(rows, 2);
    // One click confirms one allot: DB-0011 is booked and DB-0012 isn't.
    QCOMPARE(TestSql::rows("select vhrOPKey || '|' || intIsAudit from Material_Bill where intBillType = 8"),
             QStringList{"DB-0011|1"});

    // Without a reachable server the window stays empty.
    Tdm_RemoteSvr offline;
    dm_RemoteSvr = &offline;
    m_fx->messenger.clear();
    // Starts as true so that the final check passes only if the callback ran and found the button
    // disabled.
    bool enabled = true;
    timer = whenModal<TfrmAllotConfirm>([&](TfrmAllotConfirm* w) {
        // The message is the sign that the load has failed; the button is read only after it.
        QTRY_COMPARE(m_fx->messenger.messages.size(), 1);
        enabled = w->ConfirmButton()->isEnabled();
        w->close();
    });
    QVERIFY(openers.value(430)(request));
    dm_RemoteSvr = nullptr;
    QCOMPARE(m_fx->messenger.messages, QStringList{"当前主服务器无法访问，请稍后再试"});
    QVERIFY(!enabled);
}

KORVANE_TEST_MAIN(tst_AllotConfirm)

} // namespace tst_AllotConfirm_unit
#include "tst_AllotConfirm.moc"
