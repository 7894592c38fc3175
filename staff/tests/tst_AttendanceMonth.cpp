// The month of attendance by shifts: cell symbols and backgrounds, the
// totals, and storing a day review.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/WriteChecks.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "staff/AttendanceMonth.h"

#include <QtTest>

namespace tst_AttendanceMonth_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Text that doesn't match the pattern gives an invalid QDateTime rather than an error, so the
// literals must be written in full, as in "2024-06-03 09:10".
QDateTime monthMoment(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDate monthDay(const char* text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

// What the program's clock answers during a test. The handler set in init() reads it at each call,
// so assigning it later moves the clock. Cell() and Totals() don't depend on it here, because the
// tests pass them their moment.
QDateTime g_now;

// Stores a shift through the same setup class the program uses and returns the row, whose id the
// tests then put into their SQL. A default shift also covers the days without a roster row, which
// is why most cases need no roster entry.
TShiftRow monthShift(const QString& name, const QString& start, const QString& end, bool isDefault)
{
    TAttendanceSetup setup;
    TShiftRow row = setup.NewShift();
    row.name = name;
    row.startTime = start;
    row.endTime = end;
    setup.SaveShift(row);
    if (isDefault)
        setup.SetDefaultShift(row.id);
    return row;
}

// Punches for employee 5 with margins of 15 minutes before the start and 30 after the end. No
// argument says whether it is a clock-in or a clock-out: the first punch of a shift day is stored
// as type 1, the next as type 2, so callers must punch in time order. The answers are dropped; a
// test sees the outcome in the stored rows.
void monthPunch(int shift, const QDateTime& at)
{
    bool recorded = false;
    bool abnormal = false;
    QString message;
    dm_DAO->PunchAttendance(5, shift, 15, 30, at, &recorded, &abnormal, &message);
}

// Joins the counts in the column order of cells_data(). The deduction goes through a double so
// that it prints without trailing zeros: 20 gives "20" and 5.5 gives "5.5".
QString totalsText(const TAttendanceTotalsRow& r)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(r.normal)
        .arg(r.late)
        .arg(r.early)
        .arg(r.absent)
        .arg(r.leave)
        .arg(r.sickLeave)
        .arg(r.deduction.toDouble());
}

// One entry per punch: type, shift day, moment, result. The shift day and the date of the moment
// can differ, as for a clock-out after midnight. Sorting by type puts the clock-in first, whatever
// the order of writing; no punches give an empty string.
QString punchRows()
{
    return rows("select intType || ' ' || substr(dtmDate, 1, 10) || ' ' || dtmTime || ' ' || intResult"
                " from Attendance_EmployeeRecords order by intType")
        .join(QLatin1Char(','));
}

// Nulls are shown as "-", since one null operand would turn the whole concatenated text into null.
// The query has no order, so it suits tests that expect one row at most.
QString verdictRows()
{
    return rows("select substr(dtmDate, 1, 10) || ' ' || ifnull(intNature, '-') || ' ' ||"
                " ifnull(decDecMoney, '-') || ' ' || ifnull(vhrNote, '-') from Attendance_EmployeeClassNature")
        .join(QLatin1Char(','));
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// starts with its own home, one employee and no shifts or punches of an earlier case.
class tst_AttendanceMonth : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cells_data();
    void cells();
    void subtotals();
    void reviewStoring();
    void reviewNightShift();
    void reviewOutsideWindowKeepsDay();
    void reviewOverDayChangedElsewhere_data();
    void reviewOverDayChangedElsewhere();

private:
    TestHome* m_home = nullptr;
};

void tst_AttendanceMonth::init()
{
    // The home comes first and goes last in cleanup(), so it outlasts the objects built after it.
    // DMSys must exist before dm_DAO is bound, because the connection comes from it.
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    g_now = monthMoment("2024-06-03 10:00");
    dm_Common->ClockHandler = [] { return g_now; };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Id 5 is fixed in monthPunch() and in the SQL of the tests, and job 2 is the job id that
    // subtotals() expects.
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intJobID) values (5, '005', 'Ann', 0, 2)");
}

void tst_AttendanceMonth::cleanup()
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

