/*
 * Checks text, date, number and error helpers against fixed expectations. QtTest runs each private
 * slot as a test; a slot ending in _data first fills a table, and the slot of the same name then
 * runs once per row, fetching its columns by name. Those column names must match on both sides,
 * since they are looked up at run time. The slots share no state, so their order does not matter.
 * The last two set up a surrounding object first, a home folder or a recording messenger, and the
 * helper is called while it is alive.
 */
#include "core/Abort.h"
#include "core/CommonFunctions.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QtTest>

namespace tst_CommonFunctions_unit {

namespace {

// The character of a GB2312 row-and-cell code.
QString gbChar(int code)
{
    // GB2312 stores row and cell as one byte each, both raised by 0xA0. Code 1601 is row 16, cell
    // 1, which gives the bytes 0xB0 0xA1.
    QByteArray b;
    b.append(char(0xA0 + code / 100)).append(char(0xA0 + code % 100));
    return Gb2312::decode(b);
}

} // namespace

class tst_CommonFunctions : public QObject
{
    Q_OBJECT

private slots:
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("mixed") << QStringLiteral("张三1") << QStringLiteral("ZS1");
        QTest::newRow("ascii kept") << QStringLiteral("ab C-9") << QStringLiteral("ab C-9");
        QTest::newRow("first of A") << gbChar(1601) << QStringLiteral("A");
        // Codes 1636 and 1637 are neighbours, so this row and the next pin the border between A
        // and B from both sides; a table limit off by one fails one of them.
        QTest::newRow("last of A") << gbChar(1636) << QStringLiteral("A");
        QTest::newRow("first of B") << gbChar(1637) << QStringLiteral("B");
        QTest::newRow("last of Z") << gbChar(5589) << QStringLiteral("Z");
        // Four borders in one text: 3722 is the last N, 3723 the first O, 3729 the last O and 3730
        // the first P.
        QTest::newRow("range ends") << gbChar(3722) + gbChar(3723) + gbChar(3729) + gbChar(3730)
                                    << QStringLiteral("NOOP");
        // Level 2 starts at row 56 and is ordered by radical, not by sound, so no letter can be
        // derived from a position there. The neighbours a and b still come through.
        QTest::newRow("level-2 adds nothing")
            << QStringLiteral("a") + gbChar(5601) + QStringLiteral("b") << QStringLiteral("ab");
        // Full-width letters and digits are two-byte GB2312 characters in a row below 16, so they
        // are dropped like symbols, whereas a plain ASCII letter is kept.
        QTest::newRow("full-width letter adds nothing") << QStringLiteral("Ａ１李") << QStringLiteral("L");
        QTest::newRow("symbol adds nothing") << QStringLiteral("。王") << QStringLiteral("W");
        // The emoji is two UTF-16 units; both have to disappear without taking x or y along.
        QTest::newRow("not in GB2312 adds nothing") << QStringLiteral("x😀y") << QStringLiteral("xy");
        QTest::newRow("names") << QStringLiteral("欧阳娜娜") << QStringLiteral("OYNN");
        QTest::newRow("empty") << QString() << QString();
    }

    void pinyinInitials()
    {
        QFETCH(QString, text);
        QTEST(GetPinyinInitials(text), "initials");
    }

    void pinyinTableIsComplete()
    {
        // Every level-1 code has a letter, the code before and after none.
        QCOMPARE(PinyinInitialOfCode(1600), '\0');
        QCOMPARE(PinyinInitialOfCode(5590), '\0');
        // Starting at 'A' also catches holes: a code without a letter answers '\0', which is
        // smaller than 'A' and fails the comparison below.
        char previous = 'A';
        for (int row = 16; row <= 55; ++row) {
            // Row 55 is the short one, with 89 characters. Together that makes 39 * 94 + 89 = 3755
            // codes.
            for (int cell = 1; cell <= (row == 55 ? 89 : 94); ++cell) {
                const char letter = PinyinInitialOfCode(row * 100 + cell);
                // Level 1 is sorted by pinyin, so letters may repeat or rise but not fall back.
                // The message names the failing code.
                QVERIFY2(letter >= previous, qPrintable(QString::number(row * 100 + cell)));
                // No Mandarin syllable is spelt with one of these three at its start.
                QVERIFY(letter != 'I' && letter != 'U' && letter != 'V');
                previous = letter;
            }
        }
    }

