// The front-desk sale summary and revenue report windows: filter panels and
// their condition lines, footers, the type switch of the item reports, the
// charts, and the pictures of each window.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/frmDrawChart.h"
#include "reports/ui/frmRB_Revenue.h"
#include "reports/ui/frmRB_SaleBillTotal.h"
#include "reports/ui/frmRB_SaleItemTotal.h"
#include "sales/DM_Sale.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QBarSeries>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_frmRB_SaleReports_unit {

namespace {

// Inserts one row and returns its new id, so that bills can be tied to their payments and entries.
// last_insert_rowid() belongs to the connection and reports its latest insert, so the question has
// to follow the insert with no other insert between them.
int addSaleRow(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Adds a bill and returns its id for salePay and saleEntry. The added code is the last two
// characters of the bill code, "01" for "B0001", and both totals get the same amount, so no bill
// carries a discount. The date is text with its time, as in "2024-05-01 10:00:00".
int saleBill(const QString& code, const QString& date, double total, int settled, int sex, int accountMan,
             int voided = 0)
{
    // A sex of 0 is stored as null, which gives a customer counted neither as a man nor as a
    // woman. The values follow the order of the columns, where voided comes before sex although
    // the parameters have them the other way round.
    return addSaleRow(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, vhrBuyerCode, vhrBuyerName, dtmFillDate,"
        " decSaleTotal, decDiscountTotal, decPreferentialMoney, intIsAccount, intBackOut, intBuyerSex,"
        " intAccountManID) values (?, ?, 'M01', '顾客', ?, ?, ?, 0, ?, ?, ?, ?)",
        {code, code.right(2), date, total, total, settled, voided, sex ? QVariant(sex) : QVariant(),
         accountMan});
}

// One payment of a bill. money is what the payment settles and cash what was handed over, so 100
// paid with 120 gives 20 of change; payments without cash leave it at 0.
void salePay(int bill, int mode, double money, double cash = 0)
{
    addSaleRow("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney)"
               " values (1, ?, ?, ?, ?)",
               {bill, mode, money, cash});
}

// One line of a bill: an amount of 1 at a discount of 1, so that price, total and discounted total
// are all the same number. type is 1 for a service and 2 for a product, the split the item reports
// make.
void saleEntry(int bill, int itemId, int type, const QString& name, const QString& category, double total)
{
    addSaleRow(
        "insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemName, vhrItemType, decAmount,"
        " decPrice, decTotal, decDiscount, decDiscountTotal, vhrEmployeeName)"
        " values (?, ?, ?, ?, ?, 1, ?, ?, 1, ?, '小李')",
        {bill, itemId, type, name, category, total, total, total});
}

// Saves a picture of the widget only when KORVANE_SCREENSHOTS names a folder; an ordinary run
// leaves no files behind.
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QString headerTitle(const QTableView* grid, const QString& field)
{
    return grid->model()
        ->headerData(DataSetFields::fieldIndex(grid->model(), field), Qt::Horizontal)
        .toString();
}

// The titles from left to right as the user sees them. The loop runs over visual positions and
// turns each into the model's column, so moved columns come in their shown order and hidden ones
// are left out.
QStringList visibleTitles(const QTableView* grid)
{
    QStringList titles;
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return titles;
}

// The text a cell shows.
QString shown(QTableView* grid, int row, int column)
{
    return ReportCellText(grid, grid->model()->index(row, column));
}

// A field's value in a row of the grid, as text.
QString cellText(QTableView* grid, int row, const QString& field)
{
    return grid->model()
        ->index(row, DataSetFields::fieldIndex(grid->model(), field))
        .data(Qt::EditRole)
        .toString();
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each of them and around
// each row of a data-driven one. A function ending in _data supplies the rows of the test with the
// same name before it. As the class stands in a source file, its Q_OBJECT needs the moc include at
// the end.
class tst_frmRB_SaleReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void billSummaryFootersAndConditions();
    void billSummaryWantsItsDates();
    void dailySummaryCountsDays();
    void itemSummaryTypeSwitchAndChart();
    void countFootersAsCounts_data();
    void countFootersAsCounts();
    void itemSummaryOfYearsReadInItemOrder_data();
    void itemSummaryOfYearsReadInItemOrder();
    void revenueDetailWindow();
    void revenueDailyWindowAndChart();
    void executeOpensModally();

private:
    // Not a slot, so QtTest does not take it for a test; the tests that want the common bills call
    // it themselves.
    void seed();
    std::unique_ptr<TestHome> m_home;
    // Collects the messages the windows would show, so that a test can compare them or check that
    // there were none.
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// Builds a fresh world for each test. The home and the messenger come first because the data
// modules and the SQL below work within them; cleanup() takes everything down in the reverse
// order.
void tst_frmRB_SaleReports::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    DM_Sale = new TDM_Sale;
    TestSql::exec("DELETE FROM UseCompany");
    TestSql::exec("INSERT INTO UseCompany (vhrName) VALUES ('丽人美发店')");
    // The users are replaced as a whole, since the tests rely on the exact content and order of
    // the operator box: 管理员 at index 0 and 收银员 at index 1.
    TestSql::exec("DELETE FROM BasicData_SysUser");
    TestSql::addUserRow(11, "管理员", QVariant(), QVariant());
    TestSql::addUserRow(12, "收银员", QVariant(), 0);
    TCurrentUser user;
    user.UserID = QStringLiteral("11");
    user.UserName = QStringLiteral("管理员");
    DMSys->SetCurrentUser(user);
}

void tst_frmRB_SaleReports::cleanup()
{
    delete DM_Sale;
    // The modules are global pointers, so each is cleared after its delete and no later code finds
    // a dangling one.
    DM_Sale = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Six bills around today and yesterday. Today has three settled bills, one unsettled and one
// voided; yesterday has one settled. The expected figures in the tests below are sums over these,
// so a change here moves many of them.
void tst_frmRB_SaleReports::seed()
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    // Paid in cash with 120 for 100, so it gives 20 of change. It holds one service and one
    // product, which makes it count in both halves of the item reports.
    const int a = saleBill("B0001", today + " 10:00:00", 100, 1, 1, 12);
    salePay(a, 1, 100, 120);
    saleEntry(a, 1, 1, "洗剪吹", "美发", 60);
    saleEntry(a, 2, 2, "洗发水", "洗护产品", 40);
    // Paid in two other ways, 50 and 30, with no cash at all: it adds to the sale total of 80 but
    // nothing to the cash columns.
    const int b = saleBill("B0002", today + " 11:00:00", 80, 1, 2, 11);
    salePay(b, 2, 50);
    salePay(b, 6, 30);
    saleEntry(b, 1, 1, "洗剪吹", "美发", 80);
    // The customer's sex is left open, so this bill is in the record count but in neither of the
    // two customer counts. The change is 5.
    const int c = saleBill("B0003", today + " 12:00:00", 45, 1, 0, 11);
    salePay(c, 1, 45, 50);
    saleEntry(c, 2, 1, "洗发水", "美发", 45);                 // the product's name as a service
    saleBill("B0004", today + " 13:00:00", 30, 0, 1, 12);     // not settled
    saleBill("B0005", today + " 14:00:00", 999, 1, 1, 12, 1); // voided
    const int d = saleBill("B0006", yesterday + " 15:00:00", 66, 1, 2, 12);
    salePay(d, 1, 66, 66);
    saleEntry(d, 3, 1, "烫发", "美发", 66);
}

void tst_frmRB_SaleReports::billSummaryFootersAndConditions()
{
    seed();
    TfrmRB_SaleBillTotal report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("前台收银汇总表"));
    QVERIFY(!report.Action("TBtnDrawChart")->isVisible());
    // The active users and one blank item, none chosen.
    QCOMPARE(report.C_Operator->count(), 3);
    QCOMPARE(report.C_Operator->itemText(2), QString());
    QCOMPARE(report.C_Operator->currentIndex(), -1);

    // The first search runs with the window's own defaults, today and settled bills only. That
    // leaves B0001, B0002 and B0003; B0004 is unsettled and B0005 voided.
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 3);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QCOMPARE(report.ConditionLine(), " 单据日期:从" + today + " 到 " + today + " 结算情况:已结");
    QCOMPARE(report.Footer()->Text("vhrBillCode"), QStringLiteral("合计"));
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:3"));
    // One woman and one man out of three bills, since B0003 has no sex. Over the longer range
    // further down B0006 makes the men two, so a sex of 2 is the man.
    QCOMPARE(report.Footer()->Text("vhrBuyerCode"), QStringLiteral("女客:1"));
    QCOMPARE(report.Footer()->Text("vhrBuyerName"), QStringLiteral("男客:1"));
    // Cash taken is 120 + 50 = 170, change 20 + 5 = 25, and the income 170 - 25 = 145.
    QCOMPARE(report.Footer()->Text("现金实收"), QStringLiteral("¥170.00"));
    QCOMPARE(report.Footer()->Text("现金找零"), QStringLiteral("¥25.00"));
    QCOMPARE(report.Footer()->Text("现金"), QStringLiteral("¥145.00"));
    QCOMPARE(report.Footer()->Text("次卡"), QStringLiteral("0"));
    QCOMPARE(visibleTitles(report.Grid()).mid(0, 11),
             (QStringList{"单据号", "附加号", "顾客编码", "顾客姓名", "会员卡号", "消费合计", "折后合计",
                          "优惠金额", "现金实收", "现金找零", "现金收入"}));
    QCOMPARE(headerTitle(report.Grid(), "计次结算账户额"), QStringLiteral("计次结算|账户额"));
    // A money cell shows two decimals but no currency sign, while its footer carries one.
    QCOMPARE(shown(report.Grid(), 0, DataSetFields::fieldIndex(report.Grid()->model(), "现金实收")),
             QStringLiteral("120.00"));
    shot(&report, "frmRB_SaleBillTotal");

