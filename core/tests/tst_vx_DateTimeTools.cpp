/*
 * Exercises the conversions between QDateTime, text, day numbers and lunar dates, mostly from
 * tables: a slot whose name ends in _data fills rows that QtTest feeds, one by one, to the slot of
 * the same name without that ending. Expected date-times come from one strict text helper or from
 * QDate and QTime, so they do not lean on the parsers under test. Two parsers are covered and they
 * differ: one raises EKorvaneError on bad text, the other returns an invalid QDateTime. One slot
 * changes the process-wide default locale and puts it back itself.
 */
#include "core/CommonFunctions.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/testsupport/TestZone.h"
#include "core/vx_DateTimeTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

namespace tst_vx_DateTimeTools_unit {

namespace {

// The text must carry all fields down to three digits of milliseconds; anything else gives an
// invalid QDateTime, which other code here reads as the zero day. The result is in local time.
QDateTime dt(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class tst_vx_DateTimeTools : public QObject
{
    Q_OBJECT

private slots:
    void combineAndDateOnly();
    void millisecondsBetween_data();
    void millisecondsBetween();
    void formatElapsed_data();
    void formatElapsed();
    void parseIgnoresRegionalSettings_data();
    void parseIgnoresRegionalSettings();
    void parseForms_data();
    void parseForms();
    void parseRejects_data();
    void parseRejects();
    void dayValue_data();
    void dayValue();
    void dayValueRoundTripIsExact();
    void solarToLunar_data();
    void solarToLunar();
    void unpackedLunarDate();
    void skippedHourReadsAsItself_data();
    void skippedHourReadsAsItself();
    void storedTextReads_data();
    void storedTextReads();
};

void tst_vx_DateTimeTools::combineAndDateOnly()
{
    // The day comes from the first argument and the time from the second, so 18:30 and 1999-12-31
    // both drop out.
    QCOMPARE(Tvx_DateTimeTools::CombineDateTime(dt("2024-03-01 18:30:00.000"), dt("1999-12-31 07:15:20.000")),
             dt("2024-03-01 07:15:20.000"));
    QCOMPARE(Tvx_DateTimeTools::DateOnly(dt("2024-03-01 23:59:59.999")), dt("2024-03-01 00:00:00.000"));
    // An invalid date-time stands for the zero day.
    QCOMPARE(Tvx_DateTimeTools::DateOnly(QDateTime()), dt("1899-12-30 00:00:00.000"));
}

void tst_vx_DateTimeTools::millisecondsBetween_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("equal") << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 08:00:00.000") << qint64(0);
    QTest::newRow("over midnight") << dt("2024-03-01 23:59:59.999") << dt("2024-03-02 00:00:00.000")
                                   << qint64(1);
    // The result is clamped: one millisecond backwards gives 0, not -1.
    QTest::newRow("end before start")
        << dt("2024-03-02 00:00:00.000") << dt("2024-03-01 23:59:59.999") << qint64(0);
    // 2024 has a 29 February, so these dates lie two days apart, not one.
    QTest::newRow("leap day") << dt("2024-02-28 12:00:00.000") << dt("2024-03-01 12:00:00.000")
                              << qint64(2) * 86400000;
    // 60 years of 365 days plus 15 leap days (1992 to 2048) make 21915 days. The product is far
    // beyond 32 bits, hence the qint64 before the multiplication.
    QTest::newRow("decades") << dt("1990-01-01 00:00:00.000") << dt("2050-01-01 00:00:00.001")
                             << qint64(21915) * 86400000 + 1;
}

void tst_vx_DateTimeTools::millisecondsBetween()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(qint64, ms);
    QCOMPARE(Tvx_DateTimeTools::MillisecondsBetween(start, end), ms);
}

void tst_vx_DateTimeTools::formatElapsed_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("hour and minutes")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 09:05:00.000") << QStringLiteral("1时5分");
    QTest::newRow("exactly one hour")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 09:00:00.000") << QStringLiteral("1时");
    QTest::newRow("hour and one minute")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 09:01:00.000") << QStringLiteral("1时1分");
    QTest::newRow("day and one hour")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-02 09:00:00.000") << QStringLiteral("1日1时");
    QTest::newRow("two whole hours") << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 10:00:00.000")
                                     << QStringLiteral("2时");
    QTest::newRow("exactly one minute")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 08:01:00.000") << QStringLiteral("1分");
    // Seconds are cut off, not rounded, and a zero part is left out of the text: 1 h 0 min 30 s
    // shows the hour alone.
    QTest::newRow("hour and half a minute") << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 09:00:30.000")
                                            << QStringLiteral("1时");
    // With days, hours and minutes all zero nothing is left to print, so the text is empty rather
    // than a zero with a unit.
    QTest::newRow("under a minute") << dt("2024-03-01 08:00:00.000") << dt("2024-03-01 08:00:59.000")
                                    << QString();
    QTest::newRow("end before start")
        << dt("2024-03-01 09:00:00.000") << dt("2024-03-01 08:00:00.000") << QString();
    QTest::newRow("exactly one day") << dt("2024-03-01 08:00:00.000") << dt("2024-03-02 08:00:00.000")
                                     << QStringLiteral("1日");
    // Zero hours between two non-zero parts are skipped as well, and the 59.999 seconds do not
    // round 30 minutes up to 31.
    QTest::newRow("days and minutes")
        << dt("2024-03-01 08:00:00.000") << dt("2024-03-03 08:30:59.999") << QStringLiteral("2日30分");
    // Days are counted from the elapsed time, not from the calendar: the date changes here but
    // only 20 minutes pass.
    QTest::newRow("over midnight") << dt("2024-03-01 23:50:00.000") << dt("2024-03-02 00:10:00.000")
                                   << QStringLiteral("20分");
}

