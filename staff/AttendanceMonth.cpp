// The month of attendance by shifts: sheet cells, totals and the day review.
#include "staff/AttendanceMonth.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

namespace {

// Loads one month of shift attendance into memory and turns it into sheet cells, totals per
// employee, and an editable review of one employee's day on one shift. Load reads the rota and
// then the punches and verdicts into two maps keyed by employee, shift and date; Cell weighs those
// maps against the rota, and Totals counts what Cell returns. A day is edited by calling Gather,
// Accept and Store in that order on the same TDayReview. Store writes to the database only, so the
// month shows the change after ReloadPunches has run again.
const QString kMonthTimeFormat = QStringLiteral("HH:mm");

// Day limits are bound as text in the DbTime form. The statements use them as a half-open range
// (>= the day, < the following day), so a stored value that carries a time of day still falls on
// its day.
QVariant monthDayBound(const QDate& date)
{
    return DbTime::toText(date);
}

// Drops the time of day, so that a row read from the database produces the same map key as a
// lookup made with a plain QDate.
QDate monthStoredDay(const QVariant& value)
{
    return DbTime::fromText(value.toString()).date();
}

// A null column becomes an invalid QDateTime. The picker times test for that and fall back to the
// shift's own times.
QDateTime monthStoredTime(const QVariant& value)
{
    return value.isNull() ? QDateTime() : DbTime::fromText(value.toString());
}

// "HH:mm" of a shift time text, also from "H:mm"; the text itself when it is
// not a time.
QString monthShiftText(const QString& text)
{
    const QTime t = TAttendanceSetup::ParseShiftTime(text);
    return t.isValid() ? t.toString(kMonthTimeFormat) : text;
}

} // namespace

// Hashes the three fields that identify a day. The Julian day number turns the date into a plain
// integer, so equal dates give equal hashes, as QHash requires of equal keys.
size_t qHash(const TAttendanceDayKey& key, size_t seed)
{
    return qHashMulti(seed, key.employee, key.shift, key.date.toJulianDay());
}

// ---------------------------------------------------------------- month

TAttendanceMonth::TAttendanceMonth(const QSqlDatabase& db)
    : m_setup(db)
{
}

// Any day selects its whole month: 17 May gives m_first = 1 May. The rota is loaded for that first
// day, and m_first must be set before ReloadPunches, which takes its date range from it.
void TAttendanceMonth::Load(const QDate& anyDay)
{
    m_first = QDate(anyDay.year(), anyDay.month(), 1);
    m_rota.Load(m_setup, m_first);
    ReloadPunches();
}

