// Attendance by shifts in the data-access object: shift codes and pick
// lists, the shifts an employee works on a day, the punching window of a
// shift, placing and recording a punch, the month lists of the shift,
// roster and attendance windows, and the deductions of the monthly sheet.
//
// Dates are stored as the day at 00:00:00. A day is matched as the range
// from the day to the next one, so that a date stored without its time of
// day is found as well.
#include "core/dm_DAO.h"

#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/OwnWrites.h"
#include "core/RunDateTime.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/vx_DateTimeTools.h"

#include <QTime>

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm");

// The program clock.
QDateTime nowAttendance()
{
    return dm_Common ? dm_Common->GetNow() : TRunDateTime::LocalNow();
}

const QString kMonthFormat = QStringLiteral("yyyy-MM");

// A shift time "HH:mm" (also "H:mm"); invalid when it is not one.
QTime shiftTime(const QString& text)
{
    QTime t = QTime::fromString(text.trimmed(), kTimeFormat);
    if (!t.isValid())
        t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    return t;
}

// The moments of one shift on one attendance date: start S, end E (a day
// later when the end is not later than the start), and the punching window
// [W1, W2) of at most one day.
struct ShiftTimes
{
    QDateTime start;
    QDateTime end;
    QDateTime windowStart;
    QDateTime windowEnd;

    bool holds(const QDateTime& t) const { return windowStart <= t && t < windowEnd; }
    ShiftTimes shifted(int days) const
    {
        return {start.addDays(days), end.addDays(days), windowStart.addDays(days), windowEnd.addDays(days)};
    }
};

bool shiftTimes(const QString& startText, const QString& endText, int before, int after, const QDate& date,
                ShiftTimes* out)
{
    const QTime start = shiftTime(startText);
    const QTime end = shiftTime(endText);
    if (!start.isValid() || !end.isValid())
        return false;
    ShiftTimes s;
    s.start = QDateTime(date, start);
    s.end = QDateTime(date, end);
    if (end.toString(kTimeFormat) <= start.toString(kTimeFormat))
        s.end = s.end.addDays(1);
    s.windowStart = s.start.addSecs(-qint64(before) * 60);
    s.windowEnd = s.end.addSecs(qint64(after) * 60);
    if (s.windowEnd > s.windowStart.addDays(1))
        s.windowEnd = s.windowStart.addDays(1);
    *out = s;
    return true;
}

// Where a punch belongs: the shift's moments on the attendance date and the
// kind; the kind is 0 when no day's window holds the punch.
struct Placement
{
    QDate date;
    int kind = Tdm_DAO::PunchOutside;
    ShiftTimes times;
};

Placement placePunch(const QString& startText, const QString& endText, int before, int after,
                     const QDateTime& punch)
{
    Placement p;
    p.date = punch.date();
    ShiftTimes today;
    if (!shiftTimes(startText, endText, before, after, p.date, &today))
        return p;
    p.times = today;
    for (int days : {0, -1, 1}) {
        const ShiftTimes s = today.shifted(days);
        if (!s.holds(punch))
            continue;
        p.date = p.date.addDays(days);
        p.times = s;
        if (s.start <= punch && punch < s.end)
            p.kind = Tdm_DAO::PunchInShift;
        else if (punch < s.start)
            p.kind = Tdm_DAO::PunchBeforeStart;
        else
            p.kind = Tdm_DAO::PunchAfterEnd;
        return p;
    }
    return p;
}

// A day bound as stored text, matching a date stored with or without its
// time of day.
QVariant dayBound(const QDate& date)
{
    return DbTime::toText(date);
}

QStringList distinctMonths(TDAOQuery& q)
{
    QStringList months;
    q.open();
    while (q.next()) {
        const QString month = q.value(0).toString().left(7);
        if (month.size() == 7 && !months.contains(month))
            months.append(month);
    }
    q.close();
    return months;
}

// The month after a "yyyy-MM" month.
QString nextMonth(const QString& month)
{
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
        .addMonths(1)
        .toString(kMonthFormat);
}

} // namespace

// ---------------------------------------------------------------- codes and lists

QString Tdm_DAO::NextShiftCode()
{
    return nextCode(QStringLiteral("Attendance_ClassCategory"), QString(), QVariant(), 2, true);
}