void tst_AttendanceMonth::cells_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("clockIn");  // "" none
    QTest::addColumn<QString>("clockOut"); // "" none
    // 0 means a verdict row with an empty nature, which is not the same as no row: such a row can
    // still carry a deduction.
    QTest::addColumn<int>("verdict");      // -1 no verdict row
    QTest::addColumn<double>("deduction");
    QTest::addColumn<bool>("rostered"); // false: a roster row that does not work
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("totals"); // 出勤|迟到|早退|旷工|事假|病假|扣款

    // Shift 09:00-18:00, clock-out margin 30: over at 18:30.
    QTest::newRow("scheduled, not over") << "2024-06-03" << "" << "" << -1 << 0.0 << true << "2024-06-03 18:29"
                                         << "" << "0|0|0|0|0|0|0";
    // The limit is inclusive. The end 18:00 plus 30 minutes is 18:30, so the day is still open at
    // 18:29 and an absence at 18:30 sharp.
    QTest::newRow("over without clock-in") << "2024-06-03" << "" << "" << -1 << 0.0 << true
                                           << "2024-06-03 18:30" << "×" << "0|0|0|1|0|0|0";
    QTest::newRow("normal in, no out, not over") << "2024-06-03" << "08:50" << "" << -1 << 0.0 << true
                                                 << "2024-06-03 18:29" << "√" << "1|0|0|0|0|0|0";
    // The same single punch as in the case before, one minute later: once the shift is over, the
    // missing clock-out turns the day from normal into an early leave.
    QTest::newRow("normal in, no out, over") << "2024-06-03" << "08:50" << "" << -1 << 0.0 << true
                                             << "2024-06-03 18:30" << "◇" << "0|0|1|0|0|0|0";
    QTest::newRow("normal in and out") << "2024-06-03" << "08:50" << "18:10" << -1 << 0.0 << true
                                       << "2024-06-04 08:00" << "√" << "1|0|0|0|0|0|0";
    QTest::newRow("normal in, early out") << "2024-06-03" << "08:50" << "17:00" << -1 << 0.0 << true
                                          << "2024-06-04 08:00" << "▲" << "0|0|1|0|0|0|0";
    // A day counts once in the totals. Late in and early out together have a symbol of their own
    // but add to the late count alone.
    QTest::newRow("late in, early out") << "2024-06-03" << "09:10" << "17:00" << -1 << 0.0 << true
                                        << "2024-06-04 08:00" << "△" << "0|1|0|0|0|0|0";
    // A given nature takes precedence over the punches: the late clock-in at 09:10 no longer shows
    // or counts.
    QTest::newRow("personal leave over a late in") << "2024-06-03" << "09:10" << "" << 5 << 0.0 << true
                                                   << "2024-06-04 08:00" << "○" << "0|0|0|0|1|0|0";
    // A deduction appends "\r" to the cell text and adds its amount to the last total; the day's
    // count stays the same.
    QTest::newRow("personal leave, deducted") << "2024-06-03" << "09:10" << "" << 5 << 20.0 << true
                                              << "2024-06-04 08:00" << "○\r" << "0|0|0|0|1|0|20";
    // With the nature empty the day is still judged by its punches, here late, while the deduction
    // is marked and summed.
    QTest::newRow("deduction without nature") << "2024-06-03" << "09:10" << "" << 0 << 5.5 << true
                                              << "2024-06-04 08:00" << "△\r" << "0|1|0|0|0|0|5.5";
    // 2024-06-08 is a Saturday. A day off ends its text in "\n", and a leave given on it counts
    // all the same.
    QTest::newRow("sick leave on a day off") << "2024-06-08" << "" << "" << 6 << 0.0 << true
                                             << "2024-06-09 08:00" << "◎\n" << "0|0|0|0|0|1|0";
    QTest::newRow("rest day, nothing") << "2024-06-08" << "" << "" << -1 << 0.0 << true << "2024-06-09 08:00"
                                       << "\n" << "0|0|0|0|0|0|0";
    QTest::newRow("rest day, clock-in shows") << "2024-06-08" << "08:50" << "18:10" << -1 << 0.0 << true
                                              << "2024-06-09 08:00" << "√\n" << "1|0|0|0|0|0|0";
    // A Tuesday taken off by a roster row: the shift is over without a clock-in, yet there is no
    // absence.
    QTest::newRow("not rostered, over") << "2024-06-04" << "" << "" << -1 << 0.0 << false
                                        << "2024-06-05 08:00" << "\n" << "0|0|0|0|0|0|0";
}

