#pragma once

#include <QChar>
#include <QString>
#include <Qt>

class QKeyEvent;

// Turns a key-down into the character a card machine's keypad (or a
// magnetic reader typing like a keyboard) means by it:
//
//   top-row digits 0-9           the digit, only without Shift
//   letters A-Z                  the letter in the case the system gives it
//                                (upper when exactly one of Shift and Caps
//                                Lock is on)
//   numeric keypad 0-9           the digit (the keypad sends digits only
//                                with Num Lock on)
//   numeric keypad * + - /       the character
//   ; = , - . / ` [ \ ] '        the character, with Shift its shifted one
//                                (: + < _ > ? ~ { | } ")
//   Backspace, Enter             the control characters 8 and 13
//   any other key                nothing (a null QChar)
class TKeypadKeyTranslator
{
public:
    TKeypadKeyTranslator() = delete;

    static QChar Translate(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    static QChar Translate(const QKeyEvent& event);
};
