// The shop's allot requests against a local server: the paged list, a
// returned bill taken up again, the product picker and what a commit sends.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "online/vx_XMLTools.h"
#include "stock/AllotRequest.h"
#include "stock/tests/AllotFakeServer.h"
#include "stock/ui/AllotWindows.h"
#include "stock/ui/frmAllotRequestAppendItems.h"
#include "stock/ui/frmAllotRequestBill.h"
#include "stock/ui/frmAllotRequestSheet.h"

#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTcpSocket>
#include <QtTest>

namespace tst_AllotRequest_unit {

namespace {

// These strings are the keys under which the fake server finds an answer and under which the tests
// read back the arguments sent, so their spelling has to stay the one the client sends, odd
// letters included.
const QString kPageCall = QStringLiteral("Store_GetShopProductAllotReuqestBillSheetPage");
const QString kDetailsCall = QStringLiteral("Store_GetAllotRequestBillDetails");
const QString kReadyCall = QStringLiteral("store_shopallotrequestbillcreateready");
const QString kCommitCall = QStringLiteral("Store_AllotReuqestBillCommit");
const QString kCancelCall = QStringLiteral("Store_AllotRequestBillCancel");

// A page of the list for the arguments: `total` bills of every status
// (statusTotals overrides per status), the page's rows from StartIndex.
QString requestPageReply(const QString& args, const QHash<int, int>& totals)
{
    // The requested status picks the total. A status that is absent from totals gives 0, so the
    // reply is then a valid, empty page.
    const int status = AllotFakeServer::arg(args, "Status").toInt();
    const int start = AllotFakeServer::arg(args, "StartIndex").toInt();
    const int lines = AllotFakeServer::arg(args, "PageLines").toInt();
    const int total = totals.value(status);
    QList<QStringList> rows;
    // StartIndex 40 with 20 lines of 45 gives i = 40 to 44, five rows from SQ041 to SQ045. A start
    // beyond the total, such as 20 of 3, gives no rows. A request for status 0 still needs a
    // concrete status in its rows, so they carry 1.
    for (int i = start; i < qMin(total, start + lines); ++i)
        rows.append({QStringLiteral("SQ%1").arg(i + 1, 3, 10, QLatin1Char('0')), "2025-03-01 10:20:30", "",
                     "2", "125.5", QString::number(900 + i), status == 0 ? "1" : QString::number(status),
                     QString::number(7000 + i)});
    // The values appended above follow this order of field names; a field added here needs its
    // value at the same place in the rows.
    const QString set =
        AllotFakeServer::recordSet({"vhrBillCode", "dtmCreateTime", "dtmCompleteTime", "intItemCount",
                                    "decMoney", "intID", "intStatus", "intDetailID"},
                                   rows);
    // RecordCount carries the total of the status and not the rows of this page. The list works
    // out its page count from it, even when the page itself is empty. The set is put in last, so a
    // percent sign in it cannot be taken for a place marker.
    return AllotFakeServer::result(
        true, {},
        QStringLiteral("<AllotRequestSet RecordCount=\"%1\">%2</AllotRequestSet>").arg(total).arg(set));
}

QString detailsReply(int status, const QString& cause, const QList<QStringList>& lines)
{
    // The lines travel as a record set, while the head of the bill travels as attributes. The
    // cause is placed between the quotes as it stands, so a test text must hold no quote or
    // ampersand.
    const QString set = AllotFakeServer::recordSet({"intID", "intItemID", "decAmount", "decPrice"}, lines);
    return AllotFakeServer::result(
        true, {}, QStringLiteral("<ItemSet>") + set + QStringLiteral("</ItemSet>"),
        QStringLiteral("vhrBillCode=\"SQ007\" dtmCreateTime=\"2025-03-01 10:20:30\""
                       " dtmCompleteTime=\"\" intStatus=\"%1\" vhrBackCause=\"%2\"")
            .arg(status)
            .arg(cause));
}

QString readyReply(const QString& billCode)
{
    // The available amount is the surplus less the locked amount: 10 - 2 = 8 for item 501 and 6 -
    // 1 = 5 for item 502. Item 999 has no local product in init(), and item 503 belongs to the
    // other category, so the picker for m_cate must show neither.
    const QString set = AllotFakeServer::recordSet(
        {"intID", "intItemID", "decStoreAmountSurplus", "decAllotLockAmount", "decAllotPrice"},
        {{"1", "501", "10", "2", "12.5"},
         {"2", "502", "6", "1", "8"},
         {"3", "999", "100", "0", "1"},
         {"4", "503", "5", "0", "3"}});
    return AllotFakeServer::result(
        true, {}, QStringLiteral("<AllotVolidItemSet>") + set + QStringLiteral("</AllotVolidItemSet>"),
        QStringLiteral("BillCode=\"%1\"").arg(billCode));
}

QStringList requestColumn(const QAbstractItemModel* model, int column)
{
    // Reads the display text, that is, what the user sees after formatting. An empty model gives
    // an empty list, so callers that take first() must have waited for rows.
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, column).data().toString());
    return out;
}

