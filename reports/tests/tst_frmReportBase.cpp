// The coded report base through a small report over a table of its own:
// the page, the search with its bound condition, footers, sorting, the row
// height dialog, the chart command, export and the printed sheet.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/MoneyDelegate.h"
#include "reports/ui/fReprotGridSet.h"
#include "reports/ui/frmDrawChart.h"
#include "reports/ui/frmReportBase.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QChart>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_frmReportBase_unit {

namespace {

// A report of the base: bills filtered by name and date, in one of the
// three ways of placing the condition.
class TTestReport : public TfrmReportBase
{
public:
    // The filter box gets one name edit, and a click on the find button runs Search(). The tests
    // therefore start searches the way a user does, by clicking, and set the dates straight
    // through First and Last.
    explicit TTestReport(TReportSqlMode mode) : m_mode(mode)
    {
        auto* layout = new QVBoxLayout(FilterBox());
        m_name = new QLineEdit(FilterBox());
        layout->addWidget(m_name);
        connect(FindButton(), &QPushButton::clicked, this, [this] { Search(); });
    }

    // Rebuilds the condition and its readable line from the current filters, then hands over to
    // RunQuery(). SQL and line are put together side by side, so a filter added here has to extend
    // both or the page will describe a different result than it shows.
    void Search()
    {
        // Without this the clauses of the previous click would stay and be joined to the new ones,
        // so a search for another name would ask for both names at once and find nothing.
        Condition().Clear();
        SetConditionLine(QString());
        QString line;
        if (!m_name->text().isEmpty()) {
            // Only the placeholder name goes into the SQL text; what the user typed travels beside
            // it as a value. The clause starts with a space and "and" because it is placed behind
            // an existing where part.
            const QString name = Condition().NewName();
            Condition().Append(QStringLiteral(" and vhrName = ") + name, {{name, m_name->text()}});
            line += QStringLiteral("名称:") + m_name->text();
        }
        // A default QDate is invalid, so a report whose First was not set searches without a date
        // clause. Last has no check of its own and must be set together with First.
        if (First.isValid()) {
            Condition().AppendDateRange(QStringLiteral("dtmBillDate"), First, Last);
            line += QStringLiteral(" 单据日期:从") + First.toString("yyyy-MM-dd") + QStringLiteral(" 到 ") +
                    Last.toString("yyyy-MM-dd");
        }
        SetConditionLine(line);
        RunQuery();
    }

