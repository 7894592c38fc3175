// Attendance by shifts in the data-access object: the shifts of a day, the
// punching window, placing and recording punches (night shifts across
// midnight included), the month lists, the deductions, codes and lists.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"

#include <QtTest>

namespace tst_dm_DAO_Attendance_unit {

using TestSql::exec;
using TestSql::rows;

namespace {

// Text that does not fit the pattern gives an invalid QDateTime rather than an error here, so the
// data rows must keep to this exact form. Seconds come out as zero.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Takes a date alone. Text that carries a time of day gives an invalid date, which is why punch()
// cuts its records down to ten characters first.
QDate day(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Keeps an absent list and an empty one apart: no value gives "none", an empty list gives "". A
// row that expects "none" therefore also proves that the DAO returned no value at all.
QString shifts(const std::optional<QList<int>>& list)
{
    if (!list)
        return QStringLiteral("none");
    QStringList ids;
    for (int id : *list)
        ids << QString::number(id);
    return ids.join(',');
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around every function, so each
// row starts with the same three shifts and three employees and may change them freely in its
// fixture.
class tst_dm_DAO_Attendance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classify_data();
    void classify();
    void punch_data();
    void punch();
    void shiftsOfDay_data();
    void shiftsOfDay();
    void shiftsAt_data();
    void shiftsAt();
    void aheadMonths_data();
    void aheadMonths();
    void attendanceMonths_data();
    void attendanceMonths();
    void deductions();
    void codesAndLists();

private:
    // Owned by the test: created first in init() and deleted last in cleanup(), so that it
    // outlives the objects built on it.
    TestHome* m_home = nullptr;
    // The clock handler reads this member at each call, so assigning to it moves the time that
    // dm_Common reports.
    QDateTime m_now;
};

// The order matters: dm_Common must exist before its clock is set, and DMSys before its connection
// is bound to the DAO. The rows are inserted last, with fixed ids that the data tables below refer
// to.
void tst_dm_DAO_Attendance::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    m_now = at("2024-05-20 10:00");
    // A fixed clock makes 2024-05 the current month, on which the expected month lists depend. The
    // lambda captures this, so it must not be called after the test object is gone.
    dm_Common->ClockHandler = [this] { return m_now; };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Shifts: 1 day 09:00-18:00, 2 night 22:00-06:00, 3 a whole day.
    // Employee 10 works shift 1 by default, 11 shift 2, 12 has no default.
    exec("insert into Attendance_ClassCategory (intID, vhrCode, vhrName, vhrStartTime, vhrEndTime) values"
         " (1, '01', '早班', '09:00', '18:00'), (2, '02', '夜班', '22:00', '06:00'), (3, '07', '全天', "
         "'09:00', '09:00')");
    exec("insert into Employee (intID, vhrCode, vhrName) values (10, '010', 'Ann'), (11, '011', 'Bo'),"
         " (12, '012', 'Cy')");
    exec("insert into Attendance_EmployeeDefaultClass (intEmployeeID, intClassCategoryID) values (10, 1), "
         "(11, 2)");
}

// Takes things down in the reverse order of init(): the DAO goes before DMSys, whose connection it
// was bound to, and the home goes last.
void tst_dm_DAO_Attendance::cleanup()
{
    delete dm_DAO;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// Each row gives the shift's times, the minutes the window opens before the start and stays open
// after the end, the punch, and then the expected shift date and kind.
void tst_dm_DAO_Attendance::classify_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("punch");
    QTest::addColumn<QString>("date");
    // 0 is outside the window, 1 within the shift, 2 in the minutes before the start, 3 from the
    // end onwards.
    QTest::addColumn<int>("kind");

    QTest::newRow("before the start") << "09:00"
                                      << "18:00" << 30 << 60 << "2024-06-03 08:40"
                                      << "2024-06-03" << 2;
    // The opening edge is inclusive: 09:00 less 30 minutes is 08:30, and a punch at 08:30 already
    // counts. The next row, one minute earlier, does not.
    QTest::newRow("the window's first minute") << "09:00"
                                               << "18:00" << 30 << 60 << "2024-06-03 08:30"
                                               << "2024-06-03" << 2;
    QTest::newRow("before the window") << "09:00"
                                       << "18:00" << 30 << 60 << "2024-06-03 08:29"
                                       << "2024-06-03" << 0;
    QTest::newRow("in the shift") << "09:00"
                                  << "18:00" << 30 << 60 << "2024-06-03 09:10"
                                  << "2024-06-03" << 1;
    // The end itself no longer belongs to the shift: 18:00 is kind 3, not 1, so leaving on the
    // minute is not leaving early.
    QTest::newRow("at the end") << "09:00"
                                << "18:00" << 30 << 60 << "2024-06-03 18:00"
                                << "2024-06-03" << 3;
    QTest::newRow("after the end") << "09:00"
                                   << "18:00" << 30 << 60 << "2024-06-03 18:30"
                                   << "2024-06-03" << 3;
    // The closing edge is exclusive: 18:00 plus 60 minutes is 19:00, and 19:00 is already outside.
    QTest::newRow("the window's end") << "09:00"
                                      << "18:00" << 30 << 60 << "2024-06-03 19:00"
                                      << "2024-06-03" << 0;
    // An end earlier than the start falls on the next day. 05:50 on 2 June is still inside the
    // shift that began at 22:00 on 1 June, so the date is the day of the start, not that of the
    // punch.
    QTest::newRow("night shift, next morning") << "22:00"
                                               << "06:00" << 30 << 30 << "2024-06-02 05:50"
                                               << "2024-06-01" << 1;
    QTest::newRow("night shift, before the start") << "22:00"
                                                   << "06:00" << 30 << 30 << "2024-06-01 21:40"
                                                   << "2024-06-01" << 2;
    QTest::newRow("night shift, before midnight") << "22:00"
                                                  << "06:00" << 30 << 30 << "2024-06-01 23:30"
                                                  << "2024-06-01" << 1;
    QTest::newRow("night shift, after the end") << "22:00"
                                                << "06:00" << 30 << 30 << "2024-06-02 06:10"
                                                << "2024-06-01" << 3;
    // No window holds noon: the last one closed at 06:30 and the next opens at 21:30. With kind 0
    // the punch's own day is returned.
    QTest::newRow("night shift, outside") << "22:00"
                                          << "06:00" << 30 << 30 << "2024-06-02 12:00"
                                          << "2024-06-02" << 0;
    // The window can open on the day before the shift: 00:30 less 60 minutes is 23:30, so 23:40 on
    // 1 June belongs to the shift of 2 June. Looking only at the punch's day and the day before
    // would miss it.
    QTest::newRow("a shift after midnight, the evening before") << "00:30"
                                                                << "08:00" << 60 << 0 << "2024-06-01 23:40"
                                                                << "2024-06-02" << 2;
    // Equal start and end mean 24 hours. The 600 minutes before move the opening to 23:00 the
    // evening before, so the window must close at 23:00 as well, or two days' windows would
    // overlap. 23:30 on 1 June thus belongs to 2 June.
    QTest::newRow("whole day: the window is cut to 24 hours") << "09:00"
                                                              << "09:00" << 600 << 600 << "2024-06-01 23:30"
                                                              << "2024-06-02" << 2;
    // The other side of the same cut: at 22:59 the shift of 1 June is still the one that counts,
    // and from 23:00 it is the next day's.
    QTest::newRow("whole day: the window's last minute") << "09:00"
                                                         << "09:00" << 600 << 600 << "2024-06-01 22:59"
                                                         << "2024-06-01" << 1;
    // Empty times are no error: the punch counts as outside and keeps its own day.
    QTest::newRow("no shift times") << ""
                                    << "" << 30 << 30 << "2024-06-02 07:00"
                                    << "2024-06-02" << 0;
}

// ClassifyPunchTime returns the date and hands the kind back through the pointer, so the date is
// compared first and got only afterwards.
void tst_dm_DAO_Attendance::classify()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, punch);
    QFETCH(QString, date);
    QFETCH(int, kind);
    // -1 is not a valid kind, so a call that leaves the output untouched fails the second
    // comparison.
    int got = -1;
    QCOMPARE(Tdm_DAO::ClassifyPunchTime(start, end, before, after, at(punch), &got), day(date));
    QCOMPARE(got, kind);
}

