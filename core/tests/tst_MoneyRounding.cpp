// Rounding an exact half to the even neighbour.
#include "core/MoneyRounding.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_MoneyRounding_unit {

class tst_MoneyRounding : public QObject
{
    Q_OBJECT
private slots:
    void halfEven_data();
    void halfEven();
};

// The digit before the half decides: 10.005 lies between 10.00 and 10.01 and goes to the even
// 10.00, while 10.015 goes to 10.02. As a double, 10.005 is slightly off the exact half, yet it
// must count as one.
void tst_MoneyRounding::halfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("rounded");
    QTest::newRow("half down to even") << 10.005 << 2 << "10.0000";
    QTest::newRow("half up to even") << 10.015 << 2 << "10.0200";
    QTest::newRow("above half") << 10.00501 << 2 << "10.0100";
    QTest::newRow("below half") << 10.00499 << 2 << "10.0000";
    QTest::newRow("negative half") << -2.125 << 2 << "-2.1200";
    QTest::newRow("from a quotient") << 20.01 / 2 << 2 << "10.0000";
    QTest::newRow("three decimals") << 1.2345 << 3 << "1.2340";
    QTest::newRow("whole") << 2.5 << 0 << "2.0000";
}

void tst_MoneyRounding::halfEven()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, rounded);
    // Written with four decimals, so digits left over below the rounded place would show.
    QCOMPARE(MoneyRounding::HalfEven(value, decimals).toString(4), rounded);
}

KORVANE_TEST_MAIN(tst_MoneyRounding)

} // namespace tst_MoneyRounding_unit
#include "tst_MoneyRounding.moc"
