// The turnover sheet windows: the employee sheet by month and by day (its
// period boxes, resets, job filter, split, class editor and opener with the
// first day stored back) and the two month contrast sheets.
#include "commission/ui/fm_SetKeyCorrelate.h"
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "reports/tests/TurnoverSheetFixture.h"
#include "reports/ui/TurnoverSheetGrid.h"
#include "reports/ui/TurnoverSheetWindows.h"
#include "reports/ui/fm_DayEmployeeTurnoverSheet.h"
#include "reports/ui/fm_MonthTurnoverContrastSheet.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

namespace tst_fm_DayEmployeeTurnoverSheet_unit {

namespace {

void turnoverSheetShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The shown text of a field in the shown row of the employee (or row id).
QString cellOf(const TTurnoverColumnModel* model, int id, const QString& field)
{
    // Each shown row is mapped back to its source row, whose column 0 holds the id. A row that is
    // filtered out gives "<not shown>", which differs from the empty text of a shown cell without
    // a figure.
    for (int v = 0; v < model->VisibleRowCount(); ++v)
        if (model->Value(model->SourceRow(v), 0).toInt() == id)
            return model->data(model->index(v, model->FieldIndex(field))).toString();
    return QStringLiteral("<not shown>");
}

QString footerOf(const TTurnoverSheetGrid* grid, const QString& field)
{
    // The footer is addressed by column number, so the field name is looked up in the grid's model
    // first.
    return grid->Footer()->Text(grid->Model()->FieldIndex(field));
}

} // namespace

// The tests keep checking the two states of a sheet: uncalculated, with the total button on and
// the export button off, and calculated, the other way round. Changing the period or another
// choice that affects the figures must lead back to the first state, while the job filter just
// changes which rows are shown.
class tst_fm_DayEmployeeTurnoverSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void monthSheet();
    void dateRangeChecksItsEnd();
    void daySheetHidesTheTierColumn();
    void rangeReadOnTheWorkerKeepsTheFigures();
    void stopLeavesTheSheetUncalculated();
    void splitAndClassesRebuildTheColumns();
    void openersStoreTheFirstDay();
    void employeeMonthContrast();
    void itemKindMonthContrast();

private:
    std::unique_ptr<Tfm_DayEmployeeTurnoverSheet> sheet(int mode);
    // The month sheet set to the date range.
    std::unique_ptr<Tfm_DayEmployeeTurnoverSheet> rangeSheet(const QDate& from, const QDate& to);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // Ids of the seeded employees, jobs, item kinds and items. init() fills them anew because the
    // database is built again for each test.
    TurnoverSheetFixture::Ids m_ids;
};

void tst_fm_DayEmployeeTurnoverSheet::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    // The program clock stands at noon on 2024-02-03, so the month 2024-02 and the year 2024 that
    // the windows propose do not depend on the day of the test run.
    dm_Common->ClockHandler = [] { return QDateTime(QDate(2024, 2, 3), QTime(12, 0)); };
    dm_DAO = new Tdm_DAO;
    // dm_DAO works on the connection of DMSys, so it is bound after DMSys exists and cleanup()
    // deletes it before DMSys.
    dm_DAO->BindConnection(DMSys->Connection());
    m_ids = TurnoverSheetFixture::seed();
}