// The punches of a row are made in order by employee 10, with one message for each. The records
// are what the table must hold at the end, not after each punch.
void tst_dm_DAO_Attendance::punch_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("punches");
    QTest::addColumn<QStringList>("messages"); // "!" + the refusal
    // Type 1 is clock-in and 2 clock-out. The reference is the shift's start or end accordingly,
    // and the minutes are the before or after allowance that applied. Result 1 is normal, 2 late,
    // 3 early leave.
    QTest::addColumn<QStringList>("records");  // date|type|time|reference|minutes|result

    QTest::newRow("clock-in before the start")
        << 1 << 30 << 60 << QStringList{"2024-06-03 08:40"} << QStringList{"正常上班"}
        << QStringList{"2024-06-03|1|08:40|09:00|30|1"};
    QTest::newRow("late") << 1 << 30 << 60 << QStringList{"2024-06-03 09:10"} << QStringList{"迟到 10分"}
                          << QStringList{"2024-06-03|1|09:10|09:00|30|2"};
    QTest::newRow("clock-out after the end")
        << 1 << 30 << 60 << QStringList{"2024-06-03 08:40", "2024-06-03 18:30"}
        << QStringList{"正常上班", "正常下班"}
        << QStringList{"2024-06-03|1|08:40|09:00|30|1", "2024-06-03|2|18:30|18:00|60|1"};
    // 17:00 is 60 minutes short of 18:00, written as one hour with no minutes part. Compare the 9
    // hours 30 minutes below, where both parts appear.
    QTest::newRow("early leave") << 1 << 30 << 60 << QStringList{"2024-06-03 08:40", "2024-06-03 17:00"}
                                 << QStringList{"正常上班", "早退 1时"}
                                 << QStringList{"2024-06-03|1|08:40|09:00|30|1",
                                                "2024-06-03|2|17:00|18:00|60|3"};
    // The window closed at 19:00. The punch is refused and must leave no record behind.
    QTest::newRow("outside the window") << 1 << 30 << 60 << QStringList{"2024-06-03 19:01"}
                                        << QStringList{"!未在考勤时间段内"} << QStringList{};
    // A clock-in already exists, but 08:50 is still before the start, so it is taken as a clock-in
    // again and overwrites the first one instead of adding a row.
    QTest::newRow("a second clock-in replaces the first")
        << 1 << 30 << 60 << QStringList{"2024-06-03 08:40", "2024-06-03 08:50"}
        << QStringList{"正常上班", "正常上班"} << QStringList{"2024-06-03|1|08:50|09:00|30|1"};
    // The 18:30 punch overwrites the early leave of 17:00, result included: 3 becomes 1, and the
    // day still has just two rows.
    QTest::newRow("a second clock-out replaces the first")
        << 1 << 30 << 60 << QStringList{"2024-06-03 08:40", "2024-06-03 17:00", "2024-06-03 18:30"}
        << QStringList{"正常上班", "早退 1时", "正常下班"}
        << QStringList{"2024-06-03|1|08:40|09:00|30|1", "2024-06-03|2|18:30|18:00|60|1"};
    // With no clock-in on record even a punch after the end is taken as one, so it is late by
    // 09:00 to 18:30, which is 9 hours 30 minutes.
    QTest::newRow("after the end without clock-in: late")
        << 1 << 30 << 60 << QStringList{"2024-06-03 18:30"} << QStringList{"迟到 9时30分"}
        << QStringList{"2024-06-03|1|18:30|09:00|30|2"};
    // Both records carry the date 1 June although the second punch was made on 2 June. The early
    // leave is counted to 06:00 that morning, hence 10 minutes.
    QTest::newRow("night shift, out the next morning")
        << 2 << 30 << 30 << QStringList{"2024-06-01 21:40", "2024-06-02 05:50"}
        << QStringList{"正常上班", "早退 10分"}
        << QStringList{"2024-06-01|1|21:40|22:00|30|1", "2024-06-01|2|05:50|06:00|30|3"};
    // The end lies on the next day, so from 23:30 to 06:00 are 6 hours 30 minutes. Both times
    // taken on the same date would give a wrong sign.
    QTest::newRow("night shift, out before midnight")
        << 2 << 30 << 30 << QStringList{"2024-06-01 21:40", "2024-06-01 23:30"}
        << QStringList{"正常上班", "早退 6时30分"}
        << QStringList{"2024-06-01|1|21:40|22:00|30|1", "2024-06-01|2|23:30|06:00|30|3"};
    QTest::newRow("night shift, late, out after the end")
        << 2 << 30 << 30 << QStringList{"2024-06-01 22:05", "2024-06-02 06:10"}
        << QStringList{"迟到 5分", "正常下班"}
        << QStringList{"2024-06-01|1|22:05|22:00|30|2", "2024-06-01|2|06:10|06:00|30|1"};
}

