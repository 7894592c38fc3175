/*
 * Checks the rounded-up integer division Tvx_Tools::DivCeil, including divisors that are zero or
 * negative.
 */
#include "core/vx_Tools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_vx_Tools_unit {

class tst_vx_Tools : public QObject
{
    Q_OBJECT

private slots:
    void divCeil_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("10/3") << 10 << 3 << 4;
        QTest::newRow("9/3") << 9 << 3 << 3;
        QTest::newRow("0/3") << 0 << 3 << 0;
        QTest::newRow("1/25") << 1 << 25 << 1;
        // A divisor of zero or below gives 0 instead of a division error.
        QTest::newRow("5/0") << 5 << 0 << 0;
        QTest::newRow("5/-2") << 5 << -2 << 0;
        QTest::newRow("43/48") << 43 << 48 << 1;
        // Adding divisor minus one before dividing would give 2147483648, too large for an int, so
        // the rounding must avoid that sum.
        QTest::newRow("largest") << 2147483647 << 2 << 1073741824;
    }

    void divCeil()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, result);
        QCOMPARE(Tvx_Tools::DivCeil(a, b), result);
    }
};

KORVANE_TEST_MAIN(tst_vx_Tools)

} // namespace tst_vx_Tools_unit
#include "tst_vx_Tools.moc"