// Rebuilds both maps from the database and leaves the rota as it is, so it is enough after punches
// or verdicts change, but not after a change of shifts or roster.
void TAttendanceMonth::ReloadPunches()
{
    const QSqlDatabase db = Connection();
    m_punches.clear();
    m_verdicts.clear();
    // The inner joins leave out rows whose shift or employee no longer exists. Ordering by intID
    // gives the "first row wins" rule below a fixed meaning.
    TDAOQuery q(db, QStringLiteral("select r.intEmployeeID, r.intClassCategoryID, r.dtmDate, r.intType,"
                                   " r.dtmTime, r.intResult, r.intRangeMinute"
                                   " from Attendance_EmployeeRecords r"
                                   " join Attendance_ClassCategory s on s.intID=r.intClassCategoryID"
                                   " join Employee e on e.intID=r.intEmployeeID"
                                   " where r.dtmDate>=:first and r.dtmDate<:next order by r.intID"));
    q.bind(QStringLiteral("first"), monthDayBound(m_first));
    q.bind(QStringLiteral("next"), monthDayBound(NextMonthDay()));
    q.open();
    while (q.next()) {
        TDayPunches& p =
            m_punches[{q.value(0).toInt(), q.value(1).toInt(), monthStoredDay(q.value(2))}];
        const int type = q.value(3).toInt();
        // Type 1 is the punch in and type 2 the punch out. If a day holds several of one type, the
        // one with the lowest intID is kept and later ones are skipped.
        if (type == 1 && !p.hasIn) {
            p.hasIn = true;
            p.inTime = monthStoredTime(q.value(4));
            p.inResult = q.value(5).toInt();
            p.inRange = q.value(6).toInt();
        } else if (type == 2 && !p.hasOut) {
            p.hasOut = true;
            p.outTime = monthStoredTime(q.value(4));
            p.outResult = q.value(5).toInt();
            p.outRange = q.value(6).toInt();
        }
    }
    q.close();

    TDAOQuery v(db, QStringLiteral("select n.intEmployeeID, n.intClassCategoryID, n.dtmDate, n.intNature,"
                                   " n.decDecMoney, n.vhrNote from Attendance_EmployeeClassNature n"
                                   " join Attendance_ClassCategory s on s.intID=n.intClassCategoryID"
                                   " join Employee e on e.intID=n.intEmployeeID"
                                   " where n.dtmDate>=:first and n.dtmDate<:next order by n.intID"));
    v.bind(QStringLiteral("first"), monthDayBound(m_first));
    v.bind(QStringLiteral("next"), monthDayBound(NextMonthDay()));
    v.open();
    while (v.next()) {
        const TAttendanceDayKey key{v.value(0).toInt(), v.value(1).toInt(), monthStoredDay(v.value(2))};
        // The verdict with the lowest intID counts. Store looks up its row in the same order, so
        // an edit reaches the row that was displayed.
        if (m_verdicts.contains(key))
            continue;
        m_verdicts.insert(key, {v.value(3).toInt(), Money::fromVariant(v.value(4)), v.value(5).toString()});
    }
    v.close();
}

// Sorts a copy by id, so the order held by the setup does not affect the order of the sheet.
QList<TRotaEmployee> TAttendanceMonth::Employees() const
{
    QList<TRotaEmployee> out = m_setup.Employees();
    std::sort(out.begin(), out.end(), [](const TRotaEmployee& a, const TRotaEmployee& b) { return a.id < b.id; });
    return out;
}

// A day without punch rows yields a default-constructed TDayPunches, so callers test hasIn and
// hasOut rather than whether an entry exists.
TDayPunches TAttendanceMonth::Punches(int employeeId, int shiftId, const QDate& date) const
{
    return m_punches.value({employeeId, shiftId, date});
}

// An empty result means there is no row at all. A row whose nature is null is still returned, with
// nature 0, because it may carry only a deduction or a note.
std::optional<TDayVerdict> TAttendanceMonth::Verdict(int employeeId, int shiftId, const QDate& date) const
{
    const auto it = m_verdicts.constFind({employeeId, shiftId, date});
    if (it == m_verdicts.constEnd())
        return std::nullopt;
    return it.value();
}

// Decides by the most specific source available. If the employee is rostered in any way on that
// date, the roster alone answers, and a shift missing from it counts as not scheduled. Otherwise
// the shift must work on that date, and then the employee's own default shifts decide, or the
// general default shift if the employee has none.
bool TAttendanceMonth::Scheduled(int employeeId, const TShiftRow& shift, const QDate& date) const
{
    if (m_rota.rosteredDays.contains(qMakePair(employeeId, date)))
        return m_rota.roster.value({employeeId, shift.id, date}, false);
    if (!TAttendanceSetup::ShiftWorks(shift, date, m_rota.workDays))
        return false;
    const auto it = m_rota.defaults.constFind(employeeId);
    if (it != m_rota.defaults.constEnd() && !it.value().isEmpty())
        return it.value().contains(shift.id);
    // The test against 0 keeps a shift without an id from matching a default shift id of 0.
    return shift.id != 0 && shift.id == m_rota.defaultShiftId;
}

