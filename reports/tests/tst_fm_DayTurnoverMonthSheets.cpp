// The day turnover month sheet windows: preparation, employee and job
// boxes, bill range resets, the computed days with the footer, and their
// openers.
#include "commission/ui/fm_SetKeyCorrelate.h"
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFooter.h"
#include "reports/tests/TurnoverSheetFixture.h"
#include "reports/ui/TurnoverSheetGrid.h"
#include "reports/ui/TurnoverSheetWindows.h"
#include "reports/ui/fm_DayTurnoverMonthSheets.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_fm_DayTurnoverMonthSheets_unit {

namespace {

// Runs as a no-op unless KORVANE_SCREENSHOTS names a folder, so the picture is an extra of the
// run. The folder has to exist beforehand, since saving a pixmap creates none, and the result of
// the save is not checked.
void daySheetShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Takes the day of the month counted from 1 and reads the row below it, so day 27 is row 26. The
// value comes through the display role, so this is the formatted text of the grid, and a day
// without figures compares equal to an empty QString.
QString dayCell(const TTurnoverColumnModel* model, int day, const QString& field)
{
    return model->data(model->index(day - 1, model->FieldIndex(field))).toString();
}

// The footer numbers its cells by the model's field index, so a field name finds both the column
// and its sum.
QString dayFooter(const TTurnoverSheetGrid* grid, const QString& field)
{
    return grid->Footer()->Text(grid->Model()->FieldIndex(field));
}

// Scrolled sideways, the sums move with their columns and pass under the
// frozen date and weekday, whose part of the footer ("合计") stays as it was.
void footerFollowsSidewaysScroll(const TTurnoverSheetGrid* grid)
{
    QTableView* view = grid->View();
    TGridFooter* footer = grid->Footer();
    // The frozen columns are drawn by a second table view laid over the grid. A failed check here
    // leaves just this helper; the calling test goes on with its next line.
    const QTableView* frozen = GridFrozenView(view);
    QVERIFY(frozen);
    const int date = grid->Model()->FieldIndex("dtmDate");
    const int cards = grid->Model()->FieldIndex("decCardMoney");
    // The frozen view and the footer are not parent and child, so both origins are mapped to the
    // shared window first. Their difference is the frozen view's left edge in footer coordinates.
    const QRect frozenPart(frozen->mapTo(footer->window(), QPoint(0, 0)).x() -
                               footer->mapTo(footer->window(), QPoint(0, 0)).x(),
                           0, frozen->width(), footer->height());
    // Every call grabs the footer anew and cuts out the frozen part, so the comparison further
    // down is of pixels and would also notice a sum painted over the label.
    const auto footerImage = [footer, frozenPart] { return footer->grab().toImage().copy(frozenPart); };
    const QImage frozenBefore = footerImage();
    const QRect dateBefore = footer->CellRect(date);
    const QRect cardsBefore = footer->CellRect(cards);
    QCOMPARE(dateBefore.left(), frozenPart.left());

    const int shift = 300;
    // A scroll bar clamps its value to its maximum. With less than 300 of range the shift would be
    // shorter than the one expected of the footer cells below.
    QVERIFY(view->horizontalScrollBar()->maximum() >= shift);
    view->horizontalScrollBar()->setValue(shift);
    QCOMPARE(footer->CellRect(date), dateBefore);
    QCOMPARE(footer->CellRect(cards), cardsBefore.translated(-shift, 0));
    // The footer's texts sit under the grid's cells as drawn now.
    const QRect cell = view->visualRect(grid->Model()->index(0, cards));
    QCOMPARE(view->viewport()->mapTo(footer->window(), cell.topLeft()).x(),
             footer->mapTo(footer->window(), footer->CellRect(cards).topLeft()).x());
    QCOMPARE(footerImage(), frozenBefore);
    // The caller goes on with the same window, so the grid is put back to its left end.
    view->horizontalScrollBar()->setValue(0);
}

// Initialization finishes in the event loop after the window is shown, hence the wait of up to
// five seconds. A timeout is not reported here. The fixed width matters too: a wider window would
// leave less sideways scroll range for the footer check.
template <class W> void prepared(W* w)
{
    w->resize(1300, 560);
    w->show();
    (void)QTest::qWaitFor([w] { return w->IsInitialized(); }, 5000);
}

} // namespace

// Qt Test calls init before and cleanup after each test slot, so every test works on a newly
// seeded home with its own global modules, and no test sees rows another one inserted.
class tst_fm_DayTurnoverMonthSheets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void employeeSheet();
    void employeeMissing();
    void shopSheet();
    void openers();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    TurnoverSheetFixture::Ids m_ids;
};

// The order follows the dependencies: dm_Common and dm_DAO are both pointed at the connection of
// DMSys, so that comes before them, and the rows are seeded once all three stand.
void tst_fm_DayTurnoverMonthSheets::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    // The clock is fixed at 9 March 2024, which makes 2024-03 the month the sheets open with,
    // whatever day the tests run.
    dm_Common->ClockHandler = [] { return QDateTime(QDate(2024, 3, 9), QTime(12, 0)); };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_ids = TurnoverSheetFixture::seed();
    TurnoverSheetFixture::seedShopDays(m_ids);
}

