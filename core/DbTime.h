#pragma once

#include <QDateTime>
#include <QString>

// The one conversion between date-times and their stored text
// "YYYY-MM-DD HH:MM:SS". Never the workstation's regional format.
namespace DbTime {

QString toText(const QDateTime& dt);
QString toText(const QDate& d); // "YYYY-MM-DD"
// Accepts "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM:SS"
// and "YYYY-MM-DD"; an invalid QDateTime for anything else.
QDateTime fromText(const QString& text);
// The earliest date-time the program uses (1899-12-30 00:00:00).
QDateTime earliest();

} // namespace DbTime
