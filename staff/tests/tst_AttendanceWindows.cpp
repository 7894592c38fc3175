// The windows of attendance by shifts, offscreen: the shift window with its
// calendar, the rota, and the punching window with its result box, driven by
// keystrokes, the simulated card machine and the simulated fingerprint
// reader on a test clock.
#include "cards/testsupport/CardReaderTestRig.h"
#include "core/dm_Common.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "devices/tests/EnrollTestRig.h"
#include "staff/DM_Employee.h"
#include "staff/ui/AttendanceWindows.h"
#include "staff/ui/fm_AttendanceClassSetting.h"
#include "staff/ui/fm_AttendanceEmployeeQueueClass.h"
#include "staff/ui/fm_EmployeeAttendance.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace tst_AttendanceWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes a picture only when the environment variable names a folder, so an ordinary run leaves no
// files behind. The outcome of save is not looked at: a picture that cannot be written does not
// change the test's result.
void attendanceShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A double-click on a cell, scrolled into view first.
void dclickAttendanceCell(QTableWidget* grid, int row, int column)
{
    // The position is worked out after scrolling, since visualRect gives viewport coordinates as
    // they stand at the moment of the call. Both clicks go to the viewport because item views take
    // their mouse input there, not on the outer widget.
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // A real double-click begins with a single click, so one is sent first; the grid sees the same
    // run of events as from a user.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Reads local time to the minute. The text must match the pattern exactly, as "2024-06-03 08:50"
// does; anything else gives an invalid QDateTime.
QDateTime punchAt(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Every result box that comes up: what it shows, and whether its timer
// runs; boxes with a timer are closed through it at once.
struct ResultCatcher
{
    // A copy of what a box showed. The box may be gone by the time a test compares, so nothing
    // here points back into it.
    struct Seen
    {
        QString result;
        QString shift;
        QString date;
        bool abnormal = false;
        bool timerActive = false;
        int interval = 0;
    };
    QList<Seen> seen;
    QTimer timer;
    // Being a QPointer, it turns null when the box is destroyed, so a new box that happens to get
    // the same address is not taken for the old one.
    QPointer<Tfm_EmployeeAttendanceResult> last;
    // Runs on each box that has no timer, while it is up.
    std::function<void(Tfm_EmployeeAttendanceResult*)> onStaying;

    // Polls every 5 ms for the current box. A polling timer is used because the box comes up in
    // the middle of a test's own call, such as a key click in typeCard, where the test has no
    // chance to step in.
    ResultCatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            Tfm_EmployeeAttendanceResult* box = Tfm_EmployeeAttendanceResult::Current();
            // Skips a box already recorded and one not yet on screen. Without the test against
            // last, a box that stays up would be added again on each tick.
            if (!box || box == last || !box->isVisible())
                return;
            last = box;
            // Recorded before the timer is touched below, so interval holds the value the window
            // had set and not the 0 given to it here.
            seen.append({box->lblResult->text(), box->lblShift->text(), box->lblDate->text(), box->Abnormal(),
                         box->Timer->isActive(), box->Timer->interval()});
            if (box->Timer->isActive()) {
                // An interval of 0 makes the box's own timer fire on the next pass of the event
                // loop. The box thus closes the way it would for a user, without the test waiting
                // out the full time.
                box->Timer->setInterval(0);
                box->Timer->start();
            } else if (onStaying) {
                onStaying(box);
            }
        });
        timer.start();
    }
    // The result texts in the order the boxes came up, which lets a test check the number, the
    // order and the wording in one comparison.
    QStringList results() const
    {
        QStringList out;
        for (const Seen& s : seen)
            out << s.result;
        return out;
    }
};

} // namespace

// Each test gets a new rig, database rows and modules from init. Time stands still unless a test
// assigns m_now or typeCard moves it, so a test sets m_now first and then punches. The helpers
// punchWindow and typeCard carry the clock into the window and the keystrokes.
class tst_AttendanceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shiftWindow();
    void calendar();
    void rotaDefaults();
    void rotaDays();
    void punchResults_data();
    void punchResults();
    void nightShift();
    void typedBurst();
    void fingerprint();
    void twoOpenShifts();
    void chipCardAndRepeatedClockIn();
    void callbacksGiveBack();
    void registration();

private:
    std::unique_ptr<Tfm_EmployeeAttendance> punchWindow();
    // gapMs is the time that passes on the test clock after each character; no real time is spent.
    void typeCard(Tfm_EmployeeAttendance& w, const QString& code, int gapMs);

    std::unique_ptr<EnrollTestRig> m_rig;
    // The one clock of the test, read by both dm_Common and the punching window through handlers
    // that look it up on each call.
    QDateTime m_now;
    int m_day = 0;   // shift 09:00-18:00, the default
    int m_ann = 0;   // card E001
};

