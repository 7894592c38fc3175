// The wage window with its calculation and posting dialogs, and the wage
// item amounts window, offscreen.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/testsupport/XlsxSheet.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "staff/DM_Employee.h"
#include "staff/ui/fm_EmployeeWageItemSetting.h"
#include "staff/ui/frmAccountMonthSet.h"
#include "staff/ui/frmEmployeeWage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace tst_WageWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Matches the intID of the 发型师 job that init() inserts into BaseData. The employees made below all
// get it, which is why filtering on the other job, 1030, later leaves an empty list.
constexpr int kWageStylist = 1020;

// Saves a picture only when the environment variable names a directory, and otherwise does
// nothing. The outcome of the save is not checked, so no test result depends on it.
void wageShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Adds an active employee in department 1050 and returns the new key. The key is read back as the
// largest intID, which holds because the row just inserted is the newest one in a database that
// the test fills alone.
int wageWindowEmployee(const QString& code, const QString& name, double basePay)
{
    exec("insert into Employee (vhrCode, vhrName, intJobID, intDeptID, decBasePay, bitIsDel, intStatus)"
         " values (?, ?, ?, 1050, ?, 0, 1)",
         {code, name, kWageStylist, basePay});
    return value("select max(intID) from Employee").toInt();
}

// Reads the display text of each column, so comparisons see amounts as the operator does,
// "3000.00" rather than 3000. Callers that care only about the wage items and the total cut the
// list with mid(10).
QStringList gridRow(QAbstractItemModel* model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->index(row, c).data().toString();
    return out;
}

} // namespace

// Drives the real windows against a database built anew for each test. Dialogs are answered by
// whenModal handlers and message boxes by the scripted messenger, so nothing waits for an
// operator. Results are checked twice where it matters: in the grid and in the stored rows.
class tst_WageWindows : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function, and once more for each row of a
    // _data table, so no test or row sees what another one stored. A slot ending in _data is not a
    // test but supplies the rows for the slot of the same name.
    void init();
    void cleanup();

    void calculateAllAndSave();
    void typedCellStaysWithItsGrid_data();
    void typedCellStaysWithItsGrid();
    void calculatingSwitchesToCurrentPeriod();
    void footerCaptionStaysWhenScrolledSideways();
    void closeAsksToSave_data();
    void closeAsksToSave();
    void postingWizard();
    void postingChoosesTheNextMonthFirst_data();
    void postingChoosesTheNextMonthFirst();
    void postedOnAnotherWorkstation();
    void rowEditedOnAnotherWorkstation();
    void refusedSaveKeepsTheWindow_data();
    void refusedSaveKeepsTheWindow();
    void readOnlyWindow();
    void itemAmountsWindow();
    void itemAmountsReadOnly();

private:
    // Held by pointer so that init() can build both afresh and cleanup() can end them at a chosen
    // moment, after the global data modules are gone.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

// Builds the fixture in order of dependence: the test home and the messenger first, then DMSys,
// whose connection dm_DAO is bound to, then DM_Employee. With the rows below and no attendance
// entries, a base pay of 3000 gives 3000 + 100 - 20 = 3080, the total most tests expect.
void tst_WageWindows::init()
{
    m_home = std::make_unique<TestHome>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Employee = new TDM_Employee;
    DMSys->SetCanNewAttendance(false);
    // 1020 and 1030 are jobs and 1050 is a department; the parent ID tells them apart, since
    // intType is 2 for each of them.
    exec("insert into BaseData (intID, intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) values"
         " (1020, 2, 2, '01', '发型师', 1, 0), (1030, 2, 2, '02', '助理', 2, 0), (1050, 1, 2, '01', "
         "'美发部', 1, 0)");
    // One posted month, one open current month and one open month after it. June is therefore what
    // LoadCurrentPeriod() shows, May serves as the read-only case, and July is ready to become
    // current when June is posted.
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis) "
         "values"
         " (2024, 5, '2024-05-01', 1, 0), (2024, 6, '2024-06-01', 0, 1), (2024, 7, '2024-07-01', 0, 0)");
    // intIsAdd carries the sign: the first item adds 100, the second has -1 and appears in the
    // sheet as -20.00. Their keys Item1 and Item2 are also the column names in Employee_Wage.
    exec("insert into WageItem (vhrCode, vhrName, vhrKey, intIsAdd, decMoney, intShowNO, bitIsStop)"
         " values ('01', '全勤奖', 'Item1', 1, 100, 1, 0), ('02', '迟到罚款', 'Item2', -1, 20, 2, 0)");
}

