/*
 * Checks how Tvx_StreamTools::ReadLine cuts a byte stream into lines. Each row gives raw bytes and
 * the lines expected from them; after the last line, one more call must raise "Read Eof".
 */
#include "core/Errors.h"
#include "core/vx_StreamTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QBuffer>
#include <QtTest>

namespace tst_vx_StreamTools_unit {

class tst_vx_StreamTools : public QObject
{
    Q_OBJECT

private slots:
    void readLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("LF LF") << QByteArray("a\n\nb") << QList<QByteArray>{"a", "", "b"};
        // The byte after a lone CR belongs to the next line, so looking ahead for LF must not lose
        // it.
        QTest::newRow("CR alone keeps the next byte")
            << QByteArray("a\rb\rc") << QList<QByteArray>{"a", "b", "c"};
        QTest::newRow("CR CR") << QByteArray("a\r\rb") << QList<QByteArray>{"a", "", "b"};
        // Only CR followed by LF counts as one line end; the reverse order gives an empty line
        // between.
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
        // A line end at the very end does not open another, empty line.
        QTest::newRow("ends with CR LF") << QByteArray("a\r\n") << QList<QByteArray>{"a"};
        QTest::newRow("ends with CR") << QByteArray("a\r") << QList<QByteArray>{"a"};
        QTest::newRow("empty line first") << QByteArray("\nb") << QList<QByteArray>{"", "b"};
        QTest::newRow("bytes kept") << QByteArray("\xd5\xc5 \t x\r\n") << QList<QByteArray>{"\xd5\xc5 \t x"};
        // No lines are expected, so the very first call must raise the error.
        QTest::newRow("empty stream") << QByteArray() << QList<QByteArray>{};
    }

    void readLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        for (const QByteArray& expected : lines)
            QCOMPARE(Tvx_StreamTools::ReadLine(buffer), expected);
        try {
            Tvx_StreamTools::ReadLine(buffer);
            QFAIL("no Read Eof at the end of the stream");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QStringLiteral("Read Eof"));
        }
    }
};

KORVANE_TEST_MAIN(tst_vx_StreamTools)

} // namespace tst_vx_StreamTools_unit
#include "tst_vx_StreamTools.moc"