// Builds the rig, then dm_Common, then DM_Employee; cleanup takes them down in the reverse order.
void tst_AttendanceWindows::init()
{
    m_rig = std::make_unique<EnrollTestRig>();
    dm_Common = new Tdm_Common;
    m_now = punchAt("2024-06-03 10:00"); // a Monday
    // Returns m_now as it is at the time of the call, so a later assignment in a test moves the
    // time without setting the handler again.
    dm_Common->ClockHandler = [this] { return m_now; };
    DM_Employee = new TDM_Employee;
    // The default shift rests on both weekend days. Monday 3 June is therefore a working day, and
    // Saturday 8 June is the resting day the calendar and rota tests use.
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitDefaultClass,"
         " bitRestSaturday, bitRestSunday) values ('01', '白班', '09:00', '18:00', 1, 1, 1)");
    // The highest intID belongs to the row just inserted, as the test alone writes to the table at
    // this point.
    m_day = value("select max(intID) from Attendance_ClassCategory").toInt();
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus, vhrEmpCardCode)"
         " values ('0001', '安娜', 0, 1, 'E001')");
    m_ann = value("select max(intID) from Employee").toInt();
}

// The globals are deleted before the rig, and both are set to null so that nothing keeps a stale
// pointer between two tests.
void tst_AttendanceWindows::cleanup()
{
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    m_rig.reset();
}

// The tests fit a punching window from 15 minutes before the start to 30 minutes after the end:
// for the 09:00-18:00 shift that is 08:45 to 18:30. The look-ups go through the global DM_Employee
// when they are called, so the window must be gone before cleanup; the returned unique_ptr sees to
// that at the end of each test.
std::unique_ptr<Tfm_EmployeeAttendance> tst_AttendanceWindows::punchWindow()
{
    auto w = std::make_unique<Tfm_EmployeeAttendance>(
        QSqlDatabase(), 15, 30, [](const QString& code) { return DM_Employee->FindEmployeeByCardCode(code); },
        [](int id) { return DM_Employee->FindEmployeeByID(id); });
    w->Clock = [this] { return m_now; };
    return w;
}

// The clock moves after each character, so Return also comes gapMs after the last one. For "E001"
// with 20 ms, Return falls 80 ms after the E; with 0 all the keys share one instant. The code must
// consist of Latin-1 characters.
void tst_AttendanceWindows::typeCard(Tfm_EmployeeAttendance& w, const QString& code, int gapMs)
{
    for (QChar c : code) {
        QTest::keyClick(w.edtCard, c.toLatin1());
        m_now = m_now.addMSecs(gapMs);
    }
    QTest::keyClick(w.edtCard, Qt::Key_Return);
}

// ---------------------------------------------------------------- shifts

void tst_AttendanceWindows::shiftWindow()
{
    // Removes the shift from init, so that the grid starts empty and the first code offered is 01.
    exec("delete from Attendance_ClassCategory");
    Tfm_AttendanceClassSetting w;
    w.show();
    QCOMPARE(w.gridShifts->rowCount(), 0);
    QVERIFY(!w.btnDelete->isEnabled() && !w.btnDefault->isEnabled() && !w.btnSave->isEnabled());

    w.btnAdd->click();
    QVERIFY(w.Editing());
    QVERIFY(!w.btnAdd->isEnabled() && w.btnSave->isEnabled() && w.btnCancel->isEnabled());
    QCOMPARE(w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColCode)->text(), QString("01"));
    // An empty name, then a bad start: refused, the row stays in edit.
    w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColStart)->setText("8:05");
    w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColEnd)->setText("17:30");
    // Both times are good here, so the refusal can come from the missing name alone. In the next
    // attempt the name is filled in, which leaves the start of 25:00 as the reason.
    w.btnSave->click();
    QCOMPARE(m_rig->messenger.messages.last(), QString("未指定班次名称"));
    w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColName)->setText("早班");
    w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColStart)->setText("25:00");
    w.btnSave->click();
    QCOMPARE(m_rig->messenger.messages.last(), QString("考勤时段开始值无效"));
    QVERIFY(w.Editing());
    // Neither refused attempt may leave a row behind.
    QCOMPARE(value("select count(*) from Attendance_ClassCategory").toInt(), 0);
    w.gridShifts->item(0, Tfm_AttendanceClassSetting::ColStart)->setText("8:05");
    w.btnSave->click();
    QVERIFY(!w.Editing());
    // The start typed as 8:05 is stored padded as 08:05. The last field reads 110: a new shift
    // rests on Saturday and Sunday and is not the default.
    QCOMPARE(rows("select vhrCode || '|' || vhrName || '|' || vhrStartTime || '|' || vhrEndTime || '|' ||"
                  " bitRestSaturday || bitRestSunday || bitDefaultClass from Attendance_ClassCategory"),
             QStringList{"01|早班|08:05|17:30|110"});

    // A second shift, stored by leaving its row; then two defaults in turn.
    w.btnAdd->click();
    QCOMPARE(w.gridShifts->item(1, Tfm_AttendanceClassSetting::ColCode)->text(), QString("02"));
    w.gridShifts->item(1, Tfm_AttendanceClassSetting::ColName)->setText("晚班");
    w.gridShifts->item(1, Tfm_AttendanceClassSetting::ColStart)->setText("22:00");
    w.gridShifts->item(1, Tfm_AttendanceClassSetting::ColEnd)->setText("6:00");
    // No button is pressed: moving to another row saves the row in edit and ends the editing.
    w.gridShifts->setCurrentCell(0, 0);
    QVERIFY(!w.Editing());
    // An end of 6:00 before a start of 22:00 is accepted, as the shift runs past midnight; it is
    // padded like the start.
    QCOMPARE(value("select vhrEndTime from Attendance_ClassCategory where vhrCode = '02'").toString(),
             QString("06:00"));
    // Row 0 makes 01 the default and row 1 then makes 02 the default. The query must give exactly
    // one code each time, so setting a default has to clear the one before it.
    for (int row : {0, 1}) {
        w.gridShifts->setCurrentCell(row, 0);
        w.btnDefault->click();
        QCOMPARE(rows("select vhrCode from Attendance_ClassCategory where bitDefaultClass <> 0"),
                 QStringList{QString("0%1").arg(row + 1)});
    }
    QCOMPARE(w.gridShifts->item(1, Tfm_AttendanceClassSetting::ColDefault)->text(), QString("√"));
    QCOMPARE(w.lblCount->text(), QString("班次数：2"));
    attendanceShot(&w, "attendance-shifts");

    // Delete asks first.
    m_rig->messenger.scriptAnswers({IMessenger::No, IMessenger::Yes});
    w.gridShifts->setCurrentCell(0, 0);
    // The first click takes the scripted No and leaves both rows; the second takes the Yes and
    // removes shift 01.
    w.btnDelete->click();
    QCOMPARE(value("select count(*) from Attendance_ClassCategory").toInt(), 2);
    w.btnDelete->click();
    QCOMPARE(m_rig->messenger.questions.last(), QString("确定删除当前班次吗?"));
    QCOMPARE(rows("select vhrCode from Attendance_ClassCategory"), QStringList{"02"});
    QCOMPARE(w.lblCount->text(), QString("班次数：1"));
}