// Tears down in the reverse order of init(), so that dm_DAO goes before the DMSys whose connection
// it was given. The globals are set to null so that no stale pointer is left between tests.
void tst_WageWindows::cleanup()
{
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_messenger.reset();
    m_home.reset();
}

// Follows one sheet from calculation through a hand edit and saving to the export, with two
// employees so that the footer sums and the row order can be checked as well.
void tst_WageWindows::calculateAllAndSave()
{
    const int ann = wageWindowEmployee("01", "王丽", 3000);
    wageWindowEmployee("02", "李娜", 2500);
    // An audited deduction of 20 inside June for the first employee only. It shows up in column 9
    // and makes her total 3000 - 20 + 100 - 20 = 3060, while the second employee gets 2500 + 100 -
    // 20 = 2580.
    exec("insert into CheckWorkLog (intEmployeeID, intProperty, decCWMoney, dtmFactTime, intAuditing)"
         " values (?, -1, 20, '2024-06-15 09:00:00', 1)",
         {ann});
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    QCOMPARE(window.StatusText(7), QString("2024年6月"));
    // The handler has to be in place before the menu action is triggered, because the trigger does
    // not return until the modal dialog is closed. It also checks that the dialog proposes the
    // current period.
    auto calc = whenModal<TfrmEmployeeWageCalc>([](TfrmEmployeeWageCalc* d) {
        QCOMPARE(d->edtYear->text() + '|' + d->edtMonth->text(), QString("2024|6"));
        d->btnCalc->click();
    });
    window.mnuCalcAll->trigger();
    QAbstractItemModel* model = window.grid->model();
    QCOMPARE(model->rowCount(), 2);
    // Columns used throughout these tests: 4 is the base pay, 9 the attendance money, 10 and 11
    // the two wage items, 12 the total.
    QCOMPARE(gridRow(model, 0), (QStringList{"2024", "6", "01", "王丽", "3000.00", "0.00", "0.00", "0.00",
                                             "0.00", "-20.00", "100.00", "-20.00", "3060.00"}));
    QCOMPARE(window.footer->Text(0), QString("合计"));
    // 3060 + 2580 = 5640, the sum of the total column with currency sign and thousands separator.
    QCOMPARE(window.footer->Text(12), QString("￥5,640.00"));
    QCOMPARE(window.StatusText(3), QString("2 人"));
    QCOMPARE(window.StatusText(5), QString("修改"));
    window.show();
    wageShot(&window, "wage-sheet");

    // A hand edit of a wage item cell moves the total.
    QVERIFY(model->setData(model->index(1, 10), "50"));
    // The item went from 100 to 50, so the total falls from 2580 to 2530 at once, before anything
    // is saved.
    QCOMPARE(model->index(1, 12).data().toString(), QString("2530.00"));
    // Base pay comes from the employee record and cannot be typed over in the sheet, unlike the
    // wage item cells.
    QVERIFY(!(model->flags(model->index(1, 4)) & Qt::ItemIsEditable));
    window.mnuSave->trigger();
    QCOMPARE(m_messenger->messages.last(), QString("保存成功！"));
    // Proves that the hand-edited total was stored, not the one first calculated.
    QCOMPARE(rows("select vhrEmployeeName, decTotal from Employee_Wage order by vhrEmployeeCode"),
             (QStringList{"王丽|3060", "李娜|2530"}));

    // Export to Excel through the grid helper.
    QTemporaryDir dir;
    const QString file = dir.filePath("wages.xlsx");
    // Stands in for the file dialog, which would otherwise wait for a choice. The lambda refers to
    // local variables of this test.
    TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
        name = file;
        format = TGridExport::Excel;
        return true;
    });
    window.mnuExcel->trigger();
    // The chooser is set on the class, not on this window, so it must be cleared before the locals
    // it refers to go out of scope.
    TGridExport::SetFileChooser({});
    const QList<QStringList> sheet = ReadXlsxSheet(file);
    // A header row and one row for each of the two employees. The value(3) calls below give an
    // empty string if a row is too short, so a missing column shows as a failed comparison and not
    // as a crash.
    QVERIFY(sheet.size() >= 3);
    QCOMPARE(sheet.at(0).value(3), QString("员工姓名"));
    QCOMPARE(sheet.at(1).value(3), QString("王丽"));
    window.hide();
}

