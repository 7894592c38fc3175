#include "core/LunarCalendar.h"
#include "core/vx_DateTimeTools.h"

#include <QTest>

#include "core/testsupport/TestRegistry.h"
#include <memory>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace tst_LunarCalendar_unit {

namespace {

// A year's word in the 16-bit layout the check rows are written in: bits
// 0-11 the regular months (set: 30 days), bits 12-15 the leap month; 13 to
// 15 for a 30-day leap month 5 to 7, whose regular month then counts 28
// days plus its bit. 0 when the year cannot be written so.
quint16 sixteenBitWord(int year)
{
    quint32 word = 0;
    for (int m = 1; m <= 12; ++m) {
        if (LunarCalendar::monthDays(year, m) == 30)
            word |= 1u << (m - 1);
    }
    const int leap = LunarCalendar::leapMonth(year);
    if (LunarCalendar::leapMonthDays(year) == 30) {
        if (leap < 5 || leap > 7 || LunarCalendar::monthDays(year, leap) != 29)
            return 0;
        word |= quint32(leap + 8) << 12;
        word |= 1u << (leap - 1); // the regular month: 28 + 1 days
    } else {
        word |= quint32(leap) << 12;
    }
    return quint16(word);
}

struct IcuLunarDate
{
    int year, month, day;
    bool leap;
};

class IcuChineseCalendar
{
public:
    IcuChineseCalendar()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Etc/GMT"),
                                                       icu::Locale("zh_CN@calendar=chinese"), status));
        m_ok = U_SUCCESS(status) && m_calendar;
    }
    bool ok() const { return m_ok; }

    IcuLunarDate at(const QDate& date)
    {
        UErrorCode status = U_ZERO_ERROR;
        const double ms = double(QDate(1970, 1, 1).daysTo(date)) * 86400000.0 + 43200000.0;
        m_calendar->setTime(ms, status);
        IcuLunarDate d{m_calendar->get(UCAL_EXTENDED_YEAR, status) - 2637,
                       m_calendar->get(UCAL_MONTH, status) + 1, m_calendar->get(UCAL_DATE, status),
                       m_calendar->get(UCAL_IS_LEAP_MONTH, status) != 0};
        if (U_FAILURE(status))
            m_ok = false;
        return d;
    }

private:
    std::unique_ptr<icu::Calendar> m_calendar;
    bool m_ok = false;
};

// Months in which ICU puts the first day one day off the published calendar
// (a new moon within minutes of midnight, China time); the published days
// are checked in tst_vx_DateTimeTools.
struct Window
{
    QDate first, last;
};
const Window kPublishedWindows[] = {
    {QDate(1999, 1, 17), QDate(1999, 2, 15)}, {QDate(2012, 8, 17), QDate(2012, 9, 15)},
    {QDate(2018, 11, 7), QDate(2018, 12, 6)}, {QDate(2027, 2, 6), QDate(2027, 3, 7)},
    {QDate(2030, 2, 2), QDate(2030, 3, 3)},
};

bool inPublishedWindow(const QDate& d)
{
    for (const Window& w : kPublishedWindows) {
        if (d >= w.first && d <= w.last)
            return true;
    }
    return false;
}

} // namespace

class tst_LunarCalendar : public QObject
{
    Q_OBJECT

private slots:
    void checkRows_data();
    void checkRows();
    void year2050FollowsThePublishedCalendar();
    void yearLengths();
    void everyDayAgreesWithIcu();
};

void tst_LunarCalendar::checkRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("word");
    QTest::newRow("1990, leap month 5") << 1990 << 0x5F52;
    QTest::newRow("2017, 30-day leap month 6") << 2017 << 0xEEAA;
    QTest::newRow("2047, 30-day leap month 5") << 2047 << 0xDA5D;
}

void tst_LunarCalendar::checkRows()
{
    QFETCH(int, year);
    QFETCH(int, word);
    QCOMPARE(sixteenBitWord(year), quint16(word));
}

void tst_LunarCalendar::year2050FollowsThePublishedCalendar()
{
    // The published calendar has month 3 of 2050 with 29 days (new moon on
    // 2050-04-21, 18:25 China time) and leap month 3 with 30 days, which the
    // 16-bit layout cannot hold; the older word 0x36D6 gave month 3 30 days
    // and the leap month 29.
    QCOMPARE(LunarCalendar::leapMonth(2050), 3);
    QCOMPARE(LunarCalendar::monthDays(2050, 3), 29);
    QCOMPARE(LunarCalendar::leapMonthDays(2050), 30);
    QCOMPARE(sixteenBitWord(2050), quint16(0));
    // Apart from months 3 and leap 3 the years agree.
    QCOMPARE(LunarCalendar::yearWord(2050) & 0xFFB, quint32(0x36D6 & 0xFFB));
}

void tst_LunarCalendar::yearLengths()
{
    QCOMPARE(LunarCalendar::yearDays(2006), 385);
    QCOMPARE(LunarCalendar::leapMonth(2006), 7);
    QCOMPARE(LunarCalendar::yearDays(2017), 384);
    QCOMPARE(LunarCalendar::leapMonth(2036), 6);
    QCOMPARE(sixteenBitWord(2036) >> 12, 14);
    int total = 0;
    for (int y = LunarCalendar::FirstYear; y <= LunarCalendar::LastYear; ++y) {
        const int days = LunarCalendar::yearDays(y);
        QVERIFY2(days == 353 || days == 354 || days == 355 || (days >= 383 && days <= 385),
                 qPrintable(QString::number(y)));
        total += days;
    }
    QCOMPARE(total, LunarCalendar::DayCount);
    QCOMPARE(QDate(1899, 12, 30).addDays(LunarCalendar::BaseDay), QDate(1990, 1, 27));
    QCOMPARE(LunarCalendar::yearDays(1989), 0);
    QCOMPARE(LunarCalendar::yearDays(2051), 0);
}

void tst_LunarCalendar::everyDayAgreesWithIcu()
{
    IcuChineseCalendar icu;
    QVERIFY(icu.ok());
    const QDate first = QDate(1990, 1, 27);
    const QDate last = QDate(2051, 2, 10);
    int compared = 0;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        if (inPublishedWindow(d))
            continue;
        const IcuLunarDate expected = icu.at(d);
        const qint32 packed = Tvx_DateTimeTools::SolarToLunarPacked(d);
        const int y = (packed >> 9) & 0xFFF;
        const int m = (packed >> 5) & 0xF;
        const int day = packed & 0x1F;
        const bool leap = (packed >> 21) & 1;
        if (y != expected.year || m != expected.month || day != expected.day || leap != expected.leap) {
            QFAIL(qPrintable(QStringLiteral("%1: %2/%3%4/%5, ICU %6/%7%8/%9")
                                 .arg(d.toString(Qt::ISODate))
                                 .arg(y)
                                 .arg(leap ? QStringLiteral("L") : QString())
                                 .arg(m)
                                 .arg(day)
                                 .arg(expected.year)
                                 .arg(expected.leap ? QStringLiteral("L") : QString())
                                 .arg(expected.month)
                                 .arg(expected.day)));
        }
        ++compared;
    }
    QVERIFY(icu.ok());
    QCOMPARE(compared, LunarCalendar::DayCount - 150);
    QCOMPARE(icu.at(first.addDays(-1)).year, 1989);
    QCOMPARE(icu.at(last.addDays(1)).year, 2051);
}

KORVANE_TEST_MAIN(tst_LunarCalendar)

} // namespace tst_LunarCalendar_unit
#include "tst_LunarCalendar.moc"
