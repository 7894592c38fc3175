// The attendance set-up: shifts (codes, checks, normalised times, the one
// default), the shift calendar cells and the rota cells with their stored
// changes.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "staff/AttendanceSetup.h"

#include <QtTest>

namespace tst_AttendanceSetup_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

QDate setupDay(const char* text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

// Starts from NewShift, so the code and the rest-day flags are the proposed ones. SaveShift fills
// in the row it is given, so the returned copy carries the new id and the normalised times that
// callers rely on.
TShiftRow storedShift(TAttendanceSetup& setup, const QString& name, const QString& start = "09:00",
                      const QString& end = "18:00")
{
    TShiftRow row = setup.NewShift();
    row.name = name;
    row.startTime = start;
    row.endTime = end;
    setup.SaveShift(row);
    return row;
}

} // namespace

// QtTest runs init and cleanup around every test function and every data row, so each case builds
// its own shifts and employees and can count table rows from zero.
class tst_AttendanceSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shiftCodes();
    void shiftChecks_data();
    void shiftChecks();
    void oneDefaultShift();
    void calendarCells();
    void defaultView();
    void dayView();

private:
    // Owned here: created first in init and deleted last in cleanup, so it outlives the three
    // global objects.
    TestHome* m_home = nullptr;
};

// The order matters: DMSys must exist before its connection can be bound to dm_DAO, and the clock
// is set before a test asks for the current month.
void tst_AttendanceSetup::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    // Fixed at Monday, 3 June 2024, 10:00, so calendarCells can expect its month list to begin
    // with 2024-06 on whatever day the tests run.
    dm_Common->ClockHandler = [] { return QDateTime(setupDay("2024-06-03"), QTime(10, 0)); };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Deletes in the reverse order of init, so dm_DAO goes before the DMSys whose connection it was
// bound to. The globals are reset to null so that no stale pointer is left between cases.
void tst_AttendanceSetup::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

void tst_AttendanceSetup::shiftCodes()
{
    TAttendanceSetup setup;
    // NewShift proposes a row without storing it: 01 is the code for an empty table, and it is
    // absent from the list checked at the end of this test.
    const TShiftRow first = setup.NewShift();
    QCOMPARE(first.code, QString("01"));
    QVERIFY(first.restSaturday && first.restSunday && !first.isDefault);
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime)"
         " values ('03', 'a', '09:00', '18:00'), ('07', 'b', '09:00', '18:00')");
    // The proposal follows the highest stored code and does not fill gaps: with 03 and 07 stored
    // it is 08, not 01 or 04.
    QCOMPARE(setup.NewShift().code, QString("08"));
    // Stored as typed, normalised; listed by code.
    TShiftRow row = storedShift(setup, "早班", "8:05", " 9:5");
    // Hours and minutes are padded to two digits and the leading blank is dropped: "8:05" becomes
    // 08:05 and " 9:5" becomes 09:05.
    QCOMPARE(rows("select vhrCode || '|' || vhrStartTime || '|' || vhrEndTime from Attendance_ClassCategory"
                  " where intID = " +
                  QString::number(row.id)),
             QStringList{"08|08:05|09:05"});
    // The caller's row is normalised too, not just the stored one.
    QCOMPARE(row.startTime, QString("08:05"));
    QStringList codes;
    for (const TShiftRow& s : setup.Shifts())
        codes << s.code;
    QCOMPARE(codes, (QStringList{"03", "07", "08"}));
}

void tst_AttendanceSetup::shiftChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::newRow("code not a number") << "0A" << "早班" << "09:00" << "18:00" << "班次编号数值无效";
    // A name of blanks counts as no name.
    QTest::newRow("empty name") << "01" << "  " << "09:00" << "18:00" << "未指定班次名称";
    QTest::newRow("start 25:00") << "01" << "早班" << "25:00" << "18:00" << "考勤时段开始值无效";
    QTest::newRow("start empty mask") << "01" << "早班" << "__:__" << "18:00" << "考勤时段开始值无效";
    QTest::newRow("end 18:60") << "01" << "早班" << "09:00" << "18:60" << "考勤时段结束值无效";
    // Three fields are wrong at once; the name's message is expected, which pins the name check
    // ahead of the time checks.
    QTest::newRow("empty name before bad times") << "01" << "" << "99:99" << "x" << "未指定班次名称";
}

