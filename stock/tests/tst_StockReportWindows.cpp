// The stock report windows and the stock alert, offscreen: opened through
// the dispatcher, their rows, condition and count lines, failures and the
// alert texts handed to the SMS sender.
#include "stock/tests/StockFixture.h"

#include "core/ParallelRead.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/fQueryListFind.h"
#include "members/tests/RecordingSms.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmMaterialStockReports.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_StockReportWindows_unit {

using TestSql::exec;

void stockShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The shown texts of a window's rows over the fields.
QStringList shownRows(const TfrmMaterialListReport& w, const QStringList& fields)
{
    QStringList out;
    // The texts come from the grid's own model, so they are formatted and in the order the grid
    // has at that moment, after a sort too.
    QAbstractItemModel* m = w.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (const QString& f : fields)
            row << m->index(r, w.ColumnOf(f)).data().toString();
        // An empty cell leaves nothing between the bars: a product without an amount reads "A0|".
        out << row.join('|');
    }
    return out;
}

// Writes stock and limit straight into ProductItem, with no bill behind them, so that a test can
// choose any pair of the two, equal ones included.
int alertProduct(const QString& code, const QString& name, const QVariant& stock, const QVariant& limit)
{
    const int id = StockFixture::addProduct(code, name);
    exec("update ProductItem set decTotalAmount = ?, decLowerLimit = ? where intID = ?", {stock, limit, id});
    return id;
}

// The reading time differs from run to run, so only its form is checked. Group 1 is the number of
// rows: "共计：3条记录(取数时间：0.02秒)" gives "3".
const QRegularExpression kCountLine(QStringLiteral("^共计：(\\d+)条记录\\(取数时间：\\d+(\\.\\d+)?秒\\)$"));

// Qt Test calls init before and cleanup after each test, and for each row of a data table, so no
// test sees the products or bills of another. The windows are locals of the tests and are gone
// before cleanup drops the fixture under them.
class tst_StockReportWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_f = std::make_unique<StockFixture>();
        // The alert texts end with the shop's name. One known row is stored and GetShopName is
        // called for its effect, before a test builds a window.
        exec("delete from UseCompany");
        exec("insert into UseCompany (vhrName) values ('雅丝美发')");
        DMSys->GetShopName();
    }
    void cleanup()
    {
        // productTotalsCostAndType sets this to 2. It is put back here and not in the test,
        // because a failed QCOMPARE returns from the test at once and would skip it.
        ParallelRead::SetMaxPartsForTesting(0);
        m_f.reset();
    }

    void dispatcherOpensEachWindow_data();
    void dispatcherOpensEachWindow();
    void statisticsOfAQuietMonth();
    void productTotalsCostAndType();
    void failingQueryReportsOrganiseError_data();
    void failingQueryReportsOrganiseError();
    void stockListAndRefresh();
    void alertListAndTexts();
    void alertSendsToTheAlertNumber();
    void emptyAlertSendsNothing();
    void exportWritesTheShownRows();
    void findNarrowsWithBoundValues();

private:
    std::unique_ptr<StockFixture> m_f;
};

void tst_StockReportWindows::dispatcherOpensEachWindow_data()
{
    // The rows hold the number a window is registered under and the title it must show; the one
    // test body runs for each of them.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("409") << 409 << "库存表";
    QTest::newRow("410") << 410 << "库存报警";
    QTest::newRow("424") << 424 << "库存统计表";
    QTest::newRow("428") << 428 << "产品汇总";
}

