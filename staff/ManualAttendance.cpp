// Attendance kept by hand: classes, statuses and audited registrations.
#include "staff/ManualAttendance.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QTime>

namespace {

// Two digits for each part, so a formatted time is eight characters long, the length
// manualTimeText keeps.
const QString kManualTimeFormat = QStringLiteral("HH:mm:ss");

// Gives the last eight characters of a longer text, so "2000-01-01 08:30:00" becomes "08:30:00". A
// null value gives an empty text.
QString manualTimeText(const QVariant& v)
{
    const QString text = v.toString();
    // A time stored with a date in front of it.
    return text.size() > 8 ? text.right(8) : text;
}

// The table name is put into the SQL text because a placeholder can stand only for a value, so
// callers must pass a fixed name. The id is bound.
bool manualRowExists(const QSqlDatabase& db, const QString& table, int id)
{
    TDAOQuery q(db, QStringLiteral("select 1 from %1 where intID=:id").arg(table));
    q.bind(QStringLiteral("id"), id);
    q.open();
    const bool found = q.next();
    q.close();
    return found;
}

} // namespace

// A valid connection passed in wins over dm_DAO's. The choice is made once, so a dm_DAO created
// later is not picked up; with neither, m_db stays an invalid connection.
TManualAttendance::TManualAttendance(const QSqlDatabase& db)
    : m_db(db.isValid() ? db : (dm_DAO ? dm_DAO->Connection() : QSqlDatabase()))
{
}

// Tries the formats in turn and rewrites the first match with two digits per part: "8:5" fails the
// first three, fits "H:m" and becomes "08:05:00", while "25:00" fits none and gives an empty text.
// CheckWorkClass uses it as a test, SaveWorkClass to get the text to store.
QString TManualAttendance::ClassTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("H:m:s"),
                                  QStringLiteral("H:m")}) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid())
            return time.toString(kManualTimeFormat);
    }
    return QString();
}

// ---------------------------------------------------------------- classes

QString TManualAttendance::CheckWorkClass(const TWorkClassRow& row, int* field) const
{
    // The field number is written only on a refusal and only when the caller gave a pointer. After
    // an empty message the caller's variable still has its old value.
    auto refuse = [&](int f, const QString& message) {
        if (field)
            *field = f;
        return message;
    };
    if (row.name.trimmed().isEmpty())
        return refuse(1, QStringLiteral("班次不能为空！"));
    if (ClassTime(row.begin).isEmpty())
        return refuse(2, QStringLiteral("上班时间不正确，请重新输入！"));
    if (ClassTime(row.end).isEmpty())
        return refuse(3, QStringLiteral("下班时间不正确，请重新输入！"));
    // Leaving out the row's own id lets an edited class keep its name, while a new one, with id 0,
    // is compared with the stored classes. Both sides are trimmed, so "A " clashes with "A".
    TDAOQuery q(m_db, QStringLiteral("select 1 from CheckWorkClass where trim(vhrName)=:name and intID<>:id"));
    q.bind(QStringLiteral("name"), row.name.trimmed());
    q.bind(QStringLiteral("id"), row.id);
    q.open();
    const bool used = q.next();
    q.close();
    if (used)
        return refuse(1, QStringLiteral("班次已被使用，请重新输入！"));
    return QString();
}

