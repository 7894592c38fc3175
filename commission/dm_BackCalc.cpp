/*
 * Rebuilds rows of Empl_DayItemTurnover from the sale tables on background threads. A request is
 * packed into one text, counted in m_running and handed to a task, which unpacks it and works
 * under m_runLock on a connection of its own. Both kinds of run take the same path: they collect
 * the affected keys in a temporary table, delete the turnover rows under those keys, insert them
 * anew with one shared statement and commit. m_stateLock guards the run count and the closing
 * flag, and m_stateChanged wakes both delayed runs and callers waiting for idle.
 */
#include "commission/dm_BackCalc.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/SingleThreadTask.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/vx_StrTools.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QUuid>
#include <chrono>

Q_LOGGING_CATEGORY(lcBackCalc, "korvane.backcalc")

Tdm_BackCalc* dm_BackCalc = nullptr;

namespace {

constexpr int kBusyTimeoutMs = 10000;
// Text in this form sorts in date order, which the min, max and range comparisons on date columns
// rely on.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The day of a bill as the table keeps it.
QString dayOf(const QString& column)
{
    // "2026-03-05 14:20:00" becomes "2026-03-05 00:00:00". Key tables and turnover rows are
    // matched by this exact text, so parseKey has to build the same form.
    return QStringLiteral("substr(%1, 1, 10) || ' 00:00:00'").arg(column);
}

} // namespace

// The inner select turns each employee line into flags and amounts, and the outer one sums them
// per group. The restriction becomes part of the SQL text, so it must be a condition written in
// code, and whatever placeholders it names have to be bound by the caller along with :mark.
QString Tdm_BackCalc::DayTurnoverInsertSql(const QString& restriction)
{
    const QString day = dayOf(QStringLiteral("b.dtmFillDate"));
    // A walk-in buyer's type gives the sex; a member's or another customer's
    // the bill's sex, an empty one counting as female; a bill without buyer
    // type is neither.
    const QString other = QStringLiteral("coalesce(b.intBuyerType, 0) not in (0, 1, 2)");
    // Two male lines of a kind 0 item on one day, credited 60 and 40, the second with
    // bitIsAssigner set, give intGCount_M 1, intGCount_MS 1, decServeTurnover 60 and
    // decServeTurnover_S 40. A line that is neither male nor female adds its money but no count,
    // and an item whose kind is neither 0 nor 1 adds its count but no money.
    const QString sql = QStringLiteral(
        "insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M, intGCount_MS,"
        " intGCount_F, intGCount_FS, decServeTurnover, decServeTurnover_S, decProductTurnover,"
        " decProductTurnover_S, decServeGainMoney, decServeGainMoney_S, decProductGainMoney,"
        " decProductGainMoney_S, intUploadMark)"
        " select x.emp, x.item, x.day,"
        " sum(case when x.male = 1 and x.s = 0 then 1 else 0 end),"
        " sum(case when x.male = 1 and x.s = 1 then 1 else 0 end),"
        " sum(case when x.female = 1 and x.s = 0 then 1 else 0 end),"
        " sum(case when x.female = 1 and x.s = 1 then 1 else 0 end),"
        " round(sum(case when x.kind = 0 and x.s = 0 then x.turnover else 0 end), 4),"
        " round(sum(case when x.kind = 0 and x.s = 1 then x.turnover else 0 end), 4),"
        " round(sum(case when x.kind = 1 and x.s = 0 then x.turnover else 0 end), 4),"
        " round(sum(case when x.kind = 1 and x.s = 1 then x.turnover else 0 end), 4),"
        " round(sum(case when x.kind = 0 and x.s = 0 then x.gain else 0 end), 4),"
        " round(sum(case when x.kind = 0 and x.s = 1 then x.gain else 0 end), 4),"
        " round(sum(case when x.kind = 1 and x.s = 0 then x.gain else 0 end), 4),"
        " round(sum(case when x.kind = 1 and x.s = 1 then x.gain else 0 end), 4),"
        " :mark"
        " from (select e.intEmployeeID as emp, be.intItemID as item, %1 as day,"
        " case when b.intBuyerType = 2 or (%2 and b.intBuyerSex = 2) then 1 else 0 end as male,"
        " case when b.intBuyerType = 1 or (%2 and coalesce(b.intBuyerSex, 1) = 1) then 1 else 0 end as "
        "female,"
        " case when coalesce(e.bitIsAssigner, 0) <> 0 then 1 else 0 end as s,"
        " p.intDataType as kind, coalesce(%4, 0) as turnover, coalesce(e.decGainMoney, 0) as gain"
        " from Sale_EntryEmployee e join Sale_BillEntry be on be.intID = e.intSaleEntryID"
        " join Sale_Bill b on b.intID = be.intBillID join ProductItem p on p.intID = be.intItemID"
        " where coalesce(b.intBackOut, 0) = 0 and %3) x"
        " group by x.emp, x.item, x.day");
    // The four texts go in with a single arg call, which replaces in one pass. Chained calls would
    // also replace any %1 to %4 found inside a text already inserted.
    return sql.arg(day, other, restriction, CreditedTurnover::Sql(QStringLiteral("e"), QStringLiteral("be")));
}

