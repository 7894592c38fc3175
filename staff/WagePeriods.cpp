/*
 * Keeps the wage periods in AccountMonth and decides which one is current. LoadCurrentPeriod has
 * EnsureCurrentPeriod settle a current period, reads it back and, for a period before September
 * 2007, offers a first month through SetFirstMonth. The state lives in the table as two marks per
 * row, posted and current; nothing is cached between calls. Two orders are in use and must be kept
 * apart: intID is the order of storing, year and month that of the calendar.
 */
#include "staff/WagePeriods.h"

#include "core/DbBackup.h"
#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "staff/StaffSql.h"

#include <QDir>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>

namespace {

// The first month the wage records may start in.
constexpr int kFirstYear = 2007;
// Months are compared as year * 12 + month: September 2007 is 24093, so August 2007 with 24092
// lies before it.
constexpr int kFirstMonth = 9;

// Reads the row the query stands on, so next() must have succeeded. A null posted or current mark
// reads as false.
TWagePeriods::TPeriod periodOf(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    TWagePeriods::TPeriod p;
    p.id = r.value("intID").toInt();
    p.year = r.value("intAccountYear").toInt();
    p.month = r.value("intAccountPeriod").toInt();
    p.begin = DbTime::fromText(r.value("dtmBeginDate").toString()).date();
    p.posted = r.value("intIsPost").toInt() == 1;
    p.current = r.value("intIsThis").toInt() == 1;
    return p;
}

int startDayOfWages()
{
    StaffSql::db();
    const int day = DMSys->GetWageStartDay();
    // A setting of 0 or less counts as the 1st; BeginDate cuts a day too late for the month.
    return day > 0 ? day : 1;
}

void insertWagePeriod(int year, int month, const QDate& begin, int isThis)
{
    StaffSql::run(QStringLiteral("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate,"
                                 " intIsPost, intIsThis) values (?, ?, ?, 0, ?)"),
                  {year, month, DbTime::toText(begin), isThis});
}

// The latest period in calendar order.
std::optional<TWagePeriods::TPeriod> latestWagePeriod()
{
    // By year and month and not by intID, since a start month chosen late can have the highest id
    // and still lie before other periods.
    QSqlQuery q =
        StaffSql::run(QStringLiteral("select * from AccountMonth where intAccountYear is not null"
                                     " order by intAccountYear desc, intAccountPeriod desc limit 1"));
    if (!q.next())
        return std::nullopt;
    return periodOf(q);
}

// Makes the period of the month current; creates it (beginning on the given
// date) when it has no row. The caller holds the unit.
void makeWagePeriodCurrent(int year, int month, const QDate& beginWhenNew)
{
    // Clearing every mark first leaves one current row at most. Both updates need the same unit:
    // stopping between them would leave no current period.
    StaffSql::run(QStringLiteral("update AccountMonth set intIsThis = 0"));
    const int found =
        StaffSql::scalar(QStringLiteral("select count(*) from AccountMonth where intAccountYear = ?"
                                        " and intAccountPeriod = ?"),
                         {year, month})
            .toInt();
    // A month that has a row keeps its begin date and posted mark. min(intID) marks a single row
    // even if the month is stored twice.
    if (found == 0)
        insertWagePeriod(year, month, beginWhenNew, 1);
    else
        StaffSql::run(QStringLiteral("update AccountMonth set intIsThis = 1 where intID = (select min(intID)"
                                     " from AccountMonth where intAccountYear = ? and intAccountPeriod = ?)"),
                      {year, month});
}

} // namespace

QDate TWagePeriods::BeginDate(int year, int month, int startDay)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    // Start day 31 gives 30 April, and 28 February in 2023; start day 0 gives the 1st.
    const int day = std::clamp(startDay, 1, first.daysInMonth());
    return QDate(year, month, day);
}