void tst_WageWindows::typedCellStaysWithItsGrid_data()
{
    // The value picks the branch that ends the edit: two rows leave the cell by key, two use a
    // menu action while the editor is still open.
    QTest::addColumn<QString>("then");
    QTest::newRow("Tab") << "tab";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("保存 with the cell open") << "save";
    QTest::newRow("计算 with the cell open") << "calc";
}

// A wage item typed into the sheet's cell, then Tab, Enter, 保存 or 计算:
// the cell's editor is handed to its own grid only; no warning of an editor
// committed to a view that does not own it.
void tst_WageWindows::typedCellStaysWithItsGrid()
{
    QFETCH(QString, then);
    // Set before the window exists, so that a matching warning at any later point fails the test.
    // Qt merely logs such warnings, and the cell's value could still come out right.
    QTest::failOnWarning(QRegularExpression("commitData|closeEditor|does not belong"));
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    auto calc = whenModal<TfrmEmployeeWageCalc>([](TfrmEmployeeWageCalc* d) { d->btnCalc->click(); });
    window.mnuCalcAll->trigger();
    window.show();
    // The editor is found through the application's focus widget, which works only once this
    // window is active; hence the wait before the cell is opened.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView* grid = window.grid;
    const QModelIndex cell = grid->model()->index(0, 10);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // Opening the cell moves the focus into its editor. If the focus were still on the grid, the
    // keys would go to the grid and the rest would test nothing.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, "50");
    if (then == "tab") {
        QTest::keyClick(editor, Qt::Key_Tab);
    } else if (then == "enter") {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (then == "save") {
        window.mnuSave->trigger();
    } else {
        // A second calculation opens its dialog again and needs a handler of its own.
        auto again = whenModal<TfrmEmployeeWageCalc>([](TfrmEmployeeWageCalc* d) { d->btnCalc->click(); });
        window.mnuCalcAll->trigger();
    }
    // Focus moves on, as the operator clicks elsewhere.
    QApplication::processEvents();
    window.setFocus();
    QApplication::processEvents();
    // Calculating again may replace what was typed, so in that case only the absence of warnings
    // is tested. In the other three the typed 50 must have reached the model.
    if (then != "calc")
        QCOMPARE(grid->model()->index(0, 10).data().toString(), QString("50.00"));
    window.hide();
}

// The sheet scrolled sideways to its last column keeps the footer's "合计"
// where it was, drawn, beside the sums that scrolled into view.
void tst_WageWindows::footerCaptionStaysWhenScrolledSideways()
{
    wageWindowEmployee("01", "王丽", 3000);
    wageWindowEmployee("02", "李娜", 2500);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    auto calc = whenModal<TfrmEmployeeWageCalc>([](TfrmEmployeeWageCalc* d) { d->btnCalc->click(); });
    window.mnuCalcAll->trigger();
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = window.grid->horizontalScrollBar();
    // The scroll range is known only after the shown window has been laid out, so this retries
    // instead of checking once. A range of zero would mean that there is nothing to scroll and the
    // test would prove nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    TGridFooter* footer = window.footer;
    // Recorded before scrolling and used again for the second picture, so both grabs cover the
    // same pixels of the footer.
    const QRect before = footer->CellRect(0);
    QVERIFY(footer->rect().contains(before));
    const QImage shownBefore = footer->grab(before).toImage();

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(footer->Text(0), QString("合计"));
    QCOMPARE(footer->CellRect(0), before);
    const QImage shownAfter = footer->grab(before).toImage();
    QCOMPARE(shownAfter, shownBefore);
    // Something is written there: pixels inside the cell differ from the
    // footer's background.
    const QColor background = footer->palette().color(QPalette::ToolTipBase);
    int written = 0;
    // Leaves out three pixels on each side so that a border line does not count as writing. The
    // two pictures being equal is not enough, since two blank cells would be equal too.
    for (int y = 3; y < shownAfter.height() - 3; ++y)
        for (int x = 3; x < shownAfter.width() - 3; ++x)
            if (shownAfter.pixelColor(x, y) != background)
                ++written;
    QVERIFY(written > 0);
    // The last column's sum is in view now, right of the caption, and no
    // sum is cut short.
    const int last = window.grid->model()->columnCount() - 1;
    QVERIFY(footer->rect().contains(footer->CellRect(last)));
    QVERIFY(footer->CellRect(last).left() >= before.right());
    // 3080 + 2580 = 5660; this test has no attendance deduction.
    QCOMPARE(footer->Text(last), QString("￥5,660.00"));
    // The text must fit into its cell with six pixels to spare, in each column, including those
    // scrolled out of view.
    for (int c = 0; c <= last; ++c)
        QVERIFY2(footer->fontMetrics().horizontalAdvance(footer->Text(c)) <= footer->CellRect(c).width() - 6,
                 qPrintable(footer->Text(c)));
    wageShot(&window, "wage-sheet-scrolled");
    window.hide();
}

// Opens the posted month May and then asks for a calculation. The window has to move to the
// current month June and calculate there, leaving May untouched.
void tst_WageWindows::calculatingSwitchesToCurrentPeriod()
{
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    // Setting the month alone does not load anything here; OpenSheet() reads the year, the month
    // and the selected tree item.
    window.edtMonth->setValue(5);
    window.tree->setCurrentItem(window.tree->topLevelItem(0));
    window.OpenSheet();
    QCOMPARE(window.lblCaption->text(), QString("2024年5月 工资表"));
    QCOMPARE(window.StatusText(5), QString("已结转"));
    window.mnuCalcThis->trigger();
    QCOMPARE(window.ShownMonth(), 6);
    QCOMPARE(window.lblCaption->text(), QString("2024年6月 工资表"));
    QCOMPARE(window.Model()->rowCount(), 1);
    QCOMPARE(window.Model()->index(0, 12).data().toString(), QString("3080.00"));
    // Nothing was written into the posted month.
    QCOMPARE(value("select count(*) from Employee_Wage where intAccountPeriod = 5").toInt(), 0);
}

void tst_WageWindows::closeAsksToSave_data()
{
    // The answer travels as a plain int and is turned back into a button in the test. A stored
    // value of "-" stands for no saved total.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cancel keeps the window") << int(IMessenger::Cancel) << false << "-";
    QTest::newRow("no closes unsaved") << int(IMessenger::No) << true << "-";
    QTest::newRow("yes saves") << int(IMessenger::Yes) << true << "3080";
}

void tst_WageWindows::closeAsksToSave()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    // Tab 1 differs from an unset value, so the profile entry checked at the end can only come
    // from closing this window.
    window.tabGroups->setCurrentIndex(1);
    window.SelectGroup(window.tree->topLevelItem(0)->child(0));
    // Calculates without saving, which leaves the sheet changed and makes close() ask.
    window.mnuCalcThis->trigger();
    window.show();
    m_messenger->scriptAnswers({IMessenger::Button(answer)});
    // close() returns whether the window accepted it, so a cancelled question gives false and the
    // window stays visible.
    QCOMPARE(window.close(), closed);
    QCOMPARE(m_messenger->questions, QStringList{"是否保存当前数据？"});
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(rows("select decTotal from Employee_Wage"), QStringList{stored});
    // Closing remembers the tab.
    QCOMPARE(value("select vhrValue from BasicData_SystemProfile where vhrKey = '职工分类'").toString(),
             closed ? QString("1") : QString());
    window.hide();
}