namespace {

// Parameter names are given without the colon they carry in the SQL.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {})
{
    TDAOQuery q(db, sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bind(it.key(), it.value());
    q.execute();
}

// A connection of the run's own to the database, removed when the run ends.
class TRunConnection
{
public:
    // Qt replaces a connection that is added under a name already in use, so each object makes a
    // fresh name. A connection may be used only on the thread that opened it, which is why a run
    // cannot borrow the main one.
    explicit TRunConnection(const QString& file)
        : m_name(QStringLiteral("korvane_backcalc_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        TDBHelper::OpenConnection(QStringLiteral("Data Source=") + file, m_name, kBusyTimeoutMs);
    }
    ~TRunConnection()
    {
        {
            // The inner block ends this handle before removeDatabase, which expects no handle of
            // the connection to be left.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Handles given out must be gone before this object is. The runs ensure it by declaring theirs
    // after the connection, since locals are destroyed in reverse order.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The first day of a temporary key table and the day after its last, as
// dates that bound the fill times of those days' bills; false when the table
// is empty. They let the bills be found by their date.
bool dayBounds(const QSqlDatabase& db, const QString& table, QVariantMap* bounds)
{
    // A table name cannot be bound as a parameter, so it is put into the text; callers pass fixed
    // names.
    TDAOQuery q(db, QStringLiteral("select min(dtmDate), max(dtmDate) from temp.%1").arg(table));
    q.open();
    // An aggregate over an empty table still returns one row, holding nulls, so the null test is
    // what detects emptiness.
    if (!q.next() || q.value(0).isNull())
        return false;
    const QDate first = QDate::fromString(q.value(0).toString().left(10), kDateFormat);
    const QDate last = QDate::fromString(q.value(1).toString().left(10), kDateFormat);
    q.close();
    if (!first.isValid() || !last.isValid())
        return false;
    // Keys from 2026-03-01 to 2026-03-05 give lo 2026-03-01 and hi 2026-03-06. With hi exclusive,
    // a bill filled at 2026-03-05 18:30:00 is still inside.
    bounds->insert(QStringLiteral("lo"), first.toString(kDateFormat));
    bounds->insert(QStringLiteral("hi"), last.addDays(1).toString(kDateFormat));
    return true;
}

// A triple "employee:item:yyyy-MM-dd"; false when it is not one.
bool parseKey(const QString& text, int* employee, int* item, QString* day)
{
    // "3:12:2026-03-05" gives employee 3, item 12 and day "2026-03-05 00:00:00". The numbers are
    // written before the checks, so the outputs count only when the result is true.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    *employee = parts.at(0).toInt(&ok1);
    *item = parts.at(1).toInt(&ok2);
    const QDate date = QDate::fromString(parts.at(2), kDateFormat);
    if (!ok1 || !ok2 || !date.isValid())
        return false;
    *day = date.toString(kDateFormat) + QStringLiteral(" 00:00:00");
    return true;
}

} // namespace

Tdm_BackCalc::Tdm_BackCalc(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_BackCalc"));
}

Tdm_BackCalc::~Tdm_BackCalc()
{
    {
        // The flag changes under the lock so that a sleeping run cannot test it, miss the
        // notification and then wait out its whole delay.
        std::lock_guard guard(m_stateLock);
        m_closing = true;
    }
    m_stateChanged.notify_all();
    // Runs still in their delay wake and leave without opening the database, so the wait is for
    // those already working.
    WaitForIdle(60000);
    // Another instance may have taken the global over, and its pointer must stay.
    if (dm_BackCalc == this)
        dm_BackCalc = nullptr;
}

// Looked up when a run starts its work, not when it is requested, and on the run's thread. Set the
// file before the first request.
QString Tdm_BackCalc::DataBaseFile() const
{
    if (!m_dataBaseFile.isEmpty())
        return m_dataBaseFile;
    if (dm_Common && !dm_Common->GetDataBaseFile().isEmpty())
        return dm_Common->GetDataBaseFile();
    return TDBHelper::GetDataBaseFilePath();
}

int Tdm_BackCalc::RunningCount() const
{
    std::lock_guard guard(m_stateLock);
    return m_running;
}

// The condition is tested before waiting, so an idle module answers at once and a timeout of 0
// merely asks.
bool Tdm_BackCalc::WaitForIdle(int timeoutMs)
{
    std::unique_lock guard(m_stateLock);
    return m_stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_running == 0; });
}

// Runs that end notify the same condition variable. The test of m_closing sends the sleeper back
// to waiting then, so only closing cuts the delay short.
bool Tdm_BackCalc::sleep(int delayMs)
{
    std::unique_lock guard(m_stateLock);
    m_stateChanged.wait_for(guard, std::chrono::milliseconds(delayMs), [this] { return m_closing; });
    return !m_closing;
}

// The names set here must match those runBill reads. The keys are triples joined by a bar, such as
// "3:12:2026-03-05|4:12:2026-03-05".
QString Tdm_BackCalc::BillRunArguments(int billId, int delayMs, const QString& keys)
{
    QString text;
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("BillID"), QString::number(billId));
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("DelayMSec"), QString::number(delayMs));
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("Keys"), keys);
    return text;
}