bool TWagePeriods::HasCurrentPeriod()
{
    // Two marked rows also answer false. That sends LoadCurrentPeriod to EnsureCurrentPeriod,
    // whereas CurrentPeriod simply takes the marked row with the lowest id.
    return StaffSql::scalar(QStringLiteral("select count(*) from AccountMonth where intIsThis = 1"))
               .toInt() == 1;
}

std::optional<TWagePeriods::TPeriod> TWagePeriods::CurrentPeriod()
{
    QSqlQuery q =
        StaffSql::run(QStringLiteral("select * from AccountMonth where intIsThis = 1 order by intID"));
    if (!q.next())
        return std::nullopt;
    return periodOf(q);
}

void TWagePeriods::CreateYearPeriods(int year, int month)
{
    const int day = startDayOfWages();
    // May 2024 gives June to December 2024, December 2024 gives January to December 2025, and
    // month 0 gives January to December of the year itself.
    const int y = month == 12 ? year + 1 : year;
    const int from = month < 12 ? month + 1 : 1;
    TransactionGuard unit(StaffSql::db());
    // A month that has its period already keeps it.
    for (int m = from; m <= 12; ++m)
        StaffSql::run(
            QStringLiteral("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate,"
                           " intIsPost, intIsThis) select ?, ?, ?, 0, 0 where not exists"
                           " (select 1 from AccountMonth where intAccountYear = ?"
                           " and intAccountPeriod = ?)"),
            {y, m, DbTime::toText(BeginDate(y, m, day)), y, m});
    unit.commit();
}

int TWagePeriods::FollowingPeriodId(int year, int month)
{
    const int y = month >= 12 ? year + 1 : year;
    const int m = month >= 12 ? 1 : month + 1;
    return StaffSql::scalar(QStringLiteral("select intID from AccountMonth where intAccountYear = ?"
                                           " and intAccountPeriod = ? and coalesce(intIsPost, 0) = 0"),
                            {y, m})
        .toInt();
}

int TWagePeriods::NextOpenPeriodId(int year, int month)
{
    // Unlike FollowingPeriodId this passes over posted and absent months: after November 2024,
    // with December posted, it answers January 2025 if that is stored and open.
    return StaffSql::scalar(QStringLiteral("select intID from AccountMonth where coalesce(intIsPost, 0) = 0"
                                           " and (intAccountYear > ? or (intAccountYear = ?"
                                           " and intAccountPeriod > ?))"
                                           " order by intAccountYear, intAccountPeriod limit 1"),
                            {year, year, month})
        .toInt();
}

bool TWagePeriods::EnsureCurrentPeriod(const TMonthChooser& chooser, const QDate& today)
{
    // The row stored last decides the way: if posted, the calendar gives the next month; if open,
    // the operator chooses; an empty table first gets the twelve months of today's year.
    QSqlQuery last = StaffSql::run(QStringLiteral("select * from AccountMonth order by intID desc limit 1"));
    if (last.next()) {
        const TPeriod p = periodOf(last);
        if (p.posted) {
            TransactionGuard unit(StaffSql::db());
            CreateYearPeriods(p.year, p.month);
            // The month after it in the calendar: a start month chosen before
            // the stored periods was stored last.
            int next = NextOpenPeriodId(p.year, p.month);
            // Zero means that the stored months after p are all posted. Going on from the latest
            // month finds an open one, because CreateYearPeriods has just added at least one
            // behind it.
            if (next == 0) {
                const std::optional<TPeriod> latest = latestWagePeriod();
                CreateYearPeriods(latest->year, latest->month);
                next = NextOpenPeriodId(latest->year, latest->month);
            }
            StaffSql::run(QStringLiteral("update AccountMonth set intIsThis = 0"));
            StaffSql::run(QStringLiteral("update AccountMonth set intIsThis = 1 where intID = ?"), {next});
            unit.commit();
            return true;
        }
    } else {
        // These months stay stored when the chooser is cancelled below; the next call then finds
        // an unposted December as the last row and asks again.
        CreateYearPeriods(today.year(), 0);
    }
    int year = today.year();
    int month = today.month();
    if (!chooser || !chooser(year, month))
        return false;
    TransactionGuard unit(StaffSql::db());
    makeWagePeriodCurrent(year, month, BeginDate(year, month, startDayOfWages()));
    unit.commit();
    return true;
}