void tst_WageWindows::postingWizard()
{
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    // Nothing calculated yet: refused.
    m_messenger->setDefaultAnswer(IMessenger::Ok);
    {
        // The refused posting leaves the wizard open, so the handler rejects it; otherwise the
        // trigger below would not return. The braces end this handler before the next one is made.
        auto post = whenModal<TfrmEmployeeWageAccount>([](TfrmEmployeeWageAccount* d) {
            d->btnPost->click();
            d->reject();
        });
        window.mnuAccount->trigger();
    }
    QCOMPARE(m_messenger->messages.last(), QString("没有计算或没有找到当前期间的工资数据，不能结转！"));
    QCOMPARE(m_messenger->questionTitles.last(), QString("工资结转：当前期间【2024年6月】"));
    window.mnuCalcThis->trigger();
    window.mnuSave->trigger();
    {
        // No reject() here: a successful posting closes the wizard by itself.
        auto post =
            whenModal<TfrmEmployeeWageAccount>([](TfrmEmployeeWageAccount* d) { d->btnPost->click(); });
        window.mnuAccount->trigger();
    }
    QCOMPARE(m_messenger->messages.last(), QString("工资结转成功！"));
    // July already exists and is open, so it becomes the current month without any question about
    // the period.
    QCOMPARE(window.ShownMonth(), 7);
    QCOMPARE(window.StatusText(7), QString("2024年7月"));
    // The posted month is read-only; saving it does nothing.
    window.edtMonth->setValue(6);
    window.OpenSheet();
    QVERIFY(!window.Sheet().CanChange());
    QVERIFY(!(window.Model()->flags(window.Model()->index(0, 10)) & Qt::ItemIsEditable));
    QVERIFY(!window.SaveSheet());
}