// An invalid date becomes an empty text, which runRange cannot parse and therefore drops the
// request.
QString Tdm_BackCalc::RangeRunArguments(const QDate& start, const QDate& end)
{
    QString text;
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("SDate"), start.toString(kDateFormat));
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("EDate"), end.toString(kDateFormat));
    return text;
}

QString Tdm_BackCalc::currentBillKeys(int billId) const
{
    // Read on the caller's connection, which lives on the application's
    // thread only.
    QCoreApplication* app = QCoreApplication::instance();
    // On another thread the result is empty, and the run then works only from the lines it finds
    // itself.
    if (!app || QThread::currentThread() != app->thread())
        return QString();
    const QSqlDatabase db = QSqlDatabase::database(TDMSys::MainConnectionName(), false);
    if (!db.isOpen())
        return QString();
    QStringList keys;
    // A failed read costs only the keys not yet read. The recalculation is still requested with
    // those collected so far.
    try {
        TDAOQuery q(db, QStringLiteral(
                            "select distinct e.intEmployeeID, be.intItemID, substr(b.dtmFillDate, 1, 10)"
                            " from Sale_EntryEmployee e join Sale_BillEntry be on be.intID = e.intSaleEntryID"
                            " join Sale_Bill b on b.intID = be.intBillID"
                            " where (b.intID = :bill or b.intParentBillID = :bill)"
                            " and b.dtmFillDate is not null"));
        q.bind(QStringLiteral("bill"), billId);
        q.open();
        while (q.next())
            keys << QStringLiteral("%1:%2:%3")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toString());
    } catch (const std::exception& e) {
        qCWarning(lcBackCalc).noquote() << e.what();
    }
    return keys.join(QLatin1Char('|'));
}

void Tdm_BackCalc::RecalcBillTurnover(int billId, int delayMs)
{
    start(BillRunArguments(billId, delayMs, currentBillKeys(billId)), true);
}

void Tdm_BackCalc::RecalcDaysTurnover(const QDateTime& start, const QDateTime& end)
{
    // The parameter named start hides the method, hence the explicit this.
    this->start(RangeRunArguments(start.date(), end.date()), false);
}

void Tdm_BackCalc::start(const QString& arguments, bool billRun)
{
    {
        // Counted before the task is launched, so that WaitForIdle called right after a request
        // already sees the run.
        std::lock_guard guard(m_stateLock);
        ++m_running;
    }
    // The arguments are copied into the task because the caller's text may be gone when it runs.
    // The bare this relies on the destructor waiting for the count to reach zero.
    TSingleThreadTask::RunMethod([this, arguments, billRun] {
        // Exceptions stop here so that the count below still goes down; otherwise a waiter would
        // sit until its time ran out.
        try {
            if (billRun)
                runBill(arguments);
            else
                runRange(arguments);
        } catch (const std::exception& e) {
            qCWarning(lcBackCalc).noquote() << "营业额回算出错:" << QString::fromUtf8(e.what());
        }
        // Notified under the lock: once it is released the module may go.
        std::lock_guard guard(m_stateLock);
        --m_running;
        m_stateChanged.notify_all();
    });
}