    // Unsettled bills, and the operator's condition.
    report.rb2->setChecked(true);
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 1);
    QCOMPARE(cellText(report.Grid(), 0, "vhrBillCode"), QStringLiteral("B0004"));
    // All bills of operator 12 today, settled or not: B0001 and B0004. The voided B0005 is his too
    // and stays out.
    report.rb3->setChecked(true);
    report.C_Operator->setCurrentIndex(1); // 收银员, 12
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 2);
    QVERIFY(report.ConditionLine().endsWith(" 结算情况:全部 制单人:收银员"));
    // Choosing the blank item lifts the condition, just as no choice does: all four bills of today
    // that are not voided come back and the operator drops out of the condition line.
    report.C_Operator->setCurrentIndex(2); // the blank item
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 4);
    QVERIFY(!report.ConditionLine().contains("制单人"));
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:4"));

    // The first search again, then yesterday's and a day's without bills:
    // each with its own footers.
    report.rb1->setChecked(true);
    report.FindButton()->click();
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:3"));
    QCOMPARE(report.Footer()->Text("现金实收"), QStringLiteral("¥170.00"));
    // One search of a single day: how many days before today it lies, and the rows and footer
    // texts it should give. The empty day shows that the footers go to zero and do not keep the
    // figures of the search before.
    struct Day
    {
        int before;
        int rows;
        const char* count;
        const char* cash;
    };
    for (const Day& day : {Day{1, 1, "记录数:1", "¥66.00"}, Day{2, 0, "记录数:0", "¥0.00"}}) {
        const QDate date = QDate::currentDate().addDays(-day.before);
        report.C_BillDate_B->setDate(date);
        report.C_BillDate_E->setDate(date);
        report.FindButton()->click();
        QCOMPARE(report.Grid()->model()->rowCount(), day.rows);
        QCOMPARE(report.Footer()->Text("vhrAddCode"), QString::fromUtf8(day.count));
        QCOMPARE(report.Footer()->Text("现金实收"), QString::fromUtf8(day.cash));
    }

    // More than a week: read as the grid scrolls, the footers over the
    // whole range in their statements.
    report.C_BillDate_B->setDate(QDate::currentDate().addDays(-10));
    report.C_BillDate_E->setDate(QDate::currentDate());
    report.FindButton()->click();
    // The data set behind the grid tells how the rows were read. Here it is the report's own
    // query; for a single day further down it is something else, which holds all the rows.
    QCOMPARE(DataSetFields::dataSet(report.Grid()->model()), report.ReportQuery());
    // The three settled bills of today and B0006 of yesterday, so the cash taken is 170 + 66 =
    // 236.
    QCOMPARE(report.Grid()->model()->rowCount(), 4);
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:4"));
    QCOMPARE(report.Footer()->Text("现金实收"), QStringLiteral("¥236.00"));
    QCOMPARE(report.Footer()->Text("vhrBuyerName"), QStringLiteral("男客:2"));

    // A day again, read whole: its title buttons sort its rows, and the
    // next search shows its own.
    report.C_BillDate_B->setDate(QDate::currentDate());
    // Only the first date is set, because the last one is still today from the search before; the
    // range is one day again.
    report.FindButton()->click();
    QVERIFY(DataSetFields::dataSet(report.Grid()->model()) != report.ReportQuery());
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:3"));
    const int code = DataSetFields::fieldIndex(report.Grid()->model(), "vhrBillCode");
    // Reads the codes afresh from whatever model the grid has at the time of the call, so the same
    // helper serves before and after a sort and after a new search. Only the column number is kept
    // from the outside.
    const auto codes = [&] {
        QStringList texts;
        for (int r = 0; r < report.Grid()->model()->rowCount(); ++r)
            texts << report.Grid()->model()->index(r, code).data().toString();
        return texts;
    };
    QCOMPARE(codes(), (QStringList{"B0001", "B0002", "B0003"}));
    // With the indicator hidden the first click counts as a fresh start and sorts upwards, which
    // leaves the codes as they were. The second click turns them round, and that is the proof that
    // the sort works.
    report.Grid()->horizontalHeader()->setSortIndicatorShown(false);
    emit report.Grid()->horizontalHeader()->sectionClicked(code);
    QCOMPARE(codes(), (QStringList{"B0001", "B0002", "B0003"}));
    emit report.Grid()->horizontalHeader()->sectionClicked(code);
    QCOMPARE(codes(), (QStringList{"B0003", "B0002", "B0001"}));
    QCOMPARE(report.Footer()->Text("vhrAddCode"), QStringLiteral("记录数:3"));
    report.C_BillDate_B->setDate(QDate::currentDate().addDays(-1));
    report.C_BillDate_E->setDate(QDate::currentDate().addDays(-1));
    report.FindButton()->click();
    // The new search drops the sorted rows of the day before it and brings its own single bill
    // with its own footer.
    QCOMPARE(codes(), QStringList{"B0006"});
    QCOMPARE(report.Footer()->Text("现金实收"), QStringLiteral("¥66.00"));
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_frmRB_SaleReports::billSummaryWantsItsDates()
{
    seed();
    TfrmRB_SaleBillTotal report;
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 3);
    // The edit's minimum date stands for no date. The search must then stop with a message before
    // it touches the grid, so a good search goes first to leave three rows that can be seen to
    // survive.
    report.C_BillDate_E->setDate(report.C_BillDate_E->minimumDate());
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入单据日期"});
    QCOMPARE(report.ConditionLine(), QString());
    QCOMPARE(report.Grid()->model()->rowCount(), 3); // nothing queried
}

