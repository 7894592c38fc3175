// Reading money from text: digits with an optional sign and point, and
// commas only where they separate thousands.
#include "core/Money.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_Money_unit {

class tst_Money : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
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

KORVANE_TEST_MAIN(tst_Money)

} // namespace tst_Money_unit
#include "tst_Money.moc"