void tst_AttendanceMonth::cells()
{
    QFETCH(QString, day);
    QFETCH(QString, clockIn);
    QFETCH(QString, clockOut);
    QFETCH(int, verdict);
    QFETCH(double, deduction);
    QFETCH(bool, rostered);
    QFETCH(QString, now);
    QFETCH(QString, text);
    QFETCH(QString, totals);

    const TShiftRow shift = monthShift("早班", "09:00", "18:00", true);
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // Every other day of the month is rostered off, so only the day counts.
    for (QDate d = monthDay("2024-06-01"); d.month() == 6; d = d.addDays(1)) {
        // Without these rows the default shift would make each finished working day an absence.
        // For the Saturday case, judged on the 9th, the 3rd to the 7th would add five to the
        // totals. The tested day gets a row only when it is to be off.
        if (d != date || !rostered)
            exec("insert into Attendance_EmployeeClassDay (intEmployeeID, intClassCategoryID, dtmDate, bitWork)"
                 " values (5, ?, ?, 0)",
                 {shift.id, d.toString("yyyy-MM-dd") + " 00:00:00"});
    }
    if (!clockIn.isEmpty())
        monthPunch(shift.id, QDateTime(date, QTime::fromString(clockIn, "HH:mm")));
    if (!clockOut.isEmpty())
        monthPunch(shift.id, QDateTime(date, QTime::fromString(clockOut, "HH:mm")));
    // A zero verdict or deduction is written as null, so the case "deduction without nature"
    // stores an empty nature and 5.5.
    if (verdict >= 0)
        exec("insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, intNature,"
             " decDecMoney) values (5, ?, ?, ?, ?)",
             {day + " 00:00:00", shift.id, verdict ? QVariant(verdict) : QVariant(),
              deduction ? QVariant(deduction) : QVariant()});

    const QDateTime moment = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm"));
    // Loaded after the roster, punches and verdict are stored, so that it reads them.
    TAttendanceMonth month;
    month.Load(date);
    QCOMPARE(month.Cell(5, shift, date, 30, moment).text, text);
    const QList<TAttendanceTotalsRow> t = month.Totals(month.Employees(), 30, moment);
    QCOMPARE(t.size(), 1); // one shift: no subtotal row
    QCOMPARE(t.first().code, QString("005"));
    QCOMPARE(t.first().shiftName, QString("早班"));
    QCOMPARE(totalsText(t.first()), totals);
}

// An employee with two shifts in the month gets a row for each shift and a subtotal row after
// them.
void tst_AttendanceMonth::subtotals()
{
    const TShiftRow early = monthShift("早班", "09:00", "18:00", true);
    const TShiftRow late = monthShift("晚班", "18:00", "23:00", false);
    monthPunch(early.id, monthMoment("2024-06-03 09:10"));
    // This roster row moves the 4th from the default shift to the late one, so the missing punches
    // count against the late shift and not against both.
    exec("insert into Attendance_EmployeeClassDay (intEmployeeID, intClassCategoryID, dtmDate, bitWork)"
         " values (5, ?, '2024-06-04 00:00:00', 1)",
         {late.id});
    // The nature is left out and stays null: the two rows bring deductions of 3 and 4 without
    // changing how the days are judged.
    exec("insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, decDecMoney)"
         " values (5, '2024-06-03 00:00:00', ?, 3), (5, '2024-06-04 00:00:00', ?, 4)",
         {early.id, late.id});
    TAttendanceMonth month;
    // Any day selects its month; the data lies on the 3rd and 4th.
    month.Load(monthDay("2024-06-20"));
    // Up to the 4th: the 3rd late (early shift), the 4th absent in the late
    // shift only (rostered), nothing else due yet.
    const QList<TAttendanceTotalsRow> t = month.Totals(month.Employees(), 30, monthMoment("2024-06-04 23:30"));
    // The moment 23:30 is exactly the late shift's end, 23:00, plus the 30 minutes, so the 4th is
    // just due. The 1st and 2nd are a weekend and add no absence.
    QStringList got;
    for (const TAttendanceTotalsRow& r : t)
        got << r.code + "|" + r.shiftName + "|" + totalsText(r);
    // The employee code stands in his first row only. The subtotal adds up column by column, for
    // example deductions 3 + 4 = 7.
    QCOMPARE(got, (QStringList{"005|早班|0|1|0|0|0|0|3", "|晚班|0|0|0|1|0|0|4", "|小计|0|1|0|1|0|0|7"}));
    QVERIFY(t.last().subtotal && t.last().employeeId == 0 && t.last().jobId == 2);
}

