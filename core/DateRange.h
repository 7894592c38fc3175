#pragma once

#include <QDate>

// The ways a date range is chosen around a reference date.
enum class TDateRangeChoice
{
    All,     // no date limit
    Custom,  // what the start and end say
    Year,    // the year of the reference date
    Quarter, // its calendar quarter
    Month,   // its month
    Week,    // its week, Monday to Sunday
    Day      // the reference date alone
};

class TDateRange
{
public:
    TDateRange() = delete;

    // The range of a choice around the reference date; false (start and end
    // untouched) for All and Custom, which keep the dates they have.
    static bool Compute(TDateRangeChoice choice, const QDate& reference, QDate& start, QDate& end);
};