void tst_AttendanceSetup::shiftChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    TAttendanceSetup setup;
    TShiftRow row;
    row.code = code;
    row.name = name;
    row.startTime = start;
    row.endTime = end;
    // QFAIL returns from the test when SaveShift accepts the row; a refusal has to arrive as
    // EKorvaneError carrying the exact message.
    try {
        setup.SaveShift(row);
        QFAIL("stored");
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), message);
    }
    // A refused row leaves no trace: nothing is inserted and the id stays 0, so the caller still
    // holds an unsaved shift.
    QCOMPARE(value("select count(*) from Attendance_ClassCategory").toInt(), 0);
    QCOMPARE(row.id, 0);
}

void tst_AttendanceSetup::oneDefaultShift()
{
    TAttendanceSetup setup;
    const TShiftRow a = storedShift(setup, "早班");
    const TShiftRow b = storedShift(setup, "晚班");
    exec("update Attendance_ClassCategory set bitDefaultClass = 1"); // both, as an old database may hold
    // Setting a default must also clear the flag on other shifts. Both are flagged at this point,
    // so merely setting b would leave two.
    setup.SetDefaultShift(b.id);
    QCOMPARE(rows("select intID from Attendance_ClassCategory where bitDefaultClass <> 0"),
             QStringList{QString::number(b.id)});
    setup.SetDefaultShift(a.id);
    QCOMPARE(rows("select intID from Attendance_ClassCategory where bitDefaultClass <> 0"),
             QStringList{QString::number(a.id)});
    QCOMPARE(dm_DAO->GetDefaultShiftID(), a.id);
}

void tst_AttendanceSetup::calendarCells()
{
    TAttendanceSetup setup;
    const TShiftRow shift = storedShift(setup, "早班");
    const QDate saturday = setupDay("2024-06-08");
    const QDate sunday = setupDay("2024-06-09");
    const QDate monday = setupDay("2024-06-10");
    // Reads WorkDays again on each call, so a cell shows what is stored after the latest toggle.
    // In the texts, a leading \r marks a value derived from the shift's weekly rest days; without
    // it the value comes from a stored day.
    auto cell = [&](const QDate& d) { return TAttendanceSetup::CalendarCellText(shift, d, setup.WorkDays()); };
    QCOMPARE(cell(saturday), QString("\r○"));
    QCOMPARE(cell(sunday), QString("\r○"));
    QCOMPARE(cell(monday), QString("\r√"));

    QCOMPARE(setup.ToggleWorkDay(shift, saturday), true);
    QCOMPARE(cell(saturday), QString("√"));
    // The second toggle stores the Saturday as rest instead of deleting its row, hence "○" without
    // \r and a row count of 1.
    QCOMPARE(setup.ToggleWorkDay(shift, saturday), false);
    QCOMPARE(cell(saturday), QString("○"));
    QCOMPARE(value("select count(*) from Attendance_WorkDays").toInt(), 1);
    // A working weekday stored as rest; the day is read back by the
    // shifts-of-a-day rule too.
    exec("update Attendance_ClassCategory set bitDefaultClass = 1");
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel) values (5, '005', 'Ann', 0)");
    // Employee 5 has no shifts of his own, so his Monday comes from the default shift flagged
    // above. Once that Monday is stored as rest, the same call yields no value.
    QVERIFY(dm_DAO->GetEmployeeShiftsOfDay(5, monday).has_value());
    QCOMPARE(setup.ToggleWorkDay(shift, monday), false);
    QVERIFY(!dm_DAO->GetEmployeeShiftsOfDay(5, monday).has_value());

    // Clearing deletes the stored day, so Saturday falls back to the weekly rule while Monday's
    // stored rest remains as the one row left.
    setup.ClearWorkDay(shift.id, saturday);
    QCOMPARE(cell(saturday), QString("\r○"));
    QCOMPARE(cell(monday), QString("○"));
    QCOMPARE(value("select count(*) from Attendance_WorkDays").toInt(), 1);
    // A stored month is listed from the current one on, without gaps.
    setup.ToggleWorkDay(shift, setupDay("2024-08-01"));
    // June is the test clock's month and August has the stored day; July has none and is filled
    // in.
    QCOMPARE(setup.CalendarMonths(), (QStringList{"2024-06", "2024-07", "2024-08"}));
}

