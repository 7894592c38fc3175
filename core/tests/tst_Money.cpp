// Reading money from text: digits with an optional sign and point, and
// commas only where they separate thousands. Writing it without trailing
// zeros.
#include "core/Money.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <limits>

namespace tst_Money_unit {

class tst_Money : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void trimmedText_data();
    void trimmedText();
    void pastTheRange_data();
    void pastTheRange();
};

void tst_Money::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("plain") << "12.34" << true << qint64(123400);
    QTest::newRow("thousands") << "1,500.00" << true << qint64(15000000);
    QTest::newRow("millions, signed") << "-12,345,678" << true << qint64(-123456780000);
    QTest::newRow("spaces around") << " 1,000 " << true << qint64(10000000);
    QTest::newRow("decimal comma") << "1,5" << false << qint64(0);
    QTest::newRow("two digits after the comma") << "1,50" << false << qint64(0);
    QTest::newRow("four digits before the comma") << "1000,000" << false << qint64(0);
    QTest::newRow("group too long") << "1,0000" << false << qint64(0);
    QTest::newRow("leading comma") << ",500" << false << qint64(0);
    QTest::newRow("trailing comma") << "500," << false << qint64(0);
    QTest::newRow("two commas") << "1,,000" << false << qint64(0);
    QTest::newRow("comma after the point") << "1.500,00" << false << qint64(0);
    QTest::newRow("comma before the point") << "1,.5" << false << qint64(0);
    QTest::newRow("sign then comma") << "-,500" << false << qint64(0);
    QTest::newRow("below the cent kept to four decimals") << "33.335" << true << qint64(333350);
}

void tst_Money::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    Money m = Money::fromRaw(77);
    QCOMPARE(Money::parse(text, &m), ok);
    if (ok)
        QCOMPARE(m.raw(), raw);
    else
        QCOMPARE(m.raw(), qint64(77));
    // A value read from a text column that does not convert reads 0.
    QCOMPARE(Money::fromVariant(QVariant(text)).raw(), ok ? raw : qint64(0));
}

void tst_Money::trimmedText_data()
{
    // Rows with money: its text with the decimals is the fixed text, and
    // written trimmed it gives the trimmed text. Rows without only trim.
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<bool>("money");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("one zero") << "12.30" << true << qint64(123000) << 2 << "12.3";
    QTest::newRow("whole") << "12.00" << true << qint64(120000) << 2 << "12";
    QTest::newRow("nothing to trim") << "12.34" << true << qint64(123400) << 2 << "12.34";
    QTest::newRow("four decimals") << "0.0500" << true << qint64(500) << 4 << "0.05";
    QTest::newRow("smallest unit") << "0.0001" << true << qint64(1) << 4 << "0.0001";
    QTest::newRow("tens keep their zero") << "10.00" << true << qint64(100000) << 2 << "10";
    QTest::newRow("hundreds, no point") << "100" << true << qint64(1000000) << 0 << "100";
    QTest::newRow("negative") << "-0.50" << true << qint64(-5000) << 2 << "-0.5";
    QTest::newRow("zero") << "0.00" << true << qint64(0) << 2 << "0";
    // Rounded to the decimals first, half away from zero.
    QTest::newRow("half up") << "12.35" << true << qint64(123450) << 2 << "12.35";
    QTest::newRow("rounds to a whole") << "13.00" << true << qint64(129990) << 2 << "13";
    QTest::newRow("below a cent, negative") << "0.00" << true << qint64(-40) << 2 << "0";
    QTest::newRow("negative zero text") << "-0.00" << false << qint64(0) << 2 << "0";
    QTest::newRow("bare minus zero") << "-0" << false << qint64(0) << 0 << "0";
    QTest::newRow("empty") << "" << false << qint64(0) << 0 << "";
    QTest::newRow("six decimals") << "0.125000" << false << qint64(0) << 6 << "0.125";
}

void tst_Money::trimmedText()
{
    QFETCH(QString, fixed);
    QFETCH(bool, money);
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimmedNumberText(fixed), trimmed);
    if (money) {
        QCOMPARE(Money::fromRaw(raw).toString(decimals), fixed);
        QCOMPARE(Money::fromRaw(raw).toTrimmedString(decimals), trimmed);
    }
}

void tst_Money::pastTheRange_data()
{
    // A 16- or 19-digit card number read as an amount, and what no amount
    // is: they stay at the range's end (or zero), and rounding and writing
    // them neither wrap nor overflow.
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("16-digit card number") << 6222021234567890.0 << qint64(INT64_MAX);
    QTest::newRow("19-digit card number") << 6222021234567890123.0 << qint64(INT64_MAX);
    QTest::newRow("negative, past the range") << -1e19 << qint64(INT64_MIN + 1);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(INT64_MAX);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("the largest that fits") << 900000000000000.0 << qint64(9000000000000000000);
}

void tst_Money::pastTheRange()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    const Money m = Money::fromDouble(value);
    QCOMPARE(m.raw(), raw);
    QVERIFY(!m.toString(2).isEmpty());
    QVERIFY(!m.toString(4).isEmpty());
    QCOMPARE(m.rounded2().isNegative(), m.isNegative());
    QVERIFY(Money::compare2(m, m) == 0);
    QCOMPARE(m.abs().isNegative(), false);
    QCOMPARE(m.mul(1000).isNegative(), m.isNegative());
}

KORVANE_TEST_MAIN(tst_Money)

} // namespace tst_Money_unit
#include "tst_Money.moc"