// Runs each punch twice: first asking what it would be taken as, then making it. The later punches
// rely on the records left by the earlier ones.
void tst_dm_DAO_Attendance::punch()
{
    QFETCH(int, shift);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QStringList, punches);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, records);
    // Reads the times from the shift's own row, so the question to PunchIsClockOut uses the same
    // values that are stored. If the shift is missing, value(0) gives an empty string and the
    // split yields one part.
    const QStringList times =
        rows("select vhrStartTime || '|' || vhrEndTime from Attendance_ClassCategory where intID = " +
             QString::number(shift))
            .value(0)
            .split('|');
    // Stops the test here when the shift was not found, before times.at(1) would reach past the
    // list.
    QCOMPARE(times.size(), 2);
    for (qsizetype i = 0; i < punches.size(); ++i) {
        // For a refused punch these start values are the opposite of what is expected below, so
        // the call has to set both before it throws.
        bool recorded = true;
        bool abnormal = false;
        QString message = QStringLiteral("stale");
        const QString expected = messages.at(i);
        // What the punch is taken as is known before it is made.
        const bool clockOut =
            expected.startsWith(QStringLiteral("正常下班")) || expected.startsWith(QStringLiteral("早退"));
        // Has to come before the punch is made, since the answer depends on the records so far:
        // 18:30 is a clock-in while none exists and a clock-out once there is one.
        QCOMPARE(
            dm_DAO->PunchIsClockOut(10, shift, times.at(0), times.at(1), before, after, at(punches.at(i))),
            clockOut);
        if (expected.startsWith('!')) {
            try {
                dm_DAO->PunchAttendance(10, shift, before, after, at(punches.at(i)), &recorded, &abnormal,
                                        &message);
                // Reached only when the call returned without throwing.
                QFAIL("the punch was taken");
            } catch (const EKorvaneError& e) {
                // mid(1) drops the "!" that marks a refusal in the data.
                QCOMPARE(e.message(), expected.mid(1));
            }
            QVERIFY(!recorded);
            QVERIFY(abnormal);
            // Skips the checks for a taken punch. The refused row has no records, so
            // records.last() below must not be reached for it.
            continue;
        }
        const QDate date = dm_DAO->PunchAttendance(10, shift, before, after, at(punches.at(i)), &recorded,
                                                   &abnormal, &message);
        QCOMPARE(message, expected);
        QVERIFY(recorded);
        // Late and early leave are abnormal, and their messages do not begin with the word for
        // normal.
        QCOMPARE(abnormal, !expected.startsWith(QStringLiteral("正常")));
        // Comparing with the last record's date is enough because all punches of one row belong to
        // a single shift date.
        QCOMPARE(date, day(records.last().left(10)));
    }
    // Characters 12 to 16 of the stored time are its hours and minutes. Ordering by type puts the
    // clock-in before the clock-out, as the data rows list them.
    QCOMPARE(rows("select substr(dtmDate,1,10), intType, substr(dtmTime,12,5), vhrRefTime, intRangeMinute, "
                  "intResult"
                  " from Attendance_EmployeeRecords where intEmployeeID=10 order by intType"),
             records);
    // The shift date must be stored with a midnight time, whatever the hour of the punch.
    QCOMPARE(rows("select count(*) from Attendance_EmployeeRecords where dtmDate not like '% 00:00:00'"),
             QStringList{"0"});
}