void tst_AttendanceSetup::defaultView()
{
    TAttendanceSetup setup;
    const TShiftRow a = storedShift(setup, "早班");
    const TShiftRow b = storedShift(setup, "晚班");
    setup.SetDefaultShift(a.id);
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values"
         " (5, '005', 'Ann', 0, 0), (6, '006', 'Bo', 0, 2), (7, '007', 'Gone', 1, 0)");
    QStringList listed;
    for (const TRotaEmployee& e : setup.Employees())
        listed << e.name;
    QCOMPARE(listed, (QStringList{"Ann", "Bo"})); // who left is listed, who was deleted is not

    TRotaView view;
    // A view holds what Load read, so it is loaded again after the toggle below.
    view.Load(setup, setupDay("2024-06-01"));
    QCOMPARE(view.DefaultCellText(5, a.id), QString("\r√"));
    QCOMPARE(view.DefaultCellText(5, b.id), QString());

    // A personal default replaces the general one for that employee: a goes blank for Ann and b
    // shows "√" without \r, while Bo still inherits a.
    setup.ToggleDefaultShift(5, b.id);
    view.Load(setup, setupDay("2024-06-01"));
    QCOMPARE(view.DefaultCellText(5, a.id), QString());
    QCOMPARE(view.DefaultCellText(5, b.id), QString("√"));
    QCOMPARE(view.DefaultCellText(6, a.id), QString("\r√"));
    QCOMPARE(dm_DAO->GetEmployeeShiftsOfDay(5, setupDay("2024-06-03")), std::optional(QList<int>{b.id}));

    setup.ToggleDefaultShift(5, b.id); // off again: back to the default shift
    QCOMPARE(value("select count(*) from Attendance_EmployeeDefaultClass").toInt(), 0);
    setup.ToggleDefaultShift(5, a.id);
    setup.DeleteDefaultShift(5, a.id);
    QCOMPARE(value("select count(*) from Attendance_EmployeeDefaultClass").toInt(), 0);
}

void tst_AttendanceSetup::dayView()
{
    TAttendanceSetup setup;
    const TShiftRow a = storedShift(setup, "早班");
    TShiftRow b = storedShift(setup, "晚班", "22:00", "06:00");
    // New shifts rest on both weekend days; b is saved again with Saturday as a working day so
    // that the two shifts differ on the 8th.
    b.restSaturday = false;
    setup.SaveShift(b);
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel) values (5, '005', 'Ann', 0)");
    setup.ToggleDefaultShift(5, a.id);
    // Personal defaults add up: switching b on leaves a on, so both shifts are marked on Monday.
    setup.ToggleDefaultShift(5, b.id);
    const QDate monday = setupDay("2024-06-03");
    const QDate saturday = setupDay("2024-06-08");
    // Loads a fresh view per call and returns the text for a first, then for b.
    auto cells = [&](const QDate& d) {
        TRotaView view;
        view.Load(setup, d);
        return QStringList{view.DayCellText(5, a, d), view.DayCellText(5, b, d)};
    };
    QCOMPARE(cells(monday), (QStringList{"\r√", "\r√"}));
    // Saturday: the day shift rests there (green), the night shift works.
    QCOMPARE(cells(saturday), (QStringList{"\n", "\r√"}));

    // A roster row makes the day his own: the other shift loses its mark.
    QCOMPARE(setup.ToggleRosterDay(5, a.id, monday), true);
    QCOMPARE(cells(monday), (QStringList{"√", ""}));
    // Toggling off keeps a roster entry that says no work, so the defaults stay suppressed and the
    // day has no shifts. DeleteRosterDay is what brings both defaults back.
    QCOMPARE(setup.ToggleRosterDay(5, a.id, monday), false);
    QCOMPARE(cells(monday), (QStringList{"", ""}));
    QVERIFY(!dm_DAO->GetEmployeeShiftsOfDay(5, monday).has_value());
    setup.DeleteRosterDay(5, a.id, monday);
    QCOMPARE(cells(monday), (QStringList{"\r√", "\r√"}));
    QCOMPARE(value("select count(*) from Attendance_EmployeeClassDay").toInt(), 0);

    // Rostered on the resting Saturday: shown black on the green day.
    setup.ToggleRosterDay(5, a.id, saturday);
    // The mark comes first and the trailing \n keeps the rest-day colour. Shift b goes blank
    // although it works Saturdays, because the roster overrides the defaults.
    QCOMPARE(cells(saturday), (QStringList{"√\n", ""}));
    QCOMPARE(setup.RosterMonths(), QStringList{"2024-06"});
    // Roster rows of a deleted shift are not read.
    setup.DeleteShift(a.id);
    // Any day selects its month. The Saturday entry was stored above, so the empty result comes
    // from deleting shift a.
    QVERIFY(setup.RosterOfMonth(saturday).isEmpty());
}

KORVANE_TEST_MAIN(tst_AttendanceSetup)

} // namespace tst_AttendanceSetup_unit
#include "tst_AttendanceSetup.moc"
