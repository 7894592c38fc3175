// Writes the lunar year table core/LunarYearTable.inc from ICU's Chinese
// calendar. Not part of the build's outputs: run it by hand when the table
// has to change, and commit the result:
//   build/tools/korvane-gen-lunar-table > core/LunarYearTable.inc
//
// ICU places a few new moons that fall within minutes of midnight (China
// time) on the wrong day. Those months are taken from the published Chinese
// calendar instead (kPublishedMonthStarts below); the new moons were checked
// against an independent new-moon computation and the published tables.
//
// One 32-bit word per lunar year (the layout LunarCalendar.h reads):
//   bits 0-11   regular month m (1..12) has 30 days when bit (m-1) is set, else 29
//   bits 12-15  the leap month: 0 none, else it follows the regular month of that number
//   bit 16      the leap month has 30 days (else 29)
// Day numbers count days from 1899-12-30.

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2050;
constexpr int kYears = kLastYear - kFirstYear + 1;
constexpr int kUnixEpochDay = 25569;     // 1970-01-01
constexpr int kChineseYearOffset = 2637; // ICU's extended year minus the Gregorian-numbered year

struct PublishedMonthStart
{
    int year;
    int month;
    bool leap;
    int gy, gm, gd; // first day of that month in the published calendar
};

// Months whose first day ICU 72 puts one day off the published calendar.
constexpr PublishedMonthStart kPublishedMonthStarts[] = {
    {1998, 12, false, 1999, 1, 17}, // new moon 1999-01-17 23:46 China time
    {2012, 7, false, 2012, 8, 17},  // new moon 2012-08-17 23:54
    {2018, 10, false, 2018, 11, 8}, // new moon 2018-11-08 00:02
    {2027, 1, false, 2027, 2, 6},   // new moon 2027-02-06 23:56
    {2030, 1, false, 2030, 2, 3},   // new moon 2030-02-03 00:07
};

struct LunarDay
{
    int year = 0;
    int month = 0;
    bool leap = false;
    int day = 0;
};

struct Month
{
    int year = 0;
    int number = 0;
    bool leap = false;
    int firstDay = 0; // day number
};

[[noreturn]] void fail(const char* what, int value)
{
    std::fprintf(stderr, "gen_lunar_table: %s %d\n", what, value);
    std::exit(1);
}

// Days from 1899-12-30 to a Gregorian date.
int dayNumber(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kUnixEpochDay;
}

class ChineseDates
{
public:
    ChineseDates()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Etc/GMT"),
                                                       icu::Locale("zh_CN@calendar=chinese"), status));
        if (U_FAILURE(status) || !m_calendar)
            fail("no Chinese calendar in ICU, status", int(status));
    }

    LunarDay at(int day)
    {
        UErrorCode status = U_ZERO_ERROR;
        // Noon of that civil day in the calendar's own (GMT) zone.
        m_calendar->setTime(double(day - kUnixEpochDay) * 86400000.0 + 43200000.0, status);
        LunarDay d;
        d.year = m_calendar->get(UCAL_EXTENDED_YEAR, status) - kChineseYearOffset;
        d.month = m_calendar->get(UCAL_MONTH, status) + 1;
        d.leap = m_calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
        d.day = m_calendar->get(UCAL_DATE, status);
        if (U_FAILURE(status))
            fail("ICU could not convert day number", day);
        return d;
    }

private:
    std::unique_ptr<icu::Calendar> m_calendar;
};

unsigned encodeYear(int year, const std::vector<int>& lengths, const std::vector<Month>& months)
{
    unsigned word = 0;
    int regular = 0;
    int leapMonth = 0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        const int length = lengths[i];
        if (length != 29 && length != 30)
            fail("a month is neither 29 nor 30 days long in year", year);
        if (months[i].leap) {
            if (leapMonth != 0)
                fail("two leap months in year", year);
            leapMonth = months[i].number;
            word |= unsigned(leapMonth) << 12;
            if (length == 30)
                word |= 1u << 16;
        } else {
            if (months[i].number != ++regular)
                fail("regular months out of order in year", year);
            if (length == 30)
                word |= 1u << (months[i].number - 1);
        }
    }
    if (regular != 12)
        fail("not twelve regular months in year", year);
    return word;
}

} // namespace

int main()
{
    ChineseDates icu;

    // Every month from lunar kFirstYear up to the first month of kLastYear + 1.
    std::vector<Month> months;
    for (int day = dayNumber(kFirstYear, 1, 1);; ++day) {
        const LunarDay d = icu.at(day);
        if (d.day != 1 || d.year < kFirstYear)
            continue;
        months.push_back(Month{d.year, d.month, d.leap, day});
        if (d.year > kLastYear)
            break;
    }
    if (months.front().year != kFirstYear || months.front().number != 1 || months.front().leap)
        fail("first month of lunar year not found", kFirstYear);

    for (const PublishedMonthStart& p : kPublishedMonthStarts) {
        bool found = false;
        for (Month& m : months) {
            if (m.year == p.year && m.number == p.month && m.leap == p.leap) {
                const int published = dayNumber(p.gy, p.gm, p.gd);
                if (published - m.firstDay > 1 || m.firstDay - published > 1)
                    fail("a published month start is more than a day off ICU in year", p.year);
                if (published == m.firstDay)
                    std::fprintf(stderr, "gen_lunar_table: ICU already agrees for year %d month %d\n", p.year,
                                 p.month);
                m.firstDay = published;
                found = true;
            }
        }
        if (!found)
            fail("no such month for a published month start in year", p.year);
    }

    const int baseDay = months.front().firstDay;
    const int dayCount = months.back().firstDay - baseDay;

    std::printf("// Generated by tools/gen_lunar_table.cpp from ICU's Chinese calendar (ICU %s),\n",
                U_ICU_VERSION);
    std::printf("// with the month starts that tool lists taken from the published calendar.\n");
    std::printf("// Do not edit; run the tool again to change it. Word layout: see LunarCalendar.h.\n\n");
    std::printf("constexpr int kLunarFirstYear = %d;\n", kFirstYear);
    std::printf("constexpr int kLunarLastYear = %d;\n", kLastYear);
    std::printf("// Day number (days from 1899-12-30) of the first day of lunar year %d.\n", kFirstYear);
    std::printf("constexpr int kLunarBaseDay = %d;\n", baseDay);
    std::printf("// Days covered by the table.\n");
    std::printf("constexpr int kLunarDayCount = %d;\n\n", dayCount);
    std::printf("constexpr quint32 kLunarYearWords[%d] = {\n", kYears);
    std::size_t i = 0;
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        std::vector<Month> ofYear;
        std::vector<int> lengths;
        for (; i < months.size() && months[i].year == year; ++i) {
            ofYear.push_back(months[i]);
            lengths.push_back(months[i + 1].firstDay - months[i].firstDay);
        }
        int days = 0;
        for (int l : lengths)
            days += l;
        std::printf("    0x%05X, // %d, %d days\n", encodeYear(year, lengths, ofYear), year, days);
    }
    std::printf("};\n");
    return 0;
}