void tst_StockReportWindows::dispatcherOpensEachWindow()
{
    QFETCH(int, id);
    QFETCH(QString, title);
    alertProduct("A1", "洗发水", 3.0, 5.0);
    // The line is for product 1, so the product added just above has to be the first of the
    // database. Each of the four windows must then count exactly one row.
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{1, 2, 4}})));
    QHash<int, TWindowOpener> openers;
    RegisterStockWindows([&](int windowId, TWindowOpener opener) { openers.insert(windowId, opener); });
    // Checked first, since QHash::value gives an empty opener for a missing number, and that one
    // can't be called.
    QVERIFY(openers.contains(id));
    QString seenTitle;
    QString count;
    ScriptedMessenger messages;
    // The list is filled as soon as the window is up: looked at once it is
    // open, then the window is closed.
    QTimer poll;
    // The opener returns only when its window is closed. The timer ticks inside the window's event
    // loop and so is the only way to look at it meanwhile; it has to be started before the opener
    // is called.
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TfrmMaterialListReport*>(QApplication::activeModalWidget());
        // The cast gives null as long as no window, or another one, is modal, and IsOpen stays
        // false until the list is read. In both cases the next tick tries again.
        if (!w || !w->IsOpen())
            return;
        poll.stop();
        // The texts are copied while the window is up and compared after the opener has returned,
        // because a QCOMPARE in here would leave only the lambda and not the test.
        seenTitle = w->TitleLabel()->text();
        count = w->CountLabel()->text();
        stockShot(w, QStringLiteral("stock_window_%1").arg(id));
        w->Action(QStringLiteral("退出"))->trigger();
    });
    poll.start();
    TWindowRequest request{id, 1, {}};
    QVERIFY(openers.value(id)(request));
    QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join(';')));
    QCOMPARE(seenTitle, title);
    const QRegularExpressionMatch m = kCountLine.match(count);
    QVERIFY2(m.hasMatch(), qPrintable(count));
    QCOMPARE(m.captured(1), QString("1"));
}

void tst_StockReportWindows::statisticsOfAQuietMonth()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    StockFixture::addProduct("B1", "护发素");
    // Four pieces bought in January 2025 are the only movement at first. They must be missing in
    // December 2024 and carried over into February 2025.
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 4, 2}}, QDate(2025, 1, 10))));
    TfrmMaterialAmtTotal w;
    // The boxes start at the month of the fixture's day, 2025-03-05.
    QCOMPARE(w.YearBox()->value(), 2025);
    QCOMPARE(w.MonthBox()->currentText(), QString("3"));
    w.YearBox()->setValue(2024);
    // The index counts from 0, so 11 is December, and 1 further down is February.
    w.MonthBox()->setCurrentIndex(11);
    w.SearchButton()->click();
    QVERIFY(w.IsOpen());
    const QStringList fields = {"intYear",     "intMonth",     "vhrCode",     "decLastAmount",
                                "decInAmount", "decOutAmount", "decEndAmount"};
    // Products without any movement still get a row, and their amounts are empty, not 0.00.
    QCOMPARE(shownRows(w, fields), QStringList({"2024|12|A1||||", "2024|12|B1||||"}));
    QCOMPARE(w.ConditionLabel()->text(), QString("条件：2024年12月"));
    QVERIFY(kCountLine.match(w.CountLabel()->text()).hasMatch());
    w.YearBox()->setValue(2025);
    w.MonthBox()->setCurrentIndex(1);
    w.SearchButton()->click();
    // January's 4 is the opening amount of February; nothing moved in the month, so in and out
    // stay empty and the end is 4 again.
    QCOMPARE(shownRows(w, fields), QStringList({"2025|2|A1|4.00|||4.00", "2025|2|B1||||"}));
    QCOMPARE(w.Footer()->Text(w.ColumnOf("decEndAmount")), QString("4.00"));
    QCOMPARE(w.Footer()->Text(w.ColumnOf("intYear")), QString("合计"));
    // "刷新" reads the figures of the month shown again, whatever the boxes
    // say meanwhile.
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 1, 2}}, QDate(2025, 2, 3))));
    // The year is changed without a search. Had Refresh read the boxes, the rows would say 2024;
    // instead February 2025 now shows 4 + 1 = 5.
    w.YearBox()->setValue(2024);
    w.Refresh();
    QCOMPARE(shownRows(w, fields), QStringList({"2025|2|A1|4.00|1.00||5.00", "2025|2|B1||||"}));
    w.resize(1000, 400);
    w.show();
    stockShot(&w, QStringLiteral("stock_424"));
}