// The daily summary gives one row for each day, with the bills of that day added up.
void tst_frmRB_SaleReports::dailySummaryCountsDays()
{
    seed();
    TfrmRB_SaleBillTotalByDay report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("前台收银每日汇总表"));
    report.C_BillDate_B->setDate(QDate::currentDate().addDays(-1));
    report.FindButton()->click();
    QCOMPARE(report.Grid()->model()->rowCount(), 2);
    QCOMPARE(report.Days()->rowCount(), 2);
    // The footer of the date column counts the days, not the four bills behind them.
    QCOMPARE(report.Footer()->Text("dtmFillDate"), QStringLiteral("合计:2"));
    // Settled bills of both days: 100 + 80 + 45 today and 66 yesterday make 291. The cash is 145 +
    // 66 = 211.
    QCOMPARE(report.Footer()->Text("decSaleTotal"), QStringLiteral("¥291.00"));
    QCOMPARE(report.Footer()->Text("现金"), QStringLiteral("¥211.00"));
    QCOMPARE(visibleTitles(report.Grid()).first(), QStringLiteral("日期"));
    QCOMPARE(visibleTitles(report.Grid()).last(), QStringLiteral("优惠金额"));
    shot(&report, "frmRB_SaleBillTotalByDay");
    // The title buttons sort the days; the next search reads them again.
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const int date = DataSetFields::fieldIndex(report.Grid()->model(), "dtmFillDate");
    const auto dates = [&] {
        return QStringList{report.Grid()->model()->index(0, date).data(Qt::EditRole).toString(),
                           report.Grid()->model()->index(1, date).data(Qt::EditRole).toString()};
    };
    QCOMPARE(dates(), (QStringList{yesterday, today}));
    report.Grid()->horizontalHeader()->setSortIndicatorShown(false);
    // Two clicks, upwards and then downwards, because the days are already in rising order and the
    // first click alone would change nothing.
    emit report.Grid()->horizontalHeader()->sectionClicked(date);
    emit report.Grid()->horizontalHeader()->sectionClicked(date);
    QCOMPARE(dates(), (QStringList{today, yesterday}));
    report.rb3->setChecked(true);
    report.FindButton()->click();
    // With unsettled bills taken in, the 30 of B0004 joins the 291.
    QCOMPARE(report.Footer()->Text("decSaleTotal"), QStringLiteral("¥321.00"));
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_frmRB_SaleReports::itemSummaryTypeSwitchAndChart()
{
    seed();
    TfrmRB_SaleItemTotal report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("前台项目、产品汇总表"));
    QVERIFY(report.Action("TBtnDrawChart")->isVisible());
    QCOMPARE(report.ChartLabelField, QStringLiteral("服务项目"));

    // What one choice of type should lead to: the visible columns, the field that labels the
    // chart, the number of rows, and the end of the condition line, which is empty when all types
    // are shown.
    struct Case
    {
        QRadioButton* radio;
        QStringList titles;
        QString label;
        int rows;
        QString line;
    };
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Today's services are 洗剪吹, sold on two bills but summed into one row, and 洗发水; the only
    // product is 洗发水 again. Showing all gives three rows and not two, so the same name as a
    // service and as a product stays apart.
    const Case cases[] = {
        {report.rb1, {"服务项目", "分类", "数量", "金额", "折后金额"}, "服务项目", 2, " 类型:服务项目"},
        {report.rb2, {"销售产品", "分类", "数量", "金额", "折后金额"}, "销售产品", 1, " 类型:销售产品"},
        {report.rb3, {"服务项目", "销售产品", "分类", "数量", "金额", "折后金额"}, "服务项目", 3, ""},
    };
    for (const Case& c : cases) {
        // Each round searches before it clicks, so that there are rows for the click to clear;
        // otherwise a count of 0 would prove nothing.
        report.FindButton()->click();
        c.radio->click();
        QCOMPARE(report.ReportQuery()->rowCount(), 0); // closed until the next search
        QCOMPARE(report.ChartLabelField, c.label);
        report.FindButton()->click();
        QCOMPARE(report.ReportQuery()->rowCount(), c.rows);
        QCOMPARE(visibleTitles(report.Grid()), c.titles);
        QCOMPARE(report.ConditionLine(), " 日期:从" + today + " 到 " + today + c.line);
    }
    // These belong to the last round, with all types: four entries of amount 1, and 60 + 40 + 80 +
    // 45 = 225.
    QCOMPARE(report.Footer()->Text("数量"), QStringLiteral("4"));
    QCOMPARE(report.Footer()->Text("金额"), QStringLiteral("¥225.00"));
    shot(&report, "frmRB_SaleItemTotal");

    QStringList labels;
    // The chart opens modally and holds up trigger() until it is closed, so the closer has to be
    // in place first. A failed QCOMPARE in here leaves only the lambda; the bar count is therefore
    // carried out and compared after the window has closed, which also shows that it did open.
    auto closer = whenModal<TfrmDrawChart>([&](TfrmDrawChart* w) {
        QCOMPARE(w->Frame()->ChartKind(), 1);
        QCOMPARE(w->Frame()->LabelField(), QStringLiteral("服务项目"));
        const auto* bars = qobject_cast<QBarSeries*>(w->Frame()->Chart()->series().value(0));
        // The series holds one bar set for each row of the report, so three are expected; -1 would
        // mean that the first series is not made of bars.
        labels << QString::number(bars ? bars->count() : -1);
        shot(w, "frmRB_SaleItemTotal_chart");
        w->close();
    });
    report.Action("TBtnDrawChart")->trigger();
    QCOMPARE(labels, QStringList{"3"});

    TfrmRB_SaleItemTypeTotal types;
    types.show();
    QVERIFY(QTest::qWaitForWindowExposed(&types));
    types.rb3->click();
    types.FindButton()->click();
    // By category the three items shrink to two rows, 美发 for the services and 洗护产品 for the
    // product.
    QCOMPARE(types.ReportQuery()->rowCount(), 2);
    QCOMPARE(visibleTitles(types.Grid()),
             (QStringList{"服务项目分类", "销售产品分类", "数量", "金额", "折后金额"}));
    shot(&types, "frmRB_SaleItemTypeTotal");
}

