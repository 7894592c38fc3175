#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

// Fixed-point money with four decimals (like a currency type): exact sums,
// rounding half away from zero to two decimals where the rules round, and
// comparison at two decimals.
class Money
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    // Rounded to four decimals; a value past the range (about 9.2e14) stays
    // at its end, and one that is no number is zero.
    static Money fromDouble(double v);
    // Parses "12.34", "-0.5", "1,234.50". Returns false on anything else.
    static bool parse(const QString& text, Money* out);
    static Money fromVariant(const QVariant& v);
    static constexpr Money fromInt(std::int64_t units) { return fromRaw(units * Scale); }

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    // Bound into SQL as a decimal text-free double with four decimals.
    QVariant toVariant() const { return QVariant(toDouble()); }
    // "12.30" with the given number of decimals (rounded half away from zero).
    QString toString(int decimals = 2) const;
    // The same without trailing zeros after the point, nor a bare point:
    // "12.3", "12", "-0.05", never "-0".
    QString toTrimmedString(int decimals = 2) const;
    // The same grouped in thousands: "1,106.81".
    QString toGroupedString(int decimals = 2) const;

    Money rounded2() const;   // half away from zero to cents
    Money truncated2() const; // toward zero to cents
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    Money abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    // Compares at two decimals: -1, 0 or 1.
    static int compare2(Money a, Money b);

    constexpr Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Money operator-() const { return fromRaw(-m_raw); }
    Money& operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    // Multiplication and division round half away from zero to four decimals.
    Money mul(double factor) const;
    Money mulRatio(std::int64_t num, std::int64_t den) const;
    Money div(double divisor) const;

    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)

// A fixed-point number text ("12.300", "-0.00") without trailing zeros after
// the point, nor a bare point; "-0" becomes "0". A text without a point
// stays as it is.
QString TrimmedNumberText(QString fixed);
// A number text ("-1234567.5") grouped in thousands ("-1,234,567.5").
QString GroupedNumberText(QString text);