// The rows pin down an order of precedence: the employee's roster, then the shift's calendar, then
// its weekly rest days. The shifts judged are the employee's defaults, or the marked shift when
// there are none.
void tst_dm_DAO_Attendance::shiftsOfDay_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    // 2024-06-01 is a Saturday, 06-02 a Sunday, 06-03 a Monday.
    const QString roster =
        "insert into Attendance_EmployeeClassDay (intEmployeeID, intClassCategoryID, dtmDate,"
        " bitWork) values ";
    // The calendar is kept by shift, not by employee, so one row applies to everyone on that
    // shift.
    const QString calendar = "insert into Attendance_WorkDays (intClassCategoryID, dtmDate, bitWork) values ";
    QTest::newRow("default shift") << QStringList{} << 10 << "2024-06-03"
                                   << "1";
    QTest::newRow("a roster row not worked overrides everything")
        << QStringList{roster + "(10, 1, '2024-06-03 00:00:00', 0)",
                       calendar + "(1, '2024-06-03 00:00:00', 1)"}
        << 10 << "2024-06-03"
        << "none";
    // Only the worked row counts, and the default shift 1 is not added to it. The second date is
    // stored without a time and must be accepted too.
    QTest::newRow("the roster's worked rows")
        << QStringList{roster + "(10, 2, '2024-06-03 00:00:00', 1), (10, 1, '2024-06-03', 0)"} << 10
        << "2024-06-03"
        << "2";
    // There is no shift 99, so the roster is treated as having no row and the default shift
    // applies.
    QTest::newRow("a roster row of a deleted shift does not count")
        << QStringList{roster + "(10, 99, '2024-06-03 00:00:00', 1)"} << 10 << "2024-06-03"
        << "1";
    QTest::newRow("the roster of another day does not count")
        << QStringList{roster + "(10, 2, '2024-06-04 00:00:00', 1)"} << 10 << "2024-06-03"
        << "1";
    QTest::newRow("resting on Sunday")
        << QStringList{"update Attendance_ClassCategory set bitRestSunday=1"} << 10 << "2024-06-02"
        << "none";
    // A calendar row outranks the weekly rest day: without it this Sunday would give "none", as in
    // the row above.
    QTest::newRow("resting on Sunday, but the calendar works")
        << QStringList{"update Attendance_ClassCategory set bitRestSunday=1",
                       calendar + "(1, '2024-06-02 00:00:00', 1)"}
        << 10 << "2024-06-02"
        << "1";
    QTest::newRow("resting on Saturday")
        << QStringList{"update Attendance_ClassCategory set bitRestSaturday=1"} << 10 << "2024-06-01"
        << "none";
    QTest::newRow("resting on Saturday works on Sunday")
        << QStringList{"update Attendance_ClassCategory set bitRestSaturday=1"} << 10 << "2024-06-02"
        << "1";
    QTest::newRow("the calendar rests on a weekday")
        << QStringList{calendar + "(1, '2024-06-03', 0)"} << 10 << "2024-06-03"
        << "none";
    QTest::newRow("several default shifts")
        << QStringList{"insert into Attendance_EmployeeDefaultClass (intEmployeeID, intClassCategoryID) "
                       "values (10, 3)"}
        << 10 << "2024-06-03"
        << "1,3";
    // Employee 12 has no default shifts. Two shifts are marked, yet just one is returned, the one
    // with id 2.
    QTest::newRow("no default shifts: the shift marked default")
        << QStringList{"update Attendance_ClassCategory set bitDefaultClass=1 where intID in (3, 2)"} << 12
        << "2024-06-03"
        << "2";
    QTest::newRow("no default shifts and none marked") << QStringList{} << 12 << "2024-06-03"
                                                       << "none";
}

