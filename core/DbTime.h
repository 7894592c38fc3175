#pragma once

#include <QDateTime>
#include <QString>

// The one conversion between date-times and their stored text
// "YYYY-MM-DD HH:MM:SS". Never the workstation's regional format.
namespace DbTime {

QString toText(const QDateTime& dt);
QString toText(const QDate& d); // "YYYY-MM-DD"
// Accepts "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM:SS"
// and "YYYY-MM-DD"; an invalid QDateTime for anything else. The text is read
// as the wall-clock time it is (see wallClock).
QDateTime fromText(const QString& text);
// The local date-time that a clock on the wall showed. A time that the local
// zone skipped when it moved its clocks forward (China kept daylight saving
// from 1986 to 1991) still reads as itself: it is given the zone's offset of
// just before the change, so toText gives the same text back and it compares
// with local times as the instant it stands for. Invalid only when the date
// or the time is.
QDateTime wallClock(const QDate& date, const QTime& time);
// The earliest date-time the program uses (1899-12-30 00:00:00).
QDateTime earliest();

// Makes the C library read the system's time zone once, at start-up, instead
// of looking at the zone file again for every local date and time it makes
// (which costs a system call each: reading a long list of times from a
// service answer made one per row). Call first in main(), before any thread
// starts; a TZ already set is left as it is. A change of the system's time
// zone is seen at the next start.
void ReadTimeZoneOnce();

} // namespace DbTime
