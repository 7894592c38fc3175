/*
 * Checks, row by row, which character TKeypadKeyTranslator::Translate makes of a key code, the
 * modifiers and the text of the key event. translate_data holds one event per row with the
 * character expected, and translate runs the call for each. An empty expected text stands for a
 * null QChar, the result for keys that are to be ignored.
 */
#include "devices/KeypadKeyTranslator.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_KeypadKeyTranslator_unit {

class tst_KeypadKeyTranslator : public QObject
{
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
};

void tst_KeypadKeyTranslator::translate_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: nothing

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("top-row digit") << int(Qt::Key_7) << none << "7"
                                   << "7";
    // Shift alone rules the digit out, although the event's text is still "7". The next row is the
    // same key press reported as the symbol of a US keyboard, and it gives nothing either.
    QTest::newRow("top-row digit with Shift") << int(Qt::Key_7) << shift << "7"
                                              << "";
    QTest::newRow("shifted digit symbol") << int(Qt::Key_Ampersand) << shift << "&"
                                          << "";
    QTest::newRow("letter") << int(Qt::Key_Q) << none << "q"
                            << "q";
    QTest::newRow("letter with Shift") << int(Qt::Key_Q) << shift << "Q"
                                       << "Q";
    // The event's text decides the case, not the Shift flag: "Q" without Shift stays "Q", and "q"
    // with Shift stays "q". Only when the text is empty, as two rows below, does Shift make the
    // capital.
    QTest::newRow("letter with Caps Lock") << int(Qt::Key_Q) << none << "Q"
                                           << "Q";
    QTest::newRow("letter with Caps Lock and Shift") << int(Qt::Key_Q) << shift << "q"
                                                     << "q";
    QTest::newRow("letter without text, Shift") << int(Qt::Key_Q) << shift << ""
                                                << "Q";
    QTest::newRow("keypad digit (Num Lock on)") << int(Qt::Key_3) << keypad << "3"
                                                << "3";
    QTest::newRow("keypad without Num Lock") << int(Qt::Key_End) << keypad << ""
                                             << "";
    QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << keypad << "*"
                              << "*";
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << keypad << "+"
                              << "+";
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << keypad << "-"
                              << "-";
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << keypad << "/"
                              << "/";
    // Unlike the keypad's other signs above, the decimal point is dropped, even though it comes
    // with text.
    QTest::newRow("keypad decimal point") << int(Qt::Key_Period) << keypad << "."
                                          << "";
    QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << none << ";"
                               << ";";
    QTest::newRow("semicolon with Shift") << int(Qt::Key_Semicolon) << shift << ":"
                                          << ":";
    QTest::newRow("colon as the desktop sends it") << int(Qt::Key_Colon) << shift << ":"
                                                   << ":";
    QTest::newRow("minus with Shift") << int(Qt::Key_Minus) << shift << "_"
                                      << "_";
    QTest::newRow("backslash with Shift") << int(Qt::Key_Backslash) << shift << "|"
                                          << "|";
    QTest::newRow("apostrophe with Shift") << int(Qt::Key_Apostrophe) << shift << "\""
                                           << "\"";
    QTest::newRow("grave") << int(Qt::Key_QuoteLeft) << none << "`"
                           << "`";
    // Backspace and both Enter keys come out as the control characters \b and \r, the first even
    // though its event has no text, so a caller can tell these keys from the null of an ignored
    // one.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << ""
                               << "\b";
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << "\r"
                           << "\r";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << "\r"
                                  << "\r";
    QTest::newRow("space") << int(Qt::Key_Space) << none << " "
                           << "";
    QTest::newRow("F5") << int(Qt::Key_F5) << none << ""
                        << "";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << ""
                            << "";
}

void tst_KeypadKeyTranslator::translate()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QChar c = TKeypadKeyTranslator::Translate(key, Qt::KeyboardModifiers(modifiers), text);
    // A null QChar would turn into a string of length one, which does not equal the empty expected
    // text, so it is mapped to an empty string first.
    QCOMPARE(c.isNull() ? QString() : QString(c), expected);
}

KORVANE_TEST_MAIN(tst_KeypadKeyTranslator)

} // namespace tst_KeypadKeyTranslator_unit
#include "tst_KeypadKeyTranslator.moc"