void tst_StockReportWindows::productTotalsCostAndType()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    QVERIFY(DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{a, 10, 2}})));
    const int use = StockFixture::addBill(TDM_Material::UseOut, {{a, 3, 3}});
    QVERIFY(DM_Material->AuditBill(use));
    // Without its lot records the issue has no cost of its own, which is the case the two searches
    // below tell apart.
    exec("delete from Material_ProductOutEntry where intBillEntryID = ?", {StockFixture::entryOf(use)});
    // Set after both audits, so this is the price the report finds: 3 issued at 7.5 make 22.50.
    exec("update ProductItem set decCostPrice = 7.5 where intID = ?", {a});
    TfrmMaterialTotal w;
    // The first entry is empty and stands for all types. The rows then say "所有", while the
    // condition line leaves the type blank.
    QCOMPARE(w.TypeBox()->count(), 10);
    QCOMPARE(w.TypeBox()->currentText(), QString());
    QCOMPARE(w.FromBox()->date(), StockFixture::day());
    w.SearchButton()->click();
    const QStringList fields = {"vhrBillType", "vhrName", "decInAmount", "decOutAmount", "decOutCost"};
    // An issued line without lot records is costed at the product's cost
    // price when no type is chosen ...
    QCOMPARE(shownRows(w, fields), QStringList{"所有|洗发水|10.00|3.00|22.50"});
    QCOMPARE(w.ConditionLabel()->text(), QString("条件：单据类型是 单据日期是从2025-03-05到2025-03-05"));
    QCOMPARE(w.Footer()->Text(w.ColumnOf("vhrName")), QString("1"));
    // ... and at 0 with its type chosen.
    w.TypeBox()->setCurrentIndex(w.TypeBox()->findText("领用出库单"));
    w.SearchButton()->click();
    // With the issue type chosen the purchase of 10 drops out, and the amount in is 0.00.
    QCOMPARE(shownRows(w, fields), QStringList{"领用出库单|洗发水|0.00|3.00|0.00"});
    QVERIFY(kCountLine.match(w.CountLabel()->text()).hasMatch());
    // Months read in parts; "刷新" reads the figures of the type and dates
    // shown again, whatever the boxes say meanwhile.
    ParallelRead::SetMaxPartsForTesting(2);
    w.FromBox()->setDate(StockFixture::day().addDays(-200));
    // The 200 days reach back to 2024-08-17 and are cut into two parts, as the limit allows. The
    // product must still come out as one row, with the parts added up.
    QCOMPARE(ParallelRead::Split(w.FromBox()->date(), w.ToBox()->date()).size(), 2);
    w.SearchButton()->click();
    QCOMPARE(shownRows(w, fields), QStringList{"领用出库单|洗发水|0.00|3.00|0.00"});
    // This issue lies 150 days back, inside the range last searched but outside the single day the
    // boxes are set to next. It makes 3 + 2 = 5 issued; its 2 pieces cost the purchase price of 2
    // each, so 4.00, and the first issue still adds 0.
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::UseOut, {{a, 2, 3}}, StockFixture::day().addDays(-150))));
    w.TypeBox()->setCurrentIndex(0);
    w.FromBox()->setDate(StockFixture::day());
    w.Refresh();
    QCOMPARE(shownRows(w, fields), QStringList{"领用出库单|洗发水|0.00|5.00|4.00"});
    w.show();
    stockShot(&w, QStringLiteral("stock_428"));
}

