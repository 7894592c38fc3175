#pragma once

#include "core/Money.h"

// Rounding with an exact half going to the even neighbour, beside the
// money type's own half-away-from-zero rounding: the stock figures (cost
// prices and unit prices) round so.
namespace MoneyRounding {

// A number rounded to 0-4 decimals; a value within a hair of a half counts
// as the exact half its decimal text meant.
Money HalfEven(double value, int decimals);

} // namespace MoneyRounding