void tst_frmRB_SaleReports::countFootersAsCounts_data()
{
    // Both ranges hold the same bills, so the same expected texts must come out whether the rows
    // are read at once or while scrolling.
    QTest::addColumn<int>("days"); // the range back from today
    QTest::newRow("a day, read whole") << 0;
    QTest::newRow("ten days, read as the grid scrolls") << 10;
}

// A footer over a count column sums as a count, as the cells above it
// show their counts; money and points keep their decimals.
void tst_frmRB_SaleReports::countFootersAsCounts()
{
    QFETCH(int, days);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const int timeCard = saleBill("B0001", today + " 10:00:00", 300, 1, 1, 12);
    const int mixed = saleBill("B0002", today + " 11:00:00", 120, 1, 2, 12);
    const int cash = saleBill("B0003", today + " 12:00:00", 1000, 1, 1, 12);
    // A payment by number of times: it carries no money, only the count in intPayTime.
    const auto timesPaid = [](int bill, int times) {
        TestSql::exec(
            "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intPayTime)"
            " values (1, ?, 4, 0, ?)",
            {bill, times});
    };
    timesPaid(timeCard, 3);
    timesPaid(mixed, 2);
    salePay(mixed, 1, 20, 20);
    salePay(cash, 1, 1000, 1000);
    // Reaches only the two cash payments, so the points come to 10.125 * 2 = 20.25 and have
    // decimals to lose if they were summed as a count.
    TestSql::exec("update Sale_BillPayDetails set decAddCent = 10.125 where intPayMode = 1");
    saleEntry(timeCard, 1, 1, "剪发", "美发", 100);
    saleEntry(mixed, 1, 1, "剪发", "美发", 100);
    saleEntry(cash, 2, 2, "发蜡", "洗护产品", 50);
    // The amounts are changed after the entries were written and the totals left alone: 1000 and
    // 562 of 剪发, 0.5 of 发蜡, while the money stays 100 + 100 + 50.
    TestSql::exec("update Sale_BillEntry set decAmount = 1000 where intBillID = ?", {timeCard});
    TestSql::exec("update Sale_BillEntry set decAmount = 562 where intBillID = ?", {mixed});
    TestSql::exec("update Sale_BillEntry set decAmount = 0.5 where intBillID = ?", {cash});

    TfrmRB_SaleBillTotal bills;
    bills.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bills));
    bills.C_BillDate_B->setDate(QDate::currentDate().addDays(-days));
    bills.FindButton()->click();
    QTableView* grid = bills.Grid();
    QCOMPARE(grid->model()->rowCount(), 3);
    const int times = DataSetFields::fieldIndex(grid->model(), "次卡");
    QStringList shownTimes;
    for (int r = 0; r < 3; ++r)
        shownTimes << shown(grid, r, times);
    // A bill paid otherwise has no times.
    QCOMPARE(shownTimes, (QStringList{"3", "2", "0"}));
    // 3 + 2 + 0 times, shown without decimals or a currency sign.
    QCOMPARE(bills.Footer()->Text("次卡"), QStringLiteral("5"));
    QCOMPARE(bills.Footer()->Text("积分"), QStringLiteral("20.25"));
    QCOMPARE(bills.Footer()->Text("现金"), QStringLiteral("¥1,020.00"));

    TfrmRB_SaleItemTotal items;
    items.show();
    QVERIFY(QTest::qWaitForWindowExposed(&items));
    items.C_BillDate_B->setDate(QDate::currentDate().addDays(-days));
    // All types, as one item is a service and the other a product.
    items.rb3->click();
    items.FindButton()->click();
    QCOMPARE(items.ReportQuery()->rowCount(), 2);
    // 1000 + 562 + 0.5. The footer groups the thousands and keeps the half; the cells show 1562
    // without grouping.
    QCOMPARE(items.Footer()->Text("数量"), QStringLiteral("1,562.5"));
    QCOMPARE(items.Footer()->Text("金额"), QStringLiteral("¥250.00"));
    const int amount = DataSetFields::fieldIndex(items.Grid()->model(), "数量");
    QStringList shownAmounts;
    for (int r = 0; r < 2; ++r)
        shownAmounts << shown(items.Grid(), r, amount);
    // Sorted as text, because the order of the two items is not what is tested here.
    shownAmounts.sort();
    QCOMPARE(shownAmounts, (QStringList{"0.5", "1562"}));
    // Both data rows would write the same file names, so only the first takes the pictures.
    if (days == 0) {
        shot(&bills, "frmRB_SaleBillTotal_counts");
        shot(&items, "frmRB_SaleItemTotal_counts");
    }
}