int Tdm_DAO::GetDefaultShiftID()
{
    TDAOQuery q(Connection(), QStringLiteral("select intID from Attendance_ClassCategory"
                                             " where bitDefaultClass<>0 order by intID limit 1"));
    q.open();
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return id;
}

void Tdm_DAO::FillShiftList(TPickList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from Attendance_ClassCategory"
                                             " order by vhrCode, intID"));
    q.open();
    while (q.next())
        list.append(q.value(1).toString() + QLatin1Char(':') + q.value(2).toString(), q.value(0).toInt());
    q.close();
}

void Tdm_DAO::FillAttendanceResultList(TPickList& list)
{
    list.append(QStringLiteral("正常"), toInt(AttendanceResult::Normal));
    list.append(QStringLiteral("迟到"), toInt(AttendanceResult::Late));
    list.append(QStringLiteral("早退"), toInt(AttendanceResult::EarlyLeave));
    list.append(QStringLiteral("旷工"), toInt(AttendanceResult::Absent));
    list.append(QStringLiteral("事假"), toInt(AttendanceResult::PersonalLeave));
    list.append(QStringLiteral("病假"), toInt(AttendanceResult::SickLeave));
}

// ---------------------------------------------------------------- month lists

namespace {

// The months of a table's dates from nowAttendance on, ascending, from the current
// month to the last without gaps.
void listMonthsAhead(const QSqlDatabase& db, const QString& table, QStringList& list)
{
    const QDateTime moment = nowAttendance();
    TDAOQuery q(
        db,
        QStringLiteral("select distinct dtmDate from %1 where dtmDate>=:now order by dtmDate").arg(table));
    q.bind(QStringLiteral("now"), moment);
    QStringList months = distinctMonths(q);
    const QString current = moment.toString(kMonthFormat);
    if (months.isEmpty() || months.first() != current)
        months.prepend(current);
    QStringList filled;
    for (qsizetype i = 0; i < months.size(); ++i) {
        filled.append(months.at(i));
        if (i + 1 < months.size())
            for (QString m = nextMonth(months.at(i)); m < months.at(i + 1); m = nextMonth(m))
                filled.append(m);
    }
    list.append(filled);
}

} // namespace

void Tdm_DAO::ListWorkCalendarMonths(QStringList& list)
{
    listMonthsAhead(Connection(), QStringLiteral("Attendance_WorkDays"), list);
}

void Tdm_DAO::ListRosterMonths(QStringList& list)
{
    listMonthsAhead(Connection(), QStringLiteral("Attendance_EmployeeClassDay"), list);
}

void Tdm_DAO::ListAttendanceMonths(QStringList& list)
{
    TDAOQuery q(Connection(),
                QStringLiteral("select dtmDate from (select distinct dtmDate from Attendance_EmployeeRecords"
                               " union select distinct dtmDate from Attendance_EmployeeClassNature) m"
                               " where dtmDate is not null order by dtmDate desc"));
    QStringList months = distinctMonths(q);
    const QString current = nowAttendance().toString(kMonthFormat);
    if (!months.contains(current)) {
        // Before the first older month; not at all when every month is newer.
        const auto older =
            std::find_if(months.begin(), months.end(), [&](const QString& m) { return m < current; });
        if (older != months.end() || months.isEmpty())
            months.insert(older, current);
    }
    list.append(months);
}

// ---------------------------------------------------------------- shifts of a day