// One day is reviewed again and again, and each step starts from what the step before left stored,
// so the steps can't be reordered. Each goes through Gather, Accept and Store: Accept sets the
// change flags from the input, and Store writes by them.
void tst_AttendanceMonth::reviewStoring()
{
    const TShiftRow shift = monthShift("早班", "09:00", "18:00", true);
    const QDate day = monthDay("2024-06-03");
    monthPunch(shift.id, monthMoment("2024-06-03 09:10"));
    monthPunch(shift.id, monthMoment("2024-06-03 18:10"));
    TAttendanceMonth month;
    month.Load(day);
    const QString punches = punchRows();
    QCOMPARE(punches, QString("1 2024-06-03 2024-06-03 09:10:00 2,2 2024-06-03 2024-06-03 18:10:00 1"));

    // Stands in for the review dialog: gathers the day afresh and fills the input with just what
    // the dialog would show. Each step then alters a single answer or a few, and the rest counts
    // as accepted unchanged.
    auto review = [&] {
        month.ReloadPunches();
        TDayReview r = TDayReviewStore::Gather(month, 5, "Ann", shift, day, 15, 30);
        TDayReviewInput in;
        in.inChecked = r.hasIn;
        in.inTime = r.InPickerTime();
        in.outChecked = r.hasOut;
        in.outTime = r.OutPickerTime();
        in.verdict = r.verdict;
        in.deduction = r.deduction;
        in.note = r.note;
        return std::make_pair(r, in);
    };

    // The late day proposes "迟到"; accepting unchanged stores nothing.
    auto [r, in] = review();
    // The verdict is only a proposal worked out from the late clock-in; storedVerdict tells it
    // from one read from a verdict row.
    QCOMPARE(r.verdict, 2);
    QVERIFY(!r.storedVerdict);
    // The window runs from 09:00 less 15 minutes to 18:00 plus 30 minutes.
    QCOMPARE(r.windowStart, QString("08:45"));
    QCOMPARE(r.windowEnd, QString("18:30"));
    TDayReviewStore::Accept(r, in);
    QVERIFY(!r.timesChanged && !r.verdictChanged);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(verdictRows(), QString());
    QCOMPARE(punchRows(), punches);

    // Only the deduction: the proposed verdict is stored with it.
    std::tie(r, in) = review();
    in.deduction = Money::fromInt(10);
    TDayReviewStore::Accept(r, in);
    QVERIFY(!r.timesChanged && r.verdictChanged);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(verdictRows(), QString("2024-06-03 2 10 -"));
    QCOMPARE(punchRows(), punches);

    // A stored verdict; a note alone keeps the row with empty nature.
    std::tie(r, in) = review();
    QVERIFY(r.storedVerdict);
    // Verdict 0 and an empty amount are stored as nulls, hence the two "-" in the row below.
    in.verdict = 0;
    in.deduction = Money();
    in.note = "补卡";
    TDayReviewStore::Accept(r, in);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(verdictRows(), QString("2024-06-03 - - 补卡"));

    // "未考勤", no deduction and no note: the row goes.
    std::tie(r, in) = review();
    QCOMPARE(r.verdict, 2); // no stored nature: proposed again
    in.verdict = 0;
    in.note.clear();
    TDayReviewStore::Accept(r, in);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(verdictRows(), QString());

    // A moved clock-in is judged again like a live punch.
    std::tie(r, in) = review();
    // 08:55 lies inside the window and before the start, so the result turns from 2 to 1. The
    // verdict proposed at gathering was left as it was, so it isn't taken as a change and no
    // verdict row appears.
    in.inTime = QTime(8, 55);
    TDayReviewStore::Accept(r, in);
    QVERIFY(r.timesChanged && !r.verdictChanged);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(punchRows(), QString("1 2024-06-03 2024-06-03 08:55:00 1,2 2024-06-03 2024-06-03 18:10:00 1"));

    // Unchecking the clock-in removes both punches.
    std::tie(r, in) = review();
    QCOMPARE(r.verdict, 1);
    // The clock-out stays checked in the input, and still its row goes: a day isn't kept with a
    // clock-out alone.
    in.inChecked = false;
    TDayReviewStore::Accept(r, in);
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(punchRows(), QString());
    QCOMPARE(verdictRows(), QString());
}