void tst_fm_DayEmployeeTurnoverSheet::cleanup()
{
    // Made in openersStoreTheFirstDay(); in the other tests the pointer is null and the delete
    // does nothing.
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

std::unique_ptr<Tfm_DayEmployeeTurnoverSheet> tst_fm_DayEmployeeTurnoverSheet::sheet(int mode)
{
    TTurnoverSheetSettings s;
    s.mode = mode;
    // The figures of a month begin on this day, so with 26 the month 2024-01 starts on January 26
    // and reaches into February.
    s.monthFirstDay = 26;
    auto w = std::make_unique<Tfm_DayEmployeeTurnoverSheet>(s, DMSys->Connection());
    w->resize(1300, 520);
    w->show();
    // The window prepares itself on its timer.
    (void)QTest::qWaitFor([&w] { return w->IsInitialized(); }, 5000);
    // The result of the wait is dropped: after five seconds the window is returned ready or not.
    // The tests that use it therefore check IsInitialized() before anything else.
    return w;
}

std::unique_ptr<Tfm_DayEmployeeTurnoverSheet> tst_fm_DayEmployeeTurnoverSheet::rangeSheet(const QDate& from,
                                                                                          const QDate& to)
{
    auto w = sheet(TEmployeeTurnoverSheet::MonthMode);
    // Index 1 switches the month sheet from months to a free date range; the two dates then take
    // the place of the month box.
    w->RangeKindBox()->setCurrentIndex(1);
    w->FromDate()->setDate(from);
    w->ToDate()->setDate(to);
    return w;
}

void tst_fm_DayEmployeeTurnoverSheet::monthSheet()
{
    auto w = sheet(TEmployeeTurnoverSheet::MonthMode);
    QVERIFY(w->IsInitialized());
    QCOMPARE(w->windowTitle(), QStringLiteral("员工每月业绩提成汇总表"));
    // The current month (2024-02 of the program clock) is listed.
    QCOMPARE(w->MonthBox()->currentText(), QStringLiteral("2024-02"));
    QCOMPARE(w->FirstDayBox()->currentText(), QStringLiteral("26"));
    QCOMPARE(w->JobBox()->itemText(0), QStringLiteral("00000.全部"));
    // Before the first calculation there is nothing to export, and the footer stays hidden,
    // although the employees are already listed.
    QVERIFY(w->TotalButton()->isEnabled() && !w->ExportButton()->isEnabled());
    QVERIFY(w->Grid()->Footer()->isHidden());
    QCOMPARE(w->Model()->VisibleRowCount(), 3);
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "intEmployeeID"), QStringLiteral("E01.王芳"));

    w->MonthBox()->setCurrentText(QStringLiteral("2024-01"));
    w->TotalButton()->click();
    QVERIFY(w->IsCalculated());
    QVERIFY(!w->TotalButton()->isEnabled() && w->ExportButton()->isEnabled());
    QVERIFY(!w->Grid()->Footer()->isHidden());
    QVERIFY(!w->Grid()->View()->isColumnHidden(w->Model()->FieldIndex("decTurnoverGainMoney")));
    QCOMPARE(w->Model()->Field(w->Model()->FieldIndex("decGainMoney")).title,
             QStringLiteral("当月业绩与提成|提成额|项目"));
    // 275 is the 250 of January 27 plus 25 from February, since the month runs from the 26th. The
    // bill of January 20 is left out; it comes in further down, when the first day is 1.
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QStringLiteral("275"));
    // The cashier has no sales, and the cell must be empty rather than show a zero.
    QCOMPARE(cellOf(w->Model(), m_ids.zhang, "decGuestPrice"), QString());
    // 王芳's 275 plus 50 from the remaining employees.
    QCOMPARE(footerOf(w->Grid(), "decTodayMoney"), QStringLiteral("325"));
    // The field names of the item columns end in the id of the item kind.
    QCOMPARE(footerOf(w->Grid(), "fTotalMoney_" + QString::number(m_ids.perm)), QStringLiteral("150"));
    turnoverSheetShot(w.get(), QStringLiteral("fm_DayEmployeeTurnoverSheet_month"));

    // The job filter: the cashier's sums are empty.
    w->JobBox()->setCurrentIndex(w->JobBox()->findData(m_ids.cashiers));
    // The filter finds the job by the id kept as item data. The footer sums the rows left on show,
    // so its text becomes empty, and the full 325 comes back with index 0 without a new
    // calculation.
    QCOMPARE(w->Model()->VisibleRowCount(), 1);
    QCOMPARE(footerOf(w->Grid(), "decTodayMoney"), QString());
    QVERIFY(w->IsCalculated());
    w->JobBox()->setCurrentIndex(0);
    QCOMPARE(footerOf(w->Grid(), "decTodayMoney"), QStringLiteral("325"));

    // Another first day clears the result.
    w->FirstDayBox()->setCurrentIndex(0);
    // Index 0 of the box is day 1, as MonthFirstDay() confirms below. Figures computed for the old
    // period must not stay on show, so cells, footer and export are all reset.
    QVERIFY(!w->IsCalculated());
    QVERIFY(w->TotalButton()->isEnabled() && !w->ExportButton()->isEnabled());
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QString());
    QVERIFY(w->Grid()->Footer()->isHidden());
    // From the 1st: January holds the bills of the 20th and the 27th.
    w->TotalButton()->click();
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QStringLiteral("330"));
    QCOMPARE(w->MonthFirstDay(), 1);

    // The bill kind resets too.
    w->BillKindButton(2)->setChecked(true);
    QVERIFY(!w->IsCalculated());
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayEmployeeTurnoverSheet::dateRangeChecksItsEnd()
{
    auto w = sheet(TEmployeeTurnoverSheet::MonthMode);
    QVERIFY(w->IsInitialized());
    w->RangeKindBox()->setCurrentIndex(1);
    // The range kind changes the column titles at once, before any calculation.
    QCOMPARE(w->Model()->Field(w->Model()->FieldIndex("intTodayPers")).title,
             QStringLiteral("时段业绩与提成|客数"));
    // The column for the gain on turnover is not part of a date range, as the note under the sheet
    // says. It is hidden here and stays null after the calculation.
    QVERIFY(w->Grid()->View()->isColumnHidden(w->Model()->FieldIndex("decTurnoverGainMoney")));
    QCOMPARE(w->Explanation()->text(), QStringLiteral("注：以上“提成额”仅包含项目提成，不包含营业额提成"));
    w->FromDate()->setDate(QDate(2024, 1, 27));
    w->ToDate()->setDate(QDate(2024, 1, 26));
    // The end lies one day before the start. The click gives one message and calculates nothing,
    // and the button stays on for another try.
    w->TotalButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("统计日期段的结束日期不能小于开始日期")});
    QVERIFY(!w->IsCalculated());
    QVERIFY(w->TotalButton()->isEnabled());
    // Equal days cover that one day.
    w->ToDate()->setDate(QDate(2024, 1, 27));
    w->TotalButton()->click();
    QVERIFY(w->IsCalculated());
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QStringLiteral("250"));
    QVERIFY(w->Model()->Value(0, "decTurnoverGainMoney").isNull());
    // A new end date makes the calculated figures stale, so the sheet falls back to uncalculated.
    w->ToDate()->setDate(QDate(2024, 1, 28));
    QVERIFY(!w->IsCalculated());
}