void tst_vx_DateTimeTools::formatElapsed()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    QCOMPARE(Tvx_DateTimeTools::FormatElapsed(start, end), text);
}

void tst_vx_DateTimeTools::parseIgnoresRegionalSettings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("zh_CN") << "zh_CN";
}

void tst_vx_DateTimeTools::parseIgnoresRegionalSettings()
{
    QFETCH(QString, locale);
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const QDateTime parsed = Tvx_DateTimeTools::ParseStdDateTime(QStringLiteral("2024-03-01 07:15:20"));
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would let the row's locale leak into later tests.
    QLocale::setDefault(previous);
    QCOMPARE(parsed, dt("2024-03-01 07:15:20.000"));
    // 2024-03-01 is day 45352; 07:15:20 is 26120 seconds into it.
    QCOMPARE(Tvx_DateTimeTools::ToDayValue(parsed), 45352.0 + 26120.0 / 86400.0);
}

void tst_vx_DateTimeTools::parseForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");
    QTest::newRow("date only") << "2024-03-01" << dt("2024-03-01 00:00:00.000");
    QTest::newRow("date and time") << "2024-03-01 07:15:20" << dt("2024-03-01 07:15:20.000");
    QTest::newRow("hours and minutes") << "2024-03-01 07:15" << dt("2024-03-01 07:15:00.000");
    QTest::newRow("short fields") << "2024-3-1 7:05:09" << dt("2024-03-01 07:05:09.000");
    // The digits after the point are a decimal fraction of a second: .5 means 500 ms, not 5 ms.
    QTest::newRow("milliseconds") << "2024-03-01 07:15:20.5" << dt("2024-03-01 07:15:20.500");
    QTest::newRow("surrounding spaces") << " 1900-01-01 " << dt("1900-01-01 00:00:00.000");
}

void tst_vx_DateTimeTools::parseForms()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QCOMPARE(Tvx_DateTimeTools::ParseStdDateTime(text), value);
}

void tst_vx_DateTimeTools::parseRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("regional form") << "01/03/2024 07:15:20";
    QTest::newRow("no such day") << "2024-02-30";
    QTest::newRow("no such hour") << "2024-03-01 25:00:00";
    QTest::newRow("empty") << "";
    QTest::newRow("junk after") << "2024-03-01 07:15:20 x";
    // These are full-width digits, which Unicode also classes as decimal digits. A check built on
    // QChar::isDigit would let them through; the parser must accept only ASCII 0 to 9.
    QTest::newRow("wide digits") << QStringLiteral("２０２４-03-01");
    // DbTime::fromText takes this same form, as the storedTextReads rows show, so the two parsers
    // cannot simply be swapped.
    QTest::newRow("T between date and time") << "2024-03-01T07:15:20";
    QTest::newRow("hour alone") << "2024-03-01 07";
    QTest::newRow("colon without seconds") << "2024-03-01 07:15:";
    QTest::newRow("two-digit year") << "24-03-01";
}