void tst_StockReportWindows::failingQueryReportsOrganiseError_data()
{
    QTest::addColumn<int>("window");
    // True for the windows that answer a failed query with the general text about organising data;
    // the others must show some other text that is not empty.
    QTest::addColumn<bool>("organiseMessage");
    QTest::newRow("424") << 424 << true;
    QTest::newRow("428") << 428 << true;
    QTest::newRow("409") << 409 << false;
    QTest::newRow("410") << 410 << false;
}

void tst_StockReportWindows::failingQueryReportsOrganiseError()
{
    QFETCH(int, window);
    QFETCH(bool, organiseMessage);
    std::unique_ptr<TfrmMaterialListReport> w;
    if (window == 424)
        w = std::make_unique<TfrmMaterialAmtTotal>();
    else if (window == 428)
        w = std::make_unique<TfrmMaterialTotal>();
    else if (window == 409)
        w = std::make_unique<TfrmMaterialAmt>();
    else
        w = std::make_unique<TfrmMaterialAmtAlert>();
    // The window is built before the table goes, so it is the reading in RunReport that fails.
    exec("alter table ProductItem rename to ProductItem_gone");
    ScriptedMessenger messages;
    QVERIFY(!w->RunReport());
    // The table is back before Refresh is called below. A Refresh that read anything would now
    // succeed and open the list, so a list still closed proves that it did not try.
    exec("alter table ProductItem_gone rename to ProductItem");
    QVERIFY(!w->IsOpen());
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first() == QString("组织数据时出错！"), organiseMessage);
    QVERIFY(!messages.messages.first().isEmpty());
    // Refresh on a closed list does nothing.
    w->Refresh();
    QVERIFY(!w->IsOpen());
    QCOMPARE(messages.messages.size(), 1);
}

void tst_StockReportWindows::stockListAndRefresh()
{
    const int a = StockFixture::addProduct("A1", "洗发水");
    const int b = StockFixture::addProduct("B1", "护发素");
    exec("update ProductItem set decTotalAmount = 1234.5, decCostPrice = 2, decTotalMoney = 2469 where intID "
         "= ?",
         {a});
    exec("update ProductItem set decTotalAmount = 2, decCostPrice = 3, decTotalMoney = 6 where intID = ?",
         {b});
    TfrmMaterialAmt w;
    QVERIFY(w.RunReport());
    QCOMPARE(shownRows(w, {"vhrCode", "decTotalAmount", "decTotalMoney"}),
             QStringList({"A1|1234.50|2469.00", "B1|2.00|6.00"}));
    // 1234.5 + 2, with a thousands separator that the cells of this column don't have.
    QCOMPARE(w.Footer()->Text(w.ColumnOf("decTotalAmount")), QString("1,236.50"));
    QCOMPARE(w.Footer()->Text(w.ColumnOf("vhrName")), QString("合计"));
    // Refresh reads the rows again and stays on the same product.
    w.Grid()->selectRow(1);
    // A0 comes before A1 in code order and pushes B1 from the second row to the third. Keeping
    // only the row number would leave the selection on A1.
    StockFixture::addProduct("A0", "发蜡");
    w.Refresh();
    QCOMPARE(w.RowCount(), 3);
    QCOMPARE(kCountLine.match(w.CountLabel()->text()).captured(1), QString("3"));
    QCOMPARE(w.Value(w.CurrentRow(), "vhrCode").toString(), QString("B1"));
    // A title sorts the rows by their numbers, up and then down; the next
    // search shows them in code order again.
    const QStringList fields = {"vhrCode", "decTotalAmount"};
    QHeaderView* titles = w.Grid()->horizontalHeader();
    emit titles->sectionClicked(w.ColumnOf("decTotalAmount"));
    // Compared as texts, "1234.50" would come before "2.00". The product without an amount counts
    // as the smallest.
    QCOMPARE(shownRows(w, fields), QStringList({"A0|", "B1|2.00", "A1|1234.50"}));
    emit titles->sectionClicked(w.ColumnOf("decTotalAmount"));
    QCOMPARE(shownRows(w, fields), QStringList({"A1|1234.50", "B1|2.00", "A0|"}));
    QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(w.RunReport());
    QCOMPARE(shownRows(w, fields), QStringList({"A0|", "A1|1234.50", "B1|2.00"}));
    QVERIFY(!titles->isSortIndicatorShown());
    QCOMPARE(w.Footer()->Text(w.ColumnOf("decTotalAmount")), QString("1,236.50"));
    w.show();
    stockShot(&w, QStringLiteral("stock_409"));
}

