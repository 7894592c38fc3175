// The employee item turnover window: employee column groups by the two
// splits, empty cells without rows, frozen columns and footer, resets on
// every filter change, the missing job, a stop while the worker reads, and
// its opener.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFooter.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "core/ui/frm_DateRangePanel.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/fm_EmployeeItemTurnoverTotal.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_fm_EmployeeItemTurnoverTotal_unit {

namespace {

// Returns the id of the row just inserted, so that seed() can use it as a key in later inserts.
// The query has to follow the insert directly on the same connection, because last_insert_rowid()
// reports that connection's latest insert.
int itemTurnoverRow(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Gives midnight of a day relative to today as text, so the rows fall inside or outside the
// window's date range on whatever day the test runs. An offset of -1 is yesterday.
QString itemTurnoverDay(int offset)
{
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd") + QStringLiteral(" 00:00:00");
}

// Saves a picture only when KORVANE_SCREENSHOTS is set. The result of save() is ignored, so a
// picture that cannot be written fails no test.
void itemTurnoverShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QStringList itemTurnoverTitles(const QStandardItemModel* model)
{
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// Relies on an item in every column of the row: item() returns null for a cell that was never set.
// Cells without figures therefore have to be items with empty text.
QStringList itemTurnoverRowTexts(const QStandardItemModel* model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->item(row, c)->text();
    return texts;
}

} // namespace

class tst_fm_EmployeeItemTurnoverTotal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void groupsOfTheJob();
    void jobWithoutEmployees();
    void changesResetTheColumns();
    void noJobChosen();
    void stoppedLoadResets();
    void openedByItsId();

private:
    void seed();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // Row ids that seed() fills in. QtTest runs all slots on one object, so they may still hold
    // the ids of an earlier test and are valid only after seed() has run in the same test.
    int m_stylists = 0, m_cashiers = 0, m_wang = 0, m_li = 0, m_wash = 0;
};

// Runs before each test. DMSys has to come before the other two modules, since dm_Common takes the
// database file name from its connection and dm_DAO is bound to that connection.
void tst_fm_EmployeeItemTurnoverTotal::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Runs after each test, also after a failed one. Deleting in the reverse order of init() keeps the
// connection alive until its users are gone, and the null assignments leave no global pointing at
// a deleted object.
void tst_fm_EmployeeItemTurnoverTotal::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Job "美发师": 王 (a wash today and yesterday) and 李 (a perm today); job
// "收银员" has nobody.
void tst_fm_EmployeeItemTurnoverTotal::seed()
{
    // Stops the jobs a new database already has, so that the job box offers only the two inserted
    // below and starts on the first of them.
    TestSql::exec("update BaseData set bitIsStoped = 1 where intParentID = 2");
    m_stylists =
        itemTurnoverRow("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '01', '美发师')");
    m_cashiers =
        itemTurnoverRow("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '02', '收银员')");
    m_wang = itemTurnoverRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E01', '王芳', ?)",
                             {m_stylists});
    // This employee has bitIsDel set to 1 and is still expected to get a column group, so the
    // window must not drop such employees from the job.
    m_li = itemTurnoverRow(
        "insert into Employee (vhrCode, vhrName, intJobID, bitIsDel) values ('E02', '李强', ?, 1)",
        {m_stylists});
    m_wash = itemTurnoverRow(
        "insert into ProductItem (vhrCode, vhrName, intDataType) values ('S01', '洗剪吹', 0)");
    const int perm =
        itemTurnoverRow("insert into ProductItem (vhrCode, vhrName, intDataType) values ('S02', '烫发', 0)");
    // Adds one day's figures of an employee for an item. The counts come as M, F, MS, FS, and the
    // turnover comes in two parts, t and ts, so that each split in the window has something to add
    // up differently.
    auto day = [](int employee, int item, int offset, int m, int f, int ms, int fs, double t, double ts,
                  double g) {
        itemTurnoverRow("insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M,"
                        " intGCount_F, intGCount_MS, intGCount_FS, decServeTurnover, decServeTurnover_S,"
                        " decServeGainMoney) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {employee, item, itemTurnoverDay(offset), m, f, ms, fs, t, ts, g});
    };
    day(m_wang, m_wash, 0, 1, 2, 0, 1, 120, 40.5, 16);
    day(m_wang, m_wash, -1, 1, 0, 0, 0, 30, 0, 3);
    day(m_li, perm, 0, 0, 1, 0, 0, 200, 0, 20);
}

void tst_fm_EmployeeItemTurnoverTotal::groupsOfTheJob()
{
    seed();
    Tfm_EmployeeItemTurnoverTotal w(DMSys->Connection());
    w.SetMinimumWait(0);
    w.show();
    QCOMPARE(w.JobBox()->currentData().toInt(), m_stylists);
    QVERIFY(!w.SplitSexBox()->isChecked());
    // With only this split on, each employee takes five columns: two counts, two turnovers and one
    // commission. Two employees make 3 + 2 * 5 = 13 columns.
    QVERIFY(w.SplitDesignatedBox()->isChecked());
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目数量: 0"));
    QVERIFY(!w.ExportButton()->isEnabled());

    w.GetButton()->click();
    // The load has ended by the time click() returns, so the test can read the results at once.
    QVERIFY(w.IsLoaded());
    QCOMPARE(w.EmployeeIds(), (QList<int>{m_wang, m_li}));
    QCOMPARE(itemTurnoverTitles(w.Model()),
             (QStringList{"项目编号", "项目名称", "项目分类", "王芳|客数|生客", "王芳|客数|点客",
                          "王芳|业绩|生客", "王芳|业绩|点客", "王芳|项目提成额", "李强|客数|生客",
                          "李强|客数|点客", "李强|业绩|生客", "李强|业绩|点客", "李强|项目提成额"}));
    // Today only; 李 has no row for the wash and 王 none for the perm.
    QCOMPARE(w.Model()->rowCount(), 2);
    // The first count is M + F = 1 + 2 = 3 and the second MS + FS = 0 + 1 = 1. Turnover stays in
    // its two parts, 120 and 40.5.
    QCOMPARE(itemTurnoverRowTexts(w.Model(), 0),
             (QStringList{"S01", "洗剪吹", "", "3", "1", "120", "40.5", "16", "", "", "", "", ""}));
    // A figure of zero is shown as empty text too: this row has MS, FS and the second turnover at
    // 0.
    QCOMPARE(itemTurnoverRowTexts(w.Model(), 1),
             (QStringList{"S02", "烫发", "", "", "", "", "", "", "1", "", "200", "", "20"}));
    // Column 8 is the first of the second employee's group, 3 + 5. The missing row must leave no
    // value at all behind the empty text, not a zero.
    QVERIFY(w.Model()->item(0, 8)->data(Qt::UserRole).isNull());
    QCOMPARE(GridFrozenCols(w.Grid()), 3);
    QVERIFY(w.Footer()->isVisible());
    // Column 5 is the first employee's first turnover and column 12 the second employee's
    // commission. Each has one filled row, so the sum equals that cell.
    QCOMPARE(w.Footer()->Text(5), QStringLiteral("120"));
    QCOMPARE(w.Footer()->Text(12), QStringLiteral("20"));
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目数量: 2"));
    // After a load the figures match the filters, so loading again stays disabled until a filter
    // changes.
    QVERIFY(w.ExportButton()->isEnabled() && !w.GetButton()->isEnabled());
    itemTurnoverShot(&w, QStringLiteral("fm_EmployeeItemTurnoverTotal"));

    // A check box after the load removes the groups; the next load builds
    // the new layout, here over every day.
    w.SplitSexBox()->setChecked(true);
    QCOMPARE(w.Model()->columnCount(), 3);
    QVERIFY(w.EmployeeIds().isEmpty());
    w.SplitDesignatedBox()->setChecked(false);
    w.DateFrame()->Select(TDateRangeChoice::All);
    w.GetButton()->click();
    QCOMPARE(itemTurnoverTitles(w.Model()).mid(3, 4),
             (QStringList{"王芳|客数|男", "王芳|客数|女", "王芳|业绩", "王芳|项目提成额"}));
    // Both days now count. Men are 1 + 0 + 1 + 0 = 2, women 2 + 1 + 0 + 0 = 3, turnover 120 + 40.5
    // + 30 + 0 = 190.5 and commission 16 + 3 = 19.
    QCOMPARE(itemTurnoverRowTexts(w.Model(), 0).mid(3, 4), (QStringList{"2", "3", "190.5", "19"}));
    itemTurnoverShot(&w, QStringLiteral("fm_EmployeeItemTurnoverTotal_sex"));
}

void tst_fm_EmployeeItemTurnoverTotal::jobWithoutEmployees()
{
    seed();
    Tfm_EmployeeItemTurnoverTotal w(DMSys->Connection());
    w.SetMinimumWait(0);
    w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_cashiers));
    w.GetButton()->click();
    // A job without employees still counts as loaded, but with no employee columns there is
    // nothing to freeze or to sum.
    QVERIFY(w.IsLoaded());
    QCOMPARE(w.Model()->columnCount(), 3);
    QCOMPARE(GridFrozenCols(w.Grid()), 0);
    QVERIFY(w.Footer()->isHidden());
    // No employee of the job has rows, so no item is listed.
    QCOMPARE(w.Model()->rowCount(), 0);
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目数量: 0"));
}