void tst_AttendanceWindows::calendar()
{
    Tfm_AttendanceClassSetting w;
    w.show();
    // The double-click below needs cells that have been laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.gridDays->columnCount(), 2);
    QVERIFY(!w.btnAddMonth->isEnabled());
    w.btnCalendar->click();
    QVERIFY(w.CalendarOn());
    QCOMPARE(w.btnCalendar->text(), QString("退出设置"));
    QVERIFY(!w.btnAdd->isEnabled() && !w.btnDelete->isEnabled() && w.btnAddMonth->isEnabled());
    // The two fixed columns are joined by one for the single shift; the shift columns are there
    // only while the calendar is being set.
    QCOMPARE(w.gridDays->columnCount(), 3);
    QCOMPARE(w.gridDays->rowCount(), 30); // June 2024
    // Rows and columns are asked for by shift and date, so the test does not depend on where the
    // grid puts them.
    const int col = w.ShiftColumnOf(m_day);
    const int saturday = w.DayRow(QDate(2024, 6, 8));
    const int monday = w.DayRow(QDate(2024, 6, 10));
    // Puts colour and mark into one text. Grey means the mark follows from the shift's own weekday
    // rule; black means a row is stored for this very date.
    auto shown = [&](int row) {
        const QTableWidgetItem* item = w.gridDays->item(row, col);
        const bool grey = item->foreground().color() == QColor(170, 170, 170);
        return (grey ? QStringLiteral("grey ") : QStringLiteral("black ")) + item->text();
    };
    QCOMPARE(shown(saturday), QString("grey ○"));
    QCOMPARE(shown(saturday + 1), QString("grey ○"));
    QCOMPARE(shown(monday), QString("grey √"));
    QCOMPARE(w.gridDays->item(saturday, 1)->text(), QString("六"));

    dclickAttendanceCell(w.gridDays, saturday, col);
    QCOMPARE(shown(saturday), QString("black √"));
    // The shift rests on Saturdays, so the first toggle has to store the opposite, a day of work.
    QCOMPARE(value("select bitWork from Attendance_WorkDays").toInt(), 1);
    // A second toggle does not go back to the grey mark: it stores an explicit day of rest, which
    // looks the same but in black.
    w.ToggleDayCell(saturday, col);
    QCOMPARE(shown(saturday), QString("black ○"));
    attendanceShot(&w, "attendance-calendar");
    w.gridDays->setCurrentCell(saturday, col);
    // Only Delete removes the stored row, after which the weekday rule shows through again.
    QTest::keyClick(w.gridDays, Qt::Key_Delete);
    QCOMPARE(shown(saturday), QString("grey ○"));
    QCOMPARE(value("select count(*) from Attendance_WorkDays").toInt(), 0);

    // Up to twelve months.
    for (int i = 0; i < 10; ++i)
        w.AddNextMonth();
    // One month is there from the start and ten were added, which is still within the limit, so no
    // message has come up yet.
    QCOMPARE(w.gridMonths->rowCount(), 11);
    QVERIFY(m_rig->messenger.messages.isEmpty());
    w.btnAddMonth->click();
    // June 2024 is row 0, so row 11 is eleven months later, May 2025, and carries the number 12.
    QCOMPARE(w.gridMonths->item(11, 1)->text(), QString("2025-05"));
    QCOMPARE(w.gridMonths->item(11, 0)->text(), QString("12"));
    // A thirteenth month is refused with a message, and the list stays at twelve.
    w.btnAddMonth->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{"最多只能设置一年的出勤月份"});
    QCOMPARE(w.gridMonths->rowCount(), 12);
    // May has 31 days, so the day grid must have been rebuilt for the chosen month.
    w.SelectMonth(11);
    QCOMPARE(w.gridDays->rowCount(), 31);

    // The Delete above emptied Attendance_WorkDays, so all eleven added months are dropped here
    // and only the current one remains.
    w.btnCalendar->click();
    QCOMPARE(w.gridDays->columnCount(), 2);
    QCOMPARE(w.gridMonths->rowCount(), 1); // months without rows are not kept
}

