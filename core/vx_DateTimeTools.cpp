/*
 * Combines, compares, formats and converts date-times as wall-clock values, with the day count
 * from 1899-12-30 as common ground. Differences, day values and the lunar lookup all rest on
 * DayNumber, the first two by way of split, which also turns an invalid date-time into the zero
 * day. Text goes through a cursor-based reader that accepts the whole string or fails. Values
 * built from text or a day value come from DbTime::wallClock, while those derived from another
 * date-time pass through withDate.
 */
#include "core/vx_DateTimeTools.h"

#include "core/Conversion.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/LunarCalendar.h"

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
// The packed year fills bits 9 to 20, so bit 21 is the first one free above it.
constexpr qint32 kLeapFlag = 1 << 21;

const QDate& zeroDate()
{
    static const QDate d(1899, 12, 30);
    return d;
}

// A date-time as day number and milliseconds since midnight.
struct DaySplit
{
    qint64 day = 0;
    qint64 ms = 0;
};

DaySplit split(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    return {Tvx_DateTimeTools::DayNumber(dt.date()), dt.time().msecsSinceStartOfDay()};
}

// Puts a new date and time into a copy of like, so a UTC or zoned value keeps its time spec.
// Invalid and local values are rebuilt as wall-clock times instead, and so is a fixed-offset value
// whose own date and time do not exist in the local zone.
QDateTime withDate(const QDateTime& like, const QDate& date, const QTime& time)
{
    if (!like.isValid() || like.timeSpec() == Qt::LocalTime ||
        (like.timeSpec() == Qt::OffsetFromUTC && !QDateTime(like.date(), like.time()).isValid()))
        return DbTime::wallClock(date, time);
    QDateTime r = like;
    r.setDate(date);
    r.setTime(time);
    return r;
}

// The day needs 5 bits and the month 4, so the parts cannot overlap: year 2000, month 1, day 1
// gives 1,024,000 + 32 + 1 = 1,024,033.
qint32 pack(int year, int month, int day, bool leap)
{
    return qint32(year) * 512 + month * 32 + day + (leap ? kLeapFlag : 0);
}

// Reads "yyyy-M-d", optionally followed by spaces and "H:m", ":s" and
// ".zzz", with spaces around; false for anything else.
class StdDateTimeReader
{
public:
    explicit StdDateTimeReader(const QString& text) : m_text(text) {}

    bool read(QDateTime* value)
    {
        skipSpaces();
        const int year = number(4, 4);
        if (year < 0 || !take('-'))
            return false;
        const int month = number(1, 2);
        if (month < 0 || !take('-'))
            return false;
        const int day = number(1, 2);
        if (day < 0)
            return false;
        QTime time(0, 0);
        // Spaces alone after the date leave the time at midnight; a time needs at least one space
        // before it.
        const bool spaced = skipSpaces();
        if (!atEnd()) {
            if (!spaced)
                return false;
            const int hour = number(1, 2);
            if (hour < 0 || !take(':'))
                return false;
            // A missing minute, second or fraction is held as -1 until the joint check below.
            const int minute = number(1, 2);
            int second = 0;
            int ms = 0;
            if (take(':')) {
                second = number(1, 2);
                if (take('.')) {
                    int digits = 0;
                    ms = number(1, 3, &digits);
                    // The digits are a decimal fraction: ".5" is 500 ms and ".05" is 50 ms. A
                    // fourth digit stays unread and fails the end check.
                    ms *= digits == 1 ? 100 : digits == 2 ? 10 : 1;
                }
            }
            skipSpaces();
            if (minute < 0 || second < 0 || ms < 0 || !atEnd())
                return false;
            time = QTime(hour, minute, second, ms);
        }
        // Ranges are checked only here, by QDate and QTime: month 13 or hour 24 makes them
        // invalid.
        const QDate date(year, month, day);
        if (!date.isValid() || !time.isValid())
            return false;
        *value = DbTime::wallClock(date, time);
        return true;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }

    bool skipSpaces()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
        return m_pos > start;
    }

    bool take(char c)
    {
        if (atEnd() || m_text.at(m_pos) != QLatin1Char(c))
            return false;
        ++m_pos;
        return true;
    }

    // A run of minDigits to maxDigits ASCII digits; -1 when shorter.
    int number(int minDigits, int maxDigits, int* digits = nullptr)
    {
        // Digits already read are not given back when the run is too short, so a caller that gets
        // -1 cannot try another format from the same position.
        int value = 0;
        int count = 0;
        while (count < maxDigits && !atEnd() && m_text.at(m_pos).unicode() >= '0' &&
               m_text.at(m_pos).unicode() <= '9') {
            value = value * 10 + (m_text.at(m_pos).unicode() - '0');
            ++m_pos;
            ++count;
        }
        if (digits)
            *digits = count;
        return count >= minDigits ? value : -1;
    }

    // A reference, not a copy: the text must outlive the reader.
    const QString& m_text;
    qsizetype m_pos = 0;
};

bool parseStdDateTime(const QString& text, QDateTime* value)
{
    return StdDateTimeReader(text).read(value);
}

} // namespace