void tst_StockReportWindows::alertListAndTexts()
{
    // The products are added out of code order, so the order of the rows is the report's own work.
    // E1 has exactly its limit, 5 of 5, and must be missing: only stock below the limit is listed.
    alertProduct("C1", "C", 1.0, 2.0);
    alertProduct("A1", "A", 3.0, 5.0);
    alertProduct("E1", "E", 5.0, 5.0);
    alertProduct("B1", "B", 0.5, 1234.0);
    TfrmMaterialAmtAlert w;
    QVERIFY(w.RunReport());
    QCOMPARE(shownRows(w, {"vhrCode", "decTotalAmount", "decLowerLimit"}),
             QStringList({"A1|3.00|5.00", "B1|0.50|1,234.00", "C1|1.00|2.00"}));
    w.Grid()->selectRow(2);
    // The head with the count and the shop's name stand once around the list. The text for one
    // product, checked below, has no head but the same name at its end.
    const QString all = "库存报警:3个.[A,库存量=3.00,下限=5.00];[B,库存量=0.50,下限=1,234.00];"
                        "[C,库存量=1.00,下限=2.00].雅丝美发";
    QCOMPARE(w.AllProductsText(), all);
    QCOMPARE(w.OneProductText(), QString("[C,库存量=1.00,下限=2.00].雅丝美发"));
    w.show();
    stockShot(&w, QStringLiteral("stock_410"));
}

void tst_StockReportWindows::alertSendsToTheAlertNumber()
{
    alertProduct("A1", "A", 3.0, 5.0);
    TfrmMaterialAmtAlert w;
    QVERIFY(w.RunReport());
    RecordingSms sms;
    ScriptedMessenger messages;
    // Setting 407 empty: one empty number, and nothing is sent.
    DM_Material->SetAmtAlertSMSTel(QString());
    w.Action("报警产品发短信")->trigger();
    // The dialog is opened even without a number, and the refusal comes only after it.
    QCOMPARE(sms.dialogNumbers, QList<QStringList>{QStringList{QString()}});
    QCOMPARE(sms.dialogTexts, QStringList{"库存报警:1个.[A,库存量=3.00,下限=5.00].雅丝美发"});
    QCOMPARE(messages.messages, QStringList{"没有发现电话号码 !"});
    QVERIFY(sms.texts.isEmpty());
    // A number typed in the dialog is used.
    DMSys->EditSmsContent = [](const QString&, QStringList& numbers, QString&) {
        // The list is passed by reference, so what is written here is what the message goes to;
        // returning 1 lets the sending go on.
        numbers = QStringList{"13900000001"};
        return 1;
    };
    w.Action("单一产品发短信")->trigger();
    QCOMPARE(sms.sent, QList<QStringList>{QStringList{"13900000001"}});
    QCOMPARE(sms.texts, QStringList{"[A,库存量=3.00,下限=5.00].雅丝美发"});
    // The alert number of setting 407.
    DMSys->EditSmsContent = [&sms](const QString&, QStringList& numbers, QString&) {
        // The numbers are noted and left as they came, so the stored number must reach both the
        // dialog and the sender.
        sms.dialogNumbers << numbers;
        return 1;
    };
    DM_Material->SetAmtAlertSMSTel("13900000002");
    w.Action("报警产品发短信")->trigger();
    QCOMPARE(sms.dialogNumbers.last(), QStringList{"13900000002"});
    QCOMPARE(sms.sent.last(), QStringList{"13900000002"});
    QCOMPARE(messages.messages.last(), QString("短信发送完成 !"));
}

