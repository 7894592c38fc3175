// The employee commission report windows and the front-desk report menu:
// filters and condition lines, the detail footer and type switch, the
// statistics' employee check and summary rows, the menu's entries, Esc and
// its registration with the window dispatcher; pictures of each window.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/frmRB_EmpGain.h"
#include "reports/ui/frmReportListBase.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_frmRB_EmpGain_unit {

namespace {

// Inserts one row and returns its SQLite row id, which the callers use as intID. The id has to be
// read before anything else is inserted on the connection.
int empGainRow(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Adds a bill filled in today at 10:00 and returns its id. The second code is the last two
// characters of the first, "01" for "B0001"; sex is 1 for a woman and 2 for a man, and settled 0
// leaves the bill open.
int empGainBill(const QString& code, int sex, int settled = 1)
{
    return empGainRow(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intBuyerSex, intIsAccount,"
        " intBackOut, decGainMoneyRote, vhrFillMan) values (?, ?, ?, ?, ?, 0, 1.5, '收银员')",
        {code, code.right(2), QDate::currentDate().toString("yyyy-MM-dd") + " 10:00:00", sex, settled});
}

// Adds one entry with quantity 1 and one employee's share in it. The share takes the full money as
// turnover and a tenth as commission, so 60 gives 6. The bill must already exist, as its id goes
// into the entry.
void empGainShare(int bill, int type, const QString& name, double money, int employee, int designated)
{
    const int entry = empGainRow("insert into Sale_BillEntry (intBillID, intItemType, vhrItemName, decAmount,"
                                 " decDiscountTotal) values (?, ?, ?, 1, ?)",
                                 {bill, type, name, money});
    empGainRow("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decGainMoney,"
               " decTurnoverMoney) values (?, ?, ?, ?, ?)",
               {entry, employee, designated, money / 10, money});
}

// Saves a picture when KORVANE_SCREENSHOTS names a directory and otherwise returns at once.
void empGainShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A field the model lacks counts as not shown, and its index of -1 never reaches the grid. A
// misspelt field name therefore passes a check that expects a hidden column.
bool empGainShown(const QTableView* grid, const QString& field)
{
    const int c = DataSetFields::fieldIndex(grid->model(), field);
    return c >= 0 && !grid->isColumnHidden(c);
}

} // namespace

class tst_frmRB_EmpGain : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void detailFooterAndTypes();
    void statisticsNeedsAnEmployee();
    void statisticsSummaryRows();
    void saleMenuEntries();
    void saleMenuThroughDispatcher();

private:
    void seed();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // Filled by seed() with the row ids of the employees; zero until then.
    int m_wang = 0, m_li = 0, m_zhao = 0;
};

void tst_frmRB_EmpGain::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    // Empties the table first, so the name inserted next is the only one.
    TestSql::exec("DELETE FROM UseCompany");
    TestSql::exec("INSERT INTO UseCompany (vhrName) VALUES ('丽人美发店')");
}

