/*
 * Turns texts into numbers with Qt's parsers and raises a message quoting the text when it cannot
 * be read. ToFloatOrRaise() is only TryToFloat() with the raise added, so both accept exactly the
 * same texts.
 */
#include "core/Conversion.h"

#include "core/Errors.h"

#include <cmath>

namespace Conversion {

void RaiseNotAnInteger(const QString& text)
{
    RaiseError(QStringLiteral("'%1' 不是有效的整数").arg(text));
}

void RaiseNotAFloat(const QString& text)
{
    RaiseError(QStringLiteral("'%1' 不是有效的数值").arg(text));
}

void RaiseNotANumberField(const QString& caption)
{
    RaiseError(QStringLiteral("“%1”必须是有效的数字.").arg(caption));
}

void RaiseNotABoolean(const QString& text)
{
    RaiseError(QStringLiteral("'%1' 不是有效的逻辑值").arg(text));
}

void RaiseNotADateTime(const QString& text)
{
    RaiseError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

int ToIntOrRaise(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // An empty text fails here, and so does a number beyond int such as "3000000000". The message
    // quotes the text as given, blanks included.
    if (!ok)
        RaiseNotAnInteger(text);
    return v;
}

qint64 ToInt64OrRaise(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        RaiseNotAnInteger(text);
    return v;
}

bool TryToFloat(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double ToFloatOrRaise(const QString& text)
{
    double v = 0;
    if (!TryToFloat(text, &v))
        RaiseNotAFloat(text);
    return v;
}

} // namespace Conversion