QString linkStates(TfrmAllotRequestSheet& w)
{
    // Packs the five states into one string, so a single comparison covers them and a failure
    // shows the whole pattern. The digits stand for first, prior, next, last and view in that
    // order: "00111" is a first page with further pages and a bill to view.
    QString s;
    for (const char* name : {"lnkFirst", "lnkPrior", "lnkNext", "lnkLast", "btnView"})
        s += w.LinkButton(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QPushButton* requestButton(QWidget* w, const char* name)
{
    // An unknown name gives null, and the callers use the result at once, so the names passed here
    // must match the object names in the window.
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// Each test function, and each data row, runs between its own init() and cleanup(), so answers,
// recorded calls and messenger texts do not carry over. The tests drive the real windows and
// compare what they show with what reached the fake server.
class tst_AllotRequest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesAndLinks_data();
    void pagesAndLinks();
    void statusTabKeepsThePageIndex();
    void returnedBillIsTakenUpAndCommitted();
    void newBillNeedsLinesAndTheAvailableItems();
    void pendingBillIsVoided();
    void stoppedOrFailedWaitEndsTheOpening_data();
    void stoppedOrFailedWaitEndsTheOpening();
    void dispatcherOpensTheList();

private:
    // The server is declared after the fixture, so it is also destroyed first if cleanup() has not
    // done it already.
    std::unique_ptr<AllotFixture> m_fx;
    std::unique_ptr<AllotFakeServer> m_server;
    // Id of the category that holds items 501 and 502; the picker tests choose it in the category
    // box.
    int m_cate = 0;
    int m_p1 = 0;
    int m_p2 = 0;
    int m_p3 = 0;
};

// Sets up two categories and three products. The numbers 501 to 503 tie a local product to the
// item ids in the server's replies: the names and units shown in the bill come from here, since
// the replies carry ids, amounts and prices but no names.
void tst_AllotRequest::init()
{
    m_fx = std::make_unique<AllotFixture>();
    m_server = std::make_unique<AllotFakeServer>();
    m_cate = AllotFixture::addBaseData(4, "01", "洗护用品");
    const int other = AllotFixture::addBaseData(4, "02", "美发工具");
    const int unit = AllotFixture::addBaseData(5, "01", "瓶");
    m_p1 = AllotFixture::addServerProduct("P01", "洗发水", 501, m_cate, unit);
    m_p2 = AllotFixture::addServerProduct("P02", "护发素", 502, m_cate, unit);
    m_p3 = AllotFixture::addServerProduct("P03", "梳子", 503, other, unit);
}

void tst_AllotRequest::cleanup()
{
    // Reverse order of init(): the server goes while the fixture still stands.
    m_server.reset();
    m_fx.reset();
}

// The rows cover the rounding of the page count at 20 lines a page: 45 bills need 3 pages, exactly
// 20 need 1 and no empty second one, and none gives 0 pages with even the view button off.
void tst_AllotRequest::pagesAndLinks_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstLinks"); // first, prior, next, last, view
    QTest::newRow("45 bills") << 45 << 3 << "00111";
    QTest::newRow("20 bills") << 20 << 1 << "00001";
    QTest::newRow("no bill") << 0 << 0 << "00000";
}

void tst_AllotRequest::pagesAndLinks()
{
    QFETCH(int, total);
    QFETCH(int, pages);
    QFETCH(QString, firstLinks);
    const QHash<int, int> totals{{0, total}};
    // The lambda holds totals by reference. The window is declared after totals and so goes first,
    // which means no request of its own can reach the lambda once totals is gone.
    m_server->answer(kPageCall, [&](const QString& args) { return requestPageReply(args, totals); });
    TfrmAllotRequestSheet window(&m_server->link);
    // The spy has to be attached before RequestPage(), because the first signal marks the asking
    // itself and would otherwise be missed.
    QSignalSpy pageSpy(&window.Sheet(), &TAllotRequestSheet::PageChanged);
    window.RequestPage();
    QTRY_COMPARE(pageSpy.size(), 2); // asked, arrived
    QCOMPARE(window.Sheet().PageCount(), pages);
    QCOMPARE(window.Model()->rowCount(), qMin(total, 20));
    QCOMPARE(linkStates(window), firstLinks);
    const QString args = m_server->argsOf(kPageCall).first();
    QCOMPARE(AllotFakeServer::arg(args, "Status"), QStringLiteral("0"));
    QCOMPARE(AllotFakeServer::arg(args, "StartIndex"), QStringLiteral("0"));
    QCOMPARE(AllotFakeServer::arg(args, "PageLines"), QStringLiteral("20"));
    // The rest moves between pages and needs the three pages of the 45 bills; the smaller rows end
    // with the first page.
    if (total != 45)
        return;
    // The reply gave status 1 and a time with seconds; the model turns these into the status text
    // and a time cut to the minute.
    QCOMPARE(requestColumn(window.Model(), 6).first(), QStringLiteral("未处理"));
    QCOMPARE(requestColumn(window.Model(), 2).first(), QStringLiteral("2025-03-01 10:20"));
    window.show();
    shotAllot(&window, QStringLiteral("AllotRequestSheet"));

    window.LinkButton("lnkLast")->click();
    // The page before had 20 rows, so a count of 5 can only come from the new reply. Page index 2
    // times 20 lines gives the StartIndex 40 checked next.
    QTRY_COMPARE(window.Model()->rowCount(), 5);
    QCOMPARE(AllotFakeServer::arg(m_server->argsOf(kPageCall).last(), "StartIndex"), QStringLiteral("40"));
    QCOMPARE(window.Sheet().PageIndex(), 2);
    // The first column numbers the bills through the whole list and not per page: 40 + 1 = 41 for
    // the first row of the last page.
    QCOMPARE(requestColumn(window.Model(), 0), QStringList({"41", "42", "43", "44", "45"}));
    QCOMPARE(linkStates(window), QStringLiteral("11001"));

    window.LinkButton("lnkPrior")->click();
    QTRY_COMPARE(window.Model()->rowCount(), 20);
    QCOMPARE(window.Sheet().PageIndex(), 1);
    QCOMPARE(requestColumn(window.Model(), 0).first(), QStringLiteral("21"));
    // A middle page is the one place where all four page links are on together with the view
    // button.
    QCOMPARE(linkStates(window), QStringLiteral("11111"));
}

void tst_AllotRequest::statusTabKeepsThePageIndex()
{
    // The totals are chosen so that page index 1 exists for status 2, with 30 bills, but not for
    // status 3, with 3 bills.
    const QHash<int, int> totals{{0, 45}, {2, 30}, {3, 3}};
    m_server->answer(kPageCall, [&](const QString& args) { return requestPageReply(args, totals); });
    TfrmAllotRequestSheet window(&m_server->link);
    window.RequestPage();
    QTRY_COMPARE(window.Sheet().PageCount(), 3);
    window.LinkButton("lnkNext")->click();
    QTRY_COMPARE(window.Sheet().PageIndex(), 1);
    // Both pages have 20 rows, so the row count cannot tell that the second has arrived. The
    // running number can: it changes from 1 to 21.
    QTRY_COMPARE(requestColumn(window.Model(), 0).first(), QStringLiteral("21"));

    // "4.已作废": status 2, the same page.
    window.Tabs()->setCurrentIndex(3);
    // 30 bills from StartIndex 20 leave 10 rows. The tab order is not the status order: tab index
    // 3 asks for status 2 and tab index 2 for status 3.
    QTRY_COMPARE(window.Model()->rowCount(), 10);
    QString args = m_server->argsOf(kPageCall).last();
    QCOMPARE(AllotFakeServer::arg(args, "Status"), QStringLiteral("2"));
    QCOMPARE(AllotFakeServer::arg(args, "StartIndex"), QStringLiteral("20"));
    QCOMPARE(window.Sheet().PageIndex(), 1);
    QCOMPARE(requestColumn(window.Model(), 6).first(), QStringLiteral("已作废"));

    // "3.已处理" has one page only: its last page is asked for instead.
    const int before = int(m_server->argsOf(kPageCall).size());
    window.Tabs()->setCurrentIndex(2);
    // The first request still starts at 20 and brings no rows but a RecordCount of 3, which makes
    // one page. The list then asks again from 0, and the 3 rows come from that second reply.
    QTRY_COMPARE(window.Model()->rowCount(), 3);
    const QStringList sent = m_server->argsOf(kPageCall).mid(before);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(AllotFakeServer::arg(sent.at(0), "StartIndex"), QStringLiteral("20"));
    QCOMPARE(AllotFakeServer::arg(sent.at(1), "StartIndex"), QStringLiteral("0"));
    QCOMPARE(AllotFakeServer::arg(sent.at(1), "Status"), QStringLiteral("3"));
    QCOMPARE(window.Sheet().PageIndex(), 0);
    QCOMPARE(linkStates(window), QStringLiteral("00001"));

    // A refused page is shown and the page stays.
    m_server->answer(kPageCall, AllotFakeServer::result(false, QStringLiteral("查询失败")));
    window.Tabs()->setCurrentIndex(0);
    QTRY_COMPARE(m_fx->messenger.messages, QStringList{"查询失败"});
    // The 3 rows are those of the tab before; a refused reply must not empty the model.
    QCOMPARE(window.Model()->rowCount(), 3);
}

// Follows one returned bill from opening to commit: status 4 allows editing, so the window asks
// for the details and then for the available items, the picker changes the lines, and the commit
// sends the new set under the old bill id and code.
void tst_AllotRequest::returnedBillIsTakenUpAndCommitted()
{
    m_server->answer(kDetailsCall,
                     detailsReply(4, QStringLiteral("数量太多，请减少"), {{"9001", "501", "4", "12.5"}}));
    m_server->answer(kReadyCall, readyReply(QStringLiteral("SQ007")));
    m_server->answer(kCommitCall, AllotFakeServer::result(true));
    TfrmAllotRequestBill window(&m_server->link);
    // The checks that follow do not wait, so Load() has to come back with both replies already
    // taken in.
    window.Load(7007);
    QCOMPARE(AllotFakeServer::arg(m_server->argsOf(kDetailsCall).first(), "BillID"), QStringLiteral("7007"));
    QCOMPARE(window.findChild<QLineEdit*>("edtBillCode")->text(), QStringLiteral("SQ007"));
    QCOMPARE(window.findChild<QLineEdit*>("edtCreateTime")->text(), QStringLiteral("2025-03-01 10:20"));
    QCOMPARE(window.findChild<QLineEdit*>("edtCompleteTime")->text(), QString());
    QCOMPARE(window.findChild<QLabel*>("lblStatus")->text(), QStringLiteral("状态: 已退回"));
    QCOMPARE(window.findChild<QPlainTextEdit*>("memBackCause")->toPlainText(),
             QStringLiteral("数量太多，请减少"));
    QVERIFY(window.Bill().DataReady());
    QCOMPARE(requestColumn(window.Model(), 3), QStringList{"洗发水"});
    // A bill that was stored before shows "-" here, although the available items have arrived; a
    // new bill shows the amount instead, as newBillNeedsLinesAndTheAvailableItems() checks.
    QCOMPARE(requestColumn(window.Model(), 4), QStringList{"-"});
    QCOMPARE(requestColumn(window.Model(), 5), QStringList{"瓶"});
    // 4 pieces at 12.5 make 50, and with one line the footer's sum is the same.
    QCOMPARE(requestColumn(window.Model(), 8), QStringList{"50"});
    QCOMPARE(window.Footer()->Text(8), QStringLiteral("50"));
    for (const char* name : {"btnAddItems", "btnClearCurrent", "btnClearAll", "btnCommit", "btnVoid"})
        QVERIFY2(requestButton(&window, name)->isEnabled(), name);
    window.show();
    shotAllot(&window, QStringLiteral("AllotRequestBill"));

    // The picker: the category's available products with what the bill
    // asks for already.
    TfrmAllotRequestAppendItems picker(window.Bill(), &window);
    QVERIFY(!picker.AppendButton()->isEnabled());
    picker.CategoryBox()->setCurrentIndex(picker.CategoryBox()->findData(m_cate));
    // Just two of the four available items pass: 503 is in the other category and 999 has no local
    // product.
    QCOMPARE(requestColumn(picker.Model(), 1), QStringList({"洗发水", "护发素"}));
    QCOMPARE(requestColumn(picker.Model(), 2), QStringList({"8", "5"}));
    // Amounts already on the bill are filled in, 4 for the first product, so that appending
    // replaces the line's amount and does not add to it.
    QCOMPARE(requestColumn(picker.Model(), 4), QStringList({"4", "0"}));
    QVERIFY(picker.AppendButton()->isEnabled());
    // Above the available amount: refused, the amount stays.
    picker.Model()->item(1, 4)->setData(6.0, Qt::EditRole);
    // 6 is more than the 5 available. The refusal happens inside setData(), and both the row
    // structure and the model cell must hold 0 again, since the two are kept side by side.
    QCOMPARE(m_fx->messenger.messages, QStringList{"调拨请求数量不能大于连锁库库存可用数量"});
    QCOMPARE(picker.Rows().at(1).EnterAmount, 0.0);
    QCOMPARE(picker.Model()->item(1, 4)->data(Qt::EditRole).toDouble(), 0.0);
    picker.Model()->item(1, 4)->setData(3.0, Qt::EditRole);
    picker.Model()->item(0, 4)->setData(0.0, Qt::EditRole);
    // 3 pieces at 8 make 24; the first row adds nothing now that its amount is 0.
    QCOMPARE(picker.Footer()->Text(6), QStringLiteral("24"));
    picker.show();
    shotAllot(&picker, QStringLiteral("AllotRequestAppendItems"));
    m_fx->messenger.clear();
    // The answer must be scripted before the call that asks for it, and the clear() before it
    // drops the refusal above from the later comparisons.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    picker.AppendItems();
    QCOMPARE(m_fx->messenger.questions,
             QStringList{"确定添加当前产品项目内设置了调拨数量的项目到调拨请求中吗 ?"});
    // Amount 0 removed the shampoo; the conditioner came in.
    QCOMPARE(requestColumn(window.Model(), 3), QStringList{"护发素"});
    QCOMPARE(requestColumn(window.Model(), 4), QStringList{"-"});
    QCOMPARE(requestColumn(window.Model(), 7), QStringList{"3"});

    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    requestButton(&window, "btnCommit")->click();
    QCOMPARE(m_fx->messenger.questions, QStringList{"确定提交当前调拨申请吗 ?"});
    QCOMPARE(m_fx->messenger.messages, QStringList{"调拨申请单提交成功"});
    QVERIFY(window.Bill().Result());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    const QStringList commits = m_server->argsOf(kCommitCall);
    // One click must lead to one commit call, as a second would submit the bill twice.
    QCOMPARE(commits.size(), 1);
    QCOMPARE(AllotFakeServer::arg(commits.first(), "BillID"), QStringLiteral("7007"));
    QCOMPARE(AllotFakeServer::arg(commits.first(), "BillCode"), QStringLiteral("SQ007"));
    const QString document = AllotFakeServer::arg(commits.first(), "AllotItemSet");
    QVERIFY2(document.startsWith(QStringLiteral("<?xml version='1.0' encoding='GB2312'?>")),
             qPrintable(document));
    QDomDocument sent;
    QVERIFY(sent.setContent(document));
    QCOMPARE(sent.documentElement().tagName(), QStringLiteral("AllotItemSet"));
    // The path is taken from below the document element: AllotItemSet is the root, and RecordSet
    // is its child.
    const QDomElement set = Tvx_XMLTools::GetNodeByPath(sent, QStringLiteral("/RecordSet"));
    QStringList fields;
    // Collects each field as Index:Name in document order. The order matters as much as the names,
    // because the record below refers to fields by their place in this list.
    for (QDomElement f = set.firstChildElement("Fields").firstChildElement(); !f.isNull();
         f = f.nextSiblingElement())
        fields.append(f.attribute("Index") + ':' + f.attribute("Name"));
    QCOMPARE(fields, QStringList({"6:decPrice", "7:decAmount", "11:intItemID", "12:intDetailID"}));
    // Each group is the field's place in the list, a number equal to the length of the value's
    // text, and the value. "2,3,502" is thus the third field, intItemID, with the three characters
    // 502. The detail id is 0 because this line was added in the picker and has none from the
    // server.
    QCOMPARE(set.firstChildElement("Records").firstChildElement("Record").text(),
             QStringLiteral("0,1,8;1,1,3;2,3,502;3,1,0;"));
}

void tst_AllotRequest::newBillNeedsLinesAndTheAvailableItems()
{
    // A category chosen before the available items arrived.
    TAllotRequestBill early(&m_server->link, QSqlDatabase(), {});
    // The bill behind this picker was never loaded, so it has no available items; choosing a
    // category must then give a message and leave the list empty.
    TfrmAllotRequestAppendItems picker(early);
    picker.CategoryBox()->setCurrentIndex(picker.CategoryBox()->findData(m_cate));
    QCOMPARE(m_fx->messenger.messages, QStringList{"操作所需的数据还没有准备好，稍后再试"});
    QCOMPARE(picker.Model()->rowCount(), 0);

    m_fx->messenger.clear();
    m_server->answer(kReadyCall, readyReply(QStringLiteral("SQ100")));
    TfrmAllotRequestBill window(&m_server->link);
    // Id 0 means a new bill: no details are asked for, and the bill code comes from the ready
    // reply.
    window.Load(0);
    QVERIFY(m_server->argsOf(kDetailsCall).isEmpty());
    QCOMPARE(window.findChild<QLabel*>("lblStatus")->text(), QStringLiteral("状态: 单创建"));
    QCOMPARE(window.findChild<QLineEdit*>("edtBillCode")->text(), QStringLiteral("SQ100"));
    QVERIFY(requestButton(&window, "btnAddItems")->isEnabled());
    QVERIFY(requestButton(&window, "btnCommit")->isEnabled());
    // Clearing needs a line, and voiding needs a bill that the server already knows. Commit stays
    // on without lines, and the click itself refuses.
    QVERIFY(!requestButton(&window, "btnClearAll")->isEnabled());
    QVERIFY(!requestButton(&window, "btnVoid")->isEnabled());
    // An available item without a local product is not offered.
    QCOMPARE(window.Bill().Available().size(), 4);
    QCOMPARE(window.Bill().Available().at(2).ItemId, 0);

    // The check for lines comes before the question and before the call, so neither a question nor
    // a commit may be recorded.
    requestButton(&window, "btnCommit")->click();
    QCOMPARE(m_fx->messenger.messages, QStringList{"未设置申请调拨的产品项目"});
    QVERIFY(m_fx->messenger.questions.isEmpty());
    QVERIFY(m_server->argsOf(kCommitCall).isEmpty());

    // Lines of a new bill show what was available; clearing asks first.
    TAllotRequestBill::TPickerRow row = window.Bill().PickerRows(m_cate).at(1);
    // Row 1 of the category is item 502, with 5 available. The row is handed to the bill directly,
    // without a picker window.
    row.EnterAmount = 2;
    window.Bill().ApplyPicker({row});
    QCOMPARE(requestColumn(window.Model(), 4), QStringList{"5"});
    QCOMPARE(requestColumn(window.Model(), 2), QStringList{"P02"});
    QVERIFY(requestButton(&window, "btnClearAll")->isEnabled());
    // The answers are used up in order: the first ClearAll() gets No and keeps the line, the
    // second gets Yes and empties the bill.
    m_fx->messenger.scriptAnswers({IMessenger::No, IMessenger::Yes});
    window.ClearAll();
    QCOMPARE(window.Model()->rowCount(), 1);
    window.ClearAll();
    QCOMPARE(m_fx->messenger.questions,
             QStringList({"确定清除当前设置的全部调拨产品 ?", "确定清除当前设置的全部调拨产品 ?"}));
    QCOMPARE(window.Model()->rowCount(), 0);
    QVERIFY(!requestButton(&window, "btnClearAll")->isEnabled());
}

// A bill with status 1 can be voided but not edited, so the window does not ask for the available
// items. The reply does carry a back cause, to prove that it is not shown for this status.
void tst_AllotRequest::pendingBillIsVoided()
{
    m_server->answer(kDetailsCall, detailsReply(1, QStringLiteral("不显示"), {{"9001", "501", "4", "12.5"}}));
    m_server->answer(kCancelCall, AllotFakeServer::result(false, QStringLiteral("单据已处理")));
    TfrmAllotRequestBill window(&m_server->link);
    window.Load(7007);
    QVERIFY(m_server->argsOf(kReadyCall).isEmpty());
    QCOMPARE(window.findChild<QPlainTextEdit*>("memBackCause")->toPlainText(), QString());
    for (const char* name : {"btnAddItems", "btnClearCurrent", "btnClearAll", "btnCommit"})
        QVERIFY2(!requestButton(&window, name)->isEnabled(), name);
    QVERIFY(requestButton(&window, "btnVoid")->isEnabled());
    QCOMPARE(requestColumn(window.Model(), 4), QStringList{"-"});

    // A refused void leaves the window open with its lines.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    // The user agrees but the server refuses: its text is passed on as the message, and Result()
    // stays false, so the caller does not take the bill as changed.
    window.VoidBill();
    QCOMPARE(m_fx->messenger.messages, QStringList{"单据已处理"});
    QVERIFY(!window.Bill().Result());
    QCOMPARE(window.Model()->rowCount(), 1);

    // Replaces the refusal, so the same window can try again and succeed.
    m_server->answer(kCancelCall, AllotFakeServer::result(true));
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    window.VoidBill();
    QCOMPARE(m_fx->messenger.questions, QStringList{"确定将当前调拨申请单作废 ?"});
    QCOMPARE(m_fx->messenger.messages, QStringList{"调拨申请单作废成功"});
    QVERIFY(window.Bill().Result());
    QCOMPARE(AllotFakeServer::arg(m_server->argsOf(kCancelCall).last(), "BillID"), QStringLiteral("7007"));
}

void tst_AllotRequest::stoppedOrFailedWaitEndsTheOpening_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("message");
    // "<hang>" makes the server hold back its reply, which keeps the wait dialog open until its
    // stop button is pressed. The other row gets its refusal at once and needs no stop.
    QTest::newRow("stopped") << "<hang>" << true << "已手工终止了操作";
    QTest::newRow("refused") << AllotFakeServer::result(false, QStringLiteral("仓库盘点中")) << false
                             << "仓库盘点中";
}