    // Picks the template for the mode, opens it and then dresses the result. When opening throws,
    // the lines after it are skipped, so the headings and footers of the earlier result are left
    // as they were.
    void RunQuery() override
    {
        ++Runs;
        // Drawing is switched off here and not switched on again in this method, not even on
        // success. The caller has to do it, which is what the RunSearch() check with HoldUpdates
        // looks at.
        if (HoldUpdates)
            Grid()->setUpdatesEnabled(false);
        QString templ;
        switch (m_mode) {
        case TReportSqlMode::Append:
            // The condition goes to the very end of this text, so it closes with "where 1=1" to
            // give a following " and ..." something to join. For the same reason there is no
            // "order by", and the rows come in the table's own order.
            templ = QStringLiteral(
                "select vhrBillCode, vhrName, dtmBillDate, decMoney from Report_TestBill where 1=1");
            break;
        case TReportSqlMode::Format:
            // In a format string a doubled per cent sign stands for a single one, and as a like
            // pattern either form matches any name that is not null. The clause filters nothing;
            // it makes the template carry a literal per cent sign next to its %s.
            templ = QStringLiteral("select vhrBillCode, vhrName, dtmBillDate, decMoney from Report_TestBill "
                                   "where vhrName like '%%' %s order by vhrBillCode");
            break;
        case TReportSqlMode::LookUp:
            // The marker stands directly behind "1=1" without a space, which works because each
            // clause brings its own leading space: "where 1=1 and vhrName = ..." with a filter,
            // plain "where 1=1" without one.
            templ = QStringLiteral("select vhrBillCode, vhrName, dtmBillDate, decMoney from Report_TestBill "
                                   "where 1=1[sLookUp] order by vhrBillCode");
            break;
        }
        // The bad text names a table that does not exist, so the database itself refuses it and
        // the failure takes the same way as a real one.
        OpenReportQuery(BadTemplate ? QStringLiteral("select nothing from nowhere") : templ, m_mode);
        // The headings follow the opening because a query model refuses a heading for a column it
        // does not have yet. The numbers are positions in the select list, which is the same in
        // all three templates.
        ReportQuery()->setHeaderData(0, Qt::Horizontal, QStringLiteral("单号"));
        ReportQuery()->setHeaderData(1, Qt::Horizontal, QStringLiteral("名称"));
        ReportQuery()->setHeaderData(2, Qt::Horizontal, QStringLiteral("日期"));
        ReportQuery()->setHeaderData(3, Qt::Horizontal, QStringLiteral("金额"));
        // Footers are addressed by field name, not by column position: a fixed text, a row count
        // and a sum.
        SetFooterText(QStringLiteral("vhrBillCode"), QStringLiteral("合计"));
        SetFooterCount(QStringLiteral("vhrName"));
        SetFooterSum(QStringLiteral("decMoney"));
    }

protected:
    // The title is set before the base's own FormShow() runs. It is therefore not there on a
    // report that has only been constructed, and the tests read the title label after show().
    void FormShow() override
    {
        SetReportTitle(QStringLiteral("测试单据报表"));
        TfrmReportBase::FormShow();
    }

public:
    using TfrmReportBase::ClearCondition;
    using TfrmReportBase::CloseResult;
    using TfrmReportBase::RunSearch;

    // First and last day of the range, both inclusive and whole: a bill at 23:59:59 on Last still
    // belongs to it, one at midnight of the next day does not.
    QDate First;
    QDate Last;
    // Makes the next RunQuery() fail. Tests set it after a good search, so that there is an
    // earlier result whose survival can be checked.
    bool BadTemplate = false;
    // The query stops the grid drawing while it reads, as long reports do.
    bool HoldUpdates = false;
    int Runs = 0;
    QLineEdit* m_name = nullptr;

private:
    TReportSqlMode m_mode;
};

// Returns the shown text of one column from the top row down, so that a single comparison covers
// the content, the number and the order of the rows.
QStringList column(const QAbstractItemModel* model, int c)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, c).data().toString();
    return values;
}

} // namespace

class tst_frmReportBase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageShowsTheReportsLabels();
    void searchWithoutFilterInEachMode_data();
    void searchWithoutFilterInEachMode();
    void filtersAreBoundAndDatesWhole();
    void queryErrorKeepsTheGrid();
    void searchStepsOfEveryReport();
    void chartCommandsFollowTheChartData();
    void titleSortsQueriesOnly();
    void rowHeightDialog();
    void exportWritesTheGridsRows();
    void printedSheet();
    void escCloses();

private:
    // Declared outside the slots section on purpose: QtTest runs private slots as tests, and this
    // is a helper that each test calls at the moment it wants rows.
    void seed();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// Runs before each test function and builds the surroundings anew: home, message recorder, the two
// data modules, then the table and the user. cleanup() takes them down in the opposite order, so
// an object added here needs its place there too.
void tst_frmReportBase::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    // Needs dm_Common to exist already. The export test depends on this step, since it goes
    // through the report's own export command.
    TGridExport::Install(dm_Common);
    TestSql::exec("CREATE TABLE Report_TestBill (intID INTEGER PRIMARY KEY, vhrBillCode TEXT, vhrName TEXT, "
                  "dtmBillDate TEXT, decMoney NUMERIC)");
    // Emptying the table first leaves exactly one company row, so the shop name the page shows can
    // only be the one inserted next.
    TestSql::exec("DELETE FROM UseCompany");
    TestSql::exec("INSERT INTO UseCompany (vhrName) VALUES ('丽人美发店')");
    TCurrentUser user;
    user.UserID = QStringLiteral("11");
    user.UserName = QStringLiteral("管理员");
    DMSys->SetCurrentUser(user);
}