    void fullWidthToAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ascii");
        QTest::newRow("digits") << QStringLiteral("０１２９") << QStringLiteral("0129");
        QTest::newRow("letters and !") << QStringLiteral("ＡＢｚ！") << QStringLiteral("ABz!");
        // One U+3000 turns into three blanks here, so the result can be longer than the text
        // given.
        QTest::newRow("full-width space") << QStringLiteral("张\u3000") << QStringLiteral("张   ");
        // The Chinese full stop has no full-width ASCII counterpart, so it stays, unlike in the
        // initials, where it is dropped.
        QTest::newRow("。kept") << QStringLiteral("。") << QStringLiteral("。");
        QTest::newRow("ascii kept") << QStringLiteral("a 1") << QStringLiteral("a 1");
        QTest::newRow("not in GB2312 kept") << QStringLiteral("😀") << QStringLiteral("😀");
        QTest::newRow("empty") << QString() << QString();
    }

    void fullWidthToAscii()
    {
        QFETCH(QString, text);
        QTEST(FullWidthToAscii(text), "ascii");
    }

    void isValidMonthDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The day is held to 1 to 31 whatever the month, so February 30 passes, and a blank year
        // is no obstacle.
        QTest::newRow("blank year, 02-30") << QStringLiteral("    -02-30") << true;
        QTest::newRow("full date") << QStringLiteral("1990-12-31") << true;
        QTest::newRow("month 13") << QStringLiteral("    -13-01") << false;
        QTest::newRow("month 00") << QStringLiteral("    -00-01") << false;
        QTest::newRow("day 00") << QStringLiteral("    -02-00") << false;
        QTest::newRow("day 32") << QStringLiteral("    -02-32") << false;
        QTest::newRow("blank month") << QStringLiteral("    -  -10") << false;
        QTest::newRow("letters") << QStringLiteral("    -ab-10") << false;
        QTest::newRow("blank") << QStringLiteral("    -  -  ") << false;
        QTest::newRow("empty") << QString() << false;
        // The separators are required: the same month and day without them are refused.
        QTest::newRow("no dash") << QStringLiteral("0230") << false;
    }

    void isValidMonthDay()
    {
        QFETCH(QString, text);
        QTEST(IsValidMonthDay(text), "valid");
    }

    void isValidDateValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << QVariant() << false << false;
        QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-01")) << false << true;
        QTest::newRow("1900") << QVariant(QStringLiteral("1900-01-01")) << false << true;
        // Without a time the earliest year is 1900; the same day passes two rows further on, where
        // a time is allowed.
        QTest::newRow("1899") << QVariant(QStringLiteral("1899-12-31")) << false << false;
        QTest::newRow("0999") << QVariant(QStringLiteral("0999-01-01")) << false << false;
        QTest::newRow("1899 with time") << QVariant(QStringLiteral("1899-12-31")) << true << true;
        QTest::newRow("date and time") << QVariant(QStringLiteral("2024-03-01 07:15:20")) << true << true;
        // A time part is an error unless the caller asks for it, while a bare date is accepted
        // under either flag.
        QTest::newRow("time needs the flag")
            << QVariant(QStringLiteral("2024-03-01 07:15:20")) << false << false;
        QTest::newRow("bad day") << QVariant(QStringLiteral("2024-02-30")) << false << false;
        QTest::newRow("blank mask") << QVariant(QStringLiteral("    -  -  ")) << false << false;
        QTest::newRow("date value") << QVariant(QDate(2024, 3, 1)) << false << true;
        // The lower limit applies to real QDate values too, not just to text.
        QTest::newRow("old date value") << QVariant(QDate(1800, 3, 1)) << false << false;
    }

    void isValidDateValue()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, withTime);
        QTEST(IsValidDateValue(value, withTime), "valid");
    }

    void numbers()
    {
        // The sign is dropped and the fraction cut, not rounded: -3.7 gives 3 and 12.999 gives 12.
        QCOMPARE(FloatIntPart(-3.7), qint64(3));
        QCOMPARE(FloatIntPart(12.999), qint64(12));
        QCOMPARE(FloatIntPart(0.5), qint64(0));
        QCOMPARE(VariantToFloat(QVariant()), 0.0);
        QCOMPARE(VariantToFloat(QVariant(QStringLiteral(" 12.5"))), 12.5);
        QCOMPARE(VariantToFloat(QVariant(7)), 7.0);
        try {
            // A comma is no decimal sign, and bad text raises instead of counting as 0 the way
            // null does.
            VariantToFloat(QVariant(QStringLiteral("1,5")));
            QFAIL("no conversion error");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QStringLiteral("'1,5' 不是有效的数值"));
        }
        QVERIFY(IsDigitChar(QLatin1Char('0')) && IsDigitChar(QLatin1Char('9')));
        // 0xFF11 is the full-width 1. QChar::isDigit would accept it, so the helper has to compare
        // with the ASCII range.
        QVERIFY(!IsDigitChar(QLatin1Char('a')) && !IsDigitChar(QChar(0xFF11)));
    }

    void texts()
    {
        QCOMPARE(TextBetween(QStringLiteral("会员[0012]张三"), QLatin1Char('['), QLatin1Char(']')),
                 QStringLiteral("0012"));
        // The first ] stands before the [ and must not be taken as the end of the range.
        QCOMPARE(TextBetween(QStringLiteral("a]b[c]"), QLatin1Char('['), QLatin1Char(']')),
                 QStringLiteral("c"));
        // An opening mark without its closing one yields nothing, not the rest of the text.
        QCOMPARE(TextBetween(QStringLiteral("[abc"), QLatin1Char('['), QLatin1Char(']')), QString());
        QCOMPARE(TextBetween(QStringLiteral("  "), QLatin1Char('['), QLatin1Char(']')), QString());
        const QString guid = NewGuidString();
        QVERIFY(QRegularExpression(
                    QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(guid)
                    .hasMatch());
        QVERIFY(guid != NewGuidString());
        QCOMPARE(NowOrToday(true).time(), QTime(0, 0));
        QCOMPARE(NowOrToday(true).date(), QDate::currentDate());
    }

    void appPath()
    {
        TestHome home(TestHome::WithoutDatabase);
        QCOMPARE(GetAppPath(), home.path());
    }

    void showDbErrorAndAbort()
    {
        // Made before the call, so that the message shown is recorded in it.
        ScriptedMessenger msg;
        QString message;
        const QSqlError error(QStringLiteral("driver text"), QStringLiteral("no such table: X"),
                              QSqlError::StatementError);
        // The text must reach the output argument before EAbort is thrown, as nothing is returned
        // to the caller.
        QVERIFY_THROWS_EXCEPTION(EAbort, ShowDbErrorAndAbort(error, message));
        // QSqlError carries two texts; the database's is passed on, not the driver's.
        QCOMPARE(message, QStringLiteral("no such table: X"));
        QCOMPARE(msg.messages, QStringList{message});
    }
};

KORVANE_TEST_MAIN(tst_CommonFunctions)

} // namespace tst_CommonFunctions_unit
#include "tst_CommonFunctions.moc"