void tst_AllotRequest::stoppedOrFailedWaitEndsTheOpening()
{
    QFETCH(QString, reply);
    QFETCH(bool, stop);
    QFETCH(QString, message);
    m_server->link.SetCallTimeoutSec(1);
    m_server->answer(kReadyCall, reply);
    m_fx->messenger.setDefaultAnswer(IMessenger::Yes);
    // Declared outside the if block because the timer must live on into ShowBill(); destroying it
    // would stop it before the wait dialog appears.
    std::unique_ptr<QTimer> stopper;
    if (stop) {
        stopper = whenModal<Tfm_RemoteCallWaitDlg>(
            [](Tfm_RemoteCallWaitDlg* d) { d->findChild<QPushButton*>(QStringLiteral("btnStop"))->click(); });
    }
    bool shown = false;
    // Guards against blocking: if the bill window did open, this closes it, and the test then
    // fails on shown instead of waiting in a modal loop.
    auto shownTimer = whenModal<TfrmAllotRequestBill>([&](TfrmAllotRequestBill* w) {
        shown = true;
        w->reject();
    });
    QVERIFY(!TfrmAllotRequestBill::ShowBill(&m_server->link, 0));
    // The call that was not waited for ends when the server drops it.
    for (QTcpSocket* socket : m_server->server.findChildren<QTcpSocket*>())
        socket->abort();
    QVERIFY(!shown);
    // Exactly one message, the stop notice or the server's own text, so the failure is not
    // reported a second time on the way out.
    QCOMPARE(m_fx->messenger.messages, QStringList{message});
}