// Rebuilds whole groups, not just this bill's share. If employee 3 sold item 12 on bills 100 and
// 101 of the same day, recalculating bill 100 deletes their common row and must count bill 101
// again.
void Tdm_BackCalc::runBill(const QString& arguments)
{
    bool okBill = false;
    bool okDelay = false;
    const int billId = Tvx_StrTools::GetEncodedParamValue(arguments, QStringLiteral("BillID")).toInt(&okBill);
    const int delayMs =
        Tvx_StrTools::GetEncodedParamValue(arguments, QStringLiteral("DelayMSec")).toInt(&okDelay);
    // Without a readable bill number and delay the run ends and changes nothing.
    if (!okBill || !okDelay)
        return;
    // The delay comes before m_runLock is taken, so a waiting run does not hold up the others.
    if (delayMs > 0 && !sleep(delayMs))
        return;
    const QStringList requested = Tvx_StrTools::GetEncodedParamValue(arguments, QStringLiteral("Keys"))
                                      .split(QLatin1Char('|'), Qt::SkipEmptyParts);

    // The order of these locals matters. On leaving, the transaction guard goes first, then the
    // database handle, then the connection, and the lock last, so the next run starts only when
    // this one has let go of the database.
    std::lock_guard runGuard(m_runLock);
    TRunConnection connection(DataBaseFile());
    const QSqlDatabase db = connection.db();
    TransactionGuard unit(db);
    // A temporary table belongs to its connection, so the fixed name cannot clash with another
    // run's.
    exec(db, QStringLiteral(
                 "create temp table if not exists BackCalcKeys (intEmployeeID INTEGER, intItemID INTEGER,"
                 " dtmDate TEXT)"));
    exec(db, QStringLiteral("create index if not exists temp.IX_BackCalcKeys"
                            " on BackCalcKeys (intEmployeeID, intItemID, dtmDate)"));
    exec(db, QStringLiteral("delete from temp.BackCalcKeys"));
    // Backed-out bills are deliberately not filtered here: their keys must be collected so that
    // the delete reaches the rows they once filled, while the insert leaves their lines out.
    exec(db,
         QStringLiteral("insert into temp.BackCalcKeys (intEmployeeID, intItemID, dtmDate)"
                        " select distinct e.intEmployeeID, be.intItemID, %1"
                        " from Sale_EntryEmployee e join Sale_BillEntry be on be.intID = e.intSaleEntryID"
                        " join Sale_Bill b on b.intID = be.intBillID"
                        " where (b.intID = :bill or b.intParentBillID = :bill) and b.dtmFillDate is not null")
             .arg(dayOf(QStringLiteral("b.dtmFillDate"))),
         {{QStringLiteral("bill"), billId}});
    // Adds the keys noted at the request and skips malformed ones. Repeated keys do no harm,
    // because the table is only tested with in and exists and never joined, so no line is counted
    // twice.
    for (const QString& key : requested) {
        int employee = 0;
        int item = 0;
        QString day;
        if (parseKey(key, &employee, &item, &day))
            exec(db,
                 QStringLiteral("insert into temp.BackCalcKeys (intEmployeeID, intItemID, dtmDate)"
                                " values (:employee, :item, :day)"),
                 {{QStringLiteral("employee"), employee},
                  {QStringLiteral("item"), item},
                  {QStringLiteral("day"), day}});
    }
    QVariantMap values{{QStringLiteral("mark"), 1}};
    // Without a key nothing is deleted or inserted. Otherwise lo and hi are added to the values
    // the insert binds.
    if (dayBounds(db, QStringLiteral("BackCalcKeys"), &values)) {
        exec(db, QStringLiteral("delete from Empl_DayItemTurnover"
                                " where dtmDate in (select dtmDate from temp.BackCalcKeys)"
                                " and exists (select 1 from temp.BackCalcKeys k"
                                " where k.intEmployeeID = Empl_DayItemTurnover.intEmployeeID"
                                " and k.intItemID = Empl_DayItemTurnover.intItemID"
                                " and k.dtmDate = Empl_DayItemTurnover.dtmDate)"));
        // The range on the plain dtmFillDate narrows the bills, and the exists test then picks the
        // exact keys. A key with no counted line left gets no row.
        exec(db,
             Tdm_BackCalc::DayTurnoverInsertSql(
                 QStringLiteral("b.dtmFillDate >= :lo and b.dtmFillDate < :hi"
                                " and e.intEmployeeID in (select intEmployeeID from temp.BackCalcKeys)"
                                " and exists (select 1 from temp.BackCalcKeys k"
                                " where k.intEmployeeID = e.intEmployeeID and k.intItemID = be.intItemID"
                                " and k.dtmDate = %1)")
                     .arg(dayOf(QStringLiteral("b.dtmFillDate")))),
             values);
    }
    exec(db, QStringLiteral("drop table temp.BackCalcKeys"));
    unit.commit();
}