void tst_frmReportBase::cleanup()
{
    // The chooser is static and the export test's lambda refers to that test's local path by
    // reference. Left in place, it would point at a dead variable in later tests.
    TGridExport::SetFileChooser(nullptr);
    delete dm_Common;
    // The globals outlive the objects, so they are set to null rather than left pointing at
    // deleted modules until the next init().
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Four rows that each catch something: the codes are out of order to make sorting visible, B001
// and B004 share a name, B003 and B004 lie on either side of midnight after March 10, and B002's
// name is full of quotes. The doubled quotes store it as x' or '1'='1. The sum is 300 + 25.5 +
// 1000 + 30 = 1355.5.
void tst_frmReportBase::seed()
{
    TestSql::exec(
        "INSERT INTO Report_TestBill (vhrBillCode, vhrName, dtmBillDate, decMoney) VALUES "
        "('B003', '烫发', '2024-03-10 23:59:59', 300), ('B001', '洗发', '2024-03-04 00:00:00', 25.5),"
        "('B002', 'x'' or ''1''=''1', '2024-03-05 12:00:00', 1000), "
        "('B004', '洗发', '2024-03-11 00:00:00', 30)");
}

void tst_frmReportBase::pageShowsTheReportsLabels()
{
    TTestReport report(TReportSqlMode::Format);
    QCOMPARE(report.windowTitle(), QStringLiteral("报表浏览"));
    QCOMPARE(report.ShopName(), QStringLiteral("丽人美发店"));
    QCOMPARE(report.Maker(), QStringLiteral("管理员"));
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.findChild<QLabel*>("LblTitle")->text(), QStringLiteral("测试单据报表"));
    QCOMPARE(report.findChild<QLabel*>("LblCompanyName")->text(), QStringLiteral("丽人美发店"));
    QCOMPARE(report.findChild<QLabel*>("LblMaker")->text(), QStringLiteral("管理员"));
    // The moment itself differs from run to run, so only the format is checked: text that does not
    // parse gives an invalid date.
    QVERIFY(QDateTime::fromString(report.findChild<QLabel*>("LblMakeDate")->text(), "yyyy-MM-dd HH:mm:ss")
                .isValid());
    QCOMPARE(report.FilterBox()->title(), QStringLiteral("条件"));
    QCOMPARE(report.FindButton()->text(), QStringLiteral("查 找(&F)"));
    QCOMPARE(report.Action("mnuPrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // No column chooser installed yet: its command is off.
    QVERIFY(!report.Action("mnuADCol")->isEnabled());

    seed();
    report.First = QDate(2024, 3, 4);
    report.Last = QDate(2024, 3, 10);
    report.FindButton()->click();
    // The leading space is expected. Search() puts it in front of the date part to separate it
    // from a name, and here the name is empty.
    QCOMPARE(report.findChild<QLabel*>("LblReportParam")->text(),
             QStringLiteral(" 单据日期:从2024-03-04 到 2024-03-10"));
    // Saves a picture of the page only when the variable names a folder; an ordinary run writes
    // nothing.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
        report.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/report.png"));
}

void tst_frmReportBase::searchWithoutFilterInEachMode_data()
{
    // The mode travels as an int, a type QtTest can store without registration, and is cast back
    // in the test.
    QTest::addColumn<int>("mode");
    QTest::newRow("append") << int(TReportSqlMode::Append);
    QTest::newRow("%s") << int(TReportSqlMode::Format);
    QTest::newRow("[sLookUp]") << int(TReportSqlMode::LookUp);
}

void tst_frmReportBase::searchWithoutFilterInEachMode()
{
    QFETCH(int, mode);
    // Braces are needed here. With round brackets the line would declare a function taking a
    // parameter called mode instead of creating a report.
    TTestReport report{TReportSqlMode(mode)};
    // The first search runs on an empty table: the footers must show a count of 0 and a sum of
    // ¥0.00 instead of staying blank. The same report then searches again after seed(), so old
    // footer values would show up.
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 0);
    QCOMPARE(report.Footer()->Text(QStringLiteral("vhrName")), QStringLiteral("记录数:0"));
    QCOMPARE(report.Footer()->Text(QStringLiteral("vhrBillCode")), QStringLiteral("合计"));
    QCOMPARE(report.Footer()->Text(QStringLiteral("decMoney")), QStringLiteral("¥0.00"));
    QCOMPARE(report.ConditionLine(), QString());

    seed();
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    QCOMPARE(report.Footer()->Text(QStringLiteral("vhrName")), QStringLiteral("记录数:4"));
    QCOMPARE(report.Footer()->Text(QStringLiteral("decMoney")), QStringLiteral("¥1,355.50"));
    QVERIFY(!report.ReportQuery()->lastError().isValid());
}

void tst_frmReportBase::filtersAreBoundAndDatesWhole()
{
    seed();
    TTestReport report(TReportSqlMode::LookUp);
    report.m_name->setText(QStringLiteral("x' or '1'='1"));
    report.FindButton()->click();
    // Only the row whose name equals the typed text is found. Pasted into the SQL, the same text
    // would read vhrName = 'x' or '1'='1' and bring back all four rows.
    QCOMPARE(column(report.ReportQuery(), 0), QStringList{"B002"});
    QCOMPARE(report.ConditionLine(), QStringLiteral("名称:x' or '1'='1"));

    report.m_name->setText(QStringLiteral("洗发"));
    report.First = QDate(2024, 3, 4);
    report.Last = QDate(2024, 3, 10);
    report.FindButton()->click();
    // Two rows carry this name, but B004 is dated March 11 at 00:00:00, just past the range. B001
    // at 00:00:00 on March 4 stays, which shows that the first day counts from its start.
    QCOMPARE(column(report.ReportQuery(), 0), QStringList{"B001"});
    report.m_name->clear();
    report.FindButton()->click();
    // With the name cleared only the dates filter. B003 at 23:59:59 on March 10 is in, B004 is
    // out, and the sum is 25.5 + 1000 + 300 = 1325.5.
    QCOMPARE(column(report.ReportQuery(), 0), QStringList({"B001", "B002", "B003"}));
    QCOMPARE(report.Footer()->Text(QStringLiteral("decMoney")), QStringLiteral("¥1,325.50"));
}

void tst_frmReportBase::queryErrorKeepsTheGrid()
{
    seed();
    TTestReport report(TReportSqlMode::Append);
    report.FindButton()->click();
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    report.BadTemplate = true;
    // RunQuery() is called directly because it lets the error through. RunSearch() would catch it
    // and show a message instead.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, report.RunQuery());
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    // No busy cursor may be left behind on the failing path; an override cursor stays for the
    // whole application until it is restored.
    QVERIFY(!QApplication::overrideCursor());
}

// The steps the reports' searches share: a fresh condition, the query run
// with its failure shown (the grid drawing again, its rows kept), and the
// result closed until the next search.
void tst_frmReportBase::searchStepsOfEveryReport()
{
    seed();
    TTestReport report(TReportSqlMode::Append);
    report.m_name->setText(QStringLiteral("洗发"));
    report.FindButton()->click();
    QVERIFY(!report.Condition().IsEmpty());
    QVERIFY(!report.ConditionLine().isEmpty());
    // Clause, bound values and readable line must go together. A value left without its
    // placeholder, or a line without its clause, would no longer match the query.
    report.ClearCondition();
    QVERIFY(report.Condition().IsEmpty());
    QVERIFY(report.Condition().Values().isEmpty());
    QCOMPARE(report.ConditionLine(), QString());

    // Runs the query with the condition as it stands and does not pass through Search(). The name
    // edit still holds its text, yet all four rows come because the condition is empty.
    report.RunSearch();
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    QVERIFY(m_boxes->messages.isEmpty());

    report.BadTemplate = true;
    // Now the query fails after it has switched the drawing off. RunSearch() has to show one
    // message, let the grid draw again and keep the four rows.
    report.HoldUpdates = true;
    report.RunSearch();
    QCOMPARE(m_boxes->messages.size(), 1);
    QVERIFY(!m_boxes->messages.at(0).isEmpty());
    QVERIFY(report.Grid()->updatesEnabled());
    QCOMPARE(report.ReportQuery()->rowCount(), 4);
    QVERIFY(!QApplication::overrideCursor());

    // Makes sure that the footer has text first; otherwise its being empty after CloseResult()
    // would prove nothing.
    QVERIFY(!report.Footer()->Text(QStringLiteral("decMoney")).isEmpty());
    report.CloseResult();
    QCOMPARE(report.ReportQuery()->rowCount(), 0);
    QCOMPARE(report.Footer()->Text(QStringLiteral("decMoney")), QString());
}

void tst_frmReportBase::chartCommandsFollowTheChartData()
{
    {
        TTestReport report(TReportSqlMode::Append);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        QVERIFY(!report.Action("TBtnDrawChart")->isVisible());
        QVERIFY(!report.Action("mnuDrawChart")->isVisible());
        report.DrawChart(); // nothing opens
    }
    seed();
    TTestReport report(TReportSqlMode::Append);
    // The chart commands are hidden in a report without chart data, so the source, label field and
    // series are set before the page is shown.
    report.ChartData = report.ReportQuery();
    report.ChartLabelField = QStringLiteral("vhrBillCode");
    report.ChartSeries = {{QStringLiteral("金额"), QStringLiteral("decMoney")}};
    report.ChartKind = 1;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.FindButton()->click();
    QVERIFY(report.Action("TBtnDrawChart")->isVisible());
    QVERIFY(report.Action("mnuDrawChart")->isVisible());
    QCOMPARE(report.Action("TBtnDrawChart")->text(), QStringLiteral("统计图"));
    QString chartTitle;
    // Starts at a value that no chart can give, so the comparison below also fails if the window
    // never opened.
    int series = -1;
    // Has to be set up before the command is triggered, because the chart window is modal and
    // trigger() returns only after it has closed. The handler copies what it needs, as the window
    // cannot be relied on afterwards.
    auto closer = whenModal<TfrmDrawChart>([&](TfrmDrawChart* w) {
        chartTitle = w->Frame()->Chart()->title();
        series = int(w->Frame()->Chart()->series().size());
        w->close();
    });
    report.Action("TBtnDrawChart")->trigger();
    QCOMPARE(chartTitle, QStringLiteral("测试单据报表"));
    QCOMPARE(series, 1);
    // Drawing the chart must leave the report's list of series as it was, so that the command can
    // be used again.
    QCOMPARE(report.ChartSeries.size(), 1);
}

void tst_frmReportBase::titleSortsQueriesOnly()
{
    seed();
    TTestReport report(TReportSqlMode::Append);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.FindButton()->click();
    QTableView* grid = report.Grid();
    const QStringList unsorted = column(grid->model(), 0);
    QCOMPARE(unsorted, QStringList({"B003", "B001", "B002", "B004"}));
    // Not a title button: nothing.
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), unsorted);
    // The field is given in capitals while the query calls it vhrBillCode, so names have to match
    // without regard to case.
    report.SetTitleButton(QStringLiteral("VHRBILLCODE"), true);
    // The header's signal is emitted directly, which spares the test from finding the title's
    // place on the screen. The first click sorts upwards, the second downwards.
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"B001", "B002", "B003", "B004"}));
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"B004", "B003", "B002", "B001"}));
    // The footer follows the shown grid.
    QCOMPARE(report.Footer()->Text(QStringLiteral("vhrName")), QStringLiteral("记录数:4"));

    // An in-memory result is not sorted by its title.
    QStandardItemModel memory(3, 1);
    // The heading is the field name, and the rows are filled as M3, M2, M1. An upward sort that
    // should not happen would therefore be seen at once.
    memory.setHeaderData(0, Qt::Horizontal, QStringLiteral("vhrBillCode"));
    for (int r = 0; r < 3; ++r)
        memory.setData(memory.index(r, 0), QStringLiteral("M%1").arg(3 - r));
    report.ShowMemoryResult(&memory);
    report.SetAllTitleButtons(true);
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"M3", "M2", "M1"}));
    // Rows the report read from the database into memory sort as a query.
    report.ShowRowsRead(&memory);
    // The indicator is hidden again so that the coming click counts as a first one and sorts
    // upwards, whatever the earlier sorting left behind.
    grid->horizontalHeader()->setSortIndicatorShown(false);
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"M1", "M2", "M3"}));
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"M3", "M2", "M1"}));
    // Shown as a plain in-memory result again: not sorted.
    report.ShowMemoryResult(&memory);
    emit grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(column(grid->model(), 0), QStringList({"M3", "M2", "M1"}));
    // The model is a local declared after the report and so is destroyed before it. The report has
    // to let go of it first.
    report.ShowMemoryResult(nullptr);
}