void tst_AllotRequest::dispatcherOpensTheList()
{
    // Collects the openers by window id, so the test can start a window the way the dispatcher
    // does, with nothing but a request.
    QHash<int, TWindowOpener> openers;
    RegisterAllotWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    const QHash<int, int> totals{{0, 2}};
    m_server->answer(kPageCall, [&](const QString& args) { return requestPageReply(args, totals); });
    // The opener gets no link in its request and takes the server from this global, so it has to
    // be set before the opener runs.
    dm_RemoteSvr = &m_server->link;
    int rows = -1;
    // The opener blocks in the modal window, so the checks run from this timer inside the window's
    // event loop, and the close() in it is what lets the opener return.
    auto timer = whenModal<TfrmAllotRequestSheet>([&](TfrmAllotRequestSheet* w) {
        QTRY_COMPARE(w->Model()->rowCount(), 2);
        rows = w->Model()->rowCount();
        w->close();
    });
    TWindowRequest request{432, 1, {}};
    // The opener reports success in both halves of this test, with and without a server; what
    // differs is the message and the content of the list.
    QVERIFY(openers.value(432)(request));
    QCOMPARE(rows, 2);

    // Without a reachable server the list stays empty.
    Tdm_RemoteSvr offline;
    dm_RemoteSvr = &offline;
    QString links;
    timer = whenModal<TfrmAllotRequestSheet>([&](TfrmAllotRequestSheet* w) {
        links = linkStates(*w);
        w->close();
    });
    QVERIFY(openers.value(432)(request));
    // Cleared before offline goes out of scope, so the global does not keep a pointer to a
    // destroyed object.
    dm_RemoteSvr = nullptr;
    QCOMPARE(m_fx->messenger.messages, QStringList{"当前主服务器无法访问，请稍后再试"});
    QCOMPARE(links, QStringLiteral("00000"));
}

KORVANE_TEST_MAIN(tst_AllotRequest)

} // namespace tst_AllotRequest_unit
#include "tst_AllotRequest.moc"
