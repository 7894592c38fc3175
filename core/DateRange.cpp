/*
 * Turns a choice and a reference date into inclusive start and end dates, built in locals so that
 * a failure leaves the caller's values untouched.
 */
#include "core/DateRange.h"

bool TDateRange::Compute(TDateRangeChoice choice, const QDate& reference, QDate& start, QDate& end)
{
    const int y = reference.year();
    const int m = reference.month();
    QDate s;
    QDate e;
    switch (choice) {
    case TDateRangeChoice::All:
    case TDateRangeChoice::Custom:
        return false;
    case TDateRangeChoice::Year:
        s = QDate(y, 1, 1);
        e = s.addYears(1).addDays(-1);
        break;
    case TDateRangeChoice::Quarter:
        // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, so 1
        // July to 30 September.
        s = QDate(y, (m - 1) / 3 * 3 + 1, 1);
        e = s.addMonths(3).addDays(-1);
        break;
    case TDateRangeChoice::Month:
        s = QDate(y, m, 1);
        e = s.addMonths(1).addDays(-1);
        break;
    case TDateRangeChoice::Week:
        // Monday is day 1 of the week here.
        s = reference.addDays(1 - reference.dayOfWeek());
        e = s.addDays(6);
        break;
    case TDateRangeChoice::Day:
        s = reference;
        e = reference;
        break;
    }
    // An invalid reference date is caught here.
    if (!s.isValid() || !e.isValid())
        return false;
    start = s;
    end = e;
    return true;
}
