/*
 * Reads employees from the database, wrapping the shared employee query as a subselect and adding
 * a filter of its own. Both lookups turn a row into the same record through one helper, so they
 * must select the columns it reads by name.
 */
#include "sales/SaleEntryEmployeeChoice.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "staff/DM_Employee.h"

namespace SaleEntryEmployeeChoice {

namespace {

// Expects q to stand on a row. Code 01 and name A give the text 01-A.
TEmployee employeeOf(const TDAOQuery& q)
{
    TEmployee e;
    e.id = q.value(QStringLiteral("intID")).toInt();
    e.code = q.value(QStringLiteral("vhrCode")).toString();
    e.name = q.value(QStringLiteral("vhrName")).toString();
    e.text = e.code + QLatin1Char('-') + e.name;
    return e;
}

} // namespace

QList<TEmployee> ActiveEmployees()
{
    // An employee without a status is not one who left.
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select intID, vhrCode, vhrName from (") + TDM_Employee::EmployeeSql() +
                    QStringLiteral(") a where coalesce(intStatus, 0) <> 2 order by vhrCode"));
    q.open();
    QList<TEmployee> list;
    while (q.next())
        list.append(employeeOf(q));
    return list;
}

// Makes no status test, so unlike ActiveEmployees it still finds an employee who left.
TEmployee FindEmployee(int id)
{
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select intID, vhrCode, vhrName from (") +
                                         TDM_Employee::EmployeeSql() +
                                         QStringLiteral(") a where intID = :id"));
    q.bind(QStringLiteral("id"), id);
    q.open();
    return q.next() ? employeeOf(q) : TEmployee();
}

} // namespace SaleEntryEmployeeChoice