void tst_dm_DAO_Attendance::shiftsOfDay()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, employee);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    for (const QString& sql : fixture)
        exec(sql);
    QCOMPARE(shifts(dm_DAO->GetEmployeeShiftsOfDay(employee, day(date))), expected);
}

// Here the question is which shifts are open at a moment, so the working days and the punching
// window act together.
void tst_dm_DAO_Attendance::shiftsAt_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");

    const QString roster =
        "insert into Attendance_EmployeeClassDay (intEmployeeID, intClassCategoryID, dtmDate,"
        " bitWork) values ";
    QTest::newRow("in the window") << QStringList{} << 10 << 30 << 60 << "2024-06-03 08:40"
                                   << "1";
    QTest::newRow("at the window's end") << QStringList{} << 10 << 30 << 60 << "2024-06-03 19:00"
                                         << "none";
    QTest::newRow("after the window") << QStringList{} << 10 << 30 << 60 << "2024-06-03 19:01"
                                      << "none";
    // 22:00 less 30 minutes is 21:30, the first minute of the window.
    QTest::newRow("a night shift's evening") << QStringList{} << 11 << 30 << 30 << "2024-06-03 21:30"
                                             << "2";
    // The window runs to 06:30, exclusive, so 06:29 is its last minute. The shift is the one that
    // began on the evening of 2 June.
    QTest::newRow("a night shift's morning") << QStringList{} << 11 << 30 << 30 << "2024-06-03 06:29"
                                             << "2";
    // 3 June is not worked, but 05:50 belongs to the shift of 2 June, which is. The roster has to
    // be looked up for the shift's day, not the punch's.
    QTest::newRow("the morning after the last night shift")
        << QStringList{roster + "(11, 2, '2024-06-03 00:00:00', 0)"} << 11 << 30 << 30 << "2024-06-03 05:50"
        << "2";
    QTest::newRow("no night shift the evening before")
        << QStringList{roster + "(11, 2, '2024-06-02 00:00:00', 0)",
                       roster + "(11, 2, '2024-06-03 00:00:00', 0)"}
        << 11 << 30 << 30 << "2024-06-03 05:50"
        << "none";
    // 18:00 plus 360 minutes is exactly midnight. As the closing edge is exclusive, 00:00 on 3
    // June is outside the window of 2 June, and 3 June itself is not worked.
    QTest::newRow("a day shift's window does not reach the next day")
        << QStringList{roster + "(10, 1, '2024-06-03 00:00:00', 0)"} << 10 << 30 << 360 << "2024-06-03 00:00"
        << "none";
    // Shift 3 now opens at 09:30 less 30 minutes, that is 09:00, while shift 1 has been open since
    // 08:30. At 09:05 both are returned, each once.
    QTest::newRow("two shifts open")
        << QStringList{"update Attendance_ClassCategory set vhrStartTime='09:30' where intID=3",
                       "insert into Attendance_EmployeeDefaultClass (intEmployeeID,"
                       " intClassCategoryID) values (10, 3)"}
        << 10 << 30 << 60 << "2024-06-03 09:05"
        << "1,3";
}

