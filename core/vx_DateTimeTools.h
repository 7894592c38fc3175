#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Date and time operations shared by the program. Date-times are taken as
// wall-clock values: a day number (days from 1899-12-30) and the
// milliseconds since midnight, as the stored day value (whole part: the
// day; fraction: the time of day) counts them. An invalid QDateTime stands
// for that zero day, 1899-12-30 00:00. Texts are never read or written in
// the workstation's regional format. No state; callable from any thread.
class Tvx_DateTimeTools
{
public:
    Tvx_DateTimeTools() = delete;

    // The day of the first date-time with the time of day of the second.
    static QDateTime CombineDateTime(const QDateTime& date, const QDateTime& time);
    // The same day at 00:00:00.
    static QDateTime DateOnly(const QDateTime& dateTime);
    // Elapsed time as "<D>日<H>时<M>分" ("1时5分", "1日", "2日30分"), each
    // part only when it is at least one: exactly one hour reads "1时",
    // exactly one minute "1分", under a minute ""; "" when the end is not
    // later than the start.
    static QString FormatElapsed(const QDateTime& start, const QDateTime& end);
    // Milliseconds from start to end when the end is later, else 0.
    static qint64 MillisecondsBetween(const QDateTime& start, const QDateTime& end);
    // "yyyy-MM-dd", optionally followed by a time "HH:mm:ss" (also "HH:mm",
    // and seconds with up to three decimals), whatever the regional settings.
    // Anything else raises "'<text>' is not a valid date and time".
    static QDateTime ParseStdDateTime(const QString& text);

    // The lunar date of a day packed as year * 512 + month * 32 + day, plus
    // 2,097,152 (bit 21) in a leap month; 0 outside lunar years 1990 to 2050
    // (27 January 1990 to 10 February 2051).
    static qint32 SolarToLunarPacked(const QDateTime& dateTime);
    static qint32 SolarToLunarPacked(const QDate& date);
    // The same unpacked; all 0 and not leap outside the table.
    static void SolarToLunar(const QDateTime& dateTime, quint16& year, quint16& month, quint16& day,
                             bool& leap);

    // The stored day value of a date-time (days from 1899-12-30 with the time
    // of day as fraction; before that day the fraction still counts forward
    // from midnight, so -1.25 is 1899-12-29 06:00) and back, exact to the
    // millisecond both ways. Results are local times; a wall-clock time that
    // the local zone skips (summer time) gives an invalid QDateTime.
    static double ToDayValue(const QDateTime& dateTime);
    static QDateTime FromDayValue(double value);
    // Days from 1899-12-30 to the date.
    static qint64 DayNumber(const QDate& date);
};