void tst_vx_DateTimeTools::parseRejects()
{
    QFETCH(QString, text);
    try {
        Tvx_DateTimeTools::ParseStdDateTime(text);
        // Reached only when the call above returned normally; its result is of no interest here.
        QFAIL("no error raised");
    } catch (const EKorvaneError& e) {
        // The message quotes the input unchanged, so the empty row expects a pair of quotes with
        // nothing between them.
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
}

void tst_vx_DateTimeTools::dayValue_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("value");
    QTest::newRow("zero day") << dt("1899-12-30 00:00:00.000") << 0.0;
    // 1900-01-01 is two days after the zero day 1899-12-30, and noon adds half a day.
    QTest::newRow("noon of 1900-01-01") << dt("1900-01-01 12:00:00.000") << 2.5;
    QTest::newRow("lunar table base") << dt("1990-01-27 00:00:00.000") << 32900.0;
    // Before the zero day the fraction still counts forward from midnight but is written with the
    // day's minus sign: day -1 at 06:00 is -(1 + 0.25) = -1.25, not -1 + 0.25 = -0.75.
    QTest::newRow("before the zero day") << dt("1899-12-29 06:00:00.000") << -1.25;
    QTest::newRow("last millisecond") << dt("2024-03-01 23:59:59.999") << 45352.0 + 86399999.0 / 86400000.0;
}

void tst_vx_DateTimeTools::dayValue()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, value);
    // QCOMPARE lets doubles differ by about one part in 10^12, which at day 45352 is some 4 ms.
    // The way back on the next line compares date-times exactly and so pins the millisecond.
    QCOMPARE(Tvx_DateTimeTools::ToDayValue(dateTime), value);
    QCOMPARE(Tvx_DateTimeTools::FromDayValue(value), dateTime);
}

void tst_vx_DateTimeTools::dayValueRoundTripIsExact()
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    QRandomGenerator rng(20240301);
    // Starting in 1800 puts about a third of the days before 1899-12-30, which covers negative day
    // values too.
    const QDate first(1800, 1, 1);
    for (int i = 0; i < 20000; ++i) {
        const QDate d = first.addDays(rng.bounded(110000)); // up to about 2100
        // Every tenth pass takes the last millisecond of the day, where a small rounding error
        // would carry the value into the next day.
        const int ms = i % 10 == 0 ? 86399999 : int(rng.bounded(86400000));
        const QDateTime value(d, QTime::fromMSecsSinceStartOfDay(ms));
        if (!value.isValid())
            continue; // a wall-clock time the local zone skips (summer time)
        const QDateTime back = Tvx_DateTimeTools::FromDayValue(Tvx_DateTimeTools::ToDayValue(value));
        if (back != value)
            QFAIL(qPrintable(value.toString(Qt::ISODateWithMs) + QStringLiteral(" came back as ") +
                             back.toString(Qt::ISODateWithMs)));
    }
}