void tst_fm_DayEmployeeTurnoverSheet::daySheetHidesTheTierColumn()
{
    auto w = sheet(TEmployeeTurnoverSheet::DayMode);
    QVERIFY(w->IsInitialized());
    QCOMPARE(w->windowTitle(), QStringLiteral("员工每天业绩提成汇总表"));
    // The business days with sales, newest first; the clock's day is not
    // among them.
    QCOMPARE(w->DayBox()->itemText(0), QStringLiteral("2024-02-26"));
    QVERIFY(w->Grid()->View()->isColumnHidden(w->Model()->FieldIndex("decTurnoverGainMoney")));
    QCOMPARE(w->Model()->Field(w->Model()->FieldIndex("decTodayMoney")).title,
             QStringLiteral("当日业绩与提成|业绩|合计"));
    // The figures belong to the day chosen here; picking 2024-02-01 later clears them again.
    w->DayBox()->setCurrentText(QStringLiteral("2024-01-27"));
    w->TotalButton()->click();
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "intTodayPers"), QStringLiteral("1"));
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "intSpecifyClientCount_W"), QStringLiteral("1"));
    QVERIFY(w->Model()->Value(0, "decTurnoverGainMoney").isNull());
    turnoverSheetShot(w.get(), QStringLiteral("fm_DayEmployeeTurnoverSheet_day"));
    w->DayBox()->setCurrentText(QStringLiteral("2024-02-01"));
    QVERIFY(!w->IsCalculated());
}

