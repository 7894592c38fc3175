#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>

// The set-up of attendance by shifts: the shifts, the shift calendar (the
// days on which a shift works or rests against its weekly pattern), the
// employees' default shifts and their day roster. Every change is stored at
// once. Errors pass to the caller as exceptions (EKorvaneError with the
// message for the user).
//
// Cell texts of the calendar and rota grids: a text that begins with a
// carriage return is a default (drawn grey); a text that ends with a line
// feed lies on a rest day of its shift (drawn on green).

// One shift.
struct TShiftRow
{
    int id = 0;
    QString code;
    QString name;
    QString startTime; // "HH:mm"
    QString endTime;   // "HH:mm"
    bool isDefault = false;
    bool restSaturday = true;
    bool restSunday = true;

    // Whether the shift works on the date by its weekly pattern.
    bool WorksByWeek(const QDate& date) const;
};

// An employee as the rota lists him.
struct TRotaEmployee
{
    int id = 0;
    QString code;
    QString name;
    int jobId = 0;
};

// The week-day sign of a date: "一" for Monday to "日" for Sunday.
QString AttendanceWeekSign(const QDate& date);

class TAttendanceSetup
{
public:
    // On the connection given, else on the data-access object's.
    explicit TAttendanceSetup(const QSqlDatabase& db = QSqlDatabase());

    QSqlDatabase Connection() const { return m_db; }

    // ---- shifts ----
    // Every shift, by code (as text).
    QList<TShiftRow> Shifts() const;
    // A new shift: the next free code, resting on Saturdays and Sundays.
    TShiftRow NewShift() const;
    // Checks a shift before it is stored and writes both times as "HH:mm";
    // answers the message that refuses it, empty when it may be stored.
    static QString CheckShift(TShiftRow& row);
    // A time typed for a shift ("8:05", "08:05", "8:5"); invalid when none.
    static QTime ParseShiftTime(const QString& text);
    // Checks and stores the shift (inserts it when its id is 0, setting the
    // id); raises the check's message and stores nothing when refused.
    void SaveShift(TShiftRow& row);
    // Removes the shift row only; what refers to it stays.
    void DeleteShift(int shiftId);
    // Makes the shift the only default one.
    void SetDefaultShift(int shiftId);

    // ---- shift calendar ----
    // The stored state of a shift on a date; no value when the weekly
    // pattern decides.
    using TWorkDays = QHash<QPair<int, QDate>, bool>;
    TWorkDays WorkDays() const;
    // Inverts the day's stored state, or stores the opposite of the weekly
    // pattern when nothing is stored; answers the new state.
    bool ToggleWorkDay(const TShiftRow& shift, const QDate& date);
    // Returns the day to the weekly pattern.
    void ClearWorkDay(int shiftId, const QDate& date);
    // Whether the shift works on the date: its stored state, else its week.
    static bool ShiftWorks(const TShiftRow& shift, const QDate& date, const TWorkDays& days);
    // "√" work, "○" rest; after a carriage return when the week decides.
    static QString CalendarCellText(const TShiftRow& shift, const QDate& date, const TWorkDays& days);
    // The months of the calendar from the current one on, "yyyy-MM".
    QStringList CalendarMonths() const;

    // ---- rota ----
    // Employees not deleted (those who left included), by code.
    QList<TRotaEmployee> Employees() const;
    // The default shifts of every employee (of shifts and employees that
    // still exist).
    QHash<int, QList<int>> DefaultShifts() const;
    // Removes the employee's default row of the shift, or adds one.
    void ToggleDefaultShift(int employeeId, int shiftId);
    void DeleteDefaultShift(int employeeId, int shiftId);
    // The roster rows of the month of the date: (employee, shift, day) ->
    // works.
    struct TRosterKey
    {
        int employee = 0;
        int shift = 0;
        QDate date;
        bool operator==(const TRosterKey& o) const
        {
            return employee == o.employee && shift == o.shift && date == o.date;
        }
    };
    using TRoster = QHash<TRosterKey, bool>;
    TRoster RosterOfMonth(const QDate& anyDay) const;
    // Inverts the roster row, or adds a working one; answers the new state.
    bool ToggleRosterDay(int employeeId, int shiftId, const QDate& date);
    void DeleteRosterDay(int employeeId, int shiftId, const QDate& date);
    // The months of the roster from the current one on, "yyyy-MM".
    QStringList RosterMonths() const;

private:
    QSqlDatabase m_db;
};

size_t qHash(const TAttendanceSetup::TRosterKey& key, size_t seed = 0);

// What the rota grids show, from one reading of the tables.
class TRotaView
{
public:
    QList<TShiftRow> shifts;
    int defaultShiftId = 0;
    QHash<int, QList<int>> defaults;
    TAttendanceSetup::TWorkDays workDays;
    TAttendanceSetup::TRoster roster;
    QSet<QPair<int, QDate>> rosteredDays; // (employee, day) with roster rows

    // Reads shifts, default shift, defaults, calendar and the month's roster.
    void Load(const TAttendanceSetup& setup, const QDate& month);
    // Takes a changed roster in (keeps rosteredDays in step).
    void SetRoster(TAttendanceSetup::TRoster rows);

    // Default view: "√" for a default row; "\r√" under the default shift
    // for an employee without any; else empty.
    QString DefaultCellText(int employeeId, int shiftId) const;
    // Day view of shift s on date d (see the rota's rules): grey "√" from
    // the defaults, "√" from the roster, a line feed appended on a rest day
    // of the shift.
    QString DayCellText(int employeeId, const TShiftRow& shift, const QDate& date) const;
};
