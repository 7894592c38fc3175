// Smaller lookups of the data-access object: the correspondence of local
// record ids with the ids the central server gives the same records, the
// periods that have sales (for the period choosers of reports), the wage
// item amounts of employees and the extra-record categories.
#include "core/dm_DAO.h"

#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"

namespace {

QDateTime daoNowLookups()
{
    if (dm_Common)
        return dm_Common->GetNow();
    return DMSys ? DMSys->GetNow() : TRunDateTime::LocalNow();
}

// The query that finds the local id of a record by its GUID, per table id;
// empty for a table id without one.
QString localIdQuery(int tableId)
{
    switch (tableId) {
    case 46:
        return QStringLiteral("select intID from ProductItem where uGUID=:vhrGUID");
    case 47:
    case 64:
        return QStringLiteral("select intID from BaseData where uGUID=:vhrGUID");
    case 63:
        return QStringLiteral("select intID from Employee where uGUID=:vhrGUID");
    default:
        return QString();
    }
}

int firstInt(TDAOQuery& q)
{
    q.open();
    const int value = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return value;
}

// Sale bills that count: those not backed out (the period lists take those
// with a fill time).
const QString kValidBills = QStringLiteral("coalesce(intBackOut,0)=0");

// Appends the texts of the query's first column; the current period (the
// program clock's time in the format) when there are none.
void listPeriods(TDAOQuery& q, QStringList& list, const QString& currentFormat)
{
    q.open();
    bool any = false;
    while (q.next()) {
        list.append(q.value(0).toString());
        any = true;
    }
    q.close();
    if (!any)
        list.append(daoNowLookups().toString(currentFormat));
}

// The distinct periods (the first `length` characters) of a time column, as
// a recursive table `name(day)` for a with clause: each step goes from one
// period to the first time after it on the column's index, so years of rows
// cost one index step per period. A shorter text is a period of its own.
QString periodSteps(const QString& name, const QString& column, const QString& table, const QString& where,
                    int length)
{
    const QString next =
        QStringLiteral("(case when length(%1.day) < %2 then %1.day else %1.day || char(1114111) end)")
            .arg(name)
            .arg(length);
    return QStringLiteral("%1(day) as (select substr(min(%2),1,%6) from %3 where %2 is not null and %4"
                          " union all select (select substr(min(%2),1,%6) from %3 where %2 > %5 and %4)"
                          " from %1 where %1.day is not null)")
        .arg(name, column, table, where, next)
        .arg(length);
}

// The periods of the sale bills that count, oldest first.
QString salePeriods(int length)
{
    return QStringLiteral(
               "with recursive %1 select day as vhrPeriod from s where day is not null order by day")
        .arg(periodSteps(QStringLiteral("s"), QStringLiteral("dtmFillDate"), QStringLiteral("Sale_Bill"),
                         kValidBills, length));
}

} // namespace

// ---------------------------------------------------------------- key correspondence

void Tdm_DAO::SaveGlobalKey(int tableId, int globalKey, const QString& guid)
{
    if (globalKey <= 0)
        return;
    const QSqlDatabase db = Connection();

    int localId = 0;
    const QString localSql = localIdQuery(tableId);
    if (!localSql.isEmpty()) {
        TDAOQuery local(db, localSql);
        local.bind(QStringLiteral("vhrGUID"), guid);
        localId = firstInt(local);
    }

    TDAOQuery find(
        db, QStringLiteral("select intID from Sys_GlobalKeyCorrRecords"
                           " where (intTableID=:intTableID) and (uGUID=:vhrGUID) order by intID limit 1"));
    find.bind(QStringLiteral("intTableID"), tableId);
    find.bind(QStringLiteral("vhrGUID"), guid);
    const int rowId = firstInt(find);

    TDAOQuery write(db);
    if (rowId > 0) {
        write.setSql(QStringLiteral("update Sys_GlobalKeyCorrRecords set intGlobalKey=:intGlobalKey,"
                                    " intLocalKey=:intLocalKey where intID=:intID"));
        write.bind(QStringLiteral("intGlobalKey"), globalKey);
        write.bind(QStringLiteral("intLocalKey"), localId);
        write.bind(QStringLiteral("intID"), rowId);
    } else {
        write.setSql(
            QStringLiteral("insert into Sys_GlobalKeyCorrRecords (intTableID, uGUID, intGlobalKey,"
                           " intLocalKey) values (:intTableID, :uGUID, :intGlobalKey, :intLocalKey)"));
        write.bind(QStringLiteral("intTableID"), tableId);
        write.bind(QStringLiteral("uGUID"), guid);
        write.bind(QStringLiteral("intGlobalKey"), globalKey);
        write.bind(QStringLiteral("intLocalKey"), localId);
    }
    write.execute();
}

int Tdm_DAO::GetGlobalKey(int tableId, int localId)
{
    TDAOQuery q(Connection(), QStringLiteral("select intGlobalKey from Sys_GlobalKeyCorrRecords"
                                             " where intTableID=:intTableID and intLocalKey=:intLocalKey"
                                             " order by intID limit 1"));
    q.bind(QStringLiteral("intTableID"), tableId);
    q.bind(QStringLiteral("intLocalKey"), localId);
    return firstInt(q);
}

