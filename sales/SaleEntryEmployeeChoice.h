#pragma once

#include <QList>
#include <QString>

// The employees the serving employees dialog offers: those neither deleted
// nor left, each shown as code, "-" and name and keyed by id.
namespace SaleEntryEmployeeChoice {

struct TEmployee
{
    int id = 0;
    QString code;
    QString name;
    QString text; // "code-name"
};

// Database errors raise EKorvaneError.
QList<TEmployee> ActiveEmployees();
// The employee (not deleted) with the id; id 0 when there is none.
TEmployee FindEmployee(int id);

} // namespace SaleEntryEmployeeChoice