// True once the shift's end plus minutesAfter has been reached. A night shift from 22:00 to 06:00
// on 3 May with 30 minutes after is over from 06:30 on 4 May. A shift whose end time cannot be
// parsed is never over, so a missing punch in is not shown as an absence for it.
bool TAttendanceMonth::ShiftOver(const TShiftRow& shift, const QDate& date, int minutesAfter,
                                 const QDateTime& now)
{
    const QTime end = TAttendanceSetup::ParseShiftTime(shift.endTime);
    if (!end.isValid())
        return false;
    QDateTime moment(date, end);
    // The times are compared as text, which works only with two-digit hours: unpadded, "8:00"
    // would sort after "17:00" and a day shift would be taken for a night shift. monthShiftText
    // supplies the padding.
    if (monthShiftText(shift.startTime) > monthShiftText(shift.endTime))
        moment = moment.addDays(1);
    return now >= moment.addSecs(qint64(minutesAfter) * 60);
}

// Symbols for verdict numbers as stored in intNature. The numbering differs from that of
// StateSymbol: "×" is verdict 4 but state 0, so the two must not be exchanged.
QString TAttendanceMonth::VerdictSymbol(int verdict)
{
    switch (verdict) {
    case 1:
        return QStringLiteral("√");
    case 2:
        return QStringLiteral("△");
    case 3:
        return QStringLiteral("▲");
    case 4:
        return QStringLiteral("×");
    case 5:
        return QStringLiteral("○");
    case 6:
        return QStringLiteral("◎");
    default:
        return QString();
    }
}

// Symbols for the states Cell derives from punches. State -1, nothing to show yet, falls to the
// default and gives an empty text.
QString TAttendanceMonth::StateSymbol(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("×");
    case 1:
        return QStringLiteral("√");
    case 2:
        return QStringLiteral("△");
    case 3:
        return QStringLiteral("▲");
    case 4:
        return QStringLiteral("◇");
    default:
        return QString();
    }
}

// A stored verdict other than 0 overrides whatever the punches say. Without one the state comes
// from the punches: -1 nothing to show, 0 absent, 1 normal, 2 punch in not normal, 3 punch out not
// normal, 4 punch out missing after the shift's end. A deduction is marked in either case.
TAttendanceCell TAttendanceMonth::Cell(int employeeId, const TShiftRow& shift, const QDate& date,
                                       int minutesAfter, const QDateTime& now) const
{
    TAttendanceCell cell;
    const bool scheduled = Scheduled(employeeId, shift, date);
    bool calendarStandsIn = false;
    QString symbol;
    if (const auto verdict = Verdict(employeeId, shift.id, date)) {
        cell.deducted = !verdict->deduction.isZero();
        cell.verdict = verdict->nature;
    }
    if (cell.verdict != 0) {
        symbol = VerdictSymbol(cell.verdict);
        calendarStandsIn = true;
    } else {
        const TDayPunches p = Punches(employeeId, shift.id, date);
        const bool over = ShiftOver(shift, date, minutesAfter, now);
        // The punch in is judged first. Without it the day is absent only if the shift was
        // scheduled and is over, and a punch out on its own changes nothing. A punch in that is
        // not normal gives 2 whatever the punch out was. While the shift is still running, a
        // normal punch in without a punch out counts as 1.
        if (!p.hasIn)
            cell.state = (!over || !scheduled) ? -1 : 0;
        else if (p.inResult != toInt(AttendanceResult::Normal))
            cell.state = 2;
        else if (!p.hasOut)
            cell.state = over ? 4 : 1;
        else
            cell.state = p.outResult == toInt(AttendanceResult::Normal) ? 1 : 3;
        calendarStandsIn = p.hasIn;
        symbol = StateSymbol(cell.state);
    }
    // Once there is a verdict or a punch in, the shift's own working days replace the personal
    // schedule. Someone who worked a shift not assigned to them is therefore marked as unscheduled
    // only if the shift itself does not work on that date.
    cell.scheduled = calendarStandsIn ? TAttendanceSetup::ShiftWorks(shift, date, m_rota.workDays) : scheduled;
    cell.text = symbol;
    // The control characters at the end of the text are marks: a line feed for an unscheduled day,
    // then a carriage return for a deduction. A normal day with both reads "√\n\r". Code that
    // compares the text with a bare symbol has to allow for them.
    if (!cell.scheduled)
        cell.text += QLatin1Char('\n');
    if (cell.deducted)
        cell.text += QLatin1Char('\r');
    return cell;
}

