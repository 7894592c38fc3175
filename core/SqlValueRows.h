#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Rows of numbers made by the program, handed to a statement as one bound
// text and read there as a table: figures summed outside the database joined
// back to the rows they belong to, however many there are (bound values one
// by one would run into the database's limit on parameters). The database's
// own functions that read the text stay here.
namespace SqlValueRows {

// A number as the table gives it back: a whole number as whole, an amount
// as an amount, null as null.
QString Number(const QVariant& value);
// One row of numbers (see Number).
QString Row(const QStringList& numbers);
// The bound text of the rows.
QString Text(const QStringList& rows);
// A table of the rows in the bound text: its columns named in order.
QString Table(const QString& parameter, const QStringList& columns);

} // namespace SqlValueRows