// Takes things down in the reverse order of init, so the modules that use the connection go before
// DMSys, which holds it, and the home goes last. The globals are set to null so that no pointer to
// a deleted module outlives a test.
void tst_fm_DayTurnoverMonthSheets::cleanup()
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

void tst_fm_DayTurnoverMonthSheets::employeeSheet()
{
    Tfm_EmployeeDayTurnoverMonthSheet w(DMSys->Connection());
    prepared(&w);
    QVERIFY(w.IsInitialized());
    QCOMPARE(w.windowTitle(), QStringLiteral("员工每天业绩对比表"));
    // The program clock's month is listed and chosen; the days without
    // figures.
    QCOMPARE(w.MonthBox()->currentText(), QStringLiteral("2024-03"));
    QCOMPARE(w.Model()->rowCount(), 31);
    QVERIFY(w.TotalButton()->isEnabled());
    QVERIFY(!w.ExportButton()->isEnabled());
    QVERIFY(!w.Grid()->Footer()->isVisible());

    // The seeded employee figures checked below are in January, so the month has to be changed
    // before the calculation.
    w.MonthBox()->setCurrentText(QStringLiteral("2024-01"));
    QCOMPARE(w.EmployeeBox()->currentData().toInt(), m_ids.wang);
    w.TotalButton()->click();
    QVERIFY(w.IsCalculated());
    QVERIFY(!w.TotalButton()->isEnabled());
    QVERIFY(w.ExportButton()->isEnabled());
    QCOMPARE(dayCell(w.Model(), 27, "decTodayMoney"), QStringLiteral("250"));
    // Each item has its own column, whose field name ends in the item's id. The perm makes up 150
    // of the day's 250.
    QCOMPARE(dayCell(w.Model(), 27, "fTotalMoney_" + QString::number(m_ids.perm)), QStringLiteral("150"));
    // 1 January 2024 was a Monday.
    QCOMPARE(dayCell(w.Model(), 1, "vhrWeek"), QStringLiteral("一"));
    QVERIFY(w.Grid()->Footer()->isVisible());
    QCOMPARE(dayFooter(w.Grid(), "dtmDate"), QStringLiteral("合计"));
    // The month's sum is 330, of which 250 falls on the 27th, so the footer has to add up 80 from
    // other days as well.
    QCOMPARE(dayFooter(w.Grid(), "decTodayMoney"), QStringLiteral("330"));
    daySheetShot(&w, QStringLiteral("fm_EmployeeDayTurnoverMonthSheet"));

    // A job change offers its employees and leaves the figures shown.
    w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_ids.cashiers));
    // The employee box now stands on another person while the figures are still those of the
    // first. Filling the box again from a job change must therefore not count as choosing an
    // employee.
    QCOMPARE(w.EmployeeBox()->currentData().toInt(), m_ids.zhang);
    QVERIFY(w.IsCalculated());
    QCOMPARE(dayCell(w.Model(), 27, "decTodayMoney"), QStringLiteral("250"));
    // Back to the first job entry, so that the next employee is looked up in that entry's list and
    // not among the cashiers.
    w.JobBox()->setCurrentIndex(0);
    QVERIFY(w.IsCalculated());
    // Another employee, then the bill range, return to the empty days.
    w.EmployeeBox()->setCurrentIndex(w.EmployeeBox()->findData(m_ids.li));
    QVERIFY(!w.IsCalculated());
    QCOMPARE(dayCell(w.Model(), 27, "decTodayMoney"), QString());
    w.TotalButton()->click();
    // An employee without turnover still gives a calculated sheet: the sum is then an empty text,
    // not "0", and the state alone tells it from a sheet not yet calculated.
    QCOMPARE(dayFooter(w.Grid(), "decTodayMoney"), QString());
    QVERIFY(w.IsCalculated());
    w.BillKindRadio(2)->setChecked(true);
    QVERIFY(!w.IsCalculated());
    QVERIFY(!w.Grid()->Footer()->isVisible());
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayTurnoverMonthSheets::employeeMissing()
{
    // The job without employees is inserted before the window is made, so that it is there when
    // the job box is filled.
    TurnoverSheetFixture::insertRow(
        QStringLiteral("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '09', '空岗')"));
    Tfm_EmployeeDayTurnoverMonthSheet w(DMSys->Connection());
    prepared(&w);
    // Matched by the end of the entry, so whatever stands before the name in the box does not
    // matter.
    w.JobBox()->setCurrentIndex(w.JobBox()->findText(QStringLiteral("空岗"), Qt::MatchEndsWith));
    QCOMPARE(w.EmployeeBox()->count(), 0);
    w.TotalButton()->click();
    QVERIFY(!w.IsCalculated());
    // Comparing the whole list also proves that the message came exactly once.
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("未设置统计业绩的员工")});
}