// Gives one row per employee and shift, followed by a "小计" row for the employee when the month has
// more than one shift. Code and name are filled only in the employee's first row, so later rows
// must be identified by employeeId; the subtotal row carries only the jobId.
QList<TAttendanceTotalsRow> TAttendanceMonth::Totals(const QList<TRotaEmployee>& employees, int minutesAfter,
                                                     const QDateTime& now) const
{
    QList<TAttendanceTotalsRow> out;
    const bool subtotals = m_rota.shifts.size() > 1;
    for (const TRotaEmployee& e : employees) {
        TAttendanceTotalsRow sum;
        sum.jobId = e.jobId;
        sum.shiftName = QStringLiteral("小计");
        sum.subtotal = true;
        bool first = true;
        for (const TShiftRow& shift : m_rota.shifts) {
            TAttendanceTotalsRow row;
            row.employeeId = e.id;
            row.jobId = e.jobId;
            if (first) {
                row.code = e.code;
                row.name = e.name;
                first = false;
            }
            row.shiftName = shift.name;
            // The deduction is asked of dm_DAO for the whole month and is not added up from the
            // cells, which only tell whether there is one.
            row.deduction = dm_DAO->GetEmployeeShiftDeduction(e.id, shift.id, m_first, NextMonthDay());
            for (QDate d = m_first; d < NextMonthDay(); d = d.addDays(1)) {
                const TAttendanceCell cell = Cell(e.id, shift, d, minutesAfter, now);
                int kind = cell.verdict;
                if (kind == 0) {
                    // Translates a punch state into verdict numbering, indexed by state: absent 0
                    // becomes 4, 1 and 2 stay, 3 stays, and the missing punch out, 4, is counted
                    // as early leave, 3. State -1 is outside the table and gives 0, which is
                    // counted nowhere.
                    static const int byState[] = {4, 1, 2, 3, 3};
                    kind = cell.state >= 0 && cell.state <= 4 ? byState[cell.state] : 0;
                }
                switch (kind) {
                case 1: ++row.normal; break;
                case 2: ++row.late; break;
                case 3: ++row.early; break;
                case 4: ++row.absent; break;
                case 5: ++row.leave; break;
                case 6: ++row.sickLeave; break;
                default: break;
                }
            }
            sum.normal += row.normal;
            sum.late += row.late;
            sum.early += row.early;
            sum.absent += row.absent;
            sum.leave += row.leave;
            sum.sickLeave += row.sickLeave;
            sum.deduction += row.deduction;
            out.append(row);
        }
        if (subtotals)
            out.append(sum);
    }
    return out;
}

// ---------------------------------------------------------------- day review

QString TDayReview::ShiftText() const
{
    // The three texts are filled in by a single arg call, so a "%1" inside a shift name is not
    // replaced by a later argument.
    return QStringLiteral("%1 (%2~%3)").arg(shift.name, shift.startTime, shift.endTime);
}

// The time to offer for editing: the recorded punch, or the shift's start if there is none. Accept
// compares the input with this same value, so a picker left alone does not count as a change.
QTime TDayReview::InPickerTime() const
{
    return hasIn && inTime.isValid() ? inTime.time() : TAttendanceSetup::ParseShiftTime(shift.startTime);
}

QTime TDayReview::OutPickerTime() const
{
    return hasOut && outTime.isValid() ? outTime.time() : TAttendanceSetup::ParseShiftTime(shift.endTime);
}

