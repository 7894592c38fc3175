/*
 * A key code, its modifiers and its text are tested in a fixed order: control keys, numeric
 * keypad, top-row digits, letters, punctuation. The first group that matches decides the result.
 */
#include "devices/KeypadKeyTranslator.h"

#include <QKeyEvent>

namespace {

// The US-layout punctuation keys: unshifted and shifted character.
constexpr char16_t kPunctuation[][2] = {
    {u';', u':'}, {u'=', u'+'}, {u',', u'<'},  {u'-', u'_'}, {u'.', u'>'},  {u'/', u'?'},
    {u'`', u'~'}, {u'[', u'{'}, {u'\\', u'|'}, {u']', u'}'}, {u'\'', u'"'},
};

} // namespace

QChar TKeypadKeyTranslator::Translate(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);

    if (key == Qt::Key_Backspace)
        return QChar(8);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QChar(13);

    // This must come before the top-row test: both kinds of digit share the same key codes, and
    // only the modifier tells them apart. Other keypad keys, such as the decimal point, end here
    // with a null character.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return QChar(u'0' + (key - Qt::Key_0));
        switch (key) {
        case Qt::Key_Asterisk:
            return QChar(u'*');
        case Qt::Key_Plus:
            return QChar(u'+');
        case Qt::Key_Minus:
            return QChar(u'-');
        case Qt::Key_Slash:
            return QChar(u'/');
        default:
            return QChar();
        }
    }

    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return shift ? QChar() : QChar(u'0' + (key - Qt::Key_0));

    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Example: with Caps Lock on and no Shift the text is "A", and "A" is returned. When the
        // text is not this letter, as with Ctrl held, Shift alone sets the case.
        const QChar lower(u'a' + (key - Qt::Key_A));
        // The text carries the case the system made of Shift and Caps Lock.
        if (text.size() == 1 && text.at(0).toLower() == lower)
            return text.at(0);
        return shift ? lower.toUpper() : lower;
    }

    // A key may arrive as its base or its shifted code: Shift with the ; code gives a colon, and
    // so does the colon code itself.
    for (const auto& p : kPunctuation) {
        if (key == int(p[0]))
            return QChar(shift ? p[1] : p[0]);
        if (key == int(p[1]))
            return QChar(p[1]); // the shifted character itself
    }
    return QChar();
}

QChar TKeypadKeyTranslator::Translate(const QKeyEvent& event)
{
    return Translate(event.key(), event.modifiers(), event.text());
}
