/*
 * Stores shifts, their calendar, the employees' default shifts and the day roster through SQL, and
 * turns them into the texts of the calendar and rota grids. Three layers decide a day: roster rows
 * of the employee, else his default shifts, which count only when the shift works that day by
 * calendar row or weekly pattern. TRotaView::Load takes one snapshot of these tables through
 * TAttendanceSetup, and the cell methods then work from memory. A change made through
 * TAttendanceSetup therefore shows in a view only after Load, or after SetRoster for roster rows.
 * Toggles read and write inside one transaction.
 */
#include "staff/AttendanceSetup.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QTime>

namespace {

// Stored dates are the day at 00:00; a day is matched as [day, next day).
QVariant attendanceDayStart(const QDate& date)
{
    return DbTime::toText(date);
}

// Drops the time part, so a row stored with a time of day still falls under its calendar day, as
// it does in the [day, next day) conditions.
QDate attendanceStoredDay(const QVariant& value)
{
    return DbTime::fromText(value.toString()).date();
}

TShiftRow readShiftRow(const TDAOQuery& q)
{
    TShiftRow r;
    r.id = q.value(0).toInt();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.startTime = q.value(3).toString();
    r.endTime = q.value(4).toString();
    r.isDefault = q.value(5).toInt() != 0;
    r.restSaturday = q.value(6).toInt() != 0;
    r.restSunday = q.value(7).toInt() != 0;
    return r;
}

// readShiftRow takes these columns by position 0 to 7, so a change of order or number here needs
// the same change there.
const QString kShiftColumns = QStringLiteral(
    "intID, vhrCode, vhrName, vhrStartTime, vhrEndTime, bitDefaultClass, bitRestSaturday, bitRestSunday");

} // namespace

bool TShiftRow::WorksByWeek(const QDate& date) const
{
    // An invalid date gives day 0, which matches neither rest day and so counts as working.
    const int day = date.dayOfWeek();
    return !((day == Qt::Saturday && restSaturday) || (day == Qt::Sunday && restSunday));
}

QString AttendanceWeekSign(const QDate& date)
{
    static const QStringList signs = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("日")};
    const int day = date.dayOfWeek();
    // Qt numbers Monday 1 to Sunday 7, hence the shift by one; an invalid date gives 0 and so an
    // empty sign.
    return day >= 1 && day <= 7 ? signs.at(day - 1) : QString();
}

// Mixes in the same three fields that operator== compares, since equal keys must hash alike for
// the roster lookups to find them.
size_t qHash(const TAttendanceSetup::TRosterKey& key, size_t seed)
{
    return qHashMulti(seed, key.employee, key.shift, key.date);
}

// The choice is made once, at construction. Without a valid connection given and without dm_DAO,
// the object holds an invalid connection.
TAttendanceSetup::TAttendanceSetup(const QSqlDatabase& db)
    : m_db(db.isValid() ? db : (dm_DAO ? dm_DAO->Connection() : QSqlDatabase()))
{
}

// ---------------------------------------------------------------- shifts

QList<TShiftRow> TAttendanceSetup::Shifts() const
{
    // The id breaks ties between equal codes, so the order stays the same from one reading to the
    // next.
    TDAOQuery q(m_db, QStringLiteral("select %1 from Attendance_ClassCategory order by vhrCode, intID")
                          .arg(kShiftColumns));
    q.open();
    QList<TShiftRow> out;
    while (q.next())
        out.append(readShiftRow(q));
    q.close();
    return out;
}

TShiftRow TAttendanceSetup::NewShift() const
{
    // The id stays 0, which makes SaveShift insert the row. dm_DAO must exist here.
    TShiftRow r;
    r.code = dm_DAO->NextShiftCode();
    return r;
}