QDateTime Tvx_DateTimeTools::CombineDateTime(const QDateTime& date, const QDateTime& time)
{
    const QDate d = date.isValid() ? date.date() : zeroDate();
    const QTime t = time.isValid() ? time.time() : QTime(0, 0);
    return withDate(date, d, t);
}

QDateTime Tvx_DateTimeTools::DateOnly(const QDateTime& dateTime)
{
    const QDate d = dateTime.isValid() ? dateTime.date() : zeroDate();
    return withDate(dateTime, d, QTime(0, 0));
}

qint64 Tvx_DateTimeTools::MillisecondsBetween(const QDateTime& start, const QDateTime& end)
{
    const DaySplit s = split(start);
    const DaySplit e = split(end);
    // From 23:59:59 to 00:00:01 the next day this is 86,400,000 + 1,000 - 86,399,000 = 2,000 ms.
    // Clock changes between the two dates are not counted.
    const qint64 diff = (e.day - s.day) * kMsPerDay + e.ms - s.ms;
    return diff > 0 ? diff : 0;
}

QString Tvx_DateTimeTools::FormatElapsed(const QDateTime& start, const QDateTime& end)
{
    // Whole days, hours and minutes, each told from one on: exactly one
    // hour reads "1时", exactly one minute "1分".
    qint64 rest = MillisecondsBetween(start, end);
    QString text;
    const qint64 days = rest / kMsPerDay;
    rest %= kMsPerDay;
    if (days >= 1)
        text += QString::number(days) + QStringLiteral("日");
    if (rest >= 3600000) {
        text += QString::number(rest / 3600000) + QStringLiteral("时");
        rest %= 3600000;
    }
    if (rest >= 60000)
        text += QString::number(rest / 60000) + QStringLiteral("分");
    return text;
}

QDateTime Tvx_DateTimeTools::ParseStdDateTime(const QString& text)
{
    QDateTime value;
    if (!parseStdDateTime(text, &value))
        Conversion::RaiseNotADateTime(text);
    return value;
}

qint32 Tvx_DateTimeTools::SolarToLunarPacked(const QDate& date)
{
    if (!date.isValid())
        return 0;
    qint64 n = DayNumber(date) - LunarCalendar::BaseDay;
    if (n < 0 || n > LunarCalendar::DayCount)
        return 0;
    // n is the number of days still to go, reduced by each month passed: with n = 29 and a 29-day
    // month, n becomes 0 and the answer is day 1 of the next month. A leap month comes right after
    // the ordinary month whose number it shares.
    for (int year = LunarCalendar::FirstYear; year <= LunarCalendar::LastYear; ++year) {
        const int leap = LunarCalendar::leapMonth(year);
        for (int month = 1; month <= 12; ++month) {
            const int length = LunarCalendar::monthDays(year, month);
            if (n < length)
                return pack(year, month, int(n) + 1, false);
            n -= length;
            if (month == leap) {
                const int leapLength = LunarCalendar::leapMonthDays(year);
                if (n < leapLength)
                    return pack(year, month, int(n) + 1, true);
                n -= leapLength;
            }
        }
    }
    return 0; // the day after the table's last day
}

qint32 Tvx_DateTimeTools::SolarToLunarPacked(const QDateTime& dateTime)
{
    return dateTime.isValid() ? SolarToLunarPacked(dateTime.date()) : 0;
}

void Tvx_DateTimeTools::SolarToLunar(const QDateTime& dateTime, quint16& year, quint16& month, quint16& day,
                                     bool& leap)
{
    const qint32 packed = SolarToLunarPacked(dateTime);
    // The 12-bit mask keeps the leap flag out of the year.
    year = quint16((packed >> 9) & 0xFFF);
    month = quint16((packed >> 5) & 0xF);
    day = quint16(packed & 0x1F);
    leap = (packed & kLeapFlag) != 0;
}

double Tvx_DateTimeTools::ToDayValue(const QDateTime& dateTime)
{
    const DaySplit s = split(dateTime);
    const double fraction = double(s.ms) / double(kMsPerDay);
    // Before the zero day the fraction is subtracted, so it moves away from zero: day -1 at 06:00
    // is -1 - 0.25 = -1.25.
    return s.day >= 0 ? double(s.day) + fraction : double(s.day) - fraction;
}

QDateTime Tvx_DateTimeTools::FromDayValue(double value)
{
    // Years 1 to 9999.
    if (!std::isfinite(value) || value <= -693594.0 || value >= 2958466.0)
        return QDateTime();
    double whole = 0;
    const double fraction = std::fabs(std::modf(value, &whole));
    qint64 day = qint64(whole);
    qint64 ms = std::llround(fraction * double(kMsPerDay));
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 rounds to 86,400,000 ms
    // and becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    return DbTime::wallClock(zeroDate().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Negative before the zero day; 1900-01-01 gives 2.
qint64 Tvx_DateTimeTools::DayNumber(const QDate& date)
{
    return zeroDate().daysTo(date);
}