// The row works both ways: the caller gets back the rewritten times and, after an insert, the new
// id.
void TManualAttendance::SaveWorkClass(TWorkClassRow& row)
{
    const QString message = CheckWorkClass(row);
    if (!message.isEmpty())
        RaiseError(message);
    // CheckWorkClass has already parsed both times, so neither can turn out empty here.
    row.begin = ClassTime(row.begin);
    row.end = ClassTime(row.end);
    TransactionGuard unit(m_db);
    TDAOQuery q(m_db);
    if (row.id == 0)
        q.setSql(QStringLiteral("insert into CheckWorkClass (intShowNO, vhrName, dtmBegin, dtmEnd)"
                                " values (:no, :name, :begin, :end)"));
    else
        q.setSql(QStringLiteral("update CheckWorkClass set intShowNO=:no, vhrName=:name, dtmBegin=:begin,"
                                " dtmEnd=:end where intID=:id"));
    q.bind(QStringLiteral("no"), row.showNo);
    q.bind(QStringLiteral("name"), row.name);
    q.bind(QStringLiteral("begin"), row.begin);
    q.bind(QStringLiteral("end"), row.end);
    // Only the update has an :id placeholder; the other bindings serve both statements.
    if (row.id != 0)
        q.bind(QStringLiteral("id"), row.id);
    q.execute();
    if (row.id == 0) {
        // The highest id is taken to be the new row's. That holds while ids are given out in
        // rising order and no other insert comes between, so this lookup must stay in the same
        // transaction as the insert.
        TDAOQuery last(m_db, QStringLiteral("select max(intID) from CheckWorkClass"));
        last.open();
        row.id = last.next() ? last.value(0).toInt() : 0;
        last.close();
    }
    unit.commit();
}

// An unknown id does not raise: the default row comes back with id 0, which SaveLog tests to
// refuse a class that no longer exists.
TWorkClassRow TManualAttendance::WorkClass(int id) const
{
    TDAOQuery q(m_db, QStringLiteral("select intID, intShowNO, vhrName, dtmBegin, dtmEnd from CheckWorkClass"
                                     " where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.open();
    TWorkClassRow r;
    if (q.next())
        r = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), manualTimeText(q.value(3)),
             manualTimeText(q.value(4))};
    q.close();
    return r;
}