void tst_dm_DAO_Attendance::shiftsAt()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, employee);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    for (const QString& sql : fixture)
        exec(sql);
    QCOMPARE(shifts(dm_DAO->GetEmployeeShiftsAt(employee, before, after, at(time))), expected);
}

// These lists run upwards from the clock's month, 2024-05, to the month of the latest date, with
// no month left out.
void tst_dm_DAO_Attendance::aheadMonths_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("expected");

    // July and August have no dates but are listed, because September does. The two dates in June
    // give one entry.
    QTest::newRow("calendar with gaps")
        << "Attendance_WorkDays" << QStringList{"2024-09-03", "2024-06-10", "2024-06-11"}
        << QStringList{"x", "2024-05", "2024-06", "2024-07", "2024-08", "2024-09"};
    QTest::newRow("calendar, current month present")
        << "Attendance_WorkDays" << QStringList{"2024-05-25", "2024-07-01"}
        << QStringList{"x", "2024-05", "2024-06", "2024-07"};
    // April is past and is dropped; the current month is listed even when nothing lies ahead.
    QTest::newRow("calendar only in the past")
        << "Attendance_WorkDays" << QStringList{"2024-04-02", "2024-05-19"} << QStringList{"x", "2024-05"};
    QTest::newRow("empty calendar") << "Attendance_WorkDays" << QStringList{} << QStringList{"x", "2024-05"};
    QTest::newRow("roster across the year")
        << "Attendance_EmployeeClassDay" << QStringList{"2025-01-05"}
        << QStringList{"x",       "2024-05", "2024-06", "2024-07", "2024-08",
                       "2024-09", "2024-10", "2024-11", "2024-12", "2025-01"};
}