std::optional<QList<int>> Tdm_DAO::GetEmployeeShiftsOfDay(int employeeId, const QDate& date)
{
    const QSqlDatabase db = Connection();
    auto bindDay = [&](TDAOQuery& q) {
        q.bind(QStringLiteral("day"), dayBound(date));
        q.bind(QStringLiteral("nextDay"), dayBound(date.addDays(1)));
    };

    // The day roster decides alone when it has a row.
    TDAOQuery roster(
        db, QStringLiteral("select r.intClassCategoryID, r.bitWork from Attendance_EmployeeClassDay r"
                           " join Attendance_ClassCategory s on s.intID=r.intClassCategoryID"
                           " where r.intEmployeeID=:employee and r.dtmDate>=:day and r.dtmDate<:nextDay"
                           " order by r.intID"));
    roster.bind(QStringLiteral("employee"), employeeId);
    bindDay(roster);
    roster.open();
    bool rostered = false;
    QList<int> worked;
    while (roster.next()) {
        rostered = true;
        const int shift = roster.value(0).toInt();
        if (roster.value(1).toInt() != 0 && !worked.contains(shift))
            worked.append(shift);
    }
    roster.close();
    if (rostered)
        return worked.isEmpty() ? std::nullopt : std::optional(worked);

    // Candidates: the employee's default shifts, else the default shift.
    struct Candidate
    {
        int shift;
        bool restSaturday;
        bool restSunday;
    };
    QList<Candidate> candidates;
    TDAOQuery defaults(db, QStringLiteral("select s.intID, s.bitRestSaturday, s.bitRestSunday"
                                          " from Attendance_EmployeeDefaultClass d"
                                          " join Attendance_ClassCategory s on s.intID=d.intClassCategoryID"
                                          " where d.intEmployeeID=:employee order by d.intID"));
    defaults.bind(QStringLiteral("employee"), employeeId);
    defaults.open();
    while (defaults.next())
        candidates.append(
            {defaults.value(0).toInt(), defaults.value(1).toInt() != 0, defaults.value(2).toInt() != 0});
    defaults.close();
    if (candidates.isEmpty()) {
        TDAOQuery first(
            db, QStringLiteral("select intID, bitRestSaturday, bitRestSunday from Attendance_ClassCategory"
                               " where bitDefaultClass<>0 order by intID limit 1"));
        first.open();
        if (first.next())
            candidates.append(
                {first.value(0).toInt(), first.value(1).toInt() != 0, first.value(2).toInt() != 0});
        first.close();
    }

    // The shift calendar decides where it has a row, else the weekly rest.
    QList<int> shifts;
    for (const Candidate& c : std::as_const(candidates)) {
        if (shifts.contains(c.shift))
            continue;
        TDAOQuery calendar(
            db, QStringLiteral("select bitWork from Attendance_WorkDays where intClassCategoryID=:shift"
                               " and dtmDate>=:day and dtmDate<:nextDay order by intID limit 1"));
        calendar.bind(QStringLiteral("shift"), c.shift);
        bindDay(calendar);
        calendar.open();
        const bool decided = calendar.next();
        const bool works = decided && calendar.value(0).toInt() != 0;
        calendar.close();
        if (decided) {
            if (works)
                shifts.append(c.shift);
            continue;
        }
        const int weekDay = date.dayOfWeek();
        if ((weekDay == Qt::Saturday && c.restSaturday) || (weekDay == Qt::Sunday && c.restSunday))
            continue;
        shifts.append(c.shift);
    }
    return shifts.isEmpty() ? std::nullopt : std::optional(shifts);
}

std::optional<QList<int>> Tdm_DAO::GetEmployeeShiftsAt(int employeeId, int minutesBefore, int minutesAfter,
                                                       const QDateTime& time)
{
    const QDate day = Tvx_DateTimeTools::DateOnly(time).date();
    auto shiftTexts = [&](int shift, QString* start, QString* end) {
        TDAOQuery q(
            Connection(),
            QStringLiteral("select vhrStartTime, vhrEndTime from Attendance_ClassCategory where intID=:id"));
        q.bind(QStringLiteral("id"), shift);
        q.open();
        const bool found = q.next();
        if (found) {
            *start = q.value(0).toString();
            *end = q.value(1).toString();
        }
        q.close();
        return found;
    };

    QList<int> open;
    // The shifts of the day, by their window as times of day: a window
    // that crosses midnight holds the evening and the early morning.
    const QString t = time.toString(kTimeFormat);
    for (int shift : GetEmployeeShiftsOfDay(employeeId, day).value_or(QList<int>())) {
        QString start;
        QString end;
        if (!shiftTexts(shift, &start, &end) || !shiftTime(start).isValid() || !shiftTime(end).isValid())
            continue;
        const QString w1 = shiftTime(start).addSecs(-qint64(minutesBefore) * 60).toString(kTimeFormat);
        const QString w2 = shiftTime(end).addSecs(qint64(minutesAfter) * 60).toString(kTimeFormat);
        const bool holds = w1 < w2 ? (w1 <= t && t < w2) : (t >= w1 || t < w2);
        if (holds && !open.contains(shift))
            open.append(shift);
    }
    // The shifts of the day before whose window reaches into this day, so
    // that a night shift's clock-out in the morning is taken on a day the
    // employee does not work.
    for (int shift : GetEmployeeShiftsOfDay(employeeId, day.addDays(-1)).value_or(QList<int>())) {
        QString start;
        QString end;
        ShiftTimes s;
        if (open.contains(shift) || !shiftTexts(shift, &start, &end) ||
            !shiftTimes(start, end, minutesBefore, minutesAfter, day.addDays(-1), &s))
            continue;
        if (s.holds(time))
            open.append(shift);
    }
    return open.isEmpty() ? std::nullopt : std::optional(open);
}