// ---------------------------------------------------------------- rota

void tst_AttendanceWindows::rotaDefaults()
{
    // The night shift has no days of rest and is not the default, so it shows a mark for an
    // employee only once it is assigned to her.
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitRestSaturday,"
         " bitRestSunday) values ('02', '晚班', '22:00', '06:00', 0, 0)");
    const int night = value("select max(intID) from Attendance_ClassCategory").toInt();
    Tfm_AttendanceEmployeeQueueClass w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lblCaption->text(), QString("员工缺省班次设置"));
    QVERIFY(!w.cbMonth->isVisible());
    const int row = w.EmployeeRow(m_ann);
    const int dayCol = w.DefaultColumn(m_day);
    const int nightCol = w.DefaultColumn(night);
    // A leading \r in the cell text goes with a grey mark that is derived and not stored. A mark
    // kept in the table has no \r, as the check after the double-click shows.
    QCOMPARE(w.CellText(row, dayCol), QString("\r√"));
    QCOMPARE(w.grid->item(row, dayCol)->foreground().color(), QColor(170, 170, 170));
    QCOMPARE(w.CellText(row, nightCol), QString());
    attendanceShot(&w, "attendance-rota-defaults");

    // Her own default takes the place of the general one: the mark in the day column disappears
    // although that cell was not clicked.
    dclickAttendanceCell(w.grid, row, nightCol);
    QCOMPARE(w.CellText(row, nightCol), QString("√"));
    QCOMPARE(w.CellText(row, dayCol), QString());
    QCOMPARE(rows("select intClassCategoryID from Attendance_EmployeeDefaultClass where intEmployeeID = ?", {m_ann}),
             QStringList{QString::number(night)});
    // The code column changes nothing; Delete restores the default shift.
    w.ToggleCell(row, 1);
    // The count is still the single row from the double-click, so a toggle outside the shift
    // columns wrote nothing.
    QCOMPARE(value("select count(*) from Attendance_EmployeeDefaultClass").toInt(), 1);
    w.grid->setCurrentCell(row, nightCol);
    // Delete is pressed in the night column, yet the mark returns in the day column, because
    // without a row of her own she falls back to the general default.
    QTest::keyClick(w.grid, Qt::Key_Delete);
    QCOMPARE(w.CellText(row, dayCol), QString("\r√"));
    QCOMPARE(value("select count(*) from Attendance_EmployeeDefaultClass").toInt(), 0);

    // The job filter.
    exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
         " values (2, 2, '01', '发型师', 1, 0)");
    // Built after the job was inserted, so that its list contains it. The window is never shown;
    // the list is filled all the same.
    Tfm_AttendanceEmployeeQueueClass filtered;
    QCOMPARE(filtered.cbJob->itemText(0), QString("00000:全部"));
    filtered.cbJob->setCurrentIndex(1);
    // The employee has no job, so choosing one hides her row. The row stays in the grid, which is
    // why EmployeeRow still finds it.
    QVERIFY(filtered.grid->isRowHidden(filtered.EmployeeRow(m_ann)));
}