void tst_frmReportBase::rowHeightDialog()
{
    TTestReport report(TReportSqlMode::Append);
    const int before = report.Grid()->verticalHeader()->defaultSectionSize();
    // A height of 0 means that none has been set. The dialog then offers 15, and the grid keeps
    // the section size it already had.
    QCOMPARE(report.RowHeight(), 0);
    int offered = -1;
    auto cancel = whenModal<TfReprotGridSet>([&](TfReprotGridSet* d) {
        offered = d->HeightEdit()->value();
        QCOMPARE(d->windowTitle(), QStringLiteral("报表设置"));
        // The value is changed before the dialog is cancelled, to show that 40 is thrown away and
        // not merely that an untouched dialog changes nothing.
        d->HeightEdit()->setValue(40);
        d->reject();
    });
    report.Action("TBtnRowHeight")->trigger();
    QCOMPARE(offered, 15);
    QCOMPARE(report.RowHeight(), 0);
    QCOMPARE(report.Grid()->verticalHeader()->defaultSectionSize(), before);

    auto ok = whenModal<TfReprotGridSet>([&](TfReprotGridSet* d) {
        offered = d->HeightEdit()->value();
        d->HeightEdit()->setValue(12);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    report.Action("mnuGridRowHeight")->trigger();
    QCOMPARE(offered, 15);
    QCOMPARE(report.RowHeight(), 12);
    QCOMPARE(report.Grid()->verticalHeader()->defaultSectionSize(), 12);

    // The next time the set height is offered.
    int height = report.RowHeight();
    auto again = whenModal<TfReprotGridSet>([&](TfReprotGridSet* d) {
        offered = d->HeightEdit()->value();
        d->reject();
    });
    // The height is passed in and out through the same variable. On cancel the call returns false
    // and leaves the 12 as it was.
    QVERIFY(!TfReprotGridSet::Execute(height));
    QCOMPARE(offered, 12);
    QCOMPARE(height, 12);
}

void tst_frmReportBase::exportWritesTheGridsRows()
{
    seed();
    TTestReport report(TReportSqlMode::Format);
    report.FindButton()->click();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    // Takes the place of the file dialog: name and format are handed back through the references,
    // and true means that the user chose a file.
    TGridExport::SetFileChooser([&](QWidget*, QString& fileName, TGridExport::Format& format) {
        fileName = path;
        format = TGridExport::Csv;
        return true;
    });
    report.Action("TBtnExport")->trigger();
    QCOMPARE(m_boxes->messages, QStringList{"表格数据导出完成"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    // One line of titles plus one line for each row, here 1 + 4. Empty pieces are dropped by the
    // split, so a line break at the end of the file does not count.
    QCOMPARE(lines.size(), 1 + report.ReportQuery()->rowCount());
    for (const char* title : {"单号", "名称", "日期", "金额"})
        QVERIFY2(lines.first().contains(QString::fromUtf8(title)), qPrintable(lines.first()));
    // B003 was inserted first, but this template orders by code, so B001 has to follow the titles:
    // the file keeps the order of the grid.
    QVERIFY(lines[1].contains(QStringLiteral("B001")));
}

void tst_frmReportBase::printedSheet()
{
    seed();
    TTestReport report(TReportSqlMode::Format);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.First = QDate(2024, 3, 4);
    report.Last = QDate(2024, 3, 10);
    report.FindButton()->click();
    // Hides the date column for the check further down. It looks for 2024-03-05, B002's date: that
    // day lies inside the range but is not one of its ends, so the printed condition line cannot
    // contain it.
    report.Grid()->setColumnHidden(2, true);

    // To PDF, as the preview and the print do, every cell as the grid
    // shows it.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("sheet.pdf")));
    QCOMPARE(TGridPrinter::Print(&printer, report.Grid(),
                                 {report.ReportTitle(), report.ShopName(), report.ConditionLine()},
                                 report.Footer()->Texts()),
             1);
    // If there is no first page, value(0) gives an empty text and the checks fail normally instead
    // of reading past the end of the list.
    const QString text = TestFiles::PdfPages(printer.outputFileName()).value(0);
    for (const QString& part :
         {QStringLiteral("测试单据报表"), QStringLiteral("丽人美发店"),
          QStringLiteral("单据日期:从2024-03-04 到 2024-03-10"), QStringLiteral("单号"),
          QStringLiteral("B003"), QStringLiteral("记录数:3"), QStringLiteral("¥1,325.50")})
        QVERIFY2(text.contains(part), qPrintable(part));
    // Cells are compared in the form the grid shows them, not as raw values. Column 2 is left out
    // because it is hidden.
    for (int r = 0; r < report.Grid()->model()->rowCount(); ++r)
        for (int c : {0, 1, 3})
            QVERIFY2(text.contains(GridCellText(report.Grid(), report.Grid()->model()->index(r, c))),
                     qPrintable(text));
    // A hidden column is not printed.
    QVERIFY(!text.contains(QStringLiteral("2024-03-05")));
    QCOMPARE(TGridPrinter::PageText(1, 3), QStringLiteral("第 1 页  共 3 页"));

    // The preview draws the same sheet.
    bool previewed = false;
    // The preview blocks until it is closed, so its handler is armed before the command is
    // triggered.
    auto preview = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        previewed = true;
        QCOMPARE(d->windowTitle(), QStringLiteral("打印预览"));
        d->reject();
    });
    report.Action("TBtnPreview")->trigger();
    QVERIFY(previewed);

    // Many rows make several pages.
    for (int i = 0; i < 150; ++i)
        TestSql::exec("INSERT INTO Report_TestBill (vhrBillCode, vhrName, dtmBillDate, decMoney) VALUES "
                      "(?, '染发', '2024-03-06', 1)",
                      {QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))});
    // The 150 added rows are dated March 6, inside the range still set, so the repeated search
    // returns them with the three from before: 153 rows, too many for one page.
    report.FindButton()->click();
    QVERIFY(TGridPrinter::Print(&printer, report.Grid(), {report.ReportTitle(), QString(), QString()}, {}) >
            1);
}

void tst_frmReportBase::escCloses()
{
    TTestReport report(TReportSqlMode::Append);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QTest::keyClick(&report, Qt::Key_Escape);
    QVERIFY(!report.isVisible());
    // The report lives on the stack, so closing may only hide it. Showing it again proves that it
    // is still usable and lets the exit command be tried on the same page.
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.Action("TBtnExit")->trigger();
    QVERIFY(!report.isVisible());
}

KORVANE_TEST_MAIN(tst_frmReportBase)

} // namespace tst_frmReportBase_unit
#include "tst_frmReportBase.moc"