// Deletes the modules in the reverse order of init() and resets the globals, then drops the
// messenger and the home.
void tst_frmRB_EmpGain::cleanup()
{
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// 王 serves a woman's bill with three entries (one designated) and sells a
// man a product; 李 shares nothing; 赵 is deleted; an unsettled bill of 王.
void tst_frmRB_EmpGain::seed()
{
    // Settled work comes to 60 + 200 + 300 = 560 for services and 80 for a product, all of it by
    // 王芳. The expected sums in the tests below build on these.
    m_wang = empGainRow("insert into Employee (vhrCode, vhrName) values ('E01', '王芳')", {});
    m_li = empGainRow("insert into Employee (vhrCode, vhrName) values ('E02', '李强')", {});
    m_zhao = empGainRow("insert into Employee (vhrCode, vhrName, bitIsDel) values ('E03', '赵六', 1)", {});
    const int b1 = empGainBill("B0001", 1);
    empGainShare(b1, 1, "洗剪吹", 60, m_wang, 1);
    empGainShare(b1, 1, "烫发", 200, m_wang, 0);
    empGainShare(b1, 1, "染发", 300, m_wang, 0);
    empGainShare(empGainBill("B0002", 2), 2, "护发素", 80, m_wang, 0);
    // The last argument of the bill is 0, so this share must not turn up in any report; if it did,
    // both the designated count and the sums would be too high.
    empGainShare(empGainBill("B0003", 1, 0), 1, "洗剪吹", 60, m_wang, 1);
}

void tst_frmRB_EmpGain::detailFooterAndTypes()
{
    seed();
    TfrmRB_EmpGainEntry report;
    report.resize(1100, 600);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("员工提成明细表"));
    QVERIFY(!report.Action("TBtnDrawChart")->isVisible());
    // Employees not deleted and the blank item; none chosen.
    QCOMPARE(report.C_Emp->count(), 3);
    // The two employees come first and the blank item last, so index 0 is 王芳 and 1 is 李强.
    QCOMPARE(report.C_Emp->itemText(0), QStringLiteral("王芳"));
    QCOMPARE(report.C_Emp->currentIndex(), -1);

    report.FindButton()->click();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QCOMPARE(report.ConditionLine(), " 日期:从" + today + " 到 " + today + " 类型:服务项目");
    // The search starts with services of today: the three entries of B0001 qualify, the product of
    // B0002 and the open bill B0003 do not.
    QCOMPARE(report.ReportQuery()->rowCount(), 3);
    // Customers are counted by bill, not by row: three rows of one bill make one woman. The money
    // is 60 + 200 + 300 = 560 and the commission a tenth of it.
    const QMap<QString, QString> footer{{"vhrBillCode", "合计"},
                                        {"vhrAddCode", "女客数:1"},
                                        {"vhrEmployeeCode", "男客数:0"},
                                        {"vhrEmployeeName", "总客数:1"},
                                        {"指定客", "1"},
                                        {"decDiscountTotal", "¥560.00"},
                                        {"提成金额", "¥56.00"},
                                        {"业绩", "¥560.00"}};
    for (auto it = footer.cbegin(); it != footer.cend(); ++it)
        QCOMPARE(report.Footer()->Text(it.key()), it.value());
    // A search by type shows the name column of that type only. The buyer's sex feeds no visible
    // column.
    QVERIFY(empGainShown(report.Grid(), "服务项目"));
    QVERIFY(!empGainShown(report.Grid(), "销售产品"));
    QVERIFY(!empGainShown(report.Grid(), "intBuyerSex"));
    // The bill was stored with a time of 10:00:00, but the grid must show the date alone.
    QCOMPARE(ReportCellText(report.Grid(), report.ReportQuery()->index(
                                               0, report.ReportQuery()->record().indexOf("dtmFillDate"))),
             today);
    empGainShot(&report, "frmRB_EmpGainEntry");

    // A type radio closes the result and switches the name columns.
    report.rb3->click();
    // Rows of the old type must not stay under the new setting, so the result is empty until the
    // next search.
    QCOMPARE(report.ReportQuery()->rowCount(), 0);
    report.C_Emp->setCurrentIndex(0);
    report.FindButton()->click();
    // Services and products together, 3 + 1. The condition line has no type part now and ends with
    // the employee, and the man from B0002 brings the customers to 2.
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    QVERIFY(report.ConditionLine().endsWith(" 日期:从" + today + " 到 " + today + " 员工:王芳"));
    QVERIFY(empGainShown(report.Grid(), "服务项目") && empGainShown(report.Grid(), "销售产品"));
    QCOMPARE(report.Footer()->Text("vhrEmployeeName"), QStringLiteral("总客数:2"));
    report.rb2->click();
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 1);
    // The reverse of the first search: the product column is shown and the service column is
    // hidden.
    QVERIFY(!empGainShown(report.Grid(), "服务项目") && empGainShown(report.Grid(), "销售产品"));
    report.C_Emp->setCurrentIndex(1); // 李 has no shares
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 0);
    // With no rows the footer must still be worked out again and show 0, not keep the earlier
    // count.
    QCOMPARE(report.Footer()->Text("vhrEmployeeName"), QStringLiteral("总客数:0"));
    QVERIFY(m_boxes->messages.isEmpty());

    // 李 shares 王's 染发: a row more, the entry's money still taken once.
    empGainRow(
        "insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decGainMoney,"
        " decTurnoverMoney) select intID, ?, 0, 10, 100 from Sale_BillEntry where vhrItemName = '染发'",
        {m_li});
    // An index of -1 means no employee is chosen, so the shares of both are listed.
    report.C_Emp->setCurrentIndex(-1);
    report.rb3->click();
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 5);
    // 60 + 200 + 300 + 80 = 640. The 300 of 染发 stands in two rows; adding it per row would give
    // 940.
    QCOMPARE(report.Footer()->Text("decDiscountTotal"), QStringLiteral("¥640.00"));
    // Turnover belongs to the share and not to the entry, so 李强's 100 is added: 640 + 100 = 740.
    QCOMPARE(report.Footer()->Text("业绩"), QStringLiteral("¥740.00"));

    // A bill settled while the window stays open, filled in for yesterday:
    // searched again from yesterday it is listed, last by its number, and
    // counted in the footer.
    const int late = empGainBill("B0005", 1);
    // The helper always dates a bill today, so the date is moved back afterwards.
    TestSql::exec("update Sale_Bill set dtmFillDate = ? where intID = ?",
                  {QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 18:00:00", late});
    empGainShare(late, 1, "洗剪吹", 60, m_wang, 0);
    report.C_BillDate_B->setDate(QDate::currentDate().addDays(-1));
    report.FindButton()->click();
    // Widening the range by one day adds the late bill to the five rows. It is the last, at index
    // 5, although its date is the earliest.
    QCOMPARE(report.ReportQuery()->rowCount(), 6);
    QCOMPARE(report.ReportQuery()->record(5).value("vhrBillCode").toString(), QStringLiteral("B0005"));
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("女客数:2"));
    // The 640 from before plus 60 of the late bill.
    QCOMPARE(report.Footer()->Text("decDiscountTotal"), QStringLiteral("¥700.00"));

    // The minimum date counts as not entered. This is the one message of the whole test; the
    // searches before it raised none.
    report.C_BillDate_B->setDate(report.C_BillDate_B->minimumDate());
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入单据日期"});
}