void tst_AttendanceWindows::rotaDays()
{
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitRestSaturday,"
         " bitRestSunday) values ('02', '晚班', '22:00', '06:00', 0, 0)");
    const int night = value("select max(intID) from Attendance_ClassCategory").toInt();
    // With both shifts as her defaults, each of them has a derived mark on a working day. That
    // makes it visible below how one stored day affects the other shift.
    exec("insert into Attendance_EmployeeDefaultClass (intEmployeeID, intClassCategoryID) values (?, ?), (?, ?)",
         {m_ann, m_day, m_ann, night});
    Tfm_AttendanceEmployeeQueueClass w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.SetView(Tfm_AttendanceEmployeeQueueClass::DayView);
    QCOMPARE(w.lblCaption->text(), QString("员工月份排班"));
    QCOMPARE(w.cbMonth->currentText(), QString("2024-06"));
    QCOMPARE(w.cbShift->itemText(0), QString("00:全部班次"));
    QCOMPARE(w.cbShift->currentText(), QString("01:白班")); // the first shift at first
    // Three fixed columns, then one per day and shift: 30 for June with one shift, 60 once all
    // shifts are chosen.
    QCOMPARE(w.grid->columnCount(), 3 + 30);
    w.cbShift->setCurrentIndex(0);
    QCOMPARE(w.grid->columnCount(), 3 + 60);
    const int row = w.EmployeeRow(m_ann);
    const QDate monday(2024, 6, 3);
    const QDate saturday(2024, 6, 8);
    const int dayMon = w.DayColumn(m_day, monday);
    const int nightMon = w.DayColumn(night, monday);
    // The header text joins the day, the weekday and the shift name with bars.
    QCOMPARE(w.grid->model()->headerData(dayMon, Qt::Horizontal).toString(), QString("03|一|白班"));
    QCOMPARE(w.CellText(row, dayMon), QString("\r√"));
    QCOMPARE(w.CellText(row, nightMon), QString("\r√"));
    // The day shift rests on Saturdays: empty on green.
    const int daySat = w.DayColumn(m_day, saturday);
    // The \n in a cell text goes with the green ground of a day of rest. It can stand alone, as
    // here, or follow a mark, as in the rostered Saturday further down.
    QCOMPARE(w.CellText(row, daySat), QString("\n"));
    QCOMPARE(w.grid->item(row, daySat)->background().color(), QColor(192, 220, 192));
    QCOMPARE(w.CellText(row, w.DayColumn(night, saturday)), QString("\r√"));
    attendanceShot(&w, "attendance-rota-days");

    dclickAttendanceCell(w.grid, row, dayMon);
    QCOMPARE(w.CellText(row, dayMon), QString("√"));
    QCOMPARE(w.grid->item(row, dayMon)->foreground().color() == QColor(170, 170, 170), false);
    // One stored row for the day switches off all her defaults for that day, so the night mark
    // disappears too.
    QCOMPARE(w.CellText(row, nightMon), QString()); // he has a roster for the day now
    // The second toggle keeps the row and sets bitWork to 0. The day therefore still counts as
    // rostered, and neither default comes back.
    w.ToggleCell(row, dayMon);
    QCOMPARE(w.CellText(row, dayMon), QString());
    QCOMPARE(w.CellText(row, nightMon), QString());
    QCOMPARE(value("select bitWork from Attendance_EmployeeClassDay").toInt(), 0);
    w.grid->setCurrentCell(row, dayMon);
    // Delete removes the row itself, and both derived marks return.
    QTest::keyClick(w.grid, Qt::Key_Delete);
    QCOMPARE(w.CellText(row, dayMon), QString("\r√"));
    QCOMPARE(w.CellText(row, nightMon), QString("\r√"));
    QCOMPARE(value("select count(*) from Attendance_EmployeeClassDay").toInt(), 0);

    // Rostered on the resting Saturday: black mark on green.
    w.ToggleCell(row, daySat);
    QCOMPARE(w.CellText(row, daySat), QString("√\n"));
    // The month after the last listed one.
    w.btnAddMonth->click();
    QCOMPARE(w.cbMonth->currentText(), QString("2024-07"));
    // The choice of all shifts is kept when the month changes: two shifts with 31 days in July
    // make 62 day columns.
    QCOMPARE(w.grid->columnCount(), 3 + 62);
}

// ---------------------------------------------------------------- punching

void tst_AttendanceWindows::punchResults_data()
{
    // The column before lists the punches made earlier that day, and at is the punch under test.
    // All times are on Monday 3 June, against the shift from 09:00 to 18:00.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("abnormal");
    // The state radio beside the result: the state the punch took.
    QTest::addColumn<QString>("state");
    QTest::newRow("early clock-in") << QStringList{} << "08:50"
                                    << "正常上班" << false << "上班考勤";
    // From 09:00 to 09:10 is ten minutes late.
    QTest::newRow("late clock-in") << QStringList{} << "09:10"
                                   << "迟到 10分" << true << "上班考勤";
    // There was no clock-in before, so a punch after the end is still taken as one: from 09:00 to
    // 18:10 is 9 hours 10 minutes late. It counts only because 18:10 lies before the window closes
    // at 18:30.
    QTest::newRow("late clock-in after the end") << QStringList{} << "18:10"
                                                 << "迟到 9时10分" << true << "上班考勤";
    // With a clock-in at 08:50 the next punch is the clock-out; 17:00 is one hour before the end
    // at 18:00.
    QTest::newRow("early leave") << QStringList{"08:50"} << "17:00"
                                 << "早退 1时" << true << "下班考勤";
    QTest::newRow("clock-out") << QStringList{"08:50"} << "18:10"
                               << "正常下班" << false << "下班考勤";
    // Ten minutes after the window closed at 18:30, so the earlier clock-in no longer matters.
    QTest::newRow("after the window") << QStringList{"08:50"} << "18:40"
                                      << "未在考勤时间范围内" << true << "不在考勤时间范围";
    // Five minutes before the window opens at 08:45.
    QTest::newRow("before the window") << QStringList{} << "08:40"
                                       << "未在考勤时间范围内" << true << "不在考勤时间范围";
}

