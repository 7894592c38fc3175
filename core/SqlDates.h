#pragma once

#include <QString>

// SQL texts of date arithmetic on stored date-times ("YYYY-MM-DD HH:MM:SS"
// or "YYYY-MM-DD" texts, see DbTime). The database's own functions stay
// here, so that the data modules' SQL carries none of them. Arguments are
// column names or bound placeholders, never values.
namespace SqlDates {

// The date part of a date-time: "YYYY-MM-DD".
QString DateOf(const QString& expr);
// The day after the date of a date-time: "YYYY-MM-DD". With DateOf it
// bounds a stored column to whole days as a range the column's index serves
// ("col >= DateOf(:first) and col < DayAfter(:last)"); applied to a
// parameter, never to the column.
QString DayAfter(const QString& expr);
// Whole days from the date of one date-time to the date of another
// (calendar days crossed; negative when "to" is earlier).
QString DaysBetween(const QString& from, const QString& to);
// The last five characters of a text ("MM-DD" of a "YYYY-MM-DD" date).
QString MonthDayOf(const QString& expr);

} // namespace SqlDates