void tst_dm_DAO_Attendance::aheadMonths()
{
    QFETCH(QString, table);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, expected);
    // A table name cannot be a bound parameter, so it is put into the text, while the date is
    // bound. The same columns serve both tables; a roster row gets no employee here, so the list
    // must not depend on one.
    for (const QString& date : dates)
        exec(QStringLiteral("insert into %1 (intClassCategoryID, dtmDate, bitWork) values (1, ?, 1)")
                 .arg(table),
             {date + " 00:00:00"});
    // The entry already present must survive: the DAO appends to the list and does not clear it.
    QStringList list{"x"};
    if (table == "Attendance_WorkDays")
        dm_DAO->ListWorkCalendarMonths(list);
    else
        dm_DAO->ListRosterMonths(list);
    QCOMPARE(list, expected);
}

// Unlike the lists above, these run from newest to oldest and merge the months of two tables, the
// punch records and the verdicts.
void tst_dm_DAO_Attendance::attendanceMonths_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("expected");

    // March occurs in both tables and is listed once. May has no rows and is put in its place
    // between June and April.
    QTest::newRow("the current month in its place")
        << QStringList{"2024-06-01", "2024-03-02"} << QStringList{"2024-04-05", "2024-03-09"}
        << QStringList{"x", "2024-06", "2024-05", "2024-04", "2024-03"};
    QTest::newRow("nothing yet") << QStringList{} << QStringList{} << QStringList{"x", "2024-05"};
    QTest::newRow("the current month present")
        << QStringList{"2024-05-02"} << QStringList{"2024-04-30"} << QStringList{"x", "2024-05", "2024-04"};
    // With June alone the expected list has no entry for the current month.
    QTest::newRow("every month newer")
        << QStringList{"2024-06-02"} << QStringList{} << QStringList{"x", "2024-06"};
}

void tst_dm_DAO_Attendance::attendanceMonths()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, expected);
    for (const QString& date : records)
        exec("insert into Attendance_EmployeeRecords (dtmDate, intEmployeeID, intType) values (?, 10, 1)",
             {date + " 00:00:00"});
    for (const QString& date : verdicts)
        exec("insert into Attendance_EmployeeClassNature (dtmDate, intEmployeeID) values (?, 10)",
             {date + " 00:00:00"});
    QStringList list{"x"};
    dm_DAO->ListAttendanceMonths(list);
    QCOMPARE(list, expected);
}