void tst_AttendanceWindows::punchResults()
{
    QFETCH(QStringList, before);
    QFETCH(QString, at);
    QFETCH(QString, result);
    QFETCH(bool, abnormal);
    QFETCH(QString, state);
    auto w = punchWindow();
    w->show();
    // Must be running before the first punch: the box comes up inside typeCard, and the checks
    // right after it count on the box being recorded by then.
    ResultCatcher catcher;
    for (const QString& t : before) {
        m_now = punchAt("2024-06-03 " + t);
        typeCard(*w, "E001", 0);
    }
    m_now = punchAt("2024-06-03 " + at);
    typeCard(*w, "e001", 0); // typed in lower case, read as the card
    // One box for each punch, the earlier ones included.
    QCOMPARE(catcher.seen.size(), before.size() + 1);
    const ResultCatcher::Seen last = catcher.seen.last();
    QCOMPARE(last.result, result);
    QCOMPARE(last.abnormal, abnormal);
    QCOMPARE(last.date, QString("2024-06-03"));
    // A punch outside the window belongs to no shift, so the box leaves the shift empty; that
    // result is recognised here by its first character.
    QCOMPARE(last.shift, result.startsWith("未") ? QString() : QString("01:白班"));
    QVERIFY(last.timerActive);
    QCOMPARE(last.interval, 5000);
    // The field and the name must be empty again, ready for the next employee.
    QVERIFY(w->edtCard->text().isEmpty());
    QVERIFY(w->lblName->text().isEmpty());
    // Collects every checked state, so the comparison also fails if two of them, or none, are
    // checked.
    QStringList checked;
    for (QRadioButton* rb : {w->rbOutside, w->rbClockIn, w->rbClockOut})
        if (rb->isChecked())
            checked << rb->text();
    QCOMPARE(checked, QStringList{state});
}

void tst_AttendanceWindows::nightShift()
{
    // Needs no condition, as the shift from init is the only one.
    exec("update Attendance_ClassCategory set vhrStartTime = '22:00', vhrEndTime = '06:00'");
    auto w = punchWindow();
    w->show();
    ResultCatcher catcher;
    m_now = punchAt("2024-06-03 21:55");
    typeCard(*w, "E001", 0);
    m_now = punchAt("2024-06-04 06:10");
    // Brings the panel up to the new time at once. At 06:10 on the 4th the open shift is still the
    // one begun on the 3rd, so a clock-out is due; its window ends at 06:00 plus 30 minutes.
    w->RefreshPanel();
    QVERIFY(w->rbClockOut->isChecked());
    QCOMPARE(w->lblPunchEnd->text(), QString("06:30"));
    typeCard(*w, "E001", 0);
    QCOMPARE(catcher.results(), (QStringList{"正常上班", "正常下班"}));
    // Both punches belong to the day the shift began, although the second is made on the following
    // date.
    QCOMPARE(catcher.seen.last().date, QString("2024-06-03"));
    // In intType, 1 is the clock-in and 2 the clock-out; an intResult of 1 goes with both normal
    // results.
    QCOMPARE(rows("select substr(dtmDate, 1, 10) || '|' || intType || '|' || intResult"
                  " from Attendance_EmployeeRecords order by intID"),
             (QStringList{"2024-06-03|1|1", "2024-06-03|2|1"}));
}

void tst_AttendanceWindows::typedBurst()
{
    auto w = punchWindow();
    w->show();
    ResultCatcher catcher;
    m_now = punchAt("2024-06-03 08:50");
    // At 350 ms between keys the characters are not taken as coming from a card, so the look-up
    // has no code to find and no record is written.
    typeCard(*w, "E001", 350); // by hand: nothing kept
    QCOMPARE(catcher.results(), QStringList{"未找到考勤的员工"});
    QCOMPARE(catcher.seen.last().shift, QString());
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords").toInt(), 0);
    // A backspace and keys typed long before the burst are skipped.
    QTest::keyClicks(w->edtCard, "XX");
    // Puts two seconds between the stray XX and the card code that follows.
    m_now = m_now.addSecs(2);
    // Takes away one X and leaves the other in the field. The code must still be read as E001, and
    // the backspace, although close to the burst, must not count as part of it.
    QTest::keyClick(w->edtCard, Qt::Key_Backspace);
    typeCard(*w, "E001", 20);
    QCOMPARE(catcher.results(), (QStringList{"未找到考勤的员工", "正常上班"}));
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords where intEmployeeID = ?", {m_ann}).toInt(), 1);
    attendanceShot(w.get(), "attendance-punching");
}