// June is posted while no open July follows it but a later month is stored
// last: the month to make current is the operator's choice. It is asked for
// before the posting's unit opens; cancelling it posts nothing.
void tst_WageWindows::postingChoosesTheNextMonthFirst_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("periods"); // month|posted|current
    QTest::addColumn<QString>("shown");
    // When July is chosen, its missing row is created and made current, and September stays as it
    // was. When the choice is cancelled, the expected message is the one left by the earlier save,
    // which shows that the wizard reported nothing after it.
    QTest::newRow("July chosen") << true << "工资结转成功！,并自动创建了新的结转期间！"
                                 << QStringList{"5|1|0", "6|1|0", "7|0|1", "9|0|0"} << "2024年7月";
    QTest::newRow("choice cancelled")
        << false << "保存成功！" << QStringList{"5|1|0", "6|0|1", "9|0|0"} << "2024年6月";
}

void tst_WageWindows::postingChoosesTheNextMonthFirst()
{
    QFETCH(bool, choose);
    QFETCH(QString, message);
    QFETCH(QStringList, periods);
    QFETCH(QString, shown);
    // Produces the gap: the month after June is gone and a later one, September, exists, so the
    // next month cannot simply be taken from the table.
    exec("delete from AccountMonth where intAccountPeriod = 7");
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (2024, 9, '2024-09-01', 0, 0)");
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    window.mnuCalcThis->trigger();
    window.mnuSave->trigger();
    m_messenger->setDefaultAnswer(IMessenger::Ok);
    int chosen = 0;
    // Both handlers are set up in advance because the dialogs nest: the click on the posting
    // button in the wizard opens the period choice on top of it.
    auto choice = whenModal<TfrmWageAccountPeriod>([&](TfrmWageAccountPeriod* d) {
        ++chosen;
        d->edtYear->setValue(2024);
        d->cbMonth->setCurrentIndex(d->cbMonth->findData(7));
        (choose ? d->btnOK : d->btnCancel)->click();
    });
    // After a successful posting the wizard is already closed. After a cancelled choice it is
    // still visible and must be rejected for the trigger to return.
    auto post = whenModal<TfrmEmployeeWageAccount>([](TfrmEmployeeWageAccount* d) {
        d->btnPost->click();
        if (d->isVisible())
            d->reject();
    });
    window.mnuAccount->trigger();
    QCOMPARE(chosen, 1);
    QCOMPARE(m_messenger->messages.last(), message);
    QCOMPARE(
        rows("select intAccountPeriod, intIsPost, intIsThis from AccountMonth order by intAccountPeriod"),
        periods);
    QCOMPARE(window.StatusText(7), shown);
}

