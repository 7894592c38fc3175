/*
 * Works out month and year lengths from one packed word per year: bits 0 to 11 give months 1 to 12
 * (set means 30 days), bits 12 to 15 the leap month's number, bit 16 its length. A year outside
 * the table reads as 0, hence no leap month.
 */
#include "core/LunarCalendar.h"

namespace {
#include "core/LunarYearTable.inc"

static_assert(kLunarFirstYear == LunarCalendar::FirstYear && kLunarLastYear == LunarCalendar::LastYear);
static_assert(kLunarBaseDay == LunarCalendar::BaseDay && kLunarDayCount == LunarCalendar::DayCount);
static_assert(sizeof(kLunarYearWords) / sizeof(kLunarYearWords[0]) ==
              LunarCalendar::LastYear - LunarCalendar::FirstYear + 1);

constexpr quint32 kLeapIs30Days = 1u << 16;
} // namespace

namespace LunarCalendar {

quint32 yearWord(int year)
{
    if (year < FirstYear || year > LastYear)
        return 0;
    return kLunarYearWords[year - FirstYear];
}

int monthDays(int year, int month)
{
    // Checked here too, because a word of 0 would read as 29 days.
    if (year < FirstYear || year > LastYear || month < 1 || month > 12)
        return 0;
    return (yearWord(year) >> (month - 1)) & 1 ? 30 : 29;
}

int leapMonth(int year)
{
    return int((yearWord(year) >> 12) & 0xF);
}

int leapMonthDays(int year)
{
    if (leapMonth(year) == 0)
        return 0;
    return yearWord(year) & kLeapIs30Days ? 30 : 29;
}

int yearDays(int year)
{
    if (year < FirstYear || year > LastYear)
        return 0;
    // Six months of 30 and six of 29 give 354; a leap month of 29 makes 383.
    int days = leapMonthDays(year);
    for (int m = 1; m <= 12; ++m)
        days += monthDays(year, m);
    return days;
}

} // namespace LunarCalendar
