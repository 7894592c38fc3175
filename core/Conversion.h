#pragma once

#include <QString>

// Reading numbers and flags from texts (config.ini values, settings rows,
// typed fields). A text that is not what it should be raises EKorvaneError
// with the conversion message in the system's words, the text quoted:
// "'abc' 不是有效的整数".
namespace Conversion {

[[noreturn]] void RaiseNotAnInteger(const QString& text);
[[noreturn]] void RaiseNotAFloat(const QString& text);
[[noreturn]] void RaiseNotABoolean(const QString& text);
// A typed field that must hold a number: "“caption”必须是有效的数字.".
[[noreturn]] void RaiseNotANumberField(const QString& caption);
// The date-time reader's own message: "'x' is not a valid date and time".
[[noreturn]] void RaiseNotADateTime(const QString& text);

// A decimal integer; blanks around it are allowed.
int ToIntOrRaise(const QString& text);
qint64 ToInt64OrRaise(const QString& text);
// A decimal number with '.' as decimal point; blanks around it are allowed.
// Infinities, "nan" and numbers too large for a double are not numbers.
double ToFloatOrRaise(const QString& text);
// The same reading without raising: false for a text ToFloatOrRaise refuses
// (the value is then left as it was).
bool TryToFloat(const QString& text, double* value);

} // namespace Conversion
