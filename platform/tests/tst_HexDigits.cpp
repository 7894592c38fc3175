// Reading hexadecimal digits: every character kind gives the same answer,
// and only 0-9, A-F and a-f are digits.
#include "platform/HexDigits.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_HexDigits_unit {

// Qt Test runs each _data slot first and then the slot of the same name once per row. Single
// characters go through Value, two-character texts through Pair.
class tst_HexDigits : public QObject
{
    Q_OBJECT
private slots:
    void digits_data();
    void digits();
    void pairs_data();
    void pairs();
};

void tst_HexDigits::digits_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("value");
    // The rows beside the digit ranges catch bounds that are off by one. The wide codes catch
    // truncation: 0x10041 cut to 16 bits is 0x41, the letter A.
    const struct
    {
        const char* name;
        char32_t code;
        int value;
    } cases[] = {
        {"0", U'0', 0},           {"9", U'9', 9},
        {"A", U'A', 10},          {"F", U'F', 15},
        {"a", U'a', 10},          {"f", U'f', 15},
        {"G", U'G', -1},          {"g", U'g', -1},
        {"before 0", U'/', -1},   {"after 9", U':', -1},
        {"before A", U'@', -1},   {"before a", U'`', -1},
        {"space", U' ', -1},      {"zero byte", U'\0', -1},
        {"Latin-1 A grave", 0xC0, -1},
        {"full-width A", 0xFF21, -1},
        {"full-width 1", 0xFF11, -1},
        {"A plus 0x10000", 0x10041, -1},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << uint(c.code) << c.value;
}

void tst_HexDigits::digits()
{
    QFETCH(uint, code);
    QFETCH(int, value);
    QCOMPARE(HexDigits::Value(char32_t(code)), value);
    // A code is passed on only to character types that can hold it; otherwise the cast itself
    // would turn 0x10041 into a valid digit.
    if (code <= 0xFFFF)
        QCOMPARE(HexDigits::Value(QChar(char16_t(code))), value);
    if (code <= 0xFF)
        QCOMPARE(HexDigits::Value(char(code)), value); // a signed char above 0x7F too
}

void tst_HexDigits::pairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");
    // The first character is the high digit: "F0" is 15 * 16 + 0 = 240 and "aB" is 10 * 16 + 11 =
    // 171. One bad character at either place gives -1, which lies outside the byte range 0 to 255.
    QTest::newRow("00") << "00" << 0;
    QTest::newRow("0f") << "0f" << 15;
    QTest::newRow("F0") << "F0" << 240;
    QTest::newRow("ff") << "ff" << 255;
    QTest::newRow("mixed case") << "aB" << 171;
    QTest::newRow("bad high") << "g0" << -1;
    QTest::newRow("bad low") << "0x" << -1;
    QTest::newRow("space") << " 1" << -1;
}

void tst_HexDigits::pairs()
{
    QFETCH(QString, text);
    QFETCH(int, byte);
    QCOMPARE(HexDigits::Pair(text.at(0), text.at(1)), byte);
    // The same text again as plain char, which must agree with the QChar result.
    const QByteArray latin = text.toLatin1();
    QCOMPARE(HexDigits::Pair(latin.at(0), latin.at(1)), byte);
}

KORVANE_TEST_MAIN(tst_HexDigits)

} // namespace tst_HexDigits_unit
#include "tst_HexDigits.moc"