QTime TAttendanceSetup::ParseShiftTime(const QString& text)
{
    // The masked editor leaves blanks and place holders.
    QString t = text;
    // An editor text of "8:0_" becomes "8:0" and parses as 08:00; an untouched "__:__" leaves ":",
    // which no format accepts, so it ends as invalid too.
    t.remove(QLatin1Char('_'));
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return QTime();
    // The formats are tried in turn and the first valid one wins. Seconds are accepted, but
    // CheckShift writes back only hours and minutes: "8:05:30" is stored as "08:05".
    for (const char* format : {"H:mm", "H:m", "H:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// Answers the first rule broken, in the order code, name, start, end. The row is changed only
// after all of them pass, so a refused row keeps what was typed. The two times are not compared
// with each other: 22:00 to 06:00 passes.
QString TAttendanceSetup::CheckShift(TShiftRow& row)
{
    bool isNumber = false;
    // The number serves only as a test; the code itself stays text, so "007" keeps its zeros. An
    // empty code fails as well.
    row.code.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return QStringLiteral("班次编号数值无效");
    if (row.name.trimmed().isEmpty())
        return QStringLiteral("未指定班次名称");
    const QTime start = ParseShiftTime(row.startTime);
    if (!start.isValid())
        return QStringLiteral("考勤时段开始值无效");
    const QTime end = ParseShiftTime(row.endTime);
    if (!end.isValid())
        return QStringLiteral("考勤时段结束值无效");
    row.startTime = start.toString(QStringLiteral("HH:mm"));
    row.endTime = end.toString(QStringLiteral("HH:mm"));
    return QString();
}

void TAttendanceSetup::SaveShift(TShiftRow& row)
{
    // Works on a copy, so the caller's row keeps its values and its id when the check refuses or
    // the statement raises.
    TShiftRow checked = row;
    const QString refusal = CheckShift(checked);
    if (!refusal.isEmpty())
        RaiseError(refusal);
    TDAOQuery q(m_db);
    if (checked.id == 0)
        q.setSql(QStringLiteral("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime,"
                                " vhrEndTime, bitDefaultClass, bitRestSaturday, bitRestSunday)"
                                " values (:code, :name, :start, :end, :isDefault, :sat, :sun)"));
    else
        q.setSql(QStringLiteral("update Attendance_ClassCategory set vhrCode=:code, vhrName=:name,"
                                " vhrStartTime=:start, vhrEndTime=:end, bitDefaultClass=:isDefault,"
                                " bitRestSaturday=:sat, bitRestSunday=:sun where intID=:id"));
    q.bind(QStringLiteral("code"), checked.code.trimmed());
    q.bind(QStringLiteral("name"), checked.name);
    q.bind(QStringLiteral("start"), checked.startTime);
    q.bind(QStringLiteral("end"), checked.endTime);
    // Writes the flag of this row only; taking it off the other shifts is the work of
    // SetDefaultShift.
    q.bind(QStringLiteral("isDefault"), checked.isDefault ? 1 : 0);
    q.bind(QStringLiteral("sat"), checked.restSaturday ? 1 : 0);
    q.bind(QStringLiteral("sun"), checked.restSunday ? 1 : 0);
    // The insert text has no :id place holder, so it is bound for the update alone.
    if (checked.id != 0)
        q.bind(QStringLiteral("id"), checked.id);
    q.execute();
    if (checked.id == 0)
        checked.id = int(q.lastInsertId());
    // Brings the copy in line with the trimmed code that was bound, so that the caller's row
    // matches the table.
    checked.code = checked.code.trimmed();
    row = checked;
}

void TAttendanceSetup::DeleteShift(int shiftId)
{
    // Default and roster rows that still name the shift are left out on reading, by the joins in
    // DefaultShifts and RosterOfMonth.
    TDAOQuery q(m_db, QStringLiteral("delete from Attendance_ClassCategory where intID=:id"));
    q.bind(QStringLiteral("id"), shiftId);
    q.execute();
}

void TAttendanceSetup::SetDefaultShift(int shiftId)
{
    // Clearing the old default and setting the new one are committed together, so no half-made
    // change is kept between them. The id must be that of an existing shift: with an unknown one
    // the first update clears the defaults and the second sets none.
    TransactionGuard unit(m_db);
    TDAOQuery off(m_db, QStringLiteral("update Attendance_ClassCategory set bitDefaultClass=0"
                                       " where bitDefaultClass<>0 and intID<>:id"));
    off.bind(QStringLiteral("id"), shiftId);
    off.execute();
    TDAOQuery on(m_db, QStringLiteral("update Attendance_ClassCategory set bitDefaultClass=1 where intID=:id"));
    on.bind(QStringLiteral("id"), shiftId);
    on.execute();
    unit.commit();
}

// ---------------------------------------------------------------- shift calendar

TAttendanceSetup::TWorkDays TAttendanceSetup::WorkDays() const
{
    TDAOQuery q(m_db, QStringLiteral("select intClassCategoryID, dtmDate, bitWork from Attendance_WorkDays"
                                     " order by intID"));
    q.open();
    TWorkDays days;
    while (q.next()) {
        const QPair<int, QDate> key(q.value(0).toInt(), attendanceStoredDay(q.value(1)));
        // When a day has several rows, the one with the lowest id counts. ToggleWorkDay picks its
        // row by the same order, so it changes the very row that is read here; keep the two in
        // step.
        if (!days.contains(key))
            days.insert(key, q.value(2).toInt() != 0);
    }
    q.close();
    return days;
}

bool TAttendanceSetup::ToggleWorkDay(const TShiftRow& shift, const QDate& date)
{
    TransactionGuard unit(m_db);
    TDAOQuery find(m_db, QStringLiteral("select intID, bitWork from Attendance_WorkDays"
                                        " where intClassCategoryID=:shift and dtmDate>=:day and dtmDate<:next"
                                        " order by intID limit 1"));
    find.bind(QStringLiteral("shift"), shift.id);
    find.bind(QStringLiteral("day"), attendanceDayStart(date));
    find.bind(QStringLiteral("next"), attendanceDayStart(date.addDays(1)));
    find.open();
    const bool found = find.next();
    const int rowId = found ? find.value(0).toInt() : 0;
    // Example: a Saturday on which the shift rests by its week, with no row, stores 1 (works). The
    // next toggle finds that row and stores 0. The row then remains as an explicit rest; only
    // ClearWorkDay gives the day back to the weekly pattern.
    const bool works = found ? find.value(1).toInt() == 0 : !shift.WorksByWeek(date);
    find.close();
    TDAOQuery write(m_db);
    if (found) {
        write.setSql(QStringLiteral("update Attendance_WorkDays set bitWork=:work where intID=:id"));
        write.bind(QStringLiteral("id"), rowId);
    } else {
        write.setSql(QStringLiteral("insert into Attendance_WorkDays (intClassCategoryID, dtmDate, bitWork)"
                                    " values (:shift, :day, :work)"));
        write.bind(QStringLiteral("shift"), shift.id);
        write.bind(QStringLiteral("day"), QDateTime(date, QTime(0, 0)));
    }
    // Both statements have :work, so it is bound once after the branch; the other place holders
    // differ.
    write.bind(QStringLiteral("work"), works ? 1 : 0);
    write.execute();
    unit.commit();
    return works;
}

void TAttendanceSetup::ClearWorkDay(int shiftId, const QDate& date)
{
    // Deletes by day range rather than by one id, so duplicate rows go too and none is left to
    // decide the day.
    TDAOQuery q(m_db, QStringLiteral("delete from Attendance_WorkDays where intClassCategoryID=:shift"
                                     " and dtmDate>=:day and dtmDate<:next"));
    q.bind(QStringLiteral("shift"), shiftId);
    q.bind(QStringLiteral("day"), attendanceDayStart(date));
    q.bind(QStringLiteral("next"), attendanceDayStart(date.addDays(1)));
    q.execute();
}

bool TAttendanceSetup::ShiftWorks(const TShiftRow& shift, const QDate& date, const TWorkDays& days)
{
    // The key must be built as in WorkDays, shift id first and then the day.
    const auto it = days.constFind(qMakePair(shift.id, date));
    return it != days.constEnd() ? it.value() : shift.WorksByWeek(date);
}

QString TAttendanceSetup::CalendarCellText(const TShiftRow& shift, const QDate& date, const TWorkDays& days)
{
    // A stored row shows without the carriage return even when it agrees with the weekly pattern,
    // so the user can see that the day was set by hand.
    const auto it = days.constFind(qMakePair(shift.id, date));
    if (it != days.constEnd())
        return it.value() ? QStringLiteral("√") : QStringLiteral("○");
    return QLatin1Char('\r') + (shift.WorksByWeek(date) ? QStringLiteral("√") : QStringLiteral("○"));
}

QStringList TAttendanceSetup::CalendarMonths() const
{
    QStringList months;
    dm_DAO->ListWorkCalendarMonths(months);
    return months;
}

// ---------------------------------------------------------------- rota

QList<TRotaEmployee> TAttendanceSetup::Employees() const
{
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrCode, vhrName, intJobID from Employee"
                                     " where bitIsDel=0 order by vhrCode, intID"));
    q.open();
    QList<TRotaEmployee> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    q.close();
    return out;
}

QHash<int, QList<int>> TAttendanceSetup::DefaultShifts() const
{
    // The joins drop rows whose shift or employee row is gone. Employees merely marked deleted
    // still come through, as bitIsDel is not tested here.
    TDAOQuery q(m_db, QStringLiteral("select d.intEmployeeID, d.intClassCategoryID"
                                     " from Attendance_EmployeeDefaultClass d"
                                     " join Attendance_ClassCategory s on s.intID=d.intClassCategoryID"
                                     " join Employee e on e.intID=d.intEmployeeID order by d.intID"));
    q.open();
    QHash<int, QList<int>> out;
    while (q.next()) {
        // The list is created at the employee's first row. An employee without rows gets no entry,
        // which TRotaView takes as the sign to fall back on the default shift.
        QList<int>& shifts = out[q.value(0).toInt()];
        if (!shifts.contains(q.value(1).toInt()))
            shifts.append(q.value(1).toInt());
    }
    q.close();
    return out;
}

void TAttendanceSetup::ToggleDefaultShift(int employeeId, int shiftId)
{
    TransactionGuard unit(m_db);
    TDAOQuery del(m_db, QStringLiteral("delete from Attendance_EmployeeDefaultClass"
                                       " where intEmployeeID=:employee and intClassCategoryID=:shift"));
    del.bind(QStringLiteral("employee"), employeeId);
    del.bind(QStringLiteral("shift"), shiftId);
    // The number of deleted rows tells the former state: 0 means the shift was not a default, so
    // it is added. Duplicates are deleted together, so one toggle is enough to switch the shift
    // off.
    if (del.execute() == 0) {
        TDAOQuery add(m_db, QStringLiteral("insert into Attendance_EmployeeDefaultClass"
                                           " (intEmployeeID, intClassCategoryID) values (:employee, :shift)"));
        add.bind(QStringLiteral("employee"), employeeId);
        add.bind(QStringLiteral("shift"), shiftId);
        add.execute();
    }
    unit.commit();
}

void TAttendanceSetup::DeleteDefaultShift(int employeeId, int shiftId)
{
    TDAOQuery del(m_db, QStringLiteral("delete from Attendance_EmployeeDefaultClass"
                                       " where intEmployeeID=:employee and intClassCategoryID=:shift"));
    del.bind(QStringLiteral("employee"), employeeId);
    del.bind(QStringLiteral("shift"), shiftId);
    del.execute();
}

TAttendanceSetup::TRoster TAttendanceSetup::RosterOfMonth(const QDate& anyDay) const
{
    // Any day of the month serves: one in mid-February reads from 1 February up to, but not
    // including, 1 March.
    const QDate first(anyDay.year(), anyDay.month(), 1);
    TDAOQuery q(m_db, QStringLiteral("select r.intEmployeeID, r.intClassCategoryID, r.dtmDate, r.bitWork"
                                     " from Attendance_EmployeeClassDay r"
                                     " join Attendance_ClassCategory s on s.intID=r.intClassCategoryID"
                                     " join Employee e on e.intID=r.intEmployeeID"
                                     " where r.dtmDate>=:first and r.dtmDate<:next order by r.intID"));
    q.bind(QStringLiteral("first"), attendanceDayStart(first));
    q.bind(QStringLiteral("next"), attendanceDayStart(first.addMonths(1)));
    q.open();
    TRoster out;
    while (q.next()) {
        const TRosterKey key{q.value(0).toInt(), q.value(1).toInt(), attendanceStoredDay(q.value(2))};
        // The lowest id wins among duplicates, matching the row that ToggleRosterDay changes.
        if (!out.contains(key))
            out.insert(key, q.value(3).toInt() != 0);
    }
    q.close();
    return out;
}

bool TAttendanceSetup::ToggleRosterDay(int employeeId, int shiftId, const QDate& date)
{
    TransactionGuard unit(m_db);
    TDAOQuery find(m_db, QStringLiteral("select intID, bitWork from Attendance_EmployeeClassDay"
                                        " where intEmployeeID=:employee and intClassCategoryID=:shift"
                                        " and dtmDate>=:day and dtmDate<:next order by intID limit 1"));
    find.bind(QStringLiteral("employee"), employeeId);
    find.bind(QStringLiteral("shift"), shiftId);
    find.bind(QStringLiteral("day"), attendanceDayStart(date));
    find.bind(QStringLiteral("next"), attendanceDayStart(date.addDays(1)));
    find.open();
    const bool found = find.next();
    const int rowId = found ? find.value(0).toInt() : 0;
    // A missing row becomes a working one whatever the defaults say, so repeated toggles give
    // works, rests, works. The first row also takes the employee off his defaults for that whole
    // day, other shifts included, because TRotaView looks for roster rows per employee and day.
    const bool works = found ? find.value(1).toInt() == 0 : true;
    find.close();
    TDAOQuery write(m_db);
    if (found) {
        write.setSql(QStringLiteral("update Attendance_EmployeeClassDay set bitWork=:work where intID=:id"));
        write.bind(QStringLiteral("id"), rowId);
    } else {
        write.setSql(QStringLiteral("insert into Attendance_EmployeeClassDay"
                                    " (intEmployeeID, intClassCategoryID, dtmDate, bitWork)"
                                    " values (:employee, :shift, :day, :work)"));
        write.bind(QStringLiteral("employee"), employeeId);
        write.bind(QStringLiteral("shift"), shiftId);
        write.bind(QStringLiteral("day"), QDateTime(date, QTime(0, 0)));
    }
    write.bind(QStringLiteral("work"), works ? 1 : 0);
    write.execute();
    unit.commit();
    return works;
}

void TAttendanceSetup::DeleteRosterDay(int employeeId, int shiftId, const QDate& date)
{
    // Not the same as toggling to rest: a resting row still keeps the day rostered, while deleting
    // the employee's last row of the day lets his defaults decide again.
    TDAOQuery q(m_db, QStringLiteral("delete from Attendance_EmployeeClassDay where intEmployeeID=:employee"
                                     " and intClassCategoryID=:shift and dtmDate>=:day and dtmDate<:next"));
    q.bind(QStringLiteral("employee"), employeeId);
    q.bind(QStringLiteral("shift"), shiftId);
    q.bind(QStringLiteral("day"), attendanceDayStart(date));
    q.bind(QStringLiteral("next"), attendanceDayStart(date.addDays(1)));
    q.execute();
}

QStringList TAttendanceSetup::RosterMonths() const
{
    QStringList months;
    dm_DAO->ListRosterMonths(months);
    return months;
}

// ---------------------------------------------------------------- rota cells

void TRotaView::Load(const TAttendanceSetup& setup, const QDate& month)
{
    shifts = setup.Shifts();
    // This value comes from dm_DAO and not from the set-up's connection, so dm_DAO must exist even
    // when the set-up was given a connection of its own.
    defaultShiftId = dm_DAO->GetDefaultShiftID();
    defaults = setup.DefaultShifts();
    workDays = setup.WorkDays();
    SetRoster(setup.RosterOfMonth(month));
}

void TRotaView::SetRoster(TAttendanceSetup::TRoster rows)
{
    roster = std::move(rows);
    // Built anew from the roster, so days whose last row has gone do not linger. Assigning roster
    // directly would leave this set stale and make DayCellText choose the wrong source.
    rosteredDays.clear();
    // Resting rows count as well: they too stop the defaults for that day.
    for (auto it = roster.cbegin(); it != roster.cend(); ++it)
        rosteredDays.insert(qMakePair(it.key().employee, it.key().date));
}

QString TRotaView::DefaultCellText(int employeeId, int shiftId) const
{
    const auto it = defaults.constFind(employeeId);
    if (it != defaults.constEnd() && !it.value().isEmpty())
        return it.value().contains(shiftId) ? QStringLiteral("√") : QString();
    // Reached only by employees without default rows of their own. Id 0 stands for no default
    // shift, so it must not match a shift that has no id yet.
    return shiftId == defaultShiftId && shiftId != 0 ? QStringLiteral("\r√") : QString();
}

QString TRotaView::DayCellText(int employeeId, const TShiftRow& shift, const QDate& date) const
{
    // Worked out first because it is used twice: it holds back the default tick on a rest day, and
    // it adds the line feed whichever source gave the tick.
    const bool works = TAttendanceSetup::ShiftWorks(shift, date, workDays);
    QString text;
    if (!rosteredDays.contains(qMakePair(employeeId, date))) {
        const auto it = defaults.constFind(employeeId);
        // The employee's own list replaces the general default shift and does not add to it: with
        // shifts 2 and 3 listed and default shift 1, shift 1 gets no tick.
        const bool byDefault = it != defaults.constEnd() && !it.value().isEmpty()
                                   ? it.value().contains(shift.id)
                                   : shift.id == defaultShiftId && shift.id != 0;
        if (works && byDefault)
            text = QStringLiteral("\r√");
    } else if (roster.value({employeeId, shift.id, date}, false)) {
        // The roster overrides the calendar, so a working row shows even on a rest day. A rostered
        // day without a row for this shift reads as false and gets no tick, even if the shift is
        // one of the defaults.
        text = QStringLiteral("√");
    }
    // On a rest day the text is "√" with a line feed when rostered to work, else the line feed
    // alone. It must stay last, as the grid looks for it at the end of the text.
    if (!works)
        text += QLatin1Char('\n');
    return text;
}