void tst_fm_DayEmployeeTurnoverSheet::rangeReadOnTheWorkerKeepsTheFigures()
{
    // A range of both months, read by the window's worker, against the same
    // calculation on this thread's connection: every cell of every row.
    auto w = rangeSheet(QDate(2024, 1, 1), QDate(2024, 2, 29));
    QVERIFY(w->IsInitialized());
    w->TotalButton()->click();
    QVERIFY(w->IsCalculated());
    QVERIFY(!w->IsCalculating() && w->CalcArea()->isHidden() && w->StopButton()->isHidden());

    // The options repeat by hand what the window was set to: month mode with a date range, the
    // same period and the same setting for bills left out of the statistics. A difference here
    // would show up as differing cells.
    TEmployeeTurnoverSheet::Options o;
    o.mode = TEmployeeTurnoverSheet::MonthMode;
    o.rangeKind = TEmployeeTurnoverSheet::DateRange;
    o.period = TEmployeeTurnoverSheet::RangePeriod(QDate(2024, 1, 1), QDate(2024, 2, 29));
    o.ignoreNotInStati = dm_Common->IsStatisticBillsOnly();
    TTurnoverColumnModel expected;
    // The fixed columns come first, then the window's own planned columns at the same position.
    // Both models must have the same column order, because the cells are compared by number.
    expected.SetFields(TEmployeeTurnoverSheet::FixedFields());
    expected.InsertFields(TEmployeeTurnoverSheet::DynamicPosition, w->Plan().fields);
    const TEmployeeTurnoverSheet here(DMSys->Connection());
    // The rows are filled in before Calculate() puts the figures into them.
    here.FillEmployees(expected);
    here.Calculate(expected, w->Plan().groups, o);

    const TTurnoverColumnModel* shown = w->Model();
    // Comparing the sizes first makes sure that the indexes of the loop are valid in both models.
    QCOMPARE(shown->AllRowCount(), expected.AllRowCount());
    QCOMPARE(shown->FieldCount(), expected.FieldCount());
    int filled = 0;
    for (int r = 0; r < expected.AllRowCount(); ++r)
        for (int f = 0; f < expected.FieldCount(); ++f) {
            QCOMPARE(shown->Value(r, f), expected.Value(r, f));
            filled += expected.Value(r, f).isNull() ? 0 : 1;
        }
    // Two empty sheets would also be equal. With more than three filled cells per row on average,
    // the comparison above has dealt with real figures.
    QVERIFY(filled > 3 * expected.AllRowCount());
    QVERIFY(!cellOf(shown, m_ids.wang, "decTodayMoney").isEmpty());
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayEmployeeTurnoverSheet::stopLeavesTheSheetUncalculated()
{
    auto w = rangeSheet(QDate(2024, 1, 1), QDate(2024, 1, 31));
    QVERIFY(w->IsInitialized());

    // The worker holds before its read until the stop comes; meanwhile the
    // window shows the wait and its stop, with the choices locked.
    std::atomic_bool reading = false;
    // The hook runs on the worker's thread, hence the atomic flag. It polls for the stop at most
    // 2000 times with 5 ms pauses, so the worker goes on after about ten seconds even if no stop
    // arrives.
    w->SetReadHook([&reading](const std::atomic_bool& stop) {
        reading = true;
        for (int i = 0; i < 2000 && !stop.load(); ++i)
            QThread::msleep(5);
    });
    bool sawWait = false;
    // The click on the total button returns once the calculation is over, so the waiting state can
    // be seen from inside the event loop alone. This timer looks for it every 5 ms.
    QTimer press;
    press.setInterval(5);
    QObject::connect(&press, &QTimer::timeout, w.get(), [&] {
        if (!reading.load())
            return;
        // Stopped before the checks, so that another tick cannot press the stop button twice.
        press.stop();
        // All conditions go into one flag that is tested after the click has returned.
        sawWait = w->IsCalculating() && w->CalcArea()->isVisible() && w->StopButton()->isVisible() &&
                  w->StopButton()->isEnabled() && !w->TotalButton()->isEnabled() &&
                  !w->RangeKindBox()->isEnabled() && !w->SplitBox()->isEnabled() &&
                  !w->BillKindButton(1)->isEnabled() && !w->ClassButton()->isEnabled();
        turnoverSheetShot(w.get(), QStringLiteral("fm_DayEmployeeTurnoverSheet_wait"));
        w->StopButton()->click();
    });
    press.start();
    w->TotalButton()->click();
    // Both flags are needed: the worker reached its read, and the timer saw the window waiting.
    // Without them a calculation that never started would look like one that was stopped.
    QVERIFY(reading.load());
    QVERIFY(sawWait);
    // Stopped: as before the calculation, and nothing to say about it.
    QVERIFY(!w->IsCalculated() && !w->IsCalculating());
    QVERIFY(w->TotalButton()->isEnabled() && !w->ExportButton()->isEnabled());
    QVERIFY(w->CalcArea()->isHidden() && w->StopButton()->isHidden());
    QVERIFY(w->RangeKindBox()->isEnabled() && w->SplitBox()->isEnabled() && w->ClassButton()->isEnabled());
    QVERIFY(w->Grid()->Footer()->isHidden());
    // Empty texts show that no half-read figures were left in the sheet.
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QString());
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "intTodayPers"), QString());
    QVERIFY(m_boxes->messages.isEmpty());

    // The next calculation runs to its end.
    w->SetReadHook({});
    // The hook has been removed, which ends the artificial wait. It also drops the reference to
    // "reading", a local that is destroyed before the window.
    w->TotalButton()->click();
    QVERIFY(w->IsCalculated());
    QCOMPARE(cellOf(w->Model(), m_ids.wang, "decTodayMoney"), QStringLiteral("330"));
    turnoverSheetShot(w.get(), QStringLiteral("fm_DayEmployeeTurnoverSheet_range"));
}