namespace {

// The rows a day review rewrites: the day's punches of the shift and its
// verdict (the employee's row says whether there is a day at all).
TLoadedState dayState(const TDayReview& review)
{
    TLoadedState state(QStringLiteral("员工【%1】%2%3的考勤")
                           .arg(review.employeeName, review.date.toString(Qt::ISODate), review.shift.name));
    // Bound by position to the question marks of both Lines statements, so the order employee,
    // shift, day, following day must match theirs.
    const QVariantList day{review.employeeId, review.shift.id, monthDayBound(review.date),
                           monthDayBound(review.date.addDays(1))};
    state.Record(QStringLiteral("select intID from Employee where intID = ?"), {review.employeeId});
    state.Lines(QStringLiteral("select intID, intType, dtmTime, intResult, intRangeMinute, vhrRefTime"
                               " from Attendance_EmployeeRecords where intEmployeeID = ?"
                               " and intClassCategoryID = ? and intType in (1, 2) and dtmDate >= ?"
                               " and dtmDate < ? order by intID"),
                day);
    state.Lines(
        QStringLiteral("select intID, intNature, decDecMoney, vhrNote from Attendance_EmployeeClassNature"
                       " where intEmployeeID = ? and intClassCategoryID = ? and dtmDate >= ?"
                       " and dtmDate < ? order by intID"),
        day);
    return state;
}

} // namespace

// Fills the review from the month already loaded, then takes the state of the rows involved,
// against which Store later checks for conflicts.
TDayReview TDayReviewStore::Gather(const TAttendanceMonth& month, int employeeId, const QString& employeeName,
                                   const TShiftRow& shift, const QDate& date, int minutesBefore,
                                   int minutesAfter)
{
    TDayReview r;
    r.employeeId = employeeId;
    r.employeeName = employeeName;
    r.shift = shift;
    r.date = date;
    if (const auto verdict = month.Verdict(employeeId, shift.id, date)) {
        r.verdict = verdict->nature;
        r.deduction = verdict->deduction;
        r.note = verdict->note;
        // A row that holds only a deduction or a note does not count as a stored verdict, so the
        // punches may still suggest one below.
        r.storedVerdict = verdict->nature >= 1;
    }
    const TDayPunches p = month.Punches(employeeId, shift.id, date);
    r.hasIn = p.hasIn;
    r.inTime = p.inTime;
    // A recorded punch keeps the margin stored with it; the margins passed in apply only where
    // there is no punch. Changing the settings therefore does not shift the window of a day
    // already punched.
    r.inMargin = p.hasIn ? p.inRange : minutesBefore;
    r.hasOut = p.hasOut;
    r.outTime = p.outTime;
    r.outMargin = p.hasOut ? p.outRange : minutesAfter;
    // Suggests a verdict from the punches: both normal gives normal, a normal punch in with a
    // missing or other punch out gives early leave, and a late punch in gives late. Because the
    // suggestion goes into review.verdict, Accept sees no change if the user leaves it, and it is
    // written only together with a changed deduction or note.
    if (!r.storedVerdict && p.hasIn) {
        const int normal = toInt(AttendanceResult::Normal);
        if (p.inResult == normal)
            r.verdict = p.hasOut && p.outResult == normal ? normal : toInt(AttendanceResult::EarlyLeave);
        else if (p.inResult == toInt(AttendanceResult::Late))
            r.verdict = toInt(AttendanceResult::Late);
    }
    const QTime start = TAttendanceSetup::ParseShiftTime(shift.startTime);
    const QTime end = TAttendanceSetup::ParseShiftTime(shift.endTime);
    // QTime wraps at midnight: a start of 00:10 with a margin of 30 gives "23:40". The window
    // texts carry no date, which is why Accept has to work out the crossing itself.
    if (start.isValid())
        r.windowStart = start.addSecs(-qint64(r.inMargin) * 60).toString(kMonthTimeFormat);
    if (end.isValid())
        r.windowEnd = end.addSecs(qint64(r.outMargin) * 60).toString(kMonthTimeFormat);
    // Must follow the assignments above, since dayState builds its title and query values from the
    // review's employee, shift and date.
    r.loaded = dayState(r);
    r.loaded.Take(month.Connection());
    return r;
}