bool TWagePeriods::PostingNeedsChosenMonth(const TPeriod& current)
{
    // Must mirror the branches of EnsureCurrentPeriod, because PostCurrentPeriod uses the answer
    // to ask before its unit opens. When the current period is itself the last row no choice is
    // needed: it is posted by the time EnsureCurrentPeriod looks, and the calendar decides.
    if (FollowingPeriodId(current.year, current.month) > 0)
        return false;
    QSqlQuery last = StaffSql::run(QStringLiteral("select * from AccountMonth order by intID desc limit 1"));
    if (!last.next())
        return true;
    const TPeriod p = periodOf(last);
    return p.id != current.id && !p.posted;
}

std::optional<TWagePeriods::TPeriod> TWagePeriods::LoadCurrentPeriod(const TMonthChooser& chooser,
                                                                     const QDateTime& now)
{
    // Each pass reads the table again. After SetFirstMonth succeeds, the next pass finds a period
    // from September 2007 on and returns it; a choice declined or refused returns the period read
    // in this pass.
    for (;;) {
        if (!HasCurrentPeriod() && !EnsureCurrentPeriod(chooser, now.date()))
            return std::nullopt;
        const std::optional<TPeriod> current = CurrentPeriod();
        if (!current) {
            Messenger().showMessage(QStringLiteral("未创建会计期间，请重试..."));
            continue;
        }
        const bool firstUse = current->year * 12 + current->month < kFirstYear * 12 + kFirstMonth;
        if (!firstUse)
            return current;
        if (Messenger().ask(QStringLiteral("如果您还没有使用过【工资管理】，请设置启用月份..."),
                            IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
            return current;
        int year = kFirstYear;
        int month = kFirstMonth - 1;
        if (!chooser || !chooser(year, month))
            return current;
        if (!SetFirstMonth(year, month, now))
            return current;
    }
}

QString TWagePeriods::FirstUseBackupFile(const QDateTime& now)
{
    // 09:07 on 5 March 2024 gives "PeriodBack20240305 0907.mdbbak"; two copies within one minute
    // share a name.
    return QDir(TDMSys::GetBackupDir())
        .filePath(QStringLiteral("PeriodBack") + now.toString(QStringLiteral("yyyyMMdd HHmm")) +
                  QStringLiteral(".mdbbak"));
}

bool TWagePeriods::SetFirstMonth(int year, int month, const QDateTime& now)
{
    if (year * 12 + month < kFirstYear * 12 + kFirstMonth) {
        Messenger().showMessage(QStringLiteral("启用期间不能小于2007年9月"));
        return false;
    }
    if (Messenger().ask(QStringLiteral("您设置的启用期间是：%1年%2月，确定要设置吗？").arg(year).arg(month),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return false;
    // The copy is made before the unit opens, so it holds the periods as they were, and a failure
    // here leaves the table untouched.
    const QString file = FirstUseBackupFile(now);
    if (!MakeBackupFolder(QFileInfo(file).absolutePath()) || !BackupDatabaseTo(file).Ok) {
        Messenger().showMessage(QStringLiteral("数据备份失败!"), IMessenger::Warning);
        return false;
    }
    TransactionGuard unit(StaffSql::db());
    makeWagePeriodCurrent(year, month, QDate(year, month, 1));
    unit.commit();
    return true;
}

QList<TWagePeriods::TPeriod> TWagePeriods::SettingPeriods(int year, int month)
{
    QList<TPeriod> list;
    QSqlQuery q = StaffSql::run(QStringLiteral("select * from AccountMonth where intAccountYear > ?"
                                               " or (intAccountYear = ? and intAccountPeriod >= ?)"
                                               " order by intID"),
                                {year, year, month});
    while (q.next())
        list << periodOf(q);
    return list;
}

void TWagePeriods::ApplyStartDay(int day, const QList<TPeriod>& periods)
{
    const int startDay = std::clamp(day, 1, 31);
    TransactionGuard unit(StaffSql::db());
    // The setting keeps the full day while the dates are cut for each month: with 31, April begins
    // on the 30th but May on the 31st.
    if (!DMSys->SetWageStartDay(startDay))
        RaiseError(QStringLiteral("工资结算开始日期保存失败"));
    for (const TPeriod& p : periods)
        SetBeginDate(p.id, BeginDate(p.year, p.month, startDay));
    unit.commit();
}

QList<TWagePeriods::TPeriod> TWagePeriods::ResetFrom(const QList<TPeriod>& periods, int index)
{
    QList<TPeriod> rows = periods;
    if (index < 0 || index >= rows.size() || rows[index].posted)
        return rows;
    TransactionGuard unit(StaffSql::db());
    // The posted marks as they are now: another workstation may have posted
    // a period since the list was read.
    QSet<int> posted;
    QSqlQuery q = StaffSql::run(QStringLiteral("select intID from AccountMonth where intIsPost = 1"));
    while (q.next())
        posted.insert(q.value(0).toInt());
    for (TPeriod& r : rows)
        r.posted = posted.contains(r.id);
    // The answer already carries the fresh posted marks, although no row was moved.
    if (rows[index].posted)
        return rows;
    const TPeriod start = rows[index];
    int year = start.year;
    int month = start.month;
    QList<int> moved;
    // The month advances before the posted test, so a posted row still uses up its step: from
    // November 2024, with the next row posted, the row after that becomes January 2025.
    for (int i = index + 1, step = 1; i < rows.size(); ++i, ++step) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
        if (rows[i].posted)
            continue;
        rows[i].year = year;
        rows[i].month = month;
        // Counted from the start row, not from the row before: 31 January 2023 gives 28 February
        // and then 31 March, where chained steps would stay on the 28th.
        rows[i].begin = start.begin.addMonths(step);
        moved << i;
    }
    // A month has one period: a walk past a posted period out of step
    // would give its month a second one.
    for (int i : moved) {
        const int holder = StaffSql::scalar(QStringLiteral("select intID from AccountMonth where intAccountYear = ?"
                                                           " and intAccountPeriod = ?"),
                                            {rows[i].year, rows[i].month})
                               .toInt();
        // A holder that moves as well gives its month up. The moved rows cannot clash with each
        // other, as each step is a different month.
        const bool freed = std::any_of(moved.cbegin(), moved.cend(), [&](int j) { return rows[j].id == holder; });
        if (holder > 0 && !freed)
            RaiseError(QStringLiteral("%1年%2月已有工资期间，不能重新设置").arg(rows[i].year).arg(rows[i].month));
    }
    // Out of the way first, so that no two rows share a month on the way.
    for (int i : moved)
        StaffSql::run(QStringLiteral("update AccountMonth set intAccountYear = ? where intID = ?"),
                      {-rows[i].id, rows[i].id});
    // The negative id that stood in for the year differs for each row; this pass replaces it
    // before the commit.
    for (int i : moved)
        StaffSql::run(QStringLiteral("update AccountMonth set intAccountYear = ?, intAccountPeriod = ?,"
                                     " dtmBeginDate = ? where intID = ?"),
                      {rows[i].year, rows[i].month, DbTime::toText(rows[i].begin), rows[i].id});
    unit.commit();
    return rows;
}

void TWagePeriods::SetBeginDate(int id, const QDate& begin)
{
    if (!begin.isValid())
        RaiseError(QStringLiteral("开始日期不正确"));
    StaffSql::run(QStringLiteral("update AccountMonth set dtmBeginDate = ? where intID = ?"),
                  {DbTime::toText(begin), id});
}