void tst_fm_DayEmployeeTurnoverSheet::splitAndClassesRebuildTheColumns()
{
    auto w = sheet(TEmployeeTurnoverSheet::MonthMode);
    QVERIFY(w->IsInitialized());
    // Column counts are given relative to the fixed fields, so the numbers below concern the
    // columns of the item kinds.
    const int fixed = int(TEmployeeTurnoverSheet::FixedFields().size());
    QCOMPARE(w->Model()->FieldCount(), fixed + 9);
    w->MonthBox()->setCurrentText(QStringLiteral("2024-01"));
    w->TotalButton()->click();
    w->SplitBox()->setChecked(true);
    QVERIFY(!w->IsCalculated());
    // The split adds six columns to the nine, and the change of columns clears the calculated
    // result.
    QCOMPARE(w->Model()->FieldCount(), fixed + 15);
    QCOMPARE(w->Model()->Field(3).title, QStringLiteral("服务项目|剪发|客数|点客"));

    // A class made in the editor: 剪发 and 烫染 under "染烫类" with their
    // subtotal; 护发品 stays out.
    auto editor = whenModal<Tfm_SetKeyCorrelate>([](Tfm_SetKeyCorrelate* d) {
        d->NameEdit()->setText(QStringLiteral("染烫类"));
        d->CreateCategory();
        for (int i = 0; i < 2; ++i) {
            // Row 0 is taken both times because a joined kind leaves the free list and the next
            // one moves up. The two passes thus join the first two kinds.
            d->FreeList()->setCurrentRow(0);
            d->Join();
        }
        d->accept();
    });
    w->ClassButton()->click();
    // One row for each of the two joined kinds.
    QCOMPARE(TestSql::value("select count(*) from sys_KeyCorrelateSet where intType = 1").toInt(), 2);
    // Down from 15: the kind left out of the class no longer has columns, while the class brings
    // its subtotal, which begins at field 12.
    QCOMPARE(w->Model()->FieldCount(), fixed + 12);
    QCOMPARE(w->Model()->Field(12).title, QStringLiteral("染烫类|小计|业绩"));
    w->TotalButton()->click();
    // The subtotal is 250, whereas monthSheet() has 275 for the same employee and month: the other
    // 25 lie outside the class.
    QCOMPARE(cellOf(w->Model(), m_ids.wang, w->Model()->Field(12).name), QStringLiteral("250"));
    QCOMPARE(cellOf(w->Model(), m_ids.wang, w->Model()->Field(13).name), QStringLiteral("40"));
    turnoverSheetShot(w.get(), QStringLiteral("fm_DayEmployeeTurnoverSheet_classes"));
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayEmployeeTurnoverSheet::openersStoreTheFirstDay()
{
    DM_Employee = new TDM_Employee;
    // The openers work with the first day kept in this object. It starts at 10, a value that
    // differs from the 15 expected later, so a store that fails to happen is noticed.
    DM_Employee->SetMonthFirstDay(10);
    QMap<int, TWindowOpener> openers;
    RegisterTurnoverSheetWindows(
        [&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    // Compares the complete key list, so a missing window fails the test just as an extra one
    // does.
    QCOMPARE(openers.keys(), (QList<int>{509, 510, 511, 512, 513, 514}));

    struct Case
    {
        int id;
        int right;
        QString title;
        int stored;
    };
    // The order of the cases matters, since the stored day carries over from one to the next. The
    // first changes 10 to 15; the second picks another day with right 2, which must leave 15 in
    // place. The two contrast sheets have no such box and must not touch the value.
    for (const Case& c :
         {Case{514, 1, "员工每月业绩提成汇总表", 15}, Case{514, 2, "员工每月业绩提成汇总表", 15},
          Case{513, 1, "员工每天业绩提成汇总表", 15}, Case{509, 1, "员工每月业绩对比表", 15},
          Case{510, 1, "项目种类月营业额比较表", 15}}) {
        QString title;
        bool classesOffered = false;
        auto closer = whenModal<QDialog>([&](QDialog* d) {
            title = d->windowTitle();
            // The handler takes any dialog; for the contrast sheets the cast gives null and this
            // block is skipped.
            if (auto* sheet = qobject_cast<Tfm_DayEmployeeTurnoverSheet*>(d)) {
                classesOffered = sheet->ClassButton()->isEnabled();
                QCOMPARE(sheet->FirstDayBox()->currentText(),
                         QStringLiteral("%1").arg(DM_Employee->MonthFirstDay()));
                // Index i stands for day i + 1: right 1 picks index 14, day 15, and right 2 picks
                // index 20, day 21, which must not be stored.
                sheet->FirstDayBox()->setCurrentIndex(c.right == 2 ? 20 : 14);
            }
            d->close();
        });
        TWindowRequest request{c.id, c.right, QString()};
        QVERIFY(openers.value(c.id)(request));
        QCOMPARE(title, c.title);
        QCOMPARE(DM_Employee->GetMonthFirstDay(), c.stored);
        // 513 and 514 open the employee sheet; its class editor is offered with right 1 and not
        // with right 2.
        if (c.id >= 513)
            QCOMPARE(classesOffered, c.right == 1);
    }
}

void tst_fm_DayEmployeeTurnoverSheet::employeeMonthContrast()
{
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    // Each call returns the id the next one needs: bill, entry, server. The sales fall in January
    // and March 2023, which leaves February as a month without a figure.
    addServer(addEntry(addBill("2023-01-05 10:00:00", 1), m_ids.wash, 100), m_ids.zhang, 100, 0);
    addServer(addEntry(addBill("2023-03-05 10:00:00", 1), m_ids.permItem, 50), m_ids.zhang, 50, 0);

    Tfm_EmployeeMonthTurnoverContrastSheet w(DMSys->Connection());
    w.resize(1300, 420);
    w.show();
    QCOMPARE(w.YearBox()->currentText(), QStringLiteral("2024"));
    QCOMPARE(w.StatusText()->text(), QStringLiteral("员工数：4"));
    QCOMPARE(w.ItemKindBox()->itemText(1), QStringLiteral("A1:剪发"));
    w.YearBox()->setCurrentText(QStringLiteral("2023"));
    // The job is chosen before the calculation, so one employee is on show when the button is
    // pressed.
    w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_ids.cashiers));
    QCOMPARE(w.StatusText()->text(), QStringLiteral("员工数：1"));
    w.TotalButton()->click();
    QVERIFY(w.IsCalculated() && !w.TotalButton()->isEnabled() && w.ExportButton()->isEnabled());
    // January 100 and March 50 give the total 150; February has an empty cell, not a zero.
    QCOMPARE(cellOf(w.Model(), m_ids.zhang, "decTM_1"), QStringLiteral("100"));
    QCOMPARE(cellOf(w.Model(), m_ids.zhang, "decTM_2"), QString());
    QCOMPARE(cellOf(w.Model(), m_ids.zhang, "decTM_3"), QStringLiteral("50"));
    QCOMPARE(cellOf(w.Model(), m_ids.zhang, "decTMTotal"), QStringLiteral("150"));
    QCOMPARE(footerOf(w.Grid(), "decTMTotal"), QStringLiteral("150"));
    QCOMPARE(footerOf(w.Grid(), "vhrName"), QStringLiteral("总计"));
    turnoverSheetShot(&w, QStringLiteral("fm_EmployeeMonthTurnoverContrastSheet"));

    // Another job: its employees show empty months, the button stays off.
    w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_ids.stylists));
    QCOMPARE(w.StatusText()->text(), QStringLiteral("员工数：3"));
    QCOMPARE(cellOf(w.Model(), m_ids.wang, "decTMTotal"), QString());
    // The value itself is null, so the empty text does not come from the way a zero is shown.
    QVERIFY(w.Model()->Value(0, "decTMTotal").isNull());
    QVERIFY(!w.TotalButton()->isEnabled());
    // The item category resets.
    w.ItemKindBox()->setCurrentIndex(2);
    // Unlike the job filter, the item category changes the figures themselves, so the sheet
    // becomes uncalculated.
    QVERIFY(!w.IsCalculated() && w.TotalButton()->isEnabled() && !w.ExportButton()->isEnabled());
    // Calculated once more so that the change of year has a result to clear.
    w.TotalButton()->click();
    w.YearBox()->setCurrentText(QStringLiteral("2024"));
    QVERIFY(!w.IsCalculated() && w.TotalButton()->isEnabled());
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayEmployeeTurnoverSheet::itemKindMonthContrast()
{
    Tfm_ItemKindTurnoverMonthContrastSheet w(DMSys->Connection());
    w.resize(1300, 420);
    w.show();
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目种类数：3"));
    w.ItemModeTabs()->setCurrentIndex(1);
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目种类数：2"));
    // The second tab holds two of the three kinds: 护发品's kind is on another tab and the old kind
    // is not listed.
    QCOMPARE(cellOf(w.Model(), m_ids.care, "vhrName"), QStringLiteral("<not shown>"));
    QCOMPARE(cellOf(w.Model(), m_ids.oldKind, "vhrName"), QStringLiteral("<not shown>"));
    w.TotalButton()->click();
    QCOMPARE(cellOf(w.Model(), m_ids.cut, "decTM_1"), QStringLiteral("180"));
    QCOMPARE(cellOf(w.Model(), m_ids.perm, "decTMTotal"), QStringLiteral("200"));
    QCOMPARE(footerOf(w.Grid(), "decTMTotal"), QStringLiteral("440"));
    turnoverSheetShot(&w, QStringLiteral("fm_ItemKindTurnoverMonthContrastSheet"));
    // Rows shown later under another tab were not computed.
    w.ItemModeTabs()->setCurrentIndex(2);
    QCOMPARE(cellOf(w.Model(), m_ids.care, "decTM_2"), QString());
    // The button stays off because changing the tab does not reset the result, even though the row
    // now on show has no figures.
    QVERIFY(!w.TotalButton()->isEnabled());
    QCOMPARE(w.StatusText()->text(), QStringLiteral("项目种类数：1"));
}

KORVANE_TEST_MAIN(tst_fm_DayEmployeeTurnoverSheet)

} // namespace tst_fm_DayEmployeeTurnoverSheet_unit
#include "tst_fm_DayEmployeeTurnoverSheet.moc"