// The sheet of June stays open on this workstation while another one posts
// June: the save, the rows brought up to date by a click in the tree, and a
// second posting write nothing into the posted month.
void tst_WageWindows::postedOnAnotherWorkstation()
{
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    window.mnuCalcThis->trigger();
    window.mnuSave->trigger();
    QCOMPARE(rows("select intAccountPeriod, decTotal from Employee_Wage"), QStringList{"6|3080"});
    QAbstractItemModel* model = window.grid->model();
    // An unsaved edit made while June is still open; the save further down has to discard it, not
    // write it.
    QVERIFY(model->setData(model->index(0, 10), "500"));

    // Writes to the same database without the window being told, as a second workstation would.
    OtherProgram other;
    other.exec("update AccountMonth set intIsPost = 1, intIsThis = 0 where intAccountPeriod = 6");
    other.exec("update AccountMonth set intIsThis = 1 where intAccountPeriod = 7");

    window.mnuSave->trigger();
    QCOMPARE(m_messenger->messages.last(), QString("工资结转后，将不能修改当前期间的数据和工资！"));
    // Item1 is still 100, so the 500 typed before the other posting did not reach the posted
    // month.
    QCOMPARE(rows("select intAccountPeriod, Item1, decTotal from Employee_Wage"), QStringList{"6|100|3080"});
    // The sheet shows the posted rows, read-only.
    QVERIFY(!window.Sheet().CanChange());
    QCOMPARE(window.StatusText(5), QString("已结转"));
    QCOMPARE(window.StatusText(7), QString("2024年7月"));
    // The model pointer taken before the refused save is read again here, so the window must
    // refill its model and not replace it.
    QCOMPARE(model->index(0, 10).data().toString(), QString("100.00"));
    QVERIFY(!(model->flags(model->index(0, 10)) & Qt::ItemIsEditable));
    window.show();
    wageShot(&window, "wage-posted-elsewhere");
    window.hide();

    // July is posted there too: a new employee gets no row in it; the click
    // brings the month that is current now up to date.
    other.exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost,"
               " intIsThis) values (2024, 8, '2024-08-01', 0, 0)");
    other.exec("update AccountMonth set intIsPost = 1, intIsThis = 0 where intAccountPeriod = 7");
    other.exec("update AccountMonth set intIsThis = 1 where intAccountPeriod = 8");
    wageWindowEmployee("02", "李娜", 2500);
    // Selecting a group also brings the current month's rows up to date in the database. The
    // window still believed July to be current, so it has to read the period again first.
    window.SelectGroup(window.tree->topLevelItem(0));
    // June keeps its single row, July has none, and August gets both employees, including the one
    // added after June was posted.
    QCOMPARE(rows("select intAccountPeriod, vhrEmployeeName from Employee_Wage order by intID"),
             (QStringList{"6|王丽", "8|王丽", "8|李娜"}));
    QCOMPARE(window.StatusText(7), QString("2024年8月"));
}

// Desk B edits the row by hand while desk A has edited it: desk A's save
// is refused by name, stores nothing, and the sheet shows the rows as
// stored; desk A may then edit and save again.
void tst_WageWindows::rowEditedOnAnotherWorkstation()
{
    wageWindowEmployee("01", "王丽", 3000);
    wageWindowEmployee("02", "李娜", 2500);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    window.mnuCalcThis->trigger();
    window.mnuSave->trigger();
    // The state both desks start from: 3000 + 100 - 20 and 2500 + 100 - 20.
    QCOMPARE(rows("select Item1, Item2, decTotal from Employee_Wage order by vhrEmployeeCode"),
             (QStringList{"100|-20|3080", "100|-20|2580"}));
    QAbstractItemModel* model = window.grid->model();
    // Edits both rows although the other desk will change only the first, to show that a refused
    // save is refused as a whole.
    QVERIFY(model->setData(model->index(0, 10), "500"));
    QVERIFY(model->setData(model->index(1, 10), "300"));

    OtherProgram other;
    other.exec("update Employee_Wage set Item2 = -50, decTotal = 3050 where vhrEmployeeName = '王丽'");

    window.mnuSave->trigger();
    QCOMPARE(m_messenger->messages.last(),
             QString("2024年6月员工【王丽】的工资已被其他工作站修改，请重新打开"));
    // The second employee's 300 is missing too: one conflicting row keeps the entire sheet from
    // being stored.
    QCOMPARE(rows("select Item1, Item2, decTotal from Employee_Wage order by vhrEmployeeCode"),
             (QStringList{"100|-50|3050", "100|-20|2580"}));
    QCOMPARE(gridRow(model, 0).mid(10), (QStringList{"100.00", "-50.00", "3050.00"}));
    QCOMPARE(gridRow(model, 1).mid(10), (QStringList{"100.00", "-20.00", "2580.00"}));
    // The status is back from 修改 to 未结转, so the reloaded sheet counts as unchanged.
    QCOMPARE(window.StatusText(5), QString("未结转"));
    window.show();
    wageShot(&window, "wage-row-edited-elsewhere");
    window.hide();

    QVERIFY(model->setData(model->index(0, 10), "500"));
    window.mnuSave->trigger();
    QCOMPARE(m_messenger->messages.last(), QString("保存成功！"));
    // 3000 + 500 - 50 = 3450: the new edit builds on the other desk's -50 and does not bring back
    // the old -20.
    QCOMPARE(rows("select Item1, Item2, decTotal from Employee_Wage order by vhrEmployeeCode"),
             (QStringList{"500|-50|3450", "100|-20|2580"}));
}