int Tdm_DAO::GetLocalKey(int tableId, int globalKey)
{
    TDAOQuery q(Connection(), QStringLiteral("select intLocalKey from Sys_GlobalKeyCorrRecords"
                                             " where intTableID=:intTableID and intGlobalKey=:intGlobalKey"
                                             " order by intID limit 1"));
    q.bind(QStringLiteral("intTableID"), tableId);
    q.bind(QStringLiteral("intGlobalKey"), globalKey);
    return firstInt(q);
}

void Tdm_DAO::ClearGlobalKeys()
{
    TDAOQuery q(Connection(), QStringLiteral("delete from Sys_GlobalKeyCorrRecords"));
    q.execute();
}

// ---------------------------------------------------------------- report periods

void Tdm_DAO::ListSaleYears(QStringList& list)
{
    TDAOQuery q(Connection(), salePeriods(4));
    listPeriods(q, list, QStringLiteral("yyyy"));
}

void Tdm_DAO::ListSaleMonths(QStringList& list)
{
    TDAOQuery q(Connection(), salePeriods(7));
    listPeriods(q, list, QStringLiteral("yyyy-MM"));
}

void Tdm_DAO::ListEmployeeSaleMonths(QStringList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select distinct substr(b.dtmFillDate,1,7) as vhrPeriod"
                                             " from Sale_EntryEmployee ee"
                                             " join Sale_BillEntry e on e.intID=ee.intSaleEntryID"
                                             " join Sale_Bill b on b.intID=e.intBillID"
                                             " where coalesce(b.intBackOut,0)=0 and b.dtmFillDate is not null"
                                             " order by vhrPeriod"));
    listPeriods(q, list, QStringLiteral("yyyy-MM"));
}

void Tdm_DAO::ListBusinessDays(QStringList& list)
{
    // Top-up bills count on their bill date (their creation time when they
    // have none), whatever became of the day's sale bills.
    TDAOQuery q(Connection(),
                QStringLiteral("with recursive %1, %2 select vhrPeriod from ("
                               "select day as vhrPeriod from s where day is not null"
                               " union select day from m where day is not null) d order by vhrPeriod desc")
                    .arg(periodSteps(QStringLiteral("s"), QStringLiteral("dtmFillDate"),
                                     QStringLiteral("Sale_Bill"), kValidBills, 10),
                         periodSteps(QStringLiteral("m"),
                                     QStringLiteral("coalesce(nullif(dtmBillDate,''),dtmCreateTime)"),
                                     QStringLiteral("SaveMoneyBill"), QStringLiteral("1"), 10)));
    listPeriods(q, list, QStringLiteral("yyyy-MM-dd"));
}

// ---------------------------------------------------------------- wage items

Money Tdm_DAO::GetEmployeeWageItemAmount(int wageItemId, int employeeId)
{
    TDAOQuery q(Connection(),
                QStringLiteral(
                    "select coalesce("
                    "(select s.decMoney from WageItemEmployeeSetting s where s.intItemID=w.intID"
                    " and s.intEmployeeID=@intEmployeeID and s.decMoney is not null"
                    " order by s.intID limit 1),"
                    " (select j.decMoney from WageItemJobSetting j join Employee e on e.intJobID=j.intJobID"
                    " where j.intItemID=w.intID and e.intID=@intEmployeeID and j.decMoney is not null"
                    " order by j.intID limit 1),"
                    " w.decMoney) as decMoney from WageItem w where w.intID=@intItemID"));
    SetAtParameter(q.Params(), QStringLiteral("intEmployeeID"), employeeId);
    SetAtParameter(q.Params(), QStringLiteral("intItemID"), wageItemId);
    q.open();
    const Money amount = q.next() ? Money::fromVariant(q.value(0)) : Money();
    q.close();
    return amount;
}

void Tdm_DAO::DeleteJobEmployeesWageItem(int wageItemId, int jobId)
{
    TDAOQuery q(Connection(),
                QStringLiteral("delete from WageItemEmployeeSetting where (intItemID=:intItemID) and"
                               " (intEmployeeID in (select intID from Employee where intJobID=:intJobID))"));
    q.bind(QStringLiteral("intItemID"), wageItemId);
    q.bind(QStringLiteral("intJobID"), jobId);
    q.execute();
}

// ---------------------------------------------------------------- extra-record categories

void Tdm_DAO::FillExtraRecordCategoryList(TPickList& list, int kind)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from ExtraRecord_Category"
                                             " where intKind=:intKind order by vhrCode"));
    q.bind(QStringLiteral("intKind"), kind);
    q.open();
    while (q.next())
        list.append(q.value(QStringLiteral("vhrCode")).toString() + QLatin1Char(':') +
                        q.value(QStringLiteral("vhrName")).toString(),
                    q.value(QStringLiteral("intID")).toInt());
    q.close();
}