void tst_fm_EmployeeItemTurnoverTotal::changesResetTheColumns()
{
    seed();
    Tfm_EmployeeItemTurnoverTotal w(DMSys->Connection());
    w.SetMinimumWait(0);
    // The changes add up from one pass to the next, so each must really alter its control: setting
    // the value it already has would emit no change signal. From the job change on, the loads run
    // for the job without employees.
    const QList<std::function<void()>> changes = {
        [&] { w.SplitSexBox()->toggle(); },
        [&] { w.SplitDesignatedBox()->toggle(); },
        [&] { w.DateFrame()->Select(TDateRangeChoice::Week); },
        [&] { w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_cashiers)); },
        [&] { w.KindTabs()->setCurrentIndex(1); },
    };
    for (const auto& change : changes) {
        // Each pass loads again first, because the reset can only be seen on a loaded window.
        w.GetButton()->click();
        QVERIFY(w.IsLoaded());
        change();
        QVERIFY(!w.IsLoaded());
        QCOMPARE(w.Model()->columnCount(), 3);
        QCOMPARE(w.Model()->rowCount(), 0);
        QCOMPARE(GridFrozenCols(w.Grid()), 0);
        QVERIFY(w.Footer()->isHidden());
        QVERIFY(w.GetButton()->isEnabled() && !w.ExportButton()->isEnabled());
    }
    QCOMPARE(w.ItemKind(), 2);
    QCOMPARE(w.CategoryBox()->itemText(0), QStringLiteral("全部"));
}