void tst_frmRB_EmpGain::statisticsNeedsAnEmployee()
{
    seed();
    TfrmRB_EmpGainTotal report;
    // Unlike the detail window, this one starts with the first employee chosen.
    QCOMPARE(report.C_Emp->currentText(), QStringLiteral("王芳"));
    // The blank item is the last one, so choosing it is the same as choosing nobody.
    report.C_Emp->setCurrentIndex(report.C_Emp->count() - 1); // the blank item
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请选择员工"});
    // The check comes before any work: no summary rows are built and the condition line stays
    // empty.
    QCOMPARE(report.Result()->rowCount(), 0);
    QCOMPARE(report.ConditionLine(), QString());

    // An employee without rows: the empty row, the total row and the four
    // group rows, all zero.
    report.C_Emp->setCurrentIndex(1);
    report.FindButton()->click();
    // 1 empty + 1 total + 4 groups. There are no items to list, so the item block with its heading
    // is missing as well.
    QCOMPARE(report.Result()->rowCount(), 6);
    // Row 0 is the empty row, which puts the total at row 1.
    QCOMPARE(MemoryTable::Value(report.Result(), 1, "vhrEmployeeName").toString(),
             QStringLiteral("女客数:0"));
    QCOMPARE(ReportCellText(report.Grid(), report.Result()->index(1, DataSetFields::fieldIndex(
                                                                         report.Result(), "decGainMoney"))),
             QStringLiteral("0.00"));
}

void tst_frmRB_EmpGain::statisticsSummaryRows()
{
    seed();
    TfrmRB_EmpGainTotal report;
    report.resize(1100, 600);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("员工提成统计表"));
    // The totals are rows of the result itself here, so the footer stays hidden.
    QVERIFY(report.Footer()->isHidden());
    report.FindButton()->click();
    QVERIFY(m_boxes->messages.isEmpty());
    QVERIFY(report.ConditionLine().endsWith(" 员工:王芳"));
    // Four detail rows, the empty row, total, four groups, "项目汇总:", four items.
    QStandardItemModel* result = report.Result();
    // Fifteen rows: details at 0 to 3, the empty row at 4, the total at 5, groups at 6 to 9, the
    // heading at 10 and the items at 11 to 14. The fixed indexes below rely on this layout.
    QCOMPARE(result->rowCount(), 4 + 1 + 1 + 4 + 1 + 4);
    // Text columns are reused for the counts in the total row. Bills B0001 and B0002 make two
    // customers, and one share is designated.
    QCOMPARE(MemoryTable::Value(result, 5, "vhrProductItem").toString(), QStringLiteral("总客数:2"));
    QCOMPARE(MemoryTable::Value(result, 5, "vhrIsAssigner").toString(), QStringLiteral("1"));
    QCOMPARE(MemoryTable::Value(result, 10, "vhrEmployeeCode").toString(), QStringLiteral("项目汇总:"));
    QCOMPARE(MemoryTable::Value(result, 14, "vhrProductItem").toString(), QStringLiteral("护发素"));
    // The summary rows in the tip colours, detail rows as drawn normally.
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    QCOMPARE(result->index(5, 0).data(Qt::BackgroundRole).value<QColor>(), tip);
    // Row 4 has no figures but is coloured as part of the summary; the last detail row, 3, must
    // carry no background of its own.
    QCOMPARE(result->index(4, 3).data(Qt::BackgroundRole).value<QColor>(), tip);
    QVERIFY(!result->index(3, 0).data(Qt::BackgroundRole).isValid());
    const QStringList shownFields{
        "vhrEmployeeCode", "vhrEmployeeName",  "vhrServiceItem", "vhrProductItem",   "vhrIsAssigner",
        "decAmount",       "decDiscountTotal", "decGainMoney",   "decTurnoverMoney", "decGainMoneyRote",
        "vhrBillCode",     "vhrAddCode",       "vhrFillMan",     "dtmFillDate"};
    QStringList titles;
    const QHeaderView* header = report.Grid()->horizontalHeader();
    // Walks the header by position on screen and maps each to its model column, so the list checks
    // the order the user sees as well as which columns are hidden.
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            titles << DataSetFields::fieldName(result, header->logicalIndex(v));
    QCOMPARE(titles, shownFields);
    empGainShot(&report, "frmRB_EmpGainTotal");

    // Each search starts the summary again.
    report.FindButton()->click();
    // The same model pointer is read again, so a search must refill the model and not replace it.
    // Summary rows left from the first search would push the count above 15.
    QCOMPARE(result->rowCount(), 15);
    // The summary part alone: 15 rows less the 4 details.
    QCOMPARE(report.Summary().Table()->rowCount(), 11);
}

