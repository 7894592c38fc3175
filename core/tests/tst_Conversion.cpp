// Reading numbers from typed and received texts.
#include "core/Conversion.h"
#include "core/Errors.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_Conversion_unit {

// Runs each text through both entry points, the one that reports failure by its result and the one
// that raises, and expects them to agree on what a number is.
class tst_Conversion : public QObject
{
    Q_OBJECT
private slots:
    void floats_data();
    void floats();
};

void tst_Conversion::floats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("blanks and sign") << " -0.25 " << true << -0.25;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    // The largest finite double still passes, while 1e400 below overflows and is refused rather
    // than read as infinity.
    QTest::newRow("largest") << "1.7976931348623157e308" << true << 1.7976931348623157e308;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("negative infinity") << "-inf" << false << 0.0;
    QTest::newRow("infinity spelt out") << "Infinity" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("too large") << "1e400" << false << 0.0;
    QTest::newRow("too large negative") << "-1e400" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void tst_Conversion::floats()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    // A marker that no row uses as its value, so any write to the output on refusal shows up.
    double got = -7;
    QCOMPARE(Conversion::TryToFloat(text, &got), isNumber);
    QCOMPARE(got, isNumber ? value : -7.0); // left as it was when refused
    try {
        QCOMPARE(Conversion::ToFloatOrRaise(text), value);
        // Refused rows expect the value 0, so a wrongly accepted text that came back as 0 would
        // pass the comparison above; this line catches it.
        QVERIFY(isNumber);
    } catch (const EKorvaneError& e) {
        QVERIFY(!isNumber);
        QCOMPARE(e.message(), QStringLiteral("'%1' 不是有效的数值").arg(text));
    }
}

KORVANE_TEST_MAIN(tst_Conversion)

} // namespace tst_Conversion_unit
#include "tst_Conversion.moc"