void tst_frmRB_SaleReports::itemSummaryOfYearsReadInItemOrder_data()
{
    // The row counts follow from seed() over both days: three services, one product, and for the
    // categories one each.
    QTest::addColumn<int>("kind"); // the radio: 1 services, 2 products, 3 all
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<int>("rows");
    QTest::newRow("services") << 1 << false << 3;
    QTest::newRow("products") << 2 << false << 1;
    QTest::newRow("all") << 3 << false << 4;
    QTest::newRow("categories, services") << 1 << true << 1;
    QTest::newRow("categories, products") << 2 << true << 1;
    QTest::newRow("categories, all") << 3 << true << 2;
}

void tst_frmRB_SaleReports::itemSummaryOfYearsReadInItemOrder()
{
    QFETCH(int, kind);
    QFETCH(bool, byCategory);
    QFETCH(int, rows);
    seed();
    // Both windows share a base class, so one body can test items and categories through the base
    // alone.
    std::unique_ptr<TfrmRB_SaleItemTotalBase> window;
    if (byCategory)
        window = std::make_unique<TfrmRB_SaleItemTypeTotal>();
    else
        window = std::make_unique<TfrmRB_SaleItemTotal>();
    TfrmRB_SaleItemTotalBase& report = *window;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QRadioButton* radio = kind == 1 ? report.rb1 : kind == 2 ? report.rb2 : report.rb3;
    radio->click();
    // Searches from that many days back to the window's last date and returns the rows as text. A
    // copy is needed because the next search reuses the same query. The few rows of seed() fit
    // well within the first batch a QSqlQueryModel fetches, so rowCount() covers them all.
    const auto search = [&](int days) {
        report.C_BillDate_B->setDate(QDate::currentDate().addDays(-days));
        report.FindButton()->click();
        QStringList texts;
        const QSqlQueryModel* q = report.ReportQuery();
        for (int r = 0; r < q->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < q->columnCount(); ++c)
                row << q->record(r).value(c).toString();
            texts << row.join('|');
        }
        return texts;
    };
    // Two years read along the bills' dates, three along the items: the
    // same bills, the same rows in the same order.
    const QStringList byDate = search(700);
    // The statement itself shows which way was taken. In SQLite a plus sign before a column keeps
    // that term from using an index, so its presence marks the reading along the items. The switch
    // lies somewhere between 700 and 1095 days.
    QVERIFY(!report.ReportQuery()->query().lastQuery().contains("+b.intBillID"));
    const QStringList byItem = search(3 * 365);
    QVERIFY(report.ReportQuery()->query().lastQuery().contains("+b.intBillID"));
    QCOMPARE(byItem.size(), rows);
    QCOMPARE(byItem, byDate);
    // The condition line names a type for services or products and leaves it out when all are
    // shown.
    QCOMPARE(report.ConditionLine().contains("类型:"), kind != 3);
    if (kind == 3)
        shot(&report, byCategory ? "frmRB_SaleItemTypeTotal_years" : "frmRB_SaleItemTotal_years");
    // The footer is compared with a sum over the query's own rows, so it must agree in all six
    // cases without a figure written down for each.
    QCOMPARE(report.Footer()->Text("金额"),
             TReportSql::MoneyText(TReportSql::Sum(report.ReportQuery(), QStringLiteral("金额"))));
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_frmRB_SaleReports::revenueDetailWindow()
{
    seed();
    // A top-up of today made by user 12: 500 paid in, 600 put on the account. The two amounts
    // differ so that the tests can tell which one a column takes.
    TestSql::exec(
        "insert into SaveMoneyBill (vhrCode, vhrMemberCardNO, vhrMemberName, intSaleType, decFUNDMoney,"
        " decAccountMoney, dtmCreateTime, intCreateManID, vhrCreateMan)"
        " values ('C00001', 'K001', '会员甲', 1, 500, 600, ?, 12, '收银员')",
        {QDate::currentDate().toString("yyyy-MM-dd") + " 09:00:00"});
    TfrmRB_RevenueEntry report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("收入明细表"));
    QVERIFY(report.C_WorkdayBeginTime_Use->isChecked());
    QVERIFY(!report.Action("TBtnDrawChart")->isVisible());
    report.FindButton()->click();
    QAbstractItemModel* rows = report.Result();
    QCOMPARE(report.Grid()->model(), rows);
    // Three bills of entries and subtotals, one top-up, three totals.
    QCOMPARE(rows->rowCount(), 4 + 3 + 1 + 3);
    QCOMPARE(rows->index(rows->rowCount() - 1, 1).data().toString(), QStringLiteral("总合计"));
    QCOMPARE(report.Grid()->isColumnHidden(0), true);
    QCOMPARE(visibleTitles(report.Grid()).mid(0, 3), (QStringList{"类型", "日期", "单据号"}));
    QCOMPARE(headerTitle(report.Grid(), "NewTimeCardFundMoney"), QStringLiteral("计次结算|实收额"));
    // The grand total of this column holds the 500 paid in for the top-up and not the 600
    // credited.
    QCOMPARE(shown(report.Grid(), rows->rowCount() - 1, rows->columnCount() - 3), QStringLiteral("500.00"));

    report.C_Operator->setCurrentIndex(0); // 管理员, 11: no top-up of his
    report.FindButton()->click();
    QVERIFY(report.ConditionLine().endsWith(" 制单人:管理员"));
    QVERIFY(report.ListCondition().contains("EmpId=11"));
    // User 11 has B0002 and B0003 with one entry each, so two entries, two subtotals and the three
    // totals. The pointer taken after the first search is still good, as the window refills the
    // same model.
    QCOMPARE(rows->rowCount(), 2 + 2 + 3);
    shot(&report, "frmRB_RevenueEntry");

    report.C_BillDate_B->setDate(QDate::currentDate().addDays(5));
    report.C_BillDate_E->setDate(QDate::currentDate().addDays(5));
    report.FindButton()->click();
    QCOMPARE(rows->rowCount(), 0); // nothing: no total rows either

    // The first date alone is enough to stop the search; here too the minimum date means that none
    // was entered.
    report.C_BillDate_B->setDate(report.C_BillDate_B->minimumDate());
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入日期"});
    QCOMPARE(report.ConditionLine(), QString());
}

