/*
 * Reads and writes the typed fields of records that are held as one text, leaving the coding of
 * the pairs to Tvx_StrTools. Each typed getter fetches its text through Value and converts it on
 * the spot, so m_text is the only state and a later write is seen at once. The strict readers
 * raise on text that does not convert; the lenient ones answer zero for a blank value and pass the
 * others on to them. The payment line also packs a list of lines into one field.
 */
#include "cards/AccountRecords.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/vx_StrTools.h"

#include <QRegularExpression>
#include <cmath>

namespace {

using Conversion::RaiseNotAFloat;
using Conversion::RaiseNotAnInteger;

bool readInt(const QString& text, int* out)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

// A decimal number, also in exponent form ("1E-5"); no group separators.
bool readMoney(const QString& text, Money* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char(',')))
        return false;
    // The double is only a fallback for text that Money::parse refuses; what it accepts does not
    // go through fromDouble here.
    if (Money::parse(t, out))
        return true;
    double v = 0;
    if (!Conversion::TryToFloat(t, &v))
        return false;
    *out = Money::fromDouble(v);
    return true;
}

} // namespace

QString TArgRecord::Value(const QString& name) const
{
    return Tvx_StrTools::GetEncodedParamValue(m_text, name);
}

void TArgRecord::SetValue(const QString& name, const QString& value)
{
    Tvx_StrTools::SetEncodedParamValue(m_text, name, value);
}

int TArgRecord::IntValue(const QString& name) const
{
    const QString text = Value(name);
    int n = 0;
    if (!readInt(text, &n))
        RaiseNotAnInteger(text);
    return n;
}

Money TArgRecord::MoneyValue(const QString& name) const
{
    const QString text = Value(name);
    Money m;
    if (!readMoney(text, &m))
        RaiseNotAFloat(text);
    return m;
}

int TArgRecord::IntOrZero(const QString& name) const
{
    return Value(name).trimmed().isEmpty() ? 0 : IntValue(name);
}

Money TArgRecord::MoneyOrZero(const QString& name) const
{
    return Value(name).trimmed().isEmpty() ? Money() : MoneyValue(name);
}

bool TArgRecord::FlagValue(const QString& name) const
{
    return ParseFlag(Value(name));
}

bool TArgRecord::ParseFlag(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    int n = 0;
    // Text that is no integer reads as false and raises nothing, unlike IntValue: "-1" gives true,
    // while "0", "abc" and an empty value give false.
    return readInt(t, &n) && n != 0;
}

void TArgRecord::SetInt(const QString& name, qint64 value)
{
    SetValue(name, QString::number(value));
}

void TArgRecord::SetMoney(const QString& name, Money value)
{
    SetValue(name, MoneyText(value));
}

void TArgRecord::SetFlag(const QString& name, bool value)
{
    SetValue(name, FlagText(value));
}

QString TArgRecord::MoneyText(Money value)
{
    return value.toTrimmedString(4);
}

// ---------------------------------------------------------------- payment lines

QStringList TCardPaymentLine::PayTimeSet() const
{
    // The pair \r\n has to be tried first, or a CR LF would count as two breaks and leave an empty
    // line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Value(QStringLiteral("PayTimeSet")).split(lineBreak);
    // A text that ends with a line break has no empty line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TCardPaymentLine::SetPayTimeSet(const QStringList& lines)
{
    QString text;
    // The last line gets a break too. PayTimeSet drops exactly one empty end piece, so {"a", ""}
    // is read back unchanged.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    SetValue(QStringLiteral("PayTimeSet"), text);
}
