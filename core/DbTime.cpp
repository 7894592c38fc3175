#include "core/DbTime.h"

#include <optional>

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

namespace {

// The value of n digits at pos, or -1 when one is not a digit.
int digitsAt(const QString& t, int pos, int n)
{
    int v = 0;
    for (int i = pos; i < pos + n; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS", as the database stores them, read
// without the general parser (a settle reads some fifty); null for any other
// form.
std::optional<QDateTime> fromStoredForm(const QString& t)
{
    if ((t.size() != 10 && t.size() != 19) || t.at(4) != u'-' || t.at(7) != u'-')
        return std::nullopt;
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return QDateTime();
    if (t.size() == 10)
        return wallClock(date, QTime(0, 0));
    if (t.at(10) != u' ' || t.at(13) != u':' || t.at(16) != u':')
        return std::nullopt;
    const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
    if (h < 0 || mi < 0 || sec < 0)
        return std::nullopt;
    const QTime time(h, mi, sec);
    return time.isValid() ? wallClock(date, time) : QDateTime();
}

} // namespace

QDateTime fromText(const QString& text)
{
    const QString t = text.trimmed();
    if (const std::optional<QDateTime> stored = fromStoredForm(t))
        return *stored;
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
