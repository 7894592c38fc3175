/*
 * Checks a checksum that XORs a buffer into a 32-bit start value, four bytes at a time, through
 * both its QByteArray form and its pointer-and-length form.
 */
#include "core/vx_DataTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_vx_DataTools_unit {

class tst_vx_DataTools : public QObject
{
    Q_OBJECT

private slots:
    void xorFoldWords_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("result");
        // Bytes fill a word from the low end and missing ones count as zero: 0x61, 0x62, 0x63 give
        // 0x00636261, which is 6513249.
        QTest::newRow("three bytes") << QByteArray("abc") << 0u << 6513249u;
        QTest::newRow("five bytes") << QByteArray("\x01\x02\x03\x04\x05", 5) << 0u << (0x04030201u ^ 5u);
        QTest::newRow("two words") << QByteArray("\x01\x02\x03\x04\x10\x20\x30\x40", 8) << 0u
                                   << (0x04030201u ^ 0x40302010u);
        QTest::newRow("start value") << QByteArray("\xff\xff\xff\xff", 4) << 0x0f0f0f0fu << 0xf0f0f0f0u;
        // The lone last byte has to widen as unsigned; sign-extended, 0xfe would become 0xfffffffe
        // and flip the upper bits too.
        QTest::newRow("high bytes") << QByteArray("\x80\x00\x00\x80\xfe", 5) << 0u << (0x80000080u ^ 0xfeu);
        QTest::newRow("empty") << QByteArray() << 7u << 7u;
    }

    void xorFoldWords()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(quint32, start);
        QFETCH(quint32, result);
        QCOMPARE(Tvx_DataTools::XorFoldWords(buffer, start), result);
        QCOMPARE(Tvx_DataTools::XorFoldWords(buffer.constData(), int(buffer.size()), start), result);
    }
};

KORVANE_TEST_MAIN(tst_vx_DataTools)

} // namespace tst_vx_DataTools_unit
#include "tst_vx_DataTools.moc"
