#pragma once

#include "core/Money.h"
#include "core/WriteChecks.h"
#include "staff/AttendanceSetup.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The attendance of one month by shifts: what the monthly sheet shows per
// employee, shift and day, its totals, and the review of one day (moving,
// adding or removing the punches and recording a verdict with a deduction).

// Key of an employee's shift on a day.
struct TAttendanceDayKey
{
    int employee = 0;
    int shift = 0;
    QDate date;
    bool operator==(const TAttendanceDayKey& o) const
    {
        return employee == o.employee && shift == o.shift && date == o.date;
    }
};
size_t qHash(const TAttendanceDayKey& key, size_t seed = 0);

// The punches of an employee's shift on a day.
struct TDayPunches
{
    bool hasIn = false;
    QDateTime inTime;
    int inResult = 0;
    int inRange = 0;
    bool hasOut = false;
    QDateTime outTime;
    int outResult = 0;
    int outRange = 0;
};

// A stored day verdict; nature 0 and a zero deduction mean none.
struct TDayVerdict
{
    int nature = 0;
    Money deduction;
    QString note;
};

// One cell of the sheet.
struct TAttendanceCell
{
    int verdict = 0;  // the stored verdict's nature, 0 when none
    int state = -1;   // the punch state (-1 to 4) when there is no verdict
    bool deducted = false;
    bool scheduled = false; // as the green background reads it
    // The symbol, a line feed when not scheduled, a carriage return when
    // deducted.
    QString text;
};

// One row of the totals page.
struct TAttendanceTotalsRow
{
    int employeeId = 0; // 0 on a subtotal row
    int jobId = 0;
    QString code;
    QString name;
    QString shiftName; // "小计" on a subtotal row
    int normal = 0;
    int late = 0;
    int early = 0;
    int absent = 0;
    int leave = 0;
    int sickLeave = 0;
    Money deduction;
    bool subtotal = false;
};

class TAttendanceMonth
{
public:
    // On the connection given, else on the data-access object's.
    explicit TAttendanceMonth(const QSqlDatabase& db = QSqlDatabase());

    QSqlDatabase Connection() const { return m_setup.Connection(); }

    // Reads the month of the date (from its first day up to the first day of
    // the next one): the set-up, the punches and the verdicts.
    void Load(const QDate& anyDay);
    // Rereads the punches and verdicts of the loaded month.
    void ReloadPunches();
    QDate FirstDay() const { return m_first; }
    QDate NextMonthDay() const { return m_first.addMonths(1); }

    const TRotaView& Rota() const { return m_rota; }
    const QList<TShiftRow>& Shifts() const { return m_rota.shifts; }
    // Employees not deleted, by id.
    QList<TRotaEmployee> Employees() const;

    TDayPunches Punches(int employeeId, int shiftId, const QDate& date) const;
    std::optional<TDayVerdict> Verdict(int employeeId, int shiftId, const QDate& date) const;

    // Whether the employee works the shift on the day: his roster row when
    // he has roster rows that day, else the shift calendar and his default
    // shifts (the default shift when he has none).
    bool Scheduled(int employeeId, const TShiftRow& shift, const QDate& date) const;
    // Whether the shift of the day has ended, the minutes after included.
    static bool ShiftOver(const TShiftRow& shift, const QDate& date, int minutesAfter, const QDateTime& now);
    // The symbol of a verdict (1 to 6) or a punch state (-1 to 4).
    static QString VerdictSymbol(int verdict);
    static QString StateSymbol(int state);

    TAttendanceCell Cell(int employeeId, const TShiftRow& shift, const QDate& date, int minutesAfter,
                         const QDateTime& now) const;

    // The totals of the employees over the month, in the order given, the
    // shifts in code order; a subtotal row per employee when there is more
    // than one shift.
    QList<TAttendanceTotalsRow> Totals(const QList<TRotaEmployee>& employees, int minutesAfter,
                                       const QDateTime& now) const;

private:
    TAttendanceSetup m_setup;
    TRotaView m_rota;
    QDate m_first;
    QHash<TAttendanceDayKey, TDayPunches> m_punches;
    QHash<TAttendanceDayKey, TDayVerdict> m_verdicts;
};

// The values of one day review: gathered from the stored day, edited in the
// dialog, then stored.
struct TDayReview
{
    // shown
    bool canWrite = false;
    int employeeId = 0;
    QString employeeName;
    TShiftRow shift;
    QDate date;
    QString ShiftText() const;
    // punches
    bool hasIn = false;
    QDateTime inTime;
    bool hasOut = false;
    QDateTime outTime;
    int inMargin = 0;  // the clock-in margin (minutes before the start)
    int outMargin = 0; // the clock-out margin (minutes after the end)
    // verdict
    int verdict = 0;
    Money deduction;
    QString note;
    bool storedVerdict = false;
    // the punching window, "HH:mm"
    QString windowStart;
    QString windowEnd;
    // outcome
    bool timesChanged = false;
    bool verdictChanged = false;
    // The day's punches and verdict as stored when the review was gathered:
    // the store rewrites them only while they read the same.
    TLoadedState loaded;

    // The times the pickers show: the punch, else the shift's start or end.
    QTime InPickerTime() const;
    QTime OutPickerTime() const;
};

// What the dialog gives back when accepted.
struct TDayReviewInput
{
    bool inChecked = false;
    QTime inTime;
    bool outChecked = false;
    QTime outTime;
    int verdict = 0;
    Money deduction;
    QString note;
};

class TDayReviewStore
{
public:
    // Gathers the review of an employee's shift on a day; the margins of
    // missing punches are the settings given.
    static TDayReview Gather(const TAttendanceMonth& month, int employeeId, const QString& employeeName,
                             const TShiftRow& shift, const QDate& date, int minutesBefore, int minutesAfter);
    // Works out the outcome of an accepted dialog into the review.
    static void Accept(TDayReview& review, const TDayReviewInput& input);
    // Stores what changed, in one unit: the new times are checked first
    // (a time outside the shift's punching window of the day raises
    // "未在考勤时间段内" and nothing changes), then the day's punches are
    // replaced and the verdict row updated, added or deleted. When another
    // workstation changed the day's punches or verdict since the review was
    // gathered, nothing is stored (EChangedElsewhere naming the day). A
    // punch from this workstation's reader meanwhile (noted in the loaded
    // state while the review was open) lets a verdict be stored, and refuses
    // new times, naming the punch.
    static void Store(const QSqlDatabase& db, TDayReview& review);
};