void tst_frmRB_EmpGain::saleMenuEntries()
{
    TfrmRL_Sale menu;
    QCOMPARE(menu.windowTitle(), QStringLiteral("前台报表"));
    QCOMPARE(menu.lblTitle->text(), QStringLiteral("前台报表"));
    const QStringList labels{"前台收银汇总表", "前台收银每日汇总表",   "收入明细表",
                             "收入统计表",     "前台项目、产品汇总表", "前台项目、产品分类汇总表",
                             "员工提成明细表", "员工提成统计表"};
    // Checked before the loop, which looks up a label for each entry.
    QCOMPARE(menu.EntryCount(), int(labels.size()));
    QStringList opened;
    for (int i = 0; i < menu.EntryCount(); ++i) {
        QCOMPARE(menu.EntryLabel(i)->text(), labels.at(i));
        QCOMPARE(menu.EntryPicture(i)->cursor().shape(), Qt::PointingHandCursor);
        // Replaces the real opener with one that notes the entry's number, so clicks can be
        // checked without opening reports. The number is captured by value, since the loop
        // variable changes.
        menu.EntryOpener(i) = [&opened, i] { opened << QString::number(i); };
    }
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    empGainShot(&menu, "frmRL_Sale");
    // The picture and the label of an entry open the same report.
    QTest::mouseClick(menu.EntryLabel(6), Qt::LeftButton);
    QTest::mouseClick(menu.EntryPicture(6), Qt::LeftButton);
    QTest::mouseClick(menu.EntryPicture(0), Qt::LeftButton);
    // A right click must open nothing, so entry 7 is missing from the list below.
    QTest::mouseClick(menu.EntryLabel(7), Qt::RightButton);
    QCOMPARE(opened, (QStringList{"6", "6", "0"}));

    QTest::keyClick(&menu, Qt::Key_Escape);
    QVERIFY(!menu.isVisible());
}

void tst_frmRB_EmpGain::saleMenuThroughDispatcher()
{
    seed();
    QMap<int, TWindowOpener> openers;
    // Collects the openers by id in place of the real dispatcher.
    RegisterReportsWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(507));
    // The menu opens modally; its statistics entry opens that report, which
    // finds the first employee's rows.
    int found = -1;
    // Both watchers are set before the menu opens, because the report opens from within the menu's
    // own callback. The row count is taken before the window closes.
    auto report = whenModal<TfrmRB_EmpGainTotal>([&found](TfrmRB_EmpGainTotal* w) {
        w->FindButton()->click();
        found = w->Result()->rowCount();
        w->close();
    });
    auto menu = whenModal<TfrmRL_Sale>([](TfrmRL_Sale* w) {
        // Entry 7 is the statistics report. Once its watcher has closed it, Esc closes the menu,
        // which lets the opener below return.
        QTest::mouseClick(w->EntryPicture(7), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TWindowRequest request{507, 1, QString()};
    QVERIFY(openers.value(507)(request));
    // The same 15 rows as in the summary test, for the employee chosen at the start; -1 would mean
    // that the report never opened.
    QCOMPARE(found, 15);
}

KORVANE_TEST_MAIN(tst_frmRB_EmpGain)

} // namespace tst_frmRB_EmpGain_unit
#include "tst_frmRB_EmpGain.moc"