void tst_frmRB_SaleReports::revenueDailyWindowAndChart()
{
    seed();
    // The top-up lies two days back, on a day without any sale, so that the report has a day that
    // comes from top-ups alone.
    TestSql::exec(
        "insert into SaveMoneyBill (vhrCode, vhrMemberCardNO, vhrMemberName, intSaleType, decFUNDMoney,"
        " decAccountMoney, dtmCreateTime, intCreateManID, vhrCreateMan)"
        " values ('C00001', 'K001', '会员甲', 1, 500, 600, ?, 12, '收银员')",
        {QDate::currentDate().addDays(-2).toString("yyyy-MM-dd") + " 09:00:00"});
    TfrmRB_RevenueTotal report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("收入统计表"));
    report.C_BillDate_B->setDate(QDate::currentDate().addDays(-2));
    report.FindButton()->click();
    // Three days in the result but only two in the query: the day of the top-up has no bills and
    // is found only in the merged result.
    QCOMPARE(report.Result()->rowCount(), 3);
    QCOMPARE(report.ReportQuery()->rowCount(), 2);
    QCOMPARE(report.ChartRows()->rowCount(), 2); // the chart's rows: sale days only
    QCOMPARE(report.Footer()->Text("Date"), QStringLiteral("合计"));
    QCOMPARE(report.Footer()->Text("Money_Cash"), QStringLiteral("¥211.00"));
    // The 600 credited to the account, where the detail window's total showed the 500 paid in.
    QCOMPARE(report.Footer()->Text("SaveMoney"), QStringLiteral("¥600.00"));
    QCOMPARE(report.Footer()->Text("TimeCardPay"), QStringLiteral("0.00"));
    QCOMPARE(visibleTitles(report.Grid()).mid(0, 3), (QStringList{"日期", "现金收入", "卡内消费"}));
    shot(&report, "frmRB_RevenueTotal");

    // Start at -1, so that a window that did not open or a first series that is not a line cannot
    // pass for an empty chart.
    int series = -1, points = -1;
    auto closer = whenModal<TfrmDrawChart>([&](TfrmDrawChart* w) {
        QCOMPARE(w->Frame()->ChartKind(), 0);
        QCOMPARE(w->Frame()->ValueField(), QStringLiteral("日期"));
        series = int(w->Frame()->Chart()->series().size());
        if (auto* cash = qobject_cast<QLineSeries*>(w->Frame()->Chart()->series().value(0)))
            points = int(cash->count());
        shot(w, "frmRB_RevenueTotal_chart");
        w->close();
    });
    report.Action("TBtnDrawChart")->trigger();
    // Four lines, and the first has a point for each of the two sale days in ChartRows().
    QCOMPARE(series, 4);
    QCOMPARE(points, 2);
}

