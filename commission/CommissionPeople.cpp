/*
 * Reads the jobs and employees offered by the commission settings into one record type, then
 * filters and searches those lists in memory. The readers query the database; the two helpers work
 * only on the list they are given. Job 0 means "all" when filtering and "none" on a person.
 */
#include "commission/CommissionPeople.h"

#include "core/DAOQuery.h"

QList<TCommissionPerson> ReadCommissionJobs(const QSqlDatabase& db)
{
    QList<TCommissionPerson> out;
    TDAOQuery q(db, QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                                   " where intParentID=2 and bitIsStoped=0 order by vhrCode"));
    q.open();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), 0});
    q.close();
    return out;
}

QList<TCommissionPerson> ReadCommissionEmployees(const QSqlDatabase& db, bool activeOnly)
{
    QList<TCommissionPerson> out;
    // A NULL job becomes 0 and, with activeOnly, a NULL status counts as 0, so such an employee
    // stays in the list.
    TDAOQuery q(db, QStringLiteral("select intID, vhrCode, vhrName, coalesce(intJobID,0) from Employee"
                                   " where bitIsDel=0%1 order by vhrCode")
                        .arg(activeOnly ? QStringLiteral(" and coalesce(intStatus,0) in (0,1)") : QString()));
    q.open();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    q.close();
    return out;
}

QList<TCommissionPerson> EmployeesOfJob(const QList<TCommissionPerson>& employees, int jobId)
{
    if (jobId == 0)
        return employees;
    QList<TCommissionPerson> out;
    for (const TCommissionPerson& p : employees)
        if (p.JobId == jobId)
            out.append(p);
    return out;
}

int JobOfEmployee(const QList<TCommissionPerson>& employees, int employeeId)
{
    for (const TCommissionPerson& p : employees)
        if (p.Id == employeeId)
            return p.JobId;
    return 0;
}