// An unknown id deletes nothing. Registrations hold copies of the class name and times, but saving
// one again needs the class itself, because SaveLog reads it through WorkClass.
void TManualAttendance::DeleteWorkClass(int id)
{
    TDAOQuery q(m_db, QStringLiteral("delete from CheckWorkClass where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.execute();
}

// ---------------------------------------------------------------- statuses

void TManualAttendance::SaveWorkStatus(TWorkStatusRow& row)
{
    // An empty name is the one thing refused here; unlike CheckWorkClass, no lookup is made for a
    // name already in use.
    if (row.name.trimmed().isEmpty())
        RaiseError(QStringLiteral("考勤评定不能为空！"));
    TransactionGuard unit(m_db);
    TDAOQuery q(m_db);
    if (row.id == 0)
        q.setSql(QStringLiteral("insert into CheckWorkStatus (intShowNO, vhrName, intInOut, intProperty, decCWMoney)"
                                " values (:no, :name, :inOut, :property, :money)"));
    else
        q.setSql(QStringLiteral("update CheckWorkStatus set intShowNO=:no, vhrName=:name, intInOut=:inOut,"
                                " intProperty=:property, decCWMoney=:money where intID=:id"));
    q.bind(QStringLiteral("no"), row.showNo);
    q.bind(QStringLiteral("name"), row.name);
    q.bind(QStringLiteral("inOut"), row.inOut);
    // Only the sign counts: a negative value is stored as -1, zero or more as 1.
    q.bind(QStringLiteral("property"), row.property < 0 ? -1 : 1);
    // Rounds to whole units, so 12.4 is stored as 12 and 12.5 as 13. The caller's row keeps its
    // own amount and property; only its id is set.
    q.bind(QStringLiteral("money"), Money::fromInt(qRound64(row.amount.toDouble())).toVariant());
    if (row.id != 0)
        q.bind(QStringLiteral("id"), row.id);
    q.execute();
    if (row.id == 0) {
        // Works as in SaveWorkClass and depends in the same way on sharing the insert's
        // transaction.
        TDAOQuery last(m_db, QStringLiteral("select max(intID) from CheckWorkStatus"));
        last.open();
        row.id = last.next() ? last.value(0).toInt() : 0;
        last.close();
    }
    unit.commit();
}

// Like WorkClass, answers a row with id 0 when nothing is found. A null intProperty reads as 0,
// which SaveLog turns into 1.
TWorkStatusRow TManualAttendance::WorkStatus(int id) const
{
    TDAOQuery q(m_db, QStringLiteral("select intID, intShowNO, vhrName, intInOut, intProperty, decCWMoney"
                                     " from CheckWorkStatus where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.open();
    TWorkStatusRow r;
    if (q.next())
        r = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(), q.value(4).toInt(),
             Money::fromVariant(q.value(5))};
    q.close();
    return r;
}

void TManualAttendance::DeleteWorkStatus(int id)
{
    TDAOQuery q(m_db, QStringLiteral("delete from CheckWorkStatus where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.execute();
}

// ---------------------------------------------------------------- registrations

namespace {

// Every column a registration's save writes.
const QString kLogColumns = QStringLiteral(
    "intID, intWorkClassID, intInOut, intEmployeeID, intStatusID, vhrEditReason, dtmFactTime, intCheckType,"
    " intAuditing, vhrWorkClass, dtmBeginTime, dtmEndTime, vhrEmployeeCode, vhrEmployeeName, vhrStatus,"
    " intProperty, decCWMoney, vhrEditMan");

// The text that names a registration in messages, shared by the loaded state and by the refusal of
// a deleted row.
QString logWhat(const QString& employeeName)
{
    return QStringLiteral("员工【%1】的考勤记录").arg(employeeName);
}

} // namespace

// Id 0 stands for a registration not yet stored and is answered without a query.
bool TManualAttendance::HasLog(int id) const
{
    return id != 0 && manualRowExists(m_db, QStringLiteral("CheckWorkLog"), id);
}

// Id 0 and a missing row raise the same message. CheckCanEditLog, DeleteLog and AuditLog rely on
// this and make no existence test of their own.
TCheckWorkLogRow TManualAttendance::Log(int id) const
{
    if (id == 0)
        RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
    TDAOQuery q(m_db, QStringLiteral("select %1 from CheckWorkLog where intID=:id").arg(kLogColumns));
    q.bind(QStringLiteral("id"), id);
    q.open();
    if (!q.next()) {
        // Closed by hand first, because RaiseError leaves the function.
        q.close();
        RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
    }
    TCheckWorkLogRow r;
    // The indexes follow the order of kLogColumns, so a column added or moved there must be
    // matched here.
    r.id = q.value(0).toInt();
    r.classId = q.value(1).toInt();
    // A null must not become 0, which is a real choice; as -1 it counts as none chosen, and
    // SaveLog refuses it.
    r.inOut = q.value(2).isNull() ? -1 : q.value(2).toInt();
    r.employeeId = q.value(3).toInt();
    r.statusId = q.value(4).toInt();
    r.reason = q.value(5).toString();
    r.factTime = q.value(6).isNull() ? QDateTime() : DbTime::fromText(q.value(6).toString());
    // A stored time counts as given, so an edit keeps it. Without one, SaveLog puts in its own
    // time.
    r.timeGiven = r.factTime.isValid();
    r.checkType = q.value(7).toInt();
    // Anything but 1, null included, counts as not audited.
    r.audited = q.value(8).toInt() == 1;
    r.className = q.value(9).toString();
    r.beginTime = q.value(10).toString();
    r.endTime = q.value(11).toString();
    r.employeeCode = q.value(12).toString();
    r.employeeName = q.value(13).toString();
    r.statusName = q.value(14).toString();
    r.property = q.value(15).toInt();
    r.amount = Money::fromVariant(q.value(16));
    r.editMan = q.value(17).toString();
    q.close();
    // Needs the employee's name, so it comes after the columns are read. The statement recorded
    // here selects the same columns for this id; Take reads them now, and SaveLog later calls
    // Check to compare and Retake to renew the state after its own update.
    r.loaded = TLoadedState(logWhat(r.employeeName));
    r.loaded.Record(QStringLiteral("select %1 from CheckWorkLog where intID = ?").arg(kLogColumns), {id});
    r.loaded.Take(m_db);
    return r;
}

// First come the tests that need no database. Then, in one transaction, an existing row is checked
// again, the class, employee and status are read for their copies, and the row is inserted or
// updated.
void TManualAttendance::SaveLog(TCheckWorkLogRow& row, bool audit, const QString& userName, const QDateTime& now)
{
    if (row.classId == 0)
        RaiseError(QStringLiteral("班次不能为空！"));
    // Zero is a valid choice here, so only negative values are refused, whereas for the ids around
    // it zero means nothing chosen.
    if (row.inOut < 0)
        RaiseError(QStringLiteral("考勤类型不能为空！"));
    if (row.employeeId == 0)
        RaiseError(QStringLiteral("员工不能为空！"));
    if (row.statusId == 0)
        RaiseError(QStringLiteral("考勤评定不能为空！"));

    TransactionGuard unit(m_db);
    // All changes go to a copy, so a refusal or a database error on the way leaves the caller's
    // row as it was.
    TCheckWorkLogRow r = row;
    if (r.id != 0) {
        // Read again under the write lock: another workstation may have
        // deleted, audited or changed the registration since it was read.
        WriteCheck::Require(HasLog(r.id), WriteCheck::DeletedText(logWhat(r.employeeName)));
        // This fresh read serves only the audit test; r.loaded is still the state from when the
        // caller read the row. The test precedes Check because auditing also changes a recorded
        // column, and the user should get the more exact message.
        if (Log(r.id).audited)
            RaiseError(QStringLiteral("该考勤记录已经审核"));
        r.loaded.Check(m_db);
    }
    // Read again at each save, so the copies show the class as it is now, not as it was when the
    // registration was opened.
    const TWorkClassRow cls = WorkClass(r.classId);
    if (cls.id == 0)
        RaiseError(QStringLiteral("[班次]信息不存在！"));
    r.className = cls.name;
    r.beginTime = cls.begin;
    r.endTime = cls.end;
    {
        TDAOQuery q(m_db, QStringLiteral("select vhrCode, vhrName from Employee where intID=:id"));
        q.bind(QStringLiteral("id"), r.employeeId);
        q.open();
        // The result is kept so that the query is closed before a missing employee raises.
        const bool found = q.next();
        if (found) {
            r.employeeCode = q.value(0).toString();
            r.employeeName = q.value(1).toString();
        }
        q.close();
        if (!found)
            RaiseError(QStringLiteral("[员工]信息不存在！"));
    }
    const TWorkStatusRow status = WorkStatus(r.statusId);
    if (status.id == 0)
        RaiseError(QStringLiteral("[考勤评定]信息不存在！"));
    r.statusName = status.name;
    // Reduced to its sign again, as the stored status may hold 0 or null.
    r.property = status.property < 0 ? -1 : 1;
    // Rounded here too, so a status stored with 12.5 gives a registration of 13.
    r.amount = Money::fromInt(qRound64(status.amount.toDouble()));
    // Counts the saves: a new registration is stored with 1, its first edit with 2.
    r.checkType += 1;
    // This can only set the mark; without audit the value in the row goes through.
    if (audit)
        r.audited = true;
    if (r.id != 0)
        r.editMan = userName;
    // A time marked as given but invalid is also replaced, so both conditions are needed.
    if (!r.timeGiven || !r.factTime.isValid())
        r.factTime = now;

    // Both statements use the same placeholder names, so one block of bindings serves them; a new
    // column has to go into both texts and into kLogColumns.
    TDAOQuery q(m_db);
    if (r.id == 0)
        q.setSql(QStringLiteral(
            "insert into CheckWorkLog (intWorkClassID, vhrWorkClass, dtmBeginTime, dtmEndTime, intEmployeeID,"
            " vhrEmployeeCode, vhrEmployeeName, intStatusID, vhrStatus, intProperty, decCWMoney, intInOut,"
            " vhrEditReason, vhrEditMan, dtmFactTime, intCheckType, intAuditing) values (:class, :className,"
            " :begin, :end, :employee, :code, :name, :status, :statusName, :property, :money, :inOut, :reason,"
            " :editMan, :time, :checks, :audited)"));
    else
        q.setSql(QStringLiteral(
            "update CheckWorkLog set intWorkClassID=:class, vhrWorkClass=:className, dtmBeginTime=:begin,"
            " dtmEndTime=:end, intEmployeeID=:employee, vhrEmployeeCode=:code, vhrEmployeeName=:name,"
            " intStatusID=:status, vhrStatus=:statusName, intProperty=:property, decCWMoney=:money,"
            " intInOut=:inOut, vhrEditReason=:reason, vhrEditMan=:editMan, dtmFactTime=:time,"
            " intCheckType=:checks, intAuditing=:audited where intID=:id"));
    q.bind(QStringLiteral("class"), r.classId);
    q.bind(QStringLiteral("className"), r.className);
    q.bind(QStringLiteral("begin"), r.beginTime);
    q.bind(QStringLiteral("end"), r.endTime);
    q.bind(QStringLiteral("employee"), r.employeeId);
    q.bind(QStringLiteral("code"), r.employeeCode);
    q.bind(QStringLiteral("name"), r.employeeName);
    q.bind(QStringLiteral("status"), r.statusId);
    q.bind(QStringLiteral("statusName"), r.statusName);
    q.bind(QStringLiteral("property"), r.property);
    q.bind(QStringLiteral("money"), r.amount.toVariant());
    q.bind(QStringLiteral("inOut"), r.inOut);
    q.bind(QStringLiteral("reason"), r.reason);
    // An empty editor is stored as null, as for a new registration that names none.
    q.bind(QStringLiteral("editMan"), r.editMan.isEmpty() ? QVariant() : QVariant(r.editMan));
    q.bind(QStringLiteral("time"), r.factTime);
    q.bind(QStringLiteral("checks"), r.checkType);
    q.bind(QStringLiteral("audited"), r.audited ? 1 : 0);
    if (r.id != 0)
        q.bind(QStringLiteral("id"), r.id);
    q.execute();
    if (r.id == 0) {
        TDAOQuery last(m_db, QStringLiteral("select max(intID) from CheckWorkLog"));
        last.open();
        r.id = last.next() ? last.value(0).toInt() : 0;
        last.close();
    } else {
        // What this save stored is what the dialog now holds.
        r.loaded.Retake(m_db);
    }
    unit.commit();
    // Handed back only after the commit. Otherwise a failed save would leave a raised checkType in
    // the caller's row, and a second try would count 2 instead of 1.
    row = r;
}

// Tells only how things stand now. The row may be audited while a dialog is open, so SaveLog tests
// again.
void TManualAttendance::CheckCanEditLog(int id) const
{
    if (Log(id).audited)
        RaiseError(QStringLiteral("不能修改，该考勤记录已经审核"));
}

// The audit test and the delete share a transaction, so that an audit from elsewhere does not fall
// between them.
void TManualAttendance::DeleteLog(int id)
{
    TransactionGuard unit(m_db);
    if (Log(id).audited)
        RaiseError(QStringLiteral("不能删除，该考勤记录已经审核"));
    TDAOQuery q(m_db, QStringLiteral("delete from CheckWorkLog where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.execute();
    unit.commit();
}

// Changes the mark alone; the save count and the editor stay. A row read before this no longer
// matches its loaded state.
void TManualAttendance::AuditLog(int id)
{
    TransactionGuard unit(m_db);
    if (Log(id).audited)
        RaiseError(QStringLiteral("该考勤记录已经审核"));
    TDAOQuery q(m_db, QStringLiteral("update CheckWorkLog set intAuditing=1 where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.execute();
    unit.commit();
}

// Null marks count as not audited, hence the coalesce. A single statement does it all, so no
// transaction is opened.
int TManualAttendance::AuditAll()
{
    TDAOQuery q(m_db, QStringLiteral("update CheckWorkLog set intAuditing=1 where coalesce(intAuditing, 0)=0"));
    return q.execute();
}

// For 2024-02-10 the limits are 2024-02-01 and, as the day before 2024-03-01, 2024-02-29. Cutting
// the stored time to its first ten characters keeps the whole last day in: "2024-02-29 18:00:00"
// compares as "2024-02-29".
QString TManualAttendance::MonthCondition(const QDate& anyDay)
{
    const QDate first(anyDay.year(), anyDay.month(), 1);
    return QStringLiteral("substr(dtmFactTime, 1, 10) between '%1' And '%2'")
        .arg(first.toString(Qt::ISODate), first.addMonths(1).addDays(-1).toString(Qt::ISODate));
}
