#pragma once

#include <QString>

// The turnover credited to an employee for his row of a sale line: the one
// rule by which every report, sheet and commission calculation reads it.
// It is the turnover money the row stores; a row that stores none (the
// classic entry's employee dialog writes none) is credited the line's money
// after discount at the row's turnover rate, an empty rate counting 100.
// What is stored is read as it is and never written back.
namespace CreditedTurnover {

// The rule as an SQL expression over the alias of the employee's row
// (Sale_EntryEmployee) and the alias of its line (Sale_BillEntry); empty
// where the line has no money after discount either. The rate is looked up
// by the row's key, and only for a row without turnover money, so that a
// statement reading the rows from the index of the lines' employees (which
// holds the turnover money but not the rate) visits the table for those
// rows alone.
QString Sql(const QString& row, const QString& line);

} // namespace CreditedTurnover