void Tdm_BackCalc::runRange(const QString& arguments)
{
    const QDate start = QDate::fromString(
        Tvx_StrTools::GetEncodedParamValue(arguments, QStringLiteral("SDate")), kDateFormat);
    // The end is exclusive, so recalculating 2026-03-05 alone takes an end of 2026-03-06. A start
    // not before the end selects no bills.
    const QDate end = QDate::fromString(
        Tvx_StrTools::GetEncodedParamValue(arguments, QStringLiteral("EDate")), kDateFormat);
    if (!start.isValid() || !end.isValid())
        return;
    // The value that holds when the run begins decides, not the one at the request.
    const bool upload = AutoUpload;

    std::lock_guard runGuard(m_runLock);
    TRunConnection connection(DataBaseFile());
    const QSqlDatabase db = connection.db();
    TransactionGuard unit(db);
    // The key has no employee, unlike in runBill, so the rows of all employees for an item and day
    // are rebuilt together.
    exec(db,
         QStringLiteral("create temp table if not exists BackCalcDays (intItemID INTEGER, dtmDate TEXT)"));
    exec(db, QStringLiteral(
                 "create index if not exists temp.IX_BackCalcDays on BackCalcDays (intItemID, dtmDate)"));
    exec(db, QStringLiteral("delete from temp.BackCalcDays"));
    // A merged bill belongs to its parent's day, but its rows to its own.
    exec(db,
         QStringLiteral(
             "insert into temp.BackCalcDays (intItemID, dtmDate)"
             " select distinct be.intItemID, %1"
             " from Sale_EntryEmployee e join Sale_BillEntry be on be.intID = e.intSaleEntryID"
             " join Sale_Bill b on b.intID = be.intBillID"
             " left join Sale_Bill parent on parent.intID = b.intParentBillID"
             " where b.dtmFillDate is not null"
             // The bills of those days and the bills merged into them, found
             // by their indexes; the test below decides.
             " and b.intID in (select intID from Sale_Bill where dtmFillDate >= :s and dtmFillDate < :e"
             " union select c.intID from Sale_Bill p join Sale_Bill c on c.intParentBillID = p.intID"
             " where p.dtmFillDate >= :s and p.dtmFillDate < :e)"
             " and (case when parent.intID is null then b.dtmFillDate else parent.dtmFillDate end) >= :s"
             " and (case when parent.intID is null then b.dtmFillDate else parent.dtmFillDate end) < :e")
             .arg(dayOf(QStringLiteral("b.dtmFillDate"))),
         {{QStringLiteral("s"), start.toString(kDateFormat)},
          {QStringLiteral("e"), end.toString(kDateFormat)}});
    // Every employee's row of those items and days goes, and comes back
    // from all the lines that still count.
    QVariantMap values{{QStringLiteral("mark"), upload ? 1 : 0}};
    // The bounds come from the collected keys, not from the requested range. A bill filled on
    // 2026-03-04 and merged into one of 2026-03-05 is selected by a range starting on the 5th, yet
    // its rows lie on the 4th.
    if (dayBounds(db, QStringLiteral("BackCalcDays"), &values)) {
        exec(db, QStringLiteral("delete from Empl_DayItemTurnover"
                                " where dtmDate in (select dtmDate from temp.BackCalcDays)"
                                " and exists (select 1 from temp.BackCalcDays d"
                                " where d.intItemID = Empl_DayItemTurnover.intItemID"
                                " and d.dtmDate = Empl_DayItemTurnover.dtmDate)"));
        // The unary plus before be.intItemID keeps SQLite from using an index on that column for
        // this term.
        exec(db,
             Tdm_BackCalc::DayTurnoverInsertSql(
                 QStringLiteral("b.dtmFillDate >= :lo and b.dtmFillDate < :hi"
                                // The bills of the days lead: an item's lines
                                // of every year are far more than a day's.
                                " and +be.intItemID in (select intItemID from temp.BackCalcDays)"
                                " and exists (select 1 from temp.BackCalcDays d"
                                " where d.intItemID = be.intItemID and d.dtmDate = %1)")
                     .arg(dayOf(QStringLiteral("b.dtmFillDate")))),
             values);
    }
    exec(db, QStringLiteral("drop table temp.BackCalcDays"));
    // Nothing written above lasts without this commit; an exception on the way skips it.
    unit.commit();
}