// Desk A answers 是 to the save question when posting or closing, and the
// save is refused because desk B changed a row meanwhile: desk A stays in
// the window (no posting wizard, not closed) on the rows as stored, and
// nothing of its edit is stored. Answering 是 again after editing the
// reloaded sheet then goes on.
void tst_WageWindows::refusedSaveKeepsTheWindow_data()
{
    QTest::addColumn<bool>("posting");
    QTest::newRow("posting") << true;
    QTest::newRow("closing") << false;
}

void tst_WageWindows::refusedSaveKeepsTheWindow()
{
    QFETCH(bool, posting);
    wageWindowEmployee("01", "王丽", 3000);
    TfrmEmployeeWage window;
    QVERIFY(window.LoadCurrentPeriod());
    window.mnuCalcThis->trigger();
    window.mnuSave->trigger();
    QAbstractItemModel* model = window.grid->model();
    QVERIFY(model->setData(model->index(0, 10), "500"));
    window.show();

    OtherProgram other;
    other.exec("update Employee_Wage set Item2 = -50, decTotal = 3050 where vhrEmployeeName = '王丽'");

    int wizards = 0;
    // Runs one attempt, by posting or by closing, with a single 是 scripted for the save question.
    // It returns whether the window closed, which is false for posting; there the wizard counter
    // tells whether the attempt went on.
    const auto goOn = [&] {
        m_messenger->scriptAnswers({IMessenger::Yes});
        if (!posting)
            return window.close();
        auto post = whenModal<TfrmEmployeeWageAccount>([&wizards](TfrmEmployeeWageAccount* d) {
            ++wizards;
            d->reject();
        });
        window.mnuAccount->trigger();
        return false;
    };
    QVERIFY(!goOn());
    QCOMPARE(m_messenger->questions.last(), QString("是否保存当前数据？"));
    QCOMPARE(m_messenger->messages.last(),
             QString("2024年6月员工【王丽】的工资已被其他工作站修改，请重新打开"));
    // The wizard must not open after a refused save, as posting would then go on with rows the
    // operator has not seen.
    QCOMPARE(wizards, 0);
    QVERIFY(window.isVisible());
    QCOMPARE(rows("select Item1, Item2, decTotal from Employee_Wage"), QStringList{"100|-50|3050"});
    QCOMPARE(value("select intIsPost from AccountMonth where intAccountPeriod = 6").toInt(), 0);
    QCOMPARE(gridRow(model, 0).mid(10), (QStringList{"100.00", "-50.00", "3050.00"}));

    // The edit made again on the sheet as stored is saved, and 是 goes on.
    QVERIFY(model->setData(model->index(0, 10), "500"));
    // The reloaded rows no longer conflict, so the same steps now pass: posting opens the wizard
    // once, closing really closes the window.
    const bool closed = goOn();
    QCOMPARE(m_messenger->messages.last(), QString("保存成功！"));
    QCOMPARE(rows("select Item1, Item2, decTotal from Employee_Wage"), QStringList{"500|-50|3450"});
    QCOMPARE(wizards, posting ? 1 : 0);
    QCOMPARE(closed, !posting);
    window.hide();
}