void tst_AttendanceWindows::fingerprint()
{
    // The print is stored before the window opens. The engine recognises it when the same text is
    // pressed.
    m_rig->Store(2, m_ann, "finger-ann");
    auto w = punchWindow();
    w->show();
    QVERIFY(w->imgFinger->isVisibleTo(w.get()));
    ResultCatcher catcher;
    m_now = punchAt("2024-06-03 08:50");
    m_rig->engine->Press("finger-nobody");
    // The answer arrives through the event loop, so it is waited for. The second finger is pressed
    // only after the first result has been recorded, which keeps the order certain.
    QTRY_COMPARE(catcher.results(), QStringList{"未找到考勤的员工"});
    m_rig->engine->Press("finger-ann");
    QTRY_COMPARE(catcher.results(), (QStringList{"未找到考勤的员工", "正常上班"}));
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords where intEmployeeID = ?", {m_ann}).toInt(), 1);
}

void tst_AttendanceWindows::twoOpenShifts()
{
    // The middle shift is open from 09:45 to 20:30 and the day shift from 08:45 to 18:30, so at
    // 09:50 both accept a clock-in and the employee must choose.
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitRestSaturday,"
         " bitRestSunday) values ('02', '中班', '10:00', '20:00', 0, 0)");
    const int middle = value("select max(intID) from Attendance_ClassCategory").toInt();
    exec("insert into Attendance_EmployeeDefaultClass (intEmployeeID, intClassCategoryID) values (?, ?), (?, ?)",
         {m_ann, m_day, m_ann, middle});
    auto w = punchWindow();
    w->show();
    ResultCatcher catcher;
    m_now = punchAt("2024-06-03 09:50");
    typeCard(*w, "E001", 0);
    // Until a shift is chosen the punch is only held: no box comes up and no record is written.
    QVERIFY(w->WaitingForShift());
    QVERIFY(catcher.seen.isEmpty());
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords").toInt(), 0);
    QVERIFY(!w->edtCard->isVisibleTo(w.get()));
    QCOMPARE(w->lblName->text(), QString("安娜"));
    QStringList items;
    for (int i = 0; i < w->cbShift->count(); ++i)
        items << w->cbShift->itemText(i);
    // The prompt takes index 0, which puts the day shift at 1 and the middle shift at 2 for the
    // choices below.
    QCOMPARE(items, (QStringList{"选择登记考勤的班次", "01:白班", "02:中班"}));
    QVERIFY(w->rbOutside->isChecked());
    attendanceShot(w.get(), "attendance-punching-choice");
    // The prompt itself is no choice.
    emit w->cbShift->activated(0);
    QVERIFY(w->WaitingForShift());
    // The signal is emitted by hand because setCurrentIndex does not send activated, which Qt
    // keeps for a choice made by the user.
    emit w->cbShift->activated(2);
    // 09:50 is before the middle shift's start at 10:00, so the clock-in is normal.
    QCOMPARE(catcher.results(), QStringList{"正常上班"});
    QCOMPARE(catcher.seen.last().shift, QString("02:中班"));
    QVERIFY(!w->WaitingForShift());
    QVERIFY(w->edtCard->isVisibleTo(w.get()));
    QCOMPARE(rows("select intClassCategoryID from Attendance_EmployeeRecords"), QStringList{QString::number(middle)});
    // The prompt is gone and the list holds the two shifts alone.
    QCOMPARE(w->cbShift->count(), 2); // all shifts again

    // The time leaves the shift's window while he chooses: nothing is written.
    typeCard(*w, "E001", 0);
    QVERIFY(w->WaitingForShift());
    // One minute after the middle shift's window closed, and long after the day shift's. The time
    // is checked again when the choice is made, not only when the card is read.
    m_now = punchAt("2024-06-03 20:31");
    emit w->cbShift->activated(1);
    QCOMPARE(m_rig->messenger.messages, QStringList{"未在考勤时间段内"});
    // The refusal is a plain message and not a result box, so the count stays at the one box from
    // before.
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords").toInt(), 1);
    QVERIFY(!w->WaitingForShift());
}

