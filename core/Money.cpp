#include "core/Money.h"

#include <cmath>

namespace {

// Rounds half away from zero. A value past the 64-bit range (a card number
// read as an amount, a product of wrong data) stays at the range's end
// instead of wrapping, and a value that is no number is zero.
std::int64_t roundHalfAway(long double v)
{
    if (std::isnan(v))
        return 0;
    const long double r = v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L);
    // 2^63 is exact in a long double; the largest int64 is not.
    constexpr long double limit = 9223372036854775808.0L;
    if (r >= limit)
        return INT64_MAX;
    if (r <= -limit)
        return INT64_MIN + 1;
    return static_cast<std::int64_t>(r);
}

// The size of a raw amount, also of the smallest one.
std::uint64_t magnitude(std::int64_t raw)
{
    return raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
}

// A comma is taken only as a thousands separator in its place ("1,500.00",
// "-12,345,678"): between digits of the whole part, with exactly three
// digits after each and at most three before the first. "1,5" is refused,
// never read as 15.
bool dropThousandsSeparators(QString& t)
{
    const qsizetype first = t.indexOf(QLatin1Char(','));
    if (first < 0)
        return true;
    qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = t.size();
    const qsizetype sign = !t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    const QString whole = t.mid(sign, point - sign);
    const QStringList groups = whole.split(QLatin1Char(','));
    if (t.indexOf(QLatin1Char(','), point) >= 0)
        return false;
    for (int i = 0; i < groups.size(); ++i) {
        const QString& g = groups.at(i);
        if (g.isEmpty() || (i > 0 && g.size() != 3) || (i == 0 && g.size() > 3))
            return false;
        for (const QChar c : g)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    t = t.left(sign) + groups.join(QString()) + t.mid(point);
    return true;
}

} // namespace

Money Money::fromDouble(double v)
{
    // Values coming from SQLite REAL columns carry binary noise; rounding to
    // four decimals gives back the decimal value that was stored.
    return fromRaw(roundHalfAway(static_cast<long double>(v) * Scale));
}

bool Money::parse(const QString& text, Money* out)
{
    QString t = text.trimmed();
    if (!dropThousandsSeparators(t))
        return false;
    if (t.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    int roundDigit = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        seenDigit = true;
        const int d = c.unicode() - '0';
        if (!seenPoint) {
            if (whole > (INT64_MAX / Scale - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        }
    }
    if (!seenDigit)
        return false;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    std::int64_t raw = whole * Scale + frac + (roundDigit >= 5 ? 1 : 0);
    if (out)
        *out = fromRaw(negative ? -raw : raw);
    return true;
}

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    case QMetaType::QString: {
        Money m;
        if (parse(v.toString(), &m))
            return m;
        return Money();
    }
    default:
        return fromDouble(v.toDouble());
    }
}

QString Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    // Unsigned, so that rounding the largest amounts cannot overflow.
    const std::uint64_t a = magnitude(m_raw);
    const auto d = std::uint64_t(div);
    const std::uint64_t q = a / d + (d > 1 && a % d >= d / 2 ? 1 : 0); // half away from zero
    std::uint64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString s = QString::number(q / unit);
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(q % unit).rightJustified(decimals, QLatin1Char('0'));
    if (m_raw < 0 && q != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Money::toTrimmedString(int decimals) const
{
    return TrimmedNumberText(toString(decimals));
}

QString Money::toGroupedString(int decimals) const
{
    return GroupedNumberText(toString(decimals));
}

QString GroupedNumberText(QString text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype digitsStart = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = (point < 0 ? text.size() : point) - 3; at > digitsStart; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

QString TrimmedNumberText(QString fixed)
{
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed == QLatin1String("-0") ? QStringLiteral("0") : fixed;
}

Money Money::rounded2() const
{
    const std::uint64_t a = magnitude(m_raw);
    std::uint64_t q = a / 100 * 100;
    // Half a cent up, unless that passes the largest amount.
    if (a % 100 >= 50 && q <= std::uint64_t(INT64_MAX) - 100)
        q += 100;
    return fromRaw(m_raw < 0 ? -std::int64_t(q) : std::int64_t(q));
}

Money Money::truncated2() const
{
    const std::uint64_t q = magnitude(m_raw) / 100 * 100;
    return fromRaw(m_raw < 0 ? -std::int64_t(q) : std::int64_t(q));
}

int Money::compare2(Money a, Money b)
{
    const std::int64_t x = a.rounded2().raw();
    const std::int64_t y = b.rounded2().raw();
    return x < y ? -1 : (x > y ? 1 : 0);
}

Money Money::mul(double factor) const
{
    return fromRaw(roundHalfAway(static_cast<long double>(m_raw) * factor));
}

Money Money::mulRatio(std::int64_t num, std::int64_t den) const
{
    if (den == 0)
        return Money();
    return fromRaw(roundHalfAway(static_cast<long double>(m_raw) * num / den));
}

Money Money::div(double divisor) const
{
    if (divisor == 0)
        return Money();
    return fromRaw(roundHalfAway(static_cast<long double>(m_raw) / divisor));
}