void tst_fm_DayTurnoverMonthSheets::shopSheet()
{
    Tfm_DayTurnoverMonthSheet w(DMSys->Connection());
    prepared(&w);
    QCOMPARE(w.windowTitle(), QStringLiteral("每天营业对比表"));
    QCOMPARE(w.BillKindRadio(1)->text(), QStringLiteral("仅非划卡"));
    QCOMPARE(w.MonthBox()->currentText(), QStringLiteral("2024-03"));
    // This column is hidden in the grid but still filled by the calculation, which is why its
    // value is read from the model further down.
    const int fund = w.Model()->FieldIndex("decMoneyCardFundMoney");
    QVERIFY(w.Grid()->View()->isColumnHidden(fund));
    w.TotalButton()->click();
    QVERIFY(w.IsCalculated());
    QCOMPARE(dayCell(w.Model(), 5, "decCardMoney_Cash"), QStringLiteral("200"));
    QCOMPARE(dayCell(w.Model(), 5, "intTodayPers_W"), QStringLiteral("3"));
    // Value takes the row counted from 0, so row 4 is the same 5th of March that dayCell calls day
    // 5.
    QCOMPARE(w.Model()->Value(4, fund).toDouble(), 200.0);
    QCOMPARE(dayFooter(w.Grid(), "decCardMoney"), QStringLiteral("370"));
    QCOMPARE(dayFooter(w.Grid(), "decCardWithdrawalMoney"), QStringLiteral("60"));
    daySheetShot(&w, QStringLiteral("fm_DayTurnoverMonthSheet"));
    footerFollowsSidewaysScroll(w.Grid());

    w.BillKindRadio(2)->setChecked(true);
    QVERIFY(!w.IsCalculated());
    QCOMPARE(dayCell(w.Model(), 5, "decCardMoney_Cash"), QString());
    w.TotalButton()->click();
    QCOMPARE(dayCell(w.Model(), 5, "intTodayPers"), QStringLiteral("3"));
    QCOMPARE(dayCell(w.Model(), 5, "decCardMoney_Cash"), QStringLiteral("200"));

    // A class made in the editor (剪发 and 烫染) rebuilds the columns with
    // its subtotal and returns to the days without figures.
    auto editor = whenModal<Tfm_SetKeyCorrelate>([](Tfm_SetKeyCorrelate* d) {
        d->NameEdit()->setText(QStringLiteral("染烫类"));
        d->CreateCategory();
        for (int i = 0; i < 2; ++i) {
            // A joined item leaves the free list, so row 0 is the next item on the second round
            // and both end up in the class.
            d->FreeList()->setCurrentRow(0);
            d->Join();
        }
        d->accept();
    });
    w.ClassButton()->click();
    QVERIFY(!w.IsCalculated());
    // The rebuilt columns put the new subtotal at field 6. Its field name is made by the program,
    // so the check below asks the model for it.
    QCOMPARE(w.Model()->Field(6).title, QStringLiteral("染烫类|小计"));
    QCOMPARE(w.Model()->rowCount(), 31);
    w.TotalButton()->click();
    // Card-swipe bills still chosen: only the member's perm.
    QCOMPARE(dayCell(w.Model(), 5, w.Model()->Field(6).name), QStringLiteral("200"));
    daySheetShot(&w, QStringLiteral("fm_DayTurnoverMonthSheet_classes"));
    QVERIFY(m_boxes->messages.isEmpty());
}

void tst_fm_DayTurnoverMonthSheets::openers()
{
    // The openers are collected by window id, the way a caller would look them up.
    QMap<int, TWindowOpener> openers;
    RegisterTurnoverSheetWindows(
        [&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    for (const auto& [id, title] : {std::pair{511, QStringLiteral("员工每天业绩对比表")},
                                    std::pair{512, QStringLiteral("每天营业对比表")}}) {
        QString shown;
        bool prepared = false;
        // The opener shows its window modally, so title and preparation are noted from inside the
        // handler, and closing the window there is what lets the opener return.
        auto closer = whenModal<QDialog>([&](QDialog* d) {
            shown = d->windowTitle();
            auto* sheet = qobject_cast<Tfm_DayTurnoverMonthSheetBase*>(d);
            // A window of another type gives a null cast and leaves the flag false, so the check
            // after the opener fails without the wait being tried.
            prepared = sheet && QTest::qWaitFor([sheet] { return sheet->IsInitialized(); }, 5000);
            d->close();
        });
        TWindowRequest request{id, 1, QString()};
        QVERIFY(openers.value(id)(request));
        QCOMPARE(shown, title);
        QVERIFY(prepared);
    }
}

KORVANE_TEST_MAIN(tst_fm_DayTurnoverMonthSheets)

} // namespace tst_fm_DayTurnoverMonthSheets_unit

#include "tst_fm_DayTurnoverMonthSheets.moc"