// A shift over midnight: the picker gives a time without a date, so Accept has to work out which
// day the clock-out belongs to.
void tst_AttendanceMonth::reviewNightShift()
{
    const TShiftRow shift = monthShift("夜班", "22:00", "06:00", true);
    const QDate day = monthDay("2024-06-03");
    monthPunch(shift.id, monthMoment("2024-06-03 21:50"));
    TAttendanceMonth month;
    month.Load(day);
    TDayReview r = TDayReviewStore::Gather(month, 5, "Ann", shift, day, 15, 30);
    QCOMPARE(r.windowStart, QString("21:45"));
    QCOMPARE(r.windowEnd, QString("06:30"));
    QCOMPARE(r.verdict, 3); // normal clock-in without clock-out
    // The values follow the order of the fields: clock-in checked and time, clock-out checked and
    // time, verdict, deduction, note.
    TDayReviewInput in{true, r.InPickerTime(), true, QTime(6, 10), r.verdict, r.deduction, r.note};
    TDayReviewStore::Accept(r, in);
    QCOMPARE(r.inTime, monthMoment("2024-06-03 21:50"));
    // 06:10 is earlier than the start at 22:00, so it falls on the next day. The stored punch
    // keeps the 3rd as its shift day.
    QCOMPARE(r.outTime, monthMoment("2024-06-04 06:10"));
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(punchRows(), QString("1 2024-06-03 2024-06-03 21:50:00 1,2 2024-06-03 2024-06-04 06:10:00 1"));
}

// A time outside the window refuses the whole review: neither the punches nor the verdict changes,
// though both were edited.
void tst_AttendanceMonth::reviewOutsideWindowKeepsDay()
{
    const TShiftRow shift = monthShift("早班", "09:00", "18:00", true);
    const QDate day = monthDay("2024-06-03");
    monthPunch(shift.id, monthMoment("2024-06-03 09:10"));
    monthPunch(shift.id, monthMoment("2024-06-03 18:10"));
    exec("insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, intNature,"
         " decDecMoney) values (5, '2024-06-03 00:00:00', ?, 2, 5)",
         {shift.id});
    const QString punches = punchRows();
    const QString verdicts = verdictRows();
    TAttendanceMonth month;
    month.Load(day);

    // One time is wrong in each case: 08:00 lies before the window opens at 08:45, 19:00 after it
    // closes at 18:30.
    struct Case
    {
        QTime in;
        QTime out;
    } cases[] = {{QTime(8, 0), QTime(18, 10)}, {QTime(9, 10), QTime(19, 0)}};
    for (const Case& c : cases) {
        TDayReview r = TDayReviewStore::Gather(month, 5, "Ann", shift, day, 15, 30);
        QVERIFY(r.storedVerdict);
        // Verdict 4, deduction 50 and the note differ from the stored 2 and 5, so there is a
        // verdict change that the refusal must hold back too.
        TDayReviewInput in{true, c.in, true, c.out, 4, Money::fromInt(50), "x"};
        TDayReviewStore::Accept(r, in);
        // Accept takes the times as they are; the refusal comes from Store.
        QVERIFY(r.timesChanged && r.verdictChanged);
        try {
            TDayReviewStore::Store(dm_DAO->Connection(), r);
            QFAIL("stored");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QString("未在考勤时间段内"));
        }
        QCOMPARE(punchRows(), punches);
        QCOMPARE(verdictRows(), verdicts);
    }
}