// Compares the input with the review, sets the two change flags and takes over the changed values,
// without touching the database. Call it once per gathered review: the flags are computed against
// the current values, so repeating the same input can clear them and Store would then write
// nothing.
void TDayReviewStore::Accept(TDayReview& review, const TDayReviewInput& input)
{
    review.timesChanged = !(input.inTime == review.InPickerTime() && input.outTime == review.OutPickerTime() &&
                            input.inChecked == review.hasIn && input.outChecked == review.hasOut);
    if (review.timesChanged) {
        // With a window from "21:30" to "06:30" the start text is the greater, so the window
        // crosses midnight. A picked 05:58 is not later than 21:30 and moves to the next day,
        // while 21:50 stays on the review's date.
        const bool crossing = review.windowStart >= review.windowEnd;
        const QTime windowStart = QTime::fromString(review.windowStart, kMonthTimeFormat);
        auto formed = [&](const QTime& picked) {
            // The detour through text cuts the picked time to whole seconds.
            const QTime t = QTime::fromString(picked.toString(QStringLiteral("HH:mm:ss")), QStringLiteral("HH:mm:ss"));
            QDateTime moment(review.date, t);
            if (crossing && t <= windowStart)
                moment = moment.addDays(1);
            return moment;
        };
        review.hasIn = input.inChecked;
        // A punch out is kept only together with a punch in; unchecking the punch in drops both.
        review.hasOut = input.inChecked && input.outChecked;
        review.inTime = review.hasIn ? formed(input.inTime) : QDateTime();
        review.outTime = review.hasOut ? formed(input.outTime) : QDateTime();
    }
    review.verdictChanged = !(input.verdict == review.verdict && input.deduction == review.deduction &&
                              input.note == review.note);
    if (review.verdictChanged) {
        review.verdict = input.verdict;
        review.deduction = input.deduction;
        review.note = input.note;
    }
}