void tst_AttendanceWindows::chipCardAndRepeatedClockIn()
{
    // Declared before the window and so destroyed after it. The window gives the card handler back
    // when it goes, and the reader must still exist then.
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x71, "E001");
    auto w = punchWindow();
    w->show();
    // The window is made active before every insertion, as a result box that came up in between
    // can have taken the activation away.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    ResultCatcher catcher;
    // A chip card's result stays until the card is taken out.
    QStringList afterRemoval;
    // Adds two entries for each box without a timer. The 30 ms wait shows that the box does not
    // close by itself; the check straight after Remove shows that taking the card out closes it at
    // once.
    catcher.onStaying = [&](Tfm_EmployeeAttendanceResult* box) {
        QTest::qWait(30);
        afterRemoval << (box->isVisible() ? "still open" : "closed before removal");
        reader.Remove();
        afterRemoval << (box->isVisible() ? "still open" : "closed");
    };
    // One minute after the window opens at 08:45.
    m_now = punchAt("2024-06-03 08:46");
    QVERIFY(reader.Insert(card));
    QTRY_COMPARE(catcher.results(), QStringList{"正常上班"});
    QTRY_COMPARE(afterRemoval, (QStringList{"still open", "closed"}));
    QVERIFY(!catcher.seen.last().timerActive);
    // The first box must be gone before the next card goes in.
    QTRY_VERIFY(!Tfm_EmployeeAttendanceResult::Current());

    // A second clock-in before the start takes the place of the first.
    m_now = punchAt("2024-06-03 08:55");
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QVERIFY(reader.Insert(card));
    QTRY_COMPARE(catcher.seen.size(), 2);
    // Two entries from each of the two chip card boxes.
    QTRY_COMPARE(afterRemoval.size(), 4);
    QTRY_VERIFY(!Tfm_EmployeeAttendanceResult::Current());
    // A single row with 08:55: the clock-in of 08:46 was replaced and not joined by a second one.
    // The substr cuts hours and minutes out of the stored date and time.
    QCOMPARE(rows("select intType || '|' || substr(dtmTime, 12, 5) || '|' || intResult from Attendance_EmployeeRecords"),
             QStringList{"1|08:55|1"});
    // A typed look-up still closes by itself afterwards.
    m_now = punchAt("2024-06-03 08:56");
    typeCard(*w, "E001", 0);
    QCOMPARE(catcher.seen.size(), 3);
    // The box for a typed punch must have its timer again, so nothing of the chip card's way of
    // staying open is carried over.
    QVERIFY(catcher.seen.last().timerActive);
    // A card not made by this system is passed over.
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QVERIFY(reader.Insert(CardReaderTestRig::ForeignCard(0x72)));
    // There is no event to wait for when nothing should happen, so the test gives the window a
    // fixed time and then checks that no box was added.
    QTest::qWait(50);
    QCOMPARE(catcher.seen.size(), 3);
}

void tst_AttendanceWindows::callbacksGiveBack()
{
    CardReaderTestRig reader;
    QStringList calls;
    // Both handlers are set before the window opens, since the point is that it puts back the ones
    // it found.
    reader.device.OnCardChanged = [&](QObject*) { calls << "card"; };
    dm_Enroll->OnSearchResult = [&](int) { calls << "finger"; };
    // Leaves through an exception, so the window is destroyed by unwinding and not by an ordinary
    // close. The handlers must be given back on that way too.
    try {
        auto w = punchWindow();
        reader.device.OnCardChanged(nullptr); // taken over: the window answers
        throw std::runtime_error("failure while open");
    } catch (const std::runtime_error&) {
    }
    // The call made while the window was open must not have reached the old handler.
    QVERIFY(calls.isEmpty());
    // Each handler is called once more, and each must now answer.
    reader.device.OnCardChanged(nullptr);
    dm_Enroll->OnSearchResult(1);
    QCOMPARE(calls, (QStringList{"card", "finger"}));
}

void tst_AttendanceWindows::registration()
{
    QMap<int, TWindowOpener> openers;
    // Only collects the openers under their numbers; no window is opened by the registration
    // itself.
    RegisterAttendanceWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QCOMPARE(openers.keys(), (QList<int>{602, 603, 604, 605, 606, 608}));
    DMSys->SetCanNewAttendance(true);
    // With the new way switched on, these four open and the two below refuse. 602 and 603 also
    // open in the old way, as the last loop shows.
    for (int id : {602, 603, 605, 608}) {
        // Set up before the opener is called, because the opener does not return until its dialog
        // is closed. A rejected dialog still counts as opened, so the answer is true.
        auto close = whenModal<QDialog>([](QDialog* d) { d->reject(); });
        TWindowRequest request{id, 1, QString()};
        QVERIFY(openers[id](request));
    }
    for (int id : {604, 606}) {
        TWindowRequest request{id, 1, QString()};
        // A refusal answers false and puts the reason into the request.
        QVERIFY(!openers[id](request));
        QCOMPARE(request.Message, QString("该模块只能用于考勤旧方式"));
    }
    DMSys->SetCanNewAttendance(false);
    TWindowRequest rota{608, 1, QString()};
    QVERIFY(!openers[608](rota));
    QCOMPARE(rota.Message, QString("该模块只能用于考勤新方式"));
    // By hand: classes, a registration, the registrations, the statuses.
    const QMap<int, QString> byHand{{602, "班次设置"}, {603, "考勤登记"}, {604, "考勤复核"}, {606, "考勤评定"}};
    for (auto it = byHand.cbegin(); it != byHand.cend(); ++it) {
        QString caption;
        auto close = whenModal<QDialog>([&](QDialog* d) {
            // The title is read first, while the dialog is still up.
            caption = d->windowTitle();
            d->reject();
        });
        TWindowRequest request{it.key(), 1, QString()};
        QVERIFY(openers[it.key()](request));
        QCOMPARE(caption, it.value());
    }
}

KORVANE_TEST_MAIN(tst_AttendanceWindows)

} // namespace tst_AttendanceWindows_unit
#include "tst_AttendanceWindows.moc"