// Desk A moves the clock-in of a late day in the review while the reader
// (or desk B) writes the same day: desk A's store is refused by name and
// leaves desk B's rows as they are; the day gathered again shows them, and
// desk A's edit over it is stored. Alone, desk A edits and stores twice.
void tst_AttendanceMonth::reviewOverDayChangedElsewhere_data()
{
    // SQL that another program runs between the gathering and the store; empty when nobody
    // interferes.
    QTest::addColumn<QString>("deskB");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("punches");  // after the refusal
    QTest::addColumn<QString>("verdicts"); // after the refusal and after the second store
    QTest::addColumn<QString>("finally");  // punches after the second store
    const QString late = "1 2024-06-03 2024-06-03 09:10:00 2";
    const QString refused = "员工【Ann】2024-06-03早班的考勤已被其他工作站修改，请重新打开";
    // An empty refusal means that the first store goes through, so the punch moves to 08:55 and
    // then to 08:58.
    QTest::newRow("alone") << QString() << QString() << "1 2024-06-03 2024-06-03 08:55:00 1" << QString()
                           << "1 2024-06-03 2024-06-03 08:58:00 1";
    // The shift id isn't known while the data is set up, so the statement takes it from the day's
    // one stored punch, which also makes it insert exactly one row.
    QTest::newRow("clock-out at the reader")
        << "insert into Attendance_EmployeeRecords (dtmDate, intClassCategoryID, intEmployeeID, intType,"
           " dtmTime, vhrRefTime, intRangeMinute, intResult) select dtmDate, intClassCategoryID, 5, 2,"
           " '2024-06-03 18:05:00', '18:00', 30, 1 from Attendance_EmployeeRecords"
        << refused << late + ",2 2024-06-03 2024-06-03 18:05:00 1" << QString()
        << "1 2024-06-03 2024-06-03 08:58:00 1,2 2024-06-03 2024-06-03 18:05:00 1";
    // Desk B leaves the punches alone and desk A changes only a punch, yet the store is refused:
    // the verdict row belongs to the state the day was gathered with.
    QTest::newRow("verdict given elsewhere")
        << "insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, "
           "intNature,"
           " decDecMoney, vhrNote) select 5, '2024-06-03 00:00:00', intClassCategoryID, 4, 30, 'B'"
           " from Attendance_EmployeeRecords"
        << refused << late << "2024-06-03 4 30 B"
        << "1 2024-06-03 2024-06-03 08:58:00 1";
}

void tst_AttendanceMonth::reviewOverDayChangedElsewhere()
{
    QFETCH(QString, deskB);
    QFETCH(QString, refusal);
    QFETCH(QString, punches);
    QFETCH(QString, verdicts);
    QFETCH(QString, finally);
    const TShiftRow shift = monthShift("早班", "09:00", "18:00", true);
    const QDate day = monthDay("2024-06-03");
    monthPunch(shift.id, monthMoment("2024-06-03 09:10"));
    TAttendanceMonth month;
    month.Load(day);
    // Gathers and edits but doesn't store, which leaves room for desk B to write in between. All
    // answers except the clock-in are passed back as gathered, so a clock-out or verdict of desk B
    // survives the second round.
    const auto moveIn = [&](const QTime& in) {
        month.ReloadPunches();
        TDayReview r = TDayReviewStore::Gather(month, 5, "Ann", shift, day, 15, 30);
        TDayReviewInput input{true, in, r.hasOut, r.OutPickerTime(), r.verdict, r.deduction, r.note};
        TDayReviewStore::Accept(r, input);
        return r;
    };
    TDayReview r = moveIn(QTime(8, 55));
    QVERIFY(r.timesChanged);
    // This must run after the gathering and before the store; earlier, the gathered day would
    // already contain the change and nothing would be refused.
    if (!deskB.isEmpty()) {
        OtherProgram other;
        other.exec(deskB);
    }
    // Stays empty when the store succeeds, which is what the case "alone" expects. Another kind of
    // exception isn't caught here and fails the test.
    QString message;
    try {
        TDayReviewStore::Store(dm_DAO->Connection(), r);
    } catch (const EChangedElsewhere& e) {
        message = e.message();
    }
    QCOMPARE(message, refusal);
    QCOMPARE(punchRows(), punches);
    QCOMPARE(verdictRows(), verdicts);

    // Gathered again, the day shows what is stored and takes the edit.
    r = moveIn(QTime(8, 58));
    // The day was gathered after desk B's write, so its loaded state matches the stored rows again
    // and the store is accepted. The verdict is the same as after the refusal, since only the
    // clock-in was edited.
    TDayReviewStore::Store(dm_DAO->Connection(), r);
    QCOMPARE(punchRows(), finally);
    QCOMPARE(verdictRows(), verdicts);
}

KORVANE_TEST_MAIN(tst_AttendanceMonth)

} // namespace tst_AttendanceMonth_unit
#include "tst_AttendanceMonth.moc"