void tst_WageWindows::readOnlyWindow()
{
    wageWindowEmployee("01", "王丽", 3000);
    // The argument opens the window for viewing only.
    TfrmEmployeeWage window(true);
    QVERIFY(window.LoadCurrentPeriod());
    for (QAction* a : {window.mnuSave, window.mnuCalc, window.mnuCalcThis, window.mnuCalcAll,
                       window.mnuAccount, window.mnuAccountMonthSet})
        QVERIFY(!a->isEnabled());
    // Calls the window's methods directly, past the disabled menu items. Selecting a group writes
    // missing rows in a writable window, so here the table has to stay empty.
    window.SelectGroup(window.tree->topLevelItem(0));
    window.CalcListed();
    QCOMPARE(value("select count(*) from Employee_Wage").toInt(), 0);
}

void tst_WageWindows::itemAmountsWindow()
{
    const int ann = wageWindowEmployee("01", "王丽", 3000);
    wageWindowEmployee("02", "李娜", 2500);
    Tfm_EmployeeWageItemSetting window(false, true);
    // Two leading columns and one for each of the two wage items; the item columns therefore start
    // at 2.
    QCOMPARE(window.model()->columnCount(), 4);
    QCOMPARE(window.model()->headerData(2, Qt::Horizontal).toString(), QString("工资项目|全勤奖"));
    QCOMPARE(window.model()->rowCount(), 2); // the jobs
    QVERIFY(window.chkPush->isVisible() || !window.isVisible());
    // The stylists' amount, pushed to the stylists.
    exec("insert into WageItemEmployeeSetting (intItemID, intEmployeeID, decMoney) values (1, ?, 30)", {ann});
    // The row above was inserted behind the window's back, so it has to load again.
    window.Reload();
    // Setting the text acts like typing into the cell: the window takes the change, stores it and
    // writes it back with two decimals.
    window.model()->item(0, 2)->setText("80");
    QCOMPARE(window.model()->item(0, 2)->text(), QString("80.00"));
    QCOMPARE(window.model()->item(0, 2)->data(Tfm_EmployeeWageItemSetting::InheritedRole).toBool(), false);
    // The other job has no amount of its own and still shows the item's general one, marked as
    // inherited.
    QCOMPARE(window.model()->item(1, 2)->data(Tfm_EmployeeWageItemSetting::InheritedRole).toBool(), true);
    window.tabs->setCurrentIndex(1);
    QCOMPARE(window.model()->rowCount(), 2);
    // On the employees' tab the first employee shows the job's 80, marked as inherited, so her own
    // 30 is gone.
    QCOMPARE(window.model()->item(0, 2)->text(), QString("80.00"));
    QVERIFY(window.model()->item(0, 2)->data(Tfm_EmployeeWageItemSetting::InheritedRole).toBool());
    // An employee's own amount; a text that is no number is refused.
    window.model()->item(1, 3)->setText("-5");
    QCOMPARE(window.model()->item(1, 3)->text(), QString("-5.00"));
    window.model()->item(1, 3)->setText("abc");
    QVERIFY(!m_messenger->messages.isEmpty());
    // The refused text is replaced by the last valid amount, not by zero or an empty cell.
    QCOMPARE(window.model()->item(1, 3)->text(), QString("-5.00"));
    window.cbJobFilter->setCurrentIndex(window.cbJobFilter->findData(1030));
    // No employee has job 1030, so the filtered list is empty.
    QCOMPARE(window.model()->rowCount(), 0);
    window.cbJobFilter->setCurrentIndex(0);
    window.show();
    wageShot(&window, "wage-item-amounts");
    window.hide();
}

void tst_WageWindows::itemAmountsReadOnly()
{
    wageWindowEmployee("01", "王丽", 3000);
    Tfm_EmployeeWageItemSetting window(true, false);
    window.model()->item(0, 2)->setText("80");
    // Exactly one message: putting the old text back changes the cell again and must not count as
    // a second attempt.
    QCOMPARE(m_messenger->messages, QStringList{"不能修改设置,可能因为没有操作权限"});
    // 100.00 is the general amount of the first wage item, restored after the refused edit.
    QCOMPARE(window.model()->item(0, 2)->text(), QString("100.00"));
    QCOMPARE(value("select count(*) from WageItemJobSetting").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_WageWindows)

} // namespace tst_WageWindows_unit
#include "tst_WageWindows.moc"
