/*
 * Turns typed text into money, decimals or whole numbers, or refuses it by raising an error. Each
 * text reader goes through the same stages: trim, settle empty text, check length and form,
 * convert, then check the range. The readers over a QLineEdit pass the field's text to these
 * through onField, which marks the field when an error passes through and lets the error go on.
 */
#include "core/ui/FieldInput.h"

#include "core/Conversion.h"
#include "core/Errors.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

namespace FieldInput {

namespace {

// Writes a limit for a message: 5 becomes "5", but 0.5 becomes "0.50", as just a whole ".00" is
// cut.
QString plain(double v)
{
    QString t = QString::number(v, 'f', 2);
    if (t.endsWith(QLatin1String(".00")))
        t.chop(3);
    return t;
}

const QRegularExpression& decimalText()
{
    // Takes "5", "5.", ".5" and "-1.25", but neither a lone "." nor an exponent such as "1e5".
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return kDecimal;
}

[[noreturn]] void refuseNumber(const QString& caption)
{
    Conversion::RaiseNotANumberField(caption);
}

[[noreturn]] void refuseEmpty(const QString& caption)
{
    RaiseError(QStringLiteral("请输入“%1”.").arg(caption));
}

void checkRange(double v, const QString& caption, double min, double max)
{
    if (v < min)
        RaiseError(QStringLiteral("“%1”不能小于%2.").arg(caption, plain(min)));
    if (v > max)
        RaiseError(QStringLiteral("“%1”不能大于%2.").arg(caption, plain(max)));
}

} // namespace

Money Money2(const QString& text, const QString& caption, Money min, Money max, bool allowEmpty)
{
    // Amounts are shown with thousands separators and may come back so.
    const QString t = QString(text).remove(QLatin1Char(',')).trimmed();
    if (t.isEmpty()) {
        if (!allowEmpty)
            refuseEmpty(caption);
        // Empty text counts as 0 and must still lie in the range: with a minimum of 1, an empty
        // field is refused even when allowEmpty is set.
        checkRange(0, caption, min.toDouble(), max.toDouble());
        return Money();
    }
    if (t.size() > kMaxNumberLength || !decimalText().match(t).hasMatch())
        refuseNumber(caption);
    Money value;
    // A number too large for money at all.
    if (!Money::parse(t, &value)) {
        // There is no value to compare here, so the sign tells which limit the number went past.
        if (t.startsWith(QLatin1Char('-')))
            RaiseError(QStringLiteral("“%1”不能小于%2.").arg(caption, plain(min.toDouble())));
        RaiseError(QStringLiteral("“%1”不能大于%2.").arg(caption, plain(max.toDouble())));
    }
    // Rounding comes before the range check, so the value checked is the value returned: with a
    // maximum of 10, "10.004" passes as 10.00 and "10.005" is refused as 10.01.
    value = value.rounded2();
    if (value < min)
        RaiseError(QStringLiteral("“%1”不能小于%2.").arg(caption, plain(min.toDouble())));
    if (value > max)
        RaiseError(QStringLiteral("“%1”不能大于%2.").arg(caption, plain(max.toDouble())));
    return value;
}

double Number(const QString& text, const QString& caption, TRange range, bool allowEmpty)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (!allowEmpty)
            refuseEmpty(caption);
        checkRange(0, caption, range.min, range.max);
        return 0;
    }
    if (t.size() > kMaxNumberLength || !decimalText().match(t).hasMatch())
        refuseNumber(caption);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        refuseNumber(caption);
    checkRange(v, caption, range.min, range.max);
    return v;
}

int Integer(const QString& text, const QString& caption, int min, int max, bool allowEmpty)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (!allowEmpty)
            refuseEmpty(caption);
        checkRange(0, caption, min, max);
        return 0;
    }
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?\\d+$"));
    if (t.size() > kMaxNumberLength || !kInteger.match(t).hasMatch())
        refuseNumber(caption);
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // Twenty digits can exceed 64 bits; such text is refused as not a number instead of by the
    // range.
    if (!ok)
        refuseNumber(caption);
    // The range is checked in 64 bits, before the cast: 3000000000 gets the message about the
    // maximum and does not wrap into an int.
    if (v < min)
        RaiseError(QStringLiteral("“%1”不能小于%2.").arg(caption).arg(min));
    if (v > max)
        RaiseError(QStringLiteral("“%1”不能大于%2.").arg(caption).arg(max));
    return int(v);
}

namespace {

template <typename Read> auto onField(QLineEdit* field, Read read)
{
    try {
        return read(field->text());
    } catch (...) {
        // A hidden or disabled field cannot take the focus; the error is raised all the same.
        if (field->isEnabled() && field->isVisible()) {
            field->setFocus();
            field->selectAll();
        }
        // A bare throw passes on the same exception with its type kept.
        throw;
    }
}

} // namespace

Money Money2(QLineEdit* field, const QString& caption, Money min, Money max, bool allowEmpty)
{
    // The lambda's string argument picks the text reader, so this overload does not call itself.
    return onField(field, [&](const QString& t) { return Money2(t, caption, min, max, allowEmpty); });
}

double Number(QLineEdit* field, const QString& caption, TRange range, bool allowEmpty)
{
    return onField(field, [&](const QString& t) { return Number(t, caption, range, allowEmpty); });
}

int Integer(QLineEdit* field, const QString& caption, int min, int max, bool allowEmpty)
{
    return onField(field, [&](const QString& t) { return Integer(t, caption, min, max, allowEmpty); });
}

} // namespace FieldInput