void tst_vx_DateTimeTools::solarToLunar_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("packed");
    // Mirrors the packed layout: day in the low 5 bits, month in the next 4, year from bit 9, and
    // 2097152 (bit 21) as the leap-month flag. Month 6, day 1 of 2017 is 2017 * 512 + 6 * 32 + 1 =
    // 1032897, or 3130049 when the month is a leap one.
    auto lunar = [](int y, int m, int d, bool leap = false) {
        return y * 512 + m * 32 + d + (leap ? 2097152 : 0);
    };
    QTest::newRow("first day of the table") << QDate(1990, 1, 27) << lunar(1990, 1, 1);
    // Dates on either side of the table give 0, which no real lunar date packs to.
    QTest::newRow("day before the table") << QDate(1990, 1, 26) << 0;
    QTest::newRow("last day of the table") << QDate(2051, 2, 10) << lunar(2050, 12, 29);
    QTest::newRow("day after the table") << QDate(2051, 2, 11) << 0;
    QTest::newRow("far outside") << QDate(1850, 6, 1) << 0;
    QTest::newRow("new year 2017") << QDate(2017, 1, 28) << lunar(2017, 1, 1);
    // A leap month repeats the number of the month before it and differs only by the flag. It runs
    // here for 30 days, 23 July to 21 August, and month 7 starts on the 22nd.
    QTest::newRow("leap month 6 of 2017 begins") << QDate(2017, 7, 23) << lunar(2017, 6, 1, true);
    QTest::newRow("30th of leap month 6") << QDate(2017, 8, 21) << lunar(2017, 6, 30, true);
    QTest::newRow("month 7 of 2017") << QDate(2017, 8, 22) << lunar(2017, 7, 1);
    QTest::newRow("new year 2020") << QDate(2020, 1, 25) << lunar(2020, 1, 1);
    QTest::newRow("leap month 7 of 2006") << QDate(2006, 8, 24) << lunar(2006, 7, 1, true);
    // Months whose first day is a new moon minutes from midnight: the
    // published calendar's days.
    QTest::newRow("1998 month 12") << QDate(1999, 1, 17) << lunar(1998, 12, 1);
    QTest::newRow("2012 month 7") << QDate(2012, 8, 17) << lunar(2012, 7, 1);
    // This row and the next lie on both sides of a month change, so together they fix the length
    // of month 9 at 30 days.
    QTest::newRow("2018 month 9, 30th") << QDate(2018, 11, 7) << lunar(2018, 9, 30);
    QTest::newRow("2018 month 10") << QDate(2018, 11, 8) << lunar(2018, 10, 1);
    QTest::newRow("new year 2027") << QDate(2027, 2, 6) << lunar(2027, 1, 1);
    QTest::newRow("2029 month 12, 30th") << QDate(2030, 2, 2) << lunar(2029, 12, 30);
    QTest::newRow("new year 2030") << QDate(2030, 2, 3) << lunar(2030, 1, 1);
    // Month 3 ends on its 29th day and its leap twin starts the day after; the last row shows that
    // the twin has 30 days.
    QTest::newRow("2050 month 3, 29th") << QDate(2050, 4, 20) << lunar(2050, 3, 29);
    QTest::newRow("2050 leap month 3") << QDate(2050, 4, 21) << lunar(2050, 3, 1, true);
    QTest::newRow("2050 leap month 3, 30th") << QDate(2050, 5, 20) << lunar(2050, 3, 30, true);
}

void tst_vx_DateTimeTools::solarToLunar()
{
    QFETCH(QDate, date);
    QFETCH(int, packed);
    QCOMPARE(Tvx_DateTimeTools::SolarToLunarPacked(date), packed);
    // The date-time form must ignore the time, even in the last millisecond before the day
    // changes.
    QCOMPARE(Tvx_DateTimeTools::SolarToLunarPacked(QDateTime(date, QTime(23, 59, 59, 999))), packed);
}

void tst_vx_DateTimeTools::unpackedLunarDate()
{
    quint16 y = 1, m = 1, d = 1;
    bool leap = false;
    Tvx_DateTimeTools::SolarToLunar(dt("2017-08-21 10:00:00.000"), y, m, d, leap);
    QCOMPARE(y, quint16(2017));
    QCOMPARE(m, quint16(6));
    QCOMPARE(d, quint16(30));
    QVERIFY(leap);
    // The variables still hold the leap date from the first call, so zeros and a cleared flag
    // prove that a date outside the table overwrites all four outputs.
    Tvx_DateTimeTools::SolarToLunar(dt("2051-02-11 00:00:00.000"), y, m, d, leap);
    QCOMPARE(y, quint16(0));
    QCOMPARE(m, quint16(0));
    QCOMPARE(d, quint16(0));
    QVERIFY(!leap);
}