// Writes the accepted changes in one transaction and does nothing if neither flag is set. The
// order matters: times are checked first, then the conflict check runs inside the transaction
// before anything is deleted, and the commit comes last, so an error on the way leaves the unit
// uncommitted.
void TDayReviewStore::Store(const QSqlDatabase& db, TDayReview& review)
{
    if (!review.timesChanged && !review.verdictChanged)
        return;
    // Every new time must lie in the shift's punching window of the day
    // before anything is removed.
    auto check = [&](const QDateTime& time) {
        int kind = Tdm_DAO::PunchOutside;
        const QDate day = Tdm_DAO::ClassifyPunchTime(review.shift.startTime, review.shift.endTime,
                                                     review.inMargin, review.outMargin, time, &kind);
        // Lying in some window of the shift is not enough. The day found for the time must also be
        // the reviewed one, or the punch would be recorded under another date.
        if (kind == Tdm_DAO::PunchOutside || day != review.date)
            RaiseError(QStringLiteral("未在考勤时间段内"));
    };
    if (review.timesChanged) {
        if (review.hasIn)
            check(review.inTime);
        if (review.hasOut)
            check(review.outTime);
    }

    TransactionGuard unit(db);
    // A punch or a review on another workstation since this one was
    // gathered would be overwritten. A punch from this workstation's reader
    // meanwhile stands with a verdict edited, and refuses new times.
    review.loaded.Check(db,
                        review.timesChanged ? TLoadedState::OwnWriteConflicts : TLoadedState::OwnWriteFits);
    // New times replace the day's punches as a whole: types 1 and 2 are deleted and then punched
    // again, in before out, with the review's margins. Records of other types stay. If the punch
    // in is unchecked, the day ends up without either punch.
    if (review.timesChanged) {
        TDAOQuery del(db, QStringLiteral("delete from Attendance_EmployeeRecords where intEmployeeID=:employee"
                                         " and intClassCategoryID=:shift and intType in (1, 2)"
                                         " and dtmDate>=:day and dtmDate<:nextDay"));
        del.bind(QStringLiteral("employee"), review.employeeId);
        del.bind(QStringLiteral("shift"), review.shift.id);
        del.bind(QStringLiteral("day"), monthDayBound(review.date));
        del.bind(QStringLiteral("nextDay"), monthDayBound(review.date.addDays(1)));
        del.execute();
        bool recorded = false;
        bool abnormal = false;
        QString message;
        if (review.hasIn) {
            dm_DAO->PunchAttendance(review.employeeId, review.shift.id, review.inMargin, review.outMargin,
                                    review.inTime, &recorded, &abnormal, &message);
            if (review.hasOut)
                dm_DAO->PunchAttendance(review.employeeId, review.shift.id, review.inMargin, review.outMargin,
                                        review.outTime, &recorded, &abnormal, &message);
        }
    }
    if (review.verdictChanged) {
        TDAOQuery find(db, QStringLiteral("select intID from Attendance_EmployeeClassNature"
                                          " where intEmployeeID=:employee and intClassCategoryID=:shift"
                                          " and dtmDate>=:day and dtmDate<:nextDay order by intID limit 1"));
        find.bind(QStringLiteral("employee"), review.employeeId);
        find.bind(QStringLiteral("shift"), review.shift.id);
        find.bind(QStringLiteral("day"), monthDayBound(review.date));
        find.bind(QStringLiteral("nextDay"), monthDayBound(review.date.addDays(1)));
        find.open();
        // Id 0 stands for no existing row and, together with empty, selects between delete,
        // update, insert and doing nothing.
        const int id = find.next() ? find.value(0).toInt() : 0;
        find.close();
        // A verdict of 0, a zero deduction and an empty note are stored as null. When all three
        // are null the row has nothing left to say and is removed, or not created in the first
        // place.
        const QVariant nature = review.verdict != 0 ? QVariant(review.verdict) : QVariant();
        const QVariant money = !review.deduction.isZero() ? review.deduction.toVariant() : QVariant();
        const QVariant note = !review.note.isEmpty() ? QVariant(review.note) : QVariant();
        const bool empty = nature.isNull() && money.isNull() && note.isNull();
        TDAOQuery write(db);
        if (id != 0 && empty) {
            write.setSql(QStringLiteral("delete from Attendance_EmployeeClassNature where intID=:id"));
            write.bind(QStringLiteral("id"), id);
        } else if (id != 0) {
            write.setSql(QStringLiteral("update Attendance_EmployeeClassNature set intNature=:nature,"
                                        " decDecMoney=:money, vhrNote=:note where intID=:id"));
            write.bind(QStringLiteral("id"), id);
        } else {
            write.setSql(QStringLiteral("insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate,"
                                        " intClassCategoryID, intNature, decDecMoney, vhrNote)"
                                        " values (:employee, :date, :shift, :nature, :money, :note)"));
            write.bind(QStringLiteral("employee"), review.employeeId);
            write.bind(QStringLiteral("date"), QDateTime(review.date, QTime(0, 0)));
            write.bind(QStringLiteral("shift"), review.shift.id);
        }
        // The delete statement has only :id, so these three values are bound only for the update
        // and the insert.
        if (!(id != 0 && empty)) {
            write.bind(QStringLiteral("nature"), nature);
            write.bind(QStringLiteral("money"), money);
            write.bind(QStringLiteral("note"), note);
        }
        if (!(id == 0 && empty))
            write.execute();
    }
    // Runs after the writes and before the commit, so that the review's loaded state reflects the
    // rows as this store has left them.
    review.loaded.Retake(db);
    unit.commit();
}