void tst_StockReportWindows::emptyAlertSendsNothing()
{
    // Stock equal to the limit gives an open list without rows. Both actions must then stop before
    // the dialog, and without a message.
    alertProduct("A1", "A", 5.0, 5.0);
    TfrmMaterialAmtAlert w;
    QVERIFY(w.RunReport());
    QCOMPARE(w.RowCount(), 0);
    RecordingSms sms;
    ScriptedMessenger messages;
    w.Action("单一产品发短信")->trigger();
    w.Action("报警产品发短信")->trigger();
    QVERIFY(sms.dialogTexts.isEmpty());
    QCOMPARE(messages.count(), 0);
}

void tst_StockReportWindows::exportWritesTheShownRows()
{
    alertProduct("A1", "洗发水", 3.0, 5.0);
    TfrmMaterialAmtAlert w;
    QVERIFY(w.RunReport());
    // The name has no ending; the export adds ".csv" for the chosen format.
    const QString file = QDir(m_f->home->path()).filePath("alert");
    TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
        name = file;
        format = TGridExport::Csv;
        return true;
    });
    ScriptedMessenger messages;
    w.Action("导出")->trigger();
    // Taken out before the checks, because the chooser refers to a local of this test and a failed
    // check would return and leave it set.
    TGridExport::SetFileChooser({});
    QCOMPARE(messages.messages, QStringList{"表格数据导出完成"});
    QFile csv(file + ".csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains("编码") && text.contains("洗发水") && text.contains("3.00"), qPrintable(text));
    QVERIFY(!text.contains("ID"));
}

void tst_StockReportWindows::findNarrowsWithBoundValues()
{
    StockFixture::addProduct("A1", "洗发水");
    StockFixture::addProduct("B1", "护发素");
    TfrmMaterialAmtTotal w;
    w.show();
    QVERIFY(!w.IsOpen());
    const auto findName = [&w](const QString& text) {
        auto fill = whenModal<TfQueryListFind>([&w, text](TfQueryListFind* find) {
            // Cells 1 to 3 of a condition line are the field, given as the number of its column,
            // the comparison and the value.
            find->SetCell(0, 1, QString::number(w.ColumnOf("vhrName")));
            find->SetCell(0, 2, "=");
            find->SetCell(0, 3, text);
            find->Confirm();
        });
        w.Action("查询")->trigger();
        return shownRows(w, {"vhrCode"});
    };
    // "查询" on a closed list runs the month first, then narrows it.
    QCOMPARE(findName("护发素"), QStringList{"B1"});
    // The month stays at the head of the condition line and the find is added behind it.
    QVERIFY2(w.ConditionLabel()->text().startsWith("条件：2025年3月"),
             qPrintable(w.ConditionLabel()->text()));
    QVERIFY(w.ConditionLabel()->text().contains("护发素"));
    // Cancel leaves the list and its condition as they were.
    const QString condition = w.ConditionLabel()->text();
    auto cancel = whenModal<TfQueryListFind>([](TfQueryListFind* find) { find->reject(); });
    w.Action("查询")->trigger();
    QCOMPARE(shownRows(w, {"vhrCode"}), QStringList{"B1"});
    QCOMPARE(w.ConditionLabel()->text(), condition);
    QVERIFY(w.IsOpen());
    // A quote in the value is a value like any other.
    QCOMPARE(findName("x' or '1'='1"), QStringList());
    // Pasted into the statement, the value would make the condition true for all rows. Bound, it
    // is a name that no product has, so the list is open and empty.
    QVERIFY(w.IsOpen());
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 2);
}

KORVANE_TEST_MAIN(tst_StockReportWindows)

} // namespace tst_StockReportWindows_unit
#include "tst_StockReportWindows.moc"