void tst_vx_DateTimeTools::skippedHourReadsAsItself_data()
{
    // Selects which conversion the slot below sends the text through; the numbers match the cases
    // of its switch.
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("text");
    // China moved its clocks from 02:00 to 03:00 on 1988-04-17.
    const QString skipped = QStringLiteral("1988-04-17 02:30:00");
    QTest::newRow("stored text") << 0 << skipped;
    QTest::newRow("standard parser") << 1 << skipped;
    QTest::newRow("day value") << 2 << skipped;
    QTest::newRow("date and time combined") << 3 << skipped;
    QTest::newRow("typed date check") << 4 << skipped;
    QTest::newRow("first second of the change") << 0 << QStringLiteral("1986-05-04 02:00:00");
    QTest::newRow("last second of the change") << 1 << QStringLiteral("1991-04-14 02:59:59");
}

void tst_vx_DateTimeTools::skippedHourReadsAsItself()
{
    QFETCH(int, reader);
    QFETCH(QString, text);
    // Must stand before any date-time is built: in a zone without this clock change the rows would
    // be ordinary times and prove nothing.
    TestZone zone("Asia/Shanghai");
    const QDateTime stored = DbTime::fromText(text);
    QDateTime read;
    switch (reader) {
    case 0:
        read = stored;
        break;
    case 1:
        read = Tvx_DateTimeTools::ParseStdDateTime(text);
        break;
    case 2:
        // The detour through a day number must not lose the skipped time either.
        read = Tvx_DateTimeTools::FromDayValue(Tvx_DateTimeTools::ToDayValue(stored));
        break;
    case 3:
        // The first ten characters are the date alone, so the day comes from a midnight value and
        // the time from the stored one.
        read = Tvx_DateTimeTools::CombineDateTime(DbTime::fromText(text.left(10)), stored);
        break;
    case 4:
        // This check only answers yes or no, so the stored value stands in for the comparisons
        // after the switch.
        QVERIFY(IsValidDateValue(text, true));
        read = stored;
        break;
    }
    QVERIFY(read.isValid());
    // Date-time code tends to push a skipped time out of the gap, for example 02:30 to 03:30.
    // Comparing the text catches this, where isValid alone would not.
    QCOMPARE(DbTime::toText(read), text);
    // It still sorts among the times around it.
    const QDate day = read.date();
    QVERIFY(QDateTime(day, QTime(1, 59, 59)) < read);
    // A skipped 02:59:59 taken with the winter offset is the same instant as 03:59:59 summer time,
    // so 04:00 is the first full hour sure to be later.
    QVERIFY(read < QDateTime(day, QTime(4, 0)));
}

// The stored forms and their near misses read as the general parser reads
// them.
void tst_vx_DateTimeTools::storedTextReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime none;
    QTest::newRow("date and time") << "2024-02-29 07:08:09" << QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9));
    QTest::newRow("date") << "2024-02-29" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    QTest::newRow("spaces around") << " 2024-02-29 23:59:59 " << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
    // Accepted here, although ParseStdDateTime raises on it.
    QTest::newRow("T between") << "2024-02-29T07:08:09" << QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9));
    QTest::newRow("milliseconds") << "2024-02-29 07:08:09.250"
                                  << QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9, 250));
    QTest::newRow("no seconds") << "2024-02-29 07:08" << QDateTime(QDate(2024, 2, 29), QTime(7, 8));
    QTest::newRow("no leap day") << "2023-02-29 07:08:09" << none;
    QTest::newRow("month 13") << "2024-13-01" << none;
    // Hour 24 is refused, not carried over to midnight of the next day.
    QTest::newRow("hour 24") << "2024-02-29 24:00:00" << none;
    QTest::newRow("minute 60") << "2024-02-29 07:60:00" << none;
    QTest::newRow("letter in the date") << "2024-0a-29 07:08:09" << none;
    QTest::newRow("letter in the time") << "2024-02-29 07:0x:09" << none;
    QTest::newRow("other separator") << "2024/02/29 07:08:09" << none;
    QTest::newRow("empty") << "" << none;
}

void tst_vx_DateTimeTools::storedTextReads()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime read = DbTime::fromText(text);
    // Bad text shows as an invalid result, not as an exception. Validity is compared first, and
    // the value only where one is expected.
    QCOMPARE(read.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(read, expected);
}

KORVANE_TEST_MAIN(tst_vx_DateTimeTools)

} // namespace tst_vx_DateTimeTools_unit
#include "tst_vx_DateTimeTools.moc"