// Execute() returns only when its window is closed, so each closer is set up before the call. The
// blocks end the life of one closer before the next window opens.
void tst_frmRB_SaleReports::executeOpensModally()
{
    QStringList titles;
    // Takes the common base of the report windows, so one function can note the title and close
    // any of the six.
    const auto closeOn = [&titles](TfrmReportBase* w) {
        titles << w->ReportTitle();
        w->close();
    };
    {
        auto closer = whenModal<TfrmRB_SaleBillTotal>(closeOn);
        TfrmRB_SaleBillTotal::Execute();
    }
    {
        auto closer = whenModal<TfrmRB_SaleBillTotalByDay>(closeOn);
        TfrmRB_SaleBillTotalByDay::Execute();
    }
    {
        auto closer = whenModal<TfrmRB_SaleItemTotal>(closeOn);
        TfrmRB_SaleItemTotal::Execute();
    }
    {
        auto closer = whenModal<TfrmRB_SaleItemTypeTotal>(closeOn);
        TfrmRB_SaleItemTypeTotal::Execute();
    }
    {
        auto closer = whenModal<TfrmRB_RevenueEntry>(closeOn);
        TfrmRB_RevenueEntry::Execute();
    }
    {
        auto closer = whenModal<TfrmRB_RevenueTotal>(closeOn);
        TfrmRB_RevenueTotal::Execute();
    }
    // One title for each call and in the order of the calls, which shows that each Execute()
    // opened its own window exactly once.
    QCOMPARE(titles, (QStringList{"前台收银汇总表", "前台收银每日汇总表", "前台项目、产品汇总表",
                                  "前台项目、产品分类汇总表", "收入明细表", "收入统计表"}));
}

KORVANE_TEST_MAIN(tst_frmRB_SaleReports)

} // namespace tst_frmRB_SaleReports_unit
#include "tst_frmRB_SaleReports.moc"