// ---------------------------------------------------------------- punches

QDate Tdm_DAO::ClassifyPunchTime(const QString& startTime, const QString& endTime, int minutesBefore,
                                 int minutesAfter, const QDateTime& punch, int* kind)
{
    const Placement p = placePunch(startTime, endTime, minutesBefore, minutesAfter, punch);
    if (kind)
        *kind = p.kind;
    return p.date;
}

namespace {

// The ids of the employee's first clock-in and first clock-out of the shift
// on the attendance date (0 when there is none).
void readPunchRecords(const QSqlDatabase& db, int employeeId, int shiftId, const QDate& date, int* inId,
                      int* outId)
{
    TDAOQuery q(db, QStringLiteral("select intID, intType from Attendance_EmployeeRecords"
                                   " where intEmployeeID=:employee and intClassCategoryID=:shift"
                                   " and dtmDate>=:day and dtmDate<:nextDay order by intID"));
    q.bind(QStringLiteral("employee"), employeeId);
    q.bind(QStringLiteral("shift"), shiftId);
    q.bind(QStringLiteral("day"), dayBound(date));
    q.bind(QStringLiteral("nextDay"), dayBound(date.addDays(1)));
    q.open();
    while (q.next()) {
        const int type = q.value(1).toInt();
        if (type == 1 && *inId == 0)
            *inId = q.value(0).toInt();
        else if (type == 2 && *outId == 0)
            *outId = q.value(0).toInt();
    }
    q.close();
}

} // namespace

bool Tdm_DAO::PunchIsClockOut(int employeeId, int shiftId, const QString& startTime, const QString& endTime,
                              int minutesBefore, int minutesAfter, const QDateTime& punch)
{
    const Placement p = placePunch(startTime, endTime, minutesBefore, minutesAfter, punch);
    if (p.kind == PunchOutside || p.kind == PunchBeforeStart)
        return false;
    int inId = 0;
    int outId = 0;
    readPunchRecords(Connection(), employeeId, shiftId, p.date, &inId, &outId);
    return inId != 0;
}