void tst_dm_DAO_Attendance::deductions()
{
    // Rows on the start date count, rows on the end date do not, whether
    // the date was stored with its time of day or without.
    exec(
        "insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, decDecMoney)"
        " values (10, '2024-06-01 00:00:00', 1, 10), (10, '2024-06-15', 2, 5.5), (10, '2024-06-30 00:00:00', "
        "1, 7),"
        " (10, '2024-07-01', 1, 100), (10, '2024-05-31 00:00:00', 1, 100), (11, '2024-06-10 00:00:00', 1, "
        "100),"
        " (10, '2024-06-20 00:00:00', 1, null)");
    // Shift 1 in June gives 10 + 7 = 17. The 5.5 belongs to shift 2, both 100s of employee 10 lie
    // outside the range, and the null adds nothing.
    QCOMPARE(dm_DAO->GetEmployeeShiftDeduction(10, 1, day("2024-06-01"), day("2024-07-01")).toString(2),
             QStringLiteral("17.00"));
    // Without the shift filter the 5.5 joins in: 10 + 5.5 + 7 = 22.50.
    QCOMPARE(dm_DAO->GetEmployeeAttendanceDeduction(10, day("2024-06-01"), day("2024-07-01")).toString(2),
             QStringLiteral("22.50"));
    // The range now starts after the 10 and ends on the day of the 7, which leaves only the 5.5.
    QCOMPARE(dm_DAO->GetEmployeeAttendanceDeduction(10, day("2024-06-02"), day("2024-06-30")).toString(2),
             QStringLiteral("5.50"));
    // Employee 12 has no rows at all, and the sum must be zero money rather than an error.
    QCOMPARE(dm_DAO->GetEmployeeShiftDeduction(12, 1, day("2024-06-01"), day("2024-07-01")), Money());
}

// The steps build on one another: each update changes the shifts that the next checks see, so
// their order cannot be changed freely.
void tst_dm_DAO_Attendance::codesAndLists()
{
    TPickList list;
    // An entry put in beforehand has to stay at the head of the list, with its id.
    list.append("x", -1);
    dm_DAO->FillShiftList(list);
    QCOMPARE(list.texts(), (QStringList{"x", "01:早班", "02:夜班", "07:全天"}));
    QCOMPARE(list.ids(), (QList<int>{-1, 1, 2, 3}));

    TPickList results;
    Tdm_DAO::FillAttendanceResultList(results);
    QCOMPARE(results.texts(), (QStringList{"正常", "迟到", "早退", "旷工", "事假", "病假"}));
    // Ids 1 to 3 are the same results that the punch records above store.
    QCOMPARE(results.ids(), (QList<int>{1, 2, 3, 4, 5, 6}));

    // No shift is marked yet, and 0 stands for that.
    QCOMPARE(dm_DAO->GetDefaultShiftID(), 0);
    exec("update Attendance_ClassCategory set bitDefaultClass=1 where intID in (3, 2)");
    QCOMPARE(dm_DAO->GetDefaultShiftID(), 2);

    // The next code follows the highest one, 07, not the number of shifts, and keeps its leading
    // zero.
    QCOMPARE(dm_DAO->NextShiftCode(), QStringLiteral("08"));
    // After 99 there is no further two-digit code, so the call must throw.
    exec("update Attendance_ClassCategory set vhrCode='99' where intID=3");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, dm_DAO->NextShiftCode());
    exec("delete from Attendance_ClassCategory");
    QCOMPARE(dm_DAO->NextShiftCode(), QStringLiteral("01"));
    // A code that is not a number cannot be counted up, and this too must throw.
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName) values ('A1', 'x')");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, dm_DAO->NextShiftCode());
}

KORVANE_TEST_MAIN(tst_dm_DAO_Attendance)

} // namespace tst_dm_DAO_Attendance_unit
#include "tst_dm_DAO_Attendance.moc"
