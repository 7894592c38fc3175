#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A job or an employee of the commission setting windows' lists.
struct TCommissionPerson
{
    int Id = 0;
    QString Code;
    QString Name;
    int JobId = 0; // an employee's job
};

// The jobs not stopped, by code.
QList<TCommissionPerson> ReadCommissionJobs(const QSqlDatabase& db);
// The employees not deleted (activeOnly: nor left), by code.
QList<TCommissionPerson> ReadCommissionEmployees(const QSqlDatabase& db, bool activeOnly);
// The employees of a job (0: all of them).
QList<TCommissionPerson> EmployeesOfJob(const QList<TCommissionPerson>& employees, int jobId);
// The job of an employee of the list; 0 when he is not in it.
int JobOfEmployee(const QList<TCommissionPerson>& employees, int employeeId);
