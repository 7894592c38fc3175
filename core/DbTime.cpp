#include "core/DbTime.h"

#include <QFileInfo>
#include <ctime>

namespace DbTime {

QString toText(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString toText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime wallClock(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    QDateTime local(date, time);
    if (local.isValid())
        return local;
    // Skipped by the local clock: the offset in effect the day before.
    const int offset = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QDateTime fromText(const QString& text)
{
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QDateTime();
    if (t.size() == 10)
        return wallClock(date, QTime(0, 0));
    // The date and the time are read apart: read as one local date-time, a
    // time the local clock skipped would not read at all.
    if (t.size() < 12 || (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')))
        return QDateTime();
    const QString timeText = t.mid(11);
    for (const char* format : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"}) {
        const QTime time = QTime::fromString(timeText, QLatin1String(format));
        if (time.isValid())
            return wallClock(date, time);
    }
    return QDateTime();
}

QDateTime earliest()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void ReadTimeZoneOnce()
{
#if defined(Q_OS_UNIX)
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
#endif
}

} // namespace DbTime
