#pragma once

#include "core/Money.h"

#include <QString>

class QLineEdit;

// Money and numbers typed into fields. A field takes only what it can hold:
// text that is not a number, a value outside the field's range or an empty
// field that needs a value is refused with the field's message in the
// system's words (EKorvaneError), before anything is written.
namespace FieldInput {

// The largest amount of money a person may type: what the money columns
// keep to the cent.
inline constexpr Money kMaxMoney = Money::fromRaw(std::int64_t(99'999'999'99) * 100);
// The longest text a number field takes.
inline constexpr int kMaxNumberLength = 20;

struct TRange
{
    double min = 0;
    double max = 99'999'999.99;
};

// A money amount rounded to cents (half away from zero). Empty text is 0
// when allowEmpty, else refused.
Money Money2(const QString& text, const QString& caption, Money min = Money(), Money max = kMaxMoney,
             bool allowEmpty = true);
// A decimal number.
double Number(const QString& text, const QString& caption, TRange range, bool allowEmpty = true);
// A whole number.
int Integer(const QString& text, const QString& caption, int min, int max, bool allowEmpty = true);

// The same readers over a field: a refused field gets the focus with its
// text selected before the message is raised.
Money Money2(QLineEdit* field, const QString& caption, Money min = Money(), Money max = kMaxMoney,
             bool allowEmpty = true);
double Number(QLineEdit* field, const QString& caption, TRange range, bool allowEmpty = true);
int Integer(QLineEdit* field, const QString& caption, int min, int max, bool allowEmpty = true);

} // namespace FieldInput