QDate Tdm_DAO::PunchAttendance(int employeeId, int shiftId, int minutesBefore, int minutesAfter,
                               const QDateTime& punch, bool* recorded, bool* abnormal, QString* message)
{
    *recorded = false;
    *abnormal = true;
    message->clear();
    const QSqlDatabase db = Connection();
    QString startText;
    QString endText;
    {
        TDAOQuery q(db, QStringLiteral(
                            "select vhrStartTime, vhrEndTime from Attendance_ClassCategory where intID=:id"));
        q.bind(QStringLiteral("id"), shiftId);
        q.open();
        if (q.next()) {
            startText = q.value(0).toString();
            endText = q.value(1).toString();
        }
        q.close();
    }
    const Placement p = placePunch(startText, endText, minutesBefore, minutesAfter, punch);
    if (p.kind == PunchOutside)
        RaiseError(QStringLiteral("未在考勤时间段内"));

    // The punches read and the punch written are one unit. A day review of
    // the employee open in this program takes the punch as its own
    // program's.
    TransactionGuard unit(db);
    TOwnWrite own(db, {{QStringLiteral("Attendance_EmployeeRecords"), employeeId}},
                  QStringLiteral("考勤机打卡"));
    // The employee's punches of the shift on the attendance date.
    int inId = 0;
    int outId = 0;
    readPunchRecords(db, employeeId, shiftId, p.date, &inId, &outId);

    const bool clockOut = inId != 0 && p.kind != PunchBeforeStart;
    int result = 0;
    if (clockOut) {
        if (p.kind == PunchAfterEnd) {
            result = toInt(AttendanceResult::Normal);
            *message = QStringLiteral("正常下班");
            *abnormal = false;
        } else {
            // Measured to the end of the shift on its attendance date (the
            // next morning for a shift past midnight).
            result = toInt(AttendanceResult::EarlyLeave);
            *message = QStringLiteral("早退 ") + Tvx_DateTimeTools::FormatElapsed(punch, p.times.end);
        }
    } else if (p.kind == PunchBeforeStart) {
        result = toInt(AttendanceResult::Normal);
        *message = QStringLiteral("正常上班");
        *abnormal = false;
    } else {
        result = toInt(AttendanceResult::Late);
        *message = QStringLiteral("迟到 ") + Tvx_DateTimeTools::FormatElapsed(p.times.start, punch);
    }

    const int existing = clockOut ? outId : inId;
    TDAOQuery write(db);
    if (existing != 0 && clockOut) {
        write.setSql(
            QStringLiteral("update Attendance_EmployeeRecords set vhrRefTime=:ref, intRangeMinute=:range,"
                           " dtmTime=:time, intResult=:result where intID=:id"));
    } else if (existing != 0) {
        write.setSql(QStringLiteral("update Attendance_EmployeeRecords set dtmTime=:time, intResult=:result"
                                    " where intID=:id"));
    } else {
        write.setSql(
            QStringLiteral("insert into Attendance_EmployeeRecords (dtmDate, intClassCategoryID,"
                           " intEmployeeID, intType, vhrRefTime, intRangeMinute, dtmTime, intResult)"
                           " values (:date, :shift, :employee, :type, :ref, :range, :time, :result)"));
        write.bind(QStringLiteral("date"), QDateTime(p.date, QTime(0, 0)));
        write.bind(QStringLiteral("shift"), shiftId);
        write.bind(QStringLiteral("employee"), employeeId);
        write.bind(QStringLiteral("type"), clockOut ? 2 : 1);
    }
    if (existing == 0 || clockOut) {
        write.bind(QStringLiteral("ref"), clockOut ? endText : startText);
        write.bind(QStringLiteral("range"), clockOut ? minutesAfter : minutesBefore);
    }
    if (existing != 0)
        write.bind(QStringLiteral("id"), existing);
    write.bind(QStringLiteral("time"), punch);
    write.bind(QStringLiteral("result"), result);
    write.execute();
    own.Written();
    unit.commit();
    *recorded = true;
    return p.date;
}

// ---------------------------------------------------------------- deductions

namespace {

// The sum of the employee's verdict deductions with start <= date < end,
// of one shift or, without one, of every shift.
Money deductionSum(const QSqlDatabase& db, int employeeId, std::optional<int> shiftId, const QDate& start,
                   const QDate& end)
{
    QString sql = QStringLiteral("select sum(decDecMoney) from Attendance_EmployeeClassNature"
                                 " where intEmployeeID=:employee and dtmDate>=:start and dtmDate<:end");
    if (shiftId)
        sql += QStringLiteral(" and intClassCategoryID=:shift");
    TDAOQuery q(db, sql);
    q.bind(QStringLiteral("employee"), employeeId);
    if (shiftId)
        q.bind(QStringLiteral("shift"), *shiftId);
    q.bind(QStringLiteral("start"), dayBound(start));
    q.bind(QStringLiteral("end"), dayBound(end));
    q.open();
    const Money sum = q.next() ? Money::fromVariant(q.value(0)) : Money();
    q.close();
    return sum;
}

} // namespace

Money Tdm_DAO::GetEmployeeShiftDeduction(int employeeId, int shiftId, const QDate& start, const QDate& end)
{
    return deductionSum(Connection(), employeeId, shiftId, start, end);
}

Money Tdm_DAO::GetEmployeeAttendanceDeduction(int employeeId, const QDate& start, const QDate& end)
{
    return deductionSum(Connection(), employeeId, std::nullopt, start, end);
}
