/*
 * Rounds a double to Money, sending exact halves to the even neighbour.
 */
#include "core/MoneyRounding.h"

#include <cmath>

namespace MoneyRounding {

Money HalfEven(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    // In units of the last kept decimal.
    const long double scaled = static_cast<long double>(value) * Money::Scale / unit;
    const long double a = scaled < 0 ? -scaled : scaled;
    const long double low = std::floor(a);
    const long double frac = a - low;
    const long double eps = 1e-9L * (a > 1 ? a : 1);
    std::int64_t q = static_cast<std::int64_t>(low);
    // With two decimals, 2.345 scales to 234.5 and stays at the even 234, giving 2.34; 2.355
    // scales to 235.5 and goes up to 236, giving 2.36.
    if (frac > 0.5L + eps || (std::fabs(frac - 0.5L) <= eps && (q % 2) != 0))
        ++q;
    q *= unit;
    return Money::fromRaw(scaled < 0 ? -q : q);
}

} // namespace MoneyRounding