void tst_fm_EmployeeItemTurnoverTotal::noJobChosen()
{
    TestSql::exec("update BaseData set bitIsStoped = 1 where intParentID = 2");
    Tfm_EmployeeItemTurnoverTotal w(DMSys->Connection());
    QCOMPARE(w.JobBox()->count(), 0);
    w.GetButton()->click();
    // The message recorder holds exactly this one text, and the window stays unloaded.
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("尚未指定工种")});
    QVERIFY(!w.IsLoaded());
}

void tst_fm_EmployeeItemTurnoverTotal::stoppedLoadResets()
{
    seed();
    // Adds 300000 rows for one employee, one item and today, so that reading them still goes on
    // when the timer below fires. The term (i % 5000) * 0 is always 0 and leaves the item id
    // unchanged.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000)"
                  " insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M,"
                  " decServeTurnover) select ?, ? + (i % 5000) * 0, ?, 1, i from n",
                  {m_wang, m_wash, itemTurnoverDay(0)});
    Tfm_DisposeWaitDlg dialog;
    // The window finds the waiting dialog through this global, so it has to be set before the load
    // starts.
    fm_DisposeWaitDlg = &dialog;
    Tfm_EmployeeItemTurnoverTotal w(DMSys->Connection());
    w.SetMinimumWait(0);
    // Fires while click() is still running the load, which is the only moment a stop can reach it.
    QTimer::singleShot(50, &dialog, [&] { dialog.StopWaiting(); });
    w.GetButton()->click();
    // Cleared before the checks, because a failing QCOMPARE returns at once and would leave the
    // global pointing at a destroyed local dialog.
    fm_DisposeWaitDlg = nullptr;
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("操作被人为中断")});
    QVERIFY(!w.IsLoaded());
    QCOMPARE(w.Model()->columnCount(), 3);
    QCOMPARE(w.Model()->rowCount(), 0);
    QVERIFY(w.EmployeeIds().isEmpty());
    QVERIFY(w.Grid()->isEnabled());
}

void tst_fm_EmployeeItemTurnoverTotal::openedByItsId()
{
    seed();
    QMap<int, TWindowOpener> openers;
    // Collects the openers by id instead of handing them to a main window.
    RegisterReportsWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(517));
    QString title;
    // Has to be armed before the opener is called, since that call returns only after the handler
    // has closed the window.
    auto window = whenModal<Tfm_EmployeeItemTurnoverTotal>([&](Tfm_EmployeeItemTurnoverTotal* w) {
        title = w->windowTitle();
        w->close();
    });
    TWindowRequest request{517, 1, QString()};
    QVERIFY(openers.value(517)(request));
    QCOMPARE(title, QStringLiteral("员工项目业绩汇总表"));
}

KORVANE_TEST_MAIN(tst_fm_EmployeeItemTurnoverTotal)

} // namespace tst_fm_EmployeeItemTurnoverTotal_unit
#include "tst_fm_EmployeeItemTurnoverTotal.moc"
